// Acknowledgement, error counters and states, bit-rate mismatch, listen-only nodes and
// receive-queue overflow on the virtual bus.
#include "bus_fixture.h"
#include "error_state.h"

#include <ostream>
#include <random>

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

struct FrameBitsCase {
    const char* name;
    CanFrame frame;
    uint32_t bits;  // counted bit by bit, CRC-15 included, with a separate reference
};

void PrintTo(const FrameBitsCase& c, std::ostream* os) { *os << c.name; }

CanFrame Extended(CanFrame frame, uint8_t remote = 0)
{
    frame.isExtended = 1;
    frame.isRemote = remote;
    return frame;
}

class FrameBitsTest : public ::testing::TestWithParam<FrameBitsCase> {};

TEST_P(FrameBitsTest, CountsTheStuffBitsTheFrameItselfNeeds)
{
    EXPECT_EQ(FrameBits(GetParam().frame), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameBitsTest,
    ::testing::Values(FrameBitsCase{"standard_counting_data", Frame(0x1, {1, 2, 3, 4, 5, 6, 7, 8}), 124},
                      FrameBitsCase{"standard_zero_data", Frame(0x123, {0, 0, 0, 0, 0, 0, 0, 0}), 125},
                      FrameBitsCase{"standard_alternating_data", Frame(0x123, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                                                                               0x55, 0x55}), 112},
                      FrameBitsCase{"standard_ones", Frame(0x7FF, {255, 255, 255, 255, 255, 255, 255, 255}), 126},
                      FrameBitsCase{"standard_all_dominant", Frame(0x0, {0, 0, 0, 0, 0, 0, 0, 0}), 127},
                      FrameBitsCase{"standard_no_data", Frame(0x1), 50},
                      FrameBitsCase{"standard_identifier_0_no_data", Frame(0x0), 53},
                      FrameBitsCase{"extended", Extended(Frame(0x1, {1, 2, 3, 4, 5, 6, 7, 8})), 144},
                      FrameBitsCase{"extended_alternating", Extended(Frame(0x18FF1234, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                                                                        0xAA, 0xAA, 0xAA})), 135},
                      // A remote frame sends its length code but no data field.
                      FrameBitsCase{"extended_remote", Extended(Frame(0x1, {1, 2, 3, 4, 5, 6, 7, 8}), 1), 73}));

// At 1 Mbit/s an 8-byte standard frame lasts from 111 bit times (no stuff bit) to 135 (one
// after every four bits): 9 009 to 7 407 frames a second.
TEST(FrameBitsBoundsTest, EightByteStandardFramesStayWithinTheStuffingLimits)
{
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
        CanFrame frame = Frame(random() & 0x7FF);
        frame.dataLen = 8;
        for (uint8_t& byte : frame.data) byte = static_cast<uint8_t>(random());
        const uint32_t bits = FrameBits(frame);
        ASSERT_GE(bits, 111u) << i;
        ASSERT_LE(bits, 135u) << i;
    }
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
