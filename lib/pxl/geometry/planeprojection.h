#pragma once

#include <QMetaType>
#include <QPointF>
#include <QVector3D>

namespace Pxl {

// Projects scenario points onto a plane spanned by two axes: a point p lands
// at (p . axis 1, p . axis 2), the dot products taken in single precision. The
// top view uses the axes (1, 0, 0) and (0, 1, 0); a vertical section uses a
// horizontal direction and (0, 0, 1).
class PlaneProjection
{
public:
    PlaneProjection() = default;
    PlaneProjection(const QVector3D &axis1, const QVector3D &axis2) : m_axis1(axis1), m_axis2(axis2) {}

    const QVector3D &axis1() const { return m_axis1; }
    const QVector3D &axis2() const { return m_axis2; }

    QPointF project(const QVector3D &p) const
    {
        return QPointF(QVector3D::dotProduct(p, m_axis1), QVector3D::dotProduct(p, m_axis2));
    }

    friend bool operator==(const PlaneProjection &a, const PlaneProjection &b)
    {
        return a.m_axis1 == b.m_axis1 && a.m_axis2 == b.m_axis2;
    }
    friend bool operator!=(const PlaneProjection &a, const PlaneProjection &b) { return !(a == b); }

private:
    QVector3D m_axis1{1.0f, 0.0f, 0.0f};
    QVector3D m_axis2{0.0f, 0.0f, 1.0f};
};

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::PlaneProjection)
