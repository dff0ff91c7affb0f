// The go-to-row dialog (template 135): a row number typed or counted with the up-down arrows.
#pragma once

#include "korvaneIds.h"
#include "name_share/BaseDlg.h"

#include <string>

class CDlgGoto : public name_share::CBaseDlg {
public:
    static constexpr UINT IDD = IDD_GOTO;

    CDlgGoto();

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The up-down control's position change: delta -1 for the up arrow, 1 for the down arrow.
    LRESULT OnDeltaPos(int delta);

    int m_nRow = 0;
    std::string m_strRow = "0";
};
