// The file sender's application: one window per channel frame of the host, the language the
// host chose, and the built-in resources. The exports and every window run on the host's
// user-interface thread, so the map has no lock.
#pragma once

#include "DlgFileSend.h"
#include "ToolApp.h"

#include <cstdint>

class CPellixApp : public CToolApp<CDlgFileSend, NoLock> {
public:
    // Loads the built-in resources.
    CPellixApp();
    // Closes every window, as unloading the library does.
    ~CPellixApp();

    // Nothing when host is null, not a window, or has a window already.
    void OpenWindow(HWND host, const ToolChannel& channel);
    // Every open window and every window opened later takes the language.
    void SetLanguage(int32_t language);

private:
    int32_t m_language = LANG_CHINESE;
};
