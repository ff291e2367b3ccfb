/*
 * Stores the points unchanged, NaN included, and works out their bounds on the first request, so
 * that gaps cannot spoil the extent.
 */
#include "common/plots/gappedqwtseriesdata.h"

#include <cmath>

GappedQwtSeriesData::GappedQwtSeriesData(const QVector<QPointF> &samples) : QwtArraySeriesData<QPointF>(samples)
{
    // A negative width stands for "not computed yet"; boundingRect() tests for it.
    d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
}

QRectF GappedQwtSeriesData::boundingRect() const
{
    if (d_boundingRect.width() >= 0.0)
        return d_boundingRect;
    bool any = false;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    for (const QPointF &p : d_samples) {
        if (std::isnan(p.y()))
            continue;
        if (!any) {
            minX = maxX = p.x();
            minY = maxY = p.y();
            any = true;
            continue;
        }
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Without a numeric y the rectangle stays invalid, and the next call scans again. A single
    // point gives a valid rectangle of zero size.
    if (any)
        d_boundingRect = QRectF(minX, minY, maxX - minX, maxY - minY);
    return d_boundingRect;
}
