#include "common/plots/logaxisseriesdata.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include <qwt_scale_map.h>
#include <qwt_transform.h>

namespace {

QVector<double> logAxisFirst(const QVector<double> &values, int n)
{
    return values.size() == n ? values : values.mid(0, n);
}

// Rounds as Qwt's point mapper does (half away from zero). Pixel
// coordinates are truncated through an integer, which gives the same value
// (a negative result of zero keeps its sign); infinities, not-a-number and
// values beyond 2^52 take the library's floor and ceil.
inline double logAxisRound(double value)
{
    if (std::abs(value) < 4.0e15) {
        const double truncated = double(static_cast<long long>(value >= 0.0 ? value + 0.5 : value - 0.5));
        return value < 0.0 && truncated == 0.0 ? -0.0 : truncated;
    }
    return value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
}

} // namespace

LogAxisSeriesData::LogAxisSeriesData(const QVector<double> &x, const QVector<double> &y)
    : QwtPointArrayData(logAxisFirst(x, std::min(x.size(), y.size())),
                        logAxisFirst(y, std::min(x.size(), y.size())))
{
}

bool LogAxisSeriesData::canMap(const QwtScaleMap &xMap, const QwtScaleMap &yMap)
{
    const QwtTransform *transform = xMap.transformation();
    return transform && typeid(*transform) == typeid(QwtLogTransform) && !yMap.transformation();
}

namespace {

// The x values most recently transformed and their images. Curves of one
// computation share their frequencies (often as equal vectors made apart),
// and every plot of a group draws them: the logarithms of one set of
// frequencies are taken once. Each thread that draws keeps its own.
struct LogAxisTransformedX
{
    QVector<double> x;
    QVector<double> transformed;
};

constexpr int LogAxisCacheSize = 8;
thread_local LogAxisTransformedX logAxisCache[LogAxisCacheSize];
thread_local int logAxisCacheNext = 0;

bool logAxisSameValues(const QVector<double> &a, const QVector<double> &b)
{
    return a.size() == b.size()
           && (a.constData() == b.constData()
               || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(double)) == 0);
}

} // namespace

const QVector<double> &LogAxisSeriesData::transformedX(const QwtScaleMap &xMap) const
{
    const QVector<double> &x = xData();
    if (m_transformedX.size() != x.size()) {
        for (const LogAxisTransformedX &entry : logAxisCache) {
            if (!entry.x.isEmpty() && logAxisSameValues(entry.x, x)) {
                m_transformedX = entry.transformed;
                return m_transformedX;
            }
        }
        // Only Qwt's own log transformation comes here (canMap): its images
        // depend on the values alone.
        const QwtTransform *transform = xMap.transformation();
        m_transformedX.resize(x.size());
        double *out = m_transformedX.data();
        for (int k = 0; k < x.size(); ++k)
            out[k] = transform->transform(x[k]);
        LogAxisTransformedX &slot = logAxisCache[logAxisCacheNext];
        logAxisCacheNext = (logAxisCacheNext + 1) % LogAxisCacheSize;
        slot.x = x;
        slot.transformed = m_transformedX;
    }
    return m_transformedX;
}

QPolygonF LogAxisSeriesData::toPolyline(const QwtScaleMap &xMap, const QwtScaleMap &yMap, int from, int to,
                                        bool round, bool weedOut) const
{
    from = std::max(from, 0);
    to = std::min(to, int(size()) - 1);
    if (from > to)
        return {};
    // The arithmetic of QwtScaleMap::transform, with the transformed x taken
    // from the cache: the same points to the last bit.
    const QwtTransform *transform = xMap.transformation();
    const double xp1 = xMap.p1();
    const double xts1 = transform->transform(xMap.s1());
    const double xts2 = transform->transform(xMap.s2());
    const double xcnv = xts1 != xts2 ? (xMap.p2() - xp1) / (xts2 - xts1) : 1.0;
    const double yp1 = yMap.p1();
    const double yts1 = yMap.s1();
    const double ycnv = yts1 != yMap.s2() ? (yMap.p2() - yp1) / (yMap.s2() - yts1) : 1.0;

    const double *tx = transformedX(xMap).constData();
    const double *y = yData().constData();
    QPolygonF polyline(to - from + 1);
    QPointF *points = polyline.data();
    int count = 0;
    for (int k = from; k <= to; ++k) {
        double px = xp1 + (tx[k] - xts1) * xcnv;
        double py = yp1 + (y[k] - yts1) * ycnv;
        if (round) {
            px = logAxisRound(px);
            py = logAxisRound(py);
        }
        const QPointF point(px, py);
        if (weedOut && count > 0 && !(points[count - 1] != point))
            continue;
        points[count++] = point;
    }
    polyline.resize(count);
    return polyline;
}
