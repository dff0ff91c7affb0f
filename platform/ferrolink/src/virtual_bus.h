// The virtual back-end: CAN buses simulated in the process. The started channels of one
// named bus hear each other like SJA1000-class controllers on one wire.
#pragma once

#include "acceptance_filter.h"
#include "device.h"
#include "error_state.h"
#include "frame_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ferrolink {

using Clock = std::chrono::steady_clock;

class VirtualBus;

// One controller of a virtual device. The fields marked "bus" are guarded by the mutex of
// the channel's bus; the queue and the error state guard themselves.
struct VirtualChannel {
    VirtualChannel(VirtualBus& bus, Clock::time_point deviceOpened);

    static constexpr std::size_t kReceiveCapacity = 100000;

    VirtualBus& bus;
    const Clock::time_point deviceOpened;  // received timestamps count from here
    bool initialized = false;              // bus
    bool started = false;                  // bus
    uint32_t referenceBitRate = 0;         // bus; from reference type 0, 0 when none was given
    uint32_t bitRate = 0;                  // bus
    bool listenOnly = false;               // bus
    AcceptanceFilter filter;               // bus
    RangeFilter collectedRanges;           // bus; reference type 7 adds here
    RangeFilter appliedRanges;             // bus; reference type 8 copies collectedRanges here
    uint32_t framesOnWire = 0;             // bus; frames waiting for the paced bus
    FrameQueue received{kReceiveCapacity};
    ErrorState errors;
};

class VirtualBus {
public:
    explicit VirtualBus(bool paced);
    ~VirtualBus();
    VirtualBus(const VirtualBus&) = delete;
    VirtualBus& operator=(const VirtualBus&) = delete;

    static constexpr uint32_t kTransmitCapacity = 1000;

    std::mutex& Mutex() { return mutex_; }
    // Both with the bus mutex held: a started channel joins the bus, a reset one leaves it
    // and loses the frames it had waiting for the bus.
    void JoinLocked(VirtualChannel& channel);
    void LeaveLocked(VirtualChannel& channel);
    // Takes frames of a started channel; returns how many it took.
    uint32_t Transmit(VirtualChannel& sender, const CanFrame* frames, uint32_t count);

private:
    void DeliverLocked(VirtualChannel& sender, const CanFrame& frame, Clock::time_point at);
    void RunWire();

    struct QueuedFrame {
        VirtualChannel* sender;
        CanFrame frame;
        Clock::time_point queued;
    };

    const bool paced_;
    std::mutex mutex_;
    std::vector<VirtualChannel*> members_;
    std::deque<QueuedFrame> waiting_;  // paced frames of all senders, in order of transmission
    Clock::time_point busyUntil_{};
    bool stopping_ = false;
    std::condition_variable wireWork_;
    std::thread wire_;
};

// The named buses of the process, created at first use.
class VirtualBuses {
public:
    VirtualBus& Get(const std::string& name, bool paced);

private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<VirtualBus>> buses_;
};

class VirtualDevice : public Device {
public:
    // channelBuses gives the bus of each channel.
    VirtualDevice(uint32_t devType, uint32_t devIndex, const std::vector<VirtualBus*>& channelBuses);
    ~VirtualDevice() override;

    uint32_t ChannelCount() const override;
    bool Init(uint32_t canIndex, const CanInitConfig& config) override;
    bool Start(uint32_t canIndex) override;
    bool Reset(uint32_t canIndex) override;
    uint32_t ReceiveNum(uint32_t canIndex) override;
    uint32_t Receive(uint32_t canIndex, CanFrame* frames, uint32_t capacity, int32_t waitMs) override;
    uint32_t Transmit(uint32_t canIndex, const CanFrame* frames, uint32_t count) override;
    bool ReadBoardInfo(CanBoardInfo& info) override;
    bool ReadErrInfo(uint32_t canIndex, CanErrorInfo& error) override;
    bool SetReference(uint32_t canIndex, uint32_t refType, void* data) override;
    void Close() override;

private:
    const uint32_t devType_;
    const uint32_t devIndex_;
    std::vector<std::unique_ptr<VirtualChannel>> channels_;
};

// Bit rate in bit/s of SJA1000 bus timing registers with a 16 MHz clock.
uint32_t BitRateFromTiming(uint8_t btr0, uint8_t btr1);
// Bits a frame takes on the bus, with the worst-case estimate of stuff bits.
uint32_t FrameBits(const CanFrame& frame);

}  // namespace ferrolink
