/*
 * Counts CAN frames for one channel in half-second ticks measured from the opening time. Add and
 * Snapshot both take the lock and call AdvanceTo first, which closes each tick that has passed: it
 * pushes the running tick's counts into a ring and shifts each identifier's per-tick count marks.
 * Add charges frames to the running tick and the totals, and Count tables each identifier.
 * Snapshot sums the last two ended ticks for rates and load, turns each kept tick's bits into a
 * load figure, and copies the identifier table, which it sorts outside the lock. A time at or
 * before the running tick ends no tick.
 */
#include "TrafficStats.h"

#include "frame_bits.h"

#include <algorithm>

namespace morkett {

// m_ended is sized to the whole ring up front, so EndTick writes by index without ever growing it.
TrafficStats::TrafficStats(uint32_t bitRate, Clock::time_point opened)
    : m_bitRate(bitRate), m_opened(opened), m_ended(kHistoryTicks)
{
}

void TrafficStats::Add(const CanFrame* frames, int count, int direction, Clock::time_point now)
{
    if (!frames || count <= 0) return;
    // count is positive past the check above, so the cast to unsigned keeps its value.
    const auto n = static_cast<uint64_t>(count);
    std::lock_guard guard(m_lock);
    // Ticks that have passed are closed first, so these frames land in the tick that holds now and
    // not in an older one.
    AdvanceTo(now);
    (direction == 1 ? m_running.transmitted : m_running.received) += n;
    (direction == 1 ? m_total.transmitted : m_total.received) += n;
    for (int i = 0; i < count; ++i) Count(frames[i]);
}

TrafficSnapshot TrafficStats::Snapshot(Clock::time_point now)
{
    TrafficSnapshot snapshot;
    {
        std::lock_guard guard(m_lock);
        AdvanceTo(now);
        snapshot.received = m_total.received;
        snapshot.transmitted = m_total.transmitted;
        const TickCounts second = LastSecond();
        snapshot.receivedPerSecond = second.received;
        snapshot.transmittedPerSecond = second.transmitted;
        if (m_bitRate > 0) {
            snapshot.loadPercent = LoadPercent(second.bits, kTicksPerSecond);
            // m_nextEnded is one past the newest kept tick, so stepping back m_endedCount slots
            // finds the oldest; adding kHistoryTicks keeps the unsigned sum from going below zero.
            // After 130 ended ticks, the count is 120 and m_nextEnded is 10, so the oldest is slot
            // 10.
            const std::size_t oldest = (m_nextEnded + kHistoryTicks - m_endedCount) % kHistoryTicks;
            // Each kept tick is measured against one tick of capacity: at 500000 bit/s, 250000
            // bits in a tick gives 100.
            for (std::size_t i = 0; i < m_endedCount; ++i)
                snapshot.loadHistory.push_back(LoadPercent(m_ended[(oldest + i) % kHistoryTicks].bits, 1));
        }
        snapshot.identifiers.reserve(m_identifiers.size());
        for (const auto& [key, identifier] : m_identifiers) {
            IdentifierRow row = identifier.row;
            // The newest mark minus the mark two ticks older counts the frames of the last two
            // ended ticks, leaving out the running tick as LastSecond does.
            row.perSecond = identifier.countAtTick.front() - identifier.countAtTick.back();
            snapshot.identifiers.push_back(row);
        }
        snapshot.untabled = m_untabled;
    }
    // Sorted after the lock is released, so Add waits only for the copy. When formats differ, a
    // goes first exactly when b is extended, which puts standard rows first; within a format, rows
    // sort by id.
    std::sort(snapshot.identifiers.begin(), snapshot.identifiers.end(), [](const auto& a, const auto& b) {
        return a.extended != b.extended ? b.extended : a.id < b.id;
    });
    return snapshot;
}

uint64_t TrafficStats::KeyOf(const CanFrame& frame)
{
    // The format goes in bit 32, above any 32-bit id, so standard 0x100 and extended 0x100 get
    // different keys.
    return (uint64_t{frame.isExtended != 0} << 32) | frame.id;
}

void TrafficStats::AdvanceTo(Clock::time_point now)
{
    // A time at or before opening is tick 0. The division truncates, so 1.2 s after opening is
    // tick 2.
    const uint64_t tick = now > m_opened ? static_cast<uint64_t>((now - m_opened) / kTick) : 0;
    if (tick <= m_tick) return;
    // After a minute of ended ticks nothing older is kept, so a long silence ends at most that many.
    const uint64_t ending = std::min<uint64_t>(tick - m_tick, kHistoryTicks);
    // Only the first EndTick carries frames; m_running is empty after it, so a gap of three ticks
    // records the running tick and two zero ticks.
    for (uint64_t i = 0; i < ending; ++i) EndTick();
    // m_tick jumps to the new tick even when the cap ended fewer ticks than passed.
    m_tick = tick;
}

void TrafficStats::EndTick()
{
    m_ended[m_nextEnded] = m_running;
    m_nextEnded = (m_nextEnded + 1) % kHistoryTicks;
    // The count saturates at kHistoryTicks once the ring has wrapped, while m_nextEnded keeps
    // cycling.
    m_endedCount = std::min(m_endedCount + 1, kHistoryTicks);
    m_running = {};
    for (auto& [key, identifier] : m_identifiers) {
        auto& marks = identifier.countAtTick;
        // Moves marks 0 and 1 into slots 1 and 2, dropping the oldest; slot 0 then takes the count
        // as this tick ends.
        std::copy_backward(marks.begin(), marks.end() - 1, marks.end());
        marks.front() = identifier.row.count;
    }
}

TrafficStats::TickCounts TrafficStats::LastSecond() const
{
    TickCounts sum;
    // Steps back from the newest ended tick; before two ticks have ended, only the ones there are
    // get summed.
    for (std::size_t i = 1; i <= std::min(kTicksPerSecond, m_endedCount); ++i) {
        const TickCounts& tick = m_ended[(m_nextEnded + kHistoryTicks - i) % kHistoryTicks];
        sum.received += tick.received;
        sum.transmitted += tick.transmitted;
        sum.bits += tick.bits;
    }
    return sum;
}

double TrafficStats::LoadPercent(uint64_t bits, std::size_t ticks) const
{
    // Frames that reach the host late come in a burst and count in the tick they arrive in;
    // no tick held more than the bus can carry.
    const double bitsOnTheBus = double(m_bitRate) * double(ticks) / double(kTicksPerSecond);
    // For example, 250000 bits over two ticks at 500000 bit/s gives 50. Snapshot calls this only
    // while m_bitRate is not 0, which keeps the divisor nonzero.
    return std::min(100.0, 100.0 * double(bits) / bitsOnTheBus);
}

void TrafficStats::Count(const CanFrame& frame)
{
    m_running.bits += ferrolink::FrameBits(frame);
    auto found = m_identifiers.find(KeyOf(frame));
    if (found == m_identifiers.end()) {
        // Once kMaxIdentifiers keys are tabled, frames of a new key only raise m_untabled; their
        // bits and direction counts are already counted.
        if (m_identifiers.size() >= kMaxIdentifiers) {
            ++m_untabled;
            return;
        }
        // A new entry starts with all marks at 0, so its perSecond counts every frame it has until
        // two ticks have ended.
        found = m_identifiers.emplace(KeyOf(frame), Identifier{}).first;
        found->second.row.id = frame.id;
        found->second.row.extended = frame.isExtended != 0;
    }
    ++found->second.row.count;
    found->second.row.last = frame;
}

}  // namespace morkett
