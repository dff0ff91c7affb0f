#include "bus_fixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace ferrolink::testing {
namespace {

using VirtualBusTest = BusFixture;

TEST_F(VirtualBusTest, ReceiveWakesWhenAFrameArrives)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    std::vector<CanFrame> got;
    std::thread receiver([&] { got = ReceiveAll(0, 1, 10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Send(0, 0, Frame(0x42)), 1);
    receiver.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 0x42u);
}

// Stopping the channel, or closing its device, ends a wait that would last a minute.
TEST_F(VirtualBusTest, StoppingWakesAWaitingReceiver)
{
    const std::vector<std::function<void()>> stops = {[this] { lib().ResetCAN(kType, 0, 1); },
                                                      [this] { lib().CloseDevice(kType, 0); }};
    for (const auto& stop : stops) {
        StartChannel(0, 1);
        int32_t result = -1;
        std::thread receiver([&] {
            CanFrame frame{};
            result = lib().Receive(kType, 0, 1, &frame, 1, 60000);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop();
        receiver.join();
        EXPECT_EQ(result, 0);
    }
}

TEST_F(VirtualBusTest, ConcurrentSendersReachAReceiverCompleteAndInOrder)
{
    constexpr uint32_t kSenders = 4;
    constexpr uint32_t kFramesEach = 20000;
    constexpr uint32_t kBatch = 50;
    for (uint32_t can = 0; can < kSenders; ++can) StartChannel(0, can);
    StartChannel(1, 0);

    std::vector<std::thread> senders;
    for (uint32_t can = 0; can < kSenders; ++can) {
        senders.emplace_back([this, can] {
            std::vector<CanFrame> batch(kBatch);
            for (uint32_t sent = 0; sent < kFramesEach; sent += kBatch) {
                for (uint32_t i = 0; i < kBatch; ++i) {
                    batch[i] = Frame(can, {static_cast<uint8_t>((sent + i) >> 8), static_cast<uint8_t>(sent + i)});
                }
                ASSERT_EQ(lib().Transmit(kType, 0, can, batch.data(), kBatch), static_cast<int32_t>(kBatch));
            }
        });
    }
    std::atomic<bool> done{false};
    std::thread observer([&] {
        CanErrorInfo error{};
        CanBoardInfo board{};
        while (!done) {
            lib().ReadErrInfo(kType, 1, 0, &error);
            lib().ReadBoardInfo(kType, 0, &board);
            lib().GetReceiveNum(kType, 1, 0);
        }
    });

    std::vector<uint32_t> next(kSenders, 0);
    uint32_t received = 0;
    std::vector<CanFrame> frames(100);
    for (int idle = 0; received < kSenders * kFramesEach && idle < 50;) {
        if (lib().GetReceiveNum(kType, 1, 0) == 0) std::this_thread::yield();
        const int32_t n = lib().Receive(kType, 1, 0, frames.data(), 100, 100);
        idle = n > 0 ? 0 : idle + 1;
        for (int32_t i = 0; i < n; ++i) {
            const CanFrame& frame = frames[i];
            ASSERT_LT(frame.id, kSenders);
            EXPECT_EQ((frame.data[0] << 8 | frame.data[1]) & 0xFFFF, next[frame.id] & 0xFFFF);
            ++next[frame.id];
            ++received;
        }
    }
    for (auto& sender : senders) sender.join();
    done = true;
    observer.join();
    EXPECT_EQ(received, kSenders * kFramesEach);
}

class PacedBusTest : public BusFixture {
protected:
    void SetUp() override { MakeLibrary("[Virtual]\nPacing=1\n"); }

    std::vector<CanFrame> ReceiveCount(uint32_t index, uint32_t can, std::size_t count)
    {
        std::vector<CanFrame> frames;
        for (int round = 0; round < 100 && frames.size() < count; ++round) {
            const auto more = ReceiveAll(index, can, 100);
            frames.insert(frames.end(), more.begin(), more.end());
        }
        return frames;
    }
};

TEST_F(PacedBusTest, TransmitQueueTakesAThousandFrames)
{
    CanInitConfig slow = Config1M();
    slow.btr0 = 0xBF;  // 5 kbit/s: 27 ms per frame
    slow.btr1 = 0xFF;
    StartChannel(0, 0, slow);
    StartChannel(0, 1, slow);
    std::vector<CanFrame> frames(1500, Frame(0x1, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 1500), 1000);
    ASSERT_EQ(lib().ResetCAN(kType, 0, 0), 1u);  // the waiting frames go with the reset
    ASSERT_EQ(lib().StartCAN(kType, 0, 0), 1u);
    EXPECT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 1000), 1000);
}

TEST_F(PacedBusTest, FramesOfAllSendersShareTheBusInOrderAtItsBitRate)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    StartChannel(0, 2);
    std::vector<CanFrame> first(20, Frame(0x100, {1, 2, 3, 4, 5, 6, 7, 8}));
    std::vector<CanFrame> second(20, Frame(0x200, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(lib().Transmit(kType, 0, 0, first.data(), 20), 20);
    ASSERT_EQ(lib().Transmit(kType, 0, 1, second.data(), 20), 20);

    const auto got = ReceiveCount(0, 2, 40);
    ASSERT_EQ(got.size(), 40u);
    EXPECT_EQ(got[19].id, 0x100u);
    EXPECT_EQ(got[20].id, 0x200u);
    // 135 bit times of 1 us each between consecutive frames: 39 gaps take 5.265 ms.
    EXPECT_GE(got[39].timestamp - got[0].timestamp, 52u);
}

}  // namespace
}  // namespace ferrolink::testing
