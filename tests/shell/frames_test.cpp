// The main frame and the channel child frames on the offscreen platform: the device command,
// the channel documents, the tool commands through a recording host, and the status bar.
#include "ShellFixture.h"

#include "ChannelMessages.h"
#include "CommandBars.h"
#include "FilterDialogDriver.h"
#include "KorvaneView.h"
#include "SendListTable.h"

#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <dlfcn.h>

#include <set>

namespace {

using shelltest::ShellTest;

// A registry with one device of type 4 that the tests open as four channels: with channel 1 taken,
// the set-up opens 0, 2 and 3 and the in-use word reaches 0xF. kPair is the same type with two
// channels, 0 and 1.
constexpr const char* kQuadDevice = "[DEVICEINFO]\r\nCOUNT=1\r\n1=Quad|4|4|direct.so\r\n";
constexpr const char* kPair = "[DEVICEINFO]\r\nCOUNT=1\r\n1=Pair|4|2|direct.so\r\n";

// Reads the CAN index of each document in the order of m_documents, so comparing the result with a
// vector checks both which channels opened and their order.
std::vector<int> CanIndexes(const std::vector<CKorvaneDoc*>& documents)
{
    std::vector<int> indexes;
    for (CKorvaneDoc* document : documents) indexes.push_back(document->GetChannel().channel.canIndex);
    return indexes;
}

// Ticks "all channels" and ends the set-up dialog with OK-and-start.
void OpenAllAndStart()
{
    // The set-up runs as a modal dialog inside OnDeviceCommand, so its answer must be registered
    // before the command is given; the second click both confirms and starts the channels.
    shelltest::WhenModal([](QWidget* dialog) {
        shelltest::FindButton(dialog, "同时打开全部CAN通道")->click();
        shelltest::FindButton(dialog, "确定并启动CAN")->click();
    });
}

TEST_F(ShellTest, OneCommandOpensEveryFreeChannelAndClosingTheSecondKeepsTheOthersInOrder)
{
    Start(kQuadDevice);
    // Sets bit 1 in the in-use word of device type 4, device 0, as if another user held channel 1,
    // so the all-channels set-up has to skip it.
    global->GetChannelBitmap(4)[0] = 1u << 1;  // channel 1 is taken
    OpenAllAndStart();
    MainFrame().OnDeviceCommand(0);
    // ASSERT, not EXPECT: the close below indexes m_documents[1] and needs three documents.
    ASSERT_EQ(CanIndexes(global->m_documents), (std::vector<int>{0, 2, 3}));
    // 0xF is bits 0 to 3: the three channels just opened plus channel 1, which was marked taken
    // beforehand.
    EXPECT_EQ(InUse(4, 0), 0xFu);
    EXPECT_EQ(MainFrame().GetMdiArea()->subWindowList().size(), 3);
    for (CKorvaneDoc* document : global->m_documents) EXPECT_TRUE(document->IsAutoStart());
    EXPECT_EQ(global->Type, 4);
    EXPECT_EQ(global->Index, 0);

    // Posted rather than sent, so the close runs from the event loop; the test pumps until the
    // document list shrinks.
    global->m_documents[1]->GetFrame()->PostMessage(WM_CLOSE);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return global->m_documents.size() == 2; }));
    EXPECT_EQ(CanIndexes(global->m_documents), (std::vector<int>{0, 3}));
    // 0xB is binary 1011: bits 0, 1 and 3 are still set, so closing the document of CAN index 2
    // cleared only its own bit.
    EXPECT_EQ(InUse(4, 0), 0xBu);  // only channel 2 is free again
    EXPECT_EQ(MainFrame().GetMdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(global->m_channels.size(), 3u);  // descriptors stay until exit
}

TEST_F(ShellTest, CancelledSetUpOpensNothing)
{
    Start(kPair);
    // Cancelling must leave no documents and no in-use bits behind.
    shelltest::WhenModal([](QWidget* dialog) { shelltest::FindButton(dialog, "取消")->click(); });
    MainFrame().OnDeviceCommand(0);
    EXPECT_TRUE(global->m_documents.empty());
    EXPECT_EQ(InUse(4, 0), 0u);
}

TEST_F(ShellTest, ANewChannelWindowOpensMaximisedInItsOwnTabTitledByItsChannel)
{
    Start(kPair);
    OpenChannel(0);
    CKorvaneDoc* second = OpenChannel(1);
    // The second window opened must be the current tab, maximised, with a title made of the device
    // name, device index 0 and channel 1; the main window's caption repeats that title after the
    // program name.
    QMdiSubWindow* tab = second->GetFrame()->GetSubWindow();
    EXPECT_EQ(MainFrame().GetMdiArea()->currentSubWindow(), tab);
    EXPECT_TRUE(tab->isMaximized());
    EXPECT_EQ(tab->windowTitle().toStdString(), "Pair 设备:0 通道:1");
    EXPECT_EQ(MainFrame().GetWindowText(), "Korvane  - Pair 设备:0 通道:1");
}

// As written, the channel windows closed without their own close and their tools stayed open:
// two of them kept the program from ending.
TEST_F(ShellTest, ClosingTheMainWindowClosesEveryChannelWithItsToolsEachOnceInKindOrder)
{
    Start(kPair);
    // The program's tool host is bound to the recording library; the test then opens the same file
    // itself to reach ToolHost_TakeCalls, which returns the call log, and ToolHost_SetOpenResult,
    // which sets what every open answers.
    global->m_host.Bind(TOOL_HOST_FILE);
    void* host = dlopen(TOOL_HOST_FILE, RTLD_NOW);
    auto take = reinterpret_cast<const char* (*)(void**, void**)>(dlsym(host, "ToolHost_TakeCalls"));
    // Every open reports started, so each tool's open flag is set and closing has tools to close.
    reinterpret_cast<void (*)(char)>(dlsym(host, "ToolHost_SetOpenResult"))(CI_OPEN_STARTED);
    CChildFrame* first = OpenChannel(0)->GetFrame();
    for (UINT tool : {ID_TOOL_ERROR_INFO, ID_TOOL_DBC}) first->OnCommand(tool);
    CChildFrame* second = OpenChannel(1)->GetFrame();
    for (UINT tool : {ID_TOOL_SEND_FILE, ID_TOOL_OSTREL, ID_TOOL_RECORD}) second->OnCommand(tool);
    const HWND secondWindow = second->GetSafeHwnd();
    void* frame = nullptr;
    void* parameter = nullptr;
    // Draining the log here discards the five opens, so the check below sees only the closes.
    take(&frame, &parameter);
    MainFrame().SendMessage(WM_CLOSE);
    EXPECT_TRUE(global->m_documents.empty());
    EXPECT_EQ(InUse(4, 0), 0u);
    // Each window closes its own tools in kind order: the first window's kinds 0 and 3, then the
    // second's 1, 2 and 4, each exactly once.
    EXPECT_STREQ(take(&frame, &parameter), "C0 C3 C1 C2 C4");
    // frame holds the window given with the last call, the second channel's last close.
    EXPECT_EQ(frame, secondWindow);
    dlclose(host);
}

// A channel window that refuses its first close and takes a later one.
class StubbornFrame : public CChildFrame {
public:
    using CChildFrame::CChildFrame;
    // The first close is only counted; from the second on, the base close runs.
    void OnClose() override
    {
        if (++closes > 1) CChildFrame::OnClose();
    }
    int closes = 0;
};

TEST_F(ShellTest, ClosingTheMainWindowAsksAChannelWindowThatStaysOpenOnceAndEnds)
{
    Start(kPair);
    // Builds a channel window by hand, so the stubborn frame class can take the place of the usual
    // one: the document gets channel 0, owns the frame, and is registered like any other.
    auto* document = new CKorvaneDoc(*global);
    document->SetChannel(TakeChannel(0));
    auto owned = std::make_unique<StubbornFrame>(*global, *document, MainFrame());
    StubbornFrame* stubborn = owned.get();
    document->SetFrame(std::move(owned));
    ASSERT_TRUE(stubborn->Create(MainFrame().GetMdiArea()));
    stubborn->InitialUpdateFrame();
    global->m_documents.push_back(document);
    OpenChannel(1);

    MainFrame().SendMessage(WM_CLOSE);
    // The main window's close asks the stubborn window exactly once, does not repeat the request,
    // and still destroys the main window although the stubborn document stays registered.
    ASSERT_EQ(stubborn->closes, 1);
    EXPECT_EQ(global->m_documents, std::vector<CKorvaneDoc*>{document});
    EXPECT_EQ(MainFrame().GetSafeHwnd(), nullptr);
    // The second close is accepted and removes the last document.
    stubborn->OnClose();
    EXPECT_TRUE(global->m_documents.empty());
}

TEST_F(ShellTest, DeviceDropDownListsAtMostOneHundredDevices)
{
    // 150 entries, each a distinct device name, all on type 4 with the same library.
    std::string registry = "[DEVICEINFO]\r\nCOUNT=150\r\n";
    for (int i = 1; i <= 150; ++i) registry += std::to_string(i) + "=Dev" + std::to_string(i) + "|4|2|x.so\r\n";
    Start(registry);
    QAction* dropDownAction = MainFrame().GetToolBar().FindAction(ID_DEVICE_MENU);
    auto* dropDown = qobject_cast<QToolButton*>(MainFrame().GetToolBar().GetToolBar()->widgetForAction(dropDownAction));
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(dropDown->text().toStdString(), "选择设备");
    // The menu is filled on aboutToShow; emitting it twice checks that a second fill still leaves
    // 100 visible entries, not more.
    for (int expansion = 0; expansion < 2; ++expansion) emit dropDown->menu()->aboutToShow();
    std::vector<UINT> ids;
    for (QAction* action : dropDown->menu()->actions())
        if (action->isVisible()) ids.push_back(action->data().toUInt());
    // 150 devices are registered, but only the first 100 are listed, with ids ID_DEVICE_FIRST to
    // ID_DEVICE_FIRST + 99.
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(ids.front(), ID_DEVICE_FIRST);
    EXPECT_EQ(ids.back(), ID_DEVICE_FIRST + 99);
    // The first device sits at index 1 of the menu's actions.
    EXPECT_EQ(dropDown->menu()->actions()[1]->text().toStdString(), "Dev1");
}

TEST_F(ShellTest, TheLastDeviceTypeOpensItsSetUpShortlyAfterStart)
{
    bool opened = false;
    shelltest::WhenModal([&opened](QWidget* dialog) {
        // The dialog title must name the device type remembered under LastSet, here the Pair entry
        // of type 4.
        opened = dialog->windowTitle().toStdString() == "选择设备 - Pair";
        shelltest::FindButton(dialog, "取消")->click();
    });
    Start(kPair, "[LastSet]\r\nType=4\r\n", true);
    // The set-up opens some time after start, so the test pumps the event loop until the answer
    // has run.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return opened; }));
}

// The set-up of the device used last waits until the main window is active, then opens over it
// as its modal dialog (at start the window system may activate the main window late).
TEST_F(ShellTest, TheLastDevicesSetUpWaitsForTheMainWindowAndOpensOverIt)
{
    Start(kPair, "[LastSet]\r\nType=4\r\n");
    QWidget other;
    other.setGeometry(0, 0, 100, 100);
    other.show();
    other.activateWindow();
    // Another top-level window takes the focus first, so the main window is not active when the
    // reopen timer fires.
    ASSERT_TRUE(testsupport::PumpUntil([&other] { return other.isActiveWindow(); }));
    QWidget* owner = nullptr;
    QPoint centre;
    shelltest::WhenModal([&](QWidget* dialog) {
        owner = dialog->parentWidget();
        centre = dialog->geometry().center();
        shelltest::FindButton(dialog, "取消")->click();
    });
    // The timer handler is called directly rather than waited for; with another window active it
    // must not open the set-up.
    MainFrame().OnTimer(CMainFrame::kReopenTimer);
    EXPECT_EQ(owner, nullptr) << "no set-up while another window is active";

    QMainWindow* mainWindow = MainFrame().GetMainWindow();
    mainWindow->activateWindow();
    ASSERT_TRUE(testsupport::PumpUntil([mainWindow] { return mainWindow->isActiveWindow(); }));
    // Once the main window is active, the same timer opens the set-up as the main window's child,
    // centred on it within 10 pixels.
    MainFrame().OnTimer(CMainFrame::kReopenTimer);
    EXPECT_EQ(owner, mainWindow);
    EXPECT_LT((centre - mainWindow->geometry().center()).manhattanLength(), 10);
}

// The frame with the recording host bound and its call log.
class ToolCommandTest : public ShellTest {
protected:
    // Each tool test starts on the Pair registry with the recording host bound, opens answered as
    // started, and channel 0's window open.
    void SetUp() override
    {
        ShellTest::SetUp();
        Start(kPair);
        global->m_host.Bind(TOOL_HOST_FILE);
        host_ = dlopen(TOOL_HOST_FILE, RTLD_NOW);
        take_ = reinterpret_cast<const char* (*)(void**, void**)>(dlsym(host_, "ToolHost_TakeCalls"));
        setResult_ = reinterpret_cast<void (*)(char)>(dlsym(host_, "ToolHost_SetOpenResult"));
        setResult_(CI_OPEN_STARTED);
        frame = OpenChannel(0)->GetFrame();
    }

    void TearDown() override
    {
        if (host_) dlclose(host_);
        ShellTest::TearDown();
    }

    // Takes and clears the host's log; the frame and parameter of the host's last call are kept in
    // lastFrame and lastParameter for the checks.
    std::string Calls()
    {
        void* parameter = nullptr;
        const std::string calls = take_(&lastFrame, &parameter);
        lastParameter = parameter;
        return calls;
    }

    CChildFrame* frame = nullptr;
    void* lastFrame = nullptr;
    void* lastParameter = nullptr;
    void (*setResult_)(char) = nullptr;

private:
    const char* (*take_)(void**, void**) = nullptr;
    void* host_ = nullptr;
};

// The second command while the analyser is open must not reach the host; its close message clears
// the flag, and the next command opens it again. Both logs read "O0" because each Calls clears the
// log.
TEST_F(ToolCommandTest, AToolOpensOnceUntilItsCloseMessageComes)
{
    frame->OnCommand(ID_TOOL_DBC);
    frame->OnCommand(ID_TOOL_DBC);
    EXPECT_EQ(Calls(), "O0");
    EXPECT_EQ(lastFrame, frame->GetSafeHwnd());
    EXPECT_EQ(lastParameter, nullptr);
    frame->SendMessage(WM_DBC_CLOSED);
    EXPECT_EQ(frame->m_bToolOpen[TOOL_ANALYSER].load(), 0);
    frame->OnCommand(ID_TOOL_DBC);
    EXPECT_EQ(Calls(), "O0");
}

// A tool the host did not open leaves its command working: the next one asks the host again.
TEST_F(ToolCommandTest, AToolThatDidNotOpenCanBeOpenedAgain)
{
    // Command and tool kind pairs; the kind is the number in the host's log, "O" plus kind.
    constexpr std::pair<UINT, int> kTools[] = {{ID_TOOL_DBC, TOOL_ANALYSER},
                                               {ID_TOOL_OSTREL, TOOL_OSTREL},
                                               {ID_TOOL_ERROR_INFO, TOOL_ERROR_DISPLAY},
                                               {ID_TOOL_SEND_FILE, TOOL_FILE_SENDER}};
    for (const auto& [command, kind] : kTools) {
        SCOPED_TRACE(kind);
        // An open answered with nothing started leaves the flag clear, so the next command asks
        // again; the third command, with the tool open, is swallowed. That gives two opens per
        // kind.
        setResult_(CI_OPEN_NOTHING_STARTED);
        frame->OnCommand(command);
        EXPECT_EQ(frame->m_bToolOpen[kind].load(), 0);
        setResult_(CI_OPEN_STARTED);
        frame->OnCommand(command);
        frame->OnCommand(command);
        EXPECT_EQ(frame->m_bToolOpen[kind].load(), 1);
        const std::string open = "O" + std::to_string(kind);
        EXPECT_EQ(Calls(), open + " " + open);
    }
}

// Before the channel's first start as after it: the bit rate and the channel's numbers.
TEST_F(ToolCommandTest, ChannelToolsGetTheChannelsValues)
{
    ASSERT_FALSE(frame->GetActiveView()->IsRunning());
    // Ostrel is handed a pointer to the view's bit rate, 1000000 on a new channel that never ran.
    frame->OnCommand(ID_TOOL_OSTREL);
    EXPECT_EQ(Calls(), "O2");
    EXPECT_EQ(lastParameter, &frame->GetActiveView()->m_bitRate);
    EXPECT_EQ(*static_cast<const int32_t*>(lastParameter), 1000000);
    frame->OnCommand(ID_TOOL_ERROR_INFO);
    EXPECT_EQ(Calls(), "O3");
    EXPECT_EQ(lastParameter, frame->GetActiveView()->m_channelIds);
    const auto* ids = static_cast<const int32_t*>(lastParameter);
    // The error display gets the view's three channel numbers, here 4, 0 and 0 for device type 4,
    // device 0, channel 0.
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{4, 0, 0}));
    frame->OnCommand(ID_TOOL_SEND_FILE);
    EXPECT_EQ(Calls(), "O4");
    // Each tool's close message clears only its own kind's flag.
    for (UINT message : {WM_OSTREL_CLOSED, WM_ERRINFO_CLOSED, WM_SENDFILE_CLOSED}) frame->SendMessage(message);
    for (int kind : {TOOL_OSTREL, TOOL_ERROR_DISPLAY, TOOL_FILE_SENDER}) EXPECT_EQ(frame->m_bToolOpen[kind].load(), 0);
}

TEST_F(ToolCommandTest, ClosingTheChannelWindowClosesItsOpenToolsInKindOrder)
{
    // Opened in the order kinds 4, 0, 3; the closes below come out sorted as C0 C3 C4.
    frame->OnCommand(ID_TOOL_SEND_FILE);
    frame->OnCommand(ID_TOOL_DBC);
    frame->OnCommand(ID_TOOL_ERROR_INFO);
    HWND window = frame->GetSafeHwnd();
    // Drains the three opens so that only the closes remain.
    Calls();
    frame->PostMessage(WM_CLOSE);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return global->m_documents.empty(); }));
    EXPECT_EQ(Calls(), "C0 C3 C4");
    EXPECT_EQ(lastFrame, window);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ToolCommandTest, RecordingFollowsTheHostsAnswer)
{
    // File in use: the host refuses, a message box reports it and the recorder flag stays clear.
    setResult_(CI_OPEN_FILE_IN_USE);
    std::string box;
    shelltest::AnswerMessageBox(box);
    frame->OnCommand(ID_TOOL_RECORD);
    EXPECT_EQ(box, "指定文件正在使用中！");
    EXPECT_EQ(frame->m_bToolOpen[TOOL_RECORDER].load(), 0);

    setResult_(CI_OPEN_STARTED);
    frame->OnCommand(ID_TOOL_RECORD);
    EXPECT_EQ(frame->m_bToolOpen[TOOL_RECORDER].load(), 1);
    shelltest::AnswerMessageBox(box);
    // A second record while recording shows a box instead of calling the host, so the log holds
    // the refused open and the one that started, "O1 O1".
    frame->OnCommand(ID_TOOL_RECORD);
    EXPECT_EQ(box, "实时保存正在进行");
    EXPECT_EQ(Calls(), "O1 O1");

    frame->OnCommand(ID_TOOL_STOP_RECORD);
    // Both stops reach the host although the first already cleared the flag, hence "C1 C1".
    frame->OnCommand(ID_TOOL_STOP_RECORD);
    EXPECT_EQ(Calls(), "C1 C1");
    EXPECT_EQ(frame->m_bToolOpen[TOOL_RECORDER].load(), 0);
}

// Parameter: an empty string leaves the tool host unbound; otherwise it names a library to bind.
class MissingHostTest : public ShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingHostTest, ToolCommandsOpenNothing)
{
    Start(kPair);
    if (*GetParam()) global->m_host.Bind(GetParam());
    CChildFrame* frame = OpenChannel(0)->GetFrame();
    for (UINT command : {ID_TOOL_DBC, ID_TOOL_OSTREL, ID_TOOL_ERROR_INFO, ID_TOOL_SEND_FILE, ID_TOOL_RECORD})
        frame->OnCommand(command);
    // No tool may be flagged open when there is no library or the library lacks the open entry,
    // and stopping a recording and closing the window must still work.
    for (const auto& flag : frame->m_bToolOpen) EXPECT_EQ(flag.load(), 0);
    frame->OnCommand(ID_TOOL_STOP_RECORD);
    frame->PostMessage(WM_CLOSE);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return global->m_documents.empty(); }));
}

// Test names cannot take the file path, so each case is named by whether a library is bound.
INSTANTIATE_TEST_SUITE_P(Hosts, MissingHostTest, ::testing::Values("", TOOL_HOST_WITHOUT_OPEN_FILE),
                         [](const auto& info) { return std::string(*info.param ? "WithoutCiOpen" : "NoLibrary"); });

TEST_F(ShellTest, ChannelFrameHasBothToolbarsAndTheTwoSendPanes)
{
    Start(kPair);
    CChildFrame* frame = OpenChannel(0)->GetFrame();
    EXPECT_EQ(frame->GetToolBar(0).GetToolBar()->windowTitle().toStdString(), "工具栏");
    EXPECT_EQ(frame->GetToolBar(1).GetToolBar()->windowTitle().toStdString(), "视图");
    QAction* start = frame->GetToolBar(0).FindAction(ID_CHANNEL_START);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text().toStdString(), "启动");
    EXPECT_FALSE(start->icon().isNull());
    // The receive time button on the view toolbar is a drop-down with two choices.
    auto* time = qobject_cast<QToolButton*>(frame->GetToolBar(1).GetToolBar()->widgetForAction(
        frame->GetToolBar(1).FindAction(ID_CHANNEL_TIME_MENU)));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text().toStdString(), "接收时间标识");
    EXPECT_EQ(time->menu()->actions().size(), 2);
    EXPECT_EQ(frame->GetPane(0)->windowTitle().toStdString(), "基本操作");
    EXPECT_EQ(frame->GetPane(1)->windowTitle().toStdString(), "高级操作");
    // The basic and advanced send dialogs live inside the two panes, and GetSendDialog(0) returns
    // the basic one's window.
    EXPECT_TRUE(frame->GetPane(0)->isAncestorOf(frame->m_dlgSendBase.GetWidget()));
    EXPECT_TRUE(frame->GetPane(1)->isAncestorOf(frame->m_dlgSendAdv.GetWidget()));
    EXPECT_EQ(frame->GetSendDialog(0), frame->m_dlgSendBase.GetSafeHwnd());
}

// The send panes post to their channel window from the start. On a loaded machine the channel
// can start before any other timer of its new window has fired: a send pressed as soon as the
// channel runs is sent, and the pane is ready again once it has gone.
TEST_F(ShellTest, ASendPressedAsSoonAsTheChannelRunsIsSent)
{
    Start(kPair);
    OpenChannel(0, TRUE);
    CKorvaneDoc* sender = OpenChannel(1, TRUE);
    // The auto-start timer is fired by hand, so the sending channel runs before any other timer of
    // its window has fired.
    sender->GetFrame()->GetActiveView()->OnTimer(CKorvaneView::kAutoStartTimer);
    kit::CDialog& basic = sender->GetFrame()->m_dlgSendBase;
    auto* send = basic.GetDlgItemAs<QPushButton>(IDC_SEND);
    // The send button's enabling arrives through posted events, so they are delivered on each
    // poll.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents();
        return send->isEnabled();
    }));
    QTest::mouseClick(send, Qt::LeftButton);
    // Sent means the transmit count reached 1; the button being enabled again shows the pane is
    // ready for the next send.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return sender->GetChannel().txCount.load() == 1 && send->isEnabled(); }));
}

TEST_F(ShellTest, StatusBarShowsTheActiveChannelAndTheDisplayState)
{
    Start(kPair);
    CKorvaneDoc* document = OpenChannel(0);
    ChannelDescriptor& channel = document->GetChannel();
    MainFrame().UpdateStatusBar();
    // Panes used here: 0 display state, 2 label, 3 send duration, 5 transmit count, 7 receive
    // count, 8 the clear command; a new channel shows an empty duration and a count of 0.
    EXPECT_EQ(MainFrame().GetPaneText(3), "");
    EXPECT_EQ(MainFrame().GetPaneText(5), "0");
    EXPECT_EQ(MainFrame().GetPaneText(0), "");
    EXPECT_EQ(MainFrame().GetPaneText(2), "发送耗时(s):");
    EXPECT_EQ(MainFrame().GetPaneText(8), "清空计数");

    channel.sendDurationMs = 1234;
    channel.txCount = 7;
    // A count above 32 bits, to check pane 7 prints all 64-bit digits.
    channel.rxCount = 12345678901LL;
    MainFrame().OnCommand(ID_DISPLAY_PAUSE);
    MainFrame().UpdateStatusBar();
    // The duration is kept in milliseconds and shown in seconds: 1234 ms becomes "1.234".
    EXPECT_EQ(MainFrame().GetPaneText(3), "1.234");
    EXPECT_EQ(MainFrame().GetPaneText(5), "7");
    EXPECT_EQ(MainFrame().GetPaneText(7), "12345678901");
    EXPECT_EQ(MainFrame().GetPaneText(0), "暂停显示 ");
    MainFrame().OnCommand(ID_DISPLAY_SCROLL);
    MainFrame().UpdateStatusBar();
    // Pausing and stopping the scroll each add their word to pane 0; continuing and toggling
    // scroll again clear it.
    EXPECT_EQ(MainFrame().GetPaneText(0), "暂停显示 停止滚动");
    MainFrame().OnCommand(ID_DISPLAY_CONTINUE);
    MainFrame().OnCommand(ID_DISPLAY_SCROLL);
    MainFrame().UpdateStatusBar();
    EXPECT_EQ(MainFrame().GetPaneText(0), "");

    // Clearing resets the active channel's duration and both counts to 0.
    MainFrame().OnCommand(ID_CLEAR_COUNTERS);
    EXPECT_EQ(channel.sendDurationMs.load(), 0u);
    EXPECT_EQ(channel.txCount.load(), 0u);
    EXPECT_EQ(channel.rxCount.load(), 0u);
}

TEST_F(ShellTest, ClearingCountersWithoutAChannelWindowDoesNothing)
{
    Start(kPair);
    MainFrame().OnCommand(ID_CLEAR_COUNTERS);
    MainFrame().UpdateStatusBar();
    // With no channel window the status update leaves pane 5 as created.
    EXPECT_EQ(MainFrame().GetPaneText(5), " ");  // the text the pane was made with
}

TEST_F(ShellTest, PickingARadixRepaintsEveryChannelList)
{
    Start(kPair);
    OpenChannel(0);
    OpenChannel(1);
    auto* combo = qobject_cast<QComboBox*>(
        MainFrame().GetToolBar().GetToolBar()->widgetForAction(MainFrame().GetToolBar().FindAction(ID_SHOW_ID_TYPE)));
    ASSERT_NE(combo, nullptr);
    // The identifier radix combo starts at index 2 and is editable.
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(combo->isEditable());
    combo->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends only on user choice, so it is
    // emitted by hand to reach the handler.
    emit combo->activated(1);
    EXPECT_EQ(global->ShowIDType, 1);
    // Index 1 sets ShowIDType to 1 and the identifier format to 0.
    EXPECT_EQ(global->ShowIDFmt.load(), 0);
}

// The identifier cell of a row in the advanced send list of frame.
QModelIndex IdCell(CChildFrame* frame, int row)
{
    // A model index of the identifier column in the given row of the advanced send table.
    return frame->m_dlgSendAdv.GetTable()->index(row, CSendListTable::kId);
}

std::string IdText(CChildFrame* frame, int row)
{
    return IdCell(frame, row).data().toString().toStdString();
}

void EditId(CChildFrame* frame, int row, const char* text)
{
    // Writes through the model as an edit would, with EditRole.
    frame->m_dlgSendAdv.GetTable()->setData(IdCell(frame, row), text, Qt::EditRole);
}

TEST_F(ShellTest, EveryChannelWindowEditsTheSameSendListAndNoEditIsLost)
{
    Start(kPair);
    CChildFrame* first = OpenChannel(0)->GetFrame();
    CChildFrame* second = OpenChannel(1)->GetFrame();
    QMdiArea* area = MainFrame().GetMdiArea();
    EditId(second, 3, "333");

    area->setActiveSubWindow(first->GetSubWindow());
    // An edit made in one window shows in the other once it becomes active, as eight hex digits
    // padded with zeros.
    EXPECT_EQ(IdText(first, 3), "00000333");
    EditId(first, 4, "444");

    area->setActiveSubWindow(second->GetSubWindow());
    EXPECT_EQ(IdText(second, 4), "00000444");
    EditId(second, 5, "555");

    MainFrame().SendMessage(WM_CLOSE);  // each window closes; only the active one gives rows back
    // The typed text is read as hex: "333" is stored as 0x333. Rows 3 to 5 were edited in
    // alternating windows, and none is lost on close.
    EXPECT_EQ(global->m_sendList[3].frame.id, 0x333u);
    EXPECT_EQ(global->m_sendList[4].frame.id, 0x444u);
    EXPECT_EQ(global->m_sendList[5].frame.id, 0x555u);
}

TEST_F(ShellTest, APluginDeviceOpensTheChannelsItsDialogPrepared)
{
    // The plug-in library is copied into the program folder's plugin directory, where the registry
    // entry's file name is looked for.
    std::filesystem::create_directories(folder.path() / "plugin");
    std::filesystem::copy_file(DEVICE_PLUGIN_FILE, folder.file("plugin/plugdev.so"));
    Start("[DEVICEINFO]\r\nCOUNT=1\r\n1=Plug|9|4|plugdev.so\r\n");
    // A plug-in device, not a direct one: the channels come from the plug-in's dialog.
    ASSERT_FALSE(CCANGlobal::IsDirectDevice(global->GetDevice(0)));
    MainFrame().OnDeviceCommand(0);
    // Two documents open although the registry lists four channels: those the plug-in's dialog
    // prepared, each set to start on its own with device type 9.
    ASSERT_EQ(global->m_documents.size(), 2u);
    for (CKorvaneDoc* document : global->m_documents) {
        EXPECT_TRUE(document->IsAutoStart());
        EXPECT_EQ(document->GetChannel().channel.devType, 9);
    }
    // Opening through the plug-in sets no in-use bits for type 9.
    EXPECT_EQ(InUse(9, 0), 0u);
    EXPECT_EQ(global->Type, 9);
}

// Both channels the plug-in prepares start on their own; device type 20 asks for each one's
// filter before the plug-in opens it (a second dialog may open over the first), and each window
// keeps what its own dialog set.
TEST_F(ShellTest, APluginDeviceOfTypeTwentyAsksEachAutoStartedChannelForItsFilter)
{
    std::filesystem::create_directories(folder.path() / "plugin");
    std::filesystem::copy_file(DEVICE_PLUGIN_FILE, folder.file("plugin/plugdev.so"));
    Start("[DEVICEINFO]\r\nCOUNT=1\r\n1=Plug|20|4|plugdev.so\r\n");
    const char* identifiers[] = {"123", "456"};
    int answered = 0;
    filtertest::FilterDialogAnswer answer([&](CDlgCANFilter& dialog) {
        // Each filter dialog gets the next identifier in turn, "123" then "456", so the two
        // windows end with different filters.
        filtertest::SubmitId(dialog, 1, identifiers[answered++ % 2]);
    });
    MainFrame().OnDeviceCommand(0);
    ASSERT_EQ(global->m_documents.size(), 2u);
    const auto view = [&](std::size_t i) { return global->m_documents[i]->GetFrame()->GetActiveView(); };
    ASSERT_TRUE(testsupport::PumpUntil([&] { return view(0)->IsRunning() && view(1)->IsRunning(); }));
    EXPECT_EQ(answer.shown, 2);
    const std::set<int32_t> kept{view(0)->m_filterState.singleId, view(1)->m_filterState.singleId};
    // A set, because the order in which the two dialogs were answered is not fixed; each window
    // must keep one of the two values.
    EXPECT_EQ(kept, (std::set<int32_t>{0x123, 0x456}));
    // Both channels are stopped before the fixture tears down.
    for (std::size_t i = 0; i < 2; ++i) view(i)->StopChannel();
}

}  // namespace
