// The open-device dialog (template 1000): a free device index and CAN channel (or all free
// channels of that index), a bit rate from the list or typed in kbit/s, and the work mode. OK
// creates the state of each chosen channel, fills the caller's records, marks the channels
// handed out and remembers the shown channel's settings in mirral-qx.ini.
#pragma once

#include "name_share/BaseDlg.h"
#include "name_share/PluginChannel.h"
#include "plugin_mirral_qxIds.h"

#include <cstdint>
#include <string>

class QComboBox;

class CDlgOpen : public name_share::CBaseDlg {
public:
    static constexpr UINT IDD = IDD_OPEN_DEVICE;

    // channels: the caller's four records (devType set); *startNow is set to 0 here and to 1 by
    // OK-and-start; *count gets the number of records prepared.
    CDlgOpen(PluginChannel* channels, int32_t* startNow, int32_t* count);

    // FALSE for a device type other than the MIRRAL-QX: the lists stay empty.
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    void OnOK() override;

    void OnOKAndStart();
    void OnCustomBaud();
    void OnDeviceIndexChanged();
    // 1 when the channels are prepared; 0 (after a warning) when no device index is selected.
    BOOL CreateChannels();

private:
    QComboBox* List(int id) const;
    void FillChannels(int devIndex);
    void SelectBaud();
    void EnableBaudControls();
    // The section of the channel shown in the lists.
    std::string SettingsSection() const;
    void LoadSettings();
    void SaveSettings();

    PluginChannel* m_channels;
    int32_t* m_startNow;
    int32_t* m_count;
    uint32_t m_baud = 0;
    int32_t m_mode = 0;
    int32_t m_channelCount;
    int32_t m_customBaud = 0;
};

// The bit rate of a custom text in kbit/s with one decimal that counts ("33.33" gives 33300):
// the integer part of ten times the number, times 100. A text that is not a number, a negative
// number or one too large for 32 bits gives 0. The process's locale plays no part.
uint32_t CustomBaudFromText(const std::string& text);
// The text of a bit rate in kbit/s with one decimal (33300 gives "33.3").
std::string CustomBaudText(uint32_t baud);
