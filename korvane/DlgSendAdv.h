// The advanced send dialog of a channel child frame (template 147): the application's
// 100-row send list, edited in place, sent row by row or as one batch per cycle, exported
// to and imported from a CSV file.
//
// Every channel window has such a table, and only the active window's may be newer than the
// application's rows: a dialog takes the rows when its window becomes the active one and gives
// its own back when it stops being it (or closes while it is), so no window ever writes back
// an older copy over another window's edits.
#pragma once

#include "SendDialogCommon.h"
#include "SendListCsv.h"

#include <string>

class CSendListTable;

class CDlgSendAdv : public CSendDialog {
public:
    static constexpr UINT IDD = IDD_SEND_ADV;

    CDlgSendAdv(CCANGlobal& global, kit::CWnd* parent = nullptr);
    // Destroys the window here, so that its rows still reach the send list.
    ~CDlgSendAdv() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    // Gives the rows back when the dialog holds them.
    void OnDestroy() override;

    // The table shows the application's rows from now on (hexadecimal data); nothing while it
    // holds them already.
    void TakeSendList();
    // The rows go back into the application's send list (as CollectRows); nothing unless the
    // dialog holds them.
    void GiveSendList();
    BOOL HoldsSendList() const { return m_bHoldsSendList; }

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
    // The table built anew from the application's rows, shown in hexadecimal.
    void ShowSendList();
    void LabelColumns(CSendListTable& table);
    // The rows as they stand into the CSV file at path; CCANGlobal::ShowSaveFailed when that
    // fails.
    void WriteList(const std::string& path);
    static send_list_csv::ColumnTitles ColumnTitles();

    BYTE m_bHex = 1;
    BOOL m_bHoldsSendList = FALSE;
};
