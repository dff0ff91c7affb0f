// The bus-traffic figures of one channel: frames received and transmitted, in total and in
// the last second, the bus load from the channel's bit rate, the load of every half second
// of the last minute, and a table of the identifiers seen.
//
// Time runs in half-second ticks from the moment of opening; a tick's figures count once it
// has ended, so "per second" means the last two whole ticks. The callers give the time, which
// keeps the figures testable. All members may be called from any thread.
#pragma once

#include "ferrolink.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace morkett {

using Clock = std::chrono::steady_clock;

struct IdentifierRow {
    uint32_t id = 0;
    bool extended = false;
    uint64_t count = 0;
    uint64_t perSecond = 0;
    CanFrame last{};  // the last frame with this identifier
};

struct TrafficSnapshot {
    uint64_t received = 0;
    uint64_t transmitted = 0;
    uint64_t receivedPerSecond = 0;
    uint64_t transmittedPerSecond = 0;
    // Per cent of the bit rate used in the last second, at most 100; none while the bit rate
    // is 0.
    std::optional<double> loadPercent;
    // The load of each ended tick, oldest first: at most one minute of them; empty while the
    // bit rate is 0.
    std::vector<double> loadHistory;
    // Ordered by format (standard first), then identifier.
    std::vector<IdentifierRow> identifiers;
    // Frames of identifiers that found the table full; they count in every other figure.
    uint64_t untabled = 0;
};

class TrafficStats {
public:
    static constexpr Clock::duration kTick = std::chrono::milliseconds(500);
    static constexpr std::size_t kTicksPerSecond = 2;
    static constexpr std::size_t kHistoryTicks = 120;
    // Every standard identifier and some thousands of extended ones.
    static constexpr std::size_t kMaxIdentifiers = 8192;

    TrafficStats(uint32_t bitRate, Clock::time_point opened);

    // direction 1: transmitted; anything else: received. Nothing for count 0 or less or a
    // null array.
    void Add(const CanFrame* frames, int count, int direction, Clock::time_point now);
    TrafficSnapshot Snapshot(Clock::time_point now);

    uint32_t GetBitRate() const { return m_bitRate; }

private:
    struct TickCounts {
        uint64_t received = 0;
        uint64_t transmitted = 0;
        uint64_t bits = 0;
    };
    struct Identifier {
        IdentifierRow row;
        // The count at the end of each of the last kTicksPerSecond + 1 ticks, newest first.
        std::array<uint64_t, kTicksPerSecond + 1> countAtTick{};
    };

    static uint64_t KeyOf(const CanFrame& frame);
    void AdvanceTo(Clock::time_point now);
    void EndTick();
    TickCounts LastSecond() const;
    double LoadPercent(uint64_t bits, std::size_t ticks) const;
    void Count(const CanFrame& frame);

    const uint32_t m_bitRate;
    const Clock::time_point m_opened;

    std::mutex m_lock;  // guards everything below
    uint64_t m_tick = 0;      // the running tick, counted from the opening
    TickCounts m_running;     // of the running tick
    TickCounts m_total;
    std::vector<TickCounts> m_ended;  // ring of the last kHistoryTicks ended ticks
    std::size_t m_endedCount = 0;     // ended ticks kept in the ring
    std::size_t m_nextEnded = 0;      // where the next ended tick goes
    std::unordered_map<uint64_t, Identifier> m_identifiers;
    uint64_t m_untabled = 0;
};

}  // namespace morkett
