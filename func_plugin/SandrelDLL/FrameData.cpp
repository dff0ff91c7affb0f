/*
 * Implements the frame record: deep copies that give each row its own reassembly buffers, change
 * marking for classified rows, and the packet and assembled-message storage used by transport
 * reassembly. The PGN is computed at construction or later by GetPgn, and pgnValid records whether
 * pgn holds it.
 */
#include "FrameData.h"

#include <algorithm>
#include <cstring>

CFrameData::CFrameData(const CanFrame& canFrame)
    : frame(canFrame),
      firstByte(canFrame.data[0]),
      pgn(j1939::Pgn(canFrame.id)),
      pgnValid(1)
{
    isTransportData = pgn == j1939::kPgnDataTransfer;
}

namespace {

std::unique_ptr<uint8_t[]> CopyBytes(const uint8_t* bytes, int32_t length)
{
    // A zero or negative length gives an empty array rather than a negative size.
    auto copy = std::make_unique<uint8_t[]>(static_cast<size_t>(std::max(length, 0)));
    if (length > 0) std::memcpy(copy.get(), bytes, static_cast<size_t>(length));
    return copy;
}

}  // namespace

void CFrameData::CopyTo(CFrameData& target) const
{
    // Without this, a self-copy would free the buffers before copying them.
    if (&target == this) return;
    target.FreeBuffers();
    target.frame = frame;
    std::memcpy(target.name, name, sizeof(name));
    // The target's name always ends with a NUL, whatever the source held.
    target.name[kMessageNameSize - 1] = '\0';
    target.direction = direction;
    target.changedBytes = changedBytes;
    target.assembledLen = assembledLen;
    target.isTransportData = isTransportData;
    target.handled = handled;
    target.firstByte = firstByte;
    target.linkedIndex = linkedIndex;
    target.pgn = pgn;
    target.announcedId = announcedId;
    target.pgnValid = pgnValid;
    if (assembledData) {
        target.assembledData = CopyBytes(assembledData.get(), assembledLen);
        if (packetFlags) target.packetFlags = CopyBytes(packetFlags.get(), PacketCount(assembledLen));
    }
}

void CFrameData::FreeBuffers()
{
    assembledData.reset();
    packetFlags.reset();
}

void CFrameData::MarkChangedBytes(const CanFrame& newFrame)
{
    changedBytes = 0;
    const int newLength = std::min<int>(newFrame.dataLen, 8);
    for (int i = 0; i < newLength; ++i) {
        // Bit 7 marks byte 0. For example, a new frame of 3 bytes against an old one of 2 whose
        // byte 1 differs gives 0x40 | 0x20 = 0x60; bytes past the old length always count as
        // changed.
        if (i >= frame.dataLen || newFrame.data[i] != frame.data[i]) changedBytes |= 0x80 >> i;
    }
    handled = 0;
}

bool CFrameData::StorePacket(uint8_t* message, uint8_t* flags, int packets, int32_t firstIndex)
{
    const int sequence = frame.data[0];
    if (sequence < 1 || sequence > packets) return false;
    // Packet n fills bytes 7(n-1) to 7n-1 of the message; byte 0 of the frame is the sequence
    // number, so its payload starts at data + 1.
    std::memcpy(message + (sequence - 1) * j1939::kPacketPayload, frame.data + 1, j1939::kPacketPayload);
    flags[sequence - 1] = changedBytes;
    handled = 1;
    linkedIndex = firstIndex;
    return true;
}

void CFrameData::SetAssembledData(const uint8_t* message, const uint8_t* flags, int32_t length)
{
    FreeBuffers();
    assembledData = CopyBytes(message, length);
    assembledLen = length;
    packetFlags = CopyBytes(flags, PacketCount(length));
}

int32_t CFrameData::GetPgn()
{
    if (!pgnValid) {
        pgn = j1939::Pgn(frame.id);
        pgnValid = 1;
    }
    return pgn;
}
