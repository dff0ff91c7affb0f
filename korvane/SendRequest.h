// What a send dialog asks its channel window to transmit.
#pragma once

#include "ferrolink.h"

#include <cstdint>
#include <vector>

struct SendRequest {
    // The frames of one cycle, identifiers in the layout ShowIDFmt names; at least one.
    std::vector<CanFrame> frames;
    // Cycles to send; -1 without end, 0 and other negative values none.
    int32_t count = 0;
    // Pause in ms after each cycle but the last; 0 or less: none.
    int32_t interval = 0;
    // Pause in ms between the frames of a cycle of two or more frames; 0 or less: one batch.
    int32_t frameInterval = 0;
    // A one-frame request numbers its copies with consecutive identifiers.
    int32_t idIncrement = 0;
    // Copies of a one-frame request sent together per cycle.
    int32_t framesPerSend = 1;
};
