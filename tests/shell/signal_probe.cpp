// korvane's run with a menu or a modal dialog open when SIGTERM comes: the program must still end
// as its close box ends it, settings written. PROBE_OPEN says what is open: "menu" (the device
// drop-down) or anything else (the About box).
#include "KorvaneApp.h"
#include "MainFrame.h"

#include <QApplication>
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

}  // namespace

int main(int argc, char** argv)
{
    const char* open = std::getenv("PROBE_OPEN");
    const bool menu = open && std::string(open) == "menu";
    return RunKorvane(argc, argv, [menu](CKorvaneApp& app) {
        QTimer::singleShot(0, RaiseOnceOpen);
        QTimer::singleShot(0, [&app, menu] {
            if (menu) {
                OpenDeviceMenu(*app.GetMainFrame());
            } else {
                app.OnAppAbout();
            }
        });
    });
}
