// The channel's bit rate looked up from its bus timing or from a device plug-in's rate key.
#pragma once

#include "ferrolink.h"

#include <cstdint>

namespace korvane {

// The rate used when a key is in neither table.
inline constexpr int32_t kFallbackBitRate = 1000000;

// Bit rate of the timing key btr1 * 256 + btr0; false (and the fall-back) when not listed.
bool BitRateFromTiming(const CanInitConfig& init, int32_t& bitRate);

// Bit rate of a plug-in's rate key; false (and the fall-back) when not listed.
bool BitRateFromPluginKey(uint32_t key, int32_t& bitRate);

}  // namespace korvane
