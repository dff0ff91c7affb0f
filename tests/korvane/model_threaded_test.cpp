// The model's values shared between the UI thread and the receive and send threads.
#include "CANGlobal.h"
#include "CycleBuffer.h"

#include "TempDir.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Ring = CCycleBuffer<_TM_OBJ>;

// Four threads add to both counters with no lock. The totals must come out at exactly 80000 and
// 160000, which holds only if the additions are not lost.
TEST(ChannelCounters, ConcurrentAddsAreAllCounted)
{
    ChannelDescriptor channel;
    constexpr int kThreads = 4;
    constexpr int kAdds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kAdds; ++i) {
                channel.rxCount += 1;
                channel.txCount += 2;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(channel.rxCount, uint64_t{kThreads} * kAdds);
    EXPECT_EQ(channel.txCount, uint64_t{kThreads} * kAdds * 2);
}

// The receive thread counts while the UI thread clears: what remains is at most every add,
// and at least every add begun after the last clear.
TEST(ChannelCounters, ClearWhileCounting)
{
    ChannelDescriptor channel;
    constexpr uint64_t kAdds = 200000;
    std::atomic<uint64_t> done{0};
    std::thread receiver([&] {
        for (uint64_t i = 0; i < kAdds; ++i) {
            channel.rxCount += 1;
            done += 1;
        }
    });
    std::thread sender([&] {
        for (uint64_t i = 0; i < kAdds; ++i) {
            channel.txCount += 1;
            // Written while the main thread clears; the final value must still be one that was
            // stored, below kAdds.
            channel.sendDurationMs = i;
        }
    });
    uint64_t doneAtLastClear = 0;
    // Clears repeatedly until half the receives are done. doneAtLastClear is read after the clear,
    // so the +1 below covers the single add whose increment the clear erased before that add
    // bumped done.
    while (done < kAdds / 2) {
        channel.ResetCounters();
        doneAtLastClear = done;
    }
    receiver.join();
    sender.join();
    EXPECT_LE(channel.rxCount, kAdds);
    EXPECT_GE(channel.rxCount + doneAtLastClear + 1, kAdds);
    EXPECT_LE(channel.txCount, kAdds);
    EXPECT_LT(channel.sendDurationMs, kAdds);
}

TEST(DisplayFlags, WorkersSeeWhatTheUiThreadSets)
{
    testsupport::TempDir folder;
    CCANGlobal global(testsupport::MakeProgramFolder(folder));
    std::atomic<bool> stop{false};
    std::atomic<int> finalSeen{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&] {
            int sum = 0;
            while (!stop) sum += global.m_bPause + global.m_bShowSent + global.ShowIDFmt;
            if (global.m_bPause == 1 && global.m_bShowSent == 0 && global.ShowIDFmt == 2) finalSeen += 1;
            EXPECT_GE(sum, 0);
        });
    }
    for (int i = 0; i < 1000; ++i) {
        global.m_bPause = i % 2;
        global.m_bShowSent = 1 - i % 2;
        global.ShowIDFmt = i % 3;
    }
    global.m_bPause = 1;
    global.m_bShowSent = 0;
    global.ShowIDFmt = 2;
    stop = true;
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(finalSeen, 2);
}

TEST(MakeTimedFrame, FromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CanFrame frame{};
            frame.id = static_cast<uint32_t>(t);
            for (int i = 0; i < 10000; ++i) {
                _TM_OBJ timed{};
                CCANGlobal::MakeTimedFrame(frame, timed);
                // Any frame id not copied, or any time field out of range (year before 2000, month
                // outside 1 to 12, milliseconds above 999), counts as wrong.
                wrong += timed.frame.id != frame.id || timed.time.wYear < 2000 || timed.time.wMonth < 1 ||
                         timed.time.wMonth > 12 || timed.time.wMilliseconds > 999;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

// The writer appends batches of consecutive ids; every pass the reader makes under the
// lock sees consecutive ids, oldest first.
TEST(Ring, OneWriterOneReader)
{
    Ring ring;
    ring.Reset(500);
    constexpr uint32_t kLast = 50000;
    std::thread writer([&] {
        std::vector<_TM_OBJ> batch(100);
        for (uint32_t next = 1; next <= kLast;) {
            // Batch sizes vary as 1 + next % 100, capped at the ids left: next 1 gives ids 1 and
            // 2, and next 3 gives four ids. At most 100 fit the batch.
            const int n = std::min<int>(1 + static_cast<int>(next % 100), static_cast<int>(kLast - next + 1));
            for (int i = 0; i < n; ++i) {
                CanFrame frame{};
                frame.id = next + static_cast<uint32_t>(i);
                CCANGlobal::MakeTimedFrame(frame, batch[static_cast<std::size_t>(i)]);
            }
            ring.Append(batch.data(), n);
            next += static_cast<uint32_t>(n);
        }
    });
    uint32_t newest = 0;
    while (newest < kLast) {
        // The lock is held for the whole pass, so no append lands mid-pass. Only entries after the
        // first are checked against newest, because appends between passes may have overwritten
        // older entries.
        Ring::CAutoLockCritical pass(ring);
        const int count = ring.GetCount();
        _TM_OBJ item{};
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(ring.Get(item, i));
            if (i > 0) {
                ASSERT_EQ(item.frame.id, newest + 1) << "index " << i;
            }
            newest = item.frame.id;
        }
    }
    writer.join();
    // 50000 ids appended into a capacity of 500 must leave exactly 500: the oldest are dropped
    // rather than the count growing.
    EXPECT_EQ(ring.GetCount(), 500);
}

TEST(Ring, LockHeldByOneThreadHoldsBackAppends)
{
    Ring ring;
    ring.Reset(10);
    const _TM_OBJ item{};
    // This thread holds the lock, so the appender's Append must wait. The 1000 yields give it time
    // to get past Append if the lock failed to hold it back.
    ring.Lock();
    std::atomic<bool> appended{false};
    std::thread appender([&] {
        ring.Append(&item, 1);
        appended = true;
    });
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(appended);
    EXPECT_EQ(ring.GetCount(), 0);
    ring.Unlock();
    appender.join();
    EXPECT_TRUE(appended);
    EXPECT_EQ(ring.GetCount(), 1);
}

}  // namespace
