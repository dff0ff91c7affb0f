// A fixed-capacity ring that overwrites its oldest elements when full. Every operation runs
// under the ring's recursive lock; an owner that reads many elements in one pass holds it
// with Lock/Unlock or a CAutoLockCritical. Storage is allocated at the first append after
// construction or Reset, and nothing is allocated after that.
#pragma once

#include "kit/wintypes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

template <typename T>
class CCycleBuffer {
public:
    // Holds a ring's lock for its own lifetime.
    class CAutoLockCritical {
    public:
        explicit CAutoLockCritical(CCycleBuffer& buffer) : m_buffer(buffer) { m_buffer.Lock(); }
        virtual ~CAutoLockCritical() { m_buffer.Unlock(); }
        CAutoLockCritical(const CAutoLockCritical&) = delete;
        CAutoLockCritical& operator=(const CAutoLockCritical&) = delete;

    private:
        CCycleBuffer& m_buffer;
    };

    // Slots taken at the first append when no capacity was set.
    static constexpr int kDefaultCapacity = 1024;

    CCycleBuffer() = default;
    virtual ~CCycleBuffer() = default;
    CCycleBuffer(const CCycleBuffer&) = delete;
    CCycleBuffer& operator=(const CCycleBuffer&) = delete;

    // Stores copies of items[0..n-1] as the newest elements; of a batch larger than the
    // capacity only the first capacity elements are kept.
    void Append(const T* items, int n)
    {
        CAutoLockCritical guard(*this);
        if (!m_items) Resize(m_capacity > 0 ? m_capacity : kDefaultCapacity);
        if (!m_items) return;  // the storage could not be allocated: the batch is dropped
        const int used = std::clamp(n, 0, m_capacity);
        const int first = Wrap(std::int64_t{m_start} + m_count);
        if (std::int64_t{m_count} + used > m_capacity)
            m_start = Wrap(std::int64_t{m_start} + m_count + used - m_capacity);
        m_count = std::min(m_count + used, m_capacity);
        const int tail = std::min(used, m_capacity - first);
        std::copy_n(items, tail, m_items.get() + first);
        std::copy_n(items + tail, used - tail, m_items.get());
        m_changed = 1;
    }

    // Copies element index (0 the oldest); FALSE, leaving item untouched, outside the range.
    BOOL Get(T& item, int index)
    {
        CAutoLockCritical guard(*this);
        if (index < 0 || index >= m_count) return FALSE;
        item = m_items[Wrap(std::int64_t{m_start} + index)];
        return TRUE;
    }

    // Drops the elements and the storage; the next append allocates capacity slots.
    void Reset(int capacity)
    {
        CAutoLockCritical guard(*this);
        m_capacity = capacity;
        m_count = 0;
        m_items.reset();
        m_changed = 1;
    }

    // Grows the storage to capacity slots, keeping the elements in order from slot 0.
    // A failed allocation leaves the ring as it was.
    void Resize(int capacity)
    {
        CAutoLockCritical guard(*this);
        if ((m_items && capacity <= m_capacity) || capacity <= 0) return;
        std::unique_ptr<T[]> items(new (std::nothrow) T[static_cast<std::size_t>(capacity)]);
        if (!items) return;
        if (m_items) {
            const int tail = std::min(m_count, m_capacity - m_start);
            std::copy_n(m_items.get() + m_start, tail, items.get());
            std::copy_n(m_items.get(), m_count - tail, items.get() + tail);
        }
        m_items = std::move(items);
        m_capacity = capacity;
        m_start = 0;
        m_changed = 1;
    }

    // Drops the elements; the storage stays and the next append continues at the oldest slot.
    void Clear()
    {
        CAutoLockCritical guard(*this);
        m_count = 0;
        m_changed = 1;
    }

    // Whether anything changed since the last call.
    BOOL TakeChanged()
    {
        CAutoLockCritical guard(*this);
        const BOOL changed = m_changed;
        m_changed = 0;
        return changed;
    }

    int GetCount()
    {
        CAutoLockCritical guard(*this);
        return m_count;
    }

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

private:
    // Slot of position (below twice the capacity).
    int Wrap(std::int64_t position) const
    {
        return static_cast<int>(position >= m_capacity ? position - m_capacity : position);
    }

    BOOL m_changed = 0;
    std::recursive_mutex m_lock;
    std::unique_ptr<T[]> m_items;
    int m_capacity = 0;
    int m_start = 0;
    int m_count = 0;
};
