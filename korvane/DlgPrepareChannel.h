// The channel set-up of a directly driven device (template 136): device index, one or all free
// channels, bit rate from the table or as the two bus-timing bytes, and work mode. OK builds one
// ChannelDescriptor per chosen channel and marks those channels taken.
#pragma once

#include "CANGlobal.h"
#include "korvaneIds.h"
#include "name_share/BaseDlg.h"

#include <memory>
#include <vector>

class QComboBox;

class CDlgPrepareChannel : public name_share::CBaseDlg {
public:
    static constexpr UINT IDD = IDD_PREPARE_CHANNEL;

    CDlgPrepareChannel(CCANGlobal& global, DeviceRecord* device, kit::CWnd* parent = nullptr);

    // The descriptors built by OK, in channel order.
    std::vector<std::unique_ptr<ChannelDescriptor>>& GetChannels() { return m_pChannels; }
    BOOL IsAutoStart() const { return m_bAutoStart; }
    // Table list enabled unless custom; the two timing edits enabled when custom.
    void SetCustomBaud(BOOL custom);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    // Refused while no device index or channel is free (OK and OK-and-start are disabled then).
    void OnOK() override;

    void OnCustomBaud();
    void OnBaudChange();
    void OnDevIndexChange();
    void OnOkAndStart();

    BOOL m_bAllChannels = 0;

private:
    QComboBox* List(UINT id) const;
    // The channel list anew with the free channels of device index devIndex; OK follows whether any is.
    void FillChannels(int devIndex);

    CCANGlobal& m_global;
    DeviceRecord* m_pDevice;
    std::vector<std::unique_ptr<ChannelDescriptor>> m_pChannels;
    BOOL m_bAutoStart = 0;
};
