// What a channel window's frame list paints in its identifier column, to read the pages a user
// sees while the ring moves.
#pragma once

#include "ListCtrlDataView.h"

#include <QStyledItemDelegate>
#include <QTreeView>

#include <map>
#include <string>
#include <utility>

namespace testsupport {

inline constexpr int kIdColumn = 3;

// What the list paints in the identifier column. The text on screen in a row is that of the
// row's last paint (a scroll moves a row's pixels along with it), and the rows on screen are
// those the list showed at its last paint. The list keeps painting with it while it lives.
class PaintedIdentifiers : public QStyledItemDelegate {
public:
    explicit PaintedIdentifiers(CListCtrlDataView& list) : m_list(list)
    {
        qobject_cast<QTreeView*>(list.GetWidget())->setItemDelegateForColumn(kIdColumn, this);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        onScreen[index.row()] = index.data().toString().toStdString();
        shownRows = m_list.VisibleRows();
        QStyledItemDelegate::paint(painter, option, index);
    }

    // The first pair of rows on screen whose standard identifiers do not follow each other;
    // empty when all do.
    std::string FirstTear() const
    {
        const auto [first, last] = shownRows;
        for (int row = first + 1; row <= last; ++row) {
            const auto above = onScreen.find(row - 1);
            const auto here = onScreen.find(row);
            if (above == onScreen.end() || here == onScreen.end() || above->second.empty() || here->second.empty())
                continue;
            if (((std::stoul(above->second, nullptr, 16) + 1) & 0x7FF) != std::stoul(here->second, nullptr, 16))
                return "row " + std::to_string(row) + ": " + here->second + " after " + above->second;
        }
        return {};
    }

    mutable std::map<int, std::string> onScreen;
    mutable std::pair<int, int> shownRows{0, -1};

private:
    const CListCtrlDataView& m_list;
};

}  // namespace testsupport
