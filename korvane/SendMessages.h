// The private messages of the send path between the send dialogs, the channel window and the
// send worker.
#pragma once

#include "kit/wintypes.h"

// Worker to channel window, posted: a transmit call took fewer frames than it was given.
// wParam the channel's ChannelDescriptor.
inline constexpr UINT WM_SEND_FAILED = 1224;
// Send dialog to channel window, posted: start sending; wParam the dialog's SendRequest,
// lParam the dialog's window. Channel window to each send dialog, posted: a send started;
// wParam the window of the dialog that asked.
inline constexpr UINT WM_SEND_REQUEST = 1228;
// Send dialog to channel window, posted: stop the running send.
inline constexpr UINT WM_SEND_STOP = 1229;
// Worker to channel window, and channel window to the send dialogs while the channel runs,
// posted: the send has ended.
inline constexpr UINT WM_SEND_FINISHED = 1230;
// Channel window to each send dialog, sent: wParam 1 the channel started, 0 it stopped.
inline constexpr UINT WM_CHANNEL_RUNNING = 1231;
