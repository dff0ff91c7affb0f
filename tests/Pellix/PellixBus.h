// One virtual device on one bus for the file-sender tests: the sender transmits on channel 0
// (or 2), channel 1 receives.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "PellixFiles.h"
#include "ferrolink.h"

namespace pellixtest {

inline constexpr uint32_t kDeviceType = 4;
inline constexpr uint32_t kDeviceIndex = 0;
inline constexpr uint32_t kSender = 0;
inline constexpr uint32_t kReceiver = 1;
inline constexpr uint32_t kSecondSender = 2;

// The device, open while the object lives.
class OpenDevice {
public:
    OpenDevice() { EXPECT_EQ(VCI_OpenDevice(kDeviceType, kDeviceIndex, 0), 1u); }
    ~OpenDevice() { VCI_CloseDevice(kDeviceType, kDeviceIndex); }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
};

// Timing register 1 (with timing register 0 at 0) of the bit rates the tests use.
inline constexpr uint8_t kBtr1For1M = 0x14;
inline constexpr uint8_t kBtr1For500k = 0x1C;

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

// The frames waiting at the channel, waiting up to waitMs for the first.
inline std::vector<CanFrame> Received(uint32_t canIndex = kReceiver, int32_t waitMs = 0)
{
    std::vector<CanFrame> frames(100000);
    const int32_t n = VCI_Receive(kDeviceType, kDeviceIndex, canIndex, frames.data(),
                                  static_cast<uint32_t>(frames.size()), waitMs);
    frames.resize(n > 0 ? n : 0);
    return frames;
}

inline void ExpectSameOnTheWire(const std::vector<CanFrame>& received, const std::vector<CanFrame>& sent)
{
    ASSERT_EQ(received.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(SameOnTheWire(received[i], sent[i]))
            << "frame " << i << ": received " << testing::PrintToString(received[i]) << ", sent "
            << testing::PrintToString(sent[i]);
    }
}

}  // namespace pellixtest
