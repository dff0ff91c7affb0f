// What the two send dialogs of a channel share: the request they post, the channel window they
// post it to, the Send and Stop buttons with the messages that drive them (one window
// procedure for both), the inert Enter and Escape keys, and their drop-down lists of string
// texts.
#pragma once

#include "CANGlobal.h"
#include "SendRequest.h"
#include "kit/dialog.h"
#include "korvaneIds.h"

#include <initializer_list>

class QComboBox;

namespace send_dialog {

// The string ids of the send modes, index = the frame's send type.
inline constexpr std::initializer_list<unsigned> kSendModeTexts = {61512, 61513, 61514, 61515};

// Button states: Send enabled and Stop disabled, sending (Stop only), both disabled.
enum ButtonState { kReady = 0, kSending = 1, kBothDisabled = -1 };
void EnableSendStop(kit::CDialog& dialog, int state);

// Empties the list and fills it with the texts of ids, selecting selection.
void FillList(QComboBox* list, std::initializer_list<unsigned> ids, int selection);
// The same refill keeping the current selection (after a language switch).
void RefillList(QComboBox* list, std::initializer_list<unsigned> ids);
// The selected index, 0 when nothing is selected.
int Selection(const QComboBox* list);

}  // namespace send_dialog

class CSendDialog : public kit::CDialog {
public:
    CSendDialog(CCANGlobal& global, UINT templateId) : kit::CDialog(templateId), m_global(global) {}

    // The button protocol, then the dialog's normal handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Enter and Escape do nothing.
    void OnOK() override {}
    void OnCancel() override {}

    // Stop pressed: Send enabled again at once, the stop posted, the focus back to the dialog.
    void OnStop();

    // The next creation leaves the template's texts as they are (language switch).
    void SetTextOnly() { m_bTextOnly = 1; }
    // Where the dialog posts; set by the child frame.
    void SetChannelWindow(HWND window) { m_hChannelWindow = window; }
    const SendRequest& GetRequest() const { return m_request; }

protected:
    // The request built: sending state, the request posted to the channel window, the focus
    // back to the dialog.
    void PostRequest();

    CCANGlobal& m_global;
    SendRequest m_request;
    HWND m_hChannelWindow = nullptr;
    int m_bTextOnly = 0;
};
