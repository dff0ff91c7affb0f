/*
 * Runs the file sender's window. Send opens the chosen file, reads the frame settings into a
 * template group, counts the frames with CountToSend and starts a worker that repeats engine
 * batches, with the typed pause between them. The engine reports each batch to OnSendResult on the
 * send thread. That method counts m_remaining down or, on a failure or an empty batch, stops the
 * worker and posts WM_SEND_ENDED with the send's serial number. The window thread then stops the
 * send and reports, while a 100 ms timer maps the sent share onto the progress bar; pressing Send
 * during a send cancels it through the same Stop.
 */
#include "DlgFileSend.h"

#include "kit/msgbox.h"

#include <QComboBox>
#include <QProgressBar>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace {

// The send thread's outcome: wParam 1 done, 0 failed; lParam the send's serial number.
constexpr UINT WM_SEND_ENDED = WM_USER + 1;

constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressPeriodMs = 100;
// The bar runs from 0 to 30000, finer than percent steps; a send 40 % through shows 12000.
constexpr int kProgressRange = 30000;
// The most frames a single engine call may carry; larger typed counts are warned about and
// clamped.
constexpr int kMaxFramesPerSend = 100;

// How each file kind is browsed for: the filter and the default extension.
struct BrowseFilter {
    const char* filter;
    const char* defaultExtension;
};

// OnBrowse indexes this by m_fileKind, which is the kind list's index, so the rows follow that
// list's order.
constexpr BrowseFilter kBrowseFilters[] = {
    {"All file(*.*)|*.*||", nullptr},
    {"Orbica data file(*.can)|*.can||", "can"},
    {"Korvane data file(*.txt)|*.txt||", "txt"},
};

// The C library's reading of a decimal field: leading blanks, a sign, digits; 0 without any.
long long ReadDecimal(const std::string& text)
{
    // For example " 12ab" gives 12, "-5" gives -5 and "x" gives 0; values out of range saturate.
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

CDlgFileSend::CDlgFileSend(HWND host, const ToolChannel& channel, int32_t language, IOnCloseListener* closeListener)
    : CChannelToolWindow(IDD, host, channel, language, closeListener)
{
}

BOOL CDlgFileSend::OnInitDialog()
{
    CChannelToolWindow::OnInitDialog();
    if (auto* progress = GetDlgItemAs<QProgressBar>(IDC_PROGRESS)) progress->setRange(0, kProgressRange);
    SetLanguage(m_language);
    m_engine.SetListener(this);
    m_bSending = false;
    return TRUE;
}

void CDlgFileSend::SetLanguage(int32_t language)
{
    using namespace pellix_text;
    m_language = language;
    for (const ControlText& control : kControls) SetDlgItemText(control.id, control.text.In(language));
    SetWindowText(FormatText(kCaption.In(language), m_channel.deviceIndex, m_channel.canIndex));
    // Refilling on every language change keeps the chosen kind; OrbicaCanFile is chosen only on
    // the first fill.
    FillList(IDC_FILE_KIND, kFileKinds, static_cast<int>(std::size(kFileKinds)), OrbicaCanFile);
    FillList(IDC_SEND_MODE, kSendModes, static_cast<int>(std::size(kSendModes)), 0);
    FillList(IDC_FRAME_TYPE, kFrameTypes, static_cast<int>(std::size(kFrameTypes)), 0);
    OnFileKindChange();
    ShowSendState();
}

void CDlgFileSend::FillList(UINT id, const ToolText* items, int count, int firstItem)
{
    auto* list = GetDlgItemAs<QComboBox>(id);
    if (!list) return;
    const int chosen = list->currentIndex();
    list->clear();
    for (int i = 0; i < count; ++i) list->addItem(QString::fromUtf8(items[i].In(m_language)));
    // On the first fill the list was empty, so its index was -1 and firstItem is chosen.
    list->setCurrentIndex(chosen >= 0 ? chosen : firstItem);
}

int CDlgFileSend::Selection(UINT id) const
{
    const auto* list = GetDlgItemAs<QComboBox>(id);
    return list ? std::max(list->currentIndex(), 0) : 0;
}

// The button's text, the progress label and bar follow the send.
void CDlgFileSend::ShowSendState()
{
    SetDlgItemText(IDC_SEND, (m_bSending ? pellix_text::kCancel : pellix_text::kSend).In(m_language));
    for (UINT id : {IDC_PROGRESS_LABEL, IDC_PROGRESS}) {
        if (QWidget* control = GetDlgItem(id)) control->setVisible(m_bSending);
    }
}

BOOL CDlgFileSend::OnCommand(UINT id)
{
    switch (id) {
    case IDC_SEND: OnSend(); return TRUE;
    case IDC_BROWSE: OnBrowse(); return TRUE;
    default: return CChannelToolWindow::OnCommand(id);
    }
}

BOOL CDlgFileSend::OnNotify(UINT id, UINT code)
{
    if (id == IDC_FILE_KIND && code == CBN_SELCHANGE) {
        OnFileKindChange();
        return TRUE;
    }
    if (id == IDC_FRAMES_PER_SEND && code == EN_CHANGE) {
        OnChangeFrameCount();
        return TRUE;
    }
    return FALSE;
}

void CDlgFileSend::OnFileKindChange()
{
    const auto* list = GetDlgItemAs<QComboBox>(IDC_FILE_KIND);
    if (!list || list->currentIndex() < 0) return;
    m_fileKind = static_cast<FileKind>(list->currentIndex());
    // Only a raw file takes its identifier and format from the window.
    const BOOL common = m_fileKind == CommonFile;
    EnableDlgItem(IDC_FRAME_TYPE, common);
    EnableDlgItem(IDC_FRAME_ID, common);
    EnableDlgItem(IDC_SEND_MODE, TRUE);
}

void CDlgFileSend::OnBrowse()
{
    const BrowseFilter& kind = kBrowseFilters[m_fileKind];
    kit::CFileDialog dialog(TRUE, kind.defaultExtension, nullptr, OFN_HIDEREADONLY, kind.filter, this);
    if (dialog.DoModal() != IDOK) return;
    SetDlgItemText(IDC_FILE_PATH, dialog.GetPathName());
}

void CDlgFileSend::OnChangeFrameCount()
{
    // Only values above 100 prompt; an empty or non-numeric field reads 0 and passes, and
    // ReadParameters raises it to 1.
    if (ReadDecimal(GetDlgItemText(IDC_FRAMES_PER_SEND)) <= kMaxFramesPerSend) return;
    // If the window went while the box was open, its controls are left alone.
    if (!ShowMessage(FormatText(pellix_text::kMaxFrames.In(m_language), kMaxFramesPerSend))) return;
    SetDlgItemText(IDC_FRAMES_PER_SEND, std::to_string(kMaxFramesPerSend));
}

bool CDlgFileSend::ShowMessage(const std::string& text)
{
    // Watches for the window's destruction while the modal box runs its own event loop.
    const kit::WindowWatch watch(*this);
    kit::MessageBox(this, text, pellix_text::kApplicationName, MB_OK);
    return !watch.Gone();
}

void CDlgFileSend::OnSend()
{
    using namespace pellix_text;
    const std::string path = GetDlgItemText(IDC_FILE_PATH);
    if (m_bSending) {
        Stop();
        return;
    }
    if (!m_file.Open(path)) {
        ShowMessage(kOpenFailed.In(m_language));
        return;
    }
    m_engine.SetFileKind(m_fileKind);
    ReadParameters();
    // No value means the file could not be used; a count of zero closes it without a message.
    const std::optional<uint64_t> count = CountToSend(m_file, m_fileKind, path);
    if (!count || *count == 0) {
        m_file.Close();
        if (!count) ShowMessage((m_fileKind == OrbicaCanFile ? kFileIllegal : kWrongFileType).In(m_language));
        return;
    }
    StartSend(*count);
}

// Frames per send 1 to 100 and a pause of 0 or more, whatever was typed or pasted.
void CDlgFileSend::ReadParameters()
{
    CanFrame& frame = m_template.frameTemplate;
    // Cleared first so an identifier or format from a raw-file send does not carry over into a
    // send of another kind.
    frame = CanFrame{};
    frame.sendType = static_cast<uint8_t>(Selection(IDC_SEND_MODE));
    if (m_fileKind == CommonFile) {
        // Read as hexadecimal: "7FF" gives 0x7FF, and text without hex digits gives 0.
        frame.id = static_cast<uint32_t>(std::strtoull(GetDlgItemText(IDC_FRAME_ID).c_str(), nullptr, 16));
        frame.isExtended = static_cast<uint8_t>(Selection(IDC_FRAME_TYPE));
    }
    const std::string framesPerSend = GetDlgItemText(IDC_FRAMES_PER_SEND);
    // An empty field means 1; "250" becomes 100, and "0" or "-3" become 1.
    const long long typed = framesPerSend.empty() ? 1 : ReadDecimal(framesPerSend);
    m_template.framesPerSend = static_cast<uint32_t>(std::clamp<long long>(typed, 1, kMaxFramesPerSend));
    m_pauseMs = static_cast<uint32_t>(std::clamp<long long>(ReadDecimal(GetDlgItemText(IDC_PAUSE)), 0, UINT32_MAX));
}

void CDlgFileSend::StartSend(uint64_t count)
{
    m_remaining = count;
    m_total = count;
    if (auto* progress = GetDlgItemAs<QProgressBar>(IDC_PROGRESS)) progress->setValue(0);
    m_bSending = true;
    ShowSendState();
    m_groups.Clear();
    // The engine holds this list by pointer, so it is refilled in place with one group built from
    // the template.
    m_groups.Add(std::make_unique<SendGroup>(m_template));
    // Raised before the thread starts, so WM_SEND_ENDED posts still queued from an earlier send
    // fail the serial check in OnSendEnded.
    ++m_sendSerial;
    m_worker.Start([this] { SendThread(); });
    SetTimer(kProgressTimer, kProgressPeriodMs);
}

void CDlgFileSend::SendThread()
{
    // Loops until AskToStop or Stop ends the worker; each SendBatch reports through OnSendResult
    // on this thread.
    while (m_worker.IsRunning()) {
        m_engine.SendBatch(m_remaining, m_channel.deviceType, m_channel.deviceIndex, m_channel.canIndex);
        PauseAfterBatch();
    }
}

void CDlgFileSend::PauseAfterBatch()
{
    // No wait at 0; otherwise the worker's wait, which a stop cuts short.
    if (m_pauseMs != 0) m_worker.Pause(std::chrono::milliseconds(m_pauseMs));
}

void CDlgFileSend::OnSendResult(bool ok, uint64_t amount)
{
    if (ok && amount > 0) {
        const uint64_t remaining = m_remaining;
        // Saturates at zero: 5 remaining and a batch of 8 leave 0.
        m_remaining = remaining - std::min(amount, remaining);
        return;
    }
    // A failure or an empty batch ends the send; a successful empty batch is posted as done, with
    // wParam 1.
    m_worker.AskToStop();
    ::PostMessage(GetSafeHwnd(), WM_SEND_ENDED, ok ? 1 : 0, static_cast<LPARAM>(m_sendSerial));
}

LRESULT CDlgFileSend::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SEND_ENDED) {
        OnSendEnded(wParam != 0, static_cast<uint64_t>(lParam));
        return 0;
    }
    return CChannelToolWindow::WindowProc(message, wParam, lParam);
}

void CDlgFileSend::OnSendEnded(bool done, uint64_t serial)
{
    // Drops an outcome that arrives after a cancel or comes from an earlier send.
    if (!m_bSending || serial != m_sendSerial) return;
    Stop();
    ShowMessage((done ? pellix_text::kSendDone : pellix_text::kSendFailed).In(m_language));
}

void CDlgFileSend::Stop()
{
    // Waits for the send thread before the shared state below is reset.
    m_worker.Stop();
    KillTimer(kProgressTimer);
    m_remaining = 0;
    m_bSending = false;
    ShowSendState();
    m_file.Close();
}

void CDlgFileSend::OnTimer(UINT_PTR id)
{
    if (id != kProgressTimer || m_total == 0) return;
    // With a total of 1000 and 250 remaining, 750 are sent and the bar shows 0.75 × 30000 = 22500;
    // the min keeps a remaining count above the total from wrapping.
    const double sent = static_cast<double>(m_total - std::min<uint64_t>(m_remaining, m_total));
    if (auto* progress = GetDlgItemAs<QProgressBar>(IDC_PROGRESS)) {
        progress->setValue(static_cast<int>(sent / static_cast<double>(m_total) * kProgressRange));
    }
}

void CDlgFileSend::TellHostClosed()
{
    ::PostMessage(m_host, WM_SENDFILE_CLOSED, 0, 0);
}
