// The About box.
#pragma once

#include "name_share/BaseDlg.h"

class CAboutDlg : public name_share::CBaseDlg {
public:
    enum { IDD = 100 };

    CAboutDlg();
};
