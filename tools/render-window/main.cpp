// Preview of the program for the team: starts korvane's main window offscreen on a copy of the
// program folder's device registry, opens two channels of the first device, puts traffic on the
// virtual bus and renders the main window, the channel set-up and the About box to PNGs.
//
//   render-window --app BUILD/app --out DIR
//
// Exit codes: 0 done, 1 wrong arguments, 2 the program or a window could not be made.
#include "AboutDlg.h"
#include "CANGlobal.h"
#include "ChildFrame.h"
#include "DlgPrepareChannel.h"
#include "KorvaneApp.h"
#include "KorvaneDoc.h"
#include "MainFrame.h"
#include "Preview.h"
#include "Resources.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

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
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    LoadKorvaneResources();

    CCANGlobal global(folder.path().toStdString() + "/");
    if (global.GetDeviceCount() == 0) return 2;
    CKorvaneApp app(global);
    if (!app.InitInstance()) return 2;
    CMainFrame& frame = *app.GetMainFrame();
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
    frame.SendMessage(WM_CLOSE);
    PumpFor(100);
    return app.ExitInstance();
}
