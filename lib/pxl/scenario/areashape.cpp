/*
 * Computes the geometry of five area shapes in a local frame, with direction() running from front
 * to back and normal() across. Values should pass through sanitised() first, because heightAt()
 * divides by the depth. outline() and outlinePath() each build one group of shapes and call the
 * other for the rest. samplePoints() lowers the density until samplePointBound() fits the cap,
 * places the points and takes their z from heightAt(). handleMove() relies on the numbering of
 * handlePoints() and returns new stored values; the object itself is not changed.
 */
#include "pxl/scenario/areashape.h"

#include "pxl/core/logcategories.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Pxl {

namespace {

constexpr double areaShapeDegToRad = 0.017453292519943295;
constexpr double areaShapePi = 3.14159265358979323846;

double areaShapeDot(const QPointF &u, const QPointF &v)
{
    return u.x() * v.x() + u.y() * v.y();
}

// max(x, 0.01): the floor of lengths and widths.
double areaShapeFloor(double x)
{
    // std::max returns a NaN given as its first argument, so values from outside go through
    // areaShapeFinite before they get here.
    return std::max(x, AreaShape::minLength);
}

// The fallback replaces a number that PlacementLimits::coordinate gives no value for, so the
// caller decides what it becomes: 0 for a position, minLength for the length of a rectangle.
double areaShapeFinite(double x, double fallback)
{
    return PlacementLimits::coordinate(x).value_or(fallback);
}

// One addition or subtraction of 360 brings an angle of a handle drag into
// 0 to 360.
double areaShapeWrap(double degrees)
{
    // One correction is enough only for inputs from -360 to 720: -90 becomes 270 and 450 becomes
    // 90. Exactly 360 is kept, so a full circle does not collapse to an opening of 0.
    if (degrees < 0.0)
        return degrees + 360.0;
    if (degrees > 360.0)
        return degrees - 360.0;
    return degrees;
}

QPointF areaShapeAt(const QPointF &p, double radius, double degrees)
{
    const double r = degrees * areaShapeDegToRad;
    return p + radius * QPointF(std::cos(r), std::sin(r));
}

// The stored values of a trapezium of either kind: origin, length and both widths.
QVector<AreaShape::KeyValue> areaShapeTrapeziumValues(const QPointF &origin, double l, double w1, double w2)
{
    return {{QStringLiteral("pos_x"), origin.x()},
            {QStringLiteral("pos_y"), origin.y()},
            {QStringLiteral("geom.pos_x"), l},
            {QStringLiteral("geom.pos_y"), w1},
            {QStringLiteral("geom2.pos_y"), w2}};
}

// |q - p| in single precision.
double areaShapeRadialDistance(const QPointF &p, const QPointF &q)
{
    const float dx = float(q.x() - p.x());
    const float dy = float(q.y() - p.y());
    return double(std::sqrt(dx * dx + dy * dy));
}

} // namespace

AreaShape AreaShape::sanitised() const
{
    // Starting from a copy means that c keeps its raw value for rectangles and sectors, whose
    // formulas don't read it.
    AreaShape s = *this;
    s.p = QPointF(areaShapeFinite(p.x(), 0.0), areaShapeFinite(p.y(), 0.0));
    s.z0 = areaShapeFinite(z0, 0.0);
    s.phi = PlacementLimits::angle(phi).value_or(0.0);
    s.rise = areaShapeFinite(rise, 0.0);
    switch (shape) {
    case Rectangle:
        s.a = areaShapeFloor(areaShapeFinite(a, minLength));
        s.b = areaShapeFloor(areaShapeFinite(b, minLength));
        break;
    case Trapezium:
    case RightTrapezium:
        s.a = areaShapeFloor(areaShapeFinite(a, minLength));
        s.b = areaShapeFloor(areaShapeFinite(b, minLength));
        s.c = areaShapeFloor(areaShapeFinite(c, minLength));
        break;
    case Sector:
        s.a = areaShapeFloor(areaShapeFinite(a, minLength));
        s.b = std::clamp(areaShapeFinite(b, 0.0), 0.0, 360.0);
        break;
    case AnnularSector:
        s.a = std::max(areaShapeFinite(a, 0.0), 0.0);
        s.b = std::clamp(areaShapeFinite(b, 0.0), 0.0, 360.0);
        // Uses the corrected s.a, not a, so it must come after that assignment. With a = -1 and c
        // = 0, s.a becomes 0 and s.c 0.01, which keeps c - a above zero for heightAt().
        s.c = std::max(areaShapeFinite(c, 0.0), s.a + minLength);
        break;
    }
    return s;
}

QPointF AreaShape::direction() const
{
    const double r = phi * areaShapeDegToRad;
    return QPointF(std::cos(r), std::sin(r));
}

QPointF AreaShape::normal() const
{
    const double r = phi * areaShapeDegToRad;
    return QPointF(-std::sin(r), std::cos(r));
}

QString AreaShape::vertexOneColumn() const
{
    // The names match the geom2 keys that the handle moves return: the back width is stored in
    // pos_y, the outer radius in pos_x.
    switch (shape) {
    case Trapezium:
    case RightTrapezium:
        return QStringLiteral("pos_y");
    case AnnularSector:
        return QStringLiteral("pos_x");
    default:
        return QString();
    }
}

double AreaShape::horizontalDepth() const
{
    return shape == AnnularSector ? c - a : a;
}

double AreaShape::slopeLength() const
{
    const double depth = horizontalDepth();
    // A depth of 3 with a rise of 4 gives 5. Surface area and the number of sample rows use this
    // length, while positions in the plan use the horizontal depth.
    return std::sqrt(rise * rise + depth * depth);
}

QPolygonF AreaShape::outline() const
{
    const QPointF d = direction();
    const QPointF n = normal();
    // The polygons run front -n, front +n, back +n, back -n and repeat the first point to close
    // the ring. The sector shapes leave the switch and are built from outlinePath().
    switch (shape) {
    case Rectangle:
        return QPolygonF({p - (b / 2) * n, p + (b / 2) * n, p + a * d + (b / 2) * n, p + a * d - (b / 2) * n,
                          p - (b / 2) * n});
    case Trapezium:
        return QPolygonF({p - (b / 2) * n, p + (b / 2) * n, p + a * d + (c / 2) * n, p + a * d - (c / 2) * n,
                          p - (b / 2) * n});
    case RightTrapezium: {
        // The offset is half the mean width. With b = 4 and c = 2 it is 1.5, so the front runs
        // from -2.5 to 1.5 along n and the back from -0.5 to 1.5.
        const double m = rightTrapeziumOffset();
        return QPolygonF({p - (b - m) * n, p + m * n, p + a * d + m * n, p + a * d - (c - m) * n, p - (b - m) * n});
    }
    case Sector:
    case AnnularSector:
        break;
    }
    // Curves are flattened at a hundred times the scale, then mapped back.
    static const QTransform up = QTransform::fromScale(100, 100);
    static const QTransform down = QTransform::fromScale(0.01, 0.01);
    // A radius of 2 is flattened as 200 units, which gives finer steps along the arc than
    // flattening it at its own size.
    return down.map(outlinePath().toFillPolygon(up));
}

QPainterPath AreaShape::outlinePath() const
{
    QPainterPath path;
    // isPolygonal() must name the same shapes that outline() handles in its switch; a shape
    // missing from both would make the two methods call each other without end.
    if (isPolygonal()) {
        path.addPolygon(outline());
        return path;
    }
    const double alpha = b;
    if (shape == Sector) {
        const double r = a;
        path.moveTo(p);
        // Qt measures arc angles against the sense of phi, because its y axis points down, hence
        // the negated angles. The arc starts at phi + alpha / 2 and sweeps to phi - alpha / 2.
        path.arcTo(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r), -phi - alpha / 2, alpha);
        path.closeSubpath();
        return path;
    }
    const double r1 = a;
    const double r2 = c;
    // Starting on the inner radius lets arcTo draw the first straight edge itself, since it joins
    // the current point to the start of the arc.
    path.moveTo(areaShapeAt(p, r1, phi + alpha / 2));
    path.arcTo(QRectF(p.x() - r2, p.y() - r2, 2 * r2, 2 * r2), -phi - alpha / 2, alpha);
    // The inner arc runs back with a negative sweep, from phi - alpha / 2 to phi + alpha / 2, so
    // that the path bounds the ring in one loop.
    path.arcTo(QRectF(p.x() - r1, p.y() - r1, 2 * r1, 2 * r1), alpha / 2 - phi, -alpha);
    path.closeSubpath();
    return path;
}

double AreaShape::heightAt(const QPointF &q) const
{
    switch (shape) {
    case Rectangle:
    case Trapezium:
    case RightTrapezium: {
        // Unsigned distance from the front line (through p along n), in
        // single precision.
        const QPointF d = direction();
        const float dist = std::fabs(float(q.x() - p.x()) * float(d.x()) + float(q.y() - p.y()) * float(d.y()));
        // With z0 = 1, a = 10 and rise = 2, a point 5 m from the front line has height 2, on
        // either side of that line. Nothing is clamped, so 15 m gives 4. Needs a non-zero a.
        return z0 + double(dist) * rise / a;
    }
    case Sector:
        return z0 + areaShapeRadialDistance(p, q) * rise / a;
    case AnnularSector:
        // The slope starts at the inner radius: with a = 2, c = 6 and rise = 1, a distance of 4
        // lies 0.5 above z0. Points nearer than a come out below z0 when rise is positive.
        return z0 + (areaShapeRadialDistance(p, q) - a) * rise / (c - a);
    }
    return z0;
}

QPointF AreaShape::centre() const
{
    const QPointF d = direction();
    switch (shape) {
    case Sector:
        return p + (a / 2) * d;
    case AnnularSector:
        return p + ((a + c) / 2) * d;
    default:
        return p + (a / 2) * d;
    }
}

double AreaShape::surfaceArea() const
{
    // The sloped depth replaces the horizontal one, so a rectangle 3 deep and 2 wide with a rise
    // of 4 has area 5 * 2 = 10. With no rise the formulas give the plane areas.
    const double lt = slopeLength();
    switch (shape) {
    case Rectangle:
        return lt * b;
    case Trapezium:
    case RightTrapezium:
        return (b + c) * lt / 2;
    case Sector:
        // The lateral surface of the cone the sloped sector belongs to.
        return areaShapePi * a * lt * b / 360.0;
    case AnnularSector:
        // The lateral surface of the cone frustum of the sloped ring.
        return areaShapePi * b / 360.0 * (a + c) * lt;
    }
    return 0.0;
}

double AreaShape::samplePointBound(double density) const
{
    // Must stay at or above the counts in samplePointsUncapped(), so a change to the rows or
    // points there belongs here too. Working in double lets a huge request be judged before any
    // count is turned into an integer.
    const double rows = std::round(slopeLength() * density) + 3.0;
    switch (shape) {
    case Rectangle:
        return (std::round(b * density) + 3.0) * rows;
    case Trapezium:
    case RightTrapezium:
        // The widest row stands for all rows, and the 2 covers the rounding up of its point count.
        return rows * (std::max(b, c) * density + 2.0);
    case Sector:
        return rows * (a * b * areaShapeDegToRad * density + 2.0);
    case AnnularSector:
        return rows * (c * b * areaShapeDegToRad * density + 2.0);
    }
    return 0.0;
}

QVector<QVector3D> AreaShape::samplePoints(double density) const
{
    // A NaN, infinite or negative density would make the loop and the integer conversions
    // meaningless, so it counts as 0.
    if (!std::isfinite(density) || density < 0.0)
        density = 0.0;
    double bound = samplePointBound(density);
    if (bound > maxSamplePoints) {
        const double asked = density;
        for (int step = 0; step < 200 && bound > maxSamplePoints; ++step) {
            // The count grows roughly with the square of the density, hence the root: a bound of 4
            // million halves the density. The fixed extra rows make this inexact, so the factor is
            // at most 0.9 to keep each step moving; 1.1 million would otherwise give only 0.95.
            density *= std::min(0.9, std::sqrt(maxSamplePoints / bound));
            bound = samplePointBound(density);
        }
        qCWarning(lcScenario).noquote() << QStringLiteral("Sample points of a listener area capped at %1: density %2 "
                                                          "lowered to %3")
                                               .arg(maxSamplePoints)
                                               .arg(asked)
                                               .arg(density);
    }
    QVector<QVector3D> points = samplePointsUncapped(density);
    // Last guard on the count: whatever exceeds the cap is cut from the end of the list, which
    // holds the rows farthest back.
    if (points.size() > maxSamplePoints)
        points.resize(maxSamplePoints);
    return points;
}

QVector<QVector3D> AreaShape::samplePointsUncapped(double density) const
{
    QVector<QVector3D> points;
    const QPointF d = direction();
    const QPointF n = normal();
    const double lt = slopeLength();
    // Height is taken from the plan position, so the loops below only have to place points in x
    // and y.
    const auto add = [&points, this](const QPointF &xy) {
        points.append(QVector3D(float(xy.x()), float(xy.y()), float(heightAt(xy))));
    };
    switch (shape) {
    case Rectangle: {
        // The extra 3 gives even a tiny area or a density of 0 three columns and three rows.
        const long k1 = std::lround(b * density) + 3;
        const long k2 = std::lround(lt * density) + 3;
        points.reserve(int(k1 * k2));
        const QPointF start = p + (b / 2) * n;
        const QPointF across = -b * n;
        const QPointF along = a * d;
        for (long i = 0; i < k1; ++i) {
            const QPointF rowStart = start + ((double(i) + 0.5) / double(k1)) * across;
            // The 0.5 puts points in the middle of equal cells, so none lies on the edge. The row
            // count follows the slope while the steps cover the horizontal depth: a = 3, rise = 4
            // and density 1 give 8 rows within 3 m.
            for (long j = 0; j < k2; ++j)
                add(rowStart + ((double(j) + 0.5) / double(k2)) * along);
        }
        break;
    }
    case Trapezium:
    case RightTrapezium: {
        const long rows = std::lround(lt * density) + 3;
        const double m = rightTrapeziumOffset();
        for (long r = 0; r < rows; ++r) {
            const double t = (double(r) + 0.5) / double(rows);
            const QPointF axis = p + (t * a) * d;
            double from = 0.0;
            double width = 0.0;
            long k = 0;
            if (shape == Trapezium) {
                // Half the width at this depth, interpolated between front and back: b = 4 and c =
                // 2 give 1.5 halfway, so the row runs from -1.5 to 1.5.
                const double o = ((1 - t) * b + t * c) / 2;
                from = -o;
                width = 2 * o;
                k = long(std::ceil(width * density));
            } else {
                // Only the slanted side is interpolated. from + width equals m in each row, which
                // keeps the other side straight.
                const double side = (1 - t) * (b - m) + t * (c - m);
                from = -side;
                width = side + m;
                k = std::lround(width * density);
            }
            // k can be 0 in a narrow row; the loop is then skipped and nothing is divided by it.
            for (long i = 0; i < k; ++i)
                add(axis + (from + ((double(i) + 0.5) / double(k)) * width) * n);
        }
        break;
    }
    case Sector:
    case AnnularSector: {
        const long rings = std::lround(lt * density) + 3;
        const double inner = shape == Sector ? 0.0 : a;
        const double depth = shape == Sector ? a : c - a;
        const double alpha = b;
        const double first = phi + alpha / 2;
        for (long g = 0; g < rings; ++g) {
            const double rho = inner + (double(g) + 0.5) * depth / double(rings);
            // The count follows the arc length, so inner rings get fewer points. For a flat sector
            // of radius 5, opening 90 and density 1 the last of 8 rings has rho 4.69, an arc of
            // 7.36 and thus 8 points.
            const long k = long(std::ceil(rho * alpha * areaShapeDegToRad * density));
            for (long i = 0; i < k; ++i)
                add(areaShapeAt(p, rho, first - ((double(i) + 0.5) / double(k)) * alpha));
        }
        break;
    }
    }
    return points;
}

QVector<QPointF> AreaShape::handlePoints() const
{
    const QPointF d = direction();
    const QPointF n = normal();
    // The position in each list is the handle number that handleMove() receives, so reordering a
    // list changes what a drag does. Handle 0 shares its place with the handle for the far edge or
    // radius (7, 3 or 6, by shape); one turns the area, the other resizes it.
    switch (shape) {
    case Rectangle: {
        const double l = a;
        const double w = b;
        return {p + l * d,
                p - (w / 2) * n,
                p + (w / 2) * n,
                p + l * d + (w / 2) * n,
                p + l * d - (w / 2) * n,
                p,
                p + (w / 2) * n + (l / 2) * d,
                p + l * d,
                p - (w / 2) * n + (l / 2) * d};
    }
    case Trapezium: {
        const double l = a;
        const QPointF p1 = p - (b / 2) * n;
        const QPointF p2 = p + (b / 2) * n;
        const QPointF p3 = p + l * d + (c / 2) * n;
        const QPointF p4 = p + l * d - (c / 2) * n;
        return {p + l * d, p1, p2, p3, p4, p, (p2 + p3) / 2, p + l * d, (p1 + p4) / 2};
    }
    case RightTrapezium: {
        const double l = a;
        const double m = rightTrapeziumOffset();
        const QPointF p1 = p - (b - m) * n;
        const QPointF p2 = p + m * n;
        const QPointF p3 = p + l * d + m * n;
        const QPointF p4 = p + l * d - (c - m) * n;
        // The last point is the middle of the slanted side: its ends lie at -(b - m) and -(c - m),
        // whose mean is -m because b + c = 4m.
        return {p + l * d, p1, p2, p3, p4, p, p + (l / 2) * d + m * n, p + l * d, p + (l / 2) * d - m * n};
    }
    case Sector: {
        const double r = a;
        const double alpha = b;
        return {p + r * d,
                areaShapeAt(p, r, phi + alpha / 2),
                areaShapeAt(p, r, phi - alpha / 2),
                p + r * d,
                areaShapeAt(p, r / 2, phi + alpha / 2),
                areaShapeAt(p, r / 2, phi - alpha / 2)};
    }
    case AnnularSector: {
        const double r1 = a;
        const double r2 = c;
        const double alpha = b;
        return {p + r2 * d,
                areaShapeAt(p, r2, phi + alpha / 2),
                areaShapeAt(p, r2, phi - alpha / 2),
                areaShapeAt(p, r1, phi + alpha / 2),
                areaShapeAt(p, r1, phi - alpha / 2),
                p + r1 * d,
                p + r2 * d,
                areaShapeAt(p, (r1 + r2) / 2, phi + alpha / 2),
                areaShapeAt(p, (r1 + r2) / 2, phi - alpha / 2)};
    }
    }
    return {};
}

double AreaShape::directionTowards(const QPointF &q) const
{
    double degrees = std::atan2(q.y() - p.y(), q.x() - p.x()) / areaShapeDegToRad;
    // atan2 gives -180 to 180, so straight down the y axis turns from -90 into 270. A q equal to p
    // gives 0.
    if (degrees < 0.0)
        degrees += 360.0;
    return degrees;
}

QVector<AreaShape::KeyValue> AreaShape::handleMove(int handle, const QPointF &q) const
{
    // Taking the count from the list keeps the check right by shape: sectors have 6 handles, the
    // other shapes 9.
    const int count = handlePoints().size();
    if (handle < 0 || handle >= count)
        return {};
    if (handle == 0)
        return {{QStringLiteral("dir_phi"), directionTowards(q)}};
    switch (shape) {
    case Rectangle:
        return rectangleHandleMove(handle, q);
    case Trapezium:
        return trapeziumHandleMove(handle, q);
    case RightTrapezium:
        return rightTrapeziumHandleMove(handle, q);
    case Sector:
    case AnnularSector:
        return sectorHandleMove(handle, q);
    }
    return {};
}

// Corners 1 to 4 move two sides, the middles of the sides 5 to 8 one; the
// opposite corner or side stays where it is.
QVector<AreaShape::KeyValue> AreaShape::rectangleHandleMove(int handle, const QPointF &q) const
{
    const QPointF d = direction();
    const QPointF n = normal();
    const auto dot = areaShapeDot;
    const auto fl = areaShapeFloor;
    double l = a;
    double w = b;
    QPointF origin = p;
    // The corners before the drag: f and g at the front, bk and h at the back. Each case measures
    // q from a point that must stay, so these are computed before l and w change.
    const QPointF f = p - (w / 2) * n;
    const QPointF g = p + (w / 2) * n;
    const QPointF bk = p + l * d + (w / 2) * n;
    const QPointF h = p + l * d - (w / 2) * n;
    switch (handle) {
    case 1:
        l = fl(dot(d, bk - q));
        w = fl(dot(n, bk - q));
        // The origin is worked out from the fixed corner with the floored sizes, so bk holds even
        // when q is dragged past it. With phi = 0, a = 4, b = 2 and p at 0,0, dragging to (1, -2)
        // gives l = 3, w = 3 and the origin (1, -0.5).
        origin = bk - l * d - (w / 2) * n;
        break;
    case 2:
        l = fl(dot(d, h - q));
        w = fl(dot(n, q - h));
        origin = h - l * d + (w / 2) * n;
        break;
    case 3:
        l = fl(dot(d, q - f));
        w = fl(dot(n, q - f));
        origin = f + (w / 2) * n;
        break;
    case 4:
        l = fl(dot(d, q - g));
        w = fl(dot(n, g - q));
        origin = g - (w / 2) * n;
        break;
    case 5:
        l = fl(dot(d, p + a * d - q));
        origin = p + a * d - l * d;
        break;
    case 6:
        w = fl(dot(n, q - f));
        origin = f + (w / 2) * n;
        break;
    case 7:
        // The front edge stays, so the origin needs no change.
        l = fl(dot(d, q - p));
        break;
    case 8:
        w = fl(dot(n, g - q));
        origin = g - (w / 2) * n;
        break;
    }
    return {{QStringLiteral("pos_x"), origin.x()},
            {QStringLiteral("pos_y"), origin.y()},
            {QStringLiteral("rect.pos_x"), l},
            {QStringLiteral("rect.pos_y"), w}};
}

// The symmetric trapezium: the corners move the length and one width, the
// slanted sides (6, 8) both widths.
QVector<AreaShape::KeyValue> AreaShape::trapeziumHandleMove(int handle, const QPointF &q) const
{
    const QPointF d = direction();
    const QPointF n = normal();
    const auto dot = areaShapeDot;
    const auto fl = areaShapeFloor;
    double l = a;
    double w1 = b;
    double w2 = c;
    QPointF origin = p;
    const QPointF back = p + a * d;
    const QPointF p1 = p - (b / 2) * n;
    const QPointF p2 = p + (b / 2) * n;
    const QPointF p3 = back + (c / 2) * n;
    const QPointF p4 = back - (c / 2) * n;
    switch (handle) {
    case 1:
    case 2:
        // Twice the distance from the axis, because the shape is symmetric: both front corners
        // move although one is dragged. The origin then shifts along d so that the back edge keeps
        // its place.
        w1 = fl(2 * dot(n, handle == 1 ? p - q : q - p));
        l = fl(dot(d, back - q));
        origin = back - l * d;
        break;
    case 3:
    case 4:
        l = fl(dot(d, q - p));
        w2 = fl(2 * dot(n, handle == 3 ? q - p : p - q));
        break;
    case 5:
        l = fl(dot(d, back - q));
        origin = back - l * d;
        break;
    case 6: {
        // These points extend the opposite side by half its length at both ends, which splits the
        // drag evenly over the widths. With b = 4 and c = 2 the handle rests at 1.5 along n and sa
        // and sc at -2.5 and -0.5, giving back 4 and 2; dragged to 2.5 it gives 5 and 3, with p1
        // and p4 unmoved.
        const QPointF sa = 1.5 * p1 - 0.5 * p4;
        const QPointF sc = 1.5 * p4 - 0.5 * p1;
        w1 = fl(dot(n, q - sa));
        w2 = fl(dot(n, q - sc));
        origin = p1 + (w1 / 2) * n;
        break;
    }
    case 7:
        l = fl(dot(d, q - p));
        break;
    case 8: {
        // Mirror image of case 6: the side from p2 to p3 stays and distances are measured against
        // n.
        const QPointF sa = 1.5 * p2 - 0.5 * p3;
        const QPointF sc = 1.5 * p3 - 0.5 * p2;
        w1 = fl(dot(n, sa - q));
        w2 = fl(dot(n, sc - q));
        origin = p2 - (w1 / 2) * n;
        break;
    }
    }
    return areaShapeTrapeziumValues(origin, l, w1, w2);
}

// The right trapezium: its straight side lies rightTrapeziumOffset() beside
// the axis, and every move keeps that side straight.
QVector<AreaShape::KeyValue> AreaShape::rightTrapeziumHandleMove(int handle, const QPointF &q) const
{
    const QPointF d = direction();
    const QPointF n = normal();
    const auto dot = areaShapeDot;
    const auto fl = areaShapeFloor;
    double l = a;
    double w1 = b;
    double w2 = c;
    QPointF origin = p;
    const QPointF back = p + a * d;
    const double m = rightTrapeziumOffset();
    const QPointF p1 = p - (b - m) * n;
    const QPointF p2 = p + m * n;
    const QPointF p3 = back + m * n;
    const QPointF p4 = back - (c - m) * n;
    // The axis offset depends on both widths, so it changes with them. The lambda reads w1 and w2
    // by reference and has to be called after a case has assigned them.
    const auto mNew = [&]() { return (w1 + w2) / 4; };
    switch (handle) {
    case 1:
        l = fl(dot(d, p3 - q));
        w1 = fl(dot(n, p3 - q));
        // From the fixed back corner on the straight side, go to the front and then back by the
        // new offset to reach the axis.
        origin = p3 - l * d - mNew() * n;
        break;
    case 2:
        l = fl(dot(d, p3 - q));
        // Dragging the straight side changes both widths, since the slanted side keeps its place;
        // p4 is the corner the origin is rebuilt from.
        w1 = fl(dot(n, q - p1));
        w2 = fl(dot(n, q - p4));
        origin = p4 - l * d + (w2 - mNew()) * n;
        break;
    case 3:
        l = fl(dot(d, q - p));
        w1 = fl(dot(n, q - p1));
        w2 = fl(dot(n, q - p4));
        origin = p1 + (w1 - mNew()) * n;
        break;
    case 4:
        l = fl(dot(d, q - p2));
        w2 = fl(dot(n, p2 - q));
        origin = p2 - mNew() * n;
        break;
    case 5:
        l = fl(dot(d, back - q));
        origin = back - l * d;
        break;
    case 6:
        w1 = fl(dot(n, q - p1));
        w2 = fl(dot(n, q - p4));
        origin = p1 + (w1 - mNew()) * n;
        break;
    case 7:
        l = fl(dot(d, q - p));
        break;
    case 8: {
        // The distance from the straight side to q becomes the mean width, and half of b - c is
        // added and taken away to keep the slant. With b = 4 and c = 2, a distance of 4 gives
        // widths 5 and 3, unless the floor takes effect.
        const double dist = dot(n, p2 - q);
        w1 = fl(dist + (b - c) / 2);
        w2 = fl(dist - (b - c) / 2);
        origin = p2 - mNew() * n;
        break;
    }
    }
    return areaShapeTrapeziumValues(origin, l, w1, w2);
}

// Sectors: the radius follows the distance of q, the edges of the opening
// follow its angle.
QVector<AreaShape::KeyValue> AreaShape::sectorHandleMove(int handle, const QPointF &q) const
{
    const double alpha = b;
    const double theta = std::atan2(q.y() - p.y(), q.x() - p.x()) / areaShapeDegToRad;
    const double radius = std::hypot(q.x() - p.x(), q.y() - p.y());
    const auto edgePlus = [&]() -> QVector<KeyValue> {
        // The edge at phi - alpha / 2 stays and the opening runs from there to q. With phi = 350,
        // alpha = 20 and q at 5 degrees, 5 - 340 = -335 wraps to an opening of 25.
        const double open = areaShapeWrap(theta - (phi - alpha / 2));
        // The direction must move along with the opening to stay its middle: 340 + 12.5 = 352.5 in
        // that example. Storing the opening alone would move both edges.
        const double dir = areaShapeWrap((phi - alpha / 2) + open / 2);
        return {{QStringLiteral("dir_phi"), dir}, {QStringLiteral("geom.pos_y"), open}};
    };
    const auto edgeMinus = [&]() -> QVector<KeyValue> {
        // The same with the other edge, phi + alpha / 2, held in place.
        const double open = areaShapeWrap((phi + alpha / 2) - theta);
        const double dir = areaShapeWrap((phi + alpha / 2) - open / 2);
        return {{QStringLiteral("dir_phi"), dir}, {QStringLiteral("geom.pos_y"), open}};
    };
    if (shape == Sector) {
        const KeyValue newRadius(QStringLiteral("geom.pos_x"), radius);
        switch (handle) {
        case 1:
            return QVector<KeyValue>{newRadius} + edgePlus();
        case 2:
            return QVector<KeyValue>{newRadius} + edgeMinus();
        case 3:
            return {newRadius};
        case 4:
            return edgePlus();
        case 5:
            return edgeMinus();
        }
        return {};
    }
    // The radii are kept at least minLength apart, measured against the one not being dragged.
    // With a = 2 and c = 5, pulling the outer handle in to 1 gives 2.01 and pushing the inner one
    // out to 7 gives 4.99.
    const KeyValue outer(QStringLiteral("geom2.pos_x"), std::max(radius, a + minLength));
    const KeyValue inner(QStringLiteral("geom.pos_x"), std::min(radius, std::max(c - minLength, 0.0)));
    // Handles 1 to 4 are corners and change one radius plus the opening, 5 and 6 change a radius
    // alone, and 7 and 8 change the opening alone.
    switch (handle) {
    case 1:
        return QVector<KeyValue>{outer} + edgePlus();
    case 2:
        return QVector<KeyValue>{outer} + edgeMinus();
    case 3:
        return QVector<KeyValue>{inner} + edgePlus();
    case 4:
        return QVector<KeyValue>{inner} + edgeMinus();
    case 5:
        return {inner};
    case 6:
        return {outer};
    case 7:
        return edgePlus();
    case 8:
        return edgeMinus();
    }
    return {};
}

} // namespace Pxl
