#include "LoadPlot.h"

#include "TrafficStats.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace morkett {
namespace {

constexpr int kMargin = 4;
constexpr int kScaleGap = 4;  // between a label and the plot
const QString kWidestLabel = QStringLiteral("100%");

// The labels are centred on their grid lines: the plot leaves half a text's height above its top
// line and below its bottom line, and the widest label's width left of it, so that every label
// shows whole whatever the font.
QRectF PlotArea(const QSize& size, const QFontMetricsF& metrics)
{
    const double left = std::ceil(kMargin + metrics.horizontalAdvance(kWidestLabel) + kScaleGap);
    const double vertical = std::max<double>(kMargin, std::ceil(metrics.height() / 2));
    return QRectF(left, vertical, size.width() - left - kMargin, size.height() - 2 * vertical);
}

}  // namespace

LoadPlot::LoadPlot(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    setPalette(colors);
}

void LoadPlot::SetHistory(std::vector<double> history)
{
    m_history = std::move(history);
    update();
}

void LoadPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QRectF area = PlotArea(size(), metrics);
    painter.setPen(QColor(0xD0, 0xD0, 0xD0));
    for (int percent = 0; percent <= 100; percent += 25) {
        const double y = area.bottom() - area.height() * percent / 100.0;
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        if (percent % 50 == 0) {
            painter.setPen(palette().color(QPalette::WindowText));
            const QRectF label(kMargin, y - metrics.height() / 2.0, area.left() - kScaleGap - kMargin,
                               metrics.height());
            painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(percent) + '%');
            painter.setPen(QColor(0xD0, 0xD0, 0xD0));
        }
    }
    if (m_history.empty()) return;

    // A full minute spans the width; a shorter history ends at the right edge all the same.
    const double step = area.width() / double(TrafficStats::kHistoryTicks - 1);
    const double firstX = area.right() - step * double(m_history.size() - 1);
    QPainterPath line;
    for (std::size_t i = 0; i < m_history.size(); ++i) {
        const double load = std::clamp(m_history[i], 0.0, 100.0);
        const QPointF point(firstX + step * double(i), area.bottom() - area.height() * load / 100.0);
        if (i == 0) line.moveTo(point); else line.lineTo(point);
    }
    QPainterPath filled = line;
    filled.lineTo(area.right(), area.bottom());
    filled.lineTo(firstX, area.bottom());
    filled.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(filled, QColor(0x30, 0x80, 0xD0, 0x50));
    painter.setPen(QPen(QColor(0x20, 0x60, 0xB0), 1.5));
    painter.drawPath(line);
}

}  // namespace morkett
