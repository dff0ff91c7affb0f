/*
 * Tests the pure geometry that splits the client area between the frame list above and the signal
 * list below. Fitting to a new client size gives the whole height change to the frame list and
 * keeps the signal list's height. Moving the border by a step or toward the pointer keeps the
 * frame list above 50 pixels and stops near a 25-pixel signal list. Each function returns whether
 * it moved anything, and when it did not, the rectangles must be left as they were.
 */
#include "ListsLayout.h"

#include <gtest/gtest.h>

// Found by argument lookup, so beside RECT in the global namespace.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets gtest print a RECT as {left,top,right,bottom} in failure messages.
static void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

// A client area of 600 x 580 under a 30-pixel tool bar: the frame list 400 high, the signal
// list 150.
ListsLayout Start() { return {{0, 30, 600, 430}, {0, 430, 600, 580}}; }

// The frame list runs from y 30 to 30 + h and the signal list from there to the client bottom;
// with h 400 this is Start().
ListsLayout WithFrameListHeight(int h, int clientBottom = 580)
{
    return {{0, 30, 600, 30 + h}, {0, 30 + h, 600, clientBottom}};
}

struct FitCase {
    const char* what;
    int cx, cy;
    bool wasMaximized;
    bool moved;
    ListsLayout after;
};

TEST(ListsLayout, TheFrameListTakesEveryChangeOfTheClientHeight)
{
    const FitCase cases[] = {
        {"taller and wider", 800, 680, false, true, {{0, 30, 800, 530}, {0, 530, 800, 680}}},
        {"smaller", 500, 480, false, true, {{0, 30, 500, 330}, {0, 330, 500, 480}}},
        {"frame list 51 high", 600, 231, false, true, {{0, 30, 600, 81}, {0, 81, 600, 231}}},
        {"frame list 50 high: no change", 600, 230, false, false, Start()},
        {"much smaller: no change", 300, 100, false, false, Start()},
        {"from maximised: the frame list gets 50", 300, 100, true, true, {{0, 30, 300, 80}, {0, 80, 300, 100}}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListsLayout lists = Start();
        // 580 is the client height before the change. At cy 231 the frame list would be 231 - 150
        // - 30 = 51 high and fits; at 230 it would be 50, so nothing moves, unless the window was
        // maximised, in which case the frame list takes 50 and the signal list only the 20 left.
        EXPECT_EQ(FitListsToClient(lists, c.cx, c.cy, 580, c.wasMaximized), c.moved);
        EXPECT_EQ(lists.frameList, c.after.frameList);
        EXPECT_EQ(lists.signalList, c.after.signalList);
    }
}

struct MoveCase {
    const char* what;
    int frameHeight;
    int delta;
    bool moved;
    int frameHeightAfter;
};

TEST(ListsLayout, TheBorderMovesWithinTheLimits)
{
    const MoveCase cases[] = {
        {"up", 400, -2, true, 398},
        {"down", 400, 2, true, 402},
        {"down while the signal list is 26 high", 524, 2, true, 526},
        {"down while the signal list is 25 high", 525, 2, false, 525},
        {"up while the signal list is 25 high", 525, -2, true, 523},
        {"up to a frame list of 51", 53, -2, true, 51},
        {"up to a frame list of 50", 52, -2, false, 52},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListsLayout lists = WithFrameListHeight(c.frameHeight);
        // The signal list is 550 - h high here. Moving down is allowed while it is more than 25
        // high, so 524 goes to 526 and leaves it 24; moving up is refused where the frame list
        // would reach 50.
        EXPECT_EQ(MoveListsBorder(lists, 580, c.delta), c.moved);
        const ListsLayout expected = WithFrameListHeight(c.frameHeightAfter);
        EXPECT_EQ(lists.frameList, expected.frameList);
        EXPECT_EQ(lists.signalList, expected.signalList);
    }
}

struct TowardCase {
    const char* what;
    int frameHeight;
    int y;
    int move;
};

// The border follows the pointer, both ways, and stops at the limits.
TEST(ListsLayout, TheBorderFollowsThePointerUpToTheLimits)
{
    const TowardCase cases[] = {
        {"pointer above", 400, 300, -130},
        {"pointer below", 400, 500, 70},
        {"pointer on the border", 400, 430, 0},
        {"pointer above the tool bar", 400, 0, -349},
        {"pointer below the window", 400, 900, 125},
        {"signal list at its floor", 525, 570, 0},
        {"signal list below its floor", 540, 575, 0},
        {"frame list at its floor", 51, 40, 0},
    };
    for (const TowardCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is the pointer's distance from the border at 30 + h, clamped. From h 400, y 0
        // yields -349, a frame list of 51, and y 900 yields 125, a signal list of 25. A border
        // already at or past a limit is not moved further.
        EXPECT_EQ(BorderMoveToward(WithFrameListHeight(c.frameHeight), c.y), c.move);
    }
}

}  // namespace
