// The texts a widget paints itself, each with the rectangle it takes, unclipped: the widget is
// rendered onto a device whose engine draws nothing and notes every text it is handed, so that a
// text reaching past the widget's edge shows as such instead of being cut off unseen.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <string>
#include <vector>

namespace testsupport {

struct PaintedText {
    std::string text;
    QRectF rect;  // from the ascent above the baseline to the descent below it, in widget pixels
};

namespace paintedtexts {

class Engine : public QPaintEngine {
public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform) m_transform = state.transform();
    }
    void drawTextItem(const QPointF& baseline, const QTextItem& item) override
    {
        const QRectF rect(baseline.x(), baseline.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts.push_back({item.text().toStdString(), m_transform.mapRect(rect)});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

    std::vector<PaintedText> texts;

private:
    QTransform m_transform;
};

// A device of the widget's size and resolution, so that fonts measure as on the widget.
class Device : public QPaintDevice {
public:
    explicit Device(const QWidget& widget) : m_widget(widget) {}

    QPaintEngine* paintEngine() const override { return &engine; }

    mutable Engine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_widget.width();
        case PdmHeight: return m_widget.height();
        case PdmWidthMM: return m_widget.widthMM();
        case PdmHeightMM: return m_widget.heightMM();
        case PdmNumColors: return m_widget.colorCount();
        case PdmDepth: return m_widget.depth();
        case PdmDpiX: return m_widget.logicalDpiX();
        case PdmDpiY: return m_widget.logicalDpiY();
        case PdmPhysicalDpiX: return m_widget.physicalDpiX();
        case PdmPhysicalDpiY: return m_widget.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    const QWidget& m_widget;
};

}  // namespace paintedtexts

// The texts widget paints, in the order painted: its own unless flags draw its children too.
inline std::vector<PaintedText> PaintedTexts(QWidget& widget,
                                             QWidget::RenderFlags flags = QWidget::DrawWindowBackground)
{
    paintedtexts::Device device(widget);
    widget.render(&device, QPoint(), QRegion(), flags);
    return device.engine.texts;
}

}  // namespace testsupport
