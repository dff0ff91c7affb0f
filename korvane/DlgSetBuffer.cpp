#include "DlgSetBuffer.h"

#include "RowNumbers.h"

CDlgSetBuffer::CDlgSetBuffer(CCANGlobal& global) : name_share::CBaseDlg(IDD), m_global(global) {}

BOOL CDlgSetBuffer::OnInitDialog()
{
    const BOOL result = name_share::CBaseDlg::OnInitDialog();
    SetDlgItemText(kCountEditId, std::to_string(m_global.ShowBuffer));
    return result;
}

void CDlgSetBuffer::OnOK()
{
    m_global.ShowBuffer = korvane::ClampShowBuffer(korvane::LeadingNumber(GetDlgItemText(kCountEditId)));
    name_share::CBaseDlg::OnOK();
}
