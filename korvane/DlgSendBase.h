// The basic send dialog of a channel child frame (template 146): one frame, repeated, as one
// frame or a group of copies per cycle, optionally with a rising identifier.
#pragma once

#include "CANGlobal.h"
#include "SendRequest.h"
#include "kit/dialog.h"

class CDlgSendBase : public kit::CDialog {
public:
    static constexpr UINT IDD = 146;

    CDlgSendBase(CCANGlobal& global, kit::CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(UINT id) override;
    // Enter and Escape do nothing.
    void OnOK() override {}
    void OnCancel() override {}

    // Reads the fields into the request and shows what will be sent.
    void BuildRequest();
    void OnSend();
    void OnStop();
    // The next creation leaves the template's texts as they are (language switch).
    void SetTextOnly() { m_bTextOnly = 1; }
    // Refills the three lists in the current language, keeping their selections.
    void RelabelControls();

    // Where the dialog posts; set by the child frame.
    void SetChannelWindow(HWND window) { m_hChannelWindow = window; }
    const SendRequest& GetRequest() const { return m_request; }

private:
    CCANGlobal& m_global;
    SendRequest m_request;
    HWND m_hChannelWindow = nullptr;
    int m_bTextOnly = 0;
};
