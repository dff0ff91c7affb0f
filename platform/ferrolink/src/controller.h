// What every back-end's channel keeps like a CAN controller does: its set-up from
// VCI_InitCAN and the reference calls, its receive queue and its error state; and the
// device base that serves the VCI_ calls common to all back-ends.
#pragma once

#include "acceptance_filter.h"
#include "device.h"
#include "error_state.h"
#include "ferrolink_config.h"
#include "frame_queue.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ferrolink {

using Clock = std::chrono::steady_clock;

// The fields marked "guarded" are read and written with `guard` held: the mutex of the
// channel's bus for virtual channels, a mutex of the channel's own otherwise. The queue and
// the error state guard themselves.
struct ControllerChannel {
    ControllerChannel(std::mutex& guard, Clock::time_point deviceOpened, FilterKind filterKind);
    virtual ~ControllerChannel() = default;

    static constexpr std::size_t kReceiveCapacity = 100000;
    static constexpr uint32_t kChunk = 128;  // frames handled at once on the stack

    // Stores the frames the channel received at time at that its filters let pass.
    // With guard held.
    void ReceiveLocked(const CanFrame* frames, uint32_t count, Clock::time_point at);

    // Whether the filter of the channel's kind lets the frame pass. With guard held.
    bool AcceptsLocked(const CanFrame& frame) const;

    std::mutex& guard;
    const Clock::time_point deviceOpened;  // received timestamps count from here
    const FilterKind filterKind;
    bool initialized = false;              // guarded
    bool started = false;                  // guarded
    uint32_t referenceBitRate = 0;         // guarded; from reference type 0, 0 when none was given
    uint32_t bitRate = 0;                  // guarded
    bool listenOnly = false;               // guarded
    AcceptanceFilter filter;               // guarded; code and mask from VCI_InitCAN
    RangeFilter collectedRanges;           // guarded; reference type 7 adds here
    RangeFilter appliedRanges;             // guarded; reference type 8 copies collectedRanges here
    FrameQueue received{kReceiveCapacity};
    ErrorState errors;
};

class ControllerDevice : public Device {
public:
    explicit ControllerDevice(std::vector<std::unique_ptr<ControllerChannel>> channels);

    uint32_t ChannelCount() const override;
    bool Init(uint32_t canIndex, const CanInitConfig& config) override;
    uint32_t ReceiveNum(uint32_t canIndex) override;
    uint32_t Receive(uint32_t canIndex, CanFrame* frames, uint32_t capacity, int32_t waitMs) override;
    bool ReadErrInfo(uint32_t canIndex, CanErrorInfo& error) override;
    bool SetReference(uint32_t canIndex, uint32_t refType, void* data) override;
    void Close() override;

protected:
    ControllerChannel& Channel(uint32_t canIndex) { return *channels_[canIndex]; }

private:
    std::vector<std::unique_ptr<ControllerChannel>> channels_;
};

// Bit rate in bit/s of SJA1000 bus timing registers with a 16 MHz clock.
uint32_t BitRateFromTiming(uint8_t btr0, uint8_t btr1);

// The frame as the wire carries it: identifier cut to its format, at most 8 data bytes and
// nothing in the bytes the frame does not carry.
CanFrame OnTheWire(const CanFrame& sent);

// Board information of a device of this library: version 1.00 throughout, texts cut to their
// fields.
CanBoardInfo DescribeBoard(uint32_t channelCount, const std::string& serial, const std::string& hwType);

// Send types 2 and 3 ask for the sender to receive its own frame.
inline bool SelfReception(const CanFrame& frame) { return frame.sendType == 2 || frame.sendType == 3; }

}  // namespace ferrolink
