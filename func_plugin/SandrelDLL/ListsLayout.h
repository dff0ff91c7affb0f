// How the analyser window's frame list and signal list, one above the other, share its client
// area: the frame list takes every change of the window's height, and the border between them
// can be moved. Rectangles are in the window's client coordinates.
#pragma once

#include "kit/wintypes.h"

struct ListsLayout {
    RECT frameList;
    RECT signalList;
};

// The frame list stays higher than this.
inline constexpr int kFrameListFloor = 50;
// A border move down stops once the signal list is this high or lower.
inline constexpr int kSignalListFloor = 25;

// Lays the lists out for a client area of cx by cy, whose height was lastClientHeight at the
// last layout. When the frame list would be kFrameListFloor high or lower, it gets exactly that
// height after a maximised size (wasMaximized), otherwise nothing changes (false).
bool FitListsToClient(ListsLayout& lists, int cx, int cy, int lastClientHeight, bool wasMaximized);

// Moves the border by delta pixels (negative: up); the signal list then reaches clientBottom.
// False when the limits refuse the move.
bool MoveListsBorder(ListsLayout& lists, int clientBottom, int delta);

// The move that brings the border as close to y as the limits allow; 0 when it cannot move.
int BorderMoveToward(const ListsLayout& lists, int y);
