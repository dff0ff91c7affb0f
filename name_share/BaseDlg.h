// Base of the modal dialogs: the template comes from the installed resource manager, so a
// dialog shows in the language of the loaded XML language file or, without one, from the
// module's own resources.
#pragma once

#include "kit/dialog.h"

namespace name_share {

class CBaseDlg : public kit::CDialog {
public:
    // parent is accepted and not used: the modal owner is the application's active window.
    explicit CBaseDlg(UINT templateId, kit::CWnd* parent = nullptr);

    // The dialog's modal result; -1, showing nothing, when no template can be had.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;

    // Hooks run by OnInitDialog and OnDestroy unless m_bTextOnly; TRUE by default.
    virtual BOOL OnDialogDestroy();
    virtual BOOL OnDialogInit();

    BOOL m_bTextOnly = FALSE;
};

}  // namespace name_share
