// How long a frame holds the bus: the virtual bus paces its frames by it and the host's
// traffic window measures the bus load with it, so a full bus reads as full.
#pragma once

#include "ferrolink.h"

#include <algorithm>
#include <cstdint>

namespace ferrolink {

// Bits a frame takes on the bus, with the worst-case estimate of stuff bits: one for every
// four bits after the first of the stuffed part (start of frame to the end of the CRC).
inline uint32_t FrameBits(const CanFrame& frame)
{
    const uint32_t header = frame.isExtended ? 54 : 34;
    const uint32_t dataBits = frame.isRemote ? 0 : 8u * std::min<uint8_t>(frame.dataLen, 8);
    const uint32_t stuffed = header + dataBits;
    const uint32_t stuffBits = (stuffed - 1) / 4;
    const uint32_t trailer = 13;  // CRC delimiter, ACK slot and delimiter, end of frame, intermission
    return stuffed + stuffBits + trailer;
}

}  // namespace ferrolink
