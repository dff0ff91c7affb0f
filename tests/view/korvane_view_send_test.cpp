// Sending through a channel window: its send dialogs' requests start the send worker on the
// channel, the frames reach the channel's list as transmitted, its frame's open tools (open at
// the request or opened during the send) and another channel's list as received, and the end of
// the send, a stop, or the channel's own stop reach the dialogs.
#include "ViewFixture.h"

#include "DlgSendAdv.h"
#include "DlgSendBase.h"
#include "SendListTable.h"
#include "TestHost.h"

#include <QPushButton>
#include <QTest>

using testsupport::CountOf;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::RecordingWindow;
using testsupport::TestChannelFrame;

namespace {

// One data byte, 0x5A, with the stamp flag set; only the identifier changes between the frames.
CanFrame Frame(uint32_t id)
{
    CanFrame frame{};
    frame.id = id;
    frame.hasTimestamp = 1;
    frame.dataLen = 1;
    frame.data[0] = 0x5A;
    return frame;
}

SendRequest Request(std::vector<CanFrame> frames, int count)
{
    // A count of -1 makes a send endless, as the stop tests use it; the frames in the list are
    // sent count times, so two frames with count 2 give four.
    SendRequest request;
    request.frames = std::move(frames);
    request.count = count;
    return request;
}

// One column of the list's first rows.
std::vector<std::string> Column(CKorvaneView& view, int column, int rows)
{
    std::vector<std::string> texts;
    // OnGetDispInfo gives an empty string for a row not yet filled, which the waits below use to
    // see whether a row has arrived.
    for (int row = 0; row < rows; ++row) texts.push_back(view.m_list.OnGetDispInfo(row, column));
    return texts;
}

// The send messages a dialog got, as "message:wParam".
std::vector<std::string> SendNotices(const RecordingWindow& dialog)
{
    // Only the two send messages are kept, so WM_CHANNEL_RUNNING and any others do not disturb the
    // comparison.
    std::vector<std::string> notices;
    for (const auto& m : dialog.messages)
        if (m.message == WM_SEND_REQUEST || m.message == WM_SEND_FINISHED)
            notices.push_back(std::to_string(m.message) + ":" + std::to_string(m.wParam));
    return notices;
}

// Channel 0 of the virtual device sends in a frame of its own; channel 1, in the fixture's
// frame, receives and acknowledges.
class ViewSendTest : public testsupport::ViewFixture {
protected:
    ~ViewSendTest() override { views.clear(); }  // the views go before their frames

    void StartBoth()
    {
        // The sender needs senderFrame to be set before this runs. Both channels are started so
        // that channel 1 can acknowledge what channel 0 sends.
        sender = &OpenViewIn(*senderFrame, 0, 0);
        receiver = &OpenView(0, 1);
        sender->OnCommand(ID_CHANNEL_START);
        receiver->OnCommand(ID_CHANNEL_START);
    }

    void PostRequest(const SendRequest& request, HWND requester)
    {
        // The request goes by address, so it must outlive the view's handling; each test keeps it
        // alive for the whole pump.
        sender->PostMessage(WM_SEND_REQUEST, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(requester));
    }

    // These read the channel's atomic counters, which the send worker and the receiver update off
    // the UI thread.
    uint64_t Sent() const { return global->m_channels[0]->txCount.load(); }
    uint64_t Received() const { return global->m_channels[1]->rxCount.load(); }

    // Lets the UI thread run a while and tells whether the channel sent nothing meanwhile.
    bool SendingHasEnded()
    {
        // True when txCount did not change during PumpFor(50).
        const uint64_t sent = Sent();
        PumpFor(50);
        return Sent() == sent;
    }

    std::unique_ptr<TestChannelFrame> senderFrame;
    CKorvaneView* sender = nullptr;
    CKorvaneView* receiver = nullptr;
};

// The sender's send dialogs record what the view tells them.
class RecordedDialogsTest : public ViewSendTest {
protected:
    RecordedDialogsTest()
    {
        // The frame must exist before StartBoth, which opens the sender in it.
        senderFrame = std::make_unique<TestChannelFrame>();
        StartBoth();
    }

    const RecordingWindow& Dialog(int index) const { return senderFrame->sendDialogs[index]; }
    HWND DialogHandle(int index) const { return senderFrame->GetSendDialog(index); }
    bool BothDialogsGot(UINT message, int times) const
    {
        // Both dialogs must have the exact count, so one extra notice also fails the check.
        return CountOf(Dialog(0), message) == times && CountOf(Dialog(1), message) == times;
    }
};

TEST_F(RecordedDialogsTest, ARequestIsSentOnTheBusAndItsEndReachesBothDialogs)
{
    // Two frames sent twice give four rows. The wait ends when row 3, the fourth, appears in the
    // receiver's list.
    const SendRequest request = Request({Frame(0x123), Frame(0x124)}, 2);
    PostRequest(request, DialogHandle(1));
    ASSERT_TRUE(PumpUntil([&] {
        return BothDialogsGot(WM_SEND_FINISHED, 1) && !receiver->m_list.OnGetDispInfo(3, 0).empty();
    }));

    const std::string requester = std::to_string(reinterpret_cast<WPARAM>(DialogHandle(1)));
    // Both dialogs get the same notices: the first carries the requesting dialog's handle as
    // wParam, the second 0.
    const std::vector<std::string> expected = {"1228:" + requester, "1230:0"};
    EXPECT_EQ(SendNotices(Dialog(0)), expected);
    EXPECT_EQ(SendNotices(Dialog(1)), expected);
    EXPECT_EQ(Sent(), 4u);
    EXPECT_EQ(Received(), 4u);
    const std::vector<std::string> ids = {"0x00000123", "0x00000124", "0x00000123", "0x00000124"};
    EXPECT_EQ(Column(*sender, 3, 4), ids);
    EXPECT_EQ(Column(*sender, 1, 4), std::vector<std::string>(4, "发送"));
    EXPECT_EQ(Column(*receiver, 3, 4), ids);
    EXPECT_EQ(Column(*receiver, 1, 4), std::vector<std::string>(4, "接收"));
    // An empty boxes list shows that no message box was raised during the send.
    EXPECT_TRUE(global->boxes.empty());
}

TEST_F(RecordedDialogsTest, StopEndsAnEndlessSendBeforeTheDialogsHear)
{
    const SendRequest request = Request({Frame(0x10)}, -1);
    PostRequest(request, DialogHandle(0));
    ASSERT_TRUE(PumpUntil([&] { return Sent() > 100; }));
    sender->PostMessage(WM_SEND_STOP);
    ASSERT_TRUE(PumpUntil([&] { return CountOf(Dialog(0), WM_SEND_FINISHED) > 0; }));
    EXPECT_TRUE(SendingHasEnded());
    EXPECT_GT(CountOf(Dialog(1), WM_SEND_FINISHED), 0);
    EXPECT_TRUE(global->boxes.empty());
}

TEST_F(RecordedDialogsTest, ToolsOpenAtTheRequestGetTheTransmittedFrames)
{
    global->m_host.Bind(TEST_HOST_FILE);
    // A count below zero would mean that the test host could not report what it saw.
    ASSERT_GE(testhost::Counts().frames, 0);

    const SendRequest request = Request({Frame(1), Frame(2)}, 1);
    // Only one tool flag is set in each pass. Each request ends once, so by this pass each dialog
    // has tool + 1 finish notices.
    for (int tool = 0; tool < ChannelFrameLink::kToolCount; ++tool) {
        SCOPED_TRACE(tool);
        for (auto& flag : senderFrame->toolOpen) flag = 0;
        senderFrame->toolOpen[tool] = 1;
        const int before = testhost::Counts().frames;
        PostRequest(request, DialogHandle(0));
        ASSERT_TRUE(PumpUntil([&] { return BothDialogsGot(WM_SEND_FINISHED, tool + 1); }));
        const testhost::Seen after = testhost::Counts();
        // The frame analyser, the real-time recorder and the Ostrel window take frames.
        EXPECT_EQ(after.frames - before, tool < 3 ? 2 : 0);
        if (tool < 3) {
            EXPECT_EQ(after.window, static_cast<void*>(senderFrame->GetFrameWindow()));
        }
    }
}

struct ToolKindCase {
    const char* name;
    int kind;
};

void PrintTo(const ToolKindCase& c, std::ostream* out)
{
    *out << c.name;
}

class ToolDuringASendTest : public RecordedDialogsTest, public testing::WithParamInterface<ToolKindCase> {};

// The worker reads the frame's own tool flags, so a tool opened after the request gets the frames
// the running send transmits from then on.
TEST_P(ToolDuringASendTest, GetsTheTransmittedFramesOfTheRunningSend)
{
    global->m_host.Bind(TEST_HOST_FILE);
    const SendRequest request = Request({Frame(0x10)}, -1);
    PostRequest(request, DialogHandle(0));
    ASSERT_TRUE(PumpUntil([&] { return Sent() > 100; }));
    const int before = testhost::Counts().frames;
    ASSERT_GE(before, 0);
    // The flag is set only after more than 100 frames have gone out, so the frames counted come
    // from the send that is already running.
    senderFrame->toolOpen[GetParam().kind] = 1;
    ASSERT_TRUE(PumpUntil([&] { return testhost::Counts().frames > before; }));
    EXPECT_EQ(testhost::Counts().window, static_cast<void*>(senderFrame->GetFrameWindow()));
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolDuringASendTest,
                         testing::Values(ToolKindCase{"AnalyserOpenedDuringASend", TOOL_ANALYSER},
                                         ToolKindCase{"RecorderOpenedDuringASend", TOOL_RECORDER},
                                         ToolKindCase{"OstrelOpenedDuringASend", TOOL_OSTREL}),
                         [](const testing::TestParamInfo<ToolKindCase>& info) { return std::string(info.param.name); });

// How a channel stops while it sends.
struct ChannelEnding {
    const char* name;
    void (*end)(CKorvaneView& view);
};

void PrintTo(const ChannelEnding& ending, std::ostream* out)
{
    *out << ending.name;
}

class ChannelEndingTest : public RecordedDialogsTest, public testing::WithParamInterface<ChannelEnding> {};

TEST_P(ChannelEndingTest, StopsTheSendFirstAndTellsTheDialogsTheChannelStopped)
{
    const SendRequest request = Request({Frame(0x10)}, -1);
    PostRequest(request, DialogHandle(0));
    ASSERT_TRUE(PumpUntil([&] { return Sent() > 100 && BothDialogsGot(WM_SEND_REQUEST, 1); }));
    // Each ending is a stop command, a close command, or destroying the window while the endless
    // send runs.
    GetParam().end(*sender);
    EXPECT_FALSE(sender->IsRunning());
    EXPECT_TRUE(SendingHasEnded());
    // Nothing went out on the stopped channel, and the worker's end came after the stop.
    EXPECT_TRUE(global->boxes.empty());
    for (int index = 0; index < IChannelFrame::kSendDialogCount; ++index) {
        // No dialog may get WM_SEND_FINISHED. The last message must be WM_CHANNEL_RUNNING with
        // wParam 0, sent after the send stopped.
        EXPECT_EQ(CountOf(Dialog(index), WM_SEND_FINISHED), 0);
        ASSERT_FALSE(Dialog(index).messages.empty());
        EXPECT_EQ(Dialog(index).messages.back().message, WM_CHANNEL_RUNNING);
        EXPECT_EQ(Dialog(index).messages.back().wParam, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ChannelEndingTest,
    testing::Values(ChannelEnding{"StopCommand", [](CKorvaneView& view) { view.OnCommand(ID_CHANNEL_STOP); }},
                    ChannelEnding{"CloseCommand", [](CKorvaneView& view) { view.OnCommand(ID_CHANNEL_CLOSE); }},
                    ChannelEnding{"DestroyedWindow", [](CKorvaneView& view) { view.DestroyWindow(); }}),
    [](const testing::TestParamInfo<ChannelEnding>& info) { return std::string(info.param.name); });

// A child frame with the two real send dialogs, posting to the view they are given.
class SendDialogFrame : public TestChannelFrame {
public:
    // Both dialogs are created as real windows without a parent, and each Create result is
    // checked.
    explicit SendDialogFrame(CCANGlobal& global) : base(global), advanced(global)
    {
        EXPECT_TRUE(base.Create(CDlgSendBase::IDD, nullptr));
        EXPECT_TRUE(advanced.Create(CDlgSendAdv::IDD, nullptr));
    }

    // Index 0 is the basic dialog; every other index gives the advanced one.
    HWND GetSendDialog(int index) const override { return index == 0 ? base.GetSafeHwnd() : advanced.GetSafeHwnd(); }

    void PostTo(const CKorvaneView& view)
    {
        // Both dialogs post their requests to this view's window; this can only be called once the
        // view exists.
        base.SetChannelWindow(view.GetSafeHwnd());
        advanced.SetChannelWindow(view.GetSafeHwnd());
    }

    CDlgSendBase base;
    CDlgSendAdv advanced;
};

class SendDialogsTest : public ViewSendTest {
protected:
    SendDialogsTest()
    {
        // The raw pointer is taken before ownership moves into senderFrame, which then keeps the
        // frame alive.
        auto frame = std::make_unique<SendDialogFrame>(*global);
        dialogs = frame.get();
        senderFrame = std::move(frame);
        StartBoth();
        // PostTo comes after StartBoth, since the sender is set only there.
        dialogs->PostTo(*sender);
    }

    static bool Enabled(const kit::CDialog& dialog, int button) { return dialog.GetDlgItem(button)->isEnabled(); }
    static void Click(kit::CDialog& dialog, int button)
    {
        QTest::mouseClick(dialog.GetDlgItemAs<QPushButton>(button), Qt::LeftButton);
    }
    // Send enabled, Stop disabled: a send may start.
    static bool ReadyToSend(const kit::CDialog& dialog)
    {
        return Enabled(dialog, IDC_SEND) && !Enabled(dialog, IDC_SEND_STOP);
    }

    SendDialogFrame* dialogs = nullptr;
};

TEST_F(SendDialogsTest, BasicSendShowsTheFramesInBothListsAndOffersSendAgain)
{
    // With these two texts, the sender must send three frames with identifier 0x123, and the
    // fourth row must stay empty.
    dialogs->base.SetDlgItemText(1013, "123");
    dialogs->base.SetDlgItemText(1014, "3");
    Click(dialogs->base, IDC_SEND);
    // Right after the click the dialog is no longer ready, because the send has started.
    EXPECT_FALSE(ReadyToSend(dialogs->base));
    ASSERT_TRUE(PumpUntil([&] {
        return ReadyToSend(dialogs->base) && !receiver->m_list.OnGetDispInfo(2, 0).empty();
    }));
    EXPECT_TRUE(ReadyToSend(dialogs->advanced));
    EXPECT_EQ(Sent(), 3u);
    EXPECT_EQ(Received(), 3u);
    EXPECT_EQ(Column(*sender, 3, 4), (std::vector<std::string>{"0x00000123", "0x00000123", "0x00000123", ""}));
    EXPECT_EQ(Column(*sender, 1, 3), std::vector<std::string>(3, "发送"));
    // The receiver shows the eight bytes 00 to 07 that the basic dialog sent with these inputs.
    EXPECT_EQ(Column(*receiver, 7, 3), std::vector<std::string>(3, "00 01 02 03 04 05 06 07 "));
    EXPECT_EQ(Column(*receiver, 1, 3), std::vector<std::string>(3, "接收"));
}

TEST_F(SendDialogsTest, EndlessAdvancedSendStopsFromItsStopButton)
{
    CSendListTable* table = dialogs->advanced.GetTable();
    // Checks row 4 of the send list; the count of -1 set below makes the send endless.
    table->setData(table->index(4, 0), Qt::Checked, Qt::CheckStateRole);
    dialogs->advanced.SetDlgItemText(1014, "-1");
    Click(dialogs->advanced, IDC_SEND);
    ASSERT_TRUE(PumpUntil([&] { return Sent() > 100 && !Enabled(dialogs->base, IDC_SEND); }));
    // The basic dialog's Stop stays disabled, since the send belongs to the advanced dialog.
    EXPECT_FALSE(Enabled(dialogs->base, IDC_SEND_STOP));  // the other dialog sends
    EXPECT_TRUE(Enabled(dialogs->advanced, IDC_SEND_STOP));

    Click(dialogs->advanced, IDC_SEND_STOP);
    ASSERT_TRUE(PumpUntil([&] { return ReadyToSend(dialogs->base); }));
    EXPECT_TRUE(SendingHasEnded());
    EXPECT_TRUE(ReadyToSend(dialogs->advanced));
    // More than 100 frames received shows that the endless send reached channel 1 before it was
    // stopped.
    EXPECT_GT(Received(), 100u);
    EXPECT_TRUE(global->boxes.empty());
}

}  // namespace
