// korvane's run ended by its close box or a termination signal while a menu, a modal dialog or
// tool windows are open: the program must still end, settings written.
//
// PROBE_OPEN says what is open: "menu" (the device drop-down), "tools" (the tool windows of
// PROBE_TOOLS on the channels of the first device), "staying" (a window that refuses to close,
// so that the close box leaves the program running without its main window until SIGTERM comes),
// "recording" (the first channel records into PROBE_FILE the kProbeFrames frames the second one
// sent, then opens the tools of PROBE_TOOLS; then the About box opens, or with PROBE_END "display"
// the file "recorded" shows it and the run goes on until the display goes), "saving" (the first channel's list of the
// kProbeFrames frames the second one sent is saved as PROBE_FILE; the run ends when a signal
// comes) or anything else (the About box).
// PROBE_TOOLS names each channel's tools, channels parted by '/': A the frame analyser, E the
// error display, F the file sender, O Ostrel ("AE/F" opens both channels of the device). PROBE_END
// says how the run ends once everything is open: "close" (the main window's close box), "SIGINT",
// "SIGHUP", or SIGTERM when unset.
//
// Exit status: the program's own, or 3 when a tool window asked for never showed, 4 when a tool
// window was still there when the event loop ended.
#include "ChildFrame.h"
#include "KorvaneApp.h"
#include "KorvaneView.h"
#include "MainFrame.h"
#include "ModalAnswers.h"
#include "ProbeSteps.h"
#include "ferrolink.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <QFileDialog>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The device type of the first device of the tests' program folder, VirtualCAN-II.
constexpr uint32_t kProbeDevType = 4;
// Frames enough for a saved list several pages long.
constexpr uint32_t kProbeFrames = 200;
constexpr int kRecorderWrittenField = 1004;  // the recorder window's count of frames written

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
        raise(end == "SIGINT" ? SIGINT : end == "SIGHUP" ? SIGHUP : SIGTERM);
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

// The channel windows of the first device's two channels, opened and started; nullptr each that
// did not open.
std::vector<CChildFrame*> OpenBothChannels(CMainFrame& frame)
{
    probe::OpenChannel(frame, true, true);
    std::vector<CChildFrame*> channels;
    for (QMdiSubWindow* window : frame.GetMdiArea()->subWindowList(QMdiArea::CreationOrder))
        channels.push_back(dynamic_cast<CChildFrame*>(kit::CWnd::FromWidget(window)));
    channels.resize(2);
    return channels;
}

// kProbeFrames frames from the second channel, which the first one receives, once both run.
bool SendToTheFirstChannel(const std::vector<CChildFrame*>& channels)
{
    const auto running = [&channels] {
        return channels[0] && channels[1] && channels[0]->GetActiveView()->IsRunning() &&
               channels[1]->GetActiveView()->IsRunning();
    };
    if (!testsupport::PumpUntil(running)) return false;
    std::vector<CanFrame> frames(kProbeFrames);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].id = static_cast<uint32_t>(i);
        frames[i].dataLen = 8;
    }
    return VCI_Transmit(kProbeDevType, 0, 1, frames.data(), kProbeFrames) == static_cast<int32_t>(kProbeFrames);
}

QWidget* ShownWindowTitled(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}

// The run goes on to its end only once every frame sent is in the recording's file.
void Record(CKorvaneApp& app, CMainFrame& frame)
{
    const std::vector<CChildFrame*> channels = OpenBothChannels(frame);
    if (!channels[0]) return;
    testsupport::WhenModal([](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) testsupport::ChooseFile(*files, Setting("PROBE_FILE"));
    });
    channels[0]->OnCommand(ID_TOOL_RECORD);
    auto* status = dynamic_cast<kit::CDialog*>(kit::CWnd::FromWidget(ShownWindowTitled("实时保存")));
    const auto recorded = [status] {
        return status->GetDlgItemText(kRecorderWrittenField) == std::to_string(kProbeFrames);
    };
    if (!status || !SendToTheFirstChannel(channels) || !testsupport::PumpUntil(recorded)) return;
    for (char tool : Setting("PROBE_TOOLS")) channels[0]->OnCommand(ToolCommand(tool));
    if (Setting("PROBE_END") == "display") {
        std::ofstream("recorded").put('\n');
        return;
    }
    QTimer::singleShot(0, [&frame] { EndOnceOpen(frame); });
    app.OnAppAbout();
}

// The save waits in its write while nobody reads the pipe; a signal ends the run.
void Save(CMainFrame& frame)
{
    const std::vector<CChildFrame*> channels = OpenBothChannels(frame);
    if (!SendToTheFirstChannel(channels)) return;
    CKorvaneView& view = *channels[0]->GetActiveView();
    if (testsupport::PumpUntil([&view] { return view.m_allFrames.GetCount() == static_cast<int>(kProbeFrames); }))
        view.SaveFramesTo(Setting("PROBE_FILE"));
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
        if (what == "recording") {
            QTimer::singleShot(0, [&app, &frame] { Record(app, frame); });
            return;
        }
        if (what == "saving") {
            QTimer::singleShot(0, [&frame] { Save(frame); });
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
