// How long a frame holds the bus: the virtual bus paces its frames by it and the host's
// traffic window measures the bus load with it, so a full bus reads as full.
#pragma once

#include "ferrolink.h"

#include <algorithm>
#include <cstdint>

namespace ferrolink {
namespace detail {

// The part of a frame from its start to the end of its CRC sequence, as the transmitter stuffs
// it: after five equal bits it inserts one of the other value, which begins the next run.
class StuffedField {
public:
    // Adds the width low bits of value, most significant first; all but the CRC enter the CRC.
    void Add(uint32_t value, unsigned width)
    {
        for (unsigned bit = width; bit-- > 0;) {
            const bool level = ((value >> bit) & 1u) != 0;
            UpdateCrc(level);
            Send(level);
        }
    }

    void AddCrc()
    {
        const uint32_t crc = crc_;
        for (unsigned bit = kCrcBits; bit-- > 0;) Send(((crc >> bit) & 1u) != 0);
    }

    uint32_t Bits() const { return bits_; }

private:
    static constexpr unsigned kCrcBits = 15;
    static constexpr uint32_t kCrcPolynomial = 0x4599;

    void UpdateCrc(bool level)
    {
        const bool feedback = level != (((crc_ >> (kCrcBits - 1)) & 1u) != 0);
        crc_ = (crc_ << 1) & ((1u << kCrcBits) - 1);
        if (feedback) crc_ ^= kCrcPolynomial;
    }

    void Send(bool level)
    {
        ++bits_;
        run_ = level == last_ ? run_ + 1 : 1;
        last_ = level;
        if (run_ == 5) {
            ++bits_;
            last_ = !level;
            run_ = 1;
        }
    }

    uint32_t bits_ = 0;
    uint32_t crc_ = 0;
    bool last_ = true;  // the idle bus is recessive
    unsigned run_ = 0;
};

}  // namespace detail

// Bits a frame takes on the bus as the wire carries it (identifier cut to its format, at most 8
// data bytes): the stuff bits that its own identifier, control, data and CRC bits need, and the
// intermission after it.
inline uint32_t FrameBits(const CanFrame& frame)
{
    const bool remote = frame.isRemote != 0;
    const uint8_t dataLen = std::min<uint8_t>(frame.dataLen, 8);
    detail::StuffedField field;
    field.Add(0, 1);  // start of frame
    if (frame.isExtended) {
        field.Add(frame.id >> 18, 11);
        field.Add(0b11, 2);  // substitute remote request and identifier extension, recessive
        field.Add(frame.id & 0x3FFFF, 18);
        field.Add(remote, 1);
        field.Add(0, 2);  // reserved bits
    } else {
        field.Add(frame.id, 11);
        field.Add(remote, 1);
        field.Add(0, 2);  // identifier extension and reserved bit, dominant
    }
    field.Add(dataLen, 4);
    for (uint8_t i = 0; !remote && i < dataLen; ++i) field.Add(frame.data[i], 8);
    field.AddCrc();
    constexpr uint32_t kTrailer = 13;  // CRC delimiter, ACK slot and delimiter, end of frame, intermission
    return field.Bits() + kTrailer;
}

}  // namespace ferrolink
