/*
 * Builds the lines in the venue along which a beam is designed and judged. The system's direction
 * line is cut by the audience areas: pieces of target areas carry a wanted level derived from
 * their distance to the array centre, pieces of the other areas only a weight. Up to three extra
 * lines are then placed around the targets, so the targets have to be known first.
 * buildEvaluationGeometry runs these steps in that order and hands both lists to the sink.
 */
#include "pxl/scenario/beamevaluationgeometry.h"

#include <QVector3D>

#include <algorithm>
#include <cmath>

#include "pxl/scenario/listenerareageometry.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/systemgeometry.h"

namespace Pxl {

namespace {

const double beamNearestDistance = 3.0;
const double beamReferenceDistance = 5.0;
// How far the extra lines reach beyond the targets and above them.
const double beamExtraMargin = 2.0;
// The direction line through the audience areas.
const double beamDirectionLength = 5000.0;

double beamDistance(const Pxa::Point &a, const Pxa::Point &b)
{
    const Pxa::Point d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Horizontal distance in single precision.
float beamPlanarDistance(const Pxa::Point &p, const QPointF &s)
{
    const float dx = float(p.x) - float(s.x());
    const float dy = float(p.y) - float(s.y());
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

double beamDistanceLawSlope(int code)
{
    switch (code) {
    case 1: return 0.0;
    case 2: return 1.0;
    case 3: return 2.0;
    case 4: return 4.0;
    case 5: return 5.0;
    case 6: return 6.0;
    default: return 3.0;
    }
}

// With code 6 and ends 10 m and 40 m from the centre, levelAtP1 is 6 * log2(5 / 10) = -6 and
// levelChange is 6 * log2(40 / 10) = 12. levelChange is thus positive when p2 is the farther end.
BeamTargetSegment beamTargetSegment(const AreaLineSegment &segment, const Pxa::Point &centre, int code)
{
    BeamTargetSegment target;
    target.p1 = {segment.startX, segment.startY, segment.startZ};
    target.p2 = {segment.endX, segment.endY, segment.endZ};
    const double s = beamDistanceLawSlope(code);
    // The lower bound keeps the logarithms finite when an end lies at the centre, and limits
    // levelAtP1 to s * log2(5 / 3), about 4.4 dB for a slope of 6.
    const double g = std::max(beamNearestDistance, beamDistance(centre, target.p1));
    const double h = std::max(beamNearestDistance, beamDistance(centre, target.p2));
    target.levelAtP1 = s * std::log2(beamReferenceDistance / g);
    target.levelChange = s * std::log2(h / g);
    return target;
}

// One area can contribute several segments; the targets follow the order of the areas and, within
// an area, that of its segments.
QVector<BeamTargetSegment> areaTargetSegments(const QVector<ListenerAreaObject *> &areas, const Pxa::Point &centre,
                                              const QLineF &direction, int code)
{
    QVector<BeamTargetSegment> targets;
    for (ListenerAreaObject *area : areas) {
        for (const AreaLineSegment &segment : listenerAreaLineSegments(area, direction))
            targets.append(beamTargetSegment(segment, centre, code));
    }
    return targets;
}

QVector<BeamEvaluationSegment> areaEvaluationSegments(const QVector<ListenerAreaObject *> &areas,
                                                      const QLineF &direction)
{
    QVector<BeamEvaluationSegment> segments;
    for (ListenerAreaObject *area : areas) {
        for (const AreaLineSegment &s : listenerAreaLineSegments(area, direction))
            segments.append({{s.startX, s.startY, s.startZ}, {s.endX, s.endY, s.endZ}, 1.0});
    }
    return segments;
}

// Example: start (0, 0), unit (1, 0), height 6 and target ends 10 and 30 away at heights 1.2 and
// 3. Then h is 8 and reach 32, which gives a vertical line at x = 32 from 3 to 8, a floor line
// from x = 0 to 10 and a top line at height 8 from x = 0 to 32.
QVector<BeamEvaluationSegment> extraEvaluationSegments(const std::array<bool, 3> &flags, const QPointF &start,
                                                       const QPointF &unit, double height,
                                                       const QVector<BeamTargetSegment> &targets)
{
    QVector<Pxa::Point> ends;
    for (const BeamTargetSegment &target : targets)
        ends << target.p1 << target.p2;
    // Starting from 0 keeps the top line at least 2 m above the floor level, even if the targets
    // all lie below it.
    double zMax = 0.0;
    for (const Pxa::Point &p : ends)
        zMax = std::max(zMax, p.z);
    const double h = std::max(zMax, height) + beamExtraMargin;
    Pxa::Point farthest;
    Pxa::Point nearest;
    float farDistance = 0.0f;
    float nearDistance = 0.0f;
    for (int i = 0; i < ends.size(); ++i) {
        const float d = beamPlanarDistance(ends[i], start);
        // The test for i == 0 takes the first end whatever its distance, so the starting value 0
        // of nearDistance cannot win.
        if (i == 0 || d > farDistance) {
            farthest = ends[i];
            farDistance = d;
        }
        if (i == 0 || d < nearDistance) {
            nearest = ends[i];
            nearDistance = d;
        }
    }
    const double reach = double(farDistance) + beamExtraMargin;
    const QPointF p = start + unit * reach;
    QVector<BeamEvaluationSegment> segments;
    if (flags[2])
        segments.append({{p.x(), p.y(), farthest.z}, {p.x(), p.y(), h}, 1.0});
    if (flags[1])
        segments.append({{start.x(), start.y(), 0.0}, {nearest.x, nearest.y, 0.0}, 1.0});
    if (flags[0])
        segments.append({{start.x(), start.y(), h}, {p.x(), p.y(), h}, 1.0});
    return segments;
}

QVector<BeamEvaluationSegment> extraEvaluationSegments(const std::array<bool, 3> &flags,
                                                       LoudspeakerSystemObject *system,
                                                       const QVector<BeamTargetSegment> &targets)
{
    // A direction line of length 1 makes the difference of its ends the unit vector that the other
    // overload needs.
    const QLineF line = system->directionLine(1.0);
    return extraEvaluationSegments(flags, line.p1(), line.p2() - line.p1(), systemTotalLength(system), targets);
}

void buildEvaluationGeometry(LoudspeakerSystemObject *system, const QVector<ListenerAreaObject *> &targetAreas,
                             const QVector<ListenerAreaObject *> &otherAreas, const std::array<bool, 3> &flags,
                             int distanceLawCode, const BeamGeometrySink &optimiser)
{
    const QLineF line = system->directionLine(beamDirectionLength);
    // The reference point is mapped through the system's transform because the area segments it is
    // measured against are in venue coordinates.
    const QVector3D c = system->transform().map(system->meanReferencePoint());
    const QVector<BeamTargetSegment> targets =
        areaTargetSegments(targetAreas, {double(c.x()), double(c.y()), double(c.z())}, line, distanceLawCode);
    QVector<BeamEvaluationSegment> evaluation = areaEvaluationSegments(otherAreas, line);
    evaluation += extraEvaluationSegments(flags, system, targets);
    // An empty sink is allowed; the geometry is then computed and dropped.
    if (optimiser)
        optimiser(targets, evaluation);
}

} // namespace Pxl
