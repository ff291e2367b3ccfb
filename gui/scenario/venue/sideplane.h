#pragma once

#include <QLineF>
#include <QPointF>
#include <QVector3D>

#include "pxl/geometry/planeprojection.h"

// The vertical plane of the side view: it stands on a line of the top view
// whose first point is the origin of d and whose second point lies one metre
// further along the plane. Plane coordinates are (d, z) in metres.
class SidePlane
{
public:
    SidePlane() = default;
    explicit SidePlane(const QLineF &line) : m_line(line) {}

    const QLineF &line() const { return m_line; }
    // (x, y, z) to (d, z): d is the dot product of (x, y) - start with the
    // line's direction, in single precision.
    QPointF toPlane(const QVector3D &point) const;
    // (d, z) to the point at parameter d of the line, at height z.
    QVector3D fromPlane(const QPointF &point) const;
    // The axes (direction, 0) and (0, 0, 1).
    Pxl::PlaneProjection projection() const;
    // Distance of a top-view point from the line taken as infinite, in
    // single precision.
    float distance(const QPointF &point) const;
    // 1 in the plane, falling linearly to 0 at 15 m (negative beyond).
    float fade(const QPointF &point) const;

private:
    QLineF m_line{0.0, 0.0, 1.0, 0.0};
};
