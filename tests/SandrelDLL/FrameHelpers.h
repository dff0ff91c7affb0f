// Frames for the analyser's tests.
#pragma once

#include "ferrolink.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

// The frame is value-initialised, so unused data bytes stay zero; more than eight data bytes are
// cut to the first eight, and identifiers are extended unless told otherwise.
inline CanFrame MakeFrame(uint32_t id, std::initializer_list<uint8_t> data, bool extended = true)
{
    CanFrame frame{};
    frame.id = id;
    frame.isExtended = extended;
    frame.dataLen = static_cast<uint8_t>(std::min<size_t>(data.size(), 8));
    std::copy_n(data.begin(), frame.dataLen, frame.data);
    return frame;
}

constexpr uint32_t kTransportCmId = 0x1CECFF00;  // TP.CM from address 0 to all
constexpr uint32_t kTransportDtId = 0x1CEBFF00;  // TP.DT from address 0 to all
constexpr uint32_t kAnnouncedPgn = 0x00FEE3;

// Builds the request: control byte 16, the size low byte first in bytes 1–2 (only its low 16 bits
// fit), the packet count rounded up to seven-byte packets, then 0xFF and the PGN low byte first.
// For example, totalSize 20 gives (20 + 6) / 7 = 3 packets.
inline CanFrame RequestToSend(uint32_t totalSize, uint32_t pgn = kAnnouncedPgn)
{
    const auto packets = static_cast<uint8_t>((totalSize + 6) / 7);
    return MakeFrame(kTransportCmId, {16, static_cast<uint8_t>(totalSize & 0xFF), static_cast<uint8_t>(totalSize >> 8),
                                      packets, 0xFF, static_cast<uint8_t>(pgn), static_cast<uint8_t>(pgn >> 8),
                                      static_cast<uint8_t>(pgn >> 16)});
}

// Any other control byte on the same identifier, with 0xFF in byte 4 and zeros elsewhere.
inline CanFrame ControlFrame(uint8_t control) { return MakeFrame(kTransportCmId, {control, 0, 0, 0, 0xFF, 0, 0, 0}); }

// A TP.DT packet whose seven payload bytes are all fill.
inline CanFrame DataPacket(uint8_t sequence, uint8_t fill)
{
    // The sequence number goes in the first byte, ahead of the seven fill bytes.
    return MakeFrame(kTransportDtId, {sequence, fill, fill, fill, fill, fill, fill, fill});
}
