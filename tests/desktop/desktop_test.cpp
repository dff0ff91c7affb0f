// The main window and the channel windows on a real X desktop at 1280 x 800 with a window
// manager, driven as a user would: closing a tab, the pointer on a toolbar button, a tab chosen
// after frames came in behind it, and the layout of every toolbar, list and pane.
#include "ShellFixture.h"
#include "XDesktop.h"

#include "ChannelMessages.h"
#include "CommandBars.h"
#include "ListCtrlDataView.h"

#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

constexpr const char* kPair = "[DEVICEINFO]\r\nCOUNT=1\r\n1=Pair|4|2|direct.so\r\n";

class DesktopTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        if (!desktoptest::XDesktop::Get()) GTEST_SKIP() << "Xvfb and openbox are needed";
        ShellTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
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

}  // namespace
