// The basic send dialog of a channel child frame (template 146): one frame, repeated, as one
// frame or a group of copies per cycle, optionally with a rising identifier.
#pragma once

#include "SendDialogCommon.h"

class CDlgSendBase : public CSendDialog {
public:
    static constexpr UINT IDD = IDD_SEND_BASE;

    CDlgSendBase(CCANGlobal& global, kit::CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;

    // Reads the fields into the request and shows what will be sent.
    void BuildRequest();
    void OnSend();
    // Refills the three lists in the current language, keeping their selections.
    void RelabelControls();
};
