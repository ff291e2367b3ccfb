#pragma once

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "pxa/acoustics/placement.h"
#include "pxl/geometry/clustersetupelement.h"
#include "pxl/geometry/planeprojection.h"

// Geometry of the scenario views: where the components of a loudspeaker
// system sit and how they are turned, distances to drawn objects, and lines
// cut with audience areas. Scenario coordinates are metres (x, y in the top
// view, z the height); angles read from objects are degrees, angles computed
// here radians. The functions take plain values; the scenario objects hand
// theirs in.
namespace Pxl {

// What the placement of a component needs of its geometry.
struct ComponentPose
{
    Pxa::Point groundPosition;
    Pxa::Point move;
    // Degrees: [0] about z, [1] about y, [2] about x.
    std::array<double, 3> rotate{};
    bool turnedOnGround = true;
};

// One component of a loudspeaker system in chain order.
struct ChainComponent
{
    ComponentPose pose;
    // Degrees; mount angles add up along a chain.
    double mountAngle = 0.0;
    // Where the next component hangs: the geometry's next pivot plus the shift
    // of its connection to the next component (unused for the last one).
    Pxa::Point pivotOffset;
};

// A loudspeaker system as its outlines need it.
struct SystemOutlineInput
{
    // The system category of its speaker-system description (0 to 4).
    int category = 0;
    QString name;
    // The upward flag: the first component's frame is known (always true for
    // systems of categories other than 0 and 3).
    bool upward = true;
    QVector<ChainComponent> components;
    // The cluster setup (categories 1 and 4): its id and its elements, with the
    // pose of each element's component by component id.
    QString clusterSetupId;
    QVector<ClusterSetupElement> clusterElements;
    std::function<ComponentPose(const QString &componentId)> componentPose;
};

// The top-view outline of an audience area (closed: the first point repeated
// at the end) and the height of its surface at a top-view point.
struct AreaOutline
{
    QPolygonF outline;
    std::function<double(const QPointF &)> heightAt;
};

// One piece of a line inside an audience area, z the area's surface height.
struct AreaLineSegment
{
    double startX = 0.0;
    double startY = 0.0;
    double startZ = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    double endZ = 0.0;
};

// Placements of a chain (categories 0 and 3), one per component.
QVector<Pxa::Placement> chainOutlines(const QVector<ChainComponent> &components, bool upward);
// Placements of a cluster (categories 1 and 4), one per setup element; the
// first component's mount angle tilts the whole cluster.
QVector<Pxa::Placement> clusterOutlines(const QVector<ClusterSetupElement> &elements,
                                        const std::function<ComponentPose(const QString &)> &componentPose,
                                        double firstMountAngle);
// The placement of a single speaker (category 2).
Pxa::Placement singleSpeakerOutline(const ComponentPose &pose, double mountAngle);
// Dispatches on the category: chain, cluster or single speaker; none for any
// other category. A cluster whose setup id is empty logs a critical line and
// has no placements.
QVector<Pxa::Placement> systemOutlines(const SystemOutlineInput &system);

// The projection whose axes are the given axes turned by the placement.
PlaneProjection rotatedProjection(const PlaneProjection &projection, const Pxa::Placement &placement);
// The translation by the projected position of the placement (as floats).
QTransform placementTranslation(const PlaneProjection &projection, const Pxa::Placement &placement);

// The height a loudspeaker system reaches: its z position, plus for an upward
// system the lengths of its components' next-pivot vectors (each computed in
// single precision).
double systemTotalLength(double posZ, bool upward, const QVector<Pxa::Point> &nextPivots);

// The top-view extent of a scenario: the listener objects' rectangles and a
// 0.1 m square at every loudspeaker system; (-10, -10, 20, 20) when empty.
QRectF scenarioBoundingRect(const QVector<QRectF> &listenerRects, const QVector<QPointF> &speakerPositions);

// Distance from a point to a segment, in single precision; a zero-length
// segment gives the distance to its end.
float pointSegmentDistance(const QPointF &p, const QLineF &segment);
// The smallest distance to a segment of the polyline whose two y values are
// numbers (a NaN y marks a gap); +infinity for fewer than two points or when
// every segment is a gap.
float pointPolylineDistance(const QPointF &p, const QVector<QPointF> &points);

// Where the line (bounded) crosses the segments of the polyline, sorted along
// the line; a hit on a segment's start point counts only as the end of the
// segment before. No closing segment is added.
QVector<QPointF> linePolylineIntersections(const QLineF &line, const QVector<QPointF> &points);
bool lineCrossesPolyline(const QLineF &line, const QVector<QPointF> &points);

// The hits of each area's outline, area after area (each area's sorted).
QVector<QPointF> lineAreaIntersections(const QLineF &line, const QVector<AreaOutline> &areas);
// The hit farthest from line.p1 (the first of equal ones).
std::optional<QPointF> farthestAreaIntersection(const QLineF &line, const QVector<AreaOutline> &areas);
// The highest area surface at any hit; never below 0.
double maxAreaHeightAlongLine(const QLineF &line, const QVector<AreaOutline> &areas);
// The indexes of the areas whose outline the line crosses, in order.
QVector<int> areasCrossedByLine(const QLineF &line, const QVector<AreaOutline> &areas);
// The pieces of the line, extended backwards by its own length, that lie
// inside the area: hits paired in order; of exactly three hits the middle one
// is dropped; an odd count is logged and gives nothing. A null area gives
// nothing.
std::vector<AreaLineSegment> listenerAreaLineSegments(const AreaOutline *area, const QLineF &line);

} // namespace Pxl
