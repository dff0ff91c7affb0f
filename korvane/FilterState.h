// The acceptance filter of a channel window as the filter dialog edits it. A mask bit 1 means
// don't care; the 32-bit words hold the controller's four code (mask) registers, the first in
// bits 31-24.
#pragma once

#include "ferrolink.h"
#include "kit/wintypes.h"

#include <cstdint>

struct FilterState {
    static constexpr int32_t kNoSingleId = -1;
    static constexpr int32_t kDualFilter = 0;
    static constexpr int32_t kSingleFilter = 1;
    static constexpr int32_t kStandardFrames = 0;
    static constexpr int32_t kExtendedFrames = 1;

    int32_t mode = 0;                  // filter mode 0-9
    BOOL custom = FALSE;               // code and mask typed in
    int32_t singleId = kNoSingleId;    // identifier last submitted in mode 1 or 2
    int32_t reserved = 0;              // carried along unchanged
    int32_t filterType = kSingleFilter;
    int32_t frameType = kStandardFrames;
    uint32_t accCode = 0;
    uint32_t accMask = 0xFFFFFFFF;

    // Code, mask and the filter type (as filterMode) into a channel set-up.
    void WriteInto(CanInitConfig& init) const
    {
        init.accCode = accCode;
        init.accMask = accMask;
        init.filterMode = static_cast<uint8_t>(filterType & 0xFF);
    }
};
