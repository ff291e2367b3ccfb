#pragma once

#include <QPointF>
#include <QVector>

#include <qwt_plot_curve.h>

// A curve that draws each run of samples with a y value as connected lines and
// leaves a gap where y is not a number.
class GappedQwtPlotCurve : public QwtPlotCurve
{
public:
    using QwtPlotCurve::QwtPlotCurve;

    void setSamples(const QVector<QPointF> &points);

protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};
