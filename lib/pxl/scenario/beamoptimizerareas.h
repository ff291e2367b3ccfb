#pragma once

#include <QList>
#include <QVector>

#include "pxl/beam/virtualareas.h"
#include "pxl/scenario/beamevaluationgeometry.h"
#include "pxl/scenario/beamsteeringmodel.h"

namespace Pxl {

class AbstractPersistentObject;
class LoudspeakerSystemObject;

// The lines the MOM optimiser works on for a beam-steering system, made from
// the scenario: the Sound areas' pieces of the system's aiming line as the
// lines to cover (target level at the start and its fall along the line from
// the level over distance), the Silence areas' pieces and the lines of the
// checked mute switches as the lines to spare. virtualLines are the mute
// switches' lines alone, for drawing them.
struct BeamOptimizerFeed
{
    Mom::OptimizerAreas areas;
    QVector<BeamEvaluationSegment> virtualLines;
};

// Objects that are no audience areas are left out; splDistribution is a
// Mom::SplDistribution value. Without a system the feed is empty.
BeamOptimizerFeed beamOptimizerFeed(LoudspeakerSystemObject *system, const QList<AbstractPersistentObject *> &soundAreas,
                                    const QList<AbstractPersistentObject *> &silenceAreas,
                                    const Mom::VirtualAreas &virtualAreas, int splDistribution);

} // namespace Pxl
