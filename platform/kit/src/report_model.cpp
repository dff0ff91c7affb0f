/*
 * Backs a report view with a flat table model in two modes. In stored mode each row keeps its own
 * cell texts and a data word. In owner-data mode, set by SetOwnerData, only a row count is kept
 * and the display function supplies every cell. Column captions, widths and formats serve both
 * modes and feed the header and text alignment. Each change is wrapped in the matching begin/end
 * or changed signal so attached views stay in step, and m_count is the row count views see in
 * either mode.
 */
#include "kit/report_model.h"

#include <QAbstractItemView>

#include <algorithm>

namespace kit {
namespace {

// The column format's alignment: LVCFMT_RIGHT 1, LVCFMT_CENTER 2, otherwise left.
Qt::Alignment AlignmentOf(int format)
{
    // Only the low two bits count: format 6 gives 6 & 3 = 2 and centers, while format 3 has both
    // bits set and falls to the left default.
    switch (format & 3) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

int ReportModel::InsertColumn(int column, const std::string& caption, int width, int format)
{
    // Out-of-range positions are clamped rather than refused, so -4 inserts at 0 and a position
    // past the end appends; the position used is returned.
    column = std::clamp(column, 0, columnCount());
    beginInsertColumns({}, column, column);
    m_columns.insert(m_columns.begin() + column, Column{caption, width, format});
    // Rows may hold fewer cells than there are columns, so the empty cell goes at the column or
    // the row's end, whichever is smaller. A one-cell row gets it at index 1 when column 3 is
    // inserted.
    for (Row& row : m_rows) row.cells.insert(row.cells.begin() + std::min<std::size_t>(column, row.cells.size()), std::string());
    endInsertColumns();
    return column;
}

bool ReportModel::DeleteColumn(int column)
{
    if (!IsColumn(column)) return false;
    beginRemoveColumns({}, column, column);
    m_columns.erase(m_columns.begin() + column);
    for (Row& row : m_rows) {
        if (static_cast<std::size_t>(column) < row.cells.size()) row.cells.erase(row.cells.begin() + column);
    }
    endRemoveColumns();
    return true;
}

int ReportModel::GetColumnWidth(int column) const
{
    return IsColumn(column) ? m_columns[static_cast<std::size_t>(column)].width : 0;
}

bool ReportModel::SetColumnWidth(int column, int width)
{
    if (!IsColumn(column)) return false;
    m_columns[static_cast<std::size_t>(column)].width = width;
    emit headerDataChanged(Qt::Horizontal, column, column);
    return true;
}

std::string ReportModel::GetColumnCaption(int column) const
{
    return IsColumn(column) ? m_columns[static_cast<std::size_t>(column)].caption : std::string();
}

bool ReportModel::SetColumnCaption(int column, const std::string& caption)
{
    if (!IsColumn(column)) return false;
    m_columns[static_cast<std::size_t>(column)].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
    return true;
}

int ReportModel::GetColumnFormat(int column) const
{
    return IsColumn(column) ? m_columns[static_cast<std::size_t>(column)].format : 0;
}

int ReportModel::InsertItem(int row, const std::string& text)
{
    // Gives -1 in owner-data mode, where rows are not stored and only SetItemCount changes their
    // number.
    if (m_display) return -1;
    row = std::clamp(row, 0, m_count);
    beginInsertRows({}, row, row);
    Row stored;
    // At least one cell, so cells[0] can hold the text even before any column has been inserted.
    stored.cells.resize(std::max<std::size_t>(m_columns.size(), 1));
    stored.cells[0] = text;
    m_rows.insert(m_rows.begin() + row, std::move(stored));
    m_count = static_cast<int>(m_rows.size());
    endInsertRows();
    return row;
}

bool ReportModel::DeleteItem(int row)
{
    if (!IsStoredRow(row)) return false;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    m_count = static_cast<int>(m_rows.size());
    endRemoveRows();
    return true;
}

bool ReportModel::SetItemText(int row, int column, const std::string& text)
{
    // Column 0 is accepted even with no columns, matching the single cell InsertItem gives; a row
    // shorter than the column is first grown with empty cells.
    if (!IsStoredRow(row) || column < 0 || column >= std::max(columnCount(), 1)) return false;
    auto& cells = m_rows[static_cast<std::size_t>(row)].cells;
    if (static_cast<std::size_t>(column) >= cells.size()) cells.resize(static_cast<std::size_t>(column) + 1);
    cells[static_cast<std::size_t>(column)] = text;
    emit dataChanged(index(row, column), index(row, column));
    return true;
}

std::string ReportModel::GetItemText(int row, int column) const
{
    // The row is checked against m_count, not m_rows, because in owner-data mode nothing is stored
    // and the display function answers for every row below the count. A column past a row's cells
    // reads as empty.
    if (row < 0 || row >= m_count || column < 0) return {};
    if (m_display) return m_display(row, column);
    const auto& cells = m_rows[static_cast<std::size_t>(row)].cells;
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : std::string();
}

bool ReportModel::SetItemData(int row, uintptr_t data)
{
    if (!IsStoredRow(row)) return false;
    m_rows[static_cast<std::size_t>(row)].data = data;
    return true;
}

uintptr_t ReportModel::GetItemData(int row) const
{
    return IsStoredRow(row) ? m_rows[static_cast<std::size_t>(row)].data : 0;
}

bool ReportModel::DeleteAllItems()
{
    // Any display function stays in place, so owner-data mode stays on with zero rows.
    beginResetModel();
    m_rows.clear();
    m_count = 0;
    endResetModel();
    return true;
}

void ReportModel::SetOwnerData(DisplayFunction display)
{
    // Stored rows are dropped whatever the function is, and an empty function returns the model to
    // stored mode with no rows.
    beginResetModel();
    m_display = std::move(display);
    m_rows.clear();
    m_count = 0;
    endResetModel();
}

void ReportModel::SetItemCount(int count, bool keepView)
{
    count = std::max(count, 0);
    // Without keepView the whole model is reset. Stored mode grows with rows of one empty cell per
    // column and data 0, or is truncated.
    if (!keepView) {
        beginResetModel();
        m_count = count;
        if (!m_display) m_rows.resize(static_cast<std::size_t>(m_count), Row{std::vector<std::string>(m_columns.size()), 0});
        endResetModel();
        return;
    }
    // With keepView only the difference is signalled, and the rows kept are not reset. Going from
    // 10 to 15 rows inserts rows 10 to 14; going from 10 to 4 removes rows 4 to 9.
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        if (!m_display) m_rows.resize(static_cast<std::size_t>(m_count), Row{std::vector<std::string>(m_columns.size()), 0});
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        if (!m_display) m_rows.resize(static_cast<std::size_t>(m_count));
        endRemoveRows();
    }
    // The display function may answer otherwise for every row that stayed: the views ask again
    // for the cells they show (the report view repaints its rows on screen, whatever the range).
    if (m_display && m_count > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1), {Qt::DisplayRole});
}

int ReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int ReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(GetItemText(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(GetColumnFormat(index.column())));
    return {};
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !IsColumn(section)) return {};
    const Column& column = m_columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromStdString(column.caption);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(column.format));
    return {};
}

ReportModel* ReportModelOf(QWidget* control)
{
    // Null unless control is an item view whose current model is a ReportModel.
    auto* view = qobject_cast<QAbstractItemView*>(control);
    return view ? dynamic_cast<ReportModel*>(view->model()) : nullptr;
}

}  // namespace kit
