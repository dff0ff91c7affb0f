// The channel's bit rate looked up from its bus timing or from a device plug-in's baud field.
#pragma once

#include "ferrolink.h"

#include <array>
#include <cstdint>

namespace korvane {

// One of the ten bit rates a channel is set up with, and the keys that name it.
struct BitRateEntry {
    int32_t bitRate;
    uint32_t timingKey;  // btr1 * 256 + btr0
    uint32_t pluginKey;
    const char* text;    // as the channel set-up lists it
};

// The bit rates, fastest first.
extern const std::array<BitRateEntry, 10> kBitRates;

// The rate used when a key is in neither table.
inline constexpr int32_t kFallbackBitRate = 1000000;

// Bit rate of the timing key btr1 * 256 + btr0; false (and the fall-back) when not listed.
bool BitRateFromTiming(const CanInitConfig& init, int32_t& bitRate);

// Bit rate of a plug-in state's baud field: one of the rate keys, or one of the ten rates in
// bit/s (a plug-in that keeps its rate as it is); false (and the fall-back) otherwise.
bool BitRateFromPluginBaud(uint32_t baud, int32_t& bitRate);

}  // namespace korvane
