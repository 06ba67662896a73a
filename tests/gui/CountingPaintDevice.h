/*
 * Stands in as a paint target for widget painting, counting images, paths and text items instead
 * of drawing them, so a test can measure what a repaint draws. The device reports a fixed size at
 * 96 dpi and hands out one engine whose counters the test reads after painting.
 */
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QSize>

#include <climits>

// A paint device that draws nothing and counts what it is asked to draw: what
// a repaint costs, by the number of images, paths and texts it draws.
class CountingEngine : public QPaintEngine
{
public:
    int images = 0;
    int paths = 0;
    int texts = 0;

    // Claiming every feature lets QPainter pass drawing calls here as they are, instead of
    // emulating them with other calls.
    CountingEngine()
        : QPaintEngine(AllFeatures)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++images; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++images; }
    void drawPath(const QPainterPath &) override { ++paths; }
    // Polygons count as paths, so both kinds of shape add to one total.
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++paths; }
    void drawTextItem(const QPointF &, const QTextItem &) override { ++texts; }
    Type type() const override { return User; }
};

class CountingDevice : public QPaintDevice
{
public:
    explicit CountingDevice(const QSize &size)
        : m_size(size)
    {
    }
    QPaintEngine *paintEngine() const override { return &engine; }
    // Mutable because paintEngine is const but must return a writable engine; tests read the
    // counters here.
    mutable CountingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Millimetres at 96 dpi: pixels × 25.4 / 96, written as × 254 / 960; 960 px gives 254 mm.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // The scaled form of the ratio of 1 reported just above.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        // Any metric not listed reports 0.
        return 0;
    }

private:
    QSize m_size;
};
