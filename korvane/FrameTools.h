// The tools of a channel window that take the channel's frames through the host's CI_AddFrame:
// the frame analyser, the real-time recorder and the Ostrel window.
#pragma once

#include "morkett.h"

#include <atomic>

// The channel window's frame as the receive and send threads read it: the five tool-open flags
// (frame analyser, real-time recorder, Ostrel, error display, file sender), set and cleared by
// the UI thread while the threads run, and its window handle, which the host knows the frame's
// tools by. The frame outlives the threads: the channel window stops both before it goes.
struct ChannelFrameLink {
    static constexpr int kToolCount = 5;
    const std::atomic<int>* toolOpen = nullptr;  // kToolCount flags
    void* window = nullptr;
};

// By the child frame's tool-open flags, indexed by ToolKind, as they are now; no flags, no tool.
inline bool FrameTakingToolOpen(const std::atomic<int>* toolOpen)
{
    return toolOpen && (toolOpen[TOOL_ANALYSER].load() != 0 || toolOpen[TOOL_RECORDER].load() != 0 ||
                        toolOpen[TOOL_OSTREL].load() != 0);
}
