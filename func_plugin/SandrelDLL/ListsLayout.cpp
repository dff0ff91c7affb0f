/*
 * Each function computes a new frame list height and rebuilds both rectangles through Stack. Stack
 * keeps the frame list's top-left corner and puts the signal list right below it.
 */
#include "ListsLayout.h"

#include <algorithm>

namespace {

int Height(const RECT& rect) { return rect.bottom - rect.top; }

// The frame list at its place, h high and width wide, and the signal list from its bottom down
// to bottom.
void Stack(ListsLayout& lists, int h, int width, int signalWidth, int bottom)
{
    RECT& frame = lists.frameList;
    frame = {frame.left, frame.top, frame.left + width, frame.top + h};
    lists.signalList = {frame.left, frame.bottom, frame.left + signalWidth, bottom};
}

}  // namespace

bool FitListsToClient(ListsLayout& lists, int cx, int cy, int lastClientHeight, bool wasMaximized)
{
    // Example: a 300-high frame list, last height 500 and cy 400 give 200. A cy of 240 gives 40,
    // at or below the floor.
    int h = Height(lists.frameList) - lastClientHeight + cy;
    if (h <= kFrameListFloor) {
        if (!wasMaximized) return false;
        h = kFrameListFloor;
    }
    Stack(lists, h, cx, cx, cy);
    return true;
}

bool MoveListsBorder(ListsLayout& lists, int clientBottom, int delta)
{
    if (delta >= 0 && Height(lists.signalList) <= kSignalListFloor) return false;
    const int h = Height(lists.frameList) + delta;
    if (h <= kFrameListFloor) return false;
    Stack(lists, h, lists.frameList.right - lists.frameList.left, lists.signalList.right - lists.signalList.left,
          clientBottom);
    return true;
}

int BorderMoveToward(const ListsLayout& lists, int y)
{
    const int up = kFrameListFloor + 1 - Height(lists.frameList);
    const int down = std::max(0, Height(lists.signalList) - kSignalListFloor);
    // Example: frame list 200 high ending at 300, signal list 100 high. y 100 gives -149, leaving
    // the frame list 51 high; y 500 gives 75.
    return std::clamp(y - lists.frameList.bottom, std::min(up, 0), down);
}
