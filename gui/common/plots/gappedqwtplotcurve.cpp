/*
 * Splits the sample range at NaN y values and hands each unbroken run of two or more samples to
 * drawLines() on its own.
 */
#include "common/plots/gappedqwtplotcurve.h"

#include "common/plots/gappedqwtseriesdata.h"

#include <cmath>

void GappedQwtPlotCurve::setSamples(const QVector<QPointF> &points)
{
    setData(new GappedQwtSeriesData(points));
}

void GappedQwtPlotCurve::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int from, int to) const
{
    if (testCurveAttribute(Fitted)) {
        from = 0;
        to = int(dataSize()) - 1;
    }
    int runStart = -1;
    // The extra step past the end counts as a gap and so flushes a run still open there; i > to is
    // tested first, so sample() is not asked for that index.
    for (int i = from; i <= to + 1; ++i) {
        const bool gap = i > to || std::isnan(sample(size_t(i)).y());
        if (!gap) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        if (runStart >= 0 && i - 1 > runStart)
            drawLines(painter, xMap, yMap, canvasRect, runStart, i - 1);
        runStart = -1;
    }
}
