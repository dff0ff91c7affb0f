// A program folder with its CCANGlobal, one directly driven virtual device and the channel
// windows' frame links, for the tests of the channel side.
#pragma once

#include "CANGlobal.h"
#include "ChannelEngine.h"
#include "Deadline.h"
#include "TempDir.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

namespace testsupport {

// The frame a channel window belongs to: five tool flags and a window handle of its own.
struct TestFrame {
    std::array<std::atomic<int>, ChannelFrameLink::kToolCount> toolOpen{};
    ChannelFrameLink Link() { return ChannelFrameLink{toolOpen.data(), this}; }
};

class ChannelFixture : public testing::Test {
protected:
    static constexpr int kDevType = 4;

    ChannelFixture() : global(MakeProgramFolder(dir))
    {
        device.name = "Virtual";
        device.devType = kDevType;
        device.channelCount = 4;
        device.pluginFile = "none.so";
    }

    // A new descriptor of channel canIndex of device devIndex, owned by the global object.
    ChannelDescriptor& NewChannel(int devIndex, int canIndex, int devType = kDevType)
    {
        auto descriptor = std::make_unique<ChannelDescriptor>();
        descriptor->device = &device;
        descriptor->channel.devType = devType;
        descriptor->channel.devIndex = devIndex;
        descriptor->channel.canIndex = canIndex;
        global.m_channels.push_back(std::move(descriptor));
        return *global.m_channels.back();
    }

    TempDir dir;
    CCANGlobal global;
    DeviceRecord device;
};

}  // namespace testsupport
