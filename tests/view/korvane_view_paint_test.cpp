// Tests of a shown channel window. Qt paints with threads of its own, which ThreadSanitizer
// cannot see into, so these tests are not run under it.
#include "PaintedIdentifiers.h"
#include "ViewFixture.h"

#include <QScrollBar>
#include <QTreeView>

#include <string>

namespace {

class ShownViewTest : public testsupport::ViewFixture {};

TEST_F(ShownViewTest, TheRepaintTimerFollowsTheNewestFrameWhileAutoScrollIsOn)
{
    CKorvaneView& view = OpenView(0, 0);
    host.show();
    const auto rowVisible = [&](int row) {
        const auto [first, last] = view.m_list.VisibleRows();
        return first <= row && row <= last;
    };
    std::vector<_TM_OBJ> stored(600);
    view.m_allFrames.Append(stored.data(), 600);
    EXPECT_FALSE(rowVisible(599));
    view.OnTimer(CKorvaneView::kRepaintTimer);
    EXPECT_TRUE(rowVisible(599));

    view.OnTimer(CKorvaneView::kRepaintTimer);  // nothing changed: the list stays where it is
    view.m_list.EnsureVisible(0);
    view.OnTimer(CKorvaneView::kRepaintTimer);
    EXPECT_TRUE(rowVisible(0));

    global->m_bScroll = 0;
    view.m_allFrames.Append(stored.data(), 600);
    view.OnTimer(CKorvaneView::kRepaintTimer);
    EXPECT_TRUE(rowVisible(0));
    EXPECT_FALSE(rowVisible(1199));
}

// After a clear the list still stands where the newest rows were. With auto-scroll on, the
// newest frame that then arrives is the bottom row, as after the start, and the scroll bar
// stands at the top row.
TEST_F(ShownViewTest, AfterAClearTheNewestRowIsTheBottomRow)
{
    CKorvaneView& view = OpenView(0, 0);
    host.show();
    auto* list = qobject_cast<QTreeView*>(view.m_list.GetWidget());
    std::vector<_TM_OBJ> stored(3000);
    view.m_allFrames.Append(stored.data(), 3000);
    view.OnTimer(CKorvaneView::kRepaintTimer);
    ASSERT_EQ(view.m_list.VisibleRows().first, list->verticalScrollBar()->maximum());

    view.ClearFrames();
    view.OnTimer(CKorvaneView::kRepaintTimer);
    EXPECT_EQ(view.m_list.VisibleRows().first, 0) << "an empty list shows its top, as after the start";
    view.m_allFrames.Append(stored.data(), 73);
    view.OnTimer(CKorvaneView::kRepaintTimer);
    const QRect newest = list->visualRect(list->model()->index(72, 0));
    const int height = list->viewport()->height();
    EXPECT_GE(newest.top(), 0);
    EXPECT_LT(newest.bottom(), height) << "the newest row is whole";
    EXPECT_GE(newest.bottom() + newest.height(), height) << "no whole row below it";
    EXPECT_EQ(list->verticalScrollBar()->value(), view.m_list.VisibleRows().first);
}

// An endless send with rising identifiers moves the full ring by a frame at a time while the
// list paints it: whole pages, single rows and scrolled pages alike show consecutive
// identifiers on screen after every paint.
TEST_F(ShownViewTest, EveryPaintedPageOfARisingEndlessSendIsConsecutive)
{
    global->ShowBuffer = 300;
    CKorvaneView& partner = OpenView(0, 1);  // acknowledges; the sender's window covers it
    CKorvaneView& sender = OpenView(0, 0);
    host.show();
    partner.OnCommand(ID_CHANNEL_START);
    sender.OnCommand(ID_CHANNEL_START);
    auto* list = qobject_cast<QTreeView*>(sender.m_list.GetWidget());
    const testsupport::PaintedIdentifiers painted(sender.m_list);

    SendRequest request;
    CanFrame rising{};
    rising.hasTimestamp = 1;
    request.frames = {rising};
    request.count = -1;
    request.idIncrement = 1;
    sender.PostMessage(WM_SEND_REQUEST, reinterpret_cast<WPARAM>(&request),
                       reinterpret_cast<LPARAM>(frame.GetSendDialog(0)));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return sender.m_allFrames.GetCount() == 300; }));
    testsupport::PumpFor(300);

    std::vector<std::string> tears;
    std::string firstSeen;
    const auto topSeen = [&] { return painted.onScreen[painted.shownRows.first]; };
    // 45 pages at least, and on until the ring has moved under them, however slowly the send runs.
    const testsupport::Deadline deadline(testsupport::kWaitLimit);
    for (int pages = 0; pages < 45 || (topSeen() == firstSeen && !deadline.Passed()); ++pages) {
        const auto [first, last] = sender.m_list.VisibleRows();
        QScrollBar* bar = list->verticalScrollBar();
        switch (pages % 3) {
        case 0: list->viewport()->repaint(); break;
        case 1: {
            const QRect row = list->visualRect(list->model()->index((first + last) / 2, 0));
            list->viewport()->repaint(0, row.top(), list->viewport()->width(), row.height());
            break;
        }
        default: bar->setValue(bar->value() - 1); break;
        }
        QApplication::processEvents();
        if (std::string tear = painted.FirstTear(); !tear.empty()) tears.push_back(tear);
        if (firstSeen.empty()) firstSeen = topSeen();
    }
    const std::string lastSeen = topSeen();
    sender.OnCommand(ID_CHANNEL_STOP);
    partner.OnCommand(ID_CHANNEL_STOP);

    EXPECT_NE(firstSeen, lastSeen) << "the ring moved while the pages were painted";
    EXPECT_EQ(tears, std::vector<std::string>{});
}

}  // namespace
