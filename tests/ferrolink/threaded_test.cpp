#include "Deadline.h"
#include "bus_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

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

    // Starts a channel whose bit rate comes by reference type 0, as the device plug-in sets it;
    // mode 1 listens only.
    void StartChannelAt(uint32_t index, uint32_t can, uint32_t bitRate, uint8_t mode = 0)
    {
        lib().OpenDevice(kType, index, 0);
        ASSERT_EQ(lib().SetReference(kType, index, can, 0, &bitRate), 1u);
        StartChannel(index, can, Config1M(mode));
    }

    // The channel's error records until one with code has come (or the time is up), in order.
    std::vector<CanErrorInfo> ReadErrorsUntil(uint32_t index, uint32_t can, uint32_t code)
    {
        std::vector<CanErrorInfo> records;
        testsupport::WaitFor([&] {
            const std::vector<CanErrorInfo> more = ReadErrors(index, can);
            records.insert(records.end(), more.begin(), more.end());
            return std::ranges::find(more, code, &CanErrorInfo::code) != more.end();
        });
        return records;
    }
};

std::vector<uint32_t> LevelCodes(const std::vector<CanErrorInfo>& records)
{
    std::vector<uint32_t> codes;
    for (const CanErrorInfo& record : records) {
        if (record.code != kBusError) codes.push_back(record.code);
    }
    return codes;
}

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

// Nobody acknowledges the first frame, so it goes again and again and the transmit queue stays
// full: a transmission waiting for room ends with the frames the queue took when the channel
// stops, or when it goes bus off, which discards them.
TEST_F(PacedBusTest, WaitingTransmitEndsWhenTheChannelCannotSend)
{
    const std::vector<CanFrame> frames = Numbered(0x1, 0, 1500);
    StartChannel(0, 0);
    int32_t taken = -1;
    std::thread sender([&] { taken = lib().Transmit(kType, 0, 0, frames.data(), 1500); });
    // The first frame's ACK error shows that the transmission has filled the transmit queue,
    // which it does before it waits for room.
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            CanErrorInfo error{};
            return lib().ReadErrInfo(kType, 0, 0, &error) == 1 && error.code != 0;
        },
        testsupport::kWaitLimit));
    ASSERT_EQ(lib().ResetCAN(kType, 0, 0), 1u);
    sender.join();
    EXPECT_EQ(taken, static_cast<int32_t>(VirtualBus::kTransmitCapacity));

    // A node at another bit rate flags every attempt: bus off after 32 of them.
    ASSERT_EQ(lib().CloseDevice(kType, 0), 1u);
    StartChannel(1, 0);
    StartChannelAt(1, 1, 500000);
    EXPECT_EQ(lib().Transmit(kType, 1, 0, frames.data(), 1500), static_cast<int32_t>(VirtualBus::kTransmitCapacity));
    EXPECT_EQ(LevelCodes(ReadErrors(1, 0)), std::vector<uint32_t>({kErrorWarning, kErrorPassive, kBusOff}));
    EXPECT_EQ(lib().Transmit(kType, 1, 0, frames.data(), 1), 0);
}

// Slow buses, on which each attempt at a frame lasts long enough for a test to act between a
// few of them: some 27 ms at 5 kbit/s, some 135 ms at 1 kbit/s. A test that must act before the
// sender is bus off takes the slower, since the wire catches up at once with the attempts it
// could not make while the machine held it back.
constexpr uint32_t kSlowBitRate = 5000;
constexpr uint32_t kSlowerBitRate = 1000;

struct Node {
    uint32_t bitRate;
    uint8_t mode;  // 1 listens only
};

struct RetransmissionCase {
    const char* name;
    uint32_t bitRate;                  // of the sender and of the node that starts later
    std::vector<Node> others;          // on the bus from the start, none acknowledging the sender
    uint32_t joinAfter;                // the sender's record after which a node at its bit rate starts
    std::vector<uint32_t> levelCodes;  // the sender's warning, passive and bus-off records
    bool delivered;                    // the frames waiting reach the node that starts
};

void PrintTo(const RetransmissionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RetransmissionTest : public PacedBusTest, public ::testing::WithParamInterface<RetransmissionCase> {};

// A frame that nobody acknowledges stays at the head of its sender's transmit queue and goes
// again after each error frame, until a node acknowledges it, and the frames after it follow in
// order, each once; or until the sender is bus off, which discards them. Then the sender (reset,
// when it was bus off) sends a last frame.
TEST_P(RetransmissionTest, AFrameGoesAgainUntilANodeAcknowledgesItOrTheSenderIsBusOff)
{
    const RetransmissionCase& c = GetParam();
    StartChannelAt(0, 0, c.bitRate);
    for (std::size_t i = 0; i < c.others.size(); ++i) {
        StartChannelAt(1, static_cast<uint32_t>(i), c.others[i].bitRate, c.others[i].mode);
    }
    const std::vector<CanFrame> frames = Numbered(0x1, 0, 5);
    ASSERT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 5), 5);
    std::vector<CanErrorInfo> records = ReadErrorsUntil(0, 0, c.joinAfter);

    StartChannelAt(2, 0, c.bitRate);
    if (!c.delivered) {
        EXPECT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 1), 0);
        ASSERT_EQ(lib().ResetCAN(kType, 0, 0), 1u);
        ASSERT_EQ(lib().StartCAN(kType, 0, 0), 1u);
    }
    const CanFrame last = Numbered(0x2, 0, 1)[0];
    ASSERT_EQ(lib().Transmit(kType, 0, 0, &last, 1), 1);
    std::vector<CanFrame> expected = c.delivered ? frames : std::vector<CanFrame>{};
    expected.push_back(last);
    const std::vector<CanFrame> got = ReceiveCount(2, 0, expected.size());
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, expected[i].id) << i;
        EXPECT_EQ(NumberOf(got[i]), NumberOf(expected[i])) << i;
    }
    EXPECT_TRUE(ReceiveAll(2, 0).empty());

    if (c.delivered) {
        const std::vector<CanErrorInfo> more = ReadErrors(0, 0);
        records.insert(records.end(), more.begin(), more.end());
    }
    EXPECT_EQ(LevelCodes(records), c.levelCodes);
    const auto ackErrors = std::ranges::count(records, uint32_t{kBusError}, &CanErrorInfo::code);
    EXPECT_GE(ackErrors, 16);  // attempts at the first frame
    for (const CanErrorInfo& record : records) {
        if (record.code == kBusError) {
            EXPECT_EQ(record.passive[0], kEccAckError);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buses, RetransmissionTest,
    ::testing::Values(
        RetransmissionCase{"lone_sender", kSlowBitRate, {}, kErrorPassive, {kErrorWarning, kErrorPassive}, true},
        RetransmissionCase{
            "listen_only_node", kSlowBitRate, {{kSlowBitRate, 1}}, kErrorPassive, {kErrorWarning, kErrorPassive}, true},
        // The node at another bit rate flags each attempt as a bus error, until a node that
        // acknowledges starts, 16 attempts before the sender would be bus off.
        RetransmissionCase{"bus_errors_then_a_node_acknowledges",
                           kSlowerBitRate,
                           {{1000000, 0}},
                           kErrorPassive,
                           {kErrorWarning, kErrorPassive},
                           true},
        RetransmissionCase{"node_at_another_rate_drives_it_bus_off",
                           kSlowBitRate,
                           {{1000000, 0}},
                           kBusOff,
                           {kErrorWarning, kErrorPassive, kBusOff},
                           false}),
    [](const ::testing::TestParamInfo<RetransmissionCase>& info) { return std::string(info.param.name); });

// A lone sender holds its transmit error counter at 128; the frame a node then acknowledges
// takes 1 off, so the next unacknowledged attempt counts from 127.
TEST_F(PacedBusTest, DeliveredFrameLowersTheTransmitCounter)
{
    StartChannel(0, 0);
    const std::vector<CanFrame> frames = Numbered(0x1, 0, 2);
    ASSERT_EQ(lib().Transmit(kType, 0, 0, &frames[0], 1), 1);
    ASSERT_EQ(LevelCodes(ReadErrorsUntil(0, 0, kErrorPassive)), std::vector<uint32_t>({kErrorWarning, kErrorPassive}));
    StartChannel(0, 1);
    ASSERT_EQ(ReceiveCount(0, 1, 1).size(), 1u);
    ReadErrors(0, 0);  // the attempts before the node started

    ASSERT_EQ(lib().ResetCAN(kType, 0, 1), 1u);
    ASSERT_EQ(lib().Transmit(kType, 0, 0, &frames[1], 1), 1);
    const std::vector<CanErrorInfo> records = ReadErrorsUntil(0, 0, kErrorPassive);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].code, kBusError);
    EXPECT_EQ(records[0].passive[2], 135);
    EXPECT_EQ(records[1].code, kErrorPassive);
}

TEST_F(PacedBusTest, AResetBringsABusOffControllerBack)
{
    StartChannel(0, 0);
    StartChannelAt(0, 1, 500000);
    const CanFrame frame = Frame(0x10);
    ASSERT_EQ(lib().Transmit(kType, 0, 0, &frame, 1), 1);
    ASSERT_EQ(LevelCodes(ReadErrorsUntil(0, 0, kBusOff)),
              std::vector<uint32_t>({kErrorWarning, kErrorPassive, kBusOff}));
    EXPECT_EQ(lib().Transmit(kType, 0, 0, &frame, 1), 0);

    ASSERT_EQ(lib().ResetCAN(kType, 0, 0), 1u);
    ASSERT_EQ(lib().StartCAN(kType, 0, 0), 1u);
    EXPECT_EQ(lib().Transmit(kType, 0, 0, &frame, 1), 1);
    const std::vector<CanErrorInfo> afterReset = ReadErrorsUntil(0, 0, kBusError);
    ASSERT_FALSE(afterReset.empty());
    EXPECT_EQ(afterReset[0].code, kBusError);
    EXPECT_EQ(afterReset[0].passive[2], 8);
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
