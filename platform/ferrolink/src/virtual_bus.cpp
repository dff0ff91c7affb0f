#include "virtual_bus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ferrolink {
namespace {

constexpr uint32_t kStandardIdMask = 0x7FF;
constexpr uint32_t kExtendedIdMask = 0x1FFFFFFF;

bool SelfReception(const CanFrame& frame) { return frame.sendType == 2 || frame.sendType == 3; }

// The frame as the wire carries it: identifier cut to its format, at most 8 data bytes and
// nothing in the bytes the frame does not carry.
CanFrame OnTheWire(const CanFrame& sent)
{
    CanFrame frame{};
    frame.isExtended = sent.isExtended ? 1 : 0;
    frame.isRemote = sent.isRemote ? 1 : 0;
    frame.id = sent.id & (frame.isExtended ? kExtendedIdMask : kStandardIdMask);
    frame.sendType = sent.sendType;
    frame.dataLen = std::min<uint8_t>(sent.dataLen, 8);
    if (!frame.isRemote) std::memcpy(frame.data, sent.data, frame.dataLen);
    return frame;
}

Clock::duration FrameDuration(const CanFrame& frame, uint32_t bitRate)
{
    const auto nanoseconds = uint64_t{FrameBits(frame)} * 1000000000u / bitRate;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds));
}

uint32_t TimestampSince(Clock::time_point start, Clock::time_point at)
{
    using Tenths = std::chrono::duration<int64_t, std::ratio<1, 10000>>;
    return static_cast<uint32_t>(std::chrono::duration_cast<Tenths>(at - start).count());
}

void ReceiveLocked(VirtualChannel& node, CanFrame frame, Clock::time_point at)
{
    node.errors.ReceiveSucceeded();
    if (!node.filter.Accepts(frame) || !node.appliedRanges.Accepts(frame)) return;
    frame.hasTimestamp = 1;
    frame.timestamp = TimestampSince(node.deviceOpened, at);
    if (node.received.Push(frame) == FrameQueue::PushResult::Overflow) {
        node.errors.Report(kFifoOverflow);
    }
}

}  // namespace

uint32_t BitRateFromTiming(uint8_t btr0, uint8_t btr1)
{
    const uint32_t prescaler = 2 * ((btr0 & 0x3Fu) + 1);
    const uint32_t quantaPerBit = 1 + ((btr1 & 0x0Fu) + 1) + (((btr1 >> 4) & 0x07u) + 1);
    return static_cast<uint32_t>(std::lround(16000000.0 / (prescaler * quantaPerBit)));
}

uint32_t FrameBits(const CanFrame& frame)
{
    // Start of frame to the end of the CRC sequence: the part that is bit-stuffed.
    const uint32_t header = frame.isExtended ? 54 : 34;
    const uint32_t dataBits = frame.isRemote ? 0 : 8u * std::min<uint8_t>(frame.dataLen, 8);
    const uint32_t stuffed = header + dataBits;
    const uint32_t stuffBits = (stuffed - 1) / 4;
    const uint32_t trailer = 13;  // CRC delimiter, ACK slot and delimiter, end of frame, intermission
    return stuffed + stuffBits + trailer;
}

VirtualChannel::VirtualChannel(VirtualBus& bus, Clock::time_point deviceOpened)
    : bus(bus), deviceOpened(deviceOpened)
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
    std::erase_if(waiting_, [&](const QueuedFrame& queued) { return queued.sender == &channel; });
    channel.framesOnWire = 0;
}

uint32_t VirtualBus::Transmit(VirtualChannel& sender, const CanFrame* frames, uint32_t count)
{
    std::unique_lock lock(mutex_);
    if (!sender.started || sender.listenOnly) return 0;
    const Clock::time_point now = Clock::now();
    uint32_t taken = 0;
    if (!paced_) {
        for (; taken < count && !sender.errors.BusOff(); ++taken) DeliverLocked(sender, frames[taken], now);
        return taken;
    }
    if (sender.errors.BusOff()) return 0;
    taken = std::min(count, kTransmitCapacity - sender.framesOnWire);
    for (uint32_t i = 0; i < taken; ++i) waiting_.push_back({&sender, frames[i], now});
    sender.framesOnWire += taken;
    lock.unlock();
    if (taken > 0) wireWork_.notify_one();
    return taken;
}

// A frame reaches the end of its transmission: the other nodes at the sender's bit rate
// acknowledge it unless they only listen; nodes at another bit rate see a bus error.
void VirtualBus::DeliverLocked(VirtualChannel& sender, const CanFrame& sent, Clock::time_point at)
{
    bool acknowledged = false;
    for (VirtualChannel* node : members_) {
        if (node == &sender) continue;
        if (node->bitRate != sender.bitRate) {
            node->errors.ReceiveError(kEccStuffError);
        } else if (!node->listenOnly) {
            acknowledged = true;
        }
    }
    if (!acknowledged) {
        sender.errors.TransmitError(kEccAckError);
        return;
    }
    sender.errors.TransmitSucceeded();
    const CanFrame frame = OnTheWire(sent);
    for (VirtualChannel* node : members_) {
        const bool hears = node == &sender ? SelfReception(frame) : node->bitRate == sender.bitRate;
        if (hears) ReceiveLocked(*node, frame, at);
    }
}

// The paced bus: frames leave in order of transmission, each after the previous one, and
// reach the other nodes when their last bit has passed.
void VirtualBus::RunWire()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiting_.empty()) {
            wireWork_.wait(lock);
            continue;
        }
        const QueuedFrame& next = waiting_.front();
        const Clock::time_point end =
            std::max(next.queued, busyUntil_) + FrameDuration(next.frame, next.sender->bitRate);
        if (Clock::now() < end) {
            wireWork_.wait_until(lock, end);
            continue;  // the first frame may have left with its sender meanwhile
        }
        VirtualChannel& sender = *next.sender;
        const CanFrame frame = next.frame;
        waiting_.pop_front();
        --sender.framesOnWire;
        busyUntil_ = end;
        if (!sender.errors.BusOff()) DeliverLocked(sender, frame, end);
    }
}

VirtualBus& VirtualBuses::Get(const std::string& name, bool paced)
{
    std::lock_guard lock(mutex_);
    auto& bus = buses_[name];
    if (!bus) bus = std::make_unique<VirtualBus>(paced);
    return *bus;
}

VirtualDevice::VirtualDevice(uint32_t devType, uint32_t devIndex,
                             const std::vector<VirtualBus*>& channelBuses)
    : devType_(devType), devIndex_(devIndex)
{
    const Clock::time_point opened = Clock::now();
    for (VirtualBus* bus : channelBuses) channels_.push_back(std::make_unique<VirtualChannel>(*bus, opened));
}

VirtualDevice::~VirtualDevice() { Close(); }

uint32_t VirtualDevice::ChannelCount() const { return static_cast<uint32_t>(channels_.size()); }

bool VirtualDevice::Init(uint32_t canIndex, const CanInitConfig& config)
{
    VirtualChannel& channel = *channels_[canIndex];
    if (config.mode > 1) return false;
    std::lock_guard lock(channel.bus.Mutex());
    if (channel.started) return false;
    channel.bitRate = channel.referenceBitRate ? channel.referenceBitRate
                                               : BitRateFromTiming(config.btr0, config.btr1);
    channel.listenOnly = config.mode == 1;
    channel.filter = AcceptanceFilter(config.accCode, config.accMask, config.filterMode);
    channel.initialized = true;
    channel.errors.Clear();
    return true;
}

bool VirtualDevice::Start(uint32_t canIndex)
{
    VirtualChannel& channel = *channels_[canIndex];
    std::lock_guard lock(channel.bus.Mutex());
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
    VirtualChannel& channel = *channels_[canIndex];
    std::lock_guard lock(channel.bus.Mutex());
    if (channel.started) {
        channel.started = false;
        channel.bus.LeaveLocked(channel);
    }
    channel.received.Close();
    channel.errors.Clear();
    return true;
}

uint32_t VirtualDevice::ReceiveNum(uint32_t canIndex)
{
    return static_cast<uint32_t>(channels_[canIndex]->received.Size());
}

uint32_t VirtualDevice::Receive(uint32_t canIndex, CanFrame* frames, uint32_t capacity, int32_t waitMs)
{
    const auto wait = std::chrono::milliseconds(std::max(waitMs, 0));
    return static_cast<uint32_t>(channels_[canIndex]->received.Pop(frames, capacity, wait));
}

uint32_t VirtualDevice::Transmit(uint32_t canIndex, const CanFrame* frames, uint32_t count)
{
    VirtualChannel& channel = *channels_[canIndex];
    return channel.bus.Transmit(channel, frames, count);
}

bool VirtualDevice::ReadBoardInfo(CanBoardInfo& info)
{
    info = CanBoardInfo{};
    info.hwVersion = 0x0100;
    info.fwVersion = 0x0100;
    info.driverVersion = 0x0100;
    info.libVersion = 0x0100;
    info.canCount = static_cast<uint8_t>(channels_.size());
    std::snprintf(info.serial, sizeof info.serial, "VCAN%04X%04X", devType_ & 0xFFFFu, devIndex_ & 0xFFFFu);
    std::snprintf(info.hwType, sizeof info.hwType, "Virtual CAN");
    return true;
}

bool VirtualDevice::ReadErrInfo(uint32_t canIndex, CanErrorInfo& error)
{
    error = channels_[canIndex]->errors.Take();
    return true;
}

bool VirtualDevice::SetReference(uint32_t canIndex, uint32_t refType, void* data)
{
    VirtualChannel& channel = *channels_[canIndex];
    switch (refType) {
    case 0: {
        if (!data) return false;
        uint32_t bitRate = 0;
        std::memcpy(&bitRate, data, sizeof bitRate);
        if (bitRate == 0) return false;
        std::lock_guard lock(channel.bus.Mutex());
        channel.referenceBitRate = bitRate;
        return true;
    }
    case 3:
    case 4:
        return true;
    case 7: {
        if (!data) return false;
        CanFilterRecord range{};
        std::memcpy(&range, data, sizeof range);
        std::lock_guard lock(channel.bus.Mutex());
        channel.collectedRanges.Add(range);
        return true;
    }
    case 8:
    case 10:
        // The list belongs to the device: both act on every channel.
        for (const auto& each : channels_) {
            std::lock_guard lock(each->bus.Mutex());
            if (refType == 10) each->collectedRanges.Clear();
            each->appliedRanges = each->collectedRanges;
        }
        return true;
    default:
        return false;
    }
}

void VirtualDevice::Close()
{
    for (uint32_t canIndex = 0; canIndex < channels_.size(); ++canIndex) Reset(canIndex);
}

}  // namespace ferrolink
