// The road of a transmitted frame: Send in a dialog, the request copied into a job by a
// stand-in channel window, the worker transmitting on the virtual bus, the end reaching the
// dialogs again.
#include "DlgSendAdv.h"
#include "DlgSendBase.h"
#include "Resources.h"
#include "SendFixture.h"
#include "SendListTable.h"

#include <QPushButton>
#include <QTest>

namespace {

using namespace sendtest;

CanInitConfig Config()
{
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = 0x14;
    return config;
}

// Does with the send messages what a channel window does.
class SendingChannelWindow : public kit::CWnd {
public:
    // The channel and ring are held by reference, so the fixture's own channel counters and ring
    // show what the worker did.
    SendingChannelWindow(CCANGlobal& global, ChannelDescriptor& channel, CCycleBuffer<_TM_OBJ>& ring)
        : m_sender(global), m_channel(channel), m_ring(ring)
    {
        CreateHandle(new QWidget);
    }
    // Stops the worker before the window handle it was given as viewWindow is destroyed, so no
    // ending is posted to a dead window.
    ~SendingChannelWindow() override
    {
        m_sender.Stop();
        DestroyWindow();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_SEND_REQUEST: {
            auto* job = new SendJob;
            job->channel = &m_channel;
            job->buffer = &m_ring;
            job->viewWindow = GetSafeHwnd();
            // The request is copied into the job by value, so the sender's request need not
            // outlive this message.
            job->request = *reinterpret_cast<const SendRequest*>(wParam);
            m_sender.Start(job);
            // Relays the request to every dialog, which is how a send started in one dialog
            // disables Send in the other.
            for (HWND dialog : dialogs) ::PostMessage(dialog, WM_SEND_REQUEST, static_cast<WPARAM>(lParam), 0);
            return 0;
        }
        case WM_SEND_STOP: m_sender.Stop(); return 0;
        case WM_SEND_FAILED: ++failures; return 0;
        case WM_SEND_FINISHED:
            ++finished;
            // Relaying the end lets both dialogs enable Send again; the tests wait for this before
            // they check the buttons.
            for (HWND dialog : dialogs) ::PostMessage(dialog, WM_SEND_FINISHED, 0, 0);
            return 0;
        default: return kit::CWnd::WindowProc(message, wParam, lParam);
        }
    }

    // Tests read these three members directly: the dialogs to notify, and counts of failed and
    // finished sends.
    std::vector<HWND> dialogs;
    int failures = 0;
    int finished = 0;

private:
    CSendThread m_sender;
    ChannelDescriptor& m_channel;
    CCycleBuffer<_TM_OBJ>& m_ring;
};

class SendPathTest : public SendFixture {
protected:
    SendPathTest()
    {
        EXPECT_TRUE(LoadKorvaneResources());
        bus = std::make_unique<ferrolink::Library>(busDir.write("ferrolink.ini", "[Virtual]\nPacing=0\n"));
        const CanInitConfig config = Config();
        bus->OpenDevice(kDevType, 2, 0);
        // Both ends of virtual device 2 are started: the send goes out on one channel and Received
        // reads it back on channel 0.
        for (uint32_t can : {0u, 1u}) {
            EXPECT_EQ(bus->InitCAN(kDevType, 2, can, &config), 1u);
            EXPECT_EQ(bus->StartCAN(kDevType, 2, can), 1u);
        }
        transmit_seam::UseBus(bus.get());
        EXPECT_TRUE(base.Create(CDlgSendBase::IDD, nullptr));
        EXPECT_TRUE(advanced.Create(CDlgSendAdv::IDD, nullptr));
        channelWindow.dialogs = {base.GetSafeHwnd(), advanced.GetSafeHwnd()};
        // SendMessage delivers this at once, so both dialogs see the channel running before they
        // are bound to the channel window.
        for (HWND dialog : channelWindow.dialogs) ::SendMessage(dialog, WM_CHANNEL_RUNNING, 1, 0);
        base.SetChannelWindow(channelWindow.GetSafeHwnd());
        advanced.SetChannelWindow(channelWindow.GetSafeHwnd());
    }
    ~SendPathTest() override { transmit_seam::UseBus(nullptr); }

    std::vector<CanFrame> Received()
    {
        std::vector<CanFrame> frames(1000);
        const int32_t n = bus->Receive(kDevType, 2, 0, frames.data(), 1000, 0);
        // A negative result from Receive becomes an empty list; for example, n = -1 gives size 0.
        frames.resize(static_cast<std::size_t>(std::max(n, 0)));
        return frames;
    }

    // 1017 is the button the tests click to start a send.
    static bool SendEnabled(const kit::CDialog& dialog) { return dialog.GetDlgItem(1017)->isEnabled(); }

    testsupport::TempDir busDir;
    std::unique_ptr<ferrolink::Library> bus;
    // Declared before the dialogs, so the dialogs are destroyed first and the window outlives
    // every handle in its dialogs list.
    SendingChannelWindow channelWindow{global, channel, ring};
    CDlgSendBase base{global};
    CDlgSendAdv advanced{global};
};

TEST_F(SendPathTest, BasicSendReachesTheOtherChannelAndEnablesSendAgain)
{
    base.SetDlgItemText(1013, "123");
    // A count of 3 gives three frames, one library call each; so channel 0 receives 3, txCount is
    // 3 and the ring holds 3.
    base.SetDlgItemText(1014, "3");
    QTest::mouseClick(base.GetDlgItemAs<QPushButton>(1017), Qt::LeftButton);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return channelWindow.finished == 1 && SendEnabled(base); }));
    const std::vector<CanFrame> frames = Received();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].id, 0x123u);
    EXPECT_EQ(frames[2].dataLen, 8);
    EXPECT_EQ(channel.txCount, 3u);
    EXPECT_EQ(ring.GetCount(), 3);
    EXPECT_TRUE(SendEnabled(advanced));
}

TEST_F(SendPathTest, EndlessAdvancedSendStopsFromItsStopButton)
{
    advanced.GetTable()->setData(advanced.GetTable()->index(4, 0), Qt::Checked, Qt::CheckStateRole);
    advanced.SetDlgItemText(1014, "-1");
    QTest::mouseClick(advanced.GetDlgItemAs<QPushButton>(1017), Qt::LeftButton);
    // The base dialog's Send being disabled shows that the advanced dialog's request was relayed
    // to it.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return channel.txCount > 100 && !SendEnabled(base); }));
    QTest::mouseClick(advanced.GetDlgItemAs<QPushButton>(1018), Qt::LeftButton);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return channelWindow.finished == 1; }));
    const uint64_t sent = channel.txCount;
    // After a further pump txCount has not moved, so nothing was transmitted once the end was
    // reported.
    testsupport::Pump();
    EXPECT_EQ(channel.txCount, sent);
    EXPECT_EQ(channelWindow.failures, 0);
    EXPECT_TRUE(SendEnabled(advanced));
    EXPECT_TRUE(SendEnabled(base));
}

}  // namespace
