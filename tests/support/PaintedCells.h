// What an item view shows in one column: the text each row had at its last paint, which is what
// a user sees, against what the model would answer now.
#pragma once

#include <QAbstractItemView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <map>
#include <string>

namespace testsupport {

class PaintedCells : public QStyledItemDelegate {
public:
    // Paints column of view from now on (in place of the view's own delegate for it), as long as
    // both live.
    PaintedCells(QAbstractItemView& view, int column) : m_view(&view), m_column(column)
    {
        view.setItemDelegateForColumn(column, this);
    }
    ~PaintedCells() override
    {
        if (m_view) m_view->setItemDelegateForColumn(m_column, nullptr);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_onScreen[index.row()] = index.data().toString().toStdString();
        QStyledItemDelegate::paint(painter, option, index);
    }

    // The text of row at its last paint; empty when it was never painted.
    std::string At(int row) const
    {
        const auto found = m_onScreen.find(row);
        return found == m_onScreen.end() ? std::string() : found->second;
    }

private:
    QPointer<QAbstractItemView> m_view;
    int m_column;
    mutable std::map<int, std::string> m_onScreen;
};

}  // namespace testsupport
