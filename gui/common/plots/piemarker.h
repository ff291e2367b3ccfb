#pragma once

#include <QBrush>
#include <QList>
#include <QPair>
#include <QPen>

#include <qwt_plot_item.h>

namespace PxaGui {

// The plot item that draws a pie: slices in sixteenths of a degree (a full
// circle is 5760), the first starting at 12 o'clock, following clockwise.
class PieMarker : public QwtPlotItem
{
public:
    using Slice = QPair<int, QBrush>;

    PieMarker();

    int rtti() const override { return QwtPlotItem::Rtti_PlotUserItem; }

    void setSlices(const QList<Slice> &slices);
    QList<Slice> slices() const { return m_slices; }
    void setGeometry(int diameter, int xOffset, int yOffset);
    int diameter() const { return m_diameter; }
    int xOffset() const { return m_xOffset; }
    int yOffset() const { return m_yOffset; }
    void setPen(const QPen &pen) { m_pen = pen; }
    QPen pen() const { return m_pen; }

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    QList<Slice> m_slices;
    int m_diameter = 300;
    int m_xOffset = 10;
    int m_yOffset = 10;
    QPen m_pen = QPen(Qt::black);
};

} // namespace PxaGui
