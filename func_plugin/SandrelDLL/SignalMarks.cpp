#include "SignalMarks.h"

#include <algorithm>

namespace {

constexpr int kPayloadBits = j1939::kPacketPayload - 1;  // payload byte 1 of a packet is bit 6

bool ByteChanged(int64_t b, const CFrameData& frame)
{
    if (frame.isTransportData) {
        if (b < 0 || b >= frame.assembledLen || !frame.packetFlags) return false;
        return frame.packetFlags[b / j1939::kPacketPayload] & (1 << (kPayloadBits - b % j1939::kPacketPayload));
    }
    return b >= 0 && b <= 7 && (frame.changedBytes & (1 << (7 - b)));
}

// The byte of the start bit, as the decoding counts it (a position below 0 lies in byte -1).
int64_t FirstByte(const CSignalValue& signal)
{
    const int64_t start = signal.StartBit;
    return start >= 0 ? start / 8 : (start - 7) / 8;
}

// The number of bytes the bits occupy: both byte orders fill their first byte from the start
// bit up to its top bit.
int64_t OccupiedBytes(const CSignalValue& signal)
{
    const int64_t length = std::max<int32_t>(signal.BitLength, 0);
    if (length == 0) return 0;
    const int64_t bit = signal.StartBit - 8 * FirstByte(signal);
    const int64_t inFirstByte = std::min<int64_t>(8 - bit, length);
    return 1 + (length - inFirstByte + 7) / 8;
}

}  // namespace

bool SignalCoversChangedByte(const CSignalValue& signal, const CFrameData& frame)
{
    const int64_t bytes = OccupiedBytes(signal);
    const int step = signal.ByteOrder == 1 ? -1 : 1;
    // Past the last byte that can carry a mark, no later byte can either.
    const int64_t last = frame.isTransportData ? int64_t{frame.assembledLen} - 1 : 7;
    int64_t b = FirstByte(signal);
    for (int64_t i = 0; i < bytes; ++i, b += step) {
        if ((step > 0 && b > last) || (step < 0 && b < 0)) break;
        if (ByteChanged(b, frame)) return true;
    }
    return false;
}

bool CompareStartBit(const CSignalValue& a, const CSignalValue& b) { return a.StartBit < b.StartBit; }
