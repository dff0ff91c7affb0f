/*
 * Keeps, per channel frame handle, at most one recorder window and one Ostrel window, and links
 * each to its frame through ChannelTools. SetRecorder and SetTraffic hand the frame the Recorder
 * or TrafficStats that takes its frames, and setting null unhooks them. Opening hooks in only
 * after the window exists, and closing unhooks before the window goes. Closes that start in a
 * window (a failed write or the user) arrive through queued callbacks capturing this and the frame
 * handle.
 */
#include "OwnTools.h"

#include "HostTexts.h"
#include "morkett.h"
#include "kit/msgbox.h"
#include "kit/resources.h"

#include <QWidget>

#include <string_view>

// The host's built-in resources, res/morkett.xml.
std::string_view MorkettResourceXml();

namespace morkett {

OwnTools::OwnTools(ChannelTools& channels) : m_channels(channels)
{
    // Loaded here so the templates exist before any Open below creates a window from them.
    kit::LoadModuleResources(MorkettResourceXml());
}

// Each Close erases the entry it finds, so these loops end once the maps are empty.
OwnTools::~OwnTools()
{
    while (!m_recorders.empty()) CloseRecorder(m_recorders.begin()->first);
    while (!m_ostrels.empty()) CloseOstrel(m_ostrels.begin()->first);
}

char OwnTools::OpenRecorder(HWND frame)
{
    // A frame that records already starts nothing; its window stays as it is.
    if (m_recorders.contains(frame)) return CI_OPEN_NOTHING_STARTED;
    kit::CWnd* owner = kit::CWnd::FromHandle(frame);
    kit::CFileDialog dialog(FALSE, "can", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                            GetText(HostText::RecordingFilter, m_language), owner);
    if (dialog.DoModal() != IDOK) return CI_OPEN_NOTHING_STARTED;
    const std::string path = dialog.GetPathName();
    // Another frame writing the same file, under whatever name it is reached, is refused before
    // the file is touched.
    if (m_channels.IsRecordingTo(path)) return CI_OPEN_FILE_IN_USE;
    std::string error;
    std::shared_ptr<Recorder> recorder = Recorder::Start(path, error);
    if (!recorder) {
        kit::MessageBox(owner, RecordingNotStartedText(path, error, m_language),
                        GetText(HostText::RecorderCaption, m_language), MB_OK | MB_ICONHAND);
        return CI_OPEN_NOTHING_STARTED;
    }

    // The failure callback closes this frame's recording, which also reports the failure.
    auto window = std::make_unique<RecorderWindow>(recorder, [this, frame] { CloseRecorder(frame); });
    window->Open(owner, m_language);
    m_channels.SetRecorder(frame, recorder);
    m_recorders[frame] = std::move(window);
    return CI_OPEN_STARTED;
}

void OwnTools::CloseRecorder(HWND frame)
{
    const auto found = m_recorders.find(frame);
    if (found == m_recorders.end()) return;
    // Moved out and erased first, so a second failure callback for this frame finds no entry and
    // returns, while the window stays alive to the end of this call.
    const std::unique_ptr<RecorderWindow> window = std::move(found->second);
    m_recorders.erase(found);
    // SetRecorder gives back the frame's recorder; Stop joins the writer, so the progress read
    // below is final.
    if (std::shared_ptr<Recorder> recorder = m_channels.SetRecorder(frame, nullptr)) recorder->Stop();
    // The status window goes before the failure box appears.
    window->DestroyWindow();
    // Still valid: the local unique_ptr keeps the window, and with it the recorder, until this
    // function returns.
    ReportRecordingFailure(window->GetRecorder(), kit::CWnd::FromHandle(frame), m_language);
}

char OwnTools::OpenOstrel(HWND frame, const uint32_t* bitRate)
{
    if (const auto found = m_ostrels.find(frame); found != m_ostrels.end()) {
        // A second open only raises the existing window and reports it as started.
        found->second->GetWidget()->raise();
        return CI_OPEN_STARTED;
    }
    auto traffic = std::make_shared<TrafficStats>(bitRate ? *bitRate : 0, Clock::now());
    auto window = std::make_unique<OstrelWindow>(traffic, [this, frame] { OnOstrelClosedByUser(frame); });
    // On failure nothing is hooked to the frame, and the unique_ptr destroys the window.
    if (!window->Open(kit::CWnd::FromHandle(frame), m_language)) return CI_OPEN_NOTHING_STARTED;
    m_channels.SetTraffic(frame, traffic);
    m_ostrels[frame] = std::move(window);
    return CI_OPEN_STARTED;
}

void OwnTools::CloseOstrel(HWND frame)
{
    const auto found = m_ostrels.find(frame);
    if (found == m_ostrels.end()) return;
    // Unhooked before the window and its TrafficStats reference are destroyed by the erase.
    m_channels.SetTraffic(frame, nullptr);
    m_ostrels.erase(found);
}

void OwnTools::OnOstrelClosedByUser(HWND frame)
{
    // The window may have been closed by the host between queuing this call and running it; then
    // the frame is not told.
    if (!m_ostrels.contains(frame)) return;
    CloseOstrel(frame);
    ::PostMessage(frame, WM_OSTREL_CLOSED, 0, 0);
}

void OwnTools::SetLanguage(int language)
{
    m_language = language;
    for (auto& [frame, window] : m_recorders) window->SetLanguage(language);
    for (auto& [frame, window] : m_ostrels) window->SetLanguage(language);
}

// Null when the frame has none; the pointer lives until the matching Close.
RecorderWindow* OwnTools::GetRecorderWindow(HWND frame) const
{
    const auto found = m_recorders.find(frame);
    return found == m_recorders.end() ? nullptr : found->second.get();
}

OstrelWindow* OwnTools::GetOstrelWindow(HWND frame) const
{
    const auto found = m_ostrels.find(frame);
    return found == m_ostrels.end() ? nullptr : found->second.get();
}

}  // namespace morkett
