#include "SignalMarks.h"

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

}  // namespace

bool SignalCoversChangedByte(const CSignalValue& signal, const CFrameData& frame)
{
    const int64_t bytes = signal.BitLength / 8 + (signal.BitLength % 8 != 0 ? 1 : 0);
    const int step = signal.ByteOrder == 1 ? -1 : 1;
    // Past the last byte that can carry a mark, no later byte can either.
    const int64_t last = frame.isTransportData ? int64_t{frame.assembledLen} - 1 : 7;
    int64_t b = signal.StartBit / 8;
    for (int64_t i = 0; i < bytes; ++i, b += step) {
        if ((step > 0 && b > last) || (step < 0 && b < 0)) break;
        if (ByteChanged(b, frame)) return true;
    }
    return false;
}

bool CompareStartBit(const CSignalValue& a, const CSignalValue& b) { return a.StartBit < b.StartBit; }
