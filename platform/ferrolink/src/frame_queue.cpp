/*
 * A bounded ring of frames shared by the writer and the readers under one mutex, with a condition
 * variable that wakes waiting readers. A closed queue drops pushes and wakes its waiters. An
 * overflow reports once, until a read takes frames again.
 */
#include "frame_queue.h"

#include <algorithm>

namespace ferrolink {

// The ring is sized once, and the capacity must not be zero, since indexes are taken modulo its
// size.
FrameQueue::FrameQueue(std::size_t capacity) : ring_(capacity) {}

void FrameQueue::Open()
{
    std::lock_guard lock(mutex_);
    open_ = true;
}

void FrameQueue::Close()
{
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        // Closing discards every stored frame.
        head_ = 0;
        count_ = 0;
        overflowReported_ = false;
    }
    arrived_.notify_all();
}

FrameQueue::PushResult FrameQueue::Push(const CanFrame* frames, std::size_t count)
{
    PushResult result = PushResult::Stored;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!open_) return PushResult::Closed;
        // Stores what fits and drops the rest of this batch, keeping the older frames.
        const std::size_t stored = std::min(count, ring_.size() - count_);
        for (std::size_t i = 0; i < stored;) {
            const std::size_t tail = (head_ + count_) % ring_.size();
            // Copies split at the ring's end. With size 8, head 6 and count 1, storing 3 copies 1
            // frame at index 7, then 2 at index 0.
            const std::size_t run = std::min(stored - i, ring_.size() - tail);
            std::copy_n(frames + i, run, ring_.begin() + static_cast<std::ptrdiff_t>(tail));
            count_ += run;
            i += run;
        }
        if (stored < count) {
            result = overflowReported_ ? PushResult::OverflowAgain : PushResult::Overflow;
            overflowReported_ = true;
        }
        // Notifies only when a reader waits, and does so after the lock is released.
        wake = stored > 0 && waiting_ > 0;
    }
    if (wake) arrived_.notify_one();
    return result;
}

std::size_t FrameQueue::Size() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

std::size_t FrameQueue::Pop(CanFrame* frames, std::size_t capacity, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    // Waits only when the queue is empty and open and the wait is positive. The predicate covers
    // spurious wakeups; after the timeout it returns whatever is stored, possibly nothing.
    if (count_ == 0 && open_ && wait.count() > 0) {
        ++waiting_;
        arrived_.wait_for(lock, wait, [this] { return count_ > 0 || !open_; });
        --waiting_;
    }
    return TakeLocked(frames, capacity);
}

std::size_t FrameQueue::TakeLocked(CanFrame* frames, std::size_t capacity)
{
    const std::size_t taken = std::min(capacity, count_);
    for (std::size_t i = 0; i < taken;) {
        const std::size_t run = std::min(taken - i, ring_.size() - head_);
        std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(head_), run, frames + i);
        head_ = (head_ + run) % ring_.size();
        i += run;
    }
    count_ -= taken;
    // Only a read that takes frames rearms the overflow report.
    if (taken > 0) overflowReported_ = false;
    return taken;
}

}  // namespace ferrolink
