// A controller's error counters and its pending error records, as an SJA1000 keeps them:
// error warning at 96, error passive at 128, bus off above 255 on the transmit counter. The
// counters follow the fault confinement of ISO 11898-1.
#pragma once

#include "ferrolink.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace ferrolink {

// Codes of CanErrorInfo::code.
enum ErrorCode : uint32_t {
    kFifoOverflow = 1,
    kErrorWarning = 2,
    kErrorPassive = 4,
    kArbitrationLost = 8,
    kBusError = 16,
    kBusOff = 32,
};

// Error-code-capture bytes: bits 7-6 error type, bit 5 direction (1 receiving), bits 4-0
// the frame segment.
constexpr uint8_t kEccAckError = 0xC0 | 0x19;    // other error, transmitting, ACK slot
constexpr uint8_t kEccStuffError = 0x80 | 0x20 | 0x02;  // stuff error, receiving, ID.28-21

class ErrorState {
public:
    static constexpr std::size_t kMaxPending = 1024;  // records waiting to be taken

    void Clear();

    // A transmitted frame that nobody acknowledged: the transmit counter rises by 8, except
    // for an error-passive controller that detected no dominant bit in its passive error flag
    // (no other node flagged an error actively), so a lone node stays error passive.
    void AckError(bool dominantInErrorFlag);
    // Each successful frame lowers its counter by 1.
    void TransmitSucceeded(uint32_t frames);
    // Errors seen while receiving frames: the receive counter rises by 1 for each.
    void ReceiveErrors(uint8_t ecc, uint32_t frames);
    void ReceiveSucceeded(uint32_t frames);
    // A record with the current counters, for errors outside the counters (FIFO overflow).
    void Report(uint32_t code);
    // A record that the hardware made.
    void Add(const CanErrorInfo& record);

    bool BusOff() const;
    // Neither error passive nor bus off: errors are flagged with dominant bits.
    bool ErrorActive() const;
    // Takes the oldest pending record; code 0 when none is pending.
    CanErrorInfo Take();

private:
    enum class Level { Active, Warning, Passive, BusOff };
    Level LevelLocked() const;
    void AddLocked(uint32_t code, uint8_t ecc);
    void PushLocked(const CanErrorInfo& record);
    void ReportLevelChangeLocked(Level before);

    mutable std::mutex mutex_;
    uint32_t transmitCounter_ = 0;
    uint32_t receiveCounter_ = 0;
    std::deque<CanErrorInfo> pending_;
};

}  // namespace ferrolink
