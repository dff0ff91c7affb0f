#include "kit/report_model.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace kit {

int ReportModel::InsertColumn(int column, const std::string& caption, int width)
{
    column = std::clamp(column, 0, static_cast<int>(m_columns.size()));
    beginInsertColumns({}, column, column);
    m_columns.insert(m_columns.begin() + column, Column{caption, width});
    for (auto& row : m_rows) row.insert(row.begin() + std::min<std::size_t>(column, row.size()), std::string());
    endInsertColumns();
    return column;
}

int ReportModel::GetColumnWidth(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[static_cast<std::size_t>(column)].width : 0;
}

int ReportModel::InsertItem(int row, const std::string& text)
{
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    beginInsertRows({}, row, row);
    std::vector<std::string> cells(std::max<std::size_t>(m_columns.size(), 1));
    cells[0] = text;
    m_rows.insert(m_rows.begin() + row, std::move(cells));
    m_count = static_cast<int>(m_rows.size());
    endInsertRows();
    return row;
}

bool ReportModel::SetItemText(int row, int column, const std::string& text)
{
    if (m_display || row < 0 || row >= m_count || column < 0 || column >= std::max(columnCount(), 1)) return false;
    m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    emit dataChanged(index(row, column), index(row, column));
    return true;
}

std::string ReportModel::GetItemText(int row, int column) const
{
    if (row < 0 || row >= m_count || column < 0) return {};
    if (m_display) return m_display(row, column);
    const auto& cells = m_rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : std::string();
}

bool ReportModel::DeleteAllItems()
{
    beginResetModel();
    m_rows.clear();
    m_count = 0;
    endResetModel();
    return true;
}

void ReportModel::SetOwnerData(DisplayFunction display)
{
    beginResetModel();
    m_display = std::move(display);
    m_rows.clear();
    m_count = 0;
    endResetModel();
}

void ReportModel::SetItemCount(int count)
{
    beginResetModel();
    m_count = std::max(count, 0);
    if (!m_display) m_rows.resize(static_cast<std::size_t>(m_count), std::vector<std::string>(m_columns.size()));
    endResetModel();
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
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return QString::fromStdString(GetItemText(index.row(), index.column()));
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const Column& column = m_columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromStdString(column.caption);
    if (role == Qt::SizeHintRole) return QSize(column.width, 0);
    return {};
}

ReportModel* ReportModelOf(QWidget* control)
{
    auto* view = qobject_cast<QAbstractItemView*>(control);
    return view ? dynamic_cast<ReportModel*>(view->model()) : nullptr;
}

}  // namespace kit
