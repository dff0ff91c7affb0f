// The virtual CAN device that the tool tests open their windows on: its started channels hear
// each other on one bus, as the controllers of one wire do.
#pragma once

#include "ferrolink.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace testsupport {

inline constexpr uint32_t kDeviceType = 4;
inline constexpr uint32_t kDeviceIndex = 0;

// Timing register 1 (with timing register 0 at 0) of the bit rates the tests use.
enum Btr1 : uint8_t { kBtr1For1M = 0x14, kBtr1For500k = 0x1C };

// The device, open while the object lives.
class OpenDevice {
public:
    OpenDevice() { EXPECT_EQ(VCI_OpenDevice(kDeviceType, kDeviceIndex, 0), 1u); }
    ~OpenDevice() { VCI_CloseDevice(kDeviceType, kDeviceIndex); }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
};

// Starts the channel at 1 Mbit/s (or the rate btr1 gives), accepting every frame; mode 1
// listens only.
inline void StartChannel(uint32_t canIndex, uint8_t mode = 0, uint8_t btr1 = kBtr1For1M)
{
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = btr1;
    config.mode = mode;
    ASSERT_EQ(VCI_InitCAN(kDeviceType, kDeviceIndex, canIndex, &config), 1u);
    ASSERT_EQ(VCI_StartCAN(kDeviceType, kDeviceIndex, canIndex), 1u);
}

}  // namespace testsupport
