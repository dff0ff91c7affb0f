// The application: start-up and exit, the About box, and the opening of channel documents.
#pragma once

#include "CANGlobal.h"
#include "kit/window.h"

#include <functional>
#include <memory>
#include <string>

class CKorvaneDoc;
class CMainFrame;
class QSettings;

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

    explicit CKorvaneApp(CCANGlobal& global);
    ~CKorvaneApp();

    // The start-up sequence; FALSE ends the program.
    BOOL InitInstance();
    // The exit sequence, after every window is gone; the exit code.
    int ExitInstance();
    void OnAppAbout();
    // Opens the channel window of channel and appends its document to the open documents.
    void OpenChannelDocument(ChannelDescriptor* channel, BOOL autoStart);

    CMainFrame* GetMainFrame() const { return m_pMainWnd.get(); }

private:
    CCANGlobal& m_global;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<CMultiDocTemplateEx> m_pTemplate;
};

// The application's per-user profile: recent files and the toolbar layout ("CommandBars").
std::unique_ptr<QSettings> OpenAppProfile();

// A message box with the application's title as caption and an OK button.
void ShowAppMessage(kit::CWnd* owner, const std::string& text);

// The whole program run: the application-wide object from before start-up until after the exit
// sequence; started (when given) runs once start-up has succeeded. The exit code.
int RunKorvane(int argc, char** argv, const std::function<void(CKorvaneApp&)>& started = {});
