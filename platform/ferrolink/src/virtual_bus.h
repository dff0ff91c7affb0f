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

// A frame in a transmit queue of the paced bus, with the time from which it may take the bus:
// when it was queued, or the end of the error frame after its last attempt.
struct WaitingFrame {
    CanFrame frame;
    Clock::time_point ready;
};

// One controller of a virtual device, on its bus; guarded by the bus mutex.
struct VirtualChannel : ControllerChannel {
    VirtualChannel(VirtualBus& bus, Clock::time_point deviceOpened, FilterKind filterKind);

    VirtualBus& bus;
    // Guarded; the channel's frames waiting for the paced bus, oldest first. The head goes again
    // after each failed attempt until a node acknowledges it or the channel is bus off.
    std::deque<WaitingFrame> transmitQueue;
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
    // room in the channel's transmit queue of kTransmitCapacity frames. The unpaced bus, which
    // has no time for a frame to wait in, takes frames only when another node can acknowledge them.
    uint32_t Transmit(VirtualChannel& sender, const CanFrame* frames, uint32_t count);

private:
    static bool CanSendLocked(const VirtualChannel& sender);
    uint32_t QueueLocked(std::unique_lock<std::mutex>& lock, VirtualChannel& sender, const CanFrame* frames,
                         uint32_t count);
    // Acknowledged frames reach the other nodes at time at.
    void DeliverLocked(VirtualChannel& sender, const CanFrame* frames, uint32_t count, Clock::time_point at);
    // Whether another node at the sender's bit rate acknowledges, that is does not only listen.
    bool AcknowledgedLocked(const VirtualChannel& sender) const;
    // An attempt that nobody acknowledged: the sender's ACK error and the other nodes' bus errors.
    void FailAttemptLocked(VirtualChannel& sender);
    // The nodes at another bit rate than the sender's see a bus error in each of its frames.
    void SeeBusErrorsLocked(const VirtualChannel& sender, uint32_t frames);
    // The started channel whose first waiting frame may take the bus first; null when none waits.
    VirtualChannel* NextSenderLocked() const;
    // The end of the sender's first frame on the bus, acknowledged or not.
    void SendHeadLocked(VirtualChannel& sender, bool acknowledged, Clock::time_point end);
    void RunWire();

    const bool paced_;
    std::mutex mutex_;
    std::vector<VirtualChannel*> members_;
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
