/*
 * Runs the dialog that picks a device index, one channel or all free channels of it, a bit rate
 * and a work mode, and on OK fills the caller's channel records with new state. A shared table of
 * in-use bit words, one per device index, decides which indexes and channels are offered, and
 * CreateChannels sets a bit for each channel it hands out. Settings live in an ini section named
 * after the device type and the index and channel selected in the lists, so LoadSettings needs
 * those lists filled first. Custom bit rates pass as kbit/s text through CustomBaudFromText and
 * CustomBaudText.
 */
#include "DlgOpen.h"

#include "Global.h"

#include "name_share/ControlIni.h"
#include "name_share/Helpers.h"

#include <QComboBox>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int kLevelWarning = 1;
constexpr const char* kModelName = "MIRRAL-QX";
constexpr unsigned kModeTexts[] = {IDS_MODE_NORMAL, IDS_MODE_LISTEN_ONLY};
// This rate applies when the section has no Baud key; it is the first entry of kBitRates.
constexpr uint32_t kDefaultBaud = 1000000;

struct BitRateEntry {
    const char* text;
    uint32_t bitRate;
};

constexpr BitRateEntry kBitRates[] = {
    {"1000K", 1000000}, {"800K", 800000}, {"500K", 500000}, {"250K", 250000}, {"125K", 125000},
    {"100K", 100000},   {"50K", 50000},   {"20K", 20000},   {"10K", 10000},   {"5K", 5000},
};

int SelectedData(const QComboBox* list)
{
    // Gives -1 when the list has no selection; otherwise it gives the item's data, a device index
    // or channel number, not its list position.
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

}  // namespace

uint32_t CustomBaudFromText(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return 0;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped here. Any
    // text after the number is ignored.
    if (text[begin] == '+') ++begin;
    double kbits = 0;
    const auto [end, error] = std::from_chars(text.data() + begin, text.data() + text.size(), kbits);
    // The test !(kbits >= 0) also turns away NaN.
    if (error != std::errc{} || !(kbits >= 0)) return 0;
    // Truncates to tenths: 33.33 gives 333, and times 100 gives 33300; 0.05 gives 0.
    const double tenths = std::trunc(kbits * 10);
    // The limit is compared in double before the cast, so a result past 4294967295 returns 0
    // instead of wrapping.
    if (tenths * 100 > std::numeric_limits<uint32_t>::max()) return 0;
    return static_cast<uint32_t>(tenths) * 100;
}

std::string CustomBaudText(uint32_t baud)
{
    char text[32];
    // Always one decimal and no locale: 1000000 gives "1000.0".
    const auto result = std::to_chars(text, text + sizeof text, baud / 1000.0, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

CDlgOpen::CDlgOpen(PluginChannel* channels, int32_t* startNow, int32_t* count)
    : name_share::CBaseDlg(IDD),
      m_channels(channels),
      m_startNow(startNow),
      m_count(count),
      m_channelCount(CGlobal::kChannelsPerDevice)
{
    *m_startNow = 0;
}

QComboBox* CDlgOpen::List(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

BOOL CDlgOpen::OnInitDialog()
{
    name_share::CBaseDlg::OnInitDialog();
    if (m_channels[0].devType != CGlobal::kDeviceType) return FALSE;
    SetWindowText(GetWindowText() + " - " + kModelName);

    const CGlobal::ChannelWords& inUse = theGlobal.ChannelsInUse(m_channels[0].devType);
    // A mask of the low m_channelCount bits: with 4 channels it is 0xF.
    const uint32_t allChannels = (1u << m_channelCount) - 1;
    QComboBox* indexes = List(IDC_DEVICE_INDEX);
    for (int d = 0; d < CGlobal::kDeviceIndexes; ++d)
        if ((inUse[d] & allChannels) != allChannels) indexes->addItem(QString::number(d), d);
    indexes->setCurrentIndex(indexes->count() > 0 ? 0 : -1);
    FillChannels(SelectedData(indexes));

    QComboBox* bauds = List(IDC_BIT_RATE);
    for (const BitRateEntry& entry : kBitRates) bauds->addItem(entry.text, entry.bitRate);
    // LoadSettings runs after the index and channel lists are set, because its section name comes
    // from their selections.
    LoadSettings();
    // A stored rate that is not in the list selects the first entry, while the custom field still
    // shows the stored rate.
    SelectBaud();
    SetDlgItemText(IDC_CUSTOM_BAUD_TEXT, CustomBaudText(m_baud));
    EnableBaudControls();

    QComboBox* modes = List(IDC_WORK_MODE);
    for (unsigned id : kModeTexts) modes->addItem(name_share::LoadResText(id));
    // LoadSettings leaves m_mode at 0 or 1, matching the two mode texts.
    modes->setCurrentIndex(m_mode);
    CheckDlgButton(IDC_CUSTOM_BAUD, m_customBaud ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgOpen::FillChannels(int devIndex)
{
    QComboBox* channels = List(IDC_CAN_CHANNEL);
    channels->clear();
    if (devIndex >= 0) {
        const uint32_t word = theGlobal.ChannelsInUse(m_channels[0].devType)[devIndex];
        for (int c = 0; c < m_channelCount; ++c)
            if (!(word & (1u << c))) channels->addItem(QString::number(c), c);
    }
    channels->setCurrentIndex(channels->count() > 0 ? 0 : -1);
}

void CDlgOpen::SelectBaud()
{
    QComboBox* bauds = List(IDC_BIT_RATE);
    const int listed = bauds->findData(m_baud);
    bauds->setCurrentIndex(listed >= 0 ? listed : 0);
}

void CDlgOpen::EnableBaudControls()
{
    // Exactly one of the two bit-rate inputs is enabled at a time.
    EnableDlgItem(IDC_CUSTOM_BAUD_TEXT, m_customBaud != 0);
    EnableDlgItem(IDC_BIT_RATE, m_customBaud == 0);
}

BOOL CDlgOpen::OnCommand(UINT id)
{
    switch (id) {
    case IDC_CUSTOM_BAUD: OnCustomBaud(); return TRUE;
    case IDC_OK_AND_START: OnOKAndStart(); return TRUE;
    default: return name_share::CBaseDlg::OnCommand(id);
    }
}

BOOL CDlgOpen::OnNotify(UINT id, UINT code)
{
    if (code != CBN_SELCHANGE || id != IDC_DEVICE_INDEX) return name_share::CBaseDlg::OnNotify(id, code);
    OnDeviceIndexChanged();
    return TRUE;
}

void CDlgOpen::OnCustomBaud()
{
    m_customBaud = IsDlgButtonChecked(IDC_CUSTOM_BAUD) == BST_CHECKED ? 1 : 0;
    EnableBaudControls();
}

void CDlgOpen::OnDeviceIndexChanged()
{
    FillChannels(SelectedData(List(IDC_DEVICE_INDEX)));
}

void CDlgOpen::OnOK()
{
    *m_startNow = 0;
    if (CreateChannels()) EndDialog(IDOK);
}

void CDlgOpen::OnOKAndStart()
{
    *m_startNow = 1;
    if (CreateChannels()) EndDialog(IDOK);
}

BOOL CDlgOpen::CreateChannels()
{
    const int devIndex = SelectedData(List(IDC_DEVICE_INDEX));
    if (devIndex < 0) {
        theGlobal.ShowMessage(this, IDS_SELECT_DEVICE_INDEX, kLevelWarning, 0);
        return FALSE;
    }
    // A custom text that fails to parse gives 0, and that 0 goes into the state and the settings.
    // A list item's data is its rate in bit/s from kBitRates.
    const uint32_t baud = m_customBaud ? CustomBaudFromText(GetDlgItemText(IDC_CUSTOM_BAUD_TEXT))
                                       : static_cast<uint32_t>(List(IDC_BIT_RATE)->currentData().toUInt());
    const int mode = std::max(List(IDC_WORK_MODE)->currentIndex(), 0);
    QComboBox* channels = List(IDC_CAN_CHANNEL);
    const bool all = IsDlgButtonChecked(IDC_ALL_CHANNELS) == BST_CHECKED;
    const int n = all ? channels->count() : 1;
    // With all channels, the records take the free channels in list order; otherwise they take the
    // selected channel, or the first when none is selected.
    const int first = all ? 0 : std::max(channels->currentIndex(), 0);
    *m_count = n;

    CGlobal::ChannelWords& inUse = theGlobal.ChannelsInUse(m_channels[0].devType);
    for (int i = 0; i < n; ++i) {
        // Each record gets its own state, allocated here and left in record.state for the caller.
        auto* state = new PluginChannelState{};
        state->channelCount = m_channelCount;
        state->baud = baud;
        state->init.mode = static_cast<uint8_t>(mode);
        PluginChannel& record = m_channels[i];
        record.state = state;
        record.canIndex = channels->itemData(first + i).toInt();
        record.devIndex = devIndex;
        // Setting the bit removes the channel from later dialogs, and once every bit is set the
        // index goes too.
        inUse[devIndex] |= 1u << record.canIndex;
    }
    // SaveSettings writes these values under the section of the current selection, so with all
    // channels only the channel shown in the list is saved.
    m_baud = baud;
    m_mode = mode;
    SaveSettings();
    return TRUE;
}

std::string CDlgOpen::SettingsSection() const
{
    char section[64];
    // The name follows the selected index and channel; with nothing selected, -1 goes into it.
    std::snprintf(section, sizeof section, "DevType%d_DevIndex%d_ChIndex%d", m_channels[0].devType,
                  SelectedData(List(IDC_DEVICE_INDEX)), SelectedData(List(IDC_CAN_CHANNEL)));
    return section;
}

void CDlgOpen::LoadSettings()
{
    name_share::CControlIni ini;
    ini.SetFile(theGlobal.IniPath());
    const std::string section = SettingsSection();
    int value = 0;
    ini.ReadInt(section.c_str(), "Custom_Baud", &value, FALSE, 0);
    m_customBaud = value != 0 ? 1 : 0;
    // The last argument is the value used when the key is absent, so a channel with nothing stored
    // starts at kDefaultBaud.
    ini.ReadInt(section.c_str(), "Baud", &value, FALSE, static_cast<int>(kDefaultBaud));
    m_baud = static_cast<uint32_t>(value);
    ini.ReadInt(section.c_str(), "Mode", &value, FALSE, 0);
    // A mode the list does not hold selects normal mode.
    m_mode = value == 1 ? 1 : 0;
}

void CDlgOpen::SaveSettings()
{
    name_share::CControlIni ini;
    ini.SetFile(theGlobal.IniPath());
    ini.WriteStrings(SettingsSection().c_str(), {{"Custom_Baud", std::to_string(m_customBaud)},
                                                 {"Baud", std::to_string(m_baud)},
                                                 {"Mode", std::to_string(m_mode)}});
}
