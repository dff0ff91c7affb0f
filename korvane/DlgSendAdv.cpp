/*
 * Edits the application's send list, m_global.m_sendList, through a CSendListTable. Rows go from
 * the table to CollectRows, which passes them to send_fields::CollectRows; that call writes the
 * application's list and m_request, and the normalised rows are then shown again. TakeSendList and
 * GiveSendList use m_bHoldsSendList to decide when this window's rows may be written back, and
 * OnDestroy gives them back. m_bHex tracks the data column's radix and returns to hexadecimal
 * whenever the table is rebuilt from the application's rows. Export and import go through
 * send_list_csv.
 */
#include "DlgSendAdv.h"

#include "SendFields.h"
#include "SendListTable.h"
#include "kit/msgbox.h"
#include "name_share/Helpers.h"

#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace {

constexpr unsigned kTypeTitle = 61495, kFormatTitle = 61494, kIdTitle = 61493, kDataTitle = 61497;
constexpr unsigned kStandardText = 61504, kExtendedText = 61505, kDataFrameText = 61502, kRemoteFrameText = 61503;
constexpr std::initializer_list<unsigned> kDataFormatTexts = {61448, 61447};
constexpr unsigned kNoRowText = 61525, kIdOverflowText = 61554, kFileFailedText = 61509;
constexpr int kWarning = 1, kError = 2;

const char* const kCsvFilter = "CSV File(*.csv)|*.csv||";
const char* const kCsvOpenFilter = "CSV File(*.csv)|*.csv";
const char* const kCsvExtension = "*.csv";

// Keeps the table's top-left corner and width; its bottom edge follows the dialog's.
class TableBottomFollower : public QObject {
public:
    // The margin is the distance from the table's bottom edge to the dialog's, measured at
    // construction. Because the filter's parent is the dialog, it is deleted along with it.
    TableBottomFollower(QWidget* dialog, QWidget* table)
        : QObject(dialog), m_table(table), m_bottomMargin(dialog->height() - table->geometry().bottom())
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const auto* dialog = static_cast<QWidget*>(watched);
            QRect rect = m_table->geometry();
            // The bottom never rises above the top, so the table keeps a height of at least one.
            // For example, a dialog 400 high with the table bottom at 349 gives a margin of 51;
            // resizing the dialog to 300 moves the bottom to 249.
            rect.setBottom(std::max(rect.top(), dialog->height() - m_bottomMargin));
            m_table->setGeometry(rect);
        }
        // Returns false so the dialog itself still handles the resize.
        return false;
    }

private:
    QWidget* m_table;
    int m_bottomMargin;
};

ReportColumnEntries Entries(unsigned zeroText, unsigned oneText)
{
    // The first text maps to list value 0 and the second to 1.
    return {{name_share::LoadResString(zeroText), 0}, {name_share::LoadResString(oneText), 1}};
}

}  // namespace

CDlgSendAdv::CDlgSendAdv(CCANGlobal& global, kit::CWnd*) : CSendDialog(global, IDD)
{
    RegisterSendListControl(*this);
}

CDlgSendAdv::~CDlgSendAdv()
{
    DestroyWindow();
}

CSendListTable* CDlgSendAdv::GetTable() const
{
    return SendListTableOf(GetDlgItem(IDC_SEND_LIST_TABLE));
}

BOOL CDlgSendAdv::OnInitDialog()
{
    kit::CDialog::OnInitDialog();
    // A resizable dialog: its pane gives it any size.
    GetWidget()->setMinimumSize(0, 0);
    GetWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // In text-only mode the dialog stops after being made resizable, with no table set up and no
    // fields filled.
    if (m_bTextOnly) return TRUE;
    if (QWidget* table = GetDlgItem(IDC_SEND_LIST_TABLE)) new TableBottomFollower(GetWidget(), table);
    if (CSendListTable* table = GetTable()) SetUpTable(*table);
    send_dialog::FillList(GetDlgItemAs<QComboBox>(IDC_SEND_MODE), send_dialog::kSendModeTexts, 0);
    SetDlgItemText(IDC_SEND_COUNT, "1");
    SetDlgItemText(IDC_SEND_INTERVAL, "0");
    SetDlgItemText(IDC_SEND_FRAME_INTERVAL, "0");
    send_dialog::FillList(GetDlgItemAs<QComboBox>(IDC_SEND_DATA_FORMAT), kDataFormatTexts, 0);
    m_bHex = 1;
    return TRUE;
}

void CDlgSendAdv::SetUpTable(CSendListTable& table)
{
    LabelColumns(table);
    table.BuildRecords(m_global.m_sendList);
    table.Populate();
}

void CDlgSendAdv::LabelColumns(CSendListTable& table)
{
    const send_list_csv::ColumnTitles titles = ColumnTitles();
    // titles[0] belongs to kType, so the column constants must run from kType as 1 to kData as 4,
    // in the order ColumnTitles returns.
    for (int column = CSendListTable::kType; column <= CSendListTable::kData; ++column)
        table.SetColumnTitle(column, titles[static_cast<std::size_t>(column - 1)]);
    table.SetColumnEntries(CSendListTable::kType, Entries(kStandardText, kExtendedText));
    table.SetColumnEntries(CSendListTable::kFormat, Entries(kDataFrameText, kRemoteFrameText));
}

send_list_csv::ColumnTitles CDlgSendAdv::ColumnTitles()
{
    return {name_share::LoadResString(kTypeTitle), name_share::LoadResString(kFormatTitle),
            name_share::LoadResString(kIdTitle), name_share::LoadResString(kDataTitle)};
}

BOOL CDlgSendAdv::OnCommand(UINT id)
{
    switch (id) {
    case IDC_SEND: OnSend(); return TRUE;
    case IDC_SEND_STOP: OnStop(); return TRUE;
    case IDC_SEND_LIST_EXPORT: ExportList(); return TRUE;
    case IDC_SEND_LIST_IMPORT: ImportList(); return TRUE;
    default: return CSendDialog::OnCommand(id);
    }
}

BOOL CDlgSendAdv::OnNotify(UINT id, UINT code)
{
    if (id == IDC_SEND_DATA_FORMAT && code == CBN_SELCHANGE) {
        OnDataFormat();
        return TRUE;
    }
    return CSendDialog::OnNotify(id, code);
}

void CDlgSendAdv::OnDestroy()
{
    CSendDialog::OnDestroy();
    GiveSendList();
}

void CDlgSendAdv::TakeSendList()
{
    // Taking the rows twice would rebuild the table over edits made since the first take.
    if (m_bHoldsSendList) return;
    m_bHoldsSendList = TRUE;
    ShowSendList();
}

void CDlgSendAdv::GiveSendList()
{
    if (!m_bHoldsSendList) return;
    // Cleared first: the warning CollectRows may show runs an event loop, in which another
    // window may take the rows, already written by then.
    m_bHoldsSendList = FALSE;
    CollectRows();
}

void CDlgSendAdv::ShowSendList()
{
    if (CSendListTable* table = GetTable()) {
        // The table is rebuilt from the application's rows, replacing whatever it showed before.
        table->BuildRecords(m_global.m_sendList);
        table->Populate();
    }
    // The format list goes back to hexadecimal because the rebuilt table is shown in hexadecimal.
    if (auto* format = GetDlgItemAs<QComboBox>(IDC_SEND_DATA_FORMAT)) format->setCurrentIndex(0);
    m_bHex = 1;
}

void CDlgSendAdv::CollectRows()
{
    CSendListTable* table = GetTable();
    // Without a table the row set is empty, but the count and interval fields are still read and
    // written back.
    std::vector<send_fields::SendRow> rows = table ? table->GetRows() : std::vector<send_fields::SendRow>{};
    send_fields::AdvancedFields fields;
    fields.sendMode = send_dialog::Selection(GetDlgItemAs<QComboBox>(IDC_SEND_MODE));
    fields.hex = m_bHex != 0;
    fields.countText = GetDlgItemText(IDC_SEND_COUNT);
    fields.intervalText = GetDlgItemText(IDC_SEND_INTERVAL);
    fields.frameIntervalText = GetDlgItemText(IDC_SEND_FRAME_INTERVAL);

    // Returns whether any identifier was out of range; the field texts may come back normalised
    // and are shown again below.
    const bool outOfRange =
        send_fields::CollectRows(rows, fields, m_global.ShowIDFmt.load(), m_global.m_sendList, m_request);
    if (table) {
        // The normalised rows are shown before the warning appears.
        table->SetRows(rows);
        table->Populate();
    }
    if (outOfRange) m_global.ShowMessage(this, kIdOverflowText, kWarning, 0);
    SetDlgItemText(IDC_SEND_COUNT, fields.countText);
    SetDlgItemText(IDC_SEND_INTERVAL, fields.intervalText);
    SetDlgItemText(IDC_SEND_FRAME_INTERVAL, fields.frameIntervalText);
}

void CDlgSendAdv::OnSend()
{
    CollectRows();
    // An empty request means no row was ticked, so nothing is posted.
    if (m_request.frames.empty()) {
        m_global.ShowMessage(this, kNoRowText, kWarning, 0);
        return;
    }
    PostRequest();
}

void CDlgSendAdv::OnDataFormat()
{
    // List position 0 means hexadecimal; any other position means decimal.
    const BYTE hex = send_dialog::Selection(GetDlgItemAs<QComboBox>(IDC_SEND_DATA_FORMAT)) == 0 ? 1 : 0;
    // Converting only on a real change keeps data that is already in the new radix from being
    // converted twice.
    if (hex == m_bHex) return;
    m_bHex = hex;
    CSendListTable* table = GetTable();
    if (!table) return;
    std::vector<send_fields::SendRow> rows = table->GetRows();
    for (send_fields::SendRow& row : rows) row.dataText = send_fields::ConvertDataText(row.dataText, hex != 0);
    table->SetRows(rows);
    table->Populate();
}

void CDlgSendAdv::ExportList()
{
    // Collecting first means the file holds the normalised rows and the application's list is up
    // to date.
    CollectRows();
    // FALSE opens a save dialog, which asks before overwriting an existing file.
    kit::CFileDialog dialog(FALSE, kCsvExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kCsvFilter, this);
    if (dialog.DoModal() == IDOK) WriteList(dialog.GetPathName());
}

void CDlgSendAdv::ExportListTo(const std::string& path)
{
    CollectRows();
    WriteList(path);
}

void CDlgSendAdv::WriteList(const std::string& path)
{
    const CSendListTable* table = GetTable();
    const std::vector<send_fields::SendRow> rows = table ? table->GetRows() : std::vector<send_fields::SendRow>{};
    const kit::SaveResult result =
        send_list_csv::WriteFile(path, send_list_csv::Format(ColumnTitles(), rows, m_bHex != 0));
    if (result != kit::SaveResult::Saved) m_global.ShowSaveFailed(this, result);
}

void CDlgSendAdv::ImportList()
{
    kit::CFileDialog dialog(TRUE, kCsvExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kCsvOpenFilter, this);
    if (dialog.DoModal() == IDOK) ImportListFrom(dialog.GetPathName());
}

void CDlgSendAdv::ImportListFrom(const std::string& path)
{
    const std::optional<std::string> file = send_list_csv::ReadFile(path);
    if (!file) {
        m_global.ShowMessage(this, kFileFailedText, kError, 0);
        return;
    }
    // Imported rows take the send mode currently selected.
    const int sendMode = send_dialog::Selection(GetDlgItemAs<QComboBox>(IDC_SEND_MODE));
    send_list_csv::Read(*file, sendMode, m_global.m_sendList);
    // The table is rebuilt from the imported rows, so edits not yet collected are replaced.
    ShowSendList();
}

void CDlgSendAdv::RelabelControls()
{
    // RefillList reloads the send-mode texts in the current language while keeping the selection.
    send_dialog::RefillList(GetDlgItemAs<QComboBox>(IDC_SEND_MODE), send_dialog::kSendModeTexts);
    if (CSendListTable* table = GetTable()) {
        LabelColumns(*table);
        table->Populate();
    }
}
