/*
 * Holds the ten channel bit rates with their timing and plug-in keys, and looks a rate up by
 * either key. Both lookups share one linear search over the table and differ only in the key they
 * compare; a miss gives kFallbackBitRate.
 */
#include "BitRates.h"

namespace korvane {

const std::array<BitRateEntry, 10> kBitRates{{
    {1000000, 0x1400, 0x060003, "1000kbps"},
    {800000, 0x1600, 0x060004, "800kbps"},
    {500000, 0x1C00, 0x060007, "500kbps"},
    {250000, 0x1C01, 0x1C0008, "250kbps"},
    {125000, 0x1C03, 0x1C0011, "125kbps"},
    {100000, 0x1C04, 0x160023, "100kbps"},
    {50000, 0x1C09, 0x1C002C, "50kbps"},
    {20000, 0x1C18, 0x1600B3, "20kbps"},
    {10000, 0x1C31, 0x1C00E0, "10kbps"},
    {5000, 0xFFBF, 0x1C01C1, "5kbps"},
}};

namespace {

// Takes the first entry whose chosen key equals key; a miss still writes the fall-back, so bitRate
// is set on every path.
template <typename KeyOf>
bool FindBitRate(uint32_t key, KeyOf keyOf, int32_t& bitRate)
{
    for (const BitRateEntry& entry : kBitRates) {
        if (keyOf(entry) == key) {
            bitRate = entry.bitRate;
            return true;
        }
    }
    bitRate = kFallbackBitRate;
    return false;
}

}  // namespace

bool BitRateFromTiming(const CanInitConfig& init, int32_t& bitRate)
{
    // btr1 becomes the high byte: btr1 0x1C and btr0 0x01 give key 0x1C01.
    const uint32_t key = static_cast<uint32_t>(init.btr1) << 8 | init.btr0;
    return FindBitRate(key, [](const BitRateEntry& e) { return e.timingKey; }, bitRate);
}

// A miss among the plug-in keys writes the fall-back, which the search by rate then overwrites or
// writes again; baud 500000 matches no plug-in key and is found as a rate.
bool BitRateFromPluginBaud(uint32_t baud, int32_t& bitRate)
{
    // The keys and the rates in bit/s are disjoint, so either reading is unambiguous.
    return FindBitRate(baud, [](const BitRateEntry& e) { return e.pluginKey; }, bitRate) ||
           FindBitRate(baud, [](const BitRateEntry& e) { return static_cast<uint32_t>(e.bitRate); }, bitRate);
}

}  // namespace korvane
