// The display-count dialog (template 145): how many frames every channel window keeps.
#pragma once

#include "CANGlobal.h"
#include "korvaneIds.h"
#include "name_share/BaseDlg.h"

class CDlgSetBuffer : public name_share::CBaseDlg {
public:
    static constexpr UINT IDD = IDD_SET_BUFFER;

    explicit CDlgSetBuffer(CCANGlobal& global);

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CCANGlobal& m_global;
};
