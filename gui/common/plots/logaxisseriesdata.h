#pragma once

#include <QPolygonF>
#include <QVector>

#include <qwt_point_data.h>

class QwtScaleMap;

// Samples given as two vectors (shared, not copied) whose x values keep their
// images under a logarithmic axis transformation, computed once at the first
// drawing: spectra of thousands of points are redrawn on every repaint of
// their plot, and most repaints do not change them.
class LogAxisSeriesData : public QwtPointArrayData
{
public:
    // As many samples as the shorter vector has.
    LogAxisSeriesData(const QVector<double> &x, const QVector<double> &y);

    // True when the x map is a logarithmic one (Qwt's own log transformation)
    // and the y map linear: the maps this data can map itself.
    static bool canMap(const QwtScaleMap &xMap, const QwtScaleMap &yMap);

    // The samples from..to in paint device coordinates, as Qwt's point mapper
    // gives them for a polyline: with round, each coordinate rounded to a
    // whole pixel; with weedOut, a point equal to the one before is left out.
    // Only for maps that canMap accepts.
    QPolygonF toPolyline(const QwtScaleMap &xMap, const QwtScaleMap &yMap, int from, int to, bool round,
                         bool weedOut) const;
    // True once a drawing or mapping filled the cache of transformed x values.
    bool hasTransformedX() const { return !m_transformedX.isEmpty(); }

private:
    const QVector<double> &transformedX(const QwtScaleMap &xMap) const;

    mutable QVector<double> m_transformedX;
};
