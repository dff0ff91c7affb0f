// The traffic window's plot of the bus load over the last minute: one point per half-second
// tick, the newest at the right edge, 0 to 100 per cent from bottom to top.
#pragma once

#include <QWidget>

#include <vector>

namespace morkett {

class LoadPlot : public QWidget {
public:
    // The class name the window's template gives the plot's control.
    static constexpr const char* kClassName = "OstrelLoadPlot";

    explicit LoadPlot(QWidget* parent);

    // Load in per cent per tick, oldest first; empty while there is no bit rate.
    void SetHistory(std::vector<double> history);
    const std::vector<double>& GetHistory() const { return m_history; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_history;
};

}  // namespace morkett
