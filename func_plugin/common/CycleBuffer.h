// A fixed-capacity ring of elements with its own lock. Logical index 0 is the oldest element.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

template <class T>
class TCycleBuffer {
public:
    explicit TCycleBuffer(uint32_t capacity = 1024) : capacity_(capacity) {}
    virtual ~TCycleBuffer() = default;
    TCycleBuffer(const TCycleBuffer&) = delete;
    TCycleBuffer& operator=(const TCycleBuffer&) = delete;

    // Stores a copy of element; a full ring drops its oldest element. 0 when capacity is 0.
    uint32_t Push(const T& element)
    {
        std::lock_guard<std::mutex> guard(lock_);
        AllocateIfNeeded();
        const uint32_t capacity = capacity_.load(std::memory_order_relaxed);
        if (capacity == 0) return 0;
        const uint32_t count = count_.load(std::memory_order_relaxed);
        const uint32_t slot = static_cast<uint32_t>((uint64_t{start_} + count) % capacity);
        if (count == capacity) {
            start_ = (start_ + 1) % capacity;
        } else {
            count_.store(count + 1, std::memory_order_relaxed);
        }
        array_[slot] = element;
        return 1;
    }

    bool GetAt(uint32_t index, T& out) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!array_ || index >= count_.load(std::memory_order_relaxed)) return false;
        out = Slot(index);
        return true;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock_);
        array_.reset();
        count_.store(0, std::memory_order_relaxed);
        start_ = 0;
    }

    // Changes the number of slots, keeping the oldest elements that fit, in order.
    void SetSize(uint32_t n)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!array_) {
            capacity_.store(n, std::memory_order_relaxed);
            AllocateIfNeeded();
            return;
        }
        if (n == capacity_.load(std::memory_order_relaxed)) return;
        const uint32_t kept = std::min(count_.load(std::memory_order_relaxed), n);
        auto resized = std::make_unique<T[]>(n);
        for (uint32_t i = 0; i < kept; ++i) resized[i] = std::move(Slot(i));
        array_ = std::move(resized);
        count_.store(kept, std::memory_order_relaxed);
        start_ = 0;
        capacity_.store(n, std::memory_order_relaxed);
    }

    // Read without the lock: an index taken from them may be stale by the time it is used.
    uint32_t count() const { return count_.load(std::memory_order_relaxed); }
    uint32_t capacity() const { return capacity_.load(std::memory_order_relaxed); }

protected:
    // The element at a logical index, without the lock, for owners that do all their work on
    // one thread. index must be below count().
    T& Slot(uint32_t index) const
    {
        return array_[(uint64_t{start_} + index) % capacity_.load(std::memory_order_relaxed)];
    }

private:
    void AllocateIfNeeded()
    {
        if (!array_) array_ = std::make_unique<T[]>(capacity_.load(std::memory_order_relaxed));
    }

    mutable std::mutex lock_;
    std::unique_ptr<T[]> array_;
    std::atomic<uint32_t> capacity_;
    std::atomic<uint32_t> count_{0};
    uint32_t start_ = 0;
};
