/*
 * Shows the application's display count. On OK it stores the edit's leading number, clamped by
 * korvane::ClampShowBuffer, into CCANGlobal::ShowBuffer before closing.
 */
#include "DlgSetBuffer.h"

#include "RowNumbers.h"

CDlgSetBuffer::CDlgSetBuffer(CCANGlobal& global) : name_share::CBaseDlg(IDD), m_global(global) {}

BOOL CDlgSetBuffer::OnInitDialog()
{
    const BOOL result = name_share::CBaseDlg::OnInitDialog();
    SetDlgItemText(IDC_BUFFER_COUNT, std::to_string(m_global.ShowBuffer));
    return result;
}

void CDlgSetBuffer::OnOK()
{
    m_global.ShowBuffer = korvane::ClampShowBuffer(korvane::LeadingNumber(GetDlgItemText(IDC_BUFFER_COUNT)));
    name_share::CBaseDlg::OnOK();
}
