// Acknowledgement, error counters and states, bit-rate mismatch, listen-only nodes and
// receive-queue overflow on the virtual bus.
#include "bus_fixture.h"
#include "error_state.h"

#include <algorithm>
#include <ostream>
#include <random>
#include <utility>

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
    EXPECT_EQ(Send(0, 0, Frame(0x2)), 0);  // nobody to acknowledge it
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);

    StartChannel(1, 0);  // a node that acknowledges
    ASSERT_EQ(Send(0, 0, Frame(0x3)), 1);
    EXPECT_EQ(ReceiveAll(0, 1).size(), 1u);
    EXPECT_EQ(ReceiveAll(1, 0).size(), 1u);
}

// One step that changes a controller's counters.
struct CounterStep {
    enum Kind { Ack, AckHeardDominant, Sent, ReceiveError, Received } kind;
    uint32_t times;
};

struct CounterCase {
    const char* name;
    std::vector<CounterStep> steps;
    uint8_t receiveCounter;
    uint8_t transmitCounter;
    std::vector<uint32_t> levelCodes;  // warning, passive and bus-off records, in order
};

void PrintTo(const CounterCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorCounterRulesTest : public ::testing::TestWithParam<CounterCase> {};

// Fault confinement as ISO 11898-1 rules it: an error-active transmitter's ACK error adds 8,
// an error-passive one's adds 8 only when it detects a dominant bit in its passive error flag,
// a delivered frame takes 1 off; a receive error adds 1, a received frame takes 1 off.
TEST_P(ErrorCounterRulesTest, CountersAndLevels)
{
    const CounterCase& c = GetParam();
    ErrorState state;
    for (const CounterStep& step : c.steps) {
        for (uint32_t i = 0; i < step.times; ++i) {
            switch (step.kind) {
            case CounterStep::Ack: state.AckError(false); break;
            case CounterStep::AckHeardDominant: state.AckError(true); break;
            case CounterStep::Sent: state.TransmitSucceeded(1); break;
            case CounterStep::ReceiveError: state.ReceiveErrors(kEccStuffError, 1); break;
            case CounterStep::Received: state.ReceiveSucceeded(1); break;
            }
        }
    }
    std::vector<uint32_t> levelCodes;
    for (CanErrorInfo record = state.Take(); record.code != 0; record = state.Take()) {
        if (record.code != kBusError) levelCodes.push_back(record.code);
    }
    EXPECT_EQ(levelCodes, c.levelCodes);
    state.Report(kFifoOverflow);  // a record with the counters as they stand
    const CanErrorInfo now = state.Take();
    EXPECT_EQ(now.passive[1], c.receiveCounter);
    EXPECT_EQ(now.passive[2], c.transmitCounter);
    EXPECT_EQ(state.BusOff(), std::ranges::find(c.levelCodes, uint32_t{kBusOff}) != c.levelCodes.end());
}

using S = CounterStep;

INSTANTIATE_TEST_SUITE_P(
    Rules, ErrorCounterRulesTest,
    ::testing::Values(
        CounterCase{"active_ack_error_adds_8", {{S::Ack, 1}}, 0, 8, {}},
        CounterCase{"warning_at_96", {{S::Ack, 12}}, 0, 96, {kErrorWarning}},
        CounterCase{"passive_at_128", {{S::Ack, 16}}, 0, 128, {kErrorWarning, kErrorPassive}},
        CounterCase{"lone_node_holds_128", {{S::Ack, 1000}}, 0, 128, {kErrorWarning, kErrorPassive}},
        CounterCase{"passive_ack_error_with_dominant_bit_adds_8",
                    {{S::Ack, 16}, {S::AckHeardDominant, 3}},
                    0,
                    152,
                    {kErrorWarning, kErrorPassive}},
        CounterCase{"dominant_bits_drive_to_bus_off",
                    {{S::Ack, 16}, {S::AckHeardDominant, 16}},
                    0,
                    255,
                    {kErrorWarning, kErrorPassive, kBusOff}},
        CounterCase{"active_again_after_a_delivered_frame_counts_again",
                    {{S::Ack, 16}, {S::Sent, 1}, {S::Ack, 2}},
                    0,
                    135,
                    {kErrorWarning, kErrorPassive, kErrorPassive}},
        CounterCase{"delivered_frames_take_1_off_down_to_0", {{S::Ack, 2}, {S::Sent, 20}}, 0, 0, {}},
        CounterCase{"receive_errors_add_1", {{S::ReceiveError, 5}, {S::Received, 2}}, 3, 0, {}},
        CounterCase{"passive_by_receive_errors_holds_the_transmit_counter",
                    {{S::ReceiveError, 128}, {S::Ack, 4}},
                    128,
                    0,
                    {kErrorWarning, kErrorPassive}},
        CounterCase{"receive_counter_stops_at_255", {{S::ReceiveError, 300}}, 255, 0, {kErrorWarning, kErrorPassive}}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

// A full list of records takes no further bus error, but every change of level still enters,
// in the place of the newest bus errors: 2 000 ACK errors of a lone node, then 16 flagged ones
// that drive it bus off.
TEST(ErrorRecordsTest, AFullListTakesNoFurtherBusErrorButEveryChangeOfLevel)
{
    ErrorState state;
    for (int i = 0; i < 2000; ++i) state.AckError(false);
    for (int i = 0; i < 16; ++i) state.AckError(true);
    std::vector<CanErrorInfo> records;
    for (CanErrorInfo record = state.Take(); record.code != 0; record = state.Take()) records.push_back(record);

    ASSERT_EQ(records.size(), ErrorState::kMaxPending);
    std::vector<std::pair<uint32_t, int>> first;  // code and transmit counter of the first records
    for (std::size_t i = 0; i < 18; ++i) first.emplace_back(records[i].code, records[i].passive[2]);
    std::vector<std::pair<uint32_t, int>> expected;
    for (int tec = 8; tec <= 128; tec += 8) {
        expected.emplace_back(kBusError, tec);
        if (tec == 96) expected.emplace_back(kErrorWarning, 96);
    }
    expected.emplace_back(kErrorPassive, 128);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(records[ErrorState::kMaxPending - 2].code, kBusError);
    EXPECT_EQ(records.back().code, kBusOff);
    EXPECT_EQ(records.back().passive[2], 255);
}

struct UnacknowledgedCase {
    const char* name;
    std::vector<CanInitConfig> others;  // the other nodes on the bus, none acknowledging at the sender's rate
};

void PrintTo(const UnacknowledgedCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnacknowledgedSenderTest : public BusFixture, public ::testing::WithParamInterface<UnacknowledgedCase> {};

// The unpaced bus has no time for a frame to wait in until a node acknowledges it: it takes none
// that nobody can acknowledge, and nothing happens on the bus. Once a node at the sender's bit
// rate can, it takes them all.
TEST_P(UnacknowledgedSenderTest, TheUnpacedBusTakesNothingUntilANodeCanAcknowledge)
{
    const UnacknowledgedCase& c = GetParam();
    StartChannel(0, 0);
    for (std::size_t i = 0; i < c.others.size(); ++i) StartChannel(1, static_cast<uint32_t>(i), c.others[i]);
    const std::vector<CanFrame> frames(40, Frame(0x10));
    EXPECT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 40), 0);
    EXPECT_TRUE(ReadErrors(0, 0).empty());
    for (std::size_t i = 0; i < c.others.size(); ++i) {
        EXPECT_TRUE(ReadErrors(1, static_cast<uint32_t>(i)).empty()) << "node " << i;
        EXPECT_EQ(lib().GetReceiveNum(kType, 1, static_cast<uint32_t>(i)), 0u) << "node " << i;
    }

    StartChannel(2, 0);
    EXPECT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 40), 40);
    EXPECT_EQ(ReceiveAll(2, 0).size(), 40u);
    EXPECT_TRUE(ReadErrors(0, 0).empty());
}

INSTANTIATE_TEST_SUITE_P(Buses, UnacknowledgedSenderTest,
                         ::testing::Values(UnacknowledgedCase{"lone_node", {}},
                                           UnacknowledgedCase{"listen_only_node", {Config1M(1)}},
                                           UnacknowledgedCase{"listen_only_node_at_another_rate", {Config500k(1)}},
                                           UnacknowledgedCase{"active_node_at_another_rate", {Config500k()}}),
                         [](const ::testing::TestParamInfo<UnacknowledgedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BusErrorsTest, NodeAtAnotherBitRateSeesBusErrorsAndDoesNotAcknowledge)
{
    StartChannel(0, 0);
    StartChannel(0, 1, Config500k());
    EXPECT_EQ(Send(0, 0, Frame(0x1)), 0);  // nobody at its bit rate to acknowledge it

    StartChannel(0, 2);
    ASSERT_EQ(Send(0, 0, Frame(0x2)), 1);
    EXPECT_EQ(ReceiveAll(0, 2).size(), 1u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);
    const auto atSlowNode = ReadErrors(0, 1);
    ASSERT_EQ(atSlowNode.size(), 1u);
    EXPECT_EQ(atSlowNode[0].code, kBusError);
    EXPECT_EQ(atSlowNode[0].passive[0] & 0x20, 0x20);  // while receiving
    EXPECT_EQ(atSlowNode[0].passive[1], 1);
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
