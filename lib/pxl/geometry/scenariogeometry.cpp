/*
 * Turns plain pose data into placements and cuts lines with drawn outlines; nothing is kept
 * between calls. systemOutlines picks the chain, cluster or single-speaker function by category,
 * and the placements it returns can be passed to rotatedProjection and placementTranslation to get
 * the axes and the offset of a view. The area functions that return points, heights or segments
 * rest on linePolylineIntersections and depend on its sorted hits, while areasCrossedByLine uses
 * the plain yes-or-no test. Several results pass through float, so they carry single precision
 * even where the type is double.
 */
#include "pxl/geometry/scenariogeometry.h"

#include <QDebug>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pxl/core/logcategories.h"

namespace Pxl {

namespace {

constexpr double OutlineDegToRad = M_PI / 180.0;

float scenarioGeometryLength(const QPointF &v)
{
    const float x = float(v.x());
    const float y = float(v.y());
    return std::sqrt(x * x + y * y);
}

// Narrows each coordinate to float, the precision that PlaneProjection works in.
QVector3D scenarioGeometryVector(const Pxa::Point &p)
{
    return QVector3D(float(p.x), float(p.y), float(p.z));
}

} // namespace

// Walks the chain once with two running values: a, the negated sum of the mount angles so far, and
// p, the pivot at which the current component hangs. Both carry over from one component to the
// next, so the components must come in chain order.
QVector<Pxa::Placement> chainOutlines(const QVector<ChainComponent> &components, bool upward)
{
    QVector<Pxa::Placement> placements;
    placements.reserve(components.size());
    double a = 0.0;
    Pxa::Point p;
    for (int i = 0; i < components.size(); ++i) {
        const ChainComponent &c = components.at(i);
        const ComponentPose &g = c.pose;
        // The angle is updated before the component is placed, so its own mount angle already
        // counts. Mount angles 5 and 10 give a = -5 and then -15 degrees; the second component is
        // turned about y by rotate[1] + 15 when upward and by rotate[1] - 15 otherwise.
        a -= c.mountAngle * OutlineDegToRad;
        const double cosA = std::cos(a);
        const double sinA = std::sin(a);
        Pxa::Point at;
        double aboutY = 0.0;
        double aboutX = 0.0;
        if (upward) {
            // The ground position is turned by the running angle and taken off the pivot, whose z
            // changes sign here. With a = 0, pivot (1, 0, 2) and ground position (0.5, 0, 0.25)
            // the result is (0.5, 0, -2.25).
            at.x = p.x - (g.groundPosition.x * cosA + g.groundPosition.z * sinA);
            at.y = p.y - g.groundPosition.y;
            at.z = -p.z - (g.groundPosition.z * cosA - g.groundPosition.x * sinA);
            aboutY = g.rotate[1] * OutlineDegToRad - a;
            aboutX = g.rotate[2] * OutlineDegToRad + (g.turnedOnGround ? M_PI : 0.0);
        } else {
            // In a chain that is not upward the component sits right at the pivot; its ground
            // position and turnedOnGround play no part.
            at = p;
            aboutY = g.rotate[1] * OutlineDegToRad + a;
            aboutX = g.rotate[2] * OutlineDegToRad;
        }
        const double aboutZ = g.rotate[0] * OutlineDegToRad;
        // Placement takes its angles in the order y, z, x, while rotate holds z, y, x, so the
        // indexes must not be passed straight through.
        placements.append(Pxa::Placement(aboutY, aboutZ, aboutX, at + g.move, false));
        if (i + 1 < components.size()) {
            const Pxa::Point &v = c.pivotOffset;
            // The offset is given in the component's own frame and is turned by the running angle
            // before it is added. An offset of (0, 0, 1) after a mount angle of 90 degrees (a =
            // -90) moves the pivot by (1, 0, 0).
            p.x += v.x * cosA - v.z * sinA;
            p.y += v.y;
            p.z += v.z * cosA + v.x * sinA;
        }
    }
    return placements;
}

// Each element is placed on its own, so no position or angle carries over as it does in a chain.
// Without a pose function the default pose is used, and since turnedOnGround is true there, such
// elements still get the half turn about x.
QVector<Pxa::Placement> clusterOutlines(const QVector<ClusterSetupElement> &elements,
                                        const std::function<ComponentPose(const QString &)> &componentPose,
                                        double firstMountAngle)
{
    QVector<Pxa::Placement> placements;
    placements.reserve(elements.size());
    const double tilt = firstMountAngle * OutlineDegToRad;
    const double cosT = std::cos(tilt);
    const double sinT = std::sin(tilt);
    for (const ClusterSetupElement &e : elements) {
        const ComponentPose g = componentPose ? componentPose(e.componentId) : ComponentPose();
        const Pxa::Point d = Pxa::Point{e.position[0], e.position[1], e.position[2]} - g.groundPosition;
        // Turns the offset about y by the tilt: at 90 degrees an offset of (0, 0, 1) becomes (1,
        // 0, 0). The tilt must reach both this position and aboutY below, or the elements would
        // turn without moving along with the cluster.
        const Pxa::Point at{d.x * cosT + d.z * sinT, d.y, d.z * cosT - d.x * sinT};
        const double aboutY = (g.rotate[1] + e.direction[1]) * OutlineDegToRad + (g.turnedOnGround ? tilt : -tilt);
        const double aboutZ = (g.rotate[0] + e.direction[0]) * OutlineDegToRad;
        const double aboutX = (g.rotate[2] + e.direction[2]) * OutlineDegToRad + (g.turnedOnGround ? M_PI : 0.0);
        placements.append(Pxa::Placement(aboutY, aboutZ, aboutX, at, false));
    }
    return placements;
}

// The position is the negated ground position, which puts the ground point at the origin before
// any turning; the pose's move is not used here.
Pxa::Placement singleSpeakerOutline(const ComponentPose &pose, double mountAngle)
{
    const double m = mountAngle * OutlineDegToRad;
    const double aboutY = pose.rotate[1] * OutlineDegToRad + (pose.turnedOnGround ? m : -m);
    const double aboutZ = pose.rotate[0] * OutlineDegToRad;
    const double aboutX = pose.rotate[2] * OutlineDegToRad + (pose.turnedOnGround ? M_PI : 0.0);
    const Pxa::Point at{-pose.groundPosition.x, -pose.groundPosition.y, -pose.groundPosition.z};
    return Pxa::Placement(aboutY, aboutZ, aboutX, at, false);
}

QVector<Pxa::Placement> systemOutlines(const SystemOutlineInput &system)
{
    switch (system.category) {
    case 0:
    case 3:
        return chainOutlines(system.components, system.upward);
    case 1:
    case 4:
        if (system.clusterSetupId.isEmpty()) {
            qCCritical(lcScenario).noquote() << "ClusterSetup for" << system.name << "couldn't be identified";
            return {};
        }
        // The tilt comes from the first component alone, and a cluster without components is
        // placed untilted.
        return clusterOutlines(system.clusterElements, system.componentPose,
                               system.components.isEmpty() ? 0.0 : system.components.first().mountAngle);
    case 2:
        if (system.components.isEmpty())
            return {};
        return {singleSpeakerOutline(system.components.first().pose, system.components.first().mountAngle)};
    default:
        return {};
    }
}

PlaneProjection rotatedProjection(const PlaneProjection &projection, const Pxa::Placement &placement)
{
    const auto turn = [&placement](const QVector3D &axis) {
        const Pxa::Point r = placement.rotate({axis.x(), axis.y(), axis.z()});
        return scenarioGeometryVector(r);
    };
    // Only the rotation is applied to the axes; the placement's position is left to
    // placementTranslation.
    return PlaneProjection(turn(projection.axis1()), turn(projection.axis2()));
}

QTransform placementTranslation(const PlaneProjection &projection, const Pxa::Placement &placement)
{
    const QPointF t = projection.project(scenarioGeometryVector(placement.position));
    return QTransform::fromTranslate(t.x(), t.y());
}

double systemTotalLength(double posZ, bool upward, const QVector<Pxa::Point> &nextPivots)
{
    if (!upward)
        return posZ;
    double length = posZ;
    // Adds lengths, not heights, so a leaning pivot counts in full: posZ 1 with a pivot of (3, 0,
    // 4) gives 6.
    for (const Pxa::Point &v : nextPivots)
        length += double(scenarioGeometryVector(v).length());
    return length;
}

QRectF scenarioBoundingRect(const QVector<QRectF> &listenerRects, const QVector<QPointF> &speakerPositions)
{
    QRectF bounds;
    for (const QRectF &r : listenerRects)
        bounds |= r;
    // The position is the corner of the small square, not its centre. The square needs a size
    // because a union with a null rectangle leaves the bounds as they are, and a lone system would
    // then be lost.
    for (const QPointF &p : speakerPositions)
        bounds |= QRectF(double(float(p.x())), double(float(p.y())), 0.1, 0.1);
    if (bounds.isNull())
        return QRectF(-10, -10, 20, 20);
    return bounds;
}

float pointSegmentDistance(const QPointF &p, const QLineF &segment)
{
    const float dx = float(segment.dx());
    const float dy = float(segment.dy());
    const float wx = float(p.x() - segment.x1());
    const float wy = float(p.y() - segment.y1());
    // t is the foot of the perpendicular as a fraction of the segment. For the segment (0, 0) to
    // (4, 0) and the point (1, 3) it is 4 / 16 = 0.25, so the foot is (1, 0) and the distance 3.
    // Below 0 or from 1 on, the nearer end is used.
    const float t = (wx * dx + wy * dy) / (dx * dx + dy * dy);
    if (t < 0.0f)
        return scenarioGeometryLength(p - segment.p1());
    if (t < 1.0f)
        return scenarioGeometryLength(p - segment.pointAt(t));
    // Also a zero-length segment, whose t is not a number.
    return scenarioGeometryLength(p - segment.p2());
}

float pointPolylineDistance(const QPointF &p, const QVector<QPointF> &points)
{
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i + 1 < points.size(); ++i) {
        // One NaN point takes out both segments that touch it.
        if (std::isnan(points.at(i).y()) || std::isnan(points.at(i + 1).y()))
            continue;
        best = std::min(best, pointSegmentDistance(p, QLineF(points.at(i), points.at(i + 1))));
    }
    return best;
}

QVector<QPointF> linePolylineIntersections(const QLineF &line, const QVector<QPointF> &points)
{
    QVector<QPointF> hits;
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QLineF segment(points.at(i), points.at(i + 1));
        QPointF hit;
        if (line.intersects(segment, &hit) != QLineF::BoundedIntersection)
            continue;
        // A shared corner is hit by both segments that meet there, and counting it twice would
        // upset the pairing in listenerAreaLineSegments. In a closed outline the first point is
        // still found as the end of the last segment; in an open polyline a hit on the very first
        // point is dropped.
        const QPointF &start = segment.p1();
        if (qFuzzyCompare(float(hit.x()), float(start.x())) && qFuzzyCompare(float(hit.y()), float(start.y())))
            continue;
        hits.append(hit);
    }
    const QPointF direction = line.p2() - line.p1();
    const auto along = [&](const QPointF &hit) { return QPointF::dotProduct(hit - line.p1(), direction); };
    // The dot product with the direction grows along the line, so it orders the hits without
    // computing distances.
    std::sort(hits.begin(), hits.end(), [&](const QPointF &a, const QPointF &b) { return along(a) < along(b); });
    return hits;
}

// Unlike linePolylineIntersections, this also counts a hit on the very first point of an open
// polyline.
bool lineCrossesPolyline(const QLineF &line, const QVector<QPointF> &points)
{
    for (int i = 0; i + 1 < points.size(); ++i) {
        if (line.intersects(QLineF(points.at(i), points.at(i + 1)), nullptr) == QLineF::BoundedIntersection)
            return true;
    }
    return false;
}

QVector<QPointF> lineAreaIntersections(const QLineF &line, const QVector<AreaOutline> &areas)
{
    QVector<QPointF> hits;
    for (const AreaOutline &area : areas)
        hits += linePolylineIntersections(line, area.outline);
    return hits;
}

std::optional<QPointF> farthestAreaIntersection(const QLineF &line, const QVector<AreaOutline> &areas)
{
    std::optional<QPointF> farthest;
    double farthestSquared = 0.0;
    for (const QPointF &hit : lineAreaIntersections(line, areas)) {
        const QPointF d = hit - line.p1();
        const double squared = QPointF::dotProduct(d, d);
        // The test for an empty result lets a hit exactly at line.p1, with squared distance 0, be
        // taken; the strict comparison keeps the first of equal hits.
        if (!farthest || squared > farthestSquared) {
            farthest = hit;
            farthestSquared = squared;
        }
    }
    return farthest;
}

double maxAreaHeightAlongLine(const QLineF &line, const QVector<AreaOutline> &areas)
{
    double highest = 0.0;
    for (const AreaOutline &area : areas) {
        if (!area.heightAt)
            continue;
        for (const QPointF &hit : linePolylineIntersections(line, area.outline))
            highest = std::max(highest, area.heightAt(hit));
    }
    return highest;
}

QVector<int> areasCrossedByLine(const QLineF &line, const QVector<AreaOutline> &areas)
{
    QVector<int> crossed;
    for (int i = 0; i < areas.size(); ++i) {
        if (lineCrossesPolyline(line, areas.at(i).outline))
            crossed.append(i);
    }
    return crossed;
}

std::vector<AreaLineSegment> listenerAreaLineSegments(const AreaOutline *area, const QLineF &line)
{
    if (!area)
        return {};
    // pointAt(-1) lies one line length before the start: (2, 0) to (5, 0) becomes (-1, 0) to (5,
    // 0).
    const QLineF extended(line.pointAt(-1), line.pointAt(1));
    QVector<QPointF> hits = linePolylineIntersections(extended, area->outline);
    if (hits.size() < 2)
        return {};
    // The outer two hits then form one piece. This must come before the parity check, which would
    // otherwise refuse three hits; a single hit has already returned above without a log line.
    if (hits.size() == 3)
        hits.remove(1);
    if (hits.size() % 2 != 0) {
        qCWarning(lcScenario) << "listener area with odd number" << hits.size()
                              << "of intersections unsupported -> IGNORED";
        return {};
    }
    const auto height = [area](const QPointF &p) { return area->heightAt ? area->heightAt(p) : 0.0; };
    std::vector<AreaLineSegment> segments;
    segments.reserve(size_t(hits.size() / 2));
    // Hits 0 and 1 bound the first piece, 2 and 3 the next; the stretch between 1 and 2 lies
    // outside the area. This holds because the hits are sorted along the line.
    for (int k = 0; k + 1 < hits.size(); k += 2) {
        const QPointF &a = hits.at(k);
        const QPointF &b = hits.at(k + 1);
        segments.push_back({a.x(), a.y(), height(a), b.x(), b.y(), height(b)});
    }
    return segments;
}

} // namespace Pxl
