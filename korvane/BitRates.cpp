#include "BitRates.h"

#include <array>

namespace korvane {
namespace {

struct BitRateEntry {
    int32_t bitRate;
    uint32_t timingKey;  // btr1 * 256 + btr0
    uint32_t pluginKey;
};

constexpr std::array<BitRateEntry, 10> kBitRates{{
    {1000000, 0x1400, 0x060003},
    {800000, 0x1600, 0x060004},
    {500000, 0x1C00, 0x060007},
    {250000, 0x1C01, 0x1C0008},
    {125000, 0x1C03, 0x1C0011},
    {100000, 0x1C04, 0x160023},
    {50000, 0x1C09, 0x1C002C},
    {20000, 0x1C18, 0x1600B3},
    {10000, 0x1C31, 0x1C00E0},
    {5000, 0xFFBF, 0x1C01C1},
}};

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
    const uint32_t key = static_cast<uint32_t>(init.btr1) << 8 | init.btr0;
    return FindBitRate(key, [](const BitRateEntry& e) { return e.timingKey; }, bitRate);
}

bool BitRateFromPluginKey(uint32_t key, int32_t& bitRate)
{
    return FindBitRate(key, [](const BitRateEntry& e) { return e.pluginKey; }, bitRate);
}

}  // namespace korvane
