// One opened CAN interface device, as the VCI_ functions address it after VCI_OpenDevice.
// Every method may be called from several threads at once; CAN indexes are checked by the
// caller against ChannelCount.
#pragma once

#include "ferrolink.h"

#include <cstdint>

namespace ferrolink {

class Device {
public:
    virtual ~Device() = default;

    virtual uint32_t ChannelCount() const = 0;
    virtual bool Init(uint32_t canIndex, const CanInitConfig& config) = 0;
    virtual bool Start(uint32_t canIndex) = 0;
    virtual bool Reset(uint32_t canIndex) = 0;
    virtual uint32_t ReceiveNum(uint32_t canIndex) = 0;
    virtual uint32_t Receive(uint32_t canIndex, CanFrame* frames, uint32_t capacity, int32_t waitMs) = 0;
    virtual uint32_t Transmit(uint32_t canIndex, const CanFrame* frames, uint32_t count) = 0;
    virtual bool ReadBoardInfo(CanBoardInfo& info) = 0;
    virtual bool ReadErrInfo(uint32_t canIndex, CanErrorInfo& error) = 0;
    virtual bool SetReference(uint32_t canIndex, uint32_t refType, void* data) = 0;
    // Stops every channel and wakes every waiting reader; the device is closed afterwards.
    virtual void Close() = 0;
};

}  // namespace ferrolink
