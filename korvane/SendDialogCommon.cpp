#include "SendDialogCommon.h"

#include "ChannelMessages.h"
#include "name_share/Helpers.h"

#include <QComboBox>
#include <QWidget>

#include <algorithm>

namespace send_dialog {

void EnableSendStop(kit::CDialog& dialog, int state)
{
    dialog.EnableDlgItem(kSendButton, state == kReady ? TRUE : FALSE);
    dialog.EnableDlgItem(kStopButton, state == kSending ? TRUE : FALSE);
}

bool HandleSendMessage(kit::CDialog& dialog, UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_CHANNEL_RUNNING:
        EnableSendStop(dialog, wParam == 1 ? kReady : kBothDisabled);
        return false;
    case WM_SEND_REQUEST:
        EnableSendStop(dialog, reinterpret_cast<HWND>(wParam) == dialog.GetSafeHwnd() ? kSending : kBothDisabled);
        return true;
    case WM_SEND_FINISHED:
        EnableSendStop(dialog, kReady);
        return true;
    default:
        return false;
    }
}

void PostRequest(kit::CDialog& dialog, HWND channelWindow, SendRequest& request)
{
    EnableSendStop(dialog, kSending);
    ::PostMessage(channelWindow, WM_SEND_REQUEST, reinterpret_cast<WPARAM>(&request),
                  reinterpret_cast<LPARAM>(dialog.GetSafeHwnd()));
    dialog.GetWidget()->setFocus();
}

void PostStop(kit::CDialog& dialog, HWND channelWindow)
{
    EnableSendStop(dialog, kReady);
    ::PostMessage(channelWindow, WM_SEND_STOP, 0, 0);
    dialog.GetWidget()->setFocus();
}

void FillList(QComboBox* list, std::initializer_list<unsigned> ids, int selection)
{
    if (!list) return;
    list->clear();
    for (const unsigned id : ids) list->addItem(QString::fromStdString(name_share::LoadResString(id)));
    list->setCurrentIndex(selection);
}

void RefillList(QComboBox* list, std::initializer_list<unsigned> ids)
{
    if (list) FillList(list, ids, list->currentIndex());
}

int Selection(const QComboBox* list)
{
    return list ? std::max(list->currentIndex(), 0) : 0;
}

}  // namespace send_dialog
