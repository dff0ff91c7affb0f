// The main window and the channel windows on a real X desktop at 1280 x 800 with a window
// manager, driven as a user would: closing a tab, the pointer on a toolbar button, a tab chosen
// after frames came in behind it or while a tool's box is open, a clear, an endless send, and
// the layout of every toolbar, list and pane.
#include "ModalAnswers.h"
#include "PaintedIdentifiers.h"
#include "ShellFixture.h"
#include "TextFit.h"
#include "WindowClicks.h"
#include "XDesktop.h"
#include "XWindows.h"

#include "ChannelMessages.h"
#include "CommandBars.h"
#include "ListCtrlDataView.h"

#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <set>

namespace {

constexpr const char* kPair = "[DEVICEINFO]\r\nCOUNT=1\r\n1=Pair|4|2|direct.so\r\n";
// The file sender's controls and its kind of raw files.
constexpr int kFileKindList = 1026;
constexpr int kFilePathEdit = 1005;
constexpr int kSendButton = 1002;
constexpr int kCommonFileKind = 0;

class DesktopTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        if (!desktoptest::OnTheDesktop())
            GTEST_SKIP() << "Xvfb and openbox are needed (tests/desktop/with-desktop.sh starts them)";
        ShellTest::SetUp();
        Start(kPair);
        ASSERT_TRUE(testsupport::PumpUntil([this] { return MainWindow()->isActiveWindow(); }));
    }

    QMainWindow* MainWindow() { return MainFrame().GetMainWindow(); }

    // Channels 0 and 1 of the device in their tabs, the second in front.
    std::pair<CChildFrame*, CChildFrame*> OpenBothChannels()
    {
        CChildFrame* first = OpenChannel(0)->GetFrame();
        CChildFrame* second = OpenChannel(1)->GetFrame();
        testsupport::Pump();
        return {first, second};
    }

    // Chooses the tab of frame as a user does, by clicking it.
    void ChooseTab(CChildFrame* frame)
    {
        QTabBar* tabs = MainFrame().GetMdiArea()->findChild<QTabBar*>();
        const int index = static_cast<int>(MainFrame().GetMdiArea()->subWindowList().indexOf(frame->GetSubWindow()));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_TRUE(testsupport::PumpUntil([&] { return MainFrame().GetMdiArea()->activeSubWindow() == frame->GetSubWindow(); }));
    }

    // Whether a subwindow covers the whole tab area.
    bool FillsTheTabArea(const QMdiSubWindow* window)
    {
        return window->isMaximized() && window->geometry() == MainFrame().GetMdiArea()->viewport()->rect();
    }
};

TEST_F(DesktopTest, TheChannelLeftAfterClosingTheOthersTabStaysMaximised)
{
    const auto [first, second] = OpenBothChannels();
    QTabBar* tabs = MainFrame().GetMdiArea()->findChild<QTabBar*>();
    QWidget* closeButton = tabs->tabButton(1, QTabBar::RightSide);
    ASSERT_NE(closeButton, nullptr);
    QTest::mouseClick(closeButton, Qt::LeftButton);
    ASSERT_TRUE(testsupport::PumpUntil([this] { return global->m_documents.size() == 1; }));
    testsupport::Pump();
    EXPECT_TRUE(FillsTheTabArea(first->GetSubWindow()));
    ChooseTab(first);
    EXPECT_TRUE(FillsTheTabArea(first->GetSubWindow()));
}

TEST_F(DesktopTest, StatusPanesStayWhileThePointerIsOnAToolbarButton)
{
    EXPECT_TRUE(MainWindow()->screen()->availableGeometry().contains(MainWindow()->frameGeometry()))
        << "the whole window, status bar included, is on the screen";
    CChildFrame* frame = OpenChannel(0)->GetFrame();
    QToolBar* bar = frame->GetToolBar(0).GetToolBar();
    QAction* start = frame->GetToolBar(0).FindAction(ID_CHANNEL_START);
    QWidget* button = bar->widgetForAction(start);
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    QLabel* tipPane = MainWindow()->statusBar()->findChild<QLabel*>(QStringLiteral("pane1"));
    ASSERT_NE(tipPane, nullptr);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return tipPane->text() == start->statusTip(); }));
    for (int pane = 0; pane < CMainFrame::kStatusPaneCount; ++pane) {
        QWidget* widget = MainWindow()->statusBar()->findChild<QWidget*>(QStringLiteral("pane%1").arg(pane));
        EXPECT_TRUE(widget->isVisible()) << "pane " << pane;
    }
    EXPECT_EQ(MainFrame().GetPaneText(6), "接收帧数:");
    EXPECT_TRUE(MainWindow()->statusBar()->currentMessage().isEmpty());
}

TEST_F(DesktopTest, ABackgroundChannelShowsItsNewestFrameAtTheBottomWhenChosen)
{
    const auto [first, second] = OpenBothChannels();
    CKorvaneView* view = first->GetActiveView();
    CanFrame frames[CChannelEngine::kBatchSize] = {};
    for (int batch = 0; batch < 10; ++batch) view->StoreReceived(frames, CChannelEngine::kBatchSize);
    view->OnTimer(CKorvaneView::kRepaintTimer);  // the repaint of a running channel, behind its tab
    ChooseTab(first);
    testsupport::Pump();
    auto* list = qobject_cast<QTreeView*>(view->m_list.GetWidget());
    const QRect newest = list->visualRect(list->model()->index(999, 0));
    const int height = list->viewport()->height();
    EXPECT_GE(newest.top(), 0);
    EXPECT_LT(newest.bottom(), height) << "the newest row is whole";
    EXPECT_GE(newest.bottom() + newest.height(), height) << "no whole row below it";
}

// The newest row whole at the bottom of the list, with no whole row below it.
void ExpectNewestAtTheBottom(QTreeView* list, int newestRow)
{
    const QRect newest = list->visualRect(list->model()->index(newestRow, 0));
    const int height = list->viewport()->height();
    EXPECT_GE(newest.top(), 0);
    EXPECT_LT(newest.bottom(), height) << "the newest row is whole";
    EXPECT_GE(newest.bottom() + newest.height(), height) << "no whole row below it";
}

// A clear leaves the list where the newest rows were; the frames that come after it fill the
// page up to its bottom row, as after the start, and the scroll bar stands where the view is.
TEST_F(DesktopTest, AfterAClearTheNewestFramesEndAtTheBottomRow)
{
    const auto [first, second] = OpenBothChannels();
    CKorvaneView* view = second->GetActiveView();
    auto* list = qobject_cast<QTreeView*>(view->m_list.GetWidget());
    CanFrame frames[CChannelEngine::kBatchSize] = {};
    for (int batch = 0; batch < 30; ++batch) view->StoreReceived(frames, CChannelEngine::kBatchSize);
    view->OnTimer(CKorvaneView::kRepaintTimer);
    testsupport::Pump();
    ExpectNewestAtTheBottom(list, 2999);

    QToolBar* bar = second->GetToolBar(0).GetToolBar();
    QTest::mouseClick(bar->widgetForAction(second->GetToolBar(0).FindAction(ID_CHANNEL_CLEAR)), Qt::LeftButton);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return view->m_allFrames.GetCount() == 0; }));
    view->StoreReceived(frames, 73);
    view->OnTimer(CKorvaneView::kRepaintTimer);
    testsupport::Pump();
    ExpectNewestAtTheBottom(list, 72);
    const auto [top, bottom] = view->m_list.VisibleRows();
    EXPECT_EQ(list->verticalScrollBar()->value(), top);
    EXPECT_GT(top, 0);
}

// An endless send with rising identifiers from the basic send pane, into a ring of 300 frames
// that moves with every frame: after every paint the rows on screen hold consecutive
// identifiers, while the list follows the send, is scrolled and the pointer crosses it.
TEST_F(DesktopTest, EveryPaintedPageOfAnEndlessRisingSendIsConsecutive)
{
    global->ShowBuffer = 300;
    CChildFrame* partner = OpenChannel(0, TRUE)->GetFrame();
    CChildFrame* sender = OpenChannel(1, TRUE)->GetFrame();
    CKorvaneView* view = sender->GetActiveView();
    kit::CDialog& basic = sender->m_dlgSendBase;
    auto* send = basic.GetDlgItemAs<QPushButton>(1017);
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return partner->GetActiveView()->IsRunning() && view->IsRunning() && send->isEnabled(); }));
    auto* list = qobject_cast<QTreeView*>(view->m_list.GetWidget());
    const testsupport::PaintedIdentifiers painted(view->m_list);

    basic.SetDlgItemText(1014, "-1");
    basic.CheckDlgButton(1012, BST_CHECKED);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return view->m_allFrames.GetCount() == 300; }));

    std::vector<std::string> tears;
    for (int pages = 0; pages < 60; ++pages) {
        const auto [top, bottom] = view->m_list.VisibleRows();
        if (pages % 3 == 1) list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() - 2);
        const QRect row = list->visualRect(list->model()->index((top + bottom) / 2 + pages % 5, 0));
        QTest::mouseMove(list->viewport(), row.center());
        testsupport::PumpFor(50);
        if (std::string tear = painted.FirstTear(); !tear.empty()) tears.push_back(tear);
    }
    QTest::mouseClick(basic.GetDlgItemAs<QPushButton>(1018), Qt::LeftButton);

    EXPECT_GT(global->m_channels.back()->txCount.load(), 300u);
    EXPECT_EQ(tears, std::vector<std::string>{});
}

// A tool's box blocks the tool's window alone: with the file sender's "发送完成" open, a click on
// the main window's tab still switches the channel shown.
TEST_F(DesktopTest, WithTheFileSendersBoxOpenAClickOnATabSwitchesTheChannel)
{
    global->m_host.Bind(MORKETT_FILE);
    CChildFrame* first = OpenChannel(0, TRUE)->GetFrame();
    CChildFrame* second = OpenChannel(1, TRUE)->GetFrame();
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return first->GetActiveView()->IsRunning() && second->GetActiveView()->IsRunning(); }));
    second->OnCommand(ID_TOOL_SEND_FILE);
    QWidget* senderWindow = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == "CAN[设备:0 通道:1]-文件发送") senderWindow = window;
    ASSERT_NE(senderWindow, nullptr);
    auto* fileSender = dynamic_cast<kit::CDialog*>(kit::CWnd::FromWidget(senderWindow));
    ASSERT_NE(fileSender, nullptr);
    auto* kinds = fileSender->GetDlgItemAs<QComboBox>(kFileKindList);
    kinds->setCurrentIndex(kCommonFileKind);
    emit kinds->activated(kCommonFileKind);
    fileSender->SetDlgItemText(kFilePathEdit, folder.write("frame.bin", "12345678"));

    std::string text;
    bool switched = false;
    testsupport::WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text().toStdString();
        QTabBar* tabs = MainFrame().GetMdiArea()->findChild<QTabBar*>();
        const auto index = MainFrame().GetMdiArea()->subWindowList().indexOf(first->GetSubWindow());
        testsupport::ClickThroughTheWindowSystem(tabs, tabs->tabRect(static_cast<int>(index)).center());
        switched = testsupport::PumpUntil(
            [&] { return MainFrame().GetMdiArea()->activeSubWindow() == first->GetSubWindow(); });
        box->button(QMessageBox::Ok)->click();
    });
    fileSender->GetDlgItemAs<QPushButton>(kSendButton)->click();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !text.empty() && !QApplication::activeModalWidget(); }));
    testsupport::Pump();  // the file sender goes on after its box
    EXPECT_EQ(text, "发送完成");
    EXPECT_TRUE(switched);
}

// The top-level windows shown now.
std::set<QWidget*> ShownWindows()
{
    std::set<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) shown.insert(window);
    return shown;
}

// Whether the tool of command asks for a file as it opens: the analyser for its protocol, the
// recorder for the file it writes.
bool AsksForAFile(UINT command)
{
    return command == ID_TOOL_DBC || command == ID_TOOL_RECORD;
}

// Opens a tool of frame by its toolbar command and returns its window once the window manager
// has framed it; nullptr when none opens. The analyser's question for a protocol is declined (none
// is remembered here), the recorder's file is chosen in the test's folder.
QWidget* OpenTool(CChildFrame& frame, UINT command, const std::string& recording)
{
    const std::set<QWidget*> before = ShownWindows();
    if (AsksForAFile(command)) {
        testsupport::WhenModal(
            [recording](QWidget* modal) {
                auto* files = qobject_cast<QFileDialog*>(modal);
                if (files->acceptMode() == QFileDialog::AcceptSave) {
                    testsupport::ChooseFile(*files, recording);
                } else {
                    files->reject();
                }
            },
            [](QWidget* modal) { return qobject_cast<QFileDialog*>(modal) != nullptr; });
    }
    frame.OnCommand(command);
    QWidget* window = nullptr;
    const bool framed = testsupport::PumpUntil([&] {
        for (QWidget* shown : ShownWindows())
            if (!before.contains(shown) && !qobject_cast<QFileDialog*>(shown)) window = shown;
        return window && window->frameGeometry().top() < window->geometry().top() && !QApplication::activeModalWidget();
    });
    return framed ? window : nullptr;
}

// A channel's tools opened one after another from its toolbar: each opens over the main window
// and below the channel's toolbars, the first centred, the others cascaded so that no two share
// a corner.
TEST_F(DesktopTest, ToolWindowsOpenOverTheMainWindowBelowTheChannelsToolbarsAndCascade)
{
    global->m_host.Bind(MORKETT_FILE);
    CChildFrame* frame = OpenChannel(0)->GetFrame();
    testsupport::Pump();
    const QToolBar* viewBar = frame->GetToolBar(1).GetToolBar();
    const int toolbarsBottom = viewBar->mapToGlobal(QPoint(0, viewBar->height())).y();
    const QRect mainWindow = MainWindow()->frameGeometry();
    std::set<std::pair<int, int>> corners;
    for (UINT command : {ID_TOOL_DBC, ID_TOOL_RECORD, ID_TOOL_OSTREL, ID_TOOL_ERROR_INFO, ID_TOOL_SEND_FILE}) {
        const QWidget* window = OpenTool(*frame, command, folder.file("recording.can"));
        ASSERT_NE(window, nullptr) << command;
        const QRect placed = window->frameGeometry();
        EXPECT_GE(placed.top(), toolbarsBottom) << command;
        EXPECT_GE(placed.left(), mainWindow.left()) << command;
        EXPECT_LE(placed.right(), mainWindow.right()) << command;
        EXPECT_TRUE(corners.insert({placed.left(), placed.top()}).second) << command << " opens on another's corner";
    }
    CloseAllChannels();
}

// The analyser, the error display and the file sender are windows of the desktop of their own: each
// says it belongs to no window (no WM_TRANSIENT_FOR) and is an ordinary window (type NORMAL), what
// task bars and window lists go by. The rest is what a user does with them on openbox: a click on
// the maximised main window covers each, it stays in the window manager's list, picking it from
// the window list brings it back in front, and its toolbar command, pressed again while it is
// covered, opens nothing. openbox does all of that alike for a dialog transient for the
// application's leader window, as the tools were: only the two properties tell them apart.
TEST_F(DesktopTest, ACoveredToolWindowComesBackFromTheWindowList)
{
    if (!desktoptest::Installed("xdotool")) GTEST_SKIP() << "xdotool is needed to act as a user";
    global->m_host.Bind(MORKETT_FILE);
    CChildFrame* frame = OpenChannel(0)->GetFrame();
    testsupport::Pump();
    ASSERT_TRUE(MainWindow()->isMaximized());
    const desktoptest::XWindows desktop;
    const xcb_window_t mainWindow = desktoptest::XWindows::Of(*MainWindow());
    const QStatusBar* statusBar = MainWindow()->statusBar();
    const QPoint onTheMainWindow = statusBar->mapToGlobal(QPoint(4, statusBar->height() / 2));
    for (UINT command : {ID_TOOL_DBC, ID_TOOL_ERROR_INFO, ID_TOOL_SEND_FILE}) {
        QWidget* tool = OpenTool(*frame, command, folder.file("recording.can"));
        ASSERT_NE(tool, nullptr) << command;
        const xcb_window_t window = desktoptest::XWindows::Of(*tool);
        EXPECT_EQ(desktop.TransientFor(window), 0u) << command;
        EXPECT_EQ(desktop.Types(window), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"}) << command;
        EXPECT_TRUE(testsupport::PumpUntil([&] { return desktop.Listed(window); })) << command;
        ASSERT_TRUE(testsupport::PumpUntil([&] { return desktop.Above(window, mainWindow); })) << command;

        ASSERT_FALSE(tool->frameGeometry().contains(onTheMainWindow)) << command;
        ASSERT_TRUE(desktoptest::XWindows::ClickAt(onTheMainWindow));
        EXPECT_TRUE(testsupport::PumpUntil([&] { return desktop.Above(mainWindow, window); }))
            << command << " stays in front of the main window";
        const std::set<QWidget*> shown = ShownWindows();
        frame->OnCommand(command);
        testsupport::Pump();
        EXPECT_EQ(ShownWindows(), shown) << command;

        ASSERT_TRUE(desktoptest::XWindows::Activate(window));
        EXPECT_TRUE(testsupport::PumpUntil([&] {
            return desktop.Above(window, mainWindow) && desktop.Active() == window && tool->isActiveWindow();
        })) << command
            << " does not come back";
    }
    CloseAllChannels();
}

// Restored from the maximised state it opens in at 1280 x 800, by a double click on its title bar,
// the main window lies on the screen with its frame, its status bar included.
TEST_F(DesktopTest, RestoredFromMaximisedTheMainWindowFitsTheScreen)
{
    if (!desktoptest::Installed("xdotool")) GTEST_SKIP() << "xdotool is needed to act as a user";
    ASSERT_TRUE(MainWindow()->isMaximized());
    const QRect frame = MainWindow()->frameGeometry();
    const QPoint titleBar(frame.center().x(), (frame.top() + MainWindow()->geometry().top()) / 2);
    ASSERT_TRUE(desktoptest::XWindows::ClickAt(titleBar, 2));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !MainWindow()->isMaximized(); }));
    const QRect available = MainWindow()->screen()->availableGeometry();
    const QStatusBar* statusBar = MainWindow()->statusBar();
    EXPECT_TRUE(testsupport::PumpUntil([&] {
        return available.contains(MainWindow()->frameGeometry()) &&
               available.contains(QRect(statusBar->mapToGlobal(QPoint(0, 0)), statusBar->size()));
    })) << "restored to "
        << MainWindow()->frameGeometry().width() << " x " << MainWindow()->frameGeometry().height() << " at "
        << MainWindow()->frameGeometry().left() << ", " << MainWindow()->frameGeometry().top();
}

// The captions of a toolbar's commands hidden behind its overflow button.
std::vector<std::string> HiddenCommands(const korvane::CCommandBar& bar)
{
    std::vector<std::string> hidden;
    for (QAction* action : bar.GetToolBar()->actions()) {
        QWidget* widget = bar.GetToolBar()->widgetForAction(action);
        if (!action->isSeparator() && widget && !widget->isVisible()) hidden.push_back(action->text().toStdString());
    }
    return hidden;
}

TEST_F(DesktopTest, AtTheScreensWidthEveryCommandShowsAndNoTextIsCut)
{
    global->ShowIDType = 0;  // binary identifiers, the widest
    const auto [first, second] = OpenBothChannels();
    testsupport::Pump();

    EXPECT_EQ(HiddenCommands(MainFrame().GetToolBar()), std::vector<std::string>{});
    for (int bar = 0; bar < 2; ++bar) EXPECT_EQ(HiddenCommands(second->GetToolBar(bar)), std::vector<std::string>{});
    auto* layout = qobject_cast<QComboBox*>(
        MainFrame().GetToolBar().GetToolBar()->widgetForAction(MainFrame().GetToolBar().FindAction(ID_SHOW_ID_FORMAT)));
    EXPECT_EQ(testsupport::ComboShortfall(*layout), 0);

    auto* list = qobject_cast<QTreeView*>(second->GetActiveView()->m_list.GetWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->header()->sectionSize(3), list->fontMetrics().horizontalAdvance(QString(32, '0')));

    for (int pane = 0; pane < 2; ++pane) {
        second->GetPane(pane)->raise();
        testsupport::Pump();
        auto* scroller = qobject_cast<QScrollArea*>(second->GetPane(pane)->widget());
        ASSERT_NE(scroller, nullptr);
        EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << "pane " << pane;
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << "pane " << pane;
    }

    const kit::CDialog& basic = second->m_dlgSendBase;
    const auto* idLabel = qobject_cast<const QLabel*>(basic.GetDlgItem(1041));
    const QWidget* typeList = basic.GetDlgItem(1008);
    const QRect text = QStyle::alignedRect(idLabel->layoutDirection(), idLabel->alignment(),
                                           idLabel->fontMetrics().size(0, idLabel->text()), idLabel->geometry());
    EXPECT_GE(text.left() - typeList->geometry().right(), idLabel->fontMetrics().averageCharWidth());
}

}  // namespace
