/*
 * The one-frame send dialog. OnInitDialog fills three lists and the default field texts. OnSend
 * builds m_request from the fields through send_fields::BuildBaseRequest and posts it with
 * CSendDialog::PostRequest. The normalised field texts are then written back, so the dialog shows
 * exactly what was sent.
 */
#include "DlgSendBase.h"

#include "SendFields.h"

#include <QComboBox>

namespace {

constexpr std::initializer_list<unsigned> kFrameTypeTexts = {61504, 61505};
constexpr std::initializer_list<unsigned> kFrameFormatTexts = {61502, 61503};
constexpr unsigned kIdOverflowText = 61554;
constexpr int kWarning = 1;

}  // namespace

CDlgSendBase::CDlgSendBase(CCANGlobal& global, kit::CWnd*) : CSendDialog(global, IDD) {}

BOOL CDlgSendBase::OnInitDialog()
{
    kit::CDialog::OnInitDialog();
    // The one-frame option is ticked even in text-only mode, which skips everything after it.
    CheckDlgButton(IDC_SEND_ONE_FRAME, BST_CHECKED);
    if (m_bTextOnly) return TRUE;
    send_dialog::FillList(GetDlgItemAs<QComboBox>(IDC_SEND_MODE), send_dialog::kSendModeTexts, 0);
    send_dialog::FillList(GetDlgItemAs<QComboBox>(IDC_SEND_FRAME_TYPE), kFrameTypeTexts, 0);
    send_dialog::FillList(GetDlgItemAs<QComboBox>(IDC_SEND_FRAME_FORMAT), kFrameFormatTexts, 0);
    SetDlgItemText(IDC_SEND_FRAMES_PER_SEND, "10");
    SetDlgItemText(IDC_SEND_ID, "00000000");
    SetDlgItemText(IDC_SEND_DATA, "00 01 02 03 04 05 06 07 ");
    SetDlgItemText(IDC_SEND_COUNT, "1");
    SetDlgItemText(IDC_SEND_INTERVAL, "0");
    return TRUE;
}

BOOL CDlgSendBase::OnCommand(UINT id)
{
    // Only Send and Stop are handled here; every other command goes to CSendDialog.
    if (id == IDC_SEND) OnSend();
    else if (id == IDC_SEND_STOP) OnStop();
    else return CSendDialog::OnCommand(id);
    return TRUE;
}

void CDlgSendBase::BuildRequest()
{
    send_fields::BaseFields fields;
    fields.sendMode = send_dialog::Selection(GetDlgItemAs<QComboBox>(IDC_SEND_MODE));
    fields.frameType = send_dialog::Selection(GetDlgItemAs<QComboBox>(IDC_SEND_FRAME_TYPE));
    fields.frameFormat = send_dialog::Selection(GetDlgItemAs<QComboBox>(IDC_SEND_FRAME_FORMAT));
    fields.idText = GetDlgItemText(IDC_SEND_ID);
    fields.dataText = GetDlgItemText(IDC_SEND_DATA);
    // Stored as 1 or 0; the write-back below compares against 1.
    fields.grouping = IsDlgButtonChecked(IDC_SEND_GROUP) == BST_CHECKED ? 1 : 0;
    fields.framesPerSendText = GetDlgItemText(IDC_SEND_FRAMES_PER_SEND);
    fields.increment = IsDlgButtonChecked(IDC_SEND_INCREMENT_ID) == BST_CHECKED ? TRUE : FALSE;
    fields.countText = GetDlgItemText(IDC_SEND_COUNT);
    fields.intervalText = GetDlgItemText(IDC_SEND_INTERVAL);

    // ShowIDFmt is read once, so the whole request uses the same identifier format.
    const bool outOfRange = send_fields::BuildBaseRequest(fields, m_global.ShowIDFmt.load(), m_request);
    // The warning does not stop the request; OnSend still posts it.
    if (outOfRange) m_global.ShowMessage(this, kIdOverflowText, kWarning, 0);

    SetDlgItemText(IDC_SEND_ID, fields.idText);
    SetDlgItemText(IDC_SEND_DATA, fields.dataText);
    // Frames per send is written back only when grouping is on, so otherwise the typed text stays
    // as it was.
    if (fields.grouping == 1) SetDlgItemText(IDC_SEND_FRAMES_PER_SEND, fields.framesPerSendText);
    SetDlgItemText(IDC_SEND_COUNT, fields.countText);
    SetDlgItemText(IDC_SEND_INTERVAL, fields.intervalText);
}

void CDlgSendBase::OnSend()
{
    BuildRequest();
    PostRequest();
}

void CDlgSendBase::RelabelControls()
{
    send_dialog::RefillList(GetDlgItemAs<QComboBox>(IDC_SEND_MODE), send_dialog::kSendModeTexts);
    send_dialog::RefillList(GetDlgItemAs<QComboBox>(IDC_SEND_FRAME_TYPE), kFrameTypeTexts);
    send_dialog::RefillList(GetDlgItemAs<QComboBox>(IDC_SEND_FRAME_FORMAT), kFrameFormatTexts);
}
