// One virtual device on one bus for the file-sender tests: the sender transmits on channel 0
// (or 2), channel 1 receives.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "PellixFiles.h"
#include "VirtualDevice.h"
#include "ferrolink.h"

namespace pellixtest {

using testsupport::kBtr1For500k;
using testsupport::kDeviceIndex;
using testsupport::kDeviceType;
using testsupport::OpenDevice;
using testsupport::StartChannel;

inline constexpr uint32_t kSender = 0;
inline constexpr uint32_t kReceiver = 1;
inline constexpr uint32_t kSecondSender = 2;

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
