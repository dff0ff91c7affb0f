// The item delegate of report lists (SysListView32): as in a list control, a row is one line of
// the list's font high, whatever its cells show.
#pragma once

#include <QStyledItemDelegate>

namespace kit {

// A view of rows of one height takes that height from the cells of its first row at each new
// layout (a new count, new column titles, a language switch). Texts of another script are drawn
// in a fallback font of a taller line, so an owner-data list's rows would grow or shrink with
// what its first row shows at that moment and leave its bottom row cut off; this delegate keeps
// them at one height.
class ReportDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell's own width, and the height of a cell of one empty line in the style of option.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace kit
