// The error display's application: one window per channel frame of the host, and the language
// of its windows. The exports and every window run on the host's user-interface thread, so the
// map has no lock.
#pragma once

#include "ErrorInfoDlg.h"
#include "ProgramFolder.h"
#include "ToolApp.h"
#include "TovrinTexts.h"

#include <cstdint>
#include <string>

class CTovrinApp : public CToolApp<CErrorInfoDlg, NoLock> {
public:
    // Loads the built-in resources; programFolder holds language/config.ini.
    explicit CTovrinApp(std::string programFolder = ExecutableFolder());
    // Closes every window, as unloading the library does.
    ~CTovrinApp();

    // Nothing when host is null, not a window, or has a window already.
    void OpenWindow(HWND host, const ToolChannel& channel);
    // The host's choice: every open window and every window opened later takes the language,
    // and the main program's setting is no longer read.
    void SetLanguage(int32_t language);

private:
    // Until the host chooses a language: the main program's saved choice (LAST/Sel of
    // language/config.ini, 0 Chinese, 1 English) for every window; other values change nothing.
    void ReadLanguageSetting();
    void ApplyLanguage(int32_t language);

    const std::string m_programFolder;
    int32_t m_language = LANG_CHINESE;
    bool m_hostChoseLanguage = false;
};
