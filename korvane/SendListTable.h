// The advanced send dialog's table: 100 editable rows of CListMultiFrmRecord records (a check
// box with the row number, two drop-down columns, free-text identifier and data), shown by a
// report control that template 147 names by the class "XTPReport".
#pragma once

#include "SendFields.h"

#include "kit/dialog.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// One entry of a drop-down column: its text and the value it stands for.
struct ReportListEntry {
    std::string text;
    uint32_t value = 0;
};
using ReportColumnEntries = std::vector<ReportListEntry>;

class CListMultiFrmRecord {
public:
    // A value shown as the text of the column's entry with that value.
    class CItemTypeAndFmt {
    public:
        explicit CItemTypeAndFmt(uint32_t value = 0) : m_value(value) {}
        // The text of the entry whose value equals the item's; empty when none has it.
        std::string GetCaption(const ReportColumnEntries& entries) const;
        // Takes the value of the entry with text; another text leaves the value.
        void OnEditChanged(const ReportColumnEntries& entries, const std::string& text);
        uint32_t m_value;
    };

    // Free text, stored as typed.
    class CXTPReportRecordItemTextEx {
    public:
        explicit CXTPReportRecordItemTextEx(std::string text = {}) : m_text(std::move(text)) {}
        void OnEditChanged(const std::string& text) { m_text = text; }
        std::string m_text;
    };

    // The record of row number row showing a send-list entry (hexadecimal data).
    CListMultiFrmRecord(int row, int enabled, const CanFrame& frame);

    send_fields::SendRow ToRow() const;
    void SetRow(const send_fields::SendRow& row);

    int m_row;
    BOOL m_checked;
    CItemTypeAndFmt m_type;    // isExtended
    CItemTypeAndFmt m_format;  // isRemote
    CXTPReportRecordItemTextEx m_id;
    CXTPReportRecordItemTextEx m_data;
};

// The table's columns and records, edited in place through the report control.
class CSendListTable : public QAbstractTableModel {
public:
    static constexpr int kColumns = 5;
    enum Column { kEnabled, kType, kFormat, kId, kData };

    using QAbstractTableModel::QAbstractTableModel;

    void SetColumnTitle(int column, const std::string& title);
    void SetColumnEntries(int column, ReportColumnEntries entries);
    const ReportColumnEntries& GetColumnEntries(int column) const;
    // The header icon of the check-box column.
    void SetHeaderIcon(const QIcon& icon) { m_headerIcon = icon; }

    // Replaces the records with those of the send list, row numbers 0 to 99.
    void BuildRecords(const send_fields::SendList& sendList);
    void RemoveAllRecords();
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    const CListMultiFrmRecord& GetRecord(int row) const { return m_records[static_cast<std::size_t>(row)]; }

    // The cells as rows, and rows written back into the records (same count).
    std::vector<send_fields::SendRow> GetRows() const;
    void SetRows(const std::vector<send_fields::SendRow>& rows);
    // Repaints every cell and header.
    void Populate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::array<std::string, kColumns> m_titles;
    std::array<ReportColumnEntries, kColumns> m_entries;
    std::vector<CListMultiFrmRecord> m_records;
    QIcon m_headerIcon;
};

// Makes the dialog build its report control class "XTPReport" as the send list.
void RegisterSendListControl(kit::CDialog& dialog);
// The table of a report control built from a template; nullptr for other widgets.
CSendListTable* SendListTableOf(QWidget* control);
