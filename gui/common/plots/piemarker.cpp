/*
 * Paints coloured slices into a square placed in pixels from the canvas corner, so the scale maps
 * play no part. The setters store the slices and the square, and draw reads them at the next
 * repaint.
 */
#include "common/plots/piemarker.h"

#include <QPainter>

namespace PxaGui {

PieMarker::PieMarker()
    : QwtPlotItem(QwtText(QStringLiteral("Pie")))
{
}

void PieMarker::setSlices(const QList<Slice> &slices)
{
    m_slices = slices;
    itemChanged();
}

void PieMarker::setGeometry(int diameter, int xOffset, int yOffset)
{
    m_diameter = diameter;
    m_xOffset = xOffset;
    m_yOffset = yOffset;
    itemChanged();
}

void PieMarker::draw(QPainter *painter, const QwtScaleMap &, const QwtScaleMap &, const QRectF &canvasRect) const
{
    if (m_slices.isEmpty())
        return;
    const QPoint corner = canvasRect.topLeft().toPoint() + QPoint(m_xOffset, m_yOffset);
    const QRect square(corner, QSize(m_diameter, m_diameter));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    // Qt counts angles counter-clockwise from 3 o'clock. Negated, 4320 / 16 = 270 degrees becomes
    // 12 o'clock, and the negative span below runs clockwise.
    int start = 4320;
    for (const Slice &slice : m_slices) {
        if (slice.first != 0) {
            painter->save();
            painter->setBrush(slice.second);
            painter->drawPie(square, -start, -slice.first);
            painter->restore();
        }
        start += slice.first;
    }
}

} // namespace PxaGui
