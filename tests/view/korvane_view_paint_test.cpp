// Tests of a shown channel window. Qt paints with threads of its own, which ThreadSanitizer
// cannot see into, so these tests start no channel and are not run under it.
#include "ViewFixture.h"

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

}  // namespace
