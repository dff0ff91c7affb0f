// The send worker on the virtual bus: what one channel sends, the other receives.
#include "SendFixture.h"

#include <memory>

namespace {

using namespace sendtest;

constexpr uint8_t kBtr1For1M = 0x14;
constexpr uint8_t kBtr1For500k = 0x1C;

CanInitConfig Config(uint8_t mode, uint8_t btr1 = kBtr1For1M)
{
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = btr1;
    config.mode = mode;
    return config;
}

class SendOnBusTest : public SendFixture {
protected:
    // Channel 1 of device 2 sends (in mode), channel 0 of device 2 listens (at the timing
    // listenerBtr1 gives).
    void StartBus(uint8_t senderMode, uint8_t listenerBtr1 = kBtr1For1M)
    {
        bus = std::make_unique<ferrolink::Library>(busDir.write("ferrolink.ini", "[Virtual]\nPacing=0\n"));
        ASSERT_EQ(bus->OpenDevice(kDevType, 2, 0), 1u);
        const CanInitConfig listener = Config(0, listenerBtr1);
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

// A listener at another bit rate acknowledges nothing and flags every frame, so the sender
// goes bus off after 32 frames: only those are listed and counted, the send fails, and on the
// bus-off channel a further send lists and counts nothing.
TEST_F(SendOnBusTest, ABusOffChannelListsAndCountsOnlyWhatReachedTheBus)
{
    StartBus(0, kBtr1For500k);
    ASSERT_TRUE(SendToEnd(Job(Request({Frame(0x100)}, 1, 40, 1))));
    EXPECT_EQ(channel.txCount, 32u);
    ASSERT_EQ(ring.GetCount(), 32);
    _TM_OBJ last{};
    ASSERT_TRUE(ring.Get(last, 31));
    EXPECT_EQ(last.frame.id, 0x100u + 31);
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 1);

    view.messages.clear();
    ASSERT_TRUE(SendToEnd(Job(Request({Frame(0x200)}, 5))));
    EXPECT_EQ(channel.txCount, 32u);
    EXPECT_EQ(ring.GetCount(), 32);
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 1);
    EXPECT_EQ(view.Count(WM_SEND_FINISHED), 1);
}

}  // namespace
