// The Ostrel bus-traffic window of one channel: frames received and transmitted in total and
// per second, the bus load, its plot over the last minute and the table of identifiers,
// refreshed twice a second from the channel's traffic figures. Closing it (close box or
// Escape) hands the close to the host from the event loop, outside the window's handlers,
// so the host may destroy it and tell the channel frame; a window that is gone by then (closed
// by the host meanwhile) hands nothing.
#pragma once

#include "TrafficStats.h"
#include "kit/dialog.h"

#include <functional>
#include <memory>

namespace morkett {

class LoadPlot;

class OstrelWindow : public kit::CDialog {
public:
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 500;

    OstrelWindow(std::shared_ptr<TrafficStats> traffic, std::function<void()> onClosedByUser);
    ~OstrelWindow() override;

    // Builds the window over owner (the channel frame; may be null), as tool windows open, and
    // shows it.
    BOOL Open(kit::CWnd* owner, int language);
    void SetLanguage(int language);
    // Takes a snapshot of the figures and shows it; the timer does this twice a second.
    void Refresh();
    const TrafficSnapshot& GetShown() const { return m_shown; }

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;
    void OnOK() override {}

private:
    std::string Cell(int row, int column) const;

    std::shared_ptr<TrafficStats> m_traffic;
    std::function<void()> m_onClosedByUser;
    int m_language = 0;
    TrafficSnapshot m_shown;
    LoadPlot* m_plot = nullptr;
};

}  // namespace morkett
