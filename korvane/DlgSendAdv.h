// The advanced send dialog of a channel child frame (template 147): the application's
// 100-row send list, edited in place, sent row by row or as one batch per cycle, exported
// to and imported from a CSV file.
#pragma once

#include "SendDialogCommon.h"
#include "SendListCsv.h"

#include <string>

class CSendListTable;

class CDlgSendAdv : public CSendDialog {
public:
    static constexpr UINT IDD = 147;

    CDlgSendAdv(CCANGlobal& global, kit::CWnd* parent = nullptr);
    // Destroys the window here, so that its rows still reach the send list.
    ~CDlgSendAdv() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    // Writes the rows into the application's send list.
    void OnDestroy() override;

    // Reads and normalises every row, stores them into the application's send list and
    // builds the request of the ticked rows.
    void CollectRows();
    void OnSend();
    // The data column follows the data-format list (hexadecimal or decimal).
    void OnDataFormat();
    // Asks for a file and writes or reads the send list there.
    void ExportList();
    void ImportList();
    // The same on a given path, without asking.
    void ExportListTo(const std::string& path);
    void ImportListFrom(const std::string& path);

    // Send modes, column titles and the list columns' texts in the current language.
    void RelabelControls();

    CSendListTable* GetTable() const;

private:
    void SetUpTable(CSendListTable& table);
    void LabelColumns(CSendListTable& table);
    // The rows as they stand into the CSV file at path; error 61509 when it fails.
    void WriteList(const std::string& path);
    static send_list_csv::ColumnTitles ColumnTitles();

    BYTE m_bHex = 1;
};
