/*
 * Gathers frames from any thread under one lock into a single pending batch. Only a newly made
 * batch is posted, and later calls grow it until Take clears the pending pointer.
 */
#include "FrameInbox.h"

#include <memory>
#include <new>

void CFrameInbox::Append(HWND window, const CanFrame* frames, uint32_t count, uint8_t direction)
{
    std::lock_guard guard(m_lock);
    FrameBatch* batch = m_pending;
    std::unique_ptr<FrameBatch> fresh;
    if (!batch) {
        fresh = std::make_unique<FrameBatch>();
        batch = fresh.get();
    }
    const size_t size = batch->frames.size();
    try {
        batch->frames.insert(batch->frames.end(), frames, frames + count);
        batch->directions.insert(batch->directions.end(), count, direction);
    } catch (const std::bad_alloc&) {
        // Shrinking both vectors to their old size keeps them the same length, so a failed append
        // drops only this call's frames.
        batch->frames.resize(size);
        batch->directions.resize(size);
        return;
    }
    if (!fresh) return;
    // A window that is gone refuses the post, and the batch stays here to be freed.
    if (::PostMessage(window, WM_ADD_FRAMES, reinterpret_cast<WPARAM>(batch))) m_pending = fresh.release();
}

FrameBatch* CFrameInbox::Take(WPARAM posted)
{
    auto* batch = reinterpret_cast<FrameBatch*>(posted);
    std::lock_guard guard(m_lock);
    if (m_pending == batch) m_pending = nullptr;
    return batch;
}

void CFrameInbox::FreeBatch(WPARAM posted, LPARAM) { delete reinterpret_cast<FrameBatch*>(posted); }
