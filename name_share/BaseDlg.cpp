/*
 * Modal dialogs whose template is fetched anew on each DoModal; init and destroy run the base
 * steps, then the hooks unless m_bTextOnly.
 */
#include "BaseDlg.h"

namespace name_share {

CBaseDlg::CBaseDlg(UINT templateId, kit::CWnd* /*parent*/) : kit::CDialog(templateId) {}

INT_PTR CBaseDlg::DoModal()
{
    // Any window left from a previous showing goes first.
    DestroyWindow();
    InitModalIndirect(kit::XTPResourceManager()->LoadDialogTemplate(m_nIDTemplate));
    if (!m_lpDialogTemplate) return -1;
    return kit::CDialog::DoModal();
}

BOOL CBaseDlg::OnInitDialog()
{
    kit::CDialog::OnInitDialog();
    if (m_bTextOnly) return TRUE;
    return OnDialogInit() ? TRUE : FALSE;
}

void CBaseDlg::OnDestroy()
{
    if (!m_bTextOnly) OnDialogDestroy();
    kit::CDialog::OnDestroy();
}

BOOL CBaseDlg::OnDialogDestroy()
{
    return TRUE;
}

BOOL CBaseDlg::OnDialogInit()
{
    return TRUE;
}

}  // namespace name_share
