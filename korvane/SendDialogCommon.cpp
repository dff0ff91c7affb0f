/*
 * Drives the send dialogs' Send and Stop buttons from channel messages and from the dialog's own
 * posts, and fills combo boxes with resource texts. PostRequest and OnStop set the buttons
 * themselves before posting to the channel window.
 */
#include "SendDialogCommon.h"

#include "ChannelMessages.h"
#include "name_share/Helpers.h"

#include <QComboBox>
#include <QWidget>

#include <algorithm>

namespace send_dialog {

void EnableSendStop(kit::CDialog& dialog, int state)
{
    // Any state other than kReady or kSending, such as kBothDisabled, disables both buttons.
    dialog.EnableDlgItem(IDC_SEND, state == kReady ? TRUE : FALSE);
    dialog.EnableDlgItem(IDC_SEND_STOP, state == kSending ? TRUE : FALSE);
}

void FillList(QComboBox* list, std::initializer_list<unsigned> ids, int selection)
{
    if (!list) return;
    list->clear();
    for (const unsigned id : ids) list->addItem(name_share::LoadResText(id));
    list->setCurrentIndex(selection);
}

void RefillList(QComboBox* list, std::initializer_list<unsigned> ids)
{
    // The index is read before FillList clears the list, so the old selection survives the refill.
    if (list) FillList(list, ids, list->currentIndex());
}

int Selection(const QComboBox* list)
{
    return list ? std::max(list->currentIndex(), 0) : 0;
}

}  // namespace send_dialog

LRESULT CSendDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace send_dialog;
    switch (message) {
    case WM_CHANNEL_RUNNING:
        // wParam 1 enables Send; any other value disables both buttons.
        EnableSendStop(*this, wParam == 1 ? kReady : kBothDisabled);
        break;
    case WM_SEND_REQUEST:
        // Sending shows only when the request came from this dialog; otherwise both buttons are
        // disabled. Returning 0 skips the default handling.
        EnableSendStop(*this, reinterpret_cast<HWND>(wParam) == GetSafeHwnd() ? kSending : kBothDisabled);
        return 0;
    case WM_SEND_FINISHED:
        EnableSendStop(*this, kReady);
        return 0;
    default:
        break;
    }
    return kit::CDialog::WindowProc(message, wParam, lParam);
}

void CSendDialog::PostRequest()
{
    send_dialog::EnableSendStop(*this, send_dialog::kSending);
    ::PostMessage(m_hChannelWindow, WM_SEND_REQUEST, reinterpret_cast<WPARAM>(&m_request),
                  reinterpret_cast<LPARAM>(GetSafeHwnd()));
    GetWidget()->setFocus();
}

void CSendDialog::OnStop()
{
    send_dialog::EnableSendStop(*this, send_dialog::kReady);
    ::PostMessage(m_hChannelWindow, WM_SEND_STOP, 0, 0);
    GetWidget()->setFocus();
}
