/*
 * Offers only the channels free in the application's channel bitmap: CCANGlobal holds one 32-bit
 * word per device index of the device type, and bit c is set when channel c is taken. Device
 * indices with no free channel are left out of the first list. Picking an index refills the
 * channel list, which also enables or disables both OK buttons. A table bit rate writes its timing
 * key into the BTR0/BTR1 edits. OnOK sets the chosen channels' bits and writes the set-up, type
 * and index back to CCANGlobal.
 */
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
    // Masking to the low byte keeps the output at two digits, well within the buffer.
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// A timing edit's text as a hexadecimal number, its low byte.
BYTE ReadHexByte(const std::string& text)
{
    // strtoul accepts an optional "0x" and stops at the first non-hex character; text with no
    // digits gives 0.
    return static_cast<BYTE>(std::strtoul(text.c_str(), nullptr, 16) & 0xFF);
}

int SelectedData(const QComboBox* list)
{
    // -1 when nothing is selected, so callers test for a negative value before using it as an
    // index.
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

}  // namespace

CDlgPrepareChannel::CDlgPrepareChannel(CCANGlobal& global, DeviceRecord* device, kit::CWnd* parent)
    : name_share::CBaseDlg(IDD, parent), m_global(global), m_pDevice(device)
{
}

QComboBox* CDlgPrepareChannel::List(UINT id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

BOOL CDlgPrepareChannel::OnInitDialog()
{
    name_share::CBaseDlg::OnInitDialog();
    const uint32_t* inUse = m_global.GetChannelBitmap(m_pDevice->devType);
    QComboBox* indexes = List(IDC_CHANNEL_DEVICE_INDEX);
    for (int d = 0; d < CCANGlobal::kDeviceIndices; ++d)
        if (CCANGlobal::HasFreeChannel(m_pDevice->channelCount, inUse[d])) indexes->addItem(QString::number(d), d);
    // The first free device index is selected, or none when every index is full.
    indexes->setCurrentIndex(indexes->count() > 0 ? 0 : -1);
    // Also sets the OK buttons, so both stay disabled when no channel is free.
    FillChannels(SelectedData(indexes));

    CanInitConfig init{};
    m_global.ReadInitConfig(init);
    SetDlgItemText(IDC_CHANNEL_BTR0, Hex2(init.btr0));
    SetDlgItemText(IDC_CHANNEL_BTR1, Hex2(init.btr1));

    QComboBox* modes = List(IDC_CHANNEL_MODE);
    for (unsigned id : kModeTexts) modes->addItem(name_share::LoadResText(id));
    // A saved mode beyond the list leaves no selection; OnOK then uses mode 0.
    modes->setCurrentIndex(init.mode < modes->count() ? init.mode : -1);

    QComboBox* bauds = List(IDC_CHANNEL_BAUD);
    // The table's key packs BTR1 into the high byte and BTR0 into the low byte, e.g. btr1 0x14 and
    // btr0 0x00 give 0x1400.
    const uint32_t savedKey = init.btr1 * 256u + init.btr0;
    int selected = -1;
    for (const korvane::BitRateEntry& entry : korvane::kBitRates) {
        // The count before addItem is the index this entry is about to get; when several entries
        // match, the last one is kept.
        if (entry.timingKey == savedKey) selected = bauds->count();
        bauds->addItem(entry.text, entry.timingKey);
    }
    bauds->setCurrentIndex(selected);
    // No table entry matches the saved timing, so the dialog starts in custom mode with the two
    // edits enabled.
    SetCustomBaud(selected < 0);

    SetWindowText(GetWindowText() + " - " + m_pDevice->name);
    return TRUE;
}

void CDlgPrepareChannel::FillChannels(int devIndex)
{
    QComboBox* channels = List(IDC_CHANNEL_INDEX);
    channels->clear();
    if (devIndex >= 0) {
        const uint32_t word = m_global.GetChannelBitmap(m_pDevice->devType)[devIndex];
        // Capped at the bits of one bitmap word, so the shift below stays within 32 bits.
        const int count = std::min(m_pDevice->channelCount, CCANGlobal::kChannelsPerWord);
        for (int c = 0; c < count; ++c)
            if (!(word & (1u << c))) channels->addItem(QString::number(c), c);
    }
    channels->setCurrentIndex(channels->count() > 0 ? 0 : -1);
    const BOOL canOpen = channels->count() > 0;
    EnableDlgItem(IDOK, canOpen);
    EnableDlgItem(IDC_CHANNEL_OK_AND_START, canOpen);
}

void CDlgPrepareChannel::SetCustomBaud(BOOL custom)
{
    EnableDlgItem(IDC_CHANNEL_BAUD, !custom);
    CheckDlgButton(IDC_CHANNEL_CUSTOM_BAUD, custom ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgItem(IDC_CHANNEL_BTR0, custom);
    EnableDlgItem(IDC_CHANNEL_BTR1, custom);
}

BOOL CDlgPrepareChannel::OnCommand(UINT id)
{
    switch (id) {
    case IDC_CHANNEL_CUSTOM_BAUD: OnCustomBaud(); return TRUE;
    case IDC_CHANNEL_OK_AND_START: OnOkAndStart(); return TRUE;
    default: return name_share::CBaseDlg::OnCommand(id);
    }
}

BOOL CDlgPrepareChannel::OnNotify(UINT id, UINT code)
{
    // Selection changes in lists other than these two return FALSE without reaching the base
    // class.
    if (code != CBN_SELCHANGE) return name_share::CBaseDlg::OnNotify(id, code);
    if (id == IDC_CHANNEL_BAUD) {
        OnBaudChange();
    } else if (id == IDC_CHANNEL_DEVICE_INDEX) {
        OnDevIndexChange();
    } else {
        return FALSE;
    }
    return TRUE;
}

void CDlgPrepareChannel::OnCustomBaud()
{
    SetCustomBaud(IsDlgButtonChecked(IDC_CHANNEL_CUSTOM_BAUD) == BST_CHECKED);
}

void CDlgPrepareChannel::OnBaudChange()
{
    const int key = SelectedData(List(IDC_CHANNEL_BAUD));
    if (key < 0) return;
    // The key is split back into the low byte for BTR0 and key / 256 for BTR1, the inverse of the
    // packing in OnInitDialog.
    SetDlgItemText(IDC_CHANNEL_BTR0, Hex2(key & 0xFF));
    SetDlgItemText(IDC_CHANNEL_BTR1, Hex2(key / 256));
}

void CDlgPrepareChannel::OnDevIndexChange()
{
    FillChannels(SelectedData(List(IDC_CHANNEL_DEVICE_INDEX)));
}

void CDlgPrepareChannel::OnOkAndStart()
{
    // Set before OnOK, which clears it again when it refuses to close.
    m_bAutoStart = 1;
    OnOK();
}

void CDlgPrepareChannel::OnOK()
{
    QComboBox* channels = List(IDC_CHANNEL_INDEX);
    const int devIndex = SelectedData(List(IDC_CHANNEL_DEVICE_INDEX));
    if (devIndex < 0 || channels->count() == 0) {
        m_bAutoStart = 0;
        return;
    }
    m_bAllChannels = IsDlgButtonChecked(IDC_CHANNEL_ALL) == BST_CHECKED;
    // With "all channels", every listed free channel is taken, starting at list position 0;
    // otherwise only the selected one is taken, or position 0 if nothing is selected.
    const int n = m_bAllChannels ? channels->count() : 1;
    const int first = m_bAllChannels ? 0 : std::max(channels->currentIndex(), 0);
    CanInitConfig init = DefaultInitConfig();
    init.btr0 = ReadHexByte(GetDlgItemText(IDC_CHANNEL_BTR0));
    init.btr1 = ReadHexByte(GetDlgItemText(IDC_CHANNEL_BTR1));
    // No selection gives mode 0.
    init.mode = static_cast<BYTE>(std::max(List(IDC_CHANNEL_MODE)->currentIndex(), 0));

    uint32_t* inUse = m_global.GetChannelBitmap(m_pDevice->devType);
    m_pChannels.clear();
    for (int k = 0; k < n; ++k) {
        auto descriptor = std::make_unique<ChannelDescriptor>();
        descriptor->device = m_pDevice;
        descriptor->channel.devType = m_pDevice->devType;
        descriptor->channel.devIndex = devIndex;
        // The item data holds the channel number, which can differ from the list position because
        // taken channels are skipped.
        descriptor->channel.canIndex = channels->itemData(first + k).toInt();
        descriptor->init = init;
        // Marking the bit in the shared bitmap keeps later set-up dialogs from offering this
        // channel again.
        inUse[devIndex] |= 1u << descriptor->channel.canIndex;
        m_pChannels.push_back(std::move(descriptor));
    }
    // All descriptors share the same init, so storing the first one's is enough.
    m_global.WriteInitConfig(m_pChannels.front()->init);
    m_global.Type = m_pDevice->devType;
    m_global.Index = devIndex;
    EndDialog(IDOK);
}
