// The traffic figures against frames fed at known rates on a clock the test moves.
#include "TrafficStats.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using morkett::Clock;
using morkett::IdentifierRow;
using morkett::TrafficSnapshot;
using morkett::TrafficStats;
using namespace std::chrono_literals;

namespace {

// Opening time given to each TrafficStats; half-second history ticks count from it, so a frame at
// kOpened + 600ms falls in the second tick.
const Clock::time_point kOpened = Clock::time_point{} + 1h;

// The eight data bytes are id, id+1, and so on, cut to uint8_t, so frames of different identifiers
// differ in payload and so in stuff bits: 0x123 with 8 bytes counts 113 bits, 0x10 with 8 bytes
// counts 116.
CanFrame Frame(uint32_t id, uint8_t dataLen, bool extended = false, bool remote = false)
{
    CanFrame frame{};
    frame.id = id;
    frame.dataLen = dataLen;
    frame.isExtended = extended;
    frame.isRemote = remote;
    for (uint8_t i = 0; i < 8; ++i) frame.data[i] = static_cast<uint8_t>(id + i);
    return frame;
}

// One kind of frame arriving at a steady rate.
struct Stream {
    CanFrame frame;
    int perSecond;
    // 0 counts as received and 1 as transmitted, as the totals in the tests below show.
    int direction = 0;
};

// Feeds the streams for the given time, in 10 ms steps from `from`. Gives the time it
// stopped at.
Clock::time_point Feed(TrafficStats& stats, const std::vector<Stream>& streams, Clock::time_point from,
                       Clock::duration length)
{
    Clock::time_point now = from;
    for (; now < from + length; now += 10ms) {
        for (const Stream& stream : streams) {
            // Each 10 ms step adds perSecond / 100 frames in one batch, so rates must be multiples
            // of 100 to be exact: 6200 per second gives 62 frames a step.
            const std::vector<CanFrame> step(static_cast<std::size_t>(stream.perSecond / 100), stream.frame);
            stats.Add(step.data(), static_cast<int>(step.size()), stream.direction, now);
        }
    }
    // The loop stops at the first step not before from + length, exactly from + length for whole
    // seconds, so no frame carries the returned time.
    return now;
}

// Expected load is bits × perSecond / bitRate × 100, e.g. 113 × 1000 / 500000 = 22.6 %.
struct LoadCase {
    const char* name;
    CanFrame frame;
    uint32_t bitRate;
    int perSecond;
    double load;  // frame bits, each frame's own stuff bits counted, × rate / bit rate
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class TrafficLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(TrafficLoad, CountsAndLoadOfAKnownRate)
{
    const LoadCase& c = GetParam();
    TrafficStats stats(c.bitRate, kOpened);
    const Clock::time_point end = Feed(stats, {{c.frame, c.perSecond}}, kOpened, 3s);
    const TrafficSnapshot snapshot = stats.Snapshot(end);
    // The per-second figure covers the last second of finished ticks, which here is the steady
    // rate.
    EXPECT_EQ(snapshot.received, 3u * c.perSecond);
    EXPECT_EQ(snapshot.transmitted, 0u);
    EXPECT_EQ(snapshot.receivedPerSecond, uint64_t(c.perSecond));
    ASSERT_TRUE(snapshot.loadPercent.has_value());
    EXPECT_NEAR(*snapshot.loadPercent, c.load, 1e-9);
    ASSERT_EQ(snapshot.loadHistory.size(), 6u);  // half-second ticks
    for (double tick : snapshot.loadHistory) EXPECT_NEAR(tick, c.load, 1e-9);
}

// The trailing numbers are bits per frame: 50 × 2000 / 125000 = 80 %, 136 × 6200 / 1e6 = 84.32 %,
// 68 × 500 / 250000 = 13.6 %.
INSTANTIATE_TEST_SUITE_P(
    Frames, TrafficLoad,
    testing::Values(LoadCase{"standard_8_bytes_500k", Frame(0x123, 8), 500000, 1000, 22.6},          // 113 bits
                    LoadCase{"standard_empty_125k", Frame(0x1, 0), 125000, 2000, 80.0},             // 50 bits
                    LoadCase{"extended_8_bytes_1M", Frame(0x1ABCDEF0, 8, true), 1000000, 6200, 84.32},  // 136 bits
                    LoadCase{"extended_remote_250k", Frame(0x1ABCDEF0, 8, true, true), 250000, 500, 13.6}),  // 68 bits
    [](const auto& info) { return info.param.name; });

TEST(TrafficStats, ReceivedAndTransmittedCountApartAndBothLoadTheBus)
{
    TrafficStats stats(1000000, kOpened);
    // Direction 1 frames count as transmitted, yet both streams load the bus: (2000 + 1000) × 116
    // / 1e6 × 100 = 34.8 %.
    const Clock::time_point end = Feed(stats, {{Frame(0x10, 8), 2000, 0}, {Frame(0x20, 8), 1000, 1}}, kOpened, 2s);
    const TrafficSnapshot snapshot = stats.Snapshot(end);
    EXPECT_EQ(snapshot.received, 4000u);
    EXPECT_EQ(snapshot.transmitted, 2000u);
    EXPECT_EQ(snapshot.receivedPerSecond, 2000u);
    EXPECT_EQ(snapshot.transmittedPerSecond, 1000u);
    EXPECT_NEAR(*snapshot.loadPercent, 3000 * 116 / 1e6 * 100, 1e-9);  // both frames 116 bits
}

TEST(TrafficStats, BurstOfLateFramesReadsAsAFullBusNotMore)
{
    TrafficStats stats(500000, kOpened);
    // A second's worth of a full bus (4311 frames of 116 bits) arrives within one tick.
    const std::vector<CanFrame> burst(4311, Frame(0x10, 8));
    // Lands in the tick from 500 to 1000 ms; 4311 × 116 = 500076 bits, just over one second of the
    // bus and far over half a second.
    stats.Add(burst.data(), static_cast<int>(burst.size()), 0, kOpened + 600ms);
    const TrafficSnapshot snapshot = stats.Snapshot(kOpened + 1500ms);
    EXPECT_EQ(snapshot.receivedPerSecond, 4311u);
    // Both the last second and the tick read exactly 100: load is capped at a full bus.
    EXPECT_EQ(*snapshot.loadPercent, 100.0);
    // Ticks 0-500, 500-1000 and 1000-1500 ms; only the middle one held the burst.
    EXPECT_EQ(snapshot.loadHistory, (std::vector<double>{0, 100, 0}));
}

TEST(TrafficStats, NoBitRateCountsFramesButGivesNoLoad)
{
    // A bit rate of 0 leaves load unknown: no loadPercent and no history, while counts go on.
    TrafficStats stats(0, kOpened);
    const Clock::time_point end = Feed(stats, {{Frame(0x10, 8), 1000}}, kOpened, 2s);
    const TrafficSnapshot snapshot = stats.Snapshot(end);
    EXPECT_EQ(snapshot.received, 2000u);
    EXPECT_EQ(snapshot.receivedPerSecond, 1000u);
    EXPECT_FALSE(snapshot.loadPercent.has_value());
    EXPECT_TRUE(snapshot.loadHistory.empty());
}

TEST(TrafficStats, FiguresOfTheLastSecondFallToZeroInSilence)
{
    TrafficStats stats(500000, kOpened);
    const Clock::time_point end = Feed(stats, {{Frame(0x10, 8), 1000}}, kOpened, 2s);
    // One second after the last frame the last-second window is empty, while totals and the
    // identifier row remain.
    const TrafficSnapshot later = stats.Snapshot(end + 1s);
    EXPECT_EQ(later.received, 2000u);
    EXPECT_EQ(later.receivedPerSecond, 0u);
    EXPECT_EQ(*later.loadPercent, 0.0);
    ASSERT_EQ(later.identifiers.size(), 1u);
    EXPECT_EQ(later.identifiers[0].perSecond, 0u);
    // Six ticks for 3 s: four carry 116 × 1000 / 500000 = 23.2 %, the two after feeding stopped
    // are 0.
    EXPECT_EQ(later.loadHistory, (std::vector<double>{23.2, 23.2, 23.2, 23.2, 0, 0}));  // 116 bits
}

TEST(TrafficStats, HistoryKeepsTheLastMinute)
{
    TrafficStats stats(500000, kOpened);
    const Clock::time_point end = Feed(stats, {{Frame(0x10, 8), 1000}}, kOpened, 61s);
    EXPECT_EQ(stats.Snapshot(end).loadHistory.size(), TrafficStats::kHistoryTicks);
    // A long silence leaves a minute of idle ticks.
    const TrafficSnapshot idle = stats.Snapshot(end + 24h);
    // Silence is filled with zero ticks, and the list stays kHistoryTicks long.
    EXPECT_EQ(idle.loadHistory, std::vector<double>(TrafficStats::kHistoryTicks, 0.0));
    EXPECT_EQ(idle.received, 61000u);
}

TEST(TrafficStats, IdentifierTableCountsEachIdentifierAndFormat)
{
    TrafficStats stats(500000, kOpened);
    // 0x300 comes in standard and extended form, the extended one as direction 1; 2 s give 800,
    // 400 and 200 frames.
    const Clock::time_point end = Feed(
        stats, {{Frame(0x300, 2), 400}, {Frame(0x300, 8, /*extended*/ true), 200, 1}, {Frame(0x7, 4), 100}}, kOpened, 2s);
    CanFrame last = Frame(0x7, 3);
    last.data[0] = 0xEE;
    // One more 0x7 frame at end, with 3 bytes and a changed first byte: the row keeps the latest
    // frame, and count includes it while perSecond does not.
    stats.Add(&last, 1, 0, end);

    const std::vector<IdentifierRow> rows = stats.Snapshot(end).identifiers;
    // Rows are ordered by identifier, the standard row before the extended one of the same
    // identifier.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, 0x7u);
    EXPECT_FALSE(rows[0].extended);
    EXPECT_EQ(rows[0].count, 201u);
    EXPECT_EQ(rows[0].perSecond, 100u);  // the last frame's tick has not ended
    EXPECT_EQ(rows[0].last.dataLen, 3);
    EXPECT_EQ(rows[0].last.data[0], 0xEE);
    EXPECT_EQ(rows[1].id, 0x300u);
    EXPECT_FALSE(rows[1].extended);
    EXPECT_EQ(rows[1].count, 800u);
    EXPECT_EQ(rows[1].perSecond, 400u);
    EXPECT_EQ(rows[2].id, 0x300u);
    EXPECT_TRUE(rows[2].extended);
    EXPECT_EQ(rows[2].count, 400u);
}

TEST(TrafficStats, IdentifierTableIsBoundedAndCountsTheRest)
{
    TrafficStats stats(1000000, kOpened);
    std::vector<CanFrame> frames;
    for (uint32_t id = 0; id < 100000; ++id) frames.push_back(Frame(id, 1, true));
    for (std::size_t at = 0; at < frames.size(); at += 100) stats.Add(&frames[at], 100, 0, kOpened);
    stats.Add(frames.data(), 1, 0, kOpened);  // a tabled identifier again

    const TrafficSnapshot snapshot = stats.Snapshot(kOpened + 1s);
    EXPECT_EQ(snapshot.received, 100001u);
    EXPECT_EQ(snapshot.identifiers.size(), TrafficStats::kMaxIdentifiers);
    // The repeat of identifier 0 goes to its row, so untabled counts only identifiers beyond
    // kMaxIdentifiers, and rows plus untabled still equal received.
    EXPECT_EQ(snapshot.untabled, 100000u - TrafficStats::kMaxIdentifiers);
    uint64_t tabled = 0;
    for (const IdentifierRow& row : snapshot.identifiers) tabled += row.count;
    EXPECT_EQ(tabled + snapshot.untabled, snapshot.received);
}

TEST(TrafficStats, BadBatchesChangeNothing)
{
    TrafficStats stats(500000, kOpened);
    const CanFrame frame = Frame(1, 1);
    stats.Add(nullptr, 10, 0, kOpened);
    stats.Add(&frame, 0, 0, kOpened);
    stats.Add(&frame, -3, 1, kOpened);
    const TrafficSnapshot snapshot = stats.Snapshot(kOpened + 2s);
    EXPECT_EQ(snapshot.received + snapshot.transmitted, 0u);
    EXPECT_TRUE(snapshot.identifiers.empty());
}

// The receive and send threads add while the window's timer takes snapshots.
TEST(TrafficStatsThreads, SnapshotsDuringAddsSeeConsistentTotals)
{
    TrafficStats stats(1000000, Clock::now());
    constexpr int kThreads = 4;
    constexpr int kBatches = 3000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            std::vector<CanFrame> batch(100, Frame(static_cast<uint32_t>(t), 8));
            // Even threads add received frames, odd ones transmitted, each with its own
            // identifier.
            for (int b = 0; b < kBatches; ++b) stats.Add(batch.data(), 100, t % 2, Clock::now());
            --running;
        });
    }
    uint64_t seen = 0;
    while (running > 0) {
        const TrafficSnapshot snapshot = stats.Snapshot(Clock::now());
        uint64_t tabled = 0;
        for (const IdentifierRow& row : snapshot.identifiers) tabled += row.count;
        // Rows and totals agree in every snapshot even while adds run, so a snapshot is taken as
        // one whole.
        ASSERT_EQ(tabled, snapshot.received + snapshot.transmitted);
        ASSERT_GE(tabled, seen);
        seen = tabled;
    }
    for (auto& sender : senders) sender.join();
    const TrafficSnapshot last = stats.Snapshot(Clock::now());
    EXPECT_EQ(last.received + last.transmitted, uint64_t{kThreads} * kBatches * 100);
}

}  // namespace
