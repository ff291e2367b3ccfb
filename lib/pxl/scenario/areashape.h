#pragma once

#include <QPainterPath>
#include <QPair>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVector3D>
#include <QVector>

#include "pxl/scenario/placementlimits.h"

namespace Pxl {

// The plain parameters of an audience area with everything derived from them:
// outline, surface height, surface area, sample points and handle moves. The
// listener area objects read their stored values into one of these; tests,
// benchmarks and workers call it the same way.
//
// p is the reference point, phi the direction in degrees with the direction
// vector d = (cos phi, sin phi) and the normal n = (-sin phi, cos phi) to its
// left. The three values of geometry vertex 0 and the one used value of vertex
// 1 mean, by shape:
//   rectangle:       a = length L along d, b = width W, rise;
//   trapezium,
//   right trapezium: a = depth L, b = front width W1, rise, c = back width W2;
//   circular sector: a = radius R, b = opening angle alpha (degrees), rise;
//   annular sector:  a = inner radius r1, b = alpha, rise, c = outer radius r2.
struct AreaShape
{
    // The listener object types of the shapes.
    enum Shape { Rectangle = 1, Trapezium = 2, RightTrapezium = 3, Sector = 4, AnnularSector = 5 };

    // A stored key and the value a handle move gives it, in storing order.
    using KeyValue = QPair<QString, double>;

    // Sample points of one area never exceed this count; a larger request
    // lowers the density (and says so in the log).
    static constexpr int maxSamplePoints = 1000000;
    // Lengths, widths and radii are at least this (as set through keys).
    static constexpr double minLength = 0.01;
    // Coordinates and lengths read from a file are kept within this many metres.
    static constexpr double maxMagnitude = PlacementLimits::maxMagnitude;

    Shape shape = Rectangle;
    QPointF p;
    double z0 = 0.0;
    double phi = 0.0;
    double a = 0.0;
    double b = 0.0;
    double rise = 0.0;
    double c = 0.0;

    // The same parameters brought into the ranges that values set through
    // keys keep: lengths and widths at least 0.01, r1 at least 0 and r2 at
    // least r1 + 0.01, the opening angle within 0 to 360, every value finite
    // and within maxMagnitude. A damaged file thus never brings a division by
    // zero, NaN or infinity into heights, surfaces or sample points.
    AreaShape sanitised() const;

    QPointF direction() const;
    QPointF normal() const;
    bool isPolygonal() const { return shape == Rectangle || shape == Trapezium || shape == RightTrapezium; }
    // The straight side of the right trapezium lies this far on the +n side.
    double rightTrapeziumOffset() const { return (b + c) / 4.0; }

    // The sloped depth: sqrt(rise^2 + horizontal depth^2).
    double slopeLength() const;
    // The horizontal depth from the front (inner) edge to the back (outer) one.
    double horizontalDepth() const;
    QPolygonF outline() const;
    QPainterPath outlinePath() const;
    double heightAt(const QPointF &q) const;
    QPointF centre() const;
    double surfaceArea() const;
    // Rows of points over the surface at the density (points per metre); the
    // height of each point is heightAt of its x and y, as a float.
    QVector<QVector3D> samplePoints(double density) const;
    // An upper bound of the number of sample points at the density.
    double samplePointBound(double density) const;

    QVector<QPointF> handlePoints() const;
    // The stored values a drag of the handle to q gives, in storing order;
    // empty for a handle number outside the list. Handle 0 turns the area.
    QVector<KeyValue> handleMove(int handle, const QPointF &q) const;
    // dir_phi pointing from p towards q, within 0 to 360.
    double directionTowards(const QPointF &q) const;

    // The table key of vertex 0 ("rect" or "geom").
    QString vertexZeroKey() const { return shape == Rectangle ? QStringLiteral("rect") : QStringLiteral("geom"); }
    // The column of vertex 1 this shape uses ("pos_y", "pos_x"), empty when none.
    QString vertexOneColumn() const;

private:
    QVector<QVector3D> samplePointsUncapped(double density) const;
    // handleMove of a handle other than 0, by shape.
    QVector<KeyValue> rectangleHandleMove(int handle, const QPointF &q) const;
    QVector<KeyValue> trapeziumHandleMove(int handle, const QPointF &q) const;
    QVector<KeyValue> rightTrapeziumHandleMove(int handle, const QPointF &q) const;
    QVector<KeyValue> sectorHandleMove(int handle, const QPointF &q) const;
};

} // namespace Pxl
