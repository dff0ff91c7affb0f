// What the two send dialogs of a channel share: the Send and Stop buttons with the messages
// that drive them, and their drop-down lists of string texts.
#pragma once

#include "SendRequest.h"
#include "kit/dialog.h"

#include <initializer_list>

class QComboBox;

namespace send_dialog {

inline constexpr int kSendButton = 1017;
inline constexpr int kStopButton = 1018;
inline constexpr int kSendModeList = 1007;

// The string ids of the send modes, index = the frame's send type.
inline constexpr std::initializer_list<unsigned> kSendModeTexts = {61512, 61513, 61514, 61515};

// Button states: Send enabled and Stop disabled, sending (Stop only), both disabled.
enum ButtonState { kReady = 0, kSending = 1, kBothDisabled = -1 };
void EnableSendStop(kit::CDialog& dialog, int state);

// The button protocol both dialogs' window procedures run first: true when the message was
// handled and ends there with result 0.
bool HandleSendMessage(kit::CDialog& dialog, UINT message, WPARAM wParam);
// Send pressed with a request built: sending state, the request posted to the channel window,
// the focus back to the dialog.
void PostRequest(kit::CDialog& dialog, HWND channelWindow, SendRequest& request);
// Stop pressed: Send enabled again at once, the stop posted, the focus back to the dialog.
void PostStop(kit::CDialog& dialog, HWND channelWindow);

// Empties the list and fills it with the texts of ids, selecting selection.
void FillList(QComboBox* list, std::initializer_list<unsigned> ids, int selection);
// The same refill keeping the current selection (after a language switch).
void RefillList(QComboBox* list, std::initializer_list<unsigned> ids);
// The selected index, 0 when nothing is selected.
int Selection(const QComboBox* list);

}  // namespace send_dialog
