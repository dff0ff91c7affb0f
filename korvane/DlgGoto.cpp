/*
 * Keeps the row both as a number (m_nRow) and as its text (m_strRow). OnInitDialog shows the text
 * and connects every arrow button of the up-down control to OnDeltaPos. OnDeltaPos steps the
 * number with korvane::StepRow and rewrites the edit. OnOK reads the edit again through
 * korvane::LeadingNumber, so what was typed last wins over the arrow count, and it writes that
 * number back before closing.
 */
#include "DlgGoto.h"

#include "RowNumbers.h"

#include <QLineEdit>
#include <QToolButton>

CDlgGoto::CDlgGoto() : name_share::CBaseDlg(IDD) {}

BOOL CDlgGoto::OnInitDialog()
{
    const BOOL result = name_share::CBaseDlg::OnInitDialog();
    m_nRow = 0;
    SetDlgItemText(IDC_GOTO_ROW, m_strRow);
    // The arrows of the up-down control report their step as a position change.
    if (QWidget* upDown = GetDlgItem(IDC_GOTO_ARROWS)) {
        for (QToolButton* arrow : upDown->findChildren<QToolButton*>()) {
            const int delta = arrow->arrowType() == Qt::UpArrow ? -1 : 1;
            // The arrow is the connection's context object, so the connection ends when the button
            // is destroyed.
            QObject::connect(arrow, &QToolButton::clicked, arrow, [this, delta] { OnDeltaPos(delta); });
        }
    }
    return result;
}

LRESULT CDlgGoto::OnDeltaPos(int delta)
{
    auto* edit = GetDlgItemAs<QLineEdit>(IDC_GOTO_ROW);
    if (edit) edit->setFocus();
    m_nRow = korvane::StepRow(m_nRow, delta);
    m_strRow = std::to_string(m_nRow);
    SetDlgItemText(IDC_GOTO_ROW, m_strRow);
    // The new number is selected, so typing replaces it.
    if (edit) edit->selectAll();
    return 0;
}

void CDlgGoto::OnOK()
{
    m_nRow = korvane::LeadingNumber(GetDlgItemText(IDC_GOTO_ROW));
    m_strRow = std::to_string(m_nRow);
    SetDlgItemText(IDC_GOTO_ROW, m_strRow);
    name_share::CBaseDlg::OnOK();
}
