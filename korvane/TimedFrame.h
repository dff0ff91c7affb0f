// A frame as a channel window stores it: the local time it was stored, then the frame.
#pragma once

#include "ferrolink.h"
#include "kit/localtime.h"

struct _TM_OBJ {
    SYSTEMTIME time;
    CanFrame frame;  // sendType 0xFF for a received frame
};
static_assert(sizeof(_TM_OBJ) == 40);
