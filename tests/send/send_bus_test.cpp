// The send worker on the virtual bus: what one channel sends, the other receives.
#include "SendFixture.h"

#include <memory>

namespace {

using namespace sendtest;

CanInitConfig Config(uint8_t mode)
{
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = 0x14;  // 1000 kbit/s
    config.mode = mode;
    return config;
}

class SendOnBusTest : public SendFixture {
protected:
    // Channel 1 of device 2 sends (in mode), channel 0 of device 2 listens.
    void StartBus(uint8_t senderMode)
    {
        bus = std::make_unique<ferrolink::Library>(busDir.write("ferrolink.ini", "[Virtual]\nPacing=0\n"));
        ASSERT_EQ(bus->OpenDevice(kDevType, 2, 0), 1u);
        const CanInitConfig listener = Config(0);
        const CanInitConfig sending = Config(senderMode);
        ASSERT_EQ(bus->InitCAN(kDevType, 2, 0, &listener), 1u);
        ASSERT_EQ(bus->InitCAN(kDevType, 2, 1, &sending), 1u);
        ASSERT_EQ(bus->StartCAN(kDevType, 2, 0), 1u);
        ASSERT_EQ(bus->StartCAN(kDevType, 2, 1), 1u);
        transmit_seam::UseBus(bus.get());
    }

    std::vector<CanFrame> Received()
    {
        std::vector<CanFrame> frames(1000);
        const int32_t n = bus->Receive(kDevType, 2, 0, frames.data(), 1000, 0);
        frames.resize(static_cast<std::size_t>(std::max(n, 0)));
        return frames;
    }

    void TearDown() override
    {
        transmit_seam::UseBus(nullptr);
        sender.Stop();
    }

    testsupport::TempDir busDir;
    std::unique_ptr<ferrolink::Library> bus;
};

TEST_F(SendOnBusTest, TheOtherChannelReceivesWhatWasSent)
{
    StartBus(0);
    ASSERT_TRUE(SendToEnd(Job(Request({Frame(0x7FE)}, 2, 3, 1))));
    const std::vector<CanFrame> frames = Received();
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].id, (0x7FE + i) & 0x7FF) << i;
    EXPECT_EQ(channel.txCount, 6u);
    EXPECT_EQ(ring.GetCount(), 6);
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 0);
}

TEST_F(SendOnBusTest, AListenOnlyChannelRefusesAndTheSendFails)
{
    StartBus(1);
    ASSERT_TRUE(SendToEnd(Job(Request({Frame(0x10)}, -1))));
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 1);
    EXPECT_EQ(view.Count(WM_SEND_FINISHED), 1);
    EXPECT_EQ(transmit_seam::CallCount(), 1);
    EXPECT_TRUE(Received().empty());
}

}  // namespace
