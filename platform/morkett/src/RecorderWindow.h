// The recorder's status window: the file, the frames written and the frames dropped,
// refreshed twice a second. It has no close box; it goes when the recording stops, through
// the host. When the timer finds that a write failed, the window hands the failure to the
// host from the event loop, outside its own handlers, so the host may destroy it; a window
// that is gone by then (the host unloaded) hands nothing.
#pragma once

#include "Recorder.h"
#include "kit/dialog.h"

#include <functional>
#include <memory>

namespace morkett {

class RecorderWindow : public kit::CDialog {
public:
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 500;

    RecorderWindow(std::shared_ptr<Recorder> recorder, std::function<void()> onFailed);
    ~RecorderWindow() override;

    // Builds the window over owner (the channel frame; may be null), as tool windows open, and
    // shows it.
    BOOL Open(kit::CWnd* owner, int language);
    void SetLanguage(int language);
    const Recorder& GetRecorder() const { return *m_recorder; }

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    // Without a close box only Escape asks; the recording goes on.
    void OnCancel() override {}
    void OnOK() override {}

private:
    void Refresh();

    std::shared_ptr<Recorder> m_recorder;
    std::function<void()> m_onFailed;
    int m_language = 0;
};

// Tells the user, in a message naming the file, that the recording stopped because a write
// failed. Nothing when it did not fail.
void ReportRecordingFailure(const Recorder& recorder, kit::CWnd* owner, int language);

}  // namespace morkett
