/*
 * Keeps each channel's controller state and serves the VCI_ calls common to every back-end. Init
 * stores the bit rate, mode and code/mask filter. SetReference collects ranges per channel and
 * applies them device-wide. ReceiveLocked filters frames, timestamps them and queues them in
 * stack-sized chunks, reporting queue overflow into the channel's error state.
 */
#include "controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ferrolink {
namespace {

constexpr uint32_t kStandardIdMask = 0x7FF;
constexpr uint32_t kExtendedIdMask = 0x1FFFFFFF;

uint32_t TimestampSince(Clock::time_point start, Clock::time_point at)
{
    using Tenths = std::chrono::duration<int64_t, std::ratio<1, 10000>>;
    // Counts in units of 0.1 ms since the device opened; the conversion to uint32_t wraps after
    // about 119 hours.
    return static_cast<uint32_t>(std::chrono::duration_cast<Tenths>(at - start).count());
}

}  // namespace

uint32_t BitRateFromTiming(uint8_t btr0, uint8_t btr1)
{
    // Example: btr0 0x00 and btr1 0x1C give a prescaler of 2 and 1 + 13 + 2 = 16 quanta per bit,
    // so 16000000 / 32 = 500000 bit/s.
    const uint32_t prescaler = 2 * ((btr0 & 0x3Fu) + 1);
    const uint32_t quantaPerBit = 1 + ((btr1 & 0x0Fu) + 1) + (((btr1 >> 4) & 0x07u) + 1);
    return static_cast<uint32_t>(std::lround(16000000.0 / (prescaler * quantaPerBit)));
}

CanFrame OnTheWire(const CanFrame& sent)
{
    CanFrame frame{};
    frame.isExtended = sent.isExtended ? 1 : 0;
    frame.isRemote = sent.isRemote ? 1 : 0;
    frame.id = sent.id & (frame.isExtended ? kExtendedIdMask : kStandardIdMask);
    frame.sendType = sent.sendType;
    // At most 8 bytes are copied. Remote frames get none, and bytes beyond dataLen stay zero from
    // the value initialisation.
    frame.dataLen = std::min<uint8_t>(sent.dataLen, 8);
    if (!frame.isRemote) std::memcpy(frame.data, sent.data, frame.dataLen);
    return frame;
}

CanBoardInfo DescribeBoard(uint32_t channelCount, const std::string& serial, const std::string& hwType)
{
    CanBoardInfo info{};
    info.hwVersion = 0x0100;
    info.fwVersion = 0x0100;
    info.driverVersion = 0x0100;
    info.libVersion = 0x0100;
    // The count is cut to 8 bits.
    info.canCount = static_cast<uint8_t>(channelCount);
    // snprintf cuts a text that is too long and always ends the field with a terminating zero.
    std::snprintf(info.serial, sizeof info.serial, "%s", serial.c_str());
    std::snprintf(info.hwType, sizeof info.hwType, "%s", hwType.c_str());
    return info;
}

ControllerChannel::ControllerChannel(std::mutex& guard, Clock::time_point deviceOpened, FilterKind filterKind)
    : guard(guard), deviceOpened(deviceOpened), filterKind(filterKind)
{
}

bool ControllerChannel::AcceptsLocked(const CanFrame& frame) const
{
    return filterKind == FilterKind::Ranges ? appliedRanges.Accepts(frame) : filter.Accepts(frame);
}

void ControllerChannel::ReceiveLocked(const CanFrame* frames, uint32_t count, Clock::time_point at)
{
    if (count == 0) return;
    // Every delivered frame lowers the receive error counter, including frames that the filter
    // then rejects.
    errors.ReceiveSucceeded(count);
    // One timestamp serves the whole batch.
    const uint32_t timestamp = TimestampSince(deviceOpened, at);
    CanFrame accepted[kChunk];
    uint32_t kept = 0;
    // Flushes the stack buffer. Only the first overflow since a read reports kFifoOverflow,
    // because repeats return OverflowAgain.
    auto store = [&] {
        if (kept > 0 && received.Push(accepted, kept) == FrameQueue::PushResult::Overflow) {
            errors.Report(kFifoOverflow);
        }
        kept = 0;
    };
    for (uint32_t i = 0; i < count; ++i) {
        if (!AcceptsLocked(frames[i])) continue;
        CanFrame& frame = accepted[kept] = frames[i];
        frame.hasTimestamp = 1;
        frame.timestamp = timestamp;
        // Flushing at kChunk keeps the stack array from overrunning.
        if (++kept == kChunk) store();
    }
    store();
}

ControllerDevice::ControllerDevice(std::vector<std::unique_ptr<ControllerChannel>> channels)
    : channels_(std::move(channels))
{
}

uint32_t ControllerDevice::ChannelCount() const { return static_cast<uint32_t>(channels_.size()); }

bool ControllerDevice::Init(uint32_t canIndex, const CanInitConfig& config)
{
    ControllerChannel& channel = Channel(canIndex);
    if (config.mode > 1) return false;
    std::lock_guard lock(channel.guard);
    // A started channel cannot be reinitialised.
    if (channel.started) return false;
    // A bit rate given by reference type 0 overrides the timing registers.
    channel.bitRate = channel.referenceBitRate ? channel.referenceBitRate
                                               : BitRateFromTiming(config.btr0, config.btr1);
    channel.listenOnly = config.mode == 1;
    channel.filter = AcceptanceFilter(config.accCode, config.accMask, config.filterMode);
    channel.initialized = true;
    channel.errors.Clear();
    return true;
}

uint32_t ControllerDevice::ReceiveNum(uint32_t canIndex)
{
    return static_cast<uint32_t>(Channel(canIndex).received.Size());
}

uint32_t ControllerDevice::Receive(uint32_t canIndex, CanFrame* frames, uint32_t capacity, int32_t waitMs)
{
    // A negative wait is treated as 0, so the call returns at once.
    const auto wait = std::chrono::milliseconds(std::max(waitMs, 0));
    return static_cast<uint32_t>(Channel(canIndex).received.Pop(frames, capacity, wait));
}

bool ControllerDevice::ReadErrInfo(uint32_t canIndex, CanErrorInfo& error)
{
    // Always succeeds; code 0 means no record was pending.
    error = Channel(canIndex).errors.Take();
    return true;
}

bool ControllerDevice::SetReference(uint32_t canIndex, uint32_t refType, void* data)
{
    ControllerChannel& channel = Channel(canIndex);
    switch (refType) {
    case 0: {
        if (!data) return false;
        uint32_t bitRate = 0;
        // memcpy reads the value without needing data to be aligned.
        std::memcpy(&bitRate, data, sizeof bitRate);
        if (bitRate == 0) return false;
        std::lock_guard lock(channel.guard);
        channel.referenceBitRate = bitRate;
        return true;
    }
    case 3:
    case 4:
        // Types 3 and 4 succeed without any effect.
        return true;
    case 7: {
        if (!data) return false;
        CanFilterRecord range{};
        std::memcpy(&range, data, sizeof range);
        std::lock_guard lock(channel.guard);
        // Fails once the channel's list is full.
        return channel.collectedRanges.Add(range);
    }
    case 8:
    case 10:
        // The list belongs to the device: both act on every channel.
        for (const auto& each : channels_) {
            std::lock_guard lock(each->guard);
            if (refType == 10) each->collectedRanges.Clear();
            each->appliedRanges = each->collectedRanges;
        }
        return true;
    default:
        return false;
    }
}

void ControllerDevice::Close()
{
    for (uint32_t canIndex = 0; canIndex < ChannelCount(); ++canIndex) Reset(canIndex);
}

}  // namespace ferrolink
