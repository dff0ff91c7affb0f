// The analyser's frame record and the J1939 reading of identifiers.
#pragma once

#include "ODManager.h"
#include "ferrolink.h"

#include <cstdint>
#include <memory>

namespace j1939 {

constexpr int32_t kPgnConnectionManagement = 0xEC00;  // TP.CM
constexpr int32_t kPgnDataTransfer = 0xEB00;          // TP.DT
constexpr uint8_t kRequestToSend = 16;
constexpr uint8_t kEndOfMessageAck = 19;
constexpr uint8_t kAbort = 255;
constexpr int kPacketPayload = 7;

// PDU formats from 240 on (PDU2) carry a group extension instead of a destination address.
constexpr uint32_t kFirstPdu2Format = 240;

constexpr bool IsPdu1(uint32_t id)
{
    return ((id >> 16) & 0xFF) < kFirstPdu2Format;
}

// PGN of an identifier: the destination byte is cleared for PDU1 formats.
constexpr int32_t Pgn(uint32_t id)
{
    return static_cast<int32_t>((id >> 8) & (IsPdu1(id) ? 0x3FF00u : 0x3FFFFu));
}

}  // namespace j1939

class CFrameData {
public:
    CFrameData() = default;
    explicit CFrameData(const CanFrame& canFrame);
    CFrameData(const CFrameData& other) { other.CopyTo(*this); }
    CFrameData& operator=(const CFrameData& other)
    {
        other.CopyTo(*this);
        return *this;
    }
    CFrameData(CFrameData&&) noexcept = default;
    CFrameData& operator=(CFrameData&&) noexcept = default;
    ~CFrameData() = default;

    // Copies every field into target, with target's own copies of the reassembly buffers.
    void CopyTo(CFrameData& target) const;
    void FreeBuffers();

    // Updates the changed-byte marks of this classified row for a new frame and asks for a
    // fresh reassembly.
    void MarkChangedBytes(const CanFrame& newFrame);

    // Stores this TP.DT packet into a message of packets * 7 bytes; false when its sequence
    // number lies outside 1..packets.
    bool StorePacket(uint8_t* message, uint8_t* flags, int packets, int32_t firstIndex);

    // Makes this entry the holder of a reassembled message of length bytes.
    void SetAssembledData(const uint8_t* message, const uint8_t* flags, int32_t length);

    // The PGN, computed and remembered on first use.
    int32_t GetPgn();

    CanFrame frame{};
    char name[kMessageNameSize] = {};
    uint8_t direction = 0;
    uint8_t changedBytes = 0;
    std::unique_ptr<uint8_t[]> packetFlags;
    std::unique_ptr<uint8_t[]> assembledData;
    int32_t assembledLen = 0;
    int32_t isTransportData = 0;
    int32_t handled = 0;
    int32_t firstByte = 0;
    int32_t linkedIndex = -1;
    int32_t pgn = -1;
    int32_t announcedId = 0;
    int32_t pgnValid = 0;
};

// Number of TP.DT packets that carry length bytes.
constexpr int32_t PacketCount(int32_t length)
{
    return (length + j1939::kPacketPayload - 1) / j1939::kPacketPayload;
}
