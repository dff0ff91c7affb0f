/*
 * Stands in for a dialog's report control with a grid. It has a title row, then one or two filter
 * rows whose bit columns hold push buttons captioned X, 1 or 0. Callers add bit groups, and
 * Rebuild lays them out into FilterGridModel, which FilterGridDelegate paints. SetBits and GetBits
 * turn a code and mask into captions and back through ForEachButton, which walks the columns in
 * Rebuild's order. A left press sinks a button, and a release over that same button sends the
 * owner a WM_NOTIFY naming its row and column.
 */
#include "ReportCANFilter.h"

#include "name_share/Helpers.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

namespace {

// Caption of a bit the mask ignores, and of every filter button when Rebuild makes it.
constexpr const char* kDontCare = "X";
constexpr int kTextPadding = 4;

QColor TitleGround()
{
    // kFilterTitleColour is read as 0x00BBGGRR: the lowest byte is red, the next green, then blue.
    return QColor(static_cast<int>(kFilterTitleColour & 0xFF), static_cast<int>((kFilterTitleColour >> 8) & 0xFF),
                  static_cast<int>((kFilterTitleColour >> 16) & 0xFF));
}

}  // namespace

// The grid's cells, row by row, and its column widths.
class FilterGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces everything inside a model reset, which also invalidates the delegate's pressed
    // index. Rows may be shorter than widths.
    void SetLayout(std::vector<int> widths, std::vector<std::vector<FilterGridItem>> rows)
    {
        beginResetModel();
        m_widths = std::move(widths);
        m_rows = std::move(rows);
        endResetModel();
    }

    int Width(int column) const { return IsColumn(column) ? m_widths[static_cast<std::size_t>(column)] : 0; }

    // Returns nullptr outside the grid or past a short row's end, so callers may pass an invalid
    // index unchecked.
    FilterGridItem* Item(int row, int column)
    {
        if (row < 0 || row >= rowCount() || !IsColumn(column)) return nullptr;
        std::vector<FilterGridItem>& items = m_rows[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < items.size() ? &items[static_cast<std::size_t>(column)] : nullptr;
    }

    const FilterGridItem* Item(int row, int column) const { return const_cast<FilterGridModel*>(this)->Item(row, column); }

    // Needed after SetBits writes captions straight into the items, which the model cannot notice.
    void CaptionsChanged()
    {
        if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_widths.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const FilterGridItem* item = Item(index.row(), index.column());
        if (!item) return {};
        switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(item->text);
        case Qt::BackgroundRole: return item->titleGround ? QVariant(TitleGround()) : QVariant();
        case Qt::TextAlignmentRole: return static_cast<int>(Qt::AlignCenter);
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    bool IsColumn(int column) const { return column >= 0 && column < columnCount(); }

    std::vector<int> m_widths;
    std::vector<std::vector<FilterGridItem>> m_rows;
};

// Paints texts centred on their ground and buttons as push buttons, the pressed one sunken.
class FilterGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws every cell itself without the base painter, so no selection or focus decoration
    // appears.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = static_cast<const FilterGridModel*>(index.model());
        const FilterGridItem* item = model->Item(index.row(), index.column());
        if (!item) return;
        const QWidget* view = option.widget;
        if (item->titleGround) painter->fillRect(option.rect, TitleGround());
        if (!item->button) {
            const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
            painter->save();
            painter->setPen(option.palette.color(group, QPalette::Text));
            painter->drawText(option.rect, Qt::AlignCenter, QString::fromStdString(item->text));
            painter->restore();
            return;
        }
        QStyleOptionButton button;
        button.initFrom(view);
        button.rect = CReportCANFilter::ButtonRect(option.rect);
        button.text = QString::fromStdString(item->text);
        button.state = (option.state & QStyle::State_Enabled) | (pressed == index ? QStyle::State_Sunken : QStyle::State_Raised);
        view->style()->drawControl(QStyle::CE_PushButton, &button, painter, view);
    }

    // Only the height matters, because resizeRowsToContents takes each row's tallest hint. Buttons
    // get the font height plus two paddings, and text cells get their measured height plus one.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = static_cast<const FilterGridModel*>(index.model());
        const FilterGridItem* item = model->Item(index.row(), index.column());
        if (!item) return {};
        const QFontMetrics& metrics = option.fontMetrics;
        const int width = model->Width(index.column());
        if (item->button) return QSize(width, metrics.height() + 2 * kTextPadding);
        const QRect text = metrics.boundingRect(QRect(0, 0, width, 0), Qt::AlignCenter, QString::fromStdString(item->text));
        return QSize(width, text.height() + kTextPadding);
    }

    // The button under a held left press, or invalid.
    QPersistentModelIndex pressed;
};

// The first cell is the label from the string table. A nonzero flag becomes a button captioned X,
// and a zero becomes an empty plain cell.
CReportCANFilterRecord::CReportCANFilterRecord(unsigned labelId, const std::vector<int>& flags)
{
    m_items.push_back(FilterGridItem{name_share::LoadResString(labelId)});
    for (int flag : flags) m_items.push_back(FilterGridItem{flag ? kDontCare : "", flag != 0});
}

CReportCANFilter::CReportCANFilter(HWND owner, int id, QWidget* parent)
    : QTableView(parent), m_owner(owner), m_id(id), m_model(new FilterGridModel(this)), m_delegate(new FilterGridDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
}

void CReportCANFilter::InitLook()
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSortingEnabled(false);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
}

void CReportCANFilter::AddGroup(FilterBitGroup group)
{
    m_groups.push_back(std::move(group));
}

// Clears the pressed index first so no stale button draws sunken. Clearing the groups lets a later
// Rebuild start from nothing.
void CReportCANFilter::Reset()
{
    SetPressed({});
    m_model->SetLayout({}, {});
    ClearGroups();
}

void CReportCANFilter::ClearGroups()
{
    m_groups.clear();
}

void CReportCANFilter::Rebuild()
{
    // With no groups the earlier layout stays and is only repainted.
    if (m_groups.empty()) {
        viewport()->update();
        return;
    }
    // Example: a one-row group of 3 titles, then a two-row group of 2 titles, gives filter1Flags
    // 1110110. Row 2 is padded to 0000 when the second group starts, then gets 110.
    std::vector<std::string> titles;
    std::vector<int> filter1Flags, filter2Flags;
    for (const FilterBitGroup& group : m_groups) {
        const bool twoRows = group.rowCount == 2;
        // Puts plain cells under earlier columns so this group's buttons land in its own columns.
        if (twoRows) filter2Flags.resize(filter1Flags.size(), 0);
        for (const std::string& title : group.titles) {
            titles.push_back(title);
            filter1Flags.push_back(1);
            if (twoRows) filter2Flags.push_back(1);
        }
        titles.emplace_back();  // the separator after each group
        filter1Flags.push_back(0);
        if (twoRows) filter2Flags.push_back(0);
    }

    std::vector<int> widths{kLabelColumnWidth};
    std::vector<FilterGridItem> titleRow{FilterGridItem{}};
    for (const std::string& title : titles) {
        widths.push_back(title.empty() ? kSeparatorWidth : kBitColumnWidth);
        titleRow.push_back(FilterGridItem{title, false, !title.empty()});
    }
    // The second filter row exists only when some group has two rows.
    std::vector<std::vector<FilterGridItem>> rows{titleRow, CReportCANFilterRecord(kFilter1Label, filter1Flags).m_items};
    if (!filter2Flags.empty()) {
        // Pads again when the last groups had one row, so both filter rows span every column.
        filter2Flags.resize(filter1Flags.size(), 0);
        rows.push_back(CReportCANFilterRecord(kFilter2Label, filter2Flags).m_items);
    }
    m_model->SetLayout(std::move(widths), std::move(rows));
    // The header is in Fixed mode, so each width is set section by section after the reset.
    for (int column = 0; column < m_model->columnCount(); ++column) horizontalHeader()->resizeSection(column, m_model->Width(column));
    resizeRowsToContents();
    clearSelection();
}

template <typename Visit>
void CReportCANFilter::ForEachButton(Visit visit) const
{
    // Column 0 holds the labels. The count steps once per bit and once per separator, which
    // matches Rebuild only while each group has as many filter1Bits as titles.
    int item = 1;
    for (const FilterBitGroup& group : m_groups) {
        for (std::size_t j = 0; j < group.filter1Bits.size(); ++j, ++item) {
            visit(1, item, group.filter1Bits[j]);
            if (group.rowCount == 2 && j < group.filter2Bits.size()) visit(2, item, group.filter2Bits[j]);
        }
        ++item;  // the separator
    }
}

void CReportCANFilter::SetBits(uint32_t code, uint32_t mask)
{
    ForEachButton([&](int row, int item, int bit) {
        // Each bit must be 0 to 31. For example, code 0x5 with mask 0x2 captions bits 0 to 3 as 1,
        // X, 1, 0.
        const uint32_t flag = uint32_t{1} << bit;
        if (FilterGridItem* cell = m_model->Item(row, item)) cell->text = (mask & flag) ? kDontCare : (code & flag) ? "1" : "0";
    });
    m_model->CaptionsChanged();
}

// Every bit starts ignored, and each button not reading X claims its bit. Any caption other than 1
// counts as 0. For example, captions 1, X, 0 on bits 0 to 2 give code 0x1 and mask 0xFFFFFFFA. A
// bit shared by several buttons is set if any of them reads 1.
void CReportCANFilter::GetBits(uint32_t* code, uint32_t* mask) const
{
    *code = 0;
    *mask = 0xFFFFFFFF;
    ForEachButton([&](int row, int item, int bit) {
        const FilterGridItem* cell = m_model->Item(row, item);
        if (!cell || cell->text == kDontCare) return;
        const uint32_t flag = uint32_t{1} << bit;
        *mask &= ~flag;
        if (cell->text == "1") *code |= flag;
    });
}

int CReportCANFilter::GetRowCount() const
{
    return m_model->rowCount();
}

int CReportCANFilter::GetColumnCount() const
{
    return m_model->columnCount();
}

int CReportCANFilter::GetColumnWidth(int column) const
{
    return m_model->Width(column);
}

const FilterGridItem* CReportCANFilter::GetItem(int row, int item) const
{
    return m_model->Item(row, item);
}

void CReportCANFilter::SetButtonCaption(int row, int item, const std::string& caption)
{
    FilterGridItem* cell = m_model->Item(row, item);
    // Plain cells and positions outside the grid are left unchanged.
    if (!cell || !cell->button) return;
    cell->text = caption;
    const QModelIndex index = m_model->index(row, item);
    emit m_model->dataChanged(index, index);
}

// Both painting and hit testing use this rectangle, so a click counts only where the button shows:
// kButtonWidth wide, or the cell's width if narrower, and centred.
QRect CReportCANFilter::ButtonRect(const QRect& cell)
{
    const int width = std::min(kButtonWidth, cell.width());
    return QRect(cell.left() + (cell.width() - width) / 2, cell.top(), width, cell.height());
}

QModelIndex CReportCANFilter::ButtonAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    const FilterGridItem* cell = m_model->Item(index.row(), index.column());
    // A point on a plain cell or in a button cell's margin gives an invalid index.
    if (!cell || !cell->button || !ButtonRect(visualRect(index)).contains(point)) return {};
    return index;
}

void CReportCANFilter::SetPressed(const QModelIndex& index)
{
    if (m_delegate->pressed == index) return;
    m_delegate->pressed = index;
    viewport()->update();
}

void CReportCANFilter::mousePressEvent(QMouseEvent* event)
{
    // A left press that misses every button clears the pressed one.
    if (event->button() == Qt::LeftButton) SetPressed(ButtonAt(event->position().toPoint()));
    QTableView::mousePressEvent(event);
}

// A quick second click steps the button again, as a click does.
void CReportCANFilter::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CReportCANFilter::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Copied so the button draws raised before the owner handles the notice.
    const QModelIndex pressed = m_delegate->pressed;
    SetPressed({});
    // Releasing off the pressed button cancels the click.
    if (!pressed.isValid() || ButtonAt(event->position().toPoint()) != pressed) return;
    NMREPORTITEMBUTTON notice;
    notice.hdr.idFrom = static_cast<UINT_PTR>(m_id);
    notice.hdr.code = NM_REPORTITEMBUTTONCLICK;
    notice.row = pressed.row();
    notice.item = pressed.column();
    ::SendMessage(m_owner, WM_NOTIFY, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(&notice));
}

void RegisterFilterGridControl(kit::CDialog& dialog)
{
    // A template's XTPReport control becomes this grid, reporting to the dialog under the
    // template's id. It is frameless unless the template asks for a border or client edge.
    dialog.RegisterControlClass("XTPReport", [&dialog](const kit::DLGITEMTEMPLATEINFO& item, QWidget* parent) {
        auto* grid = new CReportCANFilter(dialog.GetSafeHwnd(), item.id, parent);
        if (!(item.style & WS_BORDER) && !(item.exStyle & WS_EX_CLIENTEDGE)) grid->setFrameStyle(QFrame::NoFrame);
        return grid;
    });
}

CReportCANFilter* ReportCANFilterOf(QWidget* control)
{
    return dynamic_cast<CReportCANFilter*>(control);
}
