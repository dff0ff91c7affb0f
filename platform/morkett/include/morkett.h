// Morkett, the analysis host: it opens the tool windows of a channel child frame and feeds
// them frames. The main program binds the four CI_ functions by name; the host binds the
// tool plug-ins' exports by name. Window handles are the callers' opaque handles.
#pragma once

#include "ferrolink.h"

#include <cstdint>

#if defined(MORKETT_BUILD)
#define MORKETT_API extern "C" __attribute__((visibility("default")))
#else
#define MORKETT_API extern "C"
#endif

enum ToolKind : int {
    TOOL_ANALYSER = 0,
    TOOL_RECORDER = 1,
    TOOL_OSTREL = 2,
    TOOL_ERROR_DISPLAY = 3,
    TOOL_FILE_SENDER = 4,
};

// Results of CI_Open; only the recorder's is read. Any value but these two means nothing
// was started.
inline constexpr char CI_OPEN_STARTED = 0;
inline constexpr char CI_OPEN_FILE_IN_USE = 2;
inline constexpr char CI_OPEN_NOTHING_STARTED = 1;

// parameter: null for kinds 0 and 1; kind 2 a 32-bit bit rate; kinds 3 and 4 three 32-bit
// values: device type, device index, CAN index.
MORKETT_API char CI_Open(void* frame, int kind, void* parameter);
// Any thread; direction 0 received, 1 transmitted. The frames stay the caller's.
MORKETT_API void CI_AddFrame(void* frame, const CanFrame* frames, int count, int direction);
MORKETT_API void CI_Close(int kind, void* frame);
// 4 Chinese, 9 English.
MORKETT_API void CI_SetLanguage(int language);

using CI_OpenFn = decltype(CI_Open);
using CI_AddFrameFn = decltype(CI_AddFrame);
using CI_CloseFn = decltype(CI_Close);
using CI_SetLanguageFn = decltype(CI_SetLanguage);

// Exports of the tool plug-ins that the host calls: the frame analyser (DBC_), the error
// display (ED_) and the file sender (FSH_). None returns a result.
using DBC_OpenWndFn = void(void* host);
using DBC_AddFrameFn = void(void* host, const CanFrame* frames, uint32_t count, int32_t direction);
using ChannelTool_OpenWndFn = void(void* host, uint32_t devType, uint32_t devIndex, uint32_t canIndex);
using Tool_CloseWndFn = void(void* host);
using Tool_SetLanguageFn = void(int32_t language);
