// Where the windows a tool opens for a host window go, on the offscreen platform (no window
// frames), over a main window that holds a channel frame with its toolbars.
#include "kit/dialog.h"

#include "ChannelFrameStandIn.h"
#include "DialogTemplates.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testsupport::kPopup;
using testsupport::Template;

class ToolPlacementTest : public testing::Test {
protected:
    // A tool window of the given size in dialog units, opened for the host and shown.
    kit::CDialog& Open(short width, short height)
    {
        auto dialogTemplate = Template({}, kPopup | WS_VISIBLE);
        dialogTemplate.cx = width;
        dialogTemplate.cy = height;
        windows.push_back(std::make_unique<kit::CDialog>());
        windows.back()->SetToolHost(channel.Host());
        EXPECT_TRUE(windows.back()->CreateIndirect(dialogTemplate));
        return *windows.back();
    }

    static QRect Placed(const kit::CDialog& window) { return window.GetWidget()->frameGeometry(); }

    testsupport::ChannelFrameStandIn channel;
    std::vector<std::unique_ptr<kit::CDialog>> windows;  // go before the host
};

TEST_F(ToolPlacementTest, AToolWindowOpensCentredBelowTheToolbarsOfTheHostsWindow)
{
    const QRect placed = Placed(Open(150, 80));
    const QRect area = channel.AreaBelowToolBars();
    EXPECT_GT(area.top(), channel.main.geometry().top());
    EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(placed.center().y() - area.center().y()), 1);
}

TEST_F(ToolPlacementTest, AWindowTallerThanTheRoomBelowTheToolbarsStartsRightBelowThem)
{
    const QRect area = channel.AreaBelowToolBars();
    const QRect placed = Placed(Open(150, 2000));
    EXPECT_EQ(placed.top(), area.top());
    EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 1);
}

TEST_F(ToolPlacementTest, FurtherWindowsCascadeFromTheNewestOpenOne)
{
    const QRect first = Placed(Open(150, 80));
    const QRect second = Placed(Open(100, 40));
    const QPoint step = second.topLeft() - first.topLeft();
    EXPECT_GT(step.x(), 0);
    EXPECT_EQ(step.x(), step.y());
    EXPECT_EQ(Placed(Open(120, 60)).topLeft(), second.topLeft() + step);

    windows.back()->DestroyWindow();  // the newest goes: the next cascades from the one before
    EXPECT_EQ(Placed(Open(120, 60)).topLeft(), second.topLeft() + step);
    for (const auto& window : windows) window->DestroyWindow();
    EXPECT_EQ(Placed(Open(150, 80)), first) << "alone again, a window is centred";
}

TEST_F(ToolPlacementTest, ACascadeThatWouldLeaveTheAreaStartsAgainAtItsTopLeft)
{
    const QRect area = channel.AreaBelowToolBars();
    Open(150, 80);  // centred
    // Nine tenths of the area's height: it fits there, but not one step below the centred one.
    const int baseY = kit::DialogUnitsFor(kit::DialogFont(Template({}))).baseY;
    const QRect next = Placed(Open(100, static_cast<short>(area.height() * 9 / 10 * 8 / baseY)));
    EXPECT_EQ(next.topLeft(), area.topLeft());
}

TEST_F(ToolPlacementTest, WithoutAHostTheTemplatesPositionHolds)
{
    auto dialogTemplate = Template({}, kPopup | WS_VISIBLE);
    dialogTemplate.x = 7;
    dialogTemplate.y = 5;
    kit::CDialog window;
    window.SetToolHost(channel.Host());
    channel.view.DestroyWindow();
    ASSERT_TRUE(window.CreateIndirect(dialogTemplate));
    EXPECT_EQ(Placed(window).topLeft(), window.GetTemplateRect().topLeft());
}

}  // namespace
