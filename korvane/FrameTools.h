// The tools of a channel window that take the channel's frames through the host's CI_AddFrame:
// the frame analyser, the real-time recorder and the Ostrel window.
#pragma once

#include "morkett.h"

#include <atomic>

inline bool FrameTakingToolOpen(bool analyserOpen, bool recorderOpen, bool ostrelOpen)
{
    return analyserOpen || recorderOpen || ostrelOpen;
}

// By the child frame's tool-open flags, indexed by ToolKind; no flags, no tool.
inline bool FrameTakingToolOpen(const std::atomic<int>* toolOpen)
{
    return toolOpen && FrameTakingToolOpen(toolOpen[TOOL_ANALYSER].load() != 0, toolOpen[TOOL_RECORDER].load() != 0,
                                           toolOpen[TOOL_OSTREL].load() != 0);
}
