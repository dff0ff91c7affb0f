// Acceptance filtering of received frames: the SJA1000 code/mask filter of CanInitConfig and
// the list of identifier ranges that the device plug-in hands over by reference types 7/8/10.
#pragma once

#include "ferrolink.h"

#include <cstdint>
#include <vector>

namespace ferrolink {

// SJA1000 acceptance filter. The 32-bit code and mask hold ACR0-3/AMR0-3 (bit 31 is bit 7 of
// ACR0); a mask bit 1 is don't care. filterMode 1 is the single filter, 0 the dual filter.
class AcceptanceFilter {
public:
    AcceptanceFilter() = default;
    AcceptanceFilter(uint32_t code, uint32_t mask, uint8_t filterMode);

    bool Accepts(const CanFrame& frame) const;

private:
    bool Matches(uint32_t frameBits, uint32_t comparedBits) const;
    bool AcceptsSingle(const CanFrame& frame) const;
    bool AcceptsDual(const CanFrame& frame) const;

    uint32_t code_ = 0;
    uint32_t mask_ = 0xFFFFFFFF;
    bool single_ = true;
};

// One acceptance range of the device plug-in's filter list (12 bytes, as it is passed).
struct CanFilterRecord {
    int32_t isExtended;  // 0 standard identifiers, 1 extended
    uint32_t startId;
    uint32_t endId;
};
static_assert(sizeof(CanFilterRecord) == 12);

// A list of identifier ranges; an empty list accepts every frame.
class RangeFilter {
public:
    // False, adding nothing, when the list holds VCI_MAX_RANGES_PER_CHANNEL ranges.
    bool Add(const CanFilterRecord& range);
    void Clear() { ranges_.clear(); }
    bool Empty() const { return ranges_.empty(); }
    bool Accepts(const CanFrame& frame) const;

private:
    std::vector<CanFilterRecord> ranges_;
};

}  // namespace ferrolink
