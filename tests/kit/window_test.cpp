/*
 * Checks the message layer of kit::CWnd through a probe window that records each message, command,
 * notification and timer tick it gets. Messages posted from other threads must reach the handler
 * on the thread that pumps the Qt event loop, in each sender's order and with full-width
 * parameters. A send from another thread blocks until the handler returns or the window is gone.
 * Destroying a window, whether by a call, from its own handler or by Qt deleting its widget,
 * invalidates its handle and drops whatever was still queued for it. SetUp makes sure the Qt
 * application exists before each test.
 */
#include "kit/window.h"

#include "QtApp.h"

#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using testsupport::Pump;
using testsupport::PumpUntil;

// A private number above WM_USER, so the probe's own branch in WindowProc takes it and every other
// message goes on to the base class.
constexpr UINT WM_PROBE = WM_USER + 100;
// Marks the message the first handler posts during its nested loop: with 0 to 4 already queued, 5
// is the next wParam in sequence.
constexpr WPARAM kPostedInNestedLoop = 5;

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Each vector grows in arrival order, so tests compare it directly with the order they posted in.
// The flags make the first WM_PROBE or timer tick destroy the window or run a nested loop.
class ProbeWindow : public kit::CWnd {
public:
    explicit ProbeWindow(QWidget* parent = nullptr) { CreateHandle(new QWidget(parent)); }
    ~ProbeWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PROBE) {
            handlerThread = QThread::currentThread();
            received.push_back({message, wParam, lParam});
            // Destroying from inside the handler lets tests check that messages queued behind this
            // one are not delivered afterward.
            if (destroyOnFirst) DestroyWindow();
            // Only the first call nests, since received.size() is 1 just once. The message posted
            // here joins the back of the queue, so the nested Pump delivers what was ahead of it
            // first.
            if (nestedLoopOnFirst && received.size() == 1) {
                PostMessage(WM_PROBE, kPostedInNestedLoop, 0);
                Pump();
                receivedInNestedLoop = received.size();
            }
            // Returning wParam + 1000 lets a sender tell the handler's result from the 0 a refused
            // send gives: sending 7 yields 1007.
            return static_cast<LRESULT>(wParam) + 1000;
        }
        return kit::CWnd::WindowProc(message, wParam, lParam);
    }
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return TRUE;
    }
    BOOL OnNotify(UINT id, UINT code) override
    {
        notifications.push_back({id, code});
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        timerIds.push_back(id);
        if (destroyOnFirst) DestroyWindow();
    }
    void OnDestroy() override
    {
        destroyOrder().push_back(this);
        widgetAtDestroy = GetWidget() != nullptr;
    }

    // A function-local static shared by every probe, so the order spans parent and child. Tests
    // that read it must clear it first.
    static std::vector<ProbeWindow*>& destroyOrder()
    {
        static std::vector<ProbeWindow*> order;
        return order;
    }

    std::vector<Received> received;
    std::vector<UINT> commands;
    std::vector<std::pair<UINT, UINT>> notifications;
    std::vector<UINT_PTR> timerIds;
    QThread* handlerThread = nullptr;
    bool destroyOnFirst = false;
    bool nestedLoopOnFirst = false;
    std::size_t receivedInNestedLoop = 0;
    // Set in OnDestroy to show whether the widget still existed when the notification ran.
    bool widgetAtDestroy = false;
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override { testsupport::App(); }
};

TEST_F(WindowTest, PostedMessagesKeepEachSendersOrder)
{
    ProbeWindow window;
    const HWND hWnd = window.GetSafeHwnd();
    // Three senders of 5000 messages each make interleaving across threads likely, so per-sender
    // order is tested under contention.
    constexpr int kPerSender = 5000;
    std::vector<std::thread> senders;
    for (LPARAM sender = 0; sender < 3; ++sender) {
        senders.emplace_back([=] {
            for (int i = 0; i < kPerSender; ++i) ASSERT_TRUE(PostMessage(hWnd, WM_PROBE, static_cast<WPARAM>(i), sender));
        });
    }
    for (auto& t : senders) t.join();
    ASSERT_TRUE(PumpUntil([&] { return window.received.size() == 3 * kPerSender; }));
    // next[s] is the wParam expected next from sender s, so a message out of its sender's order
    // fails at once while any interleaving across senders passes.
    std::vector<WPARAM> next(3, 0);
    for (const Received& r : window.received) {
        ASSERT_EQ(r.wParam, next[static_cast<std::size_t>(r.lParam)]) << "sender " << r.lParam;
        ++next[static_cast<std::size_t>(r.lParam)];
    }
    // The handler must have run on the pumping thread, not on a sender's.
    EXPECT_EQ(window.handlerThread, QThread::currentThread());
}

TEST_F(WindowTest, PointerSizedParametersArriveWhole)
{
    ProbeWindow window;
    // Values that need more than 32 bits, and a negative lParam, expose any truncation or sign
    // loss on the way through the queue.
    const WPARAM wide = static_cast<WPARAM>(0x1234567890ABCDEFull);
    const LPARAM negative = -0x123456789AL;
    std::thread([&, hWnd = window.GetSafeHwnd()] { PostMessage(hWnd, WM_PROBE, wide, negative); }).join();
    ASSERT_TRUE(PumpUntil([&] { return window.received.size() == 1; }));
    EXPECT_EQ(window.received[0].wParam, wide);
    EXPECT_EQ(window.received[0].lParam, negative);
}

TEST_F(WindowTest, GoneWindowRefusesMessages)
{
    auto window = std::make_unique<ProbeWindow>();
    const HWND hWnd = window->GetSafeHwnd();
    ASSERT_TRUE(IsWindow(hWnd));
    window->DestroyWindow();
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(PostMessage(hWnd, WM_PROBE, 1, 0));
    // A send to a gone handle returns 0 instead of reaching the freed object.
    EXPECT_EQ(SendMessage(hWnd, WM_PROBE, 1, 0), 0);
    EXPECT_EQ(kit::CWnd::FromHandle(hWnd), nullptr);
    EXPECT_FALSE(IsWindow(nullptr));
    // A new window never gets the old handle.
    ProbeWindow other;
    EXPECT_NE(other.GetSafeHwnd(), hWnd);
}

TEST_F(WindowTest, QueuedMessagesOfADestroyedWindowAreDropped)
{
    auto window = std::make_unique<ProbeWindow>();
    const HWND hWnd = window->GetSafeHwnd();
    std::thread([hWnd] {
        for (int i = 0; i < 5; ++i) PostMessage(hWnd, WM_PROBE, static_cast<WPARAM>(i), 0);
    }).join();
    // The window is freed while its five posted messages are still queued.
    window.reset();
    Pump();  // the queued wake-up finds nothing; delivering into the freed window would crash here
    SUCCEED();
}

TEST_F(WindowTest, WindowDestroyedByAMessageGetsNoMore)
{
    ProbeWindow window;
    window.destroyOnFirst = true;
    const HWND hWnd = window.GetSafeHwnd();
    // All three are queued before any is handled. The first destroys the window, so the other two
    // must be dropped.
    for (int i = 0; i < 3; ++i) PostMessage(hWnd, WM_PROBE, static_cast<WPARAM>(i), 0);
    Pump();
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(WindowTest, NestedEventLoopOfAHandlerGoesOnInOrder)
{
    ProbeWindow window;
    window.nestedLoopOnFirst = true;
    for (int i = 0; i < 5; ++i) PostMessage(window.GetSafeHwnd(), WM_PROBE, static_cast<WPARAM>(i), 0);
    Pump();
    // The nested loop delivers the rest, and the message posted in it waits behind those queued
    // before it. As written, those queued with the first waited until its handler had returned.
    EXPECT_EQ(window.receivedInNestedLoop, 6u);
    // Worked order: 0 is handled first, and its nested pump delivers 1 to 4 and then 5, so six
    // wParams 0 to 5 arrive in sequence.
    ASSERT_EQ(window.received.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(window.received[i].wParam, i);
}

TEST_F(WindowTest, TimerMayDestroyItsWindow)
{
    ProbeWindow window;
    window.destroyOnFirst = true;
    const HWND hWnd = window.GetSafeHwnd();
    // Timer id 1 with a 1 ms period; OnTimer destroys the window on its first tick.
    window.SetTimer(1, 1);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hWnd); }));
    // One more pump gives any later tick a chance to arrive, and none may, as the window is gone.
    Pump();
    EXPECT_EQ(window.timerIds.size(), 1u);
}

TEST_F(WindowTest, SendFromAnotherThreadWaitsForTheResult)
{
    ProbeWindow window;
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> returned{false};
    // The sender blocks inside SendMessage until the main thread's pump runs the handler, so
    // returned turns true only through pumping.
    std::thread sender([&, hWnd = window.GetSafeHwnd()] {
        result = SendMessage(hWnd, WM_PROBE, 7, 0);
        returned = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
    sender.join();
    EXPECT_EQ(result.load(), 1007);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(window.handlerThread, QThread::currentThread());
}

TEST_F(WindowTest, SendOnTheWindowsThreadIsDirect)
{
    ProbeWindow window;
    // No pump is needed: on the window's own thread the send runs the handler and returns its
    // result, 5 + 1000.
    EXPECT_EQ(SendMessage(window.GetSafeHwnd(), WM_PROBE, 5, 0), 1005);
    EXPECT_EQ(window.received.size(), 1u);
}

TEST_F(WindowTest, SenderIsReleasedWhenTheWindowGoesFirst)
{
    auto window = std::make_unique<ProbeWindow>();
    const HWND hWnd = window->GetSafeHwnd();
    // The wake-up of the window's queue is held back: the send waits there undelivered.
    struct HoldWakeUps : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Passes widget events and built-in types, and swallows custom events at or above
            // QEvent::User sent to non-widget objects, which holds back the queue's wake-up.
            if (event->type() < QEvent::User || watched->isWidgetType()) return false;
            held = true;
            return true;
        }
        bool held = false;
    } holdWakeUps;
    QCoreApplication::instance()->installEventFilter(&holdWakeUps);
    std::atomic<LRESULT> result{-1};
    std::thread sender([&] { result = SendMessage(hWnd, WM_PROBE, 7, 0); });
    // Once the wake-up has been swallowed, the send is known to be queued. The filter then comes
    // off, but the swallowed event is gone for good.
    EXPECT_TRUE(PumpUntil([&] { return holdWakeUps.held; }));
    QCoreApplication::instance()->removeEventFilter(&holdWakeUps);
    EXPECT_TRUE(window->received.empty());
    // Destroying the window while the send is still undelivered must release the blocked sender
    // with 0.
    window.reset();
    sender.join();
    EXPECT_EQ(result.load(), 0);
}

TEST_F(WindowTest, TimersTickByIdUntilKilled)
{
    ProbeWindow window;
    // SetTimer returns the id it was given.
    EXPECT_EQ(window.SetTimer(7, 5), 7u);
    EXPECT_EQ(window.SetTimer(9, 5), 9u);
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(window.timerIds.begin(), window.timerIds.end(), 7u) >= 2 &&
               std::count(window.timerIds.begin(), window.timerIds.end(), 9u) >= 2;
    }));
    EXPECT_TRUE(window.KillTimer(7));
    EXPECT_TRUE(window.KillTimer(9));
    // Killing an id a second time reports false.
    EXPECT_FALSE(window.KillTimer(9));
    window.timerIds.clear();
    // 30 ms is six periods of 5 ms, so a timer still running would have ticked before this pump.
    QThread::msleep(30);
    Pump();
    EXPECT_TRUE(window.timerIds.empty());
    // A CWnd with no handle gets 0 and no timer.
    kit::CWnd noWindow;
    EXPECT_EQ(noWindow.SetTimer(1, 5), 0u);
}

TEST_F(WindowTest, CommandsAndNotificationsAreSplitByCode)
{
    ProbeWindow window;
    // Both arrive as WM_COMMAND. The BN_CLICKED one must reach OnCommand with its id, and the
    // EN_CHANGE one OnNotify with id and code, neither reaching the other handler.
    SendMessage(window.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(32782, BN_CLICKED), 0);
    SendMessage(window.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(1024, EN_CHANGE), 0);
    EXPECT_EQ(window.commands, std::vector<UINT>{32782});
    ASSERT_EQ(window.notifications.size(), 1u);
    EXPECT_EQ(window.notifications[0], std::make_pair(1024u, static_cast<UINT>(EN_CHANGE)));
}

TEST_F(WindowTest, ParentIsDestroyedBeforeItsChildWindows)
{
    // Cleared because destroyOrder is static and other tests add to it.
    ProbeWindow::destroyOrder().clear();
    auto parent = std::make_unique<ProbeWindow>();
    // The child's widget is a child of the parent's widget, so destroying the parent reaches it
    // through Qt's widget tree.
    ProbeWindow child(parent->GetWidget());
    const HWND childHandle = child.GetSafeHwnd();
    parent->DestroyWindow();
    ASSERT_EQ(ProbeWindow::destroyOrder().size(), 2u);
    EXPECT_EQ(ProbeWindow::destroyOrder()[0], parent.get());
    EXPECT_EQ(ProbeWindow::destroyOrder()[1], &child);
    // The parent's OnDestroy ran while its widget still existed.
    EXPECT_TRUE(parent->widgetAtDestroy);
    EXPECT_FALSE(IsWindow(childHandle));
    EXPECT_EQ(child.GetWidget(), nullptr);
}

TEST_F(WindowTest, AWidgetLeadsToTheWindowMadeOnIt)
{
    ProbeWindow window;
    QWidget plain(window.GetWidget());
    EXPECT_EQ(kit::CWnd::FromWidget(window.GetWidget()), &window);
    // A plain QWidget, even a child of a window's widget, maps to no window.
    EXPECT_EQ(kit::CWnd::FromWidget(&plain), nullptr);
    EXPECT_EQ(kit::CWnd::FromWidget(nullptr), nullptr);
}

TEST_F(WindowTest, WidgetDeletedByQtTakesItsWindowAlong)
{
    auto* owner = new QWidget;
    ProbeWindow window(owner);
    const HWND hWnd = window.GetSafeHwnd();
    // Qt deletes child widgets with their parent, so the window's widget goes here without any
    // call on the window.
    delete owner;
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(window.GetWidget(), nullptr);
}

}  // namespace
