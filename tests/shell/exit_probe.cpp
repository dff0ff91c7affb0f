// korvane's run ended by its close box or a termination signal while a menu, a modal dialog or
// tool windows are open: the program must still end, settings written.
//
// PROBE_OPEN says what is open: "menu" (the device drop-down), "tools" (the tool windows of
// PROBE_TOOLS on the channels of the first device), "staying" (a window that refuses to close,
// so that the close box leaves the program running without its main window until SIGTERM comes)
// or anything else (the About box).
// PROBE_TOOLS names each channel's tools, channels parted by '/': A the frame analyser, E the
// error display, F the file sender, O Ostrel ("AE/F" opens both channels of the device). PROBE_END
// says how the run ends once everything is open: "close" (the main window's close box), "SIGINT",
// or SIGTERM when unset.
//
// Exit status: the program's own, or 3 when a tool window asked for never showed, 4 when a tool
// window was still there when the event loop ended.
#include "ChildFrame.h"
#include "KorvaneApp.h"
#include "MainFrame.h"
#include "ProbeSteps.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The top-level windows shown besides the main window.
int OtherWindowsShown(const CMainFrame& frame)
{
    int shown = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
        shown += window->isVisible() && window != frame.GetMainWindow() ? 1 : 0;
    return shown;
}

void End(CMainFrame& frame)
{
    const std::string end = Setting("PROBE_END");
    if (end == "close") {
        frame.GetMainWindow()->close();
    } else {
        raise(end == "SIGINT" ? SIGINT : SIGTERM);
    }
}

void EndOnceOpen(CMainFrame& frame)
{
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        End(frame);
        return;
    }
    QTimer::singleShot(10, [&frame] { EndOnceOpen(frame); });
}

void OpenDeviceMenu(CMainFrame& frame)
{
    const korvane::CCommandBar& bar = frame.GetToolBar();
    if (auto* dropDown = qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(bar.FindAction(ID_DEVICE_MENU))))
        dropDown->showMenu();
}

UINT ToolCommand(char tool)
{
    switch (tool) {
    case 'A': return ID_TOOL_DBC;
    case 'E': return ID_TOOL_ERROR_INFO;
    case 'F': return ID_TOOL_SEND_FILE;
    default: return ID_TOOL_OSTREL;
    }
}

bool toolsShown = false;
bool toolLeftOpen = false;

// The tools of each channel, opened from the channel window's toolbar commands.
void OpenTools(CMainFrame& frame, const std::string& tools)
{
    std::vector<std::string> channels(1);
    for (char c : tools) {
        if (c == '/') {
            channels.emplace_back();
        } else {
            channels.back() += c;
        }
    }
    probe::OpenChannel(frame, channels.size() > 1);
    const QList<QMdiSubWindow*> windows = frame.GetMdiArea()->subWindowList(QMdiArea::CreationOrder);
    int expected = 0;
    for (std::size_t i = 0; i < channels.size() && i < static_cast<std::size_t>(windows.size()); ++i) {
        auto* channel = dynamic_cast<CChildFrame*>(kit::CWnd::FromWidget(windows[static_cast<qsizetype>(i)]));
        for (char tool : channels[i]) {
            if (channel) channel->OnCommand(ToolCommand(tool));
            ++expected;
        }
    }
    toolsShown = OtherWindowsShown(frame) >= expected;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&frame] { toolLeftOpen = OtherWindowsShown(frame) > 0; });
    End(frame);
}

// A top-level window that stays when it is asked to close.
class StayingWindow : public kit::CDialog {
public:
    void OnCancel() override {}
};

void CloseWhileAWindowStays(CMainFrame& frame)
{
    auto* staying = new StayingWindow;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [staying] { delete staying; });
    kit::DLGTEMPLATEINFO window;
    window.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    window.cx = 100;
    window.cy = 50;
    staying->CreateIndirect(window);
    const HWND frameWindow = frame.GetSafeHwnd();
    frame.GetMainWindow()->close();
    testsupport::PumpUntil([frameWindow] { return !::IsWindow(frameWindow); });
    raise(SIGTERM);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string what = Setting("PROBE_OPEN");
    const int code = RunKorvane(argc, argv, [what](CKorvaneApp& app) {
        CMainFrame& frame = *app.GetMainFrame();
        if (what == "tools") {
            QTimer::singleShot(0, [&frame] { OpenTools(frame, Setting("PROBE_TOOLS")); });
            return;
        }
        if (what == "staying") {
            QTimer::singleShot(0, [&frame] { CloseWhileAWindowStays(frame); });
            return;
        }
        QTimer::singleShot(0, [&frame] { EndOnceOpen(frame); });
        QTimer::singleShot(0, [&app, &frame, what] {
            if (what == "menu") {
                OpenDeviceMenu(frame);
            } else {
                app.OnAppAbout();
            }
        });
    });
    if (code != 0 || what != "tools") return code;
    return !toolsShown ? 3 : toolLeftOpen ? 4 : 0;
}
