/*
 * Decides whether a received frame passes a channel's filter. AcceptanceFilter lays the
 * identifier, RTR bit and leading data bytes out in SJA1000 register positions and compares them
 * with the code wherever the mask does not leave a bit open, in the single or the dual layout.
 * RangeFilter checks the identifier against inclusive ranges of the frame's own format.
 */
#include "acceptance_filter.h"

namespace ferrolink {
namespace {

constexpr uint32_t kStandardIdMask = 0x7FF;
constexpr uint32_t kExtendedIdMask = 0x1FFFFFFF;

bool HasDataByte(const CanFrame& frame, unsigned index)
{
    // A remote frame carries no data bytes whatever dataLen says, so its data is never compared.
    return !frame.isRemote && frame.dataLen > index;
}

}  // namespace

// Any filterMode other than 1 selects the dual filter.
AcceptanceFilter::AcceptanceFilter(uint32_t code, uint32_t mask, uint8_t filterMode)
    : code_(code), mask_(mask), single_(filterMode == 1)
{
}

bool AcceptanceFilter::Accepts(const CanFrame& frame) const
{
    return single_ ? AcceptsSingle(frame) : AcceptsDual(frame);
}

// True when every bit of comparedBits that the mask does not leave open equals the code.
bool AcceptanceFilter::Matches(uint32_t frameBits, uint32_t comparedBits) const
{
    // Example: code bit 31 is 1, mask bit 31 is 0 and the frame's bit 31 is 0, so the XOR leaves a
    // 1 and the frame is rejected. Bits outside comparedBits never reject, so bytes a frame lacks
    // cannot fail it.
    return ((frameBits ^ code_) & ~mask_ & comparedBits) == 0;
}

bool AcceptanceFilter::AcceptsSingle(const CanFrame& frame) const
{
    const uint32_t rtr = frame.isRemote ? 1 : 0;
    if (frame.isExtended) {
        // ID.28-0 go to bits 31-3 and RTR to bit 2; bits 1-0 are never compared.
        const uint32_t bits = ((frame.id & kExtendedIdMask) << 3) | (rtr << 2);
        return Matches(bits, 0xFFFFFFFC);
    }
    // ID.10-0 go to bits 31-21 and RTR to bit 20; bits 19-16 are never compared. For id 0x123 this
    // gives 0x24600000.
    uint32_t bits = ((frame.id & kStandardIdMask) << 21) | (rtr << 20);
    uint32_t compared = 0xFFF00000;
    if (HasDataByte(frame, 0)) {
        bits |= uint32_t{frame.data[0]} << 8;
        compared |= 0x0000FF00;
    }
    if (HasDataByte(frame, 1)) {
        bits |= frame.data[1];
        compared |= 0x000000FF;
    }
    return Matches(bits, compared);
}

bool AcceptanceFilter::AcceptsDual(const CanFrame& frame) const
{
    if (frame.isExtended) {
        // Both dual filters see only ID.28-13: filter 1 in the upper half of the code, filter 2 in
        // the lower. Either match accepts.
        const uint32_t idHigh = (frame.id & kExtendedIdMask) >> 13;  // ID.28-13
        return Matches(idHigh << 16, 0xFFFF0000) || Matches(idHigh, 0x0000FFFF);
    }
    const uint32_t id = frame.id & kStandardIdMask;
    const uint32_t rtr = frame.isRemote ? 1 : 0;
    uint32_t first = (id << 21) | (rtr << 20);
    uint32_t firstCompared = 0xFFF00000;
    if (HasDataByte(frame, 0)) {
        // Filter 1 also compares data byte 0, split in two: its upper nibble at bits 19-16 and its
        // lower nibble at bits 3-0.
        first |= (uint32_t{frame.data[0]} >> 4) << 16 | (frame.data[0] & 0x0Fu);
        firstCompared |= 0x000F000F;
    }
    // Filter 2 holds identifier and RTR in bits 15-4 and compares no data.
    const uint32_t second = (id << 5) | (rtr << 4);
    return Matches(first, firstCompared) || Matches(second, 0x0000FFF0);
}

bool RangeFilter::Add(const CanFilterRecord& range)
{
    if (ranges_.size() >= VCI_MAX_RANGES_PER_CHANNEL) return false;
    ranges_.push_back(range);
    return true;
}

bool RangeFilter::Accepts(const CanFrame& frame) const
{
    if (ranges_.empty()) return true;
    const bool extended = frame.isExtended != 0;
    const uint32_t id = frame.id & (extended ? kExtendedIdMask : kStandardIdMask);
    for (const CanFilterRecord& range : ranges_) {
        // A range applies only to frames of its own format, with both ends included; a range whose
        // start exceeds its end matches nothing.
        if ((range.isExtended != 0) == extended && range.startId <= id && id <= range.endId) {
            return true;
        }
    }
    return false;
}

}  // namespace ferrolink
