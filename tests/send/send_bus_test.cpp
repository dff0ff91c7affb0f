// The send worker on the virtual bus: what one channel sends, the other receives; on the paced
// bus, what the device took is listed and counted, whatever becomes of it on the bus.
#include "Deadline.h"
#include "SendFixture.h"
#include "error_state.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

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
    // listenerBtr1 gives; mode 1 only listens, without acknowledging), on a bus paced or not.
    void StartBus(uint8_t senderMode, uint8_t listenerBtr1 = kBtr1For1M, bool paced = false, uint8_t listenerMode = 0)
    {
        bus = std::make_unique<ferrolink::Library>(
            busDir.write("ferrolink.ini", paced ? "[Virtual]\nPacing=1\n" : "[Virtual]\nPacing=0\n"));
        ASSERT_EQ(bus->OpenDevice(kDevType, 2, 0), 1u);
        const CanInitConfig listener = Config(listenerMode, listenerBtr1);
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

    // The listener's frames as they come off the paced bus, until count have come.
    std::vector<CanFrame> ReceivedOnThePacedBus(std::size_t count)
    {
        std::vector<CanFrame> frames;
        std::vector<CanFrame> batch(1000);
        for (const testsupport::Deadline deadline(testsupport::kWaitLimit);
             frames.size() < count && !deadline.Passed();) {
            const int32_t n = bus->Receive(kDevType, 2, 0, batch.data(), 1000, 100);
            frames.insert(frames.end(), batch.begin(), batch.begin() + std::max(n, 0));
        }
        return frames;
    }

    // Whether the sender reports bus off within a generous time.
    bool SenderGoesBusOff()
    {
        return testsupport::WaitFor(
            [this] {
                CanErrorInfo error{};
                while (bus->ReadErrInfo(kDevType, 2, 1, &error) == 1 && error.code != 0) {
                    if (error.code == ferrolink::kBusOff) return true;
                }
                return false;
            },
            testsupport::kWaitLimit);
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

// A listener at another bit rate acknowledges nothing and flags every attempt, so the sender goes
// bus off after 32 attempts at its first frame and discards the others. The device took all 40
// frames: they are listed and counted. On the bus-off channel a further send lists and counts
// nothing and fails.
TEST_F(SendOnBusTest, ABusOffChannelListsAndCountsOnlyWhatTheDeviceTook)
{
    StartBus(0, kBtr1For500k, /*paced*/ true);
    ASSERT_TRUE(SendToEnd(Job(Request({Frame(0x100)}, 1, 40, 1))));
    EXPECT_EQ(channel.txCount, 40u);
    ASSERT_EQ(ring.GetCount(), 40);
    _TM_OBJ last{};
    ASSERT_TRUE(ring.Get(last, 39));
    EXPECT_EQ(last.frame.id, 0x100u + 39);
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 0);
    ASSERT_TRUE(SenderGoesBusOff());

    view.messages.clear();
    ASSERT_TRUE(SendToEnd(Job(Request({Frame(0x200)}, 5))));
    EXPECT_EQ(channel.txCount, 40u);
    EXPECT_EQ(ring.GetCount(), 40);
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 1);
    EXPECT_EQ(view.Count(WM_SEND_FINISHED), 1);
    EXPECT_TRUE(Received().empty());
}

// Nobody acknowledges: the sender repeats its first frame and its transmit queue stays full. A
// counted send of more frames than the queue holds lists and counts the frames the device took
// and, when no room comes for the next, ends with one failure. A node that then acknowledges
// receives every frame that waited, in order.
TEST_F(SendOnBusTest, ACountedSendThatFindsNoRoomFailsAndCountsWhatTheDeviceTook)
{
    constexpr uint32_t kQueue = ferrolink::VirtualBus::kTransmitCapacity;
    StartBus(0, kBtr1For1M, /*paced*/ true, /*listen only*/ 1);
    ASSERT_TRUE(SendToEnd(Job(Request({Frame(0x100)}, kQueue + 5, 1, 1))));
    EXPECT_EQ(channel.txCount, kQueue);
    ASSERT_EQ(ring.GetCount(), static_cast<int>(kQueue));
    EXPECT_EQ(transmit_seam::CallCount(), static_cast<int>(kQueue) + 1);
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 1);
    EXPECT_EQ(view.Count(WM_SEND_FINISHED), 1);

    ASSERT_EQ(bus->ResetCAN(kDevType, 2, 0), 1u);
    const CanInitConfig acknowledging = Config(0);
    ASSERT_EQ(bus->InitCAN(kDevType, 2, 0, &acknowledging), 1u);
    ASSERT_EQ(bus->StartCAN(kDevType, 2, 0), 1u);
    const std::vector<CanFrame> frames = ReceivedOnThePacedBus(kQueue);
    ASSERT_EQ(frames.size(), kQueue);
    for (uint32_t i = 0; i < kQueue; ++i) ASSERT_EQ(frames[i].id, 0x100u + i) << i;
    EXPECT_TRUE(Received().empty());
}

}  // namespace
