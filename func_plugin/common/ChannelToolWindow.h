// The window of a tool on one channel of the host (the error display's, the file sender's): a
// modeless top-level window built from its template on the desktop, with a worker thread, in the
// language the host chose. It deletes itself once destroyed.
//
// Closing (close box, Escape, the application's close, or the window going with its widget):
// the worker is asked to stop, the close listener and then the host learn of it once, the worker
// is woken and waited for, and the window goes.
#pragma once

#include "ToolApp.h"
#include "WorkerThread.h"
#include "kit/dialog.h"

#include <atomic>
#include <cstdint>

// The channel a tool window works on, as the host names it.
struct ToolChannel {
    uint32_t deviceType = 0;
    uint32_t deviceIndex = 0;
    uint32_t canIndex = 0;
};

class CChannelToolWindow : public kit::CDialog {
public:
    using IOnCloseListener = IToolCloseListener;

    // Closes the window as its close box does; the object is gone afterwards.
    void Close();

    // Escape and the close box close the window.
    void OnCancel() override;
    void OnDestroy() override;
    void PostNcDestroy() override;

protected:
    CChannelToolWindow(UINT templateId, HWND host, const ToolChannel& channel, int32_t language,
                       IOnCloseListener* closeListener);

    // Tells the host, with the tool's own message, that the window closes.
    virtual void TellHostClosed() = 0;

    const HWND m_host;
    const ToolChannel m_channel;
    // Written on the window's thread; the worker reads it.
    std::atomic<int32_t> m_language;
    CWorkerThread m_worker;

private:
    IOnCloseListener* const m_closeListener;
};
