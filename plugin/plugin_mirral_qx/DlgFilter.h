// The filter-list dialog (template 1001): the acceptance ranges of one device index, each for one
// CAN channel, and whether filtering is on. OK stores the list in mirral-qx.ini and hands it to
// the device at once; the stored list lasts until the device closes (ResetFilterCount).
#pragma once

#include "kit/listctrl.h"
#include "name_share/BaseDlg.h"
#include "name_share/PluginChannel.h"
#include "plugin_mirral_qxIds.h"

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;

// One acceptance range, as VCI_SetReference type 7 takes it and mirral-qx.ini stores it.
struct CanFilterRecord {
    int32_t isExtended;  // 0 standard identifiers, 1 extended
    uint32_t startId;
    uint32_t endId;  // equal to startId for one explicit identifier
};
static_assert(sizeof(CanFilterRecord) == 12);

class CDlgFilter : public name_share::CBaseDlg {
public:
    static constexpr UINT IDD = IDD_FILTER;

    // channel: the caller's record; its device index owns the list.
    explicit CDlgFilter(PluginChannel* channel);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    // Stores the list, hands it to the device and ends with OK.
    void OnOK() override;
    // Ends with Cancel; nothing is stored or handed over.
    void OnCancel() override;

    // Adds the range of the edits; an identifier text that is not hexadecimal (at most 8
    // digits) adds nothing and names its field in a warning.
    void OnAdd();
    void OnDelete();
    void OnFormatChanged();
    void FreeRows();

    // The stored list of channel's device index becomes empty ("FilterCount" 0).
    static void ResetFilterCount(const PluginChannel& channel);

    std::string m_startText = "0";
    std::string m_endText = "0";

private:
    QComboBox* List(int id) const;
    void AppendRow(int channel, const std::string& formatText, const CanFilterRecord& record);
    void LoadStoredRows();
    void StoreRows();
    void ApplyRows();

    PluginChannel* m_channel;
    kit::CListCtrl m_list;
    std::vector<CanFilterRecord> m_records;  // one per row of m_list, in row order
};
