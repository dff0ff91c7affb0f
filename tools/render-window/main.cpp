// Preview of the program for the team: starts korvane's main window offscreen on a copy of the
// program folder's device registry, opens two channels of the first device, puts traffic on the
// virtual bus and renders the main window, the channel set-up, the About box and the
// acceptance-filter dialog (two filters with data bits, and one submitted identifier) to PNGs; then
// has the program folder's host refuse to record the second channel into a file of a long name
// that cannot be created and renders its box; then records the channel and opens its Ostrel
// window, fills the bus for a few seconds and renders the host's two windows.
//
//   render-window --app BUILD/app --out DIR
//
// Exit codes: 0 done, 1 wrong arguments, 2 the program or a window could not be made.
#include "AboutDlg.h"
#include "CANGlobal.h"
#include "DlgCANFilter.h"
#include "ChildFrame.h"
#include "DlgPrepareChannel.h"
#include "KorvaneApp.h"
#include "KorvaneDoc.h"
#include "MainFrame.h"
#include "Preview.h"
#include "Resources.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

using preview::PumpFor;
using preview::Save;

constexpr uint32_t kPeerIndex = 7;  // a device index of the same type that the preview drives itself

// Traffic from a node of the preview's own on the bus of the opened channels.
void PutTrafficOnBus(int devType, const CanInitConfig& init)
{
    VCI_OpenDevice(devType, kPeerIndex, 0);
    VCI_InitCAN(devType, kPeerIndex, 0, &init);
    VCI_StartCAN(devType, kPeerIndex, 0);
    for (uint32_t n = 0; n < 60; ++n) {
        CanFrame frame{};
        frame.id = n % 3 == 0 ? 0x18FEF100 + n : 0x120 + n;
        frame.isExtended = n % 3 == 0;
        frame.dataLen = 8;
        for (uint8_t b = 0; b < 8; ++b) frame.data[b] = static_cast<uint8_t>(n * 16 + b);
        VCI_Transmit(devType, kPeerIndex, 0, &frame, 1);
        PumpFor(10);
    }
}

// Sends from the preview's node as fast as the paced bus takes frames for the given time, then
// runs whileFull before it stops.
void FillBus(int devType, int milliseconds, const std::function<void()>& whileFull)
{
    std::atomic<bool> done{false};
    std::thread sender([devType, &done] {
        CanFrame frames[100]{};
        for (uint32_t n = 0; n < 100; ++n) {
            frames[n].id = 0x100 + n % 12;
            frames[n].dataLen = 8;
            for (uint8_t b = 0; b < 8; ++b) frames[n].data[b] = static_cast<uint8_t>(n + b);
        }
        while (!done) {
            VCI_Transmit(devType, kPeerIndex, 0, frames, 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    PumpFor(milliseconds);
    whileFull();
    done = true;
    sender.join();
}

QWidget* TopLevelTitled(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}

// Answers the recorder's save dialog with path once it shows.
void SaveRecordingAs(const QString& path)
{
    QTimer::singleShot(50, [path] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files) return SaveRecordingAs(path);
        files->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        QMetaObject::invokeMethod(files, "accept");
    });
}

// Saves the next message box to path once it shows, and answers it.
void SaveBoxAndAnswer(const QString& path)
{
    QTimer::singleShot(50, [path] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return SaveBoxAndAnswer(path);
        Save(box, path);
        box->accept();
    });
}

// The filter dialog opened on state and taken through steps, saved to path.
bool SaveFilterDialog(const FilterState& state, const std::function<void(CDlgCANFilter&)>& steps, const QString& path)
{
    CDlgCANFilter filter;
    filter.SetFilterState(state);
    if (!filter.Create(CDlgCANFilter::IDD)) return false;
    steps(filter);
    PumpFor(100);
    return Save(filter.GetWidget(), path);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 5 || std::string(argv[1]) != "--app" || std::string(argv[3]) != "--out") {
        std::fprintf(stderr, "usage: render-window --app BUILD/app --out DIR\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(out);
    QTemporaryDir folder;
    QFile::copy(QString::fromLocal8Bit(argv[2]) + "/cfg.ini", folder.filePath("cfg.ini"));
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    LoadKorvaneResources();

    CCANGlobal global(folder.path().toStdString() + "/");
    if (global.GetDeviceCount() == 0) return 2;
    CKorvaneApp app(global);
    if (!app.InitInstance()) return 2;
    CMainFrame& frame = *app.GetMainFrame();
    // The offscreen screen is small: the frame would open maximised on it.
    frame.GetMainWindow()->setWindowState(Qt::WindowNoState);
    frame.GetMainWindow()->resize(1280, 760);

    DeviceRecord* device = global.GetDevice(0);
    {
        CDlgPrepareChannel setUp(global, device);
        if (!setUp.Create(CDlgPrepareChannel::IDD)) return 2;
        PumpFor(100);
        Save(setUp.GetWidget(), out + "/setup-dialog.png");
    }
    {
        CAboutDlg about;
        if (!about.Create(CAboutDlg::IDD)) return 2;
        PumpFor(100);
        Save(about.GetWidget(), out + "/about-box.png");
    }
    {
        // Mode 6: filter 1 takes 0x123 with data byte 0 of 0x5A, filter 2 the identifiers
        // 0x450-0x45F as remote frames.
        FilterState twoFilters;
        twoFilters.mode = 6;
        twoFilters.filterType = FilterState::kDualFilter;
        twoFilters.accCode = 0x123u << 21 | 0x5u << 16 | 0x450u << 5 | 1u << 4 | 0xA;
        twoFilters.accMask = 0x001001E0;  // RTR of filter 1 and ID.03-ID.00 of filter 2 open
        if (!SaveFilterDialog(twoFilters, [](CDlgCANFilter&) {}, out + "/filter-dialog-mode6.png")) return 2;
        FilterState oneId;
        oneId.mode = 1;
        const auto submit = [](CDlgCANFilter& filter) {
            filter.SetDlgItemText(IDC_FILTER_ID, "123");
            filter.OnSubmitId();
        };
        if (!SaveFilterDialog(oneId, submit, out + "/filter-dialog-mode1.png")) return 2;
    }

    CanInitConfig init = DefaultInitConfig();
    init.btr0 = 0x00;
    init.btr1 = 0x1C;  // 500 kbit/s
    for (int canIndex = 0; canIndex < 2; ++canIndex) {
        auto channel = std::make_unique<ChannelDescriptor>();
        channel->device = device;
        channel->channel = PluginChannel{device->devType, 0, canIndex, nullptr};
        channel->init = init;
        global.GetChannelBitmap(device->devType)[0] |= 1u << canIndex;
        ChannelDescriptor* opened = channel.get();
        global.m_channels.push_back(std::move(channel));
        app.OpenChannelDocument(opened, TRUE);
    }
    PumpFor(500);
    PutTrafficOnBus(device->devType, init);
    // One frame of the basic send pane of the channel shown last.
    global.m_documents.back()->GetFrame()->m_dlgSendBase.OnSend();
    PumpFor(800);
    Save(frame.GetMainWindow(), out + "/main-window.png");
    // The same window with the advanced send pane in front.
    global.m_documents.back()->GetFrame()->GetPane(1)->raise();
    PumpFor(200);
    Save(frame.GetMainWindow(), out + "/main-window-advanced.png");

    // The host's tools on the second channel, with the bus full.
    global.m_host.Bind(QString::fromLocal8Bit(argv[2]).toStdString() + "/Morkett.so");
    CChildFrame* receiver = global.m_documents.back()->GetFrame();
    // The recorder refuses a file it cannot create: a long name that links into a folder that is
    // not there.
    const QString unreachable = folder.filePath(QString(240, 'f') + ".can");
    QFile::link(folder.filePath("missing/traffic.can"), unreachable);
    SaveRecordingAs(unreachable);
    SaveBoxAndAnswer(out + "/recorder-refusal-long-name.png");
    receiver->OnCommand(ID_TOOL_RECORD);
    SaveRecordingAs(folder.filePath("traffic.can"));
    receiver->OnCommand(ID_TOOL_RECORD);
    receiver->OnCommand(ID_TOOL_OSTREL);
    FillBus(device->devType, 8000, [&] {
        Save(frame.GetMainWindow(), out + "/main-window-host-tools.png");
        Save(TopLevelTitled("Ostrel 总线流量"), out + "/ostrel-window.png");
        Save(TopLevelTitled("实时保存"), out + "/recorder-window.png");
        global.m_host.SetLanguage(9);
        PumpFor(600);
        Save(TopLevelTitled("Ostrel bus traffic"), out + "/ostrel-window-english.png");
        Save(TopLevelTitled("Real-time recording"), out + "/recorder-window-english.png");
    });
    receiver->OnCommand(ID_TOOL_STOP_RECORD);
    frame.SendMessage(WM_CLOSE);
    PumpFor(100);
    return app.ExitInstance();
}
