#pragma once

#include <QPointF>
#include <QVector>

#include <qwt_series_data.h>

// A point series in which a sample whose y value is not a number marks a gap.
// Its bounding rectangle covers only the other samples and is computed once.
class GappedQwtSeriesData : public QwtArraySeriesData<QPointF>
{
public:
    GappedQwtSeriesData() = default;
    explicit GappedQwtSeriesData(const QVector<QPointF> &samples);

    QRectF boundingRect() const override;
};
