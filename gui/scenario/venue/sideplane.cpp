/*
 * Converts between venue coordinates and the (d, z) of a vertical plane, and measures how far
 * points lie from it. The conversions rely on the line being one metre long; distance() divides by
 * the length and so does not.
 */
#include "scenario/venue/sideplane.h"

#include <cmath>

QPointF SidePlane::toPlane(const QVector3D &point) const
{
    const float dx = point.x() - float(m_line.x1());
    const float dy = point.y() - float(m_line.y1());
    // The offset across the plane is dropped: for the line (1, 2) to (1, 3), the point (4, 5, 1)
    // gives d = 3 * 0 + 3 * 1 = 3, and fromPlane() returns (1, 5, 1).
    const float d = dx * float(m_line.dx()) + dy * float(m_line.dy());
    return QPointF(double(d), double(point.z()));
}

QVector3D SidePlane::fromPlane(const QPointF &point) const
{
    const QPointF xy = m_line.p1() + point.x() * (m_line.p2() - m_line.p1());
    return QVector3D(float(xy.x()), float(xy.y()), float(point.y()));
}

Pxl::PlaneProjection SidePlane::projection() const
{
    return Pxl::PlaneProjection(QVector3D(float(m_line.dx()), float(m_line.dy()), 0.0f), QVector3D(0, 0, 1));
}

float SidePlane::distance(const QPointF &point) const
{
    const float ux = float(m_line.dx());
    const float uy = float(m_line.dy());
    const float length = std::sqrt(ux * ux + uy * uy);
    const float px = float(point.x() - m_line.x1());
    const float py = float(point.y() - m_line.y1());
    // A line without length has no direction, so the distance to its start is used instead of
    // dividing by zero.
    if (length == 0.0f)
        return std::sqrt(px * px + py * py);
    return std::abs(px * uy - py * ux) / length;
}

float SidePlane::fade(const QPointF &point) const
{
    // At 6 m this gives 9 / 15 = 0.6.
    return (15.0f - distance(point)) / 15.0f;
}
