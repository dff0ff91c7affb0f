/*
 * Edits the CAN acceptance filter in m_state through a mode list, filter-type and frame-type
 * lists, hex code and mask edits, a single-identifier entry and a grid of bit buttons.
 * OnInitDialog fills the lists from the string table and shows the state. List and edit changes
 * arrive through OnNotify, buttons through OnCommand and grid clicks through OnControlNotify. Each
 * handler changes m_state and then refreshes: UpdateControls enables controls and settles the
 * mode, RebuildBitView lays out the grid's columns for that mode, and SetBits or GetBits carry
 * code and mask between the state and the grid.
 */
#include "DlgCANFilter.h"

#include "FilterNumbers.h"
#include "HexText.h"
#include "ReportCANFilter.h"
#include "name_share/Helpers.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr unsigned kFirstModeText = 61540;  // 61540 to 61549, one per mode
constexpr unsigned kSingleFilterText = 61550, kDualFilterText = 61551;
constexpr unsigned kStandardText = 61504, kExtendedText = 61505;

// Mode 0 passes every frame.
constexpr int kStandardSingleId = 1;
constexpr int kExtendedSingleId = 2;
// UpdateControls enables the grid only outside custom mode and only from this mode on.
constexpr int kFirstGridMode = 3;  // the grid takes clicks from mode 3 on

// These are the top identifier bits of 11-bit standard and 29-bit extended identifiers. The
// largest ids below are the values those widths allow, and they clamp a typed identifier.
constexpr int kStandardTopBit = 10;
constexpr int kExtendedTopBit = 28;
constexpr uint32_t kLargestStandardId = 0x7FF;
constexpr uint32_t kLargestExtendedId = 0x1FFFFFFF;

constexpr int kShowNormal = 5;

// The filter type and frame type a mode sets when chosen by hand.
struct ModeTypes {
    int32_t filterType;
    int32_t frameType;
};

// Select takes these types as list indexes, so their values must match the order in which
// OnInitDialog fills the lists: dual then single, standard then extended.
constexpr std::array<ModeTypes, CDlgCANFilter::kModeCount> kModeTypes{{
    {FilterState::kSingleFilter, FilterState::kStandardFrames},  // 0 everything
    {FilterState::kSingleFilter, FilterState::kStandardFrames},  // 1 one standard identifier
    {FilterState::kSingleFilter, FilterState::kExtendedFrames},  // 2 one extended identifier
    {FilterState::kSingleFilter, FilterState::kStandardFrames},  // 3
    {FilterState::kSingleFilter, FilterState::kStandardFrames},  // 4
    {FilterState::kDualFilter, FilterState::kStandardFrames},    // 5
    {FilterState::kDualFilter, FilterState::kStandardFrames},    // 6
    {FilterState::kSingleFilter, FilterState::kExtendedFrames},  // 7
    {FilterState::kSingleFilter, FilterState::kExtendedFrames},  // 8
    {FilterState::kDualFilter, FilterState::kExtendedFrames},    // 9
}};

// The mode custom mode stands for with the two type lists.
int CustomMode(int filterType, int frameType)
{
    // List indexes are compared with the FilterState values, as in kModeTypes. For example, dual
    // filter with extended frames gives 9, and single filter with standard frames gives 4.
    const bool dual = filterType == FilterState::kDualFilter;
    if (frameType == FilterState::kExtendedFrames) return dual ? 9 : 8;
    return dual ? 6 : 4;
}

// The desktop calculators tried in this order; the first that starts is used.
constexpr const char* kCalculators[] = {"gnome-calculator", "kcalc", "qalculate-gtk", "galculator", "xcalc"};

std::string Format(const char* format, int a, int b = 0)
{
    // snprintf cuts output longer than 31 characters, and a format with one conversion ignores b.
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string IdTitle(int bit)
{
    // Each part sits on its own line, so bit 5 gives "ID", "." and "05" stacked as a column title.
    return Format("ID\n.\n%02d", bit);
}

std::string DataTitle(int byte, int bit)
{
    return Format("D\na\nt\na\n%d\n.%02d", byte, bit);
}

// The columns of one data byte, bits 7 to 0, shown in the filter 1 row at the bits given.
FilterBitGroup DataGroup(int byte, const std::array<int, 8>& bits)
{
    FilterBitGroup group;
    // k runs from 7 down, so bits[0] pairs with data bit 7. DataGroup(0, {15, ..., 8}) puts bit 7
    // of byte 0 on filter bit 15.
    for (int k = 7; k >= 0; --k) {
        group.titles.push_back(DataTitle(byte, k));
        group.filter1Bits.push_back(bits[static_cast<std::size_t>(7 - k)]);
    }
    return group;
}

}  // namespace

CDlgCANFilter::CDlgCANFilter() : name_share::CBaseDlg(IDD)
{
    RegisterFilterGridControl(*this);
}

CReportCANFilter* CDlgCANFilter::GetGrid() const
{
    // Null when the dialog has no grid control. The Add...Groups methods dereference it, but they
    // are reached only from RebuildBitView after its null check.
    return ReportCANFilterOf(GetDlgItem(IDC_FILTER_GRID));
}

QComboBox* CDlgCANFilter::List(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

int CDlgCANFilter::Selection(int id) const
{
    const QComboBox* list = List(id);
    // -1 when the list is missing, the same value currentIndex gives with nothing selected.
    return list ? list->currentIndex() : -1;
}

void CDlgCANFilter::Select(int id, int index)
{
    if (QComboBox* list = List(id)) list->setCurrentIndex(index);
}

BOOL CDlgCANFilter::OnInitDialog()
{
    name_share::CBaseDlg::OnInitDialog();
    CReportCANFilter* grid = GetGrid();
    if (grid) grid->InitLook();
    QComboBox* modes = List(IDC_FILTER_MODE);
    QComboBox* filterTypes = List(IDC_FILTER_TYPE);
    QComboBox* frameTypes = List(IDC_FILTER_FRAME_TYPE);
    if (modes) {
        // Mode texts are added in mode order, so a list index equals the mode number.
        for (unsigned id = kFirstModeText; id < kFirstModeText + kModeCount; ++id)
            modes->addItem(name_share::LoadResText(id));
    }
    if (filterTypes) {
        for (unsigned id : {kDualFilterText, kSingleFilterText}) filterTypes->addItem(name_share::LoadResText(id));
    }
    if (frameTypes) {
        for (unsigned id : {kStandardText, kExtendedText}) frameTypes->addItem(name_share::LoadResText(id));
    }
    // The state's numbers are used directly as list indexes.
    Select(IDC_FILTER_MODE, m_state.mode);
    Select(IDC_FILTER_TYPE, m_state.filterType);
    Select(IDC_FILTER_FRAME_TYPE, m_state.frameType);
    // The mask first: in custom mode each edit's change reads both, and an empty code edit
    // keeps the code.
    SetDlgItemText(IDC_FILTER_MASK, korvane::HexWord(m_state.accMask));
    SetDlgItemText(IDC_FILTER_CODE, korvane::HexWord(m_state.accCode));
    CheckDlgButton(IDC_FILTER_CUSTOM, m_state.custom ? BST_CHECKED : BST_UNCHECKED);
    // In custom mode, UpdateControls replaces the mode with the one the type lists stand for.
    // Outside modes 1 and 2 it clears singleId. The identifier test below and RebuildBitView
    // therefore see the settled mode.
    UpdateControls();
    // Only in mode 1 is a stored identifier written back to the edit, in hex.
    if (m_state.mode == kStandardSingleId && m_state.singleId != FilterState::kNoSingleId)
        SetDlgItemText(IDC_FILTER_ID, Format("%X", m_state.singleId));
    RebuildBitView();
    // The bits go in only after RebuildBitView has made the columns that show them.
    if (grid) grid->SetBits(m_state.accCode, m_state.accMask);
    return TRUE;
}

BOOL CDlgCANFilter::OnCommand(UINT id)
{
    switch (id) {
    case IDC_FILTER_CUSTOM:
        OnCustomClicked();
        return TRUE;
    case IDC_FILTER_SUBMIT:
        OnSubmitId();
        return TRUE;
    case IDC_FILTER_CALCULATOR:
        OnCalculator();
        return TRUE;
    default:
        return name_share::CBaseDlg::OnCommand(id);
    }
}

BOOL CDlgCANFilter::OnNotify(UINT id, UINT code)
{
    if (code == CBN_SELCHANGE && id == IDC_FILTER_MODE) {
        OnModeChanged();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && (id == IDC_FILTER_TYPE || id == IDC_FILTER_FRAME_TYPE)) {
        OnFilterKindChanged();
        return TRUE;
    }
    if (code == EN_CHANGE && (id == IDC_FILTER_CODE || id == IDC_FILTER_MASK)) {
        OnCodeMaskChanged();
        return TRUE;
    }
    return name_share::CBaseDlg::OnNotify(id, code);
}

BOOL CDlgCANFilter::OnControlNotify(const NMHDR& notice, LRESULT* result)
{
    if (notice.idFrom != IDC_FILTER_GRID || notice.code != NM_REPORTITEMBUTTONCLICK)
        return name_share::CBaseDlg::OnControlNotify(notice, result);
    // For NM_REPORTITEMBUTTONCLICK from the grid, the header starts an NMREPORTITEMBUTTON, which
    // carries the clicked row and item.
    const auto& click = reinterpret_cast<const NMREPORTITEMBUTTON&>(notice);
    OnBitClicked(click.row, click.item);
    *result = 0;
    return TRUE;
}

void CDlgCANFilter::UpdateControls()
{
    const bool custom = m_state.custom != FALSE;
    EnableDlgItem(IDC_FILTER_TYPE, custom);
    EnableDlgItem(IDC_FILTER_FRAME_TYPE, custom);
    for (int edit : {IDC_FILTER_CODE, IDC_FILTER_MASK})
        if (auto* line = GetDlgItemAs<QLineEdit>(edit)) line->setReadOnly(!custom);
    EnableDlgItem(IDC_FILTER_MODE, !custom);
    // In custom mode the mode list is disabled and only follows the type lists. For example,
    // single filter with extended frames selects mode 8.
    if (custom) Select(IDC_FILTER_MODE, CustomMode(Selection(IDC_FILTER_TYPE), Selection(IDC_FILTER_FRAME_TYPE)));
    m_state.mode = Selection(IDC_FILTER_MODE);
    if (CReportCANFilter* grid = GetGrid()) grid->setEnabled(!custom && m_state.mode >= kFirstGridMode);
    const bool singleId = m_state.mode == kStandardSingleId || m_state.mode == kExtendedSingleId;
    for (int id : {IDC_FILTER_ID_LABEL, IDC_FILTER_ID, IDC_FILTER_SUBMIT})
        if (QWidget* control = GetDlgItem(id)) control->setVisible(singleId);
    if (!singleId) m_state.singleId = FilterState::kNoSingleId;
}

void CDlgCANFilter::RebuildBitView()
{
    CReportCANFilter* grid = GetGrid();
    if (!grid) return;
    grid->Reset();
    // Modes 0 and 1 show the standard identifier columns, like mode 3. A mode outside 0 to 9
    // leaves the grid without columns.
    switch (m_state.mode) {
    case 0:
    case 1:
    case 3: AddIdGroups(false, false, false); break;
    case 2:
    case 7: AddIdGroups(true, false, false); break;
    case 4: AddIdGroups(false, true, false); AddDataGroups(); break;
    case 5: AddIdGroups(false, false, true); break;
    case 6: AddIdGroups(false, true, true); AddDataGroups(); break;
    case 8: AddIdGroups(true, true, false); break;
    case 9: AddModeNineGroups(); break;
    default: break;
    }
    grid->Rebuild();
}

void CDlgCANFilter::AddIdGroups(bool extended, bool withRtr, bool dual)
{
    CReportCANFilter& grid = *GetGrid();
    const int top = extended ? kExtendedTopBit : kStandardTopBit;
    // Filter 1 counts down from bit 31 and filter 2 from bit 15 across all groups. With top bit
    // 10, the first group is ID.10 to ID.8. Then high becomes 8 / 8 * 8 - 1 = 7 for ID.7 to ID.0,
    // then -1, which stops the loop. ID.10 to ID.0 thus land on bits 31 to 21, matching the shift
    // of 21 in OnSubmitId. With top bit 28, the groups are 28-24, 23-16, 15-8 and 7-0, on bits 31
    // to 3.
    int filter1Bit = 31, filter2Bit = 15;
    // The first group runs down to the multiple of 8 at or below the top bit, then groups of eight.
    for (int high = top; high >= 0; high = high / 8 * 8 - 1) {
        FilterBitGroup group;
        group.rowCount = dual ? 2 : 1;
        for (int k = high; k >= high / 8 * 8; --k) {
            group.titles.push_back(IdTitle(k));
            group.filter1Bits.push_back(filter1Bit--);
            if (dual) group.filter2Bits.push_back(filter2Bit--);
        }
        grid.AddGroup(std::move(group));
    }
    if (!withRtr) return;
    FilterBitGroup rtr;
    rtr.titles.emplace_back("R\nT\nR");
    // RTR sits just below the lowest identifier bit: bit 20 after standard bits 31-21, bit 2 after
    // extended bits 31-3, and bit 4 after filter 2's standard bits 15-5.
    rtr.filter1Bits.push_back(extended ? 2 : 20);
    rtr.rowCount = dual ? 2 : 1;
    if (dual) rtr.filter2Bits.push_back(4);
    grid.AddGroup(std::move(rtr));
}

// Mode 4 shows both data bytes in bits 15-0; mode 6 the first byte, its high half in bits
// 19-16 and its low half in bits 3-0.
void CDlgCANFilter::AddDataGroups()
{
    CReportCANFilter& grid = *GetGrid();
    if (m_state.mode == 4) {
        grid.AddGroup(DataGroup(0, {15, 14, 13, 12, 11, 10, 9, 8}));
        grid.AddGroup(DataGroup(1, {7, 6, 5, 4, 3, 2, 1, 0}));
    } else {
        grid.AddGroup(DataGroup(0, {19, 18, 17, 16, 3, 2, 1, 0}));
    }
}

// ID.28 to ID.13 in two groups, filter 1 in bits 31-16 and filter 2 in bits 15-0.
void CDlgCANFilter::AddModeNineGroups()
{
    CReportCANFilter& grid = *GetGrid();
    int filter1Bit = 31, filter2Bit = 15;
    for (int high : {28, 20}) {
        FilterBitGroup group;
        group.rowCount = 2;
        for (int k = high; k > high - 8; --k) {
            group.titles.push_back(IdTitle(k));
            group.filter1Bits.push_back(filter1Bit--);
            group.filter2Bits.push_back(filter2Bit--);
        }
        grid.AddGroup(std::move(group));
    }
}

void CDlgCANFilter::ShowCodeAndMask()
{
    SetDlgItemText(IDC_FILTER_CODE, korvane::HexWord(m_state.accCode));
    SetDlgItemText(IDC_FILTER_MASK, korvane::HexWord(m_state.accMask));
}

void CDlgCANFilter::OnModeChanged()
{
    const int mode = Selection(IDC_FILTER_MODE);
    // Reselecting the current mode, or having no selection (-1), keeps the code, mask and
    // identifier.
    if (mode == m_state.mode || mode < 0 || mode >= kModeCount) return;
    m_state.singleId = FilterState::kNoSingleId;
    m_state.accCode = 0;
    // With code 0 and every mask bit set, every bit is open, just as OnSubmitId's mask leaves its
    // set bits open.
    m_state.accMask = 0xFFFFFFFF;
    m_state.mode = mode;
    Select(IDC_FILTER_TYPE, kModeTypes[static_cast<std::size_t>(mode)].filterType);
    Select(IDC_FILTER_FRAME_TYPE, kModeTypes[static_cast<std::size_t>(mode)].frameType);
    // UpdateControls then hides the emptied edit unless the new mode is 1 or 2.
    SetDlgItemText(IDC_FILTER_ID, "");
    ShowCodeAndMask();
    UpdateControls();
    RebuildBitView();
}

void CDlgCANFilter::OnCustomClicked()
{
    m_state.custom = IsDlgButtonChecked(IDC_FILTER_CUSTOM) == BST_CHECKED ? TRUE : FALSE;
    UpdateControls();
    RebuildBitView();
    // Switching custom on can change the mode through the type lists, so the grid is rebuilt and
    // refilled with the unchanged code and mask.
    if (CReportCANFilter* grid = GetGrid()) grid->SetBits(m_state.accCode, m_state.accMask);
}

void CDlgCANFilter::OnFilterKindChanged()
{
    UpdateControls();
    RebuildBitView();
    // The type lists are enabled only in custom mode, where OnCodeMaskChanged re-reads both edits
    // and fills the rebuilt grid.
    OnCodeMaskChanged();
}

void CDlgCANFilter::OnCodeMaskChanged()
{
    if (!m_state.custom) return;
    // An edit that does not parse keeps the previous value, so a half-typed word leaves the code
    // or mask as it was.
    m_state.accCode = korvane::ParseCodeOrMask(GetDlgItemText(IDC_FILTER_CODE)).value_or(m_state.accCode);
    m_state.accMask = korvane::ParseCodeOrMask(GetDlgItemText(IDC_FILTER_MASK)).value_or(m_state.accMask);
    if (CReportCANFilter* grid = GetGrid()) grid->SetBits(m_state.accCode, m_state.accMask);
}

void CDlgCANFilter::OnSubmitId()
{
    const std::optional<int32_t> typed = korvane::ParseSingleId(GetDlgItemText(IDC_FILTER_ID));
    if (!typed) return;
    const bool standard = m_state.mode == kStandardSingleId;
    // The identifier is clamped to its width, so 0x900 typed in mode 1 becomes 0x7FF.
    const uint32_t id = std::min(static_cast<uint32_t>(*typed), standard ? kLargestStandardId : kLargestExtendedId);
    m_state.singleId = static_cast<int32_t>(id);
    // The identifier bits must match; RTR, the data bits and the unused low bits are open.
    m_state.accCode = standard ? id << 21 : id << 3;
    // For standard identifier 0x123, the code is 0x123 << 21 = 0x24600000, and mask 0x001FFFFF
    // leaves bits 20 to 0 open. An extended identifier leaves only bits 2 to 0 open.
    m_state.accMask = standard ? 0x001FFFFF : 0x00000007;
    ShowCodeAndMask();
    if (CReportCANFilter* grid = GetGrid()) grid->SetBits(m_state.accCode, m_state.accMask);
}

void CDlgCANFilter::OnCalculator()
{
    // The loop stops at the first calculator that RunProgram reports as started. When none starts,
    // nothing happens.
    for (const char* calculator : kCalculators)
        if (name_share::RunProgram(calculator, nullptr, nullptr, kShowNormal, FALSE, nullptr)) return;
}

void CDlgCANFilter::OnBitClicked(int row, int item)
{
    CReportCANFilter* grid = GetGrid();
    const FilterGridItem* cell = grid ? grid->GetItem(row, item) : nullptr;
    if (!cell || !cell->button) return;
    // A click cycles a button through X, 1, 0 and back to X; any other caption becomes X.
    const std::string next = cell->text == "X" ? "1" : cell->text == "1" ? "0" : "X";
    grid->SetButtonCaption(row, item, next);
    // All grid buttons are read back into code and mask, and the edits then show them.
    grid->GetBits(&m_state.accCode, &m_state.accMask);
    ShowCodeAndMask();
}

void CDlgCANFilter::OnOK()
{
    // The type selections are written to the state only here.
    m_state.filterType = Selection(IDC_FILTER_TYPE);
    m_state.frameType = Selection(IDC_FILTER_FRAME_TYPE);
    name_share::CBaseDlg::OnOK();
}
