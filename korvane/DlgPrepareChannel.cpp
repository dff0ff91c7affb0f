#include "DlgPrepareChannel.h"

#include "BitRates.h"
#include "name_share/Helpers.h"

#include <QComboBox>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned kModeTexts[] = {61451, 61452};  // normal, listen only

std::string Hex2(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// A timing edit's text as a hexadecimal number, its low byte.
BYTE ReadHexByte(const std::string& text)
{
    return static_cast<BYTE>(std::strtoul(text.c_str(), nullptr, 16) & 0xFF);
}

int SelectedData(const QComboBox* list)
{
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

}  // namespace

CDlgPrepareChannel::CDlgPrepareChannel(CCANGlobal& global, DeviceRecord* device, kit::CWnd* parent)
    : name_share::CBaseDlg(IDD, parent), m_global(global), m_pDevice(device)
{
}

QComboBox* CDlgPrepareChannel::List(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

BOOL CDlgPrepareChannel::OnInitDialog()
{
    name_share::CBaseDlg::OnInitDialog();
    const uint32_t* inUse = m_global.GetChannelBitmap(m_pDevice->devType);
    QComboBox* indexes = List(kDevIndexList);
    for (int d = 0; d < CCANGlobal::kDeviceIndices; ++d)
        if (CCANGlobal::HasFreeChannel(m_pDevice->channelCount, inUse[d])) indexes->addItem(QString::number(d), d);
    indexes->setCurrentIndex(indexes->count() > 0 ? 0 : -1);
    FillChannels(SelectedData(indexes));

    CanInitConfig init{};
    m_global.ReadInitConfig(init);
    SetDlgItemText(kBtr0Edit, Hex2(init.btr0));
    SetDlgItemText(kBtr1Edit, Hex2(init.btr1));

    QComboBox* modes = List(kModeList);
    for (unsigned id : kModeTexts) modes->addItem(name_share::LoadResText(id));
    modes->setCurrentIndex(init.mode < modes->count() ? init.mode : -1);

    QComboBox* bauds = List(kBaudList);
    const uint32_t savedKey = init.btr1 * 256u + init.btr0;
    int selected = -1;
    for (const korvane::BitRateEntry& entry : korvane::kBitRates) {
        if (entry.timingKey == savedKey) selected = bauds->count();
        bauds->addItem(entry.text, entry.timingKey);
    }
    bauds->setCurrentIndex(selected);
    SetCustomBaud(selected < 0);

    SetWindowText(GetWindowText() + " - " + m_pDevice->name);
    return TRUE;
}

void CDlgPrepareChannel::FillChannels(int devIndex)
{
    QComboBox* channels = List(kChannelList);
    channels->clear();
    if (devIndex >= 0) {
        const uint32_t word = m_global.GetChannelBitmap(m_pDevice->devType)[devIndex];
        const int count = std::min(m_pDevice->channelCount, CCANGlobal::kChannelsPerWord);
        for (int c = 0; c < count; ++c)
            if (!(word & (1u << c))) channels->addItem(QString::number(c), c);
    }
    channels->setCurrentIndex(channels->count() > 0 ? 0 : -1);
    const BOOL canOpen = channels->count() > 0;
    EnableDlgItem(IDOK, canOpen);
    EnableDlgItem(kOkAndStartButton, canOpen);
}

void CDlgPrepareChannel::SetCustomBaud(BOOL custom)
{
    EnableDlgItem(kBaudList, !custom);
    CheckDlgButton(kCustomBaudBox, custom ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgItem(kBtr0Edit, custom);
    EnableDlgItem(kBtr1Edit, custom);
}

BOOL CDlgPrepareChannel::OnCommand(UINT id)
{
    switch (id) {
    case kCustomBaudBox: OnCustomBaud(); return TRUE;
    case kOkAndStartButton: OnOkAndStart(); return TRUE;
    default: return name_share::CBaseDlg::OnCommand(id);
    }
}

BOOL CDlgPrepareChannel::OnNotify(UINT id, UINT code)
{
    if (code != CBN_SELCHANGE) return name_share::CBaseDlg::OnNotify(id, code);
    if (id == kBaudList) {
        OnBaudChange();
    } else if (id == kDevIndexList) {
        OnDevIndexChange();
    } else {
        return FALSE;
    }
    return TRUE;
}

void CDlgPrepareChannel::OnCustomBaud()
{
    SetCustomBaud(IsDlgButtonChecked(kCustomBaudBox) == BST_CHECKED);
}

void CDlgPrepareChannel::OnBaudChange()
{
    const int key = SelectedData(List(kBaudList));
    if (key < 0) return;
    SetDlgItemText(kBtr0Edit, Hex2(key & 0xFF));
    SetDlgItemText(kBtr1Edit, Hex2(key / 256));
}

void CDlgPrepareChannel::OnDevIndexChange()
{
    FillChannels(SelectedData(List(kDevIndexList)));
}

void CDlgPrepareChannel::OnOkAndStart()
{
    m_bAutoStart = 1;
    OnOK();
}

void CDlgPrepareChannel::OnOK()
{
    QComboBox* channels = List(kChannelList);
    const int devIndex = SelectedData(List(kDevIndexList));
    if (devIndex < 0 || channels->count() == 0) {
        m_bAutoStart = 0;
        return;
    }
    m_bAllChannels = IsDlgButtonChecked(kAllChannelsBox) == BST_CHECKED;
    const int n = m_bAllChannels ? channels->count() : 1;
    const int first = m_bAllChannels ? 0 : std::max(channels->currentIndex(), 0);
    CanInitConfig init = DefaultInitConfig();
    init.btr0 = ReadHexByte(GetDlgItemText(kBtr0Edit));
    init.btr1 = ReadHexByte(GetDlgItemText(kBtr1Edit));
    init.mode = static_cast<BYTE>(std::max(List(kModeList)->currentIndex(), 0));

    uint32_t* inUse = m_global.GetChannelBitmap(m_pDevice->devType);
    m_pChannels.clear();
    for (int k = 0; k < n; ++k) {
        auto descriptor = std::make_unique<ChannelDescriptor>();
        descriptor->device = m_pDevice;
        descriptor->channel.devType = m_pDevice->devType;
        descriptor->channel.devIndex = devIndex;
        descriptor->channel.canIndex = channels->itemData(first + k).toInt();
        descriptor->init = init;
        inUse[devIndex] |= 1u << descriptor->channel.canIndex;
        m_pChannels.push_back(std::move(descriptor));
    }
    m_global.WriteInitConfig(m_pChannels.front()->init);
    m_global.Type = m_pDevice->devType;
    m_global.Index = devIndex;
    EndDialog(IDOK);
}
