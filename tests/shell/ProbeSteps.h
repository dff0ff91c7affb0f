// Steps the korvane probes take in their own run, before they end it.
#pragma once

#include "MainFrame.h"

#include <kit/dialog.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace probe {

// Runs action on the next modal window once it shows.
inline void WhenModal(const std::function<void(QWidget*)>& action)
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        action(modal);
        return;
    }
    QTimer::singleShot(10, [action] { WhenModal(action); });
}

template <typename Dialog>
Dialog* KitDialog(QWidget* modal)
{
    return dynamic_cast<Dialog*>(kit::CWnd::FromWidget(modal));
}

// The device set-up of the first device, answered with OK: one channel window opens. The set-up
// of the device used last does not open again by itself.
inline void OpenChannel(CMainFrame& frame)
{
    frame.KillTimer(CMainFrame::kReopenTimer);
    WhenModal([](QWidget* modal) {
        if (auto* setUp = KitDialog<kit::CDialog>(modal)) setUp->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    });
    frame.OnDeviceCommand(0);
}

}  // namespace probe
