// The model behind a report-view list (SysListView32): columns with captions, widths and
// alignment, and rows either stored (InsertItem, SetItemText, item data) or, for owner-data
// lists, only counted (SetItemCount) with every cell asked of a display function when it is
// painted.
#pragma once

#include "kit/wintypes.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kit {

class ReportModel : public QAbstractTableModel {
public:
    using DisplayFunction = std::function<std::string(int row, int column)>;

    using QAbstractTableModel::QAbstractTableModel;

    // format: LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER (kit/listctrl.h).
    int InsertColumn(int column, const std::string& caption, int width, int format = 0);
    bool DeleteColumn(int column);
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    std::string GetColumnCaption(int column) const;
    bool SetColumnCaption(int column, const std::string& caption);
    int GetColumnFormat(int column) const;

    // Stored rows.
    int InsertItem(int row, const std::string& text);
    bool DeleteItem(int row);
    bool SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    bool SetItemData(int row, uintptr_t data);
    uintptr_t GetItemData(int row) const;
    bool DeleteAllItems();

    // Owner data: count rows and answer cells through display. Setting the count, even to the
    // same number, tells the views that every cell may have changed, so they show display's
    // answers of that moment. SetItemCount starts the list afresh (selection and scroll
    // position go); with keepView the rows that remain keep them.
    void SetOwnerData(DisplayFunction display);
    void SetItemCount(int count, bool keepView = false);
    int GetItemCount() const { return m_count; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Column {
        std::string caption;
        int width;
        int format;
    };
    struct Row {
        std::vector<std::string> cells;
        uintptr_t data = 0;
    };
    bool IsColumn(int column) const { return column >= 0 && column < columnCount(); }
    bool IsStoredRow(int row) const { return !m_display && row >= 0 && row < m_count; }

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    DisplayFunction m_display;
    int m_count = 0;
};

// The model of a report-view control built by the dialog builder; nullptr for other widgets.
ReportModel* ReportModelOf(QWidget* control);

}  // namespace kit
