// A channel's receive queue: bounded, shared between the thread that delivers frames and the
// threads that read them. A reader can wait for the first frame; the queue accepts frames
// only while it is open (from the channel's start to its reset).
#pragma once

#include "ferrolink.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace ferrolink {

class FrameQueue {
public:
    explicit FrameQueue(std::size_t capacity);

    void Open();
    // Empties the queue, stops accepting frames and wakes every waiting reader.
    void Close();

    enum class PushResult { Stored, Closed, Overflow, OverflowAgain };
    // Stores the frames that fit and drops the others. Overflow is reported once per run of
    // drops: further drops before the next read give OverflowAgain.
    PushResult Push(const CanFrame* frames, std::size_t count);

    std::size_t Size() const;
    // Takes up to capacity frames, waiting up to wait for the first one while the queue is
    // open and empty.
    std::size_t Pop(CanFrame* frames, std::size_t capacity, std::chrono::milliseconds wait);

private:
    std::size_t TakeLocked(CanFrame* frames, std::size_t capacity);

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<CanFrame> ring_;
    std::size_t head_ = 0;   // oldest frame
    std::size_t count_ = 0;
    std::size_t waiting_ = 0;  // readers blocked in Pop
    bool open_ = false;
    bool overflowReported_ = false;
};

}  // namespace ferrolink
