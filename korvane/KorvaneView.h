// The view of a channel window: the frame list over the channel's rings, the channel's start
// and stop, its timers, its commands and the private messages of its send dialogs, its send
// worker and the main frame.
#pragma once

#include "CANGlobal.h"
#include "ChannelEngine.h"
#include "ChannelWindowLinks.h"
#include "FilterState.h"
#include "ListCtrlDataView.h"
#include "SendThread.h"
#include "kit/window.h"

#include <string>
#include <vector>

class CKorvaneView : public kit::CWnd, public CChannelEngine {
public:
    static constexpr UINT_PTR kRepaintTimer = 11;  // every kRepaintPeriodMs while running
    static constexpr UINT kRepaintPeriodMs = 100;
    static constexpr UINT_PTR kAutoStartTimer = 12;  // once, kAutoStartDelayMs after the initial update
    static constexpr UINT kAutoStartDelayMs = 200;

    CKorvaneView(CCANGlobal& global, IChannelDocument& document, IChannelFrame& frame);
    ~CKorvaneView() override;

    // Makes the view's window in parent and runs the initial update.
    void Create(QWidget* parent);

    void StartChannel();
    void StopChannel();
    void CloseChannel();
    void ShowDeviceInfo();
    // The acceptance filter: a plug-in device's own dialog, else the filter dialog on
    // m_filterState, whose OK puts the filter into the channel's set-up (restarting a running
    // channel so that it takes effect).
    void OnFilter();
    // Sends the message to each send dialog in order; the last answer, 0 when there is none.
    LRESULT NotifySendDialogs(UINT message, WPARAM wParam, LPARAM lParam);

    void RelabelColumns();
    // The document's title from string 61453 with the device name and the channel's indexes.
    void TitleDocument();
    void OnHideSent();
    void OnShowSent();
    void OnRawTime();
    void OnActualTime();
    void ClearFrames();
    void SaveFrames();
    // The save to a chosen path; CCANGlobal::ShowSaveFailed when the file cannot be created or
    // written.
    void SaveFramesTo(const std::string& path);
    void GoToRow();
    // Deselects every row and shows row r selected; past the last row nothing is selected. A
    // negative row does nothing.
    void ShowRow(int row);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(UINT id) override;
    void OnUpdateCommand(kit::CCmdUI* cmdUI) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    CListCtrlDataView m_list;
    std::vector<HWND> m_sendDialogs;
    FilterState m_filterState;
    IChannelFrame* m_pFrame;

private:
    void OnInitialUpdate();
    void ShowDisplayedBuffer();
    void ShowError(unsigned stringId);
    // Runs the filter dialog on m_filterState; TRUE, with the dialog's state taken, on OK.
    BOOL EditFilterState();
    // Device types 20 and 21 take the channel window's filter into the plug-in's state before
    // they open, whether or not the dialog ended with OK.
    void SetPluginFilter();
    // A send dialog's request: the job built around a copy of it, every send dialog told who
    // sends, the send worker started. While the frame takes no actions nothing starts, and the
    // requester is told that its send has ended.
    void OnSendRequest(const SendRequest& request, HWND requester);
    // While the channel runs, the end of a send goes on to every send dialog.
    void ForwardSendFinished();
    // ShowBuffer as a ring capacity: 1 to 2 500 000.
    int DisplayCount() const;

    CSendThread m_sendThread;
    HWND m_hRequester = nullptr;  // the send dialog that asked for the last send
    IChannelDocument& m_document;
};
