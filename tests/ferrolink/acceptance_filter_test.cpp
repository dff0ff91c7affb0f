/*
 * Tests the acceptance filters in three ways: AcceptanceFilter's code and mask in the single and
 * dual layouts case by case, RangeFilter's identifier ranges, and both filters on a virtual bus.
 * On the bus, BusFixture starts channels and sends from channel 0, and a code and mask given at
 * InitCAN filter what another channel receives. Device type 31 instead filters by range lists that
 * SetReference collects and applies: number 10 clears, 7 adds a record and 8 applies. The range
 * tests cover the empty list, the order of add and apply, the per-channel cap and the shipped ini.
 */
#include "Deadline.h"
#include "acceptance_filter.h"
#include "bus_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ferrolink::testing {
namespace {

// Values of the filterMode argument: 0 for two filters, 1 for one.
enum Layout : uint8_t { kDual = 0, kSingle = 1 };

struct FilterCase {
    const char* name;
    uint32_t code;
    uint32_t mask;
    uint8_t filterMode;
    CanFrame frame;
    bool accepted;
};

// gtest prints a failing parameter through this, so a failure shows the case's name and not its
// raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// Sets isExtended, so the filter reads id as a 29-bit identifier.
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

// In the single layouts, a frame's missing data bytes and a remote frame's data are not compared
// (single_data1_absent, single_no_data, single_remote_has_no_data). Code bits 19-16 of the
// standard layout and bits 1-0 of the extended one count for nothing, even under mask 0.
TEST_P(AcceptanceFilterTest, AcceptsAsTheSja1000Does)
{
    const FilterCase& c = GetParam();
    // In kDualStandardCode, mask 0x00100010 opens only the RTR bits 20 and 4. Filter 1's data byte
    // 0xA5 is split: high nibble 0xA in bits 19-16, low nibble 5 in bits 3-0, so 0xA4 and 0xB5
    // both fail. In kDualExtendedCode, filter 1 holds 0x1ABCDEF >> 13 = 0xD5E, so 0x1ABC000 passes
    // and 0x1ABE000 (0xD5F) fails. 0x2ABC >> 13 = 1 passes filter 2, while 0x4000 >> 13 = 2 fails
    // both.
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

// A mask bit of 1 leaves its code bit open and a 0 makes it count, so the all-ones mask accepts
// anything. For single_id_123, 0x24600000 is 0x123 << 21 and mask 0x001FFFFF opens bits 20-0, so
// the remote frame passes too. For single_ext_id, 0x0D5E6F78 is 0x1ABCDEF << 3 and mask 7 opens
// bits 2-0, so 0x1ABCDEE fails at code bit 3. The single_id00 cases compare bit 21 alone, which
// separates odd identifiers from even ones.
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

// An empty RangeFilter accepts every frame. Once ranges are added, a frame passes only inside a
// range of its own format, both bounds inclusive: 0x100 and 0x1FF pass, 0x200 does not.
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
    // 0x18FF0000 & 0x7FF is 0, so this standard frame shares the extended range's low bits, yet it
    // still fails because 0 lies outside the standard range.
    EXPECT_FALSE(ranges.Accepts(Frame(0x18FF0000 & 0x7FF)));
}

using FilterOnTheBusTest = BusFixture;

// The single filter with standard identifier 0x123 alone.
CanInitConfig Only123()
{
    CanInitConfig config = Config1M();
    config.accCode = 0x24600000;
    config.accMask = 0x001FFFFF;
    return config;
}

TEST_F(FilterOnTheBusTest, InitConfigFiltersWhatTheChannelReceives)
{
    // Channel 1 filters with Only123 and channel 2 keeps Config1M's own filter. Of the two frames
    // channel 0 sends, channel 1 keeps only 0x123 while channel 2 gets both.
    StartChannel(0, 0);
    StartChannel(0, 1, Only123());
    StartChannel(0, 2);
    ASSERT_EQ(Send(0, 0, Frame(0x123)), 1);
    ASSERT_EQ(Send(0, 0, Frame(0x124)), 1);
    const auto filtered = ReceiveAll(0, 1);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].id, 0x123u);
    EXPECT_EQ(ReceiveAll(0, 2).size(), 2u);
}

// Device type 31 filters by ranges, as its plug-in drives it: bit rate by reference type 0,
// a CanInitConfig whose code and mask are 0, and the list cleared, filled and applied.
class RangeListTest : public BusFixture {
protected:
    static constexpr uint32_t kRangeType = 31;

    // Pacing=0 lets ReceivedIds read with a zero timeout; Filter=ranges makes type 31 filter by
    // range lists.
    void SetUp() override { MakeLibrary("[Virtual]\nPacing=0\n[Type31]\nFilter=ranges\n"); }

    void OpenLikeThePlugin(uint32_t can)
    {
        lib().OpenDevice(kRangeType, 0, 0);
        uint32_t baud = 1000000;
        // Reference 0 sets the bit rate from baud before InitCAN, as the plug-in does; each step
        // must return 1.
        ASSERT_EQ(lib().SetReference(kRangeType, 0, can, 0, &baud), 1u);
        // On a code-and-mask channel, mask 0 would compare every bit against code 0; the first
        // range test shows type 31 does not.
        const CanInitConfig init{};  // accCode and accMask 0
        ASSERT_EQ(lib().InitCAN(kRangeType, 0, can, &init), 1u);
        ASSERT_EQ(lib().StartCAN(kRangeType, 0, can), 1u);
    }

    // What the filter dialog's OK hands over from the window of channel `can`.
    void ApplyList(uint32_t can, const std::vector<std::pair<uint32_t, CanFilterRecord>>& rows)
    {
        // Clear, add each row to that row's own channel, then apply. The rows may name channels
        // other than can, and the apply on can puts their lists in force too, as the second range
        // test shows.
        ASSERT_EQ(lib().SetReference(kRangeType, 0, can, 10, nullptr), 1u);
        for (auto [rowChannel, range] : rows) ASSERT_EQ(lib().SetReference(kRangeType, 0, rowChannel, 7, &range), 1u);
        ASSERT_EQ(lib().SetReference(kRangeType, 0, can, 8, nullptr), 1u);
    }

    std::vector<uint32_t> ReceivedIds(uint32_t can)
    {
        std::vector<CanFrame> frames(100);
        const int32_t n = lib().Receive(kRangeType, 0, can, frames.data(), 100, 0);
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < n; ++i) ids.push_back(frames[i].id);
        return ids;
    }

    void SendAll(const std::vector<CanFrame>& frames)
    {
        for (const CanFrame& frame : frames) ASSERT_EQ(Send(0, 0, frame), 1);
    }
};

TEST_F(RangeListTest, ChannelWithNoRangesReceivesEverythingDespiteItsZeroMask)
{
    StartChannel(0, 0);
    OpenLikeThePlugin(0);
    SendAll({Frame(0x0), Frame(0x123), Extended(0x18FF1234)});
    // With an empty list, type 31 passes standard and extended frames alike despite its zero code
    // and mask.
    EXPECT_EQ(ReceivedIds(0), (std::vector<uint32_t>{0x0, 0x123, 0x18FF1234}));
}

TEST_F(RangeListTest, AppliedRangesOfStandardAndExtendedIdentifiersFilterTheirChannel)
{
    StartChannel(0, 0);
    OpenLikeThePlugin(0);
    OpenLikeThePlugin(1);
    OpenLikeThePlugin(2);
    // The list is applied through channel 0 with rows for channels 1 and 2: channel 1 takes
    // standard 0x100-0x1FF and extended 0x18FF0000, channel 2 only standard 0x7FF.
    ApplyList(0, {{1, {0, 0x100, 0x1FF}}, {1, {1, 0x18FF0000, 0x18FF0000}}, {2, {0, 0x7FF, 0x7FF}}});
    SendAll({Frame(0x100), Frame(0x1FF), Frame(0x200), Frame(0x7FF), Extended(0x150), Extended(0x18FF0000),
             Extended(0x18FF0001)});
    EXPECT_EQ(ReceivedIds(1), (std::vector<uint32_t>{0x100, 0x1FF, 0x18FF0000}));
    EXPECT_EQ(ReceivedIds(2), (std::vector<uint32_t>{0x7FF}));
    EXPECT_EQ(ReceivedIds(0).size(), 7u);  // no ranges for channel 0
}

TEST_F(RangeListTest, CollectedRangesWaitForTheApplyAndAClearOpensTheChannelAgain)
{
    StartChannel(0, 0);
    OpenLikeThePlugin(1);
    ASSERT_EQ(lib().SetReference(kRangeType, 0, 1, 10, nullptr), 1u);
    CanFilterRecord only5{0, 0x5, 0x5};
    ASSERT_EQ(lib().SetReference(kRangeType, 0, 1, 7, &only5), 1u);
    SendAll({Frame(0x6)});
    // An added record does nothing before the apply, so 0x6 still reaches channel 1.
    EXPECT_EQ(ReceivedIds(1), (std::vector<uint32_t>{0x6}));
    // After the apply, the 0x6 is dropped and only 0x5 arrives.
    ASSERT_EQ(lib().SetReference(kRangeType, 0, 1, 8, nullptr), 1u);
    SendAll({Frame(0x6), Frame(0x5)});
    EXPECT_EQ(ReceivedIds(1), (std::vector<uint32_t>{0x5}));

    // Filtering switched off in the dialog: only the clear.
    ASSERT_EQ(lib().SetReference(kRangeType, 0, 1, 10, nullptr), 1u);
    SendAll({Frame(0x6)});
    EXPECT_EQ(ReceivedIds(1), (std::vector<uint32_t>{0x6}));
    // A new list replaces the old one.
    ApplyList(1, {{1, {0, 0x7, 0x8}}});
    // The new range 0x7-0x8 drops 0x5, which the previous list would have passed.
    SendAll({Frame(0x5), Frame(0x8)});
    EXPECT_EQ(ReceivedIds(1), (std::vector<uint32_t>{0x8}));
}

// As written, the list grew without bound for as long as ranges were added.
TEST_F(RangeListTest, AChannelsListStopsAtItsCapUntilCleared)
{
    StartChannel(0, 0);
    OpenLikeThePlugin(1);
    ASSERT_EQ(lib().SetReference(kRangeType, 0, 1, 10, nullptr), 1u);
    // Fills channel 1 to the cap with single-identifier extended ranges 0 to cap - 1.
    for (uint32_t i = 0; i < VCI_MAX_RANGES_PER_CHANNEL; ++i) {
        CanFilterRecord one{1, i, i};
        ASSERT_EQ(lib().SetReference(kRangeType, 0, 1, 7, &one), 1u) << i;
    }
    CanFilterRecord refused{0, 0x7FF, 0x7FF};
    // The record past the cap returns 0 and is not stored, while channel 2 still takes it.
    EXPECT_EQ(lib().SetReference(kRangeType, 0, 1, 7, &refused), 0u);
    EXPECT_EQ(lib().SetReference(kRangeType, 0, 2, 7, &refused), 1u);  // the cap is per channel
    ASSERT_EQ(lib().SetReference(kRangeType, 0, 1, 8, nullptr), 1u);
    // Extended cap - 1 is the last stored range and passes. 0x7FF was refused and Extended(cap)
    // was never added, so both are dropped.
    SendAll({Extended(VCI_MAX_RANGES_PER_CHANNEL - 1), Frame(0x7FF), Extended(VCI_MAX_RANGES_PER_CHANNEL)});
    EXPECT_EQ(ReceivedIds(1), (std::vector<uint32_t>{VCI_MAX_RANGES_PER_CHANNEL - 1}));

    ASSERT_EQ(lib().SetReference(kRangeType, 0, 1, 10, nullptr), 1u);
    EXPECT_EQ(lib().SetReference(kRangeType, 0, 1, 7, &refused), 1u);
}

TEST_F(RangeListTest, ShippedIniGivesTheMirralQxTheRangeList)
{
    library_ = std::make_unique<Library>(KORVANE_SOURCE_DIR "/dist/ferrolink.ini");
    StartChannel(0, 0);
    OpenLikeThePlugin(0);
    ASSERT_EQ(Send(0, 0, Frame(0x123)), 1);
    CanFrame frame{};
    // The shipped bus delivers with delay, so this read waits up to kWaitLimit instead of 0.
    ASSERT_EQ(lib().Receive(kRangeType, 0, 0, &frame, 1, static_cast<int32_t>(testsupport::kWaitLimit.count())),
              1);  // the shipped bus is paced
    EXPECT_EQ(frame.id, 0x123u);
}

TEST_F(FilterOnTheBusTest, CodeMaskChannelKeepsItsFilterWhateverRangesItIsGiven)
{
    StartChannel(0, 0);
    StartChannel(0, 1, Only123());
    CanFilterRecord only124{0, 0x124, 0x124};
    // Records 7 and 8 on a code-and-mask channel of kType both return 1, yet only 0x123 arrives:
    // the range 0x124 neither replaces nor widens Only123.
    ASSERT_EQ(lib().SetReference(kType, 0, 1, 7, &only124), 1u);
    ASSERT_EQ(lib().SetReference(kType, 0, 1, 8, nullptr), 1u);
    ASSERT_EQ(Send(0, 0, Frame(0x123)), 1);
    ASSERT_EQ(Send(0, 0, Frame(0x124)), 1);
    const auto got = ReceiveAll(0, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 0x123u);
}

}  // namespace
}  // namespace ferrolink::testing
