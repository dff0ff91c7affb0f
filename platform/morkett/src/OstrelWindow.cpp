/*
 * Builds and drives the Ostrel traffic window on the kit dialog layer. Open creates the dialog.
 * OnInitDialog then sets up the identifier table's columns and its owner-data callback, the labels
 * and the bit rate, and starts a 500 ms timer. Each tick, Refresh takes one TrafficSnapshot into
 * m_shown, writes the counters and the plot, and resizes the table; the table's cells come from
 * Cell, which reads only m_shown, so the figures and the rows shown match one snapshot. Escape or
 * the close box hides the window and queues the user-close callback.
 */
#include "OstrelWindow.h"

#include "HostTexts.h"
#include "LoadPlot.h"
#include "MorkettIds.h"
#include "kit/listctrl.h"
#include "kit/report_model.h"

#include <QWidget>

#include <array>

namespace morkett {
namespace {

// One table column: its caption's text id, its width and an LVCFMT alignment, with counts
// right-aligned.
struct Column {
    HostText caption;
    int width;
    int format;
};

// Indexed by the column number that InsertColumn, SetColumnCaption and Cell share, and sized by
// kTrafficColumns, so a column added to the table needs an entry here in the same place.
constexpr std::array<Column, kTrafficColumns> kColumns{{
    {HostText::ColumnId, 90, LVCFMT_LEFT},
    {HostText::ColumnFormat, 70, LVCFMT_LEFT},
    {HostText::ColumnCount, 90, LVCFMT_RIGHT},
    {HostText::ColumnPerSecond, 70, LVCFMT_RIGHT},
    {HostText::ColumnData, 170, LVCFMT_LEFT},
}};

// Labels and the texts they take, in the order of the window.
constexpr std::array<std::pair<int, HostText>, 7> kLabels{{
    {IDC_OSTREL_RECEIVED_LABEL, HostText::Received},
    {IDC_OSTREL_RECEIVED_RATE_LABEL, HostText::PerSecond},
    {IDC_OSTREL_TRANSMITTED_LABEL, HostText::Transmitted},
    {IDC_OSTREL_TRANSMITTED_RATE_LABEL, HostText::PerSecond},
    {IDC_OSTREL_LOAD_LABEL, HostText::BusLoad},
    {IDC_OSTREL_BIT_RATE_LABEL, HostText::BitRate},
    {IDC_OSTREL_PLOT_LABEL, HostText::LoadHistory},
}};

}  // namespace

OstrelWindow::OstrelWindow(std::shared_ptr<TrafficStats> traffic, std::function<void()> onClosedByUser)
    : kit::CDialog(IDD_OSTREL), m_traffic(std::move(traffic)), m_onClosedByUser(std::move(onClosedByUser))
{
    // Registered before Create builds the template, so that the plot control is made as a LoadPlot
    // and the dynamic_cast in OnInitDialog finds it.
    RegisterControlClass(LoadPlot::kClassName,
                         [](const kit::DLGITEMTEMPLATEINFO&, QWidget* parent) -> QWidget* { return new LoadPlot(parent); });
}

OstrelWindow::~OstrelWindow()
{
    // OwnTools destroys this object by erasing it from its map, so the dialog is torn down here.
    DestroyWindow();
}

BOOL OstrelWindow::Open(kit::CWnd* owner, int language)
{
    m_language = language;
    // With a null owner the window opens without a tool host.
    if (owner) SetToolHost(owner->GetSafeHwnd());
    if (!Create(IDD_OSTREL, owner)) return FALSE;
    GetWidget()->show();
    return TRUE;
}

BOOL OstrelWindow::OnInitDialog()
{
    // Stays null if the control is not a LoadPlot; Refresh then skips the plot.
    m_plot = dynamic_cast<LoadPlot*>(GetDlgItem(IDC_OSTREL_PLOT));
    if (kit::ReportModel* list = kit::ReportModelOf(GetDlgItem(IDC_OSTREL_IDENTIFIERS))) {
        for (int column = 0; column < kTrafficColumns; ++column)
            list->InsertColumn(column, GetText(kColumns[column].caption, m_language), kColumns[column].width,
                               kColumns[column].format);
        // The callback captures this; the table belongs to this window, so it cannot call Cell
        // after the window is gone.
        list->SetOwnerData([this](int row, int column) { return Cell(row, column); });
    }
    // Set once here, not on each refresh.
    SetDlgItemText(IDC_OSTREL_BIT_RATE, BitRateText(m_traffic->GetBitRate()));
    SetLanguage(m_language);
    Refresh();
    SetTimer(kRefreshTimer, kRefreshMs);
    return FALSE;
}

void OstrelWindow::SetLanguage(int language)
{
    m_language = language;
    SetWindowText(GetText(HostText::OstrelCaption, language));
    for (const auto& [id, text] : kLabels) SetDlgItemText(id, GetText(text, language));
    if (kit::ReportModel* list = kit::ReportModelOf(GetDlgItem(IDC_OSTREL_IDENTIFIERS))) {
        for (int column = 0; column < kTrafficColumns; ++column)
            list->SetColumnCaption(column, GetText(kColumns[column].caption, language));
        // Cell reads m_language, which is assigned above, so this re-query must come after it.
        list->SetItemCount(list->GetItemCount(), /*keepView*/ true);  // the cells in the new language
    }
}

void OstrelWindow::OnTimer(UINT_PTR id)
{
    if (id == kRefreshTimer) Refresh();
}

void OstrelWindow::Refresh()
{
    // Snapshot taken at the current clock time; Cell keeps reading this copy until the next tick.
    m_shown = m_traffic->Snapshot(Clock::now());
    SetDlgItemText(IDC_OSTREL_RECEIVED, std::to_string(m_shown.received));
    SetDlgItemText(IDC_OSTREL_RECEIVED_RATE, std::to_string(m_shown.receivedPerSecond));
    SetDlgItemText(IDC_OSTREL_TRANSMITTED, std::to_string(m_shown.transmitted));
    SetDlgItemText(IDC_OSTREL_TRANSMITTED_RATE, std::to_string(m_shown.transmittedPerSecond));
    SetDlgItemText(IDC_OSTREL_LOAD, LoadText(m_shown.loadPercent));
    if (m_plot) m_plot->SetHistory(m_shown.loadHistory);
    if (kit::ReportModel* list = kit::ReportModelOf(GetDlgItem(IDC_OSTREL_IDENTIFIERS))) {
        // One extra row holds the untabled frames when there are any. For example, 3 identifiers
        // and untabled 5 give 4 rows, and row 3 goes to UntabledCell.
        const int rows = static_cast<int>(m_shown.identifiers.size()) + (m_shown.untabled > 0 ? 1 : 0);
        list->SetItemCount(rows, /*keepView*/ true);
    }
}

std::string OstrelWindow::Cell(int row, int column) const
{
    const auto index = static_cast<std::size_t>(row);
    // Rows past the identifiers can only be the extra untabled row counted by Refresh.
    if (index < m_shown.identifiers.size()) return IdentifierCell(m_shown.identifiers[index], column, m_language);
    return UntabledCell(m_shown.untabled, column, m_language);
}

void OstrelWindow::OnCancel()
{
    // Hidden at once, while the close itself runs later from the event loop, because the
    // callback's CloseOstrel deletes this object, which must not happen inside its own handler.
    GetWidget()->hide();
    QMetaObject::invokeMethod(GetWidget(), m_onClosedByUser, Qt::QueuedConnection);
}

}  // namespace morkett
