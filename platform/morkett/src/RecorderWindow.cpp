/*
 * Shows one Recorder's progress in its status window and reports a failed recording. OnInitDialog
 * sets the texts and the elided path, then starts a 500 ms timer whose Refresh reads GetProgress.
 * When Refresh sees a failure, it stops the timer and queues the onFailed callback on the widget;
 * OwnTools wires that callback to CloseRecorder. ReportRecordingFailure then builds its message
 * from the final progress of the stopped recorder.
 */
#include "RecorderWindow.h"

#include "HostTexts.h"
#include "MorkettIds.h"
#include "kit/msgbox.h"

#include <QLabel>

namespace morkett {
namespace {

// Elides the middle of a long path so that its file name stays in view.
void ShowPath(QLabel* label, const std::string& path)
{
    if (!label) return;
    const QString text = QString::fromStdString(path);
    // Elided to the label's width when called; the path is set only in OnInitDialog.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
    // The tooltip keeps the full path that the elision may hide.
    label->setToolTip(text);
}

}  // namespace

RecorderWindow::RecorderWindow(std::shared_ptr<Recorder> recorder, std::function<void()> onFailed)
    : kit::CDialog(IDD_RECORDER), m_recorder(std::move(recorder)), m_onFailed(std::move(onFailed))
{
}

RecorderWindow::~RecorderWindow()
{
    // OwnTools' CloseRecorder destroys the window before this runs as well.
    DestroyWindow();
}

BOOL RecorderWindow::Open(kit::CWnd* owner, int language)
{
    m_language = language;
    if (owner) SetToolHost(owner->GetSafeHwnd());
    if (!Create(IDD_RECORDER, owner)) return FALSE;
    GetWidget()->show();
    return TRUE;
}

BOOL RecorderWindow::OnInitDialog()
{
    // The texts come first, so the first Refresh fills a window already labelled.
    SetLanguage(m_language);
    ShowPath(GetDlgItemAs<QLabel>(IDC_RECORDER_FILE), m_recorder->GetPath());
    Refresh();
    SetTimer(kRefreshTimer, kRefreshMs);
    return FALSE;
}

void RecorderWindow::SetLanguage(int language)
{
    m_language = language;
    SetWindowText(GetText(HostText::RecorderCaption, language));
    SetDlgItemText(IDC_RECORDER_FILE_LABEL, GetText(HostText::RecorderFile, language));
    SetDlgItemText(IDC_RECORDER_WRITTEN_LABEL, GetText(HostText::RecorderWritten, language));
    SetDlgItemText(IDC_RECORDER_DROPPED_LABEL, GetText(HostText::RecorderDropped, language));
}

void RecorderWindow::OnTimer(UINT_PTR id)
{
    if (id == kRefreshTimer) Refresh();
}

void RecorderWindow::Refresh()
{
    // One copy taken under the recorder's lock, so the written and dropped counts belong together.
    const Recorder::Progress progress = m_recorder->GetProgress();
    SetDlgItemText(IDC_RECORDER_WRITTEN, std::to_string(progress.written));
    SetDlgItemText(IDC_RECORDER_DROPPED, std::to_string(progress.dropped));
    if (progress.failure.empty()) return;
    // The timer stops before queuing, so the callback is queued once even though further ticks
    // were due.
    KillTimer(kRefreshTimer);
    QMetaObject::invokeMethod(GetWidget(), m_onFailed, Qt::QueuedConnection);
}

void ReportRecordingFailure(const Recorder& recorder, kit::CWnd* owner, int language)
{
    const Recorder::Progress progress = recorder.GetProgress();
    if (progress.failure.empty()) return;
    // The frame count goes into the message only when the file holds them; otherwise the text gets
    // none.
    const std::optional<uint64_t> framesSaved = progress.saved ? std::optional(progress.written) : std::nullopt;
    const std::string text =
        RecordingFailedText(recorder.GetPath(), framesSaved, progress.fileExisted, progress.failure, language);
    // Modal box over owner, the channel frame, which may be null.
    kit::MessageBox(owner, text, GetText(HostText::RecorderCaption, language), MB_OK | MB_ICONHAND);
}

}  // namespace morkett
