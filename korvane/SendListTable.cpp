/*
 * Shows the send list as a Qt table view whose model, CSendListTable, keeps one
 * CListMultiFrmRecord per row. CreateReportControl builds the view, the model and a delegate that
 * edits the type and format columns with drop-downs. Those two columns store numbers, and their
 * cells show the text of the column entry with that number, so SetColumnEntries must come before
 * the captions can appear. data and setData map each cell to a record field. GetRows and SetRows
 * copy the records to and from send_fields rows, and Populate repaints them after such bulk
 * changes.
 */
#include "SendListTable.h"

#include "kit/dialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

namespace {

// Pixel widths in Column order: check box, type, format, identifier, data.
constexpr std::array<int, CSendListTable::kColumns> kColumnWidths{40, 80, 80, 80, 250};
constexpr int kHeaderIconSize = 16;
constexpr int kCellPadding = 16;  // the cell's margins and the gap between box and text

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

// The type and format columns hold values picked from their column's entries.
bool IsListColumn(int column)
{
    return column == CSendListTable::kType || column == CSendListTable::kFormat;
}

// A ticked box, the header icon of the check-box column.
QIcon TickedBoxIcon(QWidget* widget)
{
    QPixmap pixmap(kHeaderIconSize, kHeaderIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    // The box leaves a one-pixel margin inside the 16-pixel pixmap and is drawn by the view's
    // style, so it matches the boxes in the cells.
    option.rect = pixmap.rect().adjusted(1, 1, -1, -1);
    option.state = QStyle::State_On | QStyle::State_Enabled;
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    return QIcon(pixmap);
}

// Drop-down editing of the list columns; the other columns edit as text.
class SendListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The static_cast relies on this delegate being installed only on views whose model is a
    // CSendListTable, as CreateReportControl does.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!IsListColumn(index.column())) return QStyledItemDelegate::createEditor(parent, option, index);
        const auto* table = static_cast<const CSendListTable*>(index.model());
        auto* combo = new QComboBox(parent);
        // Items are added in entry order, one per entry text.
        for (const ReportListEntry& entry : table->GetColumnEntries(index.column())) combo->addItem(ToQt(entry.text));
        // A pick commits and closes at once instead of waiting for focus to leave. createEditor is
        // const while commitData and closeEditor are non-const signals, hence the const_cast.
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [this, combo] {
            auto* self = const_cast<SendListDelegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // The model's edit text is the caption, so the entry whose text matches becomes the
            // current item.
            combo->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Writes the chosen text; CSendListTable::setData turns it back into the entry's
            // value.
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

QWidget* CreateReportControl(const kit::DLGITEMTEMPLATEINFO& item, QWidget* parent)
{
    auto* view = new QTableView(parent);
    // The view is the parent of the model and the delegate, so they are deleted with it.
    auto* table = new CSendListTable(view);
    view->setModel(table);
    view->setItemDelegate(new SendListDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key or a click on a selected cell starts editing, besides double-click and the edit key.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view->setSortingEnabled(false);
    view->setShowGrid(true);
    view->setGridStyle(Qt::SolidLine);
    view->verticalHeader()->hide();
    // Rows are the font's height plus six pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (int column = 0; column < CSendListTable::kColumns; ++column)
        header->resizeSection(column, kColumnWidths[static_cast<std::size_t>(column)]);
    // The check box column at least as wide as a box and a two-digit row number.
    const int boxWidth = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
    const int numberWidth = view->fontMetrics().horizontalAdvance(QStringLiteral("99"));
    // If a style's box is 13 pixels and "99" is 14, the column gets 13 + 14 + 16 = 43 instead of
    // 40.
    header->resizeSection(CSendListTable::kEnabled,
                          std::max(kColumnWidths[CSendListTable::kEnabled], boxWidth + numberWidth + kCellPadding));
    table->SetHeaderIcon(TickedBoxIcon(view));
    // The view keeps its frame only when the template item has the border style.
    if (!(item.style & WS_BORDER)) view->setFrameStyle(QFrame::NoFrame);
    return view;
}

}  // namespace

// The first entry with the item's value wins; a value no entry has gives an empty caption.
std::string CListMultiFrmRecord::CItemTypeAndFmt::GetCaption(const ReportColumnEntries& entries) const
{
    for (const ReportListEntry& entry : entries)
        if (entry.value == m_value) return entry.text;
    return {};
}

// The first entry whose text equals the edit is taken; unmatched text keeps the old value.
void CListMultiFrmRecord::CItemTypeAndFmt::OnEditChanged(const ReportColumnEntries& entries, const std::string& text)
{
    for (const ReportListEntry& entry : entries) {
        if (entry.text == text) {
            m_value = entry.value;
            return;
        }
    }
}

CListMultiFrmRecord::CListMultiFrmRecord(int row, int enabled, const CanFrame& frame)
    : m_row(row), m_checked(FALSE)
{
    // SetRow overwrites the FALSE set above with the entry's own enabled value.
    SetRow(send_fields::RowFromEntry(enabled, frame));
}

send_fields::SendRow CListMultiFrmRecord::ToRow() const
{
    // Field order matches SetRow, so ToRow of a record just given a row returns that row.
    return send_fields::SendRow{m_checked, m_type.m_value, m_format.m_value, m_id.m_text, m_data.m_text};
}

void CListMultiFrmRecord::SetRow(const send_fields::SendRow& row)
{
    m_checked = row.enabled;
    m_type.m_value = row.isExtended;
    m_format.m_value = row.isRemote;
    m_id.m_text = row.idText;
    m_data.m_text = row.dataText;
}

void CSendListTable::SetColumnTitle(int column, const std::string& title)
{
    // The header signal makes a shown header repaint the new title.
    m_titles[static_cast<std::size_t>(column)] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void CSendListTable::SetColumnEntries(int column, ReportColumnEntries entries)
{
    // No signal is sent, so shown cells keep the old captions until Populate or a repaint.
    m_entries[static_cast<std::size_t>(column)] = std::move(entries);
}

const ReportColumnEntries& CSendListTable::GetColumnEntries(int column) const
{
    return m_entries[static_cast<std::size_t>(column)];
}

void CSendListTable::BuildRecords(const send_fields::SendList& sendList)
{
    // The reset tells attached views to drop all indexes into the old records; each record's row
    // number is its index in the send list.
    beginResetModel();
    m_records.clear();
    for (std::size_t i = 0; i < sendList.size(); ++i)
        m_records.emplace_back(static_cast<int>(i), sendList[i].enabled, sendList[i].frame);
    endResetModel();
}

void CSendListTable::RemoveAllRecords()
{
    beginResetModel();
    m_records.clear();
    endResetModel();
}

std::vector<send_fields::SendRow> CSendListTable::GetRows() const
{
    std::vector<send_fields::SendRow> rows;
    rows.reserve(m_records.size());
    for (const CListMultiFrmRecord& record : m_records) rows.push_back(record.ToRow());
    return rows;
}

void CSendListTable::SetRows(const std::vector<send_fields::SendRow>& rows)
{
    // Copies as many rows as both sides have and sends no signal; Populate shows the result.
    for (std::size_t i = 0; i < rows.size() && i < m_records.size(); ++i) m_records[i].SetRow(rows[i]);
}

void CSendListTable::Populate()
{
    // With no records index(-1, ...) would be invalid, so only the header is refreshed.
    if (!m_records.empty()) emit dataChanged(index(0, 0), index(GetRecordCount() - 1, kColumns - 1));
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

int CSendListTable::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : GetRecordCount();
}

int CSendListTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CSendListTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= GetRecordCount()) return {};
    const CListMultiFrmRecord& record = GetRecord(index.row());
    // The check state is answered before the role filter below, which would reject it.
    if (index.column() == kEnabled && role == Qt::CheckStateRole)
        return record.m_checked ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    // The check-box column's text is the row number, shown beside the box.
    case kEnabled: return QString::number(record.m_row);
    case kType: return ToQt(record.m_type.GetCaption(m_entries[kType]));
    case kFormat: return ToQt(record.m_format.GetCaption(m_entries[kFormat]));
    case kId: return ToQt(record.m_id.m_text);
    // Every column past kId, that is kData, shows the data text.
    default: return ToQt(record.m_data.m_text);
    }
}

bool CSendListTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= GetRecordCount()) return false;
    CListMultiFrmRecord& record = m_records[static_cast<std::size_t>(index.row())];
    // Converted for every column, although the check-box column uses only the variant's number.
    const std::string text = value.toString().toStdString();
    if (index.column() == kEnabled) {
        if (role != Qt::CheckStateRole) return false;
        // Qt::Checked is 2; any other state unticks.
        record.m_checked = value.toInt() == Qt::Checked ? TRUE : FALSE;
    } else if (role != Qt::EditRole) {
        return false;
    } else if (index.column() == kType) {
        record.m_type.OnEditChanged(m_entries[kType], text);
    } else if (index.column() == kFormat) {
        record.m_format.OnEditChanged(m_entries[kFormat], text);
    } else if (index.column() == kId) {
        record.m_id.OnEditChanged(text);
    } else {
        record.m_data.OnEditChanged(text);
    }
    // Sent even when an unmatched drop-down text left the value unchanged.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CSendListTable::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The first column only toggles its box and never opens an editor; the others are edited but
    // not checked.
    return index.column() == kEnabled ? base | Qt::ItemIsUserCheckable : base | Qt::ItemIsEditable;
}

QVariant CSendListTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return ToQt(m_titles[static_cast<std::size_t>(section)]);
    // The ticked-box icon appears only in the check-box column's header.
    if (role == Qt::DecorationRole && section == kEnabled) return m_headerIcon;
    return {};
}

void RegisterSendListControl(kit::CDialog& dialog)
{
    // Every template control of class "XTPReport" in this dialog is then built by
    // CreateReportControl.
    dialog.RegisterControlClass("XTPReport", CreateReportControl);
}

CSendListTable* SendListTableOf(QWidget* control)
{
    auto* view = qobject_cast<QTableView*>(control);
    // dynamic_cast gives nullptr for a table view whose model is of another type.
    return view ? dynamic_cast<CSendListTable*>(view->model()) : nullptr;
}
