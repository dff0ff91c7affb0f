#include "virtual_bus.h"

#include <algorithm>
#include <cstdio>

namespace ferrolink {
namespace {

constexpr auto kRoomWait = std::chrono::seconds(1);

// A frame that nobody acknowledges ends at its ACK slot: the bits after it in FrameBits (ACK
// delimiter, end of frame, intermission) give way to the sender's error frame (flag, delimiter,
// intermission), after which an error-passive sender suspends its transmission.
constexpr uint32_t kBitsAfterAckSlot = 1 + 7 + 3;
constexpr uint32_t kErrorFrameBits = 6 + 8 + 3;
constexpr uint32_t kSuspendTransmissionBits = 8;

Clock::duration BitTime(uint64_t bits, uint32_t bitRate)
{
    const auto nanoseconds = bits * 1000000000u / bitRate;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds));
}

// How long the sender's attempt at the frame holds the bus.
Clock::duration AttemptDuration(const VirtualChannel& sender, const CanFrame& frame, bool acknowledged)
{
    uint64_t bits = FrameBits(frame);
    if (!acknowledged) {
        bits += kErrorFrameBits - kBitsAfterAckSlot;
        if (!sender.errors.ErrorActive()) bits += kSuspendTransmissionBits;
    }
    return BitTime(bits, sender.bitRate);
}

}  // namespace

VirtualChannel::VirtualChannel(VirtualBus& bus, Clock::time_point deviceOpened, FilterKind filterKind)
    : ControllerChannel(bus.Mutex(), deviceOpened, filterKind), bus(bus)
{
}

VirtualBus::VirtualBus(bool paced) : paced_(paced)
{
    if (paced_) wire_ = std::thread([this] { RunWire(); });
}

VirtualBus::~VirtualBus()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wireWork_.notify_all();
    if (wire_.joinable()) wire_.join();
}

void VirtualBus::JoinLocked(VirtualChannel& channel) { members_.push_back(&channel); }

void VirtualBus::LeaveLocked(VirtualChannel& channel)
{
    std::erase(members_, &channel);
    channel.transmitQueue.clear();
    channel.transmitRoom.notify_all();  // a waiting transmission ends
}

bool VirtualBus::CanSendLocked(const VirtualChannel& sender)
{
    return sender.started && !sender.listenOnly && !sender.errors.BusOff();
}

uint32_t VirtualBus::Transmit(VirtualChannel& sender, const CanFrame* frames, uint32_t count)
{
    std::unique_lock lock(mutex_);
    if (!CanSendLocked(sender)) return 0;
    if (paced_) return QueueLocked(lock, sender, frames, count);
    if (!AcknowledgedLocked(sender)) return 0;
    DeliverLocked(sender, frames, count, Clock::now());
    return count;
}

// As an adapter's driver does, waits for room in the sender's transmit queue while the bus
// carries its earlier frames; gives up when the channel can no longer send or when no room
// came for kRoomWait.
uint32_t VirtualBus::QueueLocked(std::unique_lock<std::mutex>& lock, VirtualChannel& sender, const CanFrame* frames,
                                 uint32_t count)
{
    std::deque<WaitingFrame>& queue = sender.transmitQueue;
    uint32_t taken = 0;
    for (;;) {
        const uint32_t room =
            std::min<uint32_t>(count - taken, kTransmitCapacity - static_cast<uint32_t>(queue.size()));
        const Clock::time_point now = Clock::now();
        for (uint32_t i = 0; i < room; ++i) queue.push_back({frames[taken + i], now});
        taken += room;
        if (room > 0) wireWork_.notify_one();
        if (taken == count) return taken;
        const bool roomCame = sender.transmitRoom.wait_for(
            lock, kRoomWait, [&] { return queue.size() < kTransmitCapacity || !CanSendLocked(sender); });
        if (!roomCame || !CanSendLocked(sender)) return taken;
    }
}

// Frames reach the end of their transmission at time at, one after the other: the other
// nodes at the sender's bit rate acknowledge them unless they only listen, and nodes at another
// bit rate see a bus error for each.
void VirtualBus::DeliverLocked(VirtualChannel& sender, const CanFrame* sent, uint32_t count, Clock::time_point at)
{
    sender.errors.TransmitSucceeded(count);
    SeeBusErrorsLocked(sender, count);

    constexpr uint32_t kChunk = ControllerChannel::kChunk;
    CanFrame wire[kChunk];
    CanFrame ownFrames[kChunk];
    for (uint32_t done = 0; done < count;) {
        const uint32_t chunk = std::min(kChunk, count - done);
        uint32_t own = 0;
        for (uint32_t i = 0; i < chunk; ++i) {
            wire[i] = OnTheWire(sent[done + i]);
            if (SelfReception(wire[i])) ownFrames[own++] = wire[i];
        }
        for (VirtualChannel* node : members_) {
            if (node == &sender) {
                node->ReceiveLocked(ownFrames, own, at);
            } else if (node->bitRate == sender.bitRate) {
                node->ReceiveLocked(wire, chunk, at);
            }
        }
        done += chunk;
    }
}

bool VirtualBus::AcknowledgedLocked(const VirtualChannel& sender) const
{
    return std::ranges::any_of(members_, [&](const VirtualChannel* node) {
        return node != &sender && node->bitRate == sender.bitRate && !node->listenOnly;
    });
}

// An ACK error for the sender and a bus error for the nodes at another bit rate. Those nodes
// that are error active flag the error with dominant bits, which an error-passive sender
// detects in its own passive error flag.
void VirtualBus::FailAttemptLocked(VirtualChannel& sender)
{
    const bool flagged = std::ranges::any_of(members_, [&](const VirtualChannel* node) {
        return node->bitRate != sender.bitRate && !node->listenOnly && node->errors.ErrorActive();
    });
    sender.errors.AckError(flagged);
    SeeBusErrorsLocked(sender, 1);
}

void VirtualBus::SeeBusErrorsLocked(const VirtualChannel& sender, uint32_t frames)
{
    for (VirtualChannel* node : members_) {
        if (node->bitRate != sender.bitRate) node->errors.ReceiveErrors(kEccStuffError, frames);
    }
}

// Frames go in the order in which they became ready, so that a frame sent again after an error
// lets the frames that other senders queued meanwhile go first.
VirtualChannel* VirtualBus::NextSenderLocked() const
{
    VirtualChannel* next = nullptr;
    for (VirtualChannel* member : members_) {
        if (member->transmitQueue.empty()) continue;
        if (!next || member->transmitQueue.front().ready < next->transmitQueue.front().ready) next = member;
    }
    return next;
}

// As a controller retransmits automatically: an acknowledged frame leaves the queue, one that
// nobody acknowledged stays at its head and goes again after the error frame, until the sender
// is bus off, which discards every frame it had waiting.
void VirtualBus::SendHeadLocked(VirtualChannel& sender, bool acknowledged, Clock::time_point end)
{
    std::deque<WaitingFrame>& queue = sender.transmitQueue;
    if (acknowledged) {
        const CanFrame frame = queue.front().frame;
        queue.pop_front();
        DeliverLocked(sender, &frame, 1, end);
    } else {
        FailAttemptLocked(sender);
        queue.front().ready = end;
        if (!sender.errors.BusOff()) return;
        queue.clear();
    }
    sender.transmitRoom.notify_all();
}

// The paced bus: one attempt after the other, each for its length on the bus; an acknowledged
// frame reaches the other nodes when its last bit has passed.
void VirtualBus::RunWire()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        VirtualChannel* sender = NextSenderLocked();
        if (!sender) {
            wireWork_.wait(lock);
            continue;
        }
        const WaitingFrame& next = sender->transmitQueue.front();
        const bool acknowledged = AcknowledgedLocked(*sender);
        const Clock::time_point end =
            std::max(next.ready, busyUntil_) + AttemptDuration(*sender, next.frame, acknowledged);
        if (Clock::now() < end) {
            wireWork_.wait_until(lock, end);
            continue;  // channels may have started, stopped or queued frames meanwhile
        }
        busyUntil_ = end;
        SendHeadLocked(*sender, acknowledged, end);
    }
}

VirtualBus& VirtualBuses::Get(const std::string& name, bool paced)
{
    std::lock_guard lock(mutex_);
    auto& bus = buses_[name];
    if (!bus) bus = std::make_unique<VirtualBus>(paced);
    return *bus;
}

namespace {

std::vector<std::unique_ptr<ControllerChannel>> MakeChannels(const std::vector<VirtualBus*>& channelBuses,
                                                             FilterKind filterKind)
{
    const Clock::time_point opened = Clock::now();
    std::vector<std::unique_ptr<ControllerChannel>> channels;
    for (VirtualBus* bus : channelBuses) {
        channels.push_back(std::make_unique<VirtualChannel>(*bus, opened, filterKind));
    }
    return channels;
}

}  // namespace

VirtualDevice::VirtualDevice(uint32_t devType, uint32_t devIndex, const std::vector<VirtualBus*>& channelBuses,
                             FilterKind filterKind)
    : ControllerDevice(MakeChannels(channelBuses, filterKind)), devType_(devType), devIndex_(devIndex)
{
}

VirtualDevice::~VirtualDevice() { Close(); }

VirtualChannel& VirtualDevice::Channel(uint32_t canIndex)
{
    return static_cast<VirtualChannel&>(ControllerDevice::Channel(canIndex));
}

bool VirtualDevice::Start(uint32_t canIndex)
{
    VirtualChannel& channel = Channel(canIndex);
    std::lock_guard lock(channel.guard);
    if (!channel.initialized) return false;
    if (!channel.started) {
        channel.started = true;
        channel.received.Open();
        channel.bus.JoinLocked(channel);
    }
    return true;
}

bool VirtualDevice::Reset(uint32_t canIndex)
{
    VirtualChannel& channel = Channel(canIndex);
    std::lock_guard lock(channel.guard);
    if (channel.started) {
        channel.started = false;
        channel.bus.LeaveLocked(channel);
    }
    channel.received.Close();
    channel.errors.Clear();
    return true;
}

uint32_t VirtualDevice::Transmit(uint32_t canIndex, const CanFrame* frames, uint32_t count)
{
    VirtualChannel& channel = Channel(canIndex);
    return channel.bus.Transmit(channel, frames, count);
}

bool VirtualDevice::ReadBoardInfo(CanBoardInfo& info)
{
    char serial[sizeof info.serial];
    std::snprintf(serial, sizeof serial, "VCAN%04X%04X", devType_ & 0xFFFFu, devIndex_ & 0xFFFFu);
    info = DescribeBoard(ChannelCount(), serial, "Virtual CAN");
    return true;
}

}  // namespace ferrolink
