// The traffic figures of one channel fed arbitrary frames in bursts at arbitrary times (a little
// back in time too, as threads that read the clock before the figures' lock may call): the
// figures must stay consistent with what was fed.
//
// The input: the bit rate (4 bytes), then steps of one byte of flags, one byte of time in 10 ms
// and, for a burst, one byte of frame count and the first frame (24 bytes), whose identifier
// rises by one from frame to frame.
#include "TrafficStats.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using morkett::Clock;
using morkett::TrafficSnapshot;
using morkett::TrafficStats;

namespace {

enum StepFlags : uint8_t {
    kBurst = 0x01,  // else a look at the figures
    kTransmitted = 0x02,
    kBackInTime = 0x04,
    kLongSilence = 0x08,  // two minutes pass first
};

constexpr auto kTimeUnit = std::chrono::milliseconds(10);

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Has(size_t bytes) const { return m_size - m_at >= bytes; }

    template <typename T>
    T Take()
    {
        T value{};
        std::memcpy(&value, m_data + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Require(bool holds)
{
    if (!holds) std::abort();
}

void CheckSnapshot(const TrafficSnapshot& snapshot, uint32_t bitRate, uint64_t received, uint64_t transmitted)
{
    Require(snapshot.received == received && snapshot.transmitted == transmitted);
    Require(snapshot.receivedPerSecond <= received && snapshot.transmittedPerSecond <= transmitted);
    Require(snapshot.loadPercent.has_value() == (bitRate > 0));
    if (snapshot.loadPercent) Require(*snapshot.loadPercent >= 0 && *snapshot.loadPercent <= 100);
    Require(snapshot.loadHistory.size() <= TrafficStats::kHistoryTicks);
    for (const double load : snapshot.loadHistory) Require(load >= 0 && load <= 100);
    Require(snapshot.identifiers.size() <= TrafficStats::kMaxIdentifiers);
    uint64_t tabled = 0;
    for (size_t i = 0; i < snapshot.identifiers.size(); ++i) {
        const auto& row = snapshot.identifiers[i];
        Require(row.perSecond <= row.count && row.last.id == row.id && (row.last.isExtended != 0) == row.extended);
        if (i > 0) {
            const auto& before = snapshot.identifiers[i - 1];
            Require(before.extended < row.extended || (before.extended == row.extended && before.id < row.id));
        }
        tabled += row.count;
    }
    Require(tabled + snapshot.untabled == received + transmitted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    if (!input.Has(sizeof(uint32_t))) return 0;
    const auto bitRate = input.Take<uint32_t>();
    const Clock::time_point opened = Clock::time_point{} + std::chrono::hours(1);
    TrafficStats stats(bitRate, opened);
    Clock::time_point now = opened;
    uint64_t received = 0, transmitted = 0;
    std::vector<CanFrame> frames;
    while (input.Has(2)) {
        const auto flags = input.Take<uint8_t>();
        const auto time = input.Take<uint8_t>() * kTimeUnit;
        if (flags & kLongSilence) now += std::chrono::minutes(2);
        now += flags & kBackInTime ? -time : time;
        if (!(flags & kBurst)) {
            CheckSnapshot(stats.Snapshot(now), bitRate, received, transmitted);
            continue;
        }
        if (!input.Has(1 + sizeof(CanFrame))) break;
        const auto count = input.Take<uint8_t>();
        const auto first = input.Take<CanFrame>();
        frames.assign(count, first);
        for (uint8_t i = 0; i < count; ++i) frames[i].id += i;
        stats.Add(frames.data(), count, flags & kTransmitted ? 1 : 0, now);
        (flags & kTransmitted ? transmitted : received) += count;
    }
    CheckSnapshot(stats.Snapshot(now), bitRate, received, transmitted);
    return 0;
}
