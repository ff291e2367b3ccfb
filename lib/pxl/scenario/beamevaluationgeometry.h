#pragma once

#include <QLineF>
#include <QVector>

#include <array>
#include <functional>

#include "pxa/acoustics/point.h"
#include "pxl/geometry/scenariogeometry.h"

namespace Pxl {

class ListenerAreaObject;
class LoudspeakerSystemObject;

// A line the beam should cover: its ends, the level at p1 against the level
// at 5 m and the change of level from p1 to p2 (dB).
struct BeamTargetSegment
{
    Pxa::Point p1;
    Pxa::Point p2;
    double levelAtP1 = 0.0;
    double levelChange = 0.0;
};

// A line on which the optimiser weighs the sound field.
struct BeamEvaluationSegment
{
    Pxa::Point p1;
    Pxa::Point p2;
    double weight = 1.0;
};

// What takes the geometry over (the optimiser's setGeometry).
using BeamGeometrySink =
    std::function<void(const QVector<BeamTargetSegment> &targets, const QVector<BeamEvaluationSegment> &evaluation)>;

// dB per doubling of distance of a distance-law code: 1..6 give 0, 1, 2, 4,
// 5, 6; any other 3.
double beamDistanceLawSlope(int code);
// The target of one segment seen from the array centre: distances below 3 m
// count as 3 m, 5 m is the reference distance.
BeamTargetSegment beamTargetSegment(const AreaLineSegment &segment, const Pxa::Point &centre, int code);

QVector<BeamTargetSegment> areaTargetSegments(const QVector<ListenerAreaObject *> &areas, const Pxa::Point &centre,
                                              const QLineF &direction, int code);
QVector<BeamEvaluationSegment> areaEvaluationSegments(const QVector<ListenerAreaObject *> &areas,
                                                      const QLineF &direction);

// Up to three lines beyond the targets (flags 2, 1, 0 in that order): a
// vertical line 2 m beyond the farthest target end, a floor line from the
// system to the nearest target end and a horizontal line 2 m above the
// whole range. start is the system's place, unit its direction (length 1)
// and height the height it reaches.
QVector<BeamEvaluationSegment> extraEvaluationSegments(const std::array<bool, 3> &flags, const QPointF &start,
                                                       const QPointF &unit, double height,
                                                       const QVector<BeamTargetSegment> &targets);
QVector<BeamEvaluationSegment> extraEvaluationSegments(const std::array<bool, 3> &flags,
                                                       LoudspeakerSystemObject *system,
                                                       const QVector<BeamTargetSegment> &targets);

// The targets of the target areas and the evaluation lines of the other
// areas and the extra lines along the system's direction, handed to the
// optimiser.
void buildEvaluationGeometry(LoudspeakerSystemObject *system, const QVector<ListenerAreaObject *> &targetAreas,
                             const QVector<ListenerAreaObject *> &otherAreas, const std::array<bool, 3> &flags,
                             int distanceLawCode, const BeamGeometrySink &optimiser);

} // namespace Pxl
