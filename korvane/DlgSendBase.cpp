#include "DlgSendBase.h"

#include "SendFields.h"

#include <QComboBox>

namespace {

constexpr int kFrameTypeList = 1008;
constexpr int kFrameFormatList = 1009;
constexpr int kOneFrameRadio = 1010;
constexpr int kGroupRadio = 1011;
constexpr int kIncrementCheck = 1012;
constexpr int kIdEdit = 1013;
constexpr int kCountEdit = 1014;
constexpr int kDataEdit = 1015;
constexpr int kIntervalEdit = 1016;
constexpr int kFramesPerSendEdit = 1019;

constexpr std::initializer_list<unsigned> kFrameTypeTexts = {61504, 61505};
constexpr std::initializer_list<unsigned> kFrameFormatTexts = {61502, 61503};
constexpr unsigned kIdOverflowText = 61554;
constexpr int kWarning = 1;

}  // namespace

CDlgSendBase::CDlgSendBase(CCANGlobal& global, kit::CWnd*) : CSendDialog(global, IDD) {}

BOOL CDlgSendBase::OnInitDialog()
{
    kit::CDialog::OnInitDialog();
    CheckDlgButton(kOneFrameRadio, BST_CHECKED);
    if (m_bTextOnly) return TRUE;
    send_dialog::FillList(GetDlgItemAs<QComboBox>(send_dialog::kSendModeList), send_dialog::kSendModeTexts, 0);
    send_dialog::FillList(GetDlgItemAs<QComboBox>(kFrameTypeList), kFrameTypeTexts, 0);
    send_dialog::FillList(GetDlgItemAs<QComboBox>(kFrameFormatList), kFrameFormatTexts, 0);
    SetDlgItemText(kFramesPerSendEdit, "10");
    SetDlgItemText(kIdEdit, "00000000");
    SetDlgItemText(kDataEdit, "00 01 02 03 04 05 06 07 ");
    SetDlgItemText(kCountEdit, "1");
    SetDlgItemText(kIntervalEdit, "0");
    return TRUE;
}

BOOL CDlgSendBase::OnCommand(UINT id)
{
    if (id == send_dialog::kSendButton) OnSend();
    else if (id == send_dialog::kStopButton) OnStop();
    else return CSendDialog::OnCommand(id);
    return TRUE;
}

void CDlgSendBase::BuildRequest()
{
    send_fields::BaseFields fields;
    fields.sendMode = send_dialog::Selection(GetDlgItemAs<QComboBox>(send_dialog::kSendModeList));
    fields.frameType = send_dialog::Selection(GetDlgItemAs<QComboBox>(kFrameTypeList));
    fields.frameFormat = send_dialog::Selection(GetDlgItemAs<QComboBox>(kFrameFormatList));
    fields.idText = GetDlgItemText(kIdEdit);
    fields.dataText = GetDlgItemText(kDataEdit);
    fields.grouping = IsDlgButtonChecked(kGroupRadio) == BST_CHECKED ? 1 : 0;
    fields.framesPerSendText = GetDlgItemText(kFramesPerSendEdit);
    fields.increment = IsDlgButtonChecked(kIncrementCheck) == BST_CHECKED ? TRUE : FALSE;
    fields.countText = GetDlgItemText(kCountEdit);
    fields.intervalText = GetDlgItemText(kIntervalEdit);

    const bool outOfRange = send_fields::BuildBaseRequest(fields, m_global.ShowIDFmt.load(), m_request);
    if (outOfRange) m_global.ShowMessage(this, kIdOverflowText, kWarning, 0);

    SetDlgItemText(kIdEdit, fields.idText);
    SetDlgItemText(kDataEdit, fields.dataText);
    if (fields.grouping == 1) SetDlgItemText(kFramesPerSendEdit, fields.framesPerSendText);
    SetDlgItemText(kCountEdit, fields.countText);
    SetDlgItemText(kIntervalEdit, fields.intervalText);
}

void CDlgSendBase::OnSend()
{
    BuildRequest();
    PostRequest();
}

void CDlgSendBase::RelabelControls()
{
    send_dialog::RefillList(GetDlgItemAs<QComboBox>(send_dialog::kSendModeList), send_dialog::kSendModeTexts);
    send_dialog::RefillList(GetDlgItemAs<QComboBox>(kFrameTypeList), kFrameTypeTexts);
    send_dialog::RefillList(GetDlgItemAs<QComboBox>(kFrameFormatList), kFrameFormatTexts);
}
