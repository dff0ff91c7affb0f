// The virtual back-end: CAN buses simulated in the process. The started channels of one
// named bus hear each other like SJA1000-class controllers on one wire.
#pragma once

#include "controller.h"
#include "frame_bits.h"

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

class VirtualBus;

// One controller of a virtual device, on its bus; guarded by the bus mutex.
struct VirtualChannel : ControllerChannel {
    VirtualChannel(VirtualBus& bus, Clock::time_point deviceOpened, FilterKind filterKind);

    VirtualBus& bus;
    uint32_t framesOnWire = 0;  // guarded; frames waiting for the paced bus
    std::condition_variable transmitRoom;  // with the bus mutex: a frame left, or the channel stopped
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
    // Takes frames of a started channel; returns how many it took. On a paced bus it waits for
    // room in the channel's transmit queue of kTransmitCapacity frames.
    uint32_t Transmit(VirtualChannel& sender, const CanFrame* frames, uint32_t count);

private:
    static bool CanSendLocked(const VirtualChannel& sender);
    uint32_t QueueLocked(std::unique_lock<std::mutex>& lock, VirtualChannel& sender, const CanFrame* frames,
                         uint32_t count);
    uint32_t DeliverLocked(VirtualChannel& sender, const CanFrame* frames, uint32_t count, Clock::time_point at);
    // Whether another node at the sender's bit rate acknowledges, that is does not only listen.
    bool AcknowledgedLocked(const VirtualChannel& sender) const;
    // Frames that nobody acknowledged; returns how many the sender put on the bus.
    uint32_t FailUnacknowledgedLocked(VirtualChannel& sender, uint32_t count);
    // The nodes at another bit rate than the sender's see a bus error in each of its frames.
    void SeeBusErrorsLocked(const VirtualChannel& sender, uint32_t frames);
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

class VirtualDevice : public ControllerDevice {
public:
    // channelBuses gives the bus of each channel.
    VirtualDevice(uint32_t devType, uint32_t devIndex, const std::vector<VirtualBus*>& channelBuses,
                  FilterKind filterKind);
    ~VirtualDevice() override;

    bool Start(uint32_t canIndex) override;
    bool Reset(uint32_t canIndex) override;
    uint32_t Transmit(uint32_t canIndex, const CanFrame* frames, uint32_t count) override;
    bool ReadBoardInfo(CanBoardInfo& info) override;

private:
    VirtualChannel& Channel(uint32_t canIndex);

    const uint32_t devType_;
    const uint32_t devIndex_;
};

}  // namespace ferrolink
