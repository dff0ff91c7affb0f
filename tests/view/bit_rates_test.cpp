/*
 * Checks the two lookups that turn a channel's setup into a bit rate: from the pair of bus-timing
 * registers of a directly driven channel, and from a plug-in's baud value, which may be a listed
 * key or the rate itself in bit/s. Each lookup answers true with the listed rate, and answers
 * false while setting 1 Mbit/s for anything unlisted.
 */
#include "BitRates.h"

#include <gtest/gtest.h>

using korvane::BitRateFromPluginBaud;
using korvane::BitRateFromTiming;

namespace {

// One row of the table: a rate, the timing register pair that must map to it, and the plug-in key
// that must map to it.
struct BitRateCase {
    int32_t bitRate;
    uint8_t btr0;
    uint8_t btr1;
    uint32_t pluginKey;
};

constexpr BitRateCase kListed[] = {
    {1000000, 0x00, 0x14, 0x060003}, {800000, 0x00, 0x16, 0x060004}, {500000, 0x00, 0x1C, 0x060007},
    {250000, 0x01, 0x1C, 0x1C0008},  {125000, 0x03, 0x1C, 0x1C0011}, {100000, 0x04, 0x1C, 0x160023},
    {50000, 0x09, 0x1C, 0x1C002C},   {20000, 0x18, 0x1C, 0x1600B3},  {10000, 0x31, 0x1C, 0x1C00E0},
    {5000, 0xBF, 0xFF, 0x1C01C1},
};

TEST(BitRates, EveryListedKeyGivesItsRate)
{
    for (const BitRateCase& c : kListed) {
        SCOPED_TRACE(c.bitRate);
        CanInitConfig init{};
        init.btr0 = c.btr0;
        init.btr1 = c.btr1;
        int32_t rate = 0;
        EXPECT_TRUE(BitRateFromTiming(init, rate));
        EXPECT_EQ(rate, c.bitRate);
        rate = 0;
        EXPECT_TRUE(BitRateFromPluginBaud(c.pluginKey, rate));
        EXPECT_EQ(rate, c.bitRate);
        rate = 0;  // a plug-in that keeps its rate in bit/s
        // The rate itself is also accepted as a baud value, so each listed rate must come back
        // unchanged.
        EXPECT_TRUE(BitRateFromPluginBaud(static_cast<uint32_t>(c.bitRate), rate));
        EXPECT_EQ(rate, c.bitRate);
    }
}

TEST(BitRates, UnlistedKeysFallBackToOneMegabit)
{
    CanInitConfig swapped{};  // 0x1C/0x00 is 500 kbit/s only with btr1 = 0x1C
    swapped.btr0 = 0x1C;
    swapped.btr1 = 0x00;
    int32_t rate = 0;
    EXPECT_FALSE(BitRateFromTiming(swapped, rate));
    EXPECT_EQ(rate, 1000000);

    rate = 0;  // a custom rate in bit/s is neither a key nor a listed rate
    EXPECT_FALSE(BitRateFromPluginBaud(33300, rate));
    EXPECT_EQ(rate, 1000000);
}

}  // namespace
