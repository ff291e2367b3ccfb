/*
 * Draws a curve like Qwt, but takes its points from cached logarithms when the samples are
 * LogAxisSeriesData and the scales allow it; otherwise the base class draws it. The legend entry
 * follows visibility: setVisible announces a change and legendData then answers with an entry or
 * none.
 */
#include "common/plots/curveplotcurve.h"

#include <QPainter>

#include "common/plots/logaxisseriesdata.h"

#include <qwt_clipper.h>
#include <qwt_legend_data.h>
#include <qwt_painter.h>

QList<QwtLegendData> CurvePlotCurve::legendData() const
{
    if (!isVisible())
        return {};
    return QwtPlotCurve::legendData();
}

void CurvePlotCurve::setVisible(bool visible)
{
    if (visible == isVisible())
        return;
    QwtPlotCurve::setVisible(visible);
    // The legend asks legendData again here, which reads isVisible, so the new state must already
    // be set.
    legendChanged();
}

void CurvePlotCurve::drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, int from, int to) const
{
    const auto *series = dynamic_cast<const LogAxisSeriesData *>(data());
    if (!series || from > to || testCurveAttribute(Fitted) || !LogAxisSeriesData::canMap(xMap, yMap)) {
        QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    // The steps of QwtPlotCurve::drawLines for an unfitted curve.
    const bool clip = testPaintAttribute(ClipPolygons);
    QRectF clipRect;
    if (clip) {
        // The margin of one pen width, at least one pixel, keeps the stroke along a cut edge
        // outside the canvas.
        const qreal pw = qMax(qreal(1.0), painter->pen().widthF());
        clipRect = canvasRect.adjusted(-pw, -pw, pw, pw);
    }
    QPolygonF polyline = series->toPolyline(xMap, yMap, from, to, QwtPainter::roundingAlignment(painter),
                                            testPaintAttribute(FilterPoints));
    const bool fill = brush().style() != Qt::NoBrush && brush().color().alpha() > 0;
    if (fill) {
        if (painter->pen().style() == Qt::NoPen) {
            fillCurve(painter, xMap, yMap, canvasRect, polyline);
            return;
        }
        // fillCurve closes the polygon it is given down to the baseline. The copy keeps those
        // added points out of the line drawn below.
        QPolygonF filled = polyline;
        fillCurve(painter, xMap, yMap, canvasRect, filled);
    }
    if (clip && !insideClipRect(polyline, clipRect))
        polyline = QwtClipper::clipPolygonF(clipRect, polyline, false);
    QwtPainter::drawPolyline(painter, polyline);
}

bool CurvePlotCurve::insideClipRect(const QPolygonF &polyline, const QRectF &clipRect)
{
    // The comparisons of Qwt's clipper edges: a polyline they all keep comes
    // out of the clipper unchanged. Not-a-number fails them.
    const double left = clipRect.x();
    const double right = clipRect.x() + clipRect.width();
    const double top = clipRect.y();
    const double bottom = clipRect.y() + clipRect.height();
    for (const QPointF &p : polyline) {
        if (!(p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom))
            return false;
    }
    return true;
}
