// The acceptance-filter dialog (template 150): one of ten filter modes with its bits set in a
// grid, one identifier to be received alone (modes 1 and 2), or code and mask typed in
// hexadecimal in custom mode. It works on a copy of the channel window's FilterState.
#pragma once

#include "FilterState.h"
#include "korvaneIds.h"
#include "name_share/BaseDlg.h"


class CReportCANFilter;
class QComboBox;

class CDlgCANFilter : public name_share::CBaseDlg {
public:
    static constexpr UINT IDD = IDD_CAN_FILTER;
    static constexpr int kModeCount = 10;

    CDlgCANFilter();

    void SetFilterState(const FilterState& state) { m_state = state; }
    const FilterState& GetFilterState() const { return m_state; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    BOOL OnControlNotify(const NMHDR& notice, LRESULT* result) override;
    void OnOK() override;

    void OnModeChanged();
    void OnCustomClicked();
    void OnFilterKindChanged();
    void OnCodeMaskChanged();
    void OnSubmitId();
    void OnCalculator();
    // A click on the button of row and item of the grid.
    void OnBitClicked(int row, int item);

    CReportCANFilter* GetGrid() const;

private:
    void UpdateControls();
    void RebuildBitView();
    // The identifier and RTR columns of a layout.
    void AddIdGroups(bool extended, bool withRtr, bool dual);
    void AddDataGroups();
    void AddModeNineGroups();
    // Code and mask into edits 1024 and 1025 ("%08X").
    void ShowCodeAndMask();
    QComboBox* List(int id) const;
    int Selection(int id) const;
    void Select(int id, int index);

    FilterState m_state;
};
