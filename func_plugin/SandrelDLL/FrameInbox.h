// The frames that the host hands an analyser window, on their way from any thread to the
// window's thread. Appends go into one pending batch, which is posted to the window only when
// none is pending: the window's queue holds at most one batch whatever the rate, and the frames
// keep their order. A batch the window never takes is freed with the window (the kit's discard).
#pragma once

#include "ferrolink.h"
#include "kit/window.h"

#include <cstdint>
#include <mutex>
#include <vector>

// Posted to the window: wParam the FrameBatch, which the window frees.
inline constexpr UINT WM_ADD_FRAMES = 0x601;

// Frames in arrival order, each with the direction of its call: 0 received, nonzero transmitted.
struct FrameBatch {
    std::vector<CanFrame> frames;
    std::vector<uint8_t> directions;
};

class CFrameInbox {
public:
    CFrameInbox() = default;
    CFrameInbox(const CFrameInbox&) = delete;
    CFrameInbox& operator=(const CFrameInbox&) = delete;

    // Any thread: appends count frames with direction to the pending batch, posting a new one to
    // window when none is pending. Frames that cannot be stored or posted are dropped.
    void Append(HWND window, const CanFrame* frames, uint32_t count, uint8_t direction);

    // Window's thread, for the batch that WM_ADD_FRAMES brought: from now on appends go into a
    // new batch. The caller owns the batch.
    FrameBatch* Take(WPARAM posted);

    // The discard of WM_ADD_FRAMES.
    static void FreeBatch(WPARAM posted, LPARAM);

private:
    std::mutex m_lock;
    FrameBatch* m_pending = nullptr;  // posted, not yet taken
};
