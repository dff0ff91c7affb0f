// The error-information dialog (template 149): on each press of its button, the error records
// waiting for the channel, one row each with the error value, its name and register bytes.
#pragma once

#include "kit/listctrl.h"
#include "name_share/BaseDlg.h"
#include "name_share/PluginChannel.h"
#include "plugin_mirral_qxIds.h"

class CDlgReference : public name_share::CBaseDlg {
public:
    static constexpr UINT IDD = IDD_ERROR_INFO;
    // The library's error queue holds no more, so one press ends even on a bus that keeps
    // producing errors.
    static constexpr int kMaxRecordsPerRead = 1024;

    explicit CDlgReference(PluginChannel* channel);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    // Empties the list, then reads records until the library has none (at most
    // kMaxRecordsPerRead).
    void OnReadErrors();

private:
    void AppendRow(int row, const CanErrorInfo& error);

    PluginChannel* m_channel;
    kit::CListCtrl m_list;
};
