/*
 * Shows a CAN channel's bus errors. A worker thread reads the controller's error records in rounds
 * and splits each into one row per error value. The rows go into a ring shared with the window's
 * thread. After each round the thread posts to the window, which scrolls and repaints its virtual
 * list of m_nMaxRows rows. Commands change the row limit, switch auto-scroll, clear the ring and
 * export it to CSV part files.
 */
#include "ErrorInfoDlg.h"

#include "DataExportAs.h"
#include "ErrorValues.h"
#include "TovrinTexts.h"
#include "kit/localtime.h"
#include "kit/msgbox.h"
#include "kit/shell.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>

namespace {

// Posted by the poll thread after each round.
constexpr UINT WM_ERRORS_POLLED = WM_USER + 1;

constexpr char kExportFilter[] = "CSV File(*.csv)|*.csv||";
constexpr char kExportExtension[] = ".csv";
constexpr char kExportName[] = "ErrInfo";

}  // namespace

CErrorInfoDlg::CErrorInfoDlg(HWND host, const ToolChannel& channel, int32_t language, IOnCloseListener* closeListener)
    : CChannelToolWindow(IDD, host, channel, language, closeListener),
      m_pBuffer(std::make_unique<TCycleBuffer<CErrorInfo>>(kDefaultMaxRows))
{
    m_pBuffer->SetSize(kDefaultMaxRows);
}

BOOL CErrorInfoDlg::OnInitDialog()
{
    // The list is attached before SetLanguage so that the columns go into it. The handle is stored
    // before the thread starts, because that thread posts to it.
    CChannelToolWindow::OnInitDialog();
    SetDlgItemText(IDC_MAX_ROWS, std::to_string(m_nMaxRows));
    CheckDlgButton(IDC_AUTO_SCROLL_ON, BST_CHECKED);
    m_list.Attach(IDC_ERROR_LIST, this, m_pBuffer.get());
    SetLanguage(m_language);
    m_list.SetItemCountEx(static_cast<int>(m_nMaxRows), LVSICF_NOINVALIDATEALL);
    m_self = GetSafeHwnd();
    m_worker.Start([this] { PollThread(); });
    return TRUE;
}

void CErrorInfoDlg::SetLanguage(int32_t language)
{
    using namespace tovrin_text;
    m_language = language;
    for (const ControlText& control : kControls) {
        // If any control is not there yet, only the language is stored; OnInitDialog calls this
        // again once the controls exist.
        if (!GetDlgItem(static_cast<int>(control.id))) return;
    }
    SetWindowText(kCaption.In(language));
    for (const ControlText& control : kControls) SetDlgItemText(static_cast<int>(control.id), control.text.In(language));
    InitColumns(language);
}

void CErrorInfoDlg::InitColumns(int32_t language)
{
    while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
    int index = 0;
    for (const tovrin_text::Column& column : tovrin_text::kColumns) {
        m_list.InsertColumn(index++, column.title.In(language), LVCFMT_CENTER, column.width);
    }
}

void CErrorInfoDlg::PollThread()
{
    // A message is posted after every round, even when nothing was read.
    while (m_worker.IsRunning()) {
        PollErrors();
        ::PostMessage(m_self, WM_ERRORS_POLLED);
        m_worker.Pause(std::chrono::milliseconds(kPollPeriodMs));
    }
}

// A bus that keeps producing errors cannot hold the thread: the round ends after
// kMaxReadsPerRound records, the rest wait for the next round.
void CErrorInfoDlg::PollErrors()
{
    for (int read = 0; read < kMaxReadsPerRound && m_worker.IsRunning(); ++read) {
        CanErrorInfo record{};
        const uint32_t filled =
            VCI_ReadErrInfo(m_channel.deviceType, m_channel.deviceIndex, m_channel.canIndex, &record);
        // An empty read or a zero code ends the round early.
        if (filled == 0 || record.code == 0) return;
        SplitErrorCode(record);
    }
}

void CErrorInfoDlg::SplitErrorCode(const CanErrorInfo& record)
{
    // Every row split from one record shares a single reading of the local time.
    const SYSTEMTIME now = kit::LocalTimeNow();
    for (const uint32_t value : ErrorValuesOf(record.code)) AddRecord(record, value, now);
}

void CErrorInfoDlg::AddRecord(const CanErrorInfo& record, uint32_t value, const SYSTEMTIME& time)
{
    // The row takes the window's language at the time of reading. A later change of language
    // leaves texts already captured in their old language.
    CErrorInfo row;
    row.language = m_language;
    row.code = value;
    row.capture = record.passive[0];
    row.rxErrors = record.passive[1];
    row.txErrors = record.passive[2];
    row.arbLost = record.arbLost;
    row.time = time;
    m_pBuffer->Push(row);
}

LRESULT CErrorInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled here so the scroll and repaint run on the window's thread.
    if (message == WM_ERRORS_POLLED) {
        OnErrorsPolled();
        return 0;
    }
    return CChannelToolWindow::WindowProc(message, wParam, lParam);
}

void CErrorInfoDlg::OnErrorsPolled()
{
    const uint32_t count = m_pBuffer->count();
    // The newest row is brought to the bottom only when auto-scroll is on; the list is repainted
    // every round.
    if (m_bAutoScroll && count > 0) m_list.ShowAtBottom(static_cast<int>(count - 1));
    m_list.Invalidate();
}

BOOL CErrorInfoDlg::OnCommand(UINT id)
{
    switch (id) {
    case IDC_APPLY: OnApply(); return TRUE;
    case IDC_AUTO_SCROLL_ON: OnAutoScroll(TRUE); return TRUE;
    case IDC_AUTO_SCROLL_OFF: OnAutoScroll(FALSE); return TRUE;
    case IDC_CLEAR: OnClear(); return TRUE;
    case IDC_EXPORT: OnExport(); return TRUE;
    default: return CChannelToolWindow::OnCommand(id);
    }
}

std::optional<uint32_t> CErrorInfoDlg::ReadMaxRows(const std::string& text)
{
    errno = 0;
    // Text with no digits reads as 0, which passes the limit.
    const unsigned long long rows = std::strtoull(text.c_str(), nullptr, 10);
    // strtoull turns "-1" into the largest value, which the limit turns away.
    if (errno == ERANGE || rows > kMaxRowsLimit) return std::nullopt;
    return static_cast<uint32_t>(rows);
}

// A number the window cannot take, or a size that cannot be allocated, leaves the rows as they
// are and the edit showing them.
void CErrorInfoDlg::OnApply()
{
    const std::optional<uint32_t> rows = ReadMaxRows(GetDlgItemText(IDC_MAX_ROWS));
    if (rows && *rows != m_nMaxRows) {
        // SetSize may throw. m_nMaxRows and the list's row count change only after the ring has
        // been resized.
        try {
            m_pBuffer->SetSize(*rows);
            m_nMaxRows = *rows;
            m_list.DeleteAllItems();
            m_list.SetItemCountEx(static_cast<int>(m_nMaxRows), LVSICF_NOINVALIDATEALL);
        } catch (const std::bad_alloc&) {
        }
    }
    // Either way the edit shows the limit that is actually in effect.
    SetDlgItemText(IDC_MAX_ROWS, std::to_string(m_nMaxRows));
}

void CErrorInfoDlg::OnAutoScroll(BOOL on)
{
    // Sets the list's flag as well as the window's own.
    m_bAutoScroll = on;
    m_list.m_bAutoScroll = on;
}

void CErrorInfoDlg::SetAutoScroll(BOOL on)
{
    m_bAutoScroll = on;
    // The two radio buttons are set as a pair, so exactly one of them is checked.
    CheckDlgButton(IDC_AUTO_SCROLL_ON, on ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_AUTO_SCROLL_OFF, on ? BST_UNCHECKED : BST_CHECKED);
}

void CErrorInfoDlg::OnClear()
{
    m_pBuffer->Clear();
    m_list.DeleteAllItems();
    // The row count is restored, so the list keeps showing m_nMaxRows rows, now blank.
    m_list.SetItemCountEx(static_cast<int>(m_nMaxRows), LVSICF_NOINVALIDATEALL);
}

// Rows are written without handling messages; the poll thread may push meanwhile, so a full
// ring can move under the export as it does under the list.
void CErrorInfoDlg::OnExport()
{
    using namespace tovrin_text;
    const std::string path = ChooseExportFile();
    if (path.empty()) return;
    CDataExportAsCsv exporter(path);
    const uint8_t opened = exporter.OpenNext();
    if (opened != CPartFileExport::kOpened) {
        kit::MessageBox(this, opened == CPartFileExport::kNoPath ? kNoPath : kFileInUse, kNoticeCaption,
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    bool written = true;
    {
        kit::CWaitCursor wait;
        const uint32_t count = m_pBuffer->count();
        CErrorInfo record;
        // Stops at the first row that fails to write, or when GetAt finds no row, for example
        // after the ring was cleared.
        for (uint32_t row = 0; written && row < count && m_pBuffer->GetAt(row, record); ++row) {
            written = exporter.WriteRow(record);
        }
        // Close comes first in the expression, so the file is closed even after a failed row.
        written = exporter.Close() && written;
    }
    if (!written) {
        // The extra notice is added only when a part replaced an existing file.
        const char* kept = exporter.PartReplacesExisting() ? kExportFileKept : "";
        kit::MessageBox(this, kExportFailed + exporter.GetFileName() + kept, kNoticeCaption, MB_OK | MB_ICONHAND);
        return;
    }
    if (kit::MessageBox(this, kExportDone, kNoticeCaption, MB_YESNO | MB_ICONASTERISK) == IDYES) {
        kit::OpenWithDesktop(exporter.GetFirstPartName());
    }
}

std::string CErrorInfoDlg::ChooseExportFile()
{
    // The user is asked before an existing file is replaced. The name starts as ErrInfo with the
    // .csv extension.
    kit::CFileDialog dialog(FALSE, kExportExtension, kExportName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                            kExportFilter, this);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}

void CErrorInfoDlg::TellHostClosed()
{
    ::SendMessage(m_host, WM_ERRINFO_CLOSED, 0, 0);
}
