#include "acceptance_filter.h"
#include "bus_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ferrolink::testing {
namespace {

enum Layout : uint8_t { kDual = 0, kSingle = 1 };

struct FilterCase {
    const char* name;
    uint32_t code;
    uint32_t mask;
    uint8_t filterMode;
    CanFrame frame;
    bool accepted;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

CanFrame Extended(uint32_t id, std::vector<uint8_t> data = {})
{
    CanFrame frame = Frame(id, std::move(data));
    frame.isExtended = 1;
    return frame;
}

CanFrame Remote(CanFrame frame)
{
    frame.isRemote = 1;
    return frame;
}

class AcceptanceFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(AcceptanceFilterTest, AcceptsAsTheSja1000Does)
{
    const FilterCase& c = GetParam();
    EXPECT_EQ(AcceptanceFilter(c.code, c.mask, c.filterMode).Accepts(c.frame), c.accepted);
}

// Single standard: ID.10-0 in 31-21, RTR 20, data byte 0 in 15-8, data byte 1 in 7-0.
constexpr uint32_t kId100Data = (0x100u << 21) | 0xAA55;
// Dual standard: filter 1 ID 0x100 with data byte 0 = 0xA5, filter 2 ID 0x200; RTR open.
constexpr uint32_t kDualStandardCode = (0x100u << 21) | (0xAu << 16) | (0x200u << 5) | 0x5;
// Dual standard: filter 1 ID 0x7FF, filter 2 ID 0x200 as a remote frame.
constexpr uint32_t kFilter2Remote200 = (0x7FFu << 21) | (0x200u << 5) | 0x10;
// Dual extended: filter 1 ID.28-13 of 0x1ABCDEF, filter 2 ID.28-13 = 1.
constexpr uint32_t kDualExtendedCode = ((0x1ABCDEFu >> 13) << 16) | 1;

INSTANTIATE_TEST_SUITE_P(
    Layouts, AcceptanceFilterTest,
    ::testing::Values(
        FilterCase{"open_mask_accepts_standard", 0, 0xFFFFFFFF, kSingle, Frame(0x7FF), true},
        FilterCase{"open_mask_accepts_extended_dual", 0x12345678, 0xFFFFFFFF, kDual, Extended(7), true},
        // Identifier 0x123 submitted alone for standard frames.
        FilterCase{"single_id_123", 0x24600000, 0x001FFFFF, kSingle, Frame(0x123, {1, 2}), true},
        FilterCase{"single_id_123_remote", 0x24600000, 0x001FFFFF, kSingle, Remote(Frame(0x123)), true},
        FilterCase{"single_id_123_rejects_124", 0x24600000, 0x001FFFFF, kSingle, Frame(0x124), false},
        FilterCase{"single_id_123_rejects_extended", 0x24600000, 0x001FFFFF, kSingle, Extended(0x123), false},
        // Identifier 0x1ABCDEF submitted alone for extended frames.
        FilterCase{"single_ext_id", 0x0D5E6F78, 0x00000007, kSingle, Extended(0x1ABCDEF), true},
        FilterCase{"single_ext_id_rejects_neighbour", 0x0D5E6F78, 0x00000007, kSingle, Extended(0x1ABCDEE), false},
        FilterCase{"single_ext_id_rejects_standard", 0x0D5E6F78, 0x00000007, kSingle, Frame(0x1AB), false},
        // ID.00 must be 1, everything else open.
        FilterCase{"single_id00_set_odd", 0x00200000, 0xFFDFFFFF, kSingle, Frame(0x123), true},
        FilterCase{"single_id00_set_even", 0x00200000, 0xFFDFFFFF, kSingle, Frame(0x122), false},
        FilterCase{"single_data_match", kId100Data, 0x001F0000, kSingle, Frame(0x100, {0xAA, 0x55}), true},
        FilterCase{"single_data1_differs", kId100Data, 0x001F0000, kSingle, Frame(0x100, {0xAA, 0x56}), false},
        FilterCase{"single_data0_differs", kId100Data, 0x001F0000, kSingle, Frame(0x100, {0xAB, 0x55}), false},
        FilterCase{"single_data1_absent", kId100Data, 0x001F0000, kSingle, Frame(0x100, {0xAA}), true},
        FilterCase{"single_no_data", kId100Data, 0x001F0000, kSingle, Frame(0x100), true},
        FilterCase{"single_remote_has_no_data", kId100Data, 0x001F0000, kSingle, Remote(Frame(0x100, {1, 2})), true},
        FilterCase{"single_data_id_differs", kId100Data, 0x001F0000, kSingle, Frame(0x101, {0xAA, 0x55}), false},
        FilterCase{"single_bits_19_16_unused", kId100Data | 0x000F0000, 0, kSingle, Frame(0x100, {0xAA, 0x55}), true},
        FilterCase{"single_rtr_wanted", 0x20100000, 0x000FFFFF, kSingle, Remote(Frame(0x100)), true},
        FilterCase{"single_rtr_wanted_data_frame", 0x20100000, 0x000FFFFF, kSingle, Frame(0x100), false},
        FilterCase{"single_ext_rtr_wanted", (0x1ABCDEFu << 3) | 4, 3, kSingle, Remote(Extended(0x1ABCDEF)), true},
        FilterCase{"single_ext_rtr_wanted_data_frame", (0x1ABCDEFu << 3) | 4, 3, kSingle, Extended(0x1ABCDEF), false},
        FilterCase{"single_ext_bits_1_0_unused", (0x1ABCDEFu << 3) | 3, 0, kSingle, Extended(0x1ABCDEF), true},
        FilterCase{"dual_std_filter1_data", kDualStandardCode, 0x00100010, kDual, Frame(0x100, {0xA5}), true},
        FilterCase{"dual_std_filter1_low_nibble", kDualStandardCode, 0x00100010, kDual, Frame(0x100, {0xA4}), false},
        FilterCase{"dual_std_filter1_high_nibble", kDualStandardCode, 0x00100010, kDual, Frame(0x100, {0xB5}), false},
        FilterCase{"dual_std_filter1_no_data", kDualStandardCode, 0x00100010, kDual, Frame(0x100), true},
        FilterCase{"dual_std_filter2", kDualStandardCode, 0x00100010, kDual, Frame(0x200, {0x00}), true},
        FilterCase{"dual_std_neither", kDualStandardCode, 0x00100010, kDual, Frame(0x201), false},
        FilterCase{"dual_std_filter2_rtr", kFilter2Remote200, 0xF, kDual, Remote(Frame(0x200)), true},
        FilterCase{"dual_std_filter2_rtr_data_frame", kFilter2Remote200, 0xF, kDual, Frame(0x200), false},
        FilterCase{"dual_ext_filter1", kDualExtendedCode, 0, kDual, Extended(0x1ABCDEF), true},
        FilterCase{"dual_ext_filter1_low_bits_open", kDualExtendedCode, 0, kDual, Extended(0x1ABC000), true},
        FilterCase{"dual_ext_filter1_differs", kDualExtendedCode, 0, kDual, Extended(0x1ABE000), false},
        FilterCase{"dual_ext_filter2", kDualExtendedCode, 0, kDual, Extended(0x2ABC), true},
        FilterCase{"dual_ext_neither", kDualExtendedCode, 0, kDual, Extended(0x4000), false},
        // ID.13 of filter 1 set to 1, filter 2 left open: filter 2 passes everything.
        FilterCase{"dual_ext_open_filter2", 0x00010000, 0xFFFEFFFF, kDual, Extended(0), true}));

TEST(RangeFilterTest, AcceptsFramesInsideARangeOfTheirFormat)
{
    RangeFilter ranges;
    EXPECT_TRUE(ranges.Accepts(Frame(0x5)));
    ranges.Add({0, 0x100, 0x1FF});
    ranges.Add({1, 0x18FF0000, 0x18FF0000});
    EXPECT_TRUE(ranges.Accepts(Frame(0x100)));
    EXPECT_TRUE(ranges.Accepts(Frame(0x1FF)));
    EXPECT_FALSE(ranges.Accepts(Frame(0x200)));
    EXPECT_FALSE(ranges.Accepts(Extended(0x150)));
    EXPECT_TRUE(ranges.Accepts(Extended(0x18FF0000)));
    EXPECT_FALSE(ranges.Accepts(Extended(0x18FF0001)));
    EXPECT_FALSE(ranges.Accepts(Frame(0x18FF0000 & 0x7FF)));
}

using FilterOnTheBusTest = BusFixture;

TEST_F(FilterOnTheBusTest, InitConfigFiltersWhatTheChannelReceives)
{
    CanInitConfig only123 = Config1M();
    only123.accCode = 0x24600000;
    only123.accMask = 0x001FFFFF;
    StartChannel(0, 0);
    StartChannel(0, 1, only123);
    StartChannel(0, 2);
    ASSERT_EQ(Send(0, 0, Frame(0x123)), 1);
    ASSERT_EQ(Send(0, 0, Frame(0x124)), 1);
    const auto filtered = ReceiveAll(0, 1);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].id, 0x123u);
    EXPECT_EQ(ReceiveAll(0, 2).size(), 2u);
}

TEST_F(FilterOnTheBusTest, PluginAcceptanceListAppliesPerChannelUntilCleared)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    StartChannel(0, 2);
    CanFilterRecord standard{0, 0x100, 0x1FF};
    CanFilterRecord extended{1, 0x18FF0000, 0x18FF0000};
    ASSERT_EQ(lib().SetReference(kType, 0, 0, 10, nullptr), 1u);
    ASSERT_EQ(lib().SetReference(kType, 0, 1, 7, &standard), 1u);
    ASSERT_EQ(lib().SetReference(kType, 0, 1, 7, &extended), 1u);
    // Collected ranges take effect only when applied.
    ASSERT_EQ(Send(0, 0, Frame(0x300)), 1);
    EXPECT_EQ(ReceiveAll(0, 1).size(), 1u);
    ASSERT_EQ(lib().SetReference(kType, 0, 0, 8, nullptr), 1u);

    for (const CanFrame& frame : {Frame(0x150), Frame(0x300), Extended(0x18FF0000), Extended(0x150)}) {
        ASSERT_EQ(Send(0, 0, frame), 1);
    }
    const auto inRange = ReceiveAll(0, 1);
    ASSERT_EQ(inRange.size(), 2u);
    EXPECT_EQ(inRange[0].id, 0x150u);
    EXPECT_EQ(inRange[1].id, 0x18FF0000u);
    EXPECT_EQ(ReceiveAll(0, 2).size(), 5u);  // no ranges for channel 2: all five frames

    ASSERT_EQ(lib().SetReference(kType, 0, 0, 10, nullptr), 1u);
    ASSERT_EQ(Send(0, 0, Frame(0x300)), 1);
    EXPECT_EQ(ReceiveAll(0, 1).size(), 1u);
}

}  // namespace
}  // namespace ferrolink::testing
