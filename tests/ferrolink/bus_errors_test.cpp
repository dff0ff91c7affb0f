// Acknowledgement, error counters and states, bit-rate mismatch, listen-only nodes and
// receive-queue overflow on the virtual bus.
#include "bus_fixture.h"
#include "error_state.h"

namespace ferrolink::testing {
namespace {

using BusErrorsTest = BusFixture;

CanInitConfig Config500k(uint8_t mode = 0)
{
    CanInitConfig config = Config1M(mode);
    config.btr1 = 0x1C;
    return config;
}

TEST(BitRateTest, Sja1000TimingAt16MHz)
{
    EXPECT_EQ(BitRateFromTiming(0x00, 0x14), 1000000u);
    EXPECT_EQ(BitRateFromTiming(0x00, 0x1C), 500000u);
    EXPECT_EQ(BitRateFromTiming(0x01, 0x1C), 250000u);
    EXPECT_EQ(BitRateFromTiming(0xBF, 0xFF), 5000u);
}

TEST(FrameBitsTest, LengthWithWorstCaseStuffing)
{
    EXPECT_EQ(FrameBits(Frame(0x1, {1, 2, 3, 4, 5, 6, 7, 8})), 135u);
    EXPECT_EQ(FrameBits(Frame(0x1)), 55u);
    CanFrame extended = Frame(0x1, {1, 2, 3, 4, 5, 6, 7, 8});
    extended.isExtended = 1;
    EXPECT_EQ(FrameBits(extended), 160u);
    extended.isRemote = 1;  // no data field
    EXPECT_EQ(FrameBits(extended), 80u);
}

TEST_F(BusErrorsTest, ListenOnlyNodeReceivesButNeitherSendsNorAcknowledges)
{
    StartChannel(0, 0);
    StartChannel(0, 1, Config1M(1));
    EXPECT_EQ(Send(0, 1, Frame(0x1)), 0);
    ASSERT_EQ(Send(0, 0, Frame(0x2)), 1);  // taken, but nobody acknowledges it
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);
    const auto errors = ReadErrors(0, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, kBusError);
    EXPECT_EQ(errors[0].passive[0], kEccAckError);

    StartChannel(1, 0);  // a node that acknowledges
    ASSERT_EQ(Send(0, 0, Frame(0x3)), 1);
    EXPECT_EQ(ReceiveAll(0, 1).size(), 1u);
    EXPECT_EQ(ReceiveAll(1, 0).size(), 1u);
}

TEST_F(BusErrorsTest, UnacknowledgedFramesDriveTheSenderToBusOff)
{
    StartChannel(0, 0);
    std::vector<CanFrame> frames(40, Frame(0x10));
    EXPECT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 40), 32);  // the 32nd error ends it
    EXPECT_EQ(Send(0, 0, Frame(0x10)), 0);

    std::vector<uint32_t> codes;
    std::vector<uint8_t> transmitCounters;
    for (const CanErrorInfo& record : ReadErrors(0, 0)) {
        if (record.code == kBusError) continue;
        codes.push_back(record.code);
        transmitCounters.push_back(record.passive[2]);
    }
    EXPECT_EQ(codes, (std::vector<uint32_t>{kErrorWarning, kErrorPassive, kBusOff}));
    EXPECT_EQ(transmitCounters, (std::vector<uint8_t>{96, 128, 255}));

    // A reset brings the controller back.
    ASSERT_EQ(lib().ResetCAN(kType, 0, 0), 1u);
    ASSERT_EQ(lib().StartCAN(kType, 0, 0), 1u);
    EXPECT_EQ(Send(0, 0, Frame(0x10)), 1);
    const auto afterReset = ReadErrors(0, 0);
    ASSERT_EQ(afterReset.size(), 1u);
    EXPECT_EQ(afterReset[0].passive[2], 8);
}

TEST_F(BusErrorsTest, DeliveredFrameLowersTheTransmitCounter)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    ASSERT_EQ(lib().ResetCAN(kType, 0, 1), 1u);
    Send(0, 0, Frame(0x1));
    Send(0, 0, Frame(0x1));  // counter 16
    ASSERT_EQ(lib().StartCAN(kType, 0, 1), 1u);
    Send(0, 0, Frame(0x1));  // delivered: 15
    ASSERT_EQ(lib().ResetCAN(kType, 0, 1), 1u);
    Send(0, 0, Frame(0x1));  // 23
    const auto errors = ReadErrors(0, 0);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[1].passive[2], 16);
    EXPECT_EQ(errors[2].passive[2], 23);
}

TEST_F(BusErrorsTest, NodeAtAnotherBitRateSeesBusErrorsAndDoesNotAcknowledge)
{
    StartChannel(0, 0);
    StartChannel(0, 1, Config500k());
    ASSERT_EQ(Send(0, 0, Frame(0x1)), 1);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);
    const auto atSlowNode = ReadErrors(0, 1);
    ASSERT_EQ(atSlowNode.size(), 1u);
    EXPECT_EQ(atSlowNode[0].code, kBusError);
    EXPECT_EQ(atSlowNode[0].passive[0] & 0x20, 0x20);  // while receiving
    EXPECT_EQ(atSlowNode[0].passive[1], 1);
    ASSERT_EQ(ReadErrors(0, 0).size(), 1u);  // not acknowledged

    StartChannel(0, 2);
    ASSERT_EQ(Send(0, 0, Frame(0x2)), 1);
    EXPECT_EQ(ReceiveAll(0, 2).size(), 1u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);
    EXPECT_TRUE(ReadErrors(0, 0).empty());
}

TEST_F(BusErrorsTest, ReferenceBitRateBeforeInitOverridesTheTimingRegisters)
{
    uint32_t halfMegabit = 500000;
    StartChannel(0, 0, Config500k());
    lib().OpenDevice(kType, 1, 0);
    ASSERT_EQ(lib().SetReference(kType, 1, 0, 0, &halfMegabit), 1u);
    StartChannel(1, 0, Config1M());
    ASSERT_EQ(Send(1, 0, Frame(0x1)), 1);
    EXPECT_EQ(ReceiveAll(0, 0).size(), 1u);
}

TEST_F(BusErrorsTest, FullReceiveQueueDropsFramesAndReportsOverflowOnce)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    const uint32_t capacity = VirtualChannel::kReceiveCapacity;
    std::vector<CanFrame> frames(capacity + 5);
    for (uint32_t i = 0; i < frames.size(); ++i) frames[i] = Frame(i & 0x7FF);
    ASSERT_EQ(lib().Transmit(kType, 0, 0, frames.data(), capacity + 5), static_cast<int32_t>(capacity + 5));
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), capacity);
    auto errors = ReadErrors(0, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, kFifoOverflow);

    CanFrame first{};
    ASSERT_EQ(lib().Receive(kType, 0, 1, &first, 1, 0), 1);
    EXPECT_EQ(first.id, 0u);  // the oldest frames stay, the newest are dropped
    ASSERT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 2), 2);
    EXPECT_EQ(ReadErrors(0, 1).size(), 1u);  // a new overflow after the queue was read
}

}  // namespace
}  // namespace ferrolink::testing
