// Steps the korvane probes take in their own run, before they end it.
#pragma once

#include "MainFrame.h"
#include "QtApp.h"
#include "korvaneIds.h"

#include <kit/dialog.h>

#include <QWidget>

namespace probe {

template <typename Dialog>
Dialog* KitDialog(QWidget* modal)
{
    return dynamic_cast<Dialog*>(kit::CWnd::FromWidget(modal));
}

// The device set-up of the first device, answered with OK (or OK and start): one channel window
// opens, or one for each of the device's channels. The set-up of the device used last does not open
// again by itself.
inline void OpenChannel(CMainFrame& frame, bool allChannels = false, bool start = false)
{
    frame.KillTimer(CMainFrame::kReopenTimer);
    testsupport::WhenModal([allChannels, start](QWidget* modal) {
        auto* setUp = KitDialog<kit::CDialog>(modal);
        if (!setUp) return;
        if (allChannels) setUp->CheckDlgButton(IDC_CHANNEL_ALL, BST_CHECKED);
        setUp->SendMessage(WM_COMMAND, MAKEWPARAM(start ? IDC_CHANNEL_OK_AND_START : IDOK, BN_CLICKED));
    });
    frame.OnDeviceCommand(0);
}

}  // namespace probe
