/*
 * Runs a dialog that edits a list of CAN acceptance ranges for one device index, where each row
 * holds a channel, a format text and start and end identifiers. Initialisation fills the channel
 * and format lists and loads stored rows from the ini section of the device type and index. Add
 * parses the edits into a record and appends a row, and Delete removes the selected rows.
 * m_records and the list control stay parallel, because every append and delete touches both at
 * the same index. OK writes all rows, clears the device's ranges, adds and applies each row's
 * range when filtering is checked, and then empties both.
 */
#include "DlgFilter.h"

#include "Global.h"

#include "kit/profile.h"
#include "name_share/ControlIni.h"
#include "name_share/Helpers.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLevelWarning = 1;
constexpr int kFormatListWidth = 120;
// Eight hex digits fill 32 bits, so any identifier that passes the check fits in uint32_t.
constexpr int kMaxIdDigits = 8;
// Reference types of the device's range list: add one range, apply the list, clear it.
constexpr uint32_t kReferenceAddRange = 7;
constexpr uint32_t kReferenceApply = 8;
constexpr uint32_t kReferenceClear = 10;

// The formats in list order: standard explicit, standard group, extended explicit, extended
// group. A group format takes a start and an end identifier.
constexpr unsigned kFormatTexts[] = {IDS_STANDARD_EXPLICIT, IDS_STANDARD_GROUP, IDS_EXTENDED_EXPLICIT,
                                     IDS_EXTENDED_GROUP};

// The group formats sit at odd indexes of kFormatTexts (1 and 3) and the explicit ones at even
// indexes, the same positions the format list uses.
bool IsGroupFormat(int format)
{
    return format % 2 == 1;
}

struct Column {
    unsigned title;
    int width;
};
constexpr Column kColumns[] = {
    {IDS_COLUMN_CHANNEL, 60}, {IDS_COLUMN_FORMAT, 120}, {IDS_COLUMN_START, 80}, {IDS_COLUMN_END, 80}};

// The format text a stored record comes back with: a range with equal ends is explicit.
unsigned FormatTextOf(const CanFilterRecord& record)
{
    // A group row whose two ends were equal comes back as explicit.
    const bool explicitId = record.startId == record.endId;
    if (record.isExtended) return explicitId ? IDS_EXTENDED_EXPLICIT : IDS_EXTENDED_GROUP;
    return explicitId ? IDS_STANDARD_EXPLICIT : IDS_STANDARD_GROUP;
}

std::string Hex(uint32_t value)
{
    char text[16];
    // Lowercase, with no prefix or padding: 0x1A becomes "1a". AppendRow adds the "0x" for
    // display.
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::string Section(const PluginChannel& channel)
{
    char section[64];
    // One section serves every channel of a device index, so each row's channel is kept under its
    // own key.
    std::snprintf(section, sizeof section, "DevType%d_DevIndex%d_Filter", channel.devType, channel.devIndex);
    return section;
}

std::string Key(const char* format, int row)
{
    char key[32];
    // Every caller passes one of the literal key patterns, each with a single %d.
    std::snprintf(key, sizeof key, format, row);
    return key;
}

// The text as a hexadecimal identifier of 1 to 8 digits, blanks around it allowed.
bool ReadIdentifier(const std::string& text, uint32_t& value)
{
    // Only blanks and tabs are trimmed, and an all-blank text fails.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::string digits = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // Length and digits are checked before strtoul, so it never sees a sign or a "0x" prefix and
    // its result fits 32 bits. For example, "  1Fa " keeps "1Fa" and gives 0x1fa.
    if (digits.size() > kMaxIdDigits || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

}  // namespace

CDlgFilter::CDlgFilter(PluginChannel* channel) : name_share::CBaseDlg(IDD), m_channel(channel) {}

QComboBox* CDlgFilter::List(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

BOOL CDlgFilter::OnInitDialog()
{
    name_share::CBaseDlg::OnInitDialog();
    QComboBox* channels = List(IDC_FILTER_CHANNEL);
    // One entry per channel that the state reports, numbered from 0, so a list position equals a
    // channel number.
    for (int i = 0; i < m_channel->state->channelCount; ++i) channels->addItem(QString::number(i));
    QComboBox* formats = List(IDC_FILTER_FORMAT);
    for (unsigned id : kFormatTexts) formats->addItem(name_share::LoadResText(id));
    formats->view()->setMinimumWidth(kFormatListWidth);
    formats->setCurrentIndex(0);
    // Index 0 is an explicit format, so the end edit starts disabled.
    OnFormatChanged();
    channels->setCurrentIndex(0);

    m_list.SubclassDlgItem(IDC_FILTER_LIST, this);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_list.InsertColumn(i, name_share::LoadResString(kColumns[i].title), LVCFMT_LEFT, kColumns[i].width);
    // The edits show the normalised texts of the last Add, or "0" before any Add.
    SetDlgItemText(IDC_FILTER_START, m_startText);
    SetDlgItemText(IDC_FILTER_END, m_endText);
    LoadStoredRows();
    return TRUE;
}

void CDlgFilter::LoadStoredRows()
{
    name_share::CControlIni ini;
    ini.SetFile(theGlobal.IniPath());
    ini.LoadFile();
    const std::string section = Section(*m_channel);
    int enabled = 0;
    ini.ReadInt(section.c_str(), "EnableFilter", &enabled, FALSE, 0);
    CheckDlgButton(IDC_FILTER_ENABLE, enabled ? BST_CHECKED : BST_UNCHECKED);
    int count = 0;
    ini.ReadInt(section.c_str(), "FilterCount", &count, FALSE, 0);
    // Loading ends at the first row that is missing or damaged, so a count far beyond the rows
    // stored reads no further than they go.
    for (int row = 0; row < count; ++row) {
        CanFilterRecord record{};
        // A row whose stored struct fails to read ends loading there and keeps the rows before it.
        if (!ini.ReadStruct(section.c_str(), Key("Filter%d", row).c_str(), &record, sizeof record)) return;
        int channel = 0;
        ini.ReadInt(section.c_str(), Key("Filter%d-Channel", row).c_str(), &channel, FALSE, 0);
        AppendRow(channel, name_share::LoadResString(FormatTextOf(record)), record);
    }
}

void CDlgFilter::AppendRow(int channel, const std::string& formatText, const CanFilterRecord& record)
{
    // Rows go at the end, so the row number equals the index the record gets in m_records.
    const int row = m_list.GetItemCount();
    m_list.InsertItem(row, std::to_string(channel));
    m_list.SetItemText(row, 1, formatText);
    m_list.SetItemText(row, 2, "0x" + Hex(record.startId));
    m_list.SetItemText(row, 3, "0x" + Hex(record.endId));
    m_records.push_back(record);
}

BOOL CDlgFilter::OnCommand(UINT id)
{
    switch (id) {
    case IDC_FILTER_ADD: OnAdd(); return TRUE;
    case IDC_FILTER_DELETE: OnDelete(); return TRUE;
    default: return name_share::CBaseDlg::OnCommand(id);
    }
}

BOOL CDlgFilter::OnNotify(UINT id, UINT code)
{
    // Only a selection change in the format list is handled here; anything else goes to the base
    // dialog.
    if (code != CBN_SELCHANGE || id != IDC_FILTER_FORMAT) return name_share::CBaseDlg::OnNotify(id, code);
    OnFormatChanged();
    return TRUE;
}

void CDlgFilter::OnFormatChanged()
{
    // The end edit is usable only for group formats, since OnAdd ignores its text for explicit
    // ones.
    EnableDlgItem(IDC_FILTER_END, IsGroupFormat(List(IDC_FILTER_FORMAT)->currentIndex()));
}

void CDlgFilter::OnAdd()
{
    m_startText = GetDlgItemText(IDC_FILTER_START);
    m_endText = GetDlgItemText(IDC_FILTER_END);
    const int channel = List(IDC_FILTER_CHANNEL)->currentIndex();
    QComboBox* formats = List(IDC_FILTER_FORMAT);
    const int format = formats->currentIndex();
    uint32_t start = 0, end = 0;
    // The start is checked first, so a bad start warns even when the end is bad too.
    if (!ReadIdentifier(m_startText, start)) {
        theGlobal.ShowMessage(this, IDS_START_ID_NOT_HEX, kLevelWarning, 0);
        return;
    }
    if (!IsGroupFormat(format)) {
        // An explicit format copies start to end, which makes a range of one identifier.
        end = start;
    } else if (!ReadIdentifier(m_endText, end)) {
        theGlobal.ShowMessage(this, IDS_END_ID_NOT_HEX, kLevelWarning, 0);
        return;
    } else if (start > end) {
        // Reversed ends are swapped: start 200 and end 100 store the range 100 to 200.
        std::swap(start, end);
    }
    // The parsed values are written back in lowercase hex, so " 00FF" shows as "ff".
    m_startText = Hex(start);
    m_endText = Hex(end);
    SetDlgItemText(IDC_FILTER_START, m_startText);
    SetDlgItemText(IDC_FILTER_END, m_endText);
    // Indexes 2 and 3 are the extended formats, so they give isExtended 1.
    const CanFilterRecord record{format >= 2 ? 1 : 0, start, end};
    AppendRow(channel, formats->currentText().toStdString(), record);
}

void CDlgFilter::OnDelete()
{
    // Each pass asks again for the first selected row from the top, because deleting shifts later
    // rows up. The record at the same index goes first, so both stay in step.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(-1, LVNI_SELECTED)) {
        m_records.erase(m_records.begin() + row);
        m_list.DeleteItem(row);
    }
}

void CDlgFilter::OnOK()
{
    // Storing and applying both read the rows, so they run before FreeRows empties them.
    StoreRows();
    ApplyRows();
    FreeRows();
    EndDialog(IDOK);
}

void CDlgFilter::OnCancel()
{
    FreeRows();
    EndDialog(IDCANCEL);
}

// One replace of the file: a save cut short leaves the stored list as it was, never part old and
// part new.
void CDlgFilter::StoreRows()
{
    std::vector<std::pair<std::string, std::string>> entries = {
        {"EnableFilter", IsDlgButtonChecked(IDC_FILTER_ENABLE) == BST_CHECKED ? "1" : "0"},
        {"FilterCount", std::to_string(m_records.size())},
    };
    for (int row = 0; row < static_cast<int>(m_records.size()); ++row) {
        // Each record's 12 bytes go under the same key that LoadStoredRows reads with ReadStruct.
        entries.emplace_back(Key("Filter%d", row), kit::ProfileStructText(&m_records[row], sizeof m_records[row]));
        // Written also while filtering is off, so that rows reload with the channels they show.
        entries.emplace_back(Key("Filter%d-Channel", row), m_list.GetItemText(row, 0));
    }
    name_share::CControlIni ini;
    ini.SetFile(theGlobal.IniPath());
    ini.WriteStrings(Section(*m_channel).c_str(), entries);
}

void CDlgFilter::ApplyRows()
{
    const uint32_t devType = static_cast<uint32_t>(m_channel->devType);
    const uint32_t devIndex = static_cast<uint32_t>(m_channel->devIndex);
    const uint32_t canIndex = static_cast<uint32_t>(m_channel->canIndex);
    // The device's ranges are cleared on every OK, so with filtering unchecked none stay set.
    VCI_SetReference(devType, devIndex, canIndex, kReferenceClear, nullptr);
    if (IsDlgButtonChecked(IDC_FILTER_ENABLE) != BST_CHECKED) return;
    for (int row = 0; row < static_cast<int>(m_records.size()); ++row) {
        // The channel comes back from the row text, which AppendRow wrote as a decimal number.
        const int channel = std::atoi(m_list.GetItemText(row, 0).c_str());
        // A stored row of a channel the device does not have is not handed over.
        if (channel < 0 || channel >= CGlobal::kChannelsPerDevice) continue;
        // Each range goes to its row's channel, while clearing and applying use the dialog's own
        // canIndex.
        VCI_SetReference(devType, devIndex, static_cast<uint32_t>(channel), kReferenceAddRange, &m_records[row]);
    }
    VCI_SetReference(devType, devIndex, canIndex, kReferenceApply, nullptr);
}

void CDlgFilter::FreeRows()
{
    m_list.DeleteAllItems();
    m_records.clear();
}

void CDlgFilter::ResetFilterCount(const PluginChannel& channel)
{
    name_share::CControlIni ini;
    ini.SetFile(theGlobal.IniPath());
    // Only the count is zeroed, and EnableFilter is left as it was. Row keys stay in the file, but
    // LoadStoredRows reads no rows past a count of 0.
    ini.WriteInt(Section(channel).c_str(), "FilterCount", 0, FALSE);
}
