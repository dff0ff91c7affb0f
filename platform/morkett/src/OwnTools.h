// The host's own tools on each channel frame: the real-time recorder with its status window
// (kind 1) and the Ostrel bus-traffic window (kind 2). They take the frame's frames through
// the ChannelTools table; everything here runs on the UI thread.
#pragma once

#include "ChannelTools.h"
#include "HostTexts.h"
#include "OstrelWindow.h"
#include "RecorderWindow.h"
#include "kit/wintypes.h"

#include <map>
#include <memory>

namespace morkett {

// Posted to the channel frame when the user closes its Ostrel window.
inline constexpr UINT WM_OSTREL_CLOSED = 0x4A2;

class OwnTools {
public:
    explicit OwnTools(ChannelTools& channels);
    // Stops every recording, writing out what is queued, and closes the windows; a recording
    // whose file failed on the way is reported.
    ~OwnTools();
    OwnTools(const OwnTools&) = delete;
    OwnTools& operator=(const OwnTools&) = delete;

    // Asks for the file with a save dialog and starts recording: CI_OPEN_STARTED, else
    // CI_OPEN_NOTHING_STARTED (cancelled, the frame records already, or the file cannot be
    // created, which a box of its own says) or CI_OPEN_FILE_IN_USE (another recorder writes the
    // file).
    char OpenRecorder(HWND frame);
    // Stops the recording, writes out the queue and closes the file and the status window;
    // a write that failed is reported.
    void CloseRecorder(HWND frame);
    // bitRate: the channel's bit rate in bit/s; null reads as 0. A second open for the same
    // frame brings its window to the front.
    char OpenOstrel(HWND frame, const uint32_t* bitRate);
    // Closes the window without telling the frame.
    void CloseOstrel(HWND frame);
    void SetLanguage(int language);

    RecorderWindow* GetRecorderWindow(HWND frame) const;
    OstrelWindow* GetOstrelWindow(HWND frame) const;

private:
    void OnOstrelClosedByUser(HWND frame);

    ChannelTools& m_channels;
    int m_language = kLanguageChinese;
    std::map<HWND, std::unique_ptr<RecorderWindow>> m_recorders;
    std::map<HWND, std::unique_ptr<OstrelWindow>> m_ostrels;
};

}  // namespace morkett
