#include "OstrelWindow.h"

#include "HostTexts.h"
#include "LoadPlot.h"
#include "MorkettResources.h"
#include "kit/report_model.h"

#include <QApplication>

#include <array>

namespace morkett {
namespace {

struct Column {
    HostText caption;
    int width;
};

constexpr std::array<Column, kTrafficColumns> kColumns{{
    {HostText::ColumnId, 90},
    {HostText::ColumnFormat, 70},
    {HostText::ColumnCount, 90},
    {HostText::ColumnPerSecond, 70},
    {HostText::ColumnData, 170},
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
}

OstrelWindow::~OstrelWindow()
{
    DestroyWindow();
}

BOOL OstrelWindow::Open(kit::CWnd* owner, int language)
{
    m_language = language;
    if (!Create(IDD_OSTREL, owner)) return FALSE;
    QWidget* widget = GetWidget();
    if (owner) widget->move(owner->GetWidget()->window()->geometry().center() - widget->rect().center());
    widget->show();
    return TRUE;
}

BOOL OstrelWindow::OnInitDialog()
{
    m_plot = dynamic_cast<LoadPlot*>(GetDlgItem(IDC_OSTREL_PLOT));
    if (kit::ReportModel* list = kit::ReportModelOf(GetDlgItem(IDC_OSTREL_IDENTIFIERS))) {
        for (int column = 0; column < kTrafficColumns; ++column)
            list->InsertColumn(column, GetText(kColumns[column].caption, m_language), kColumns[column].width);
        list->SetOwnerData([this](int row, int column) { return Cell(row, column); });
    }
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
    if (QWidget* list = GetDlgItem(IDC_OSTREL_IDENTIFIERS)) list->update();
}

void OstrelWindow::OnTimer(UINT_PTR id)
{
    if (id == kRefreshTimer) Refresh();
}

void OstrelWindow::Refresh()
{
    m_shown = m_traffic->Snapshot(Clock::now());
    SetDlgItemText(IDC_OSTREL_RECEIVED, std::to_string(m_shown.received));
    SetDlgItemText(IDC_OSTREL_RECEIVED_RATE, std::to_string(m_shown.receivedPerSecond));
    SetDlgItemText(IDC_OSTREL_TRANSMITTED, std::to_string(m_shown.transmitted));
    SetDlgItemText(IDC_OSTREL_TRANSMITTED_RATE, std::to_string(m_shown.transmittedPerSecond));
    SetDlgItemText(IDC_OSTREL_LOAD, LoadText(m_shown.loadPercent));
    if (m_plot) m_plot->SetHistory(m_shown.loadHistory);
    if (kit::ReportModel* list = kit::ReportModelOf(GetDlgItem(IDC_OSTREL_IDENTIFIERS))) {
        list->SetItemCount(static_cast<int>(m_shown.identifiers.size()) + (m_shown.untabled > 0 ? 1 : 0));
    }
}

std::string OstrelWindow::Cell(int row, int column) const
{
    const auto index = static_cast<std::size_t>(row);
    if (index < m_shown.identifiers.size()) return IdentifierCell(m_shown.identifiers[index], column, m_language);
    return UntabledCell(m_shown.untabled, column, m_language);
}

void OstrelWindow::OnCancel()
{
    GetWidget()->hide();
    QMetaObject::invokeMethod(qApp, m_onClosedByUser, Qt::QueuedConnection);
}

}  // namespace morkett
