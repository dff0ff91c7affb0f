// The application: start-up and exit, the About box, and the opening of channel documents.
#pragma once

#include "CANGlobal.h"
#include "kit/msgbox.h"
#include "kit/window.h"

#include <functional>
#include <memory>
#include <string>

class CKorvaneDoc;
class CMainFrame;

// The one document template: makes a channel document with its frame and view.
class CMultiDocTemplateEx {
public:
    static constexpr UINT IDR = 129;
    static constexpr UINT kCannotCreateDocument = 61700;

    CMultiDocTemplateEx(CCANGlobal& global, CMainFrame& mainFrame);
    // A new, visible channel document of channel; nullptr (after the message) on failure.
    CKorvaneDoc* OpenChannelDocument(ChannelDescriptor* channel);

private:
    CCANGlobal& m_global;
    CMainFrame& m_mainFrame;
    int m_nUntitledCount = 0;
};

class CKorvaneApp {
public:
    static constexpr UINT ID_APP_ABOUT = 57664;
    // The host's language codes: index 1 of the language list is English, every other Chinese.
    static constexpr int kLangChinese = 4;
    static constexpr int kLangEnglish = 9;
    static constexpr int kEnglishIndex = 1;
    // The primary language id of the built-in texts (LANG_CHINESE, as a language list entry names it).
    static constexpr int kBuiltInLanguage = 4;

    explicit CKorvaneApp(CCANGlobal& global);
    ~CKorvaneApp();

    // The start-up sequence; FALSE ends the program.
    BOOL InitInstance();
    // The exit sequence, after every window is gone; the exit code.
    int ExitInstance();
    void OnAppAbout();
    // Opens the channel window of channel and appends its document to the open documents.
    void OpenChannelDocument(ChannelDescriptor* channel, BOOL autoStart);

    // Installs language/<xmlFile> of the program folder, sets the C runtime's locale (numbers
    // stay in the "C" form) and Qt's own translations, posts WM_LANG_CHANGED to the main
    // window and tells the device plug-ins and the host. FALSE, with nothing changed, when the
    // file does not load or is not a plain file name.
    BOOL SelectLanguage(int index, const std::string& locale, const std::string& xmlFile);
    // Applies the saved selection when it is a position of the language list; when no file is
    // installed, the built-in texts' entry is the one in force.
    void InitLanguage();
    // The language command of list position index: nothing for the language in force.
    void OnLanguageCommand(int index);
    // The list position of the language whose texts show: the entry whose file is installed,
    // else the first entry of the built-in texts' language; -1 when the list names none.
    int GetLanguageInForce() const { return m_nLanguageInForce; }

    CMainFrame* GetMainFrame() const { return m_pMainWnd.get(); }

private:
    CCANGlobal& m_global;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<CMultiDocTemplateEx> m_pTemplate;
    int m_nLanguageInForce = -1;
};

// The application's per-user profile, an ini file in the user's configuration folder: the
// command-bar state (section "CommandBars").
std::string AppProfilePath();

// A message box with the application's title as caption, an OK button unless type says other
// buttons and an icon; the button pressed.
int ShowAppMessage(kit::CWnd* owner, const std::string& text, UINT type = MB_OK);

// The whole program run: the application-wide object from before start-up until after the exit
// sequence; started (when given) runs once start-up has succeeded. The exit code.
int RunKorvane(int argc, char** argv, const std::function<void(CKorvaneApp&)>& started = {});
