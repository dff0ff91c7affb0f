// The private messages between a channel window, its send dialogs, the send worker and the
// main frame, and the commands of a channel window.
#pragma once

#include "kit/wintypes.h"

inline constexpr UINT WM_SEND_FAILED = 1224;          // send worker -> view, posted
inline constexpr UINT WM_SHOW_SENT_CHANGED = 1225;    // main frame -> every view
inline constexpr UINT WM_BUFFER_SIZE_CHANGED = 1226;  // main frame -> every view
inline constexpr UINT WM_REFRESH_LIST = 1227;         // main frame -> every view
inline constexpr UINT WM_SEND_REQUEST = 1228;         // send dialog -> view, view -> send dialogs
inline constexpr UINT WM_SEND_STOP = 1229;            // send dialog -> view
inline constexpr UINT WM_SEND_FINISHED = 1230;        // send worker -> view -> send dialogs
inline constexpr UINT WM_CHANNEL_RUNNING = 1231;      // view -> send dialogs: wParam 1 started, 0 stopped

inline constexpr UINT ID_CHANNEL_FILTER = 32887;
inline constexpr UINT ID_CHANNEL_START = 32888;
inline constexpr UINT ID_CHANNEL_STOP = 32889;
inline constexpr UINT ID_CHANNEL_CLOSE = 32890;
inline constexpr UINT ID_CHANNEL_GOTO = 32891;
inline constexpr UINT ID_CHANNEL_SAVE = 32892;
inline constexpr UINT ID_CHANNEL_DEVICE_INFO = 32895;
inline constexpr UINT ID_CHANNEL_DEVICE_PARAMETERS = 32896;
inline constexpr UINT ID_CHANNEL_HIDE_SENT = 32898;
inline constexpr UINT ID_CHANNEL_RAW_TIME = 32899;
inline constexpr UINT ID_CHANNEL_ACTUAL_TIME = 32900;
inline constexpr UINT ID_CHANNEL_SHOW_SENT = 32901;
inline constexpr UINT ID_CHANNEL_CLEAR = 32902;
inline constexpr UINT ID_CHANNEL_DEVICE_MENU = 139;  // the drop-down holding 32895 and 32896
