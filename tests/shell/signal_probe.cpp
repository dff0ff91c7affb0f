// korvane's run with a menu, a tool window or a modal dialog open when SIGTERM comes: the program
// must still end as its close box ends it, settings written. PROBE_OPEN says what is open: "menu"
// (the device drop-down), "tool" (the error display of a channel of the first device) or anything
// else (the About box).
#include "ChildFrame.h"
#include "KorvaneApp.h"
#include "MainFrame.h"
#include "ProbeSteps.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

void RaiseOnceOpen()
{
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        raise(SIGTERM);
        return;
    }
    QTimer::singleShot(10, RaiseOnceOpen);
}

void OpenDeviceMenu(CMainFrame& frame)
{
    const korvane::CCommandBar& bar = frame.GetToolBar();
    if (auto* dropDown = qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(bar.FindAction(ID_DEVICE_MENU))))
        dropDown->showMenu();
}

bool toolShown = false;

// The channel's error display, a modeless window of the analysis host in the program folder.
void OpenErrorDisplay(CMainFrame& frame)
{
    probe::OpenChannel(frame);
    if (CChildFrame* channel = frame.GetActiveChildFrame()) channel->OnCommand(ID_TOOL_ERROR_INFO);
    for (QWidget* window : QApplication::topLevelWidgets())
        toolShown = toolShown || (window->isVisible() && window != frame.GetMainWindow());
    raise(SIGTERM);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* open = std::getenv("PROBE_OPEN");
    const std::string what = open ? open : "";
    const int code = RunKorvane(argc, argv, [what](CKorvaneApp& app) {
        if (what == "tool") {
            QTimer::singleShot(0, [&app] { OpenErrorDisplay(*app.GetMainFrame()); });
            return;
        }
        QTimer::singleShot(0, RaiseOnceOpen);
        QTimer::singleShot(0, [&app, what] {
            if (what == "menu") {
                OpenDeviceMenu(*app.GetMainFrame());
            } else {
                app.OnAppAbout();
            }
        });
    });
    // 3: the tool window asked for never showed.
    return code != 0 || what != "tool" || toolShown ? code : 3;
}
