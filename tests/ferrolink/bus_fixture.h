// A library on a ferrolink.ini of the test's own, with helpers to open and start channels.
#pragma once

#include "TempDir.h"
#include "library.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ferrolink::testing {

// The device type every helper uses by default, so an ini section [Type4] is the one that
// configures it.
constexpr uint32_t kType = 4;

inline CanInitConfig Config1M(uint8_t mode = 0)
{
    // Timing 0x00/0x14 is 1 Mbit/s by the BitRateFromTiming table; mode is passed through, and the
    // tests use 1 for a listen-only node.
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr0 = 0x00;
    config.btr1 = 0x14;
    config.mode = mode;
    return config;
}

inline CanFrame Frame(uint32_t id, std::vector<uint8_t> data = {}, uint8_t sendType = 0)
{
    // Every other field stays zeroed, so the frame is a standard data frame, and Frame(id) alone
    // gives a zero-length one.
    CanFrame frame{};
    frame.id = id;
    frame.sendType = sendType;
    frame.dataLen = static_cast<uint8_t>(data.size());
    for (std::size_t i = 0; i < data.size() && i < 8; ++i) frame.data[i] = data[i];
    return frame;
}

class BusFixture : public ::testing::Test {
protected:
    // ini: the body of ferrolink.ini; pacing is off unless the test's ini says otherwise.
    void MakeLibrary(const std::string& ini = "[Virtual]\nPacing=0\n")
    {
        library_ = std::make_unique<Library>(dir_.write("ferrolink.ini", ini));
    }

    Library& lib()
    {
        // Built lazily with the default ini, so a test needing another ini must call MakeLibrary
        // before its first lib() call, as BadSectionTest does in SetUp.
        if (!library_) MakeLibrary();
        return *library_;
    }

    // Opens the device when needed, then initialises and starts one channel.
    void StartChannel(uint32_t index, uint32_t can, const CanInitConfig& config = Config1M(),
                      uint32_t type = kType)
    {
        // The result is not checked, so starting a second channel on a device that is already open
        // goes on to InitCAN.
        lib().OpenDevice(type, index, 0);
        // A failed ASSERT here returns only from this helper; the calling test keeps running.
        ASSERT_EQ(lib().InitCAN(type, index, can, &config), 1u);
        ASSERT_EQ(lib().StartCAN(type, index, can), 1u);
    }

    int32_t Send(uint32_t index, uint32_t can, const CanFrame& frame)
    {
        return lib().Transmit(kType, index, can, &frame, 1);
    }

    std::vector<CanFrame> ReceiveAll(uint32_t index, uint32_t can, int32_t waitMs = 0)
    {
        std::vector<CanFrame> frames(1000);
        // At most 1000 frames come back from one call, and a negative result counts as none.
        const int32_t n = lib().Receive(kType, index, can, frames.data(), 1000, waitMs);
        frames.resize(n > 0 ? n : 0);
        return frames;
    }

    std::vector<CanErrorInfo> ReadErrors(uint32_t index, uint32_t can)
    {
        std::vector<CanErrorInfo> records;
        CanErrorInfo record{};
        while (lib().ReadErrInfo(kType, index, can, &record) == 1 && record.code != 0) records.push_back(record);
        return records;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<Library> library_;
};

}  // namespace ferrolink::testing
