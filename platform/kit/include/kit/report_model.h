// The model behind a report-view list (SysListView32): columns with captions and widths, and
// rows either stored (InsertItem, SetItemText) or, for owner-data lists, only counted
// (SetItemCount) with every cell asked of a display function when it is painted.
#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace kit {

class ReportModel : public QAbstractTableModel {
public:
    using DisplayFunction = std::function<std::string(int row, int column)>;

    using QAbstractTableModel::QAbstractTableModel;

    int InsertColumn(int column, const std::string& caption, int width);
    int GetColumnWidth(int column) const;

    // Stored rows.
    int InsertItem(int row, const std::string& text);
    bool SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    bool DeleteAllItems();

    // Owner data: count rows and answer cells through display.
    void SetOwnerData(DisplayFunction display);
    void SetItemCount(int count);
    int GetItemCount() const { return m_count; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Column {
        std::string caption;
        int width;
    };
    std::vector<Column> m_columns;
    std::vector<std::vector<std::string>> m_rows;
    DisplayFunction m_display;
    int m_count = 0;
};

// The model of a report-view control built by the dialog builder; nullptr for other widgets.
ReportModel* ReportModelOf(QWidget* control);

}  // namespace kit
