#pragma once

#include <qwt_plot_curve.h>

// A curve whose legend entry exists only while the curve is visible. Samples
// given as LogAxisSeriesData are mapped from their cached logarithms when
// drawn as lines on a logarithmic x axis; the drawing is Qwt's own.
class CurvePlotCurve : public QwtPlotCurve
{
public:
    using QwtPlotCurve::QwtPlotCurve;

    QList<QwtLegendData> legendData() const override;
    void setVisible(bool visible) override;

    // True when every point lies within the clip rectangle as Qwt's polygon
    // clipper judges it, which then returns the polyline unchanged.
    static bool insideClipRect(const QPolygonF &polyline, const QRectF &clipRect);

protected:
    void drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                   int from, int to) const override;
};
