/*
 * Runs one channel window's view. It builds the frame list in a widget, titles the document, sizes
 * the buffers and starts the channel from a one-shot timer when the document asks. Starting and
 * stopping go through the CChannelEngine base (device and receive thread) and the send thread, and
 * each start or stop is passed to the frame's send dialogs as WM_CHANNEL_RUNNING. Send dialogs ask
 * for sends with WM_SEND_REQUEST; the view gives a SendJob to its send thread and passes finish
 * and stop on to every dialog. A repaint timer redraws the list only when the displayed ring
 * reports a change.
 */
#include "KorvaneView.h"

#include "ChannelAddress.h"
#include "ChannelMessages.h"
#include "DlgCANFilter.h"
#include "DlgGoto.h"
#include "FrameFiles.h"
#include "RowNumbers.h"
#include "kit/module_strings.h"
#include "kit/msgbox.h"
#include "name_share/BoardInfo.h"
#include "name_share/Helpers.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

constexpr int kLevelInformation = 0;
constexpr int kLevelError = 2;
constexpr unsigned kTitleFormatId = 61453;
constexpr unsigned kSendFailedId = 61516;
constexpr unsigned kNoBoardInfoId = 61528;
// Plug-in devices whose filter is set in the channel window before they open.
constexpr int kFilteredPluginTypes[] = {20, 21};
constexpr const char* kSaveFilter = "CSV File(*.csv)|*.csv |TXT File(*.txt)|*.txt ||";
// The file dialog adds this to a name without an extension.
constexpr const char* kSaveDefaultExtension = "txt";

// The title format of the language file with its %s and the two %d filled in order. Nothing
// else of the text is taken as a conversion, so a damaged format cannot read past the values.
std::string FormatTitle(const std::string& format, const std::string& name, int devIndex, int canIndex)
{
    std::string title;
    const int numbers[] = {devIndex, canIndex};
    int nextNumber = 0;
    bool nameUsed = false;
    // For example, "%s %d-%d" with name "Dev" and indexes 0 and 1 gives "Dev 0-1". Only the first
    // %s and the first two %d are filled; later ones, and a trailing lone '%', are copied as text,
    // and "%%" gives "%".
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Past the end, next is '\0', which matches no conversion.
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (format[i] == '%' && next == 's' && !nameUsed) {
            title += name;
            nameUsed = true;
            ++i;
        } else if (format[i] == '%' && next == 'd' && nextNumber < 2) {
            title += std::to_string(numbers[nextNumber++]);
            ++i;
        } else if (format[i] == '%' && next == '%') {
            title += '%';
            ++i;
        } else {
            title += format[i];
        }
    }
    return title;
}

ChannelFrameLink FrameLink(const IChannelFrame& frame)
{
    return ChannelFrameLink{frame.ToolOpenFlags(), frame.GetFrameWindow()};
}

}  // namespace

CKorvaneView::CKorvaneView(CCANGlobal& global, IChannelDocument& document, IChannelFrame& frame)
    : CChannelEngine(global, document.GetChannel(), FrameLink(frame)),
      m_list(global),
      m_pFrame(&frame),
      m_sendThread(global),
      m_document(document)
{
}

CKorvaneView::~CKorvaneView()
{
    DestroyWindow();
}

void CKorvaneView::Create(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    CreateHandle(widget);
    m_list.Create(widget);
    layout->addWidget(m_list.GetWidget());
    // Runs after the list exists, because it sizes and scrolls the list.
    OnInitialUpdate();
}

void CKorvaneView::TitleDocument()
{
    const PluginChannel& c = m_channel.channel;
    m_document.SetTitle(FormatTitle(name_share::LoadResString(kTitleFormatId), m_channel.device->name, c.devIndex,
                                    c.canIndex));
}

void CKorvaneView::OnInitialUpdate()
{
    TitleDocument();
    m_list.SetItemCount(DisplayCount());
    m_list.EnsureVisible(0);
    m_list.SetHeaderTheme();
    // The ring is sized to the same clamped count as the list's rows.
    ResetBuffers(DisplayCount());
    m_list.m_pBuffer = &GetDisplayedBuffer();
    // The timer fires once: OnTimer kills it before checking whether the document starts at once.
    SetTimer(kAutoStartTimer, kAutoStartDelayMs);
    // Opening a window resets the shared time setting to local time for all windows.
    OnActualTime();
}

int CKorvaneView::DisplayCount() const
{
    return korvane::ClampShowBuffer(m_global.ShowBuffer);
}

void CKorvaneView::StartChannel()
{
    // Start does nothing while the channel runs.
    if (IsRunning()) return;
    // For plug-in devices of the listed types, the filter dialog is shown at every start, before
    // the device opens.
    if (!IsDirect() && std::ranges::find(kFilteredPluginTypes, m_channel.channel.devType) != std::end(kFilteredPluginTypes))
        SetPluginFilter();
    // A nonzero result is the string id of the failure, shown as an error; nothing else is
    // started.
    if (const unsigned failure = StartDevice()) {
        ShowError(failure);
        return;
    }
    SetTimer(kRepaintTimer, kRepaintPeriodMs);
    StartReceiving();
    // The send dialogs' handles are collected at the first start only and kept for later starts.
    if (m_sendDialogs.empty()) {
        for (int i = 0; i < IChannelFrame::kSendDialogCount; ++i) m_sendDialogs.push_back(m_pFrame->GetSendDialog(i));
    }
    // wParam 1 means running; StopChannel sends 0.
    NotifySendDialogs(WM_CHANNEL_RUNNING, 1, 0);
}

void CKorvaneView::SetPluginFilter()
{
    // The result is not checked: a cancelled dialog still writes the state held before.
    EditFilterState();
    // A plug-in may leave a channel without a state; there is nothing to write into then.
    if (PluginChannelState* state = m_channel.channel.state) m_filterState.WriteInto(state->init);
}

BOOL CKorvaneView::EditFilterState()
{
    CDlgCANFilter dialog;
    dialog.SetFilterState(m_filterState);
    if (dialog.DoModal() != IDOK) return FALSE;
    m_filterState = dialog.GetFilterState();
    return TRUE;
}

void CKorvaneView::OnFilter()
{
    if (!IsDirect()) {
        // A plug-in channel uses the plug-in's own filter command, if it has one, and nothing here
        // changes.
        if (m_channel.device->PLUGIN_Filter) m_channel.device->PLUGIN_Filter(&m_channel.channel);
        return;
    }
    // Cancelling leaves the filter and the channel as they were.
    if (!EditFilterState()) return;
    const bool wasRunning = IsRunning();
    if (wasRunning) StopChannel();
    m_filterState.WriteInto(m_channel.init);
    // The start hands the set-up to VCI_InitCAN, which brings the new filter to the controller.
    if (wasRunning) StartChannel();
}

void CKorvaneView::StopChannel()
{
    // The send thread, then the receive thread, are stopped before the device is closed.
    m_sendThread.Stop();
    StopReceiving();
    StopDevice();
    KillTimer(kRepaintTimer);
    m_list.Invalidate();
    NotifySendDialogs(WM_CHANNEL_RUNNING, 0, 0);
}

void CKorvaneView::CloseChannel()
{
    if (IsRunning()) StopChannel();
    ::PostMessage(m_pFrame->GetFrameWindow(), WM_CLOSE);
}

void CKorvaneView::OnDestroy()
{
    if (IsRunning()) StopChannel();
    DeviceRecord* device = m_channel.device;
    // The plug-in is asked to delete the channel only while its module is loaded.
    if (device->module && device->PLUGIN_DeleteChannel) device->PLUGIN_DeleteChannel(&m_channel.channel);
    kit::CWnd::OnDestroy();
}

LRESULT CKorvaneView::NotifySendDialogs(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT answer = 0;
    // The answer is the last dialog's; with no dialogs it is 0.
    for (HWND dialog : m_sendDialogs) answer = ::SendMessage(dialog, message, wParam, lParam);
    return answer;
}

void CKorvaneView::ShowDeviceInfo()
{
    DeviceRecord* device = m_channel.device;
    if (!IsDirect()) {
        if (device->PLUGIN_DevInfo) device->PLUGIN_DevInfo(&m_channel.channel);
        return;
    }
    const std::optional<ChannelAddress> address = ChannelAddress::Of(m_channel.channel);
    CanBoardInfo info{};
    // Direct devices read the board through VCI_ReadBoardInfo. A channel with no address, or a
    // failed read, shows the no-information text.
    const std::string text = address && VCI_ReadBoardInfo(address->devType, address->devIndex, &info)
                                 ? name_share::BoardInfoText(info, name_share::LoadResString)
                                 : name_share::LoadResString(kNoBoardInfoId);
    m_global.ShowMessageBox(this, text.c_str(), kLevelInformation, 0);
}

void CKorvaneView::ShowError(unsigned stringId)
{
    m_global.ShowMessage(this, stringId, kLevelError, 0);
}

void CKorvaneView::RelabelColumns()
{
    m_list.LoadColumnTitles();
}

void CKorvaneView::ShowDisplayedBuffer()
{
    m_list.m_pBuffer = &GetDisplayedBuffer();
    m_list.Invalidate();
}

void CKorvaneView::OnHideSent()
{
    // The setting is shared by all windows; the broadcast lets each view that gets
    // WM_SHOW_SENT_CHANGED rebuild its received frames and show its displayed ring again.
    m_global.m_bShowSent = 0;
    m_pFrame->BroadcastToViews(WM_SHOW_SENT_CHANGED, 0, 0);
}

void CKorvaneView::OnShowSent()
{
    m_global.m_bShowSent = 1;
    m_pFrame->BroadcastToViews(WM_SHOW_SENT_CHANGED, 0, 0);
}

void CKorvaneView::OnRawTime()
{
    // The setting is shared by all windows, but only this list is redrawn now.
    m_global.ShowOriginalTime = 1;
    m_list.Invalidate();
}

void CKorvaneView::OnActualTime()
{
    m_global.ShowOriginalTime = 0;
    m_list.Invalidate();
}

void CKorvaneView::ClearFrames()
{
    CChannelEngine::ClearFrames();
    m_list.Invalidate();
}

void CKorvaneView::SaveFrames()
{
    // The filter offers CSV and TXT; a name typed without an extension gets ".txt", which
    // FrameFileKindOf then treats as Text.
    kit::CFileDialog dialog(FALSE, kSaveDefaultExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, this);
    if (dialog.DoModal() != IDOK) return;
    SaveFramesTo(dialog.GetPathName());
}

void CKorvaneView::SaveFramesTo(const std::string& path)
{
    // The texts are converted to GBK because the frame files are written in GBK. gbk stays alive
    // for the formatter's whole use, which holds a reference to it.
    const korvane::FrameTexts gbk = korvane::ToGbk(korvane::CachedFrameTexts(m_global.m_nLanguageSel));
    const korvane::FrameCellFormatter formatter(gbk, m_global.GetDisplaySettings());
    const kit::SaveResult result = korvane::WriteFrameFile(path, GetDisplayedBuffer(), formatter);
    if (result != kit::SaveResult::Saved) m_global.ShowSaveFailed(this, result);
}

void CKorvaneView::GoToRow()
{
    CDlgGoto dialog;
    if (dialog.DoModal() == IDOK) ShowRow(dialog.m_nRow);
}

void CKorvaneView::ShowRow(int row)
{
    // A negative row is ignored; any other row is passed to the list as it is.
    if (row < 0) return;
    m_list.EnsureVisible(row);
    m_list.SelectOnly(row);
}

LRESULT CKorvaneView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SEND_FAILED:
        ShowError(kSendFailedId);
        return 0;
    case WM_SHOW_SENT_CHANGED:
        RebuildReceivedFrames();
        ShowDisplayedBuffer();
        return 0;
    case WM_BUFFER_SIZE_CHANGED:
        // The rings are resized before the list gets its new row count.
        ResetBuffers(DisplayCount());
        m_list.SetItemCount(DisplayCount());
        return 0;
    case WM_REFRESH_LIST:
        m_list.FitColumnsToTexts();
        m_list.Invalidate();
        return 0;
    case WM_SEND_REQUEST:
        // wParam carries a pointer to the request and lParam the requesting dialog's window; the
        // request is copied into the job.
        OnSendRequest(*reinterpret_cast<const SendRequest*>(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_SEND_STOP:
        // The send thread is stopped before the dialogs are told the send has finished.
        m_sendThread.Stop();
        ForwardSendFinished();
        return 0;
    case WM_SEND_FINISHED:
        ForwardSendFinished();
        return 0;
    default:
        return kit::CWnd::WindowProc(message, wParam, lParam);
    }
}

void CKorvaneView::OnSendRequest(const SendRequest& request, HWND requester)
{
    if (!m_pFrame->TakesActions()) {
        // The requester has shown Stop since it posted: its send ends at once, as one of no frames.
        if (IsRunning()) ::SendMessage(requester, WM_SEND_FINISHED, 0, 0);
        return;
    }
    m_hRequester = requester;
    auto job = std::make_unique<SendJob>();
    job->channel = &m_channel;
    // The job sends through the channel and records into m_allFrames; the thread takes ownership
    // of the job when it starts.
    job->buffer = &m_allFrames;
    job->viewWindow = GetSafeHwnd();
    job->request = request;
    job->frame = m_frame;
    // Every dialog, the requester included, is given the requester's handle.
    for (HWND dialog : m_sendDialogs)
        ::PostMessage(dialog, WM_SEND_REQUEST, reinterpret_cast<WPARAM>(m_hRequester), 0);
    m_sendThread.Start(job.release());
}

void CKorvaneView::ForwardSendFinished()
{
    // Finish reaches the dialogs only while the channel runs.
    if (!IsRunning()) return;
    for (HWND dialog : m_sendDialogs) ::PostMessage(dialog, WM_SEND_FINISHED, 0, 0);
}

BOOL CKorvaneView::OnCommand(UINT id)
{
    switch (id) {
    case ID_CHANNEL_FILTER:
        OnFilter();
        return TRUE;
    case ID_CHANNEL_START:
        StartChannel();
        return TRUE;
    case ID_CHANNEL_STOP:
        // Stop does nothing unless the channel runs.
        if (IsRunning()) StopChannel();
        return TRUE;
    case ID_CHANNEL_CLOSE:
        CloseChannel();
        return TRUE;
    case ID_CHANNEL_DEVICE_INFO:
        ShowDeviceInfo();
        return TRUE;
    case ID_CHANNEL_GOTO:
        GoToRow();
        return TRUE;
    case ID_CHANNEL_SAVE:
        SaveFrames();
        return TRUE;
    case ID_CHANNEL_HIDE_SENT:
        OnHideSent();
        return TRUE;
    case ID_CHANNEL_SHOW_SENT:
        OnShowSent();
        return TRUE;
    case ID_CHANNEL_RAW_TIME:
        OnRawTime();
        return TRUE;
    case ID_CHANNEL_ACTUAL_TIME:
        OnActualTime();
        return TRUE;
    case ID_CHANNEL_CLEAR:
        ClearFrames();
        return TRUE;
    default:
        return kit::CWnd::OnCommand(id);
    }
}

void CKorvaneView::OnUpdateCommand(kit::CCmdUI* cmdUI)
{
    const bool running = IsRunning();
    const bool showSent = m_global.m_bShowSent.load() != 0;
    switch (cmdUI->m_nID) {
    case ID_CHANNEL_START:
        cmdUI->Enable(!running);
        break;
    case ID_CHANNEL_STOP:
    // The device menu is enabled only while the channel runs.
    case ID_CHANNEL_DEVICE_MENU:
        cmdUI->Enable(running);
        break;
    case ID_CHANNEL_HIDE_SENT:
        cmdUI->SetCheck(!showSent);
        break;
    case ID_CHANNEL_SHOW_SENT:
        cmdUI->SetCheck(showSent);
        break;
    case ID_CHANNEL_RAW_TIME:
        cmdUI->SetCheck(m_global.ShowOriginalTime);
        break;
    case ID_CHANNEL_ACTUAL_TIME:
        cmdUI->SetCheck(m_global.ShowOriginalTime == 0);
        break;
    default:
        kit::CWnd::OnUpdateCommand(cmdUI);
        break;
    }
}

void CKorvaneView::OnTimer(UINT_PTR id)
{
    if (id == kRepaintTimer) {
        CCycleBuffer<_TM_OBJ>& buffer = GetDisplayedBuffer();
        // TakeChanged decides whether to redraw, so a quiet channel causes no repaint.
        if (!buffer.TakeChanged()) return;
        m_list.Invalidate();
        // The newest row is the bottom row. After a clear the list still stands where the
        // newest rows were; merely making the new newest row visible would scroll it in at the
        // top, with empty rows below it.
        if (m_global.m_bScroll.load()) m_list.ShowAtBottom(std::max(buffer.GetCount() - 1, 0));
    } else if (id == kAutoStartTimer) {
        KillTimer(kAutoStartTimer);
        if (m_document.IsAutoStart()) StartChannel();
    } else {
        kit::CWnd::OnTimer(id);
    }
}
