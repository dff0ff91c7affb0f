/*
 * Shows error records that the CAN library gives for one channel, in a list with three columns:
 * order, error value with its name, and register bytes. Each press of the read button empties the
 * list, then reads one record per call until the library returns no record, gives a zero code, or
 * kMaxRecordsPerRead rows are shown.
 */
#include "DlgReference.h"

#include "name_share/Helpers.h"

#include <cstdio>
#include <iterator>

namespace {

struct Column {
    unsigned title;
    int width;
};
constexpr Column kColumns[] = {{IDS_COLUMN_ORDER, 50}, {IDS_COLUMN_ERROR_CODE, 150}, {IDS_COLUMN_REGISTERS, 150}};

// The error values that have a name; a combination of them has none.
struct ErrorName {
    uint32_t code;
    unsigned text;
};
constexpr ErrorName kErrorNames[] = {
    {1, IDS_ERROR_FIFO_OVERFLOW}, {2, IDS_ERROR_WARNING},  {4, IDS_ERROR_PASSIVE},
    {8, IDS_ERROR_ARBITRATION_LOST}, {16, IDS_ERROR_BUS_ERROR}, {32, IDS_ERROR_BUS_OFF},
};
// These codes carry register bytes, and their values match their entries in kErrorNames.
constexpr uint32_t kErrorPassive = 4;
constexpr uint32_t kArbitrationLost = 8;
constexpr uint32_t kBusError = 16;

std::string CodeText(uint32_t code)
{
    char text[32];
    // The value is shown in hex with a colon. Only a code equal to a single named value adds its
    // name, so 0x6 shows without one.
    std::snprintf(text, sizeof text, "0x%x: ", code);
    for (const ErrorName& name : kErrorNames)
        if (name.code == code) return text + name_share::LoadResString(name.text);
    return text;
}

// The capture byte and both error counters for passive and bus errors, the lost bit position for
// a lost arbitration.
std::string RegisterText(const CanErrorInfo& error)
{
    char text[32] = "";
    // Only these three exact codes get bytes; any other code, combinations included, leaves the
    // column empty.
    if (error.code == kErrorPassive || error.code == kBusError) {
        // Three two-digit bytes with spaces fit the 32-byte buffer with room to spare.
        std::snprintf(text, sizeof text, "%02x %02x %02x", error.passive[0], error.passive[1], error.passive[2]);
    } else if (error.code == kArbitrationLost) {
        std::snprintf(text, sizeof text, "%02x", error.arbLost);
    }
    return text;
}

}  // namespace

CDlgReference::CDlgReference(PluginChannel* channel) : name_share::CBaseDlg(IDD), m_channel(channel) {}

BOOL CDlgReference::OnInitDialog()
{
    name_share::CBaseDlg::OnInitDialog();
    m_list.SubclassDlgItem(IDC_ERROR_LIST, this);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_list.InsertColumn(i, name_share::LoadResString(kColumns[i].title), LVCFMT_LEFT, kColumns[i].width);
    return TRUE;
}

BOOL CDlgReference::OnCommand(UINT id)
{
    if (id != IDC_READ_ERRORS) return name_share::CBaseDlg::OnCommand(id);
    OnReadErrors();
    return TRUE;
}

void CDlgReference::OnReadErrors()
{
    m_list.DeleteAllItems();
    CanErrorInfo error{};
    for (int row = 0; row < kMaxRecordsPerRead; ++row) {
        // A call that does not return 1, or a record with code 0, ends the read without adding a
        // row.
        if (VCI_ReadErrInfo(static_cast<uint32_t>(m_channel->devType), static_cast<uint32_t>(m_channel->devIndex),
                            static_cast<uint32_t>(m_channel->canIndex), &error) != 1 ||
            error.code == 0)
            return;
        AppendRow(row, error);
    }
}

void CDlgReference::AppendRow(int row, const CanErrorInfo& error)
{
    // row is both the list position and the order number shown, starting at 0.
    m_list.InsertItem(row, std::to_string(row));
    m_list.SetItemText(row, 1, CodeText(error.code));
    m_list.SetItemText(row, 2, RegisterText(error));
}
