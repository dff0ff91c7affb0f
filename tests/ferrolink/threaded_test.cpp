#include "Deadline.h"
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
    std::thread receiver([&] { got = ReceiveAll(0, 1, static_cast<int32_t>(testsupport::kWaitLimit.count())); });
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
    for (const testsupport::Deadline deadline(testsupport::kWaitLimit);
         received < kSenders * kFramesEach && !deadline.Passed();) {
        if (lib().GetReceiveNum(kType, 1, 0) == 0) std::this_thread::yield();
        const int32_t n = lib().Receive(kType, 1, 0, frames.data(), 100, 100);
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
        for (const testsupport::Deadline deadline(testsupport::kWaitLimit);
             frames.size() < count && !deadline.Passed();) {
            const auto more = ReceiveAll(index, can, 100);
            frames.insert(frames.end(), more.begin(), more.end());
        }
        return frames;
    }

    // Starts a channel whose bit rate comes by reference type 0, as the device plug-in sets it.
    void StartChannelAt(uint32_t index, uint32_t can, uint32_t bitRate)
    {
        lib().OpenDevice(kType, index, 0);
        ASSERT_EQ(lib().SetReference(kType, index, can, 0, &bitRate), 1u);
        StartChannel(index, can);
    }
};

// 8-byte frames numbered in their first two data bytes.
std::vector<CanFrame> Numbered(uint32_t id, uint32_t first, uint32_t count)
{
    std::vector<CanFrame> frames;
    for (uint32_t n = first; n < first + count; ++n) {
        frames.push_back(Frame(id, {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 3, 4, 5, 6, 7,
                                    static_cast<uint8_t>(n * 37)}));
    }
    return frames;
}

uint32_t NumberOf(const CanFrame& frame) { return uint32_t{frame.data[0]} << 8 | frame.data[1]; }

TEST_F(PacedBusTest, TransmitWaitsForRoomInsteadOfTakingFewerFrames)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    const std::vector<CanFrame> frames = Numbered(0x1, 0, 1500);  // half again the transmit queue
    EXPECT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 1500), 1500);
    const auto got = ReceiveCount(0, 1, 1500);
    ASSERT_EQ(got.size(), 1500u);
    for (uint32_t n = 0; n < 1500; ++n) ASSERT_EQ(NumberOf(got[n]), n);
}

// The channel stops sending while the transmission waits: it ends with the frames it took.
TEST_F(PacedBusTest, WaitingTransmitEndsWhenTheChannelCannotSend)
{
    const std::vector<CanFrame> frames = Numbered(0x1, 0, 1500);
    StartChannelAt(0, 0, 5000);  // 25 ms a frame
    StartChannel(0, 1);
    int32_t taken = -1;
    std::thread sender([&] { taken = lib().Transmit(kType, 0, 0, frames.data(), 1500); });
    // The first frame's error (nobody at its bit rate acknowledges it) shows that the
    // transmission has filled the transmit queue and waits for room.
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            CanErrorInfo error{};
            return lib().ReadErrInfo(kType, 0, 0, &error) == 1 && error.code != 0;
        },
        testsupport::kWaitLimit));
    ASSERT_EQ(lib().ResetCAN(kType, 0, 0), 1u);
    sender.join();
    EXPECT_GE(taken, 1000);
    EXPECT_LT(taken, 1500);

    // Nobody acknowledges and a node at another bit rate flags every frame: bus off after 32
    // frames, each of which made room for one more.
    ASSERT_EQ(lib().CloseDevice(kType, 0), 1u);
    StartChannel(1, 0);
    StartChannelAt(1, 1, 500000);
    const int32_t beforeBusOff = lib().Transmit(kType, 1, 0, frames.data(), 1500);
    EXPECT_GE(beforeBusOff, 1000);
    EXPECT_LE(beforeBusOff, 1032);
    EXPECT_EQ(lib().Transmit(kType, 1, 0, frames.data(), 1), 0);
}

TEST_F(PacedBusTest, TransmitGivesUpAfterASecondWithoutRoom)
{
    StartChannelAt(0, 0, 10);  // a frame lasts over ten seconds
    StartChannelAt(0, 1, 10);
    const std::vector<CanFrame> frames = Numbered(0x1, 0, 1001);
    EXPECT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 1001), 1000);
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
    // 122 and 121 bit times of 1 us: the 39 frames after the first take 4.738 ms.
    EXPECT_GE(got[39].timestamp - got[0].timestamp, 47u);
}

// Four senders offer twice what a 1 Mbit/s bus carries: every transmission completes, and the
// receiver gets every frame, each sender's in order, no faster than the bus allows.
TEST_F(PacedBusTest, SendersAtTwiceTheBusRateAllCompleteInOrder)
{
    constexpr uint32_t kSenders = 4;
    constexpr uint32_t kFramesEach = 3000;
    constexpr uint32_t kBatch = 10;
    constexpr uint32_t kOfferedPerSecond = 2 * 9009;  // twice the fastest 8-byte frames
    constexpr auto kBatchPeriod = std::chrono::microseconds(kBatch * 1000000 * kSenders / kOfferedPerSecond);
    for (uint32_t can = 0; can < kSenders; ++can) StartChannel(0, can);
    StartChannel(1, 0);

    std::vector<std::thread> senders;
    std::vector<uint32_t> taken(kSenders, 0);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t can = 0; can < kSenders; ++can) {
        senders.emplace_back([&, can] {
            for (uint32_t sent = 0; sent < kFramesEach; sent += kBatch) {
                std::this_thread::sleep_until(start + kBatchPeriod * (sent / kBatch));
                const auto batch = Numbered(can, sent, kBatch);
                taken[can] += static_cast<uint32_t>(lib().Transmit(kType, 0, can, batch.data(), kBatch));
            }
        });
    }
    const auto got = ReceiveCount(1, 0, kSenders * kFramesEach);
    for (auto& sender : senders) sender.join();

    EXPECT_EQ(taken, std::vector<uint32_t>(kSenders, kFramesEach));
    ASSERT_EQ(got.size(), kSenders * kFramesEach);
    std::vector<uint32_t> next(kSenders, 0);
    for (const CanFrame& frame : got) {
        ASSERT_LT(frame.id, kSenders);
        ASSERT_EQ(NumberOf(frame), next[frame.id]++) << "sender " << frame.id;
    }
    // No 8-byte standard frame is shorter than 111 us at 1 Mbit/s; timestamps count 0.1 ms.
    const uint64_t spanMicroseconds = uint64_t{got.back().timestamp - got.front().timestamp + 1} * 100;
    EXPECT_GE(spanMicroseconds, uint64_t{got.size() - 1} * 111);
}

}  // namespace
}  // namespace ferrolink::testing
