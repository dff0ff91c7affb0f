// The file sender's application: one window per channel frame of the host, the language the
// host chose, and the built-in resources. The exports and every window run on the host's
// user-interface thread, so the map has no lock.
#pragma once

#include "DlgFileSend.h"

#include <cstdint>
#include <map>

class CPellixApp : public CDlgFileSend::IOnCloseListener {
public:
    // Loads the built-in resources.
    CPellixApp();
    // Closes every window, as unloading the library does.
    ~CPellixApp();
    CPellixApp(const CPellixApp&) = delete;
    CPellixApp& operator=(const CPellixApp&) = delete;

    // Nothing when host is null, not a window, or has a window already.
    void OpenWnd(HWND host, uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex);
    // Nothing for a host without a window.
    void CloseWnd(HWND host);
    // Every open window and every window opened later takes the language.
    void SetLanguage(int32_t language);

    // The window of host, nullptr when it has none.
    CDlgFileSend* FindWindow(HWND host) const;

    void OnClose(HWND host) override;

private:
    std::map<HWND, CDlgFileSend*> m_windows;
    int32_t m_language = LANG_CHINESE;
};
