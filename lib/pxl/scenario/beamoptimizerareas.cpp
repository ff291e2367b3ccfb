/*
 * Narrows the two object lists to audience areas, has the evaluation geometry built from them and
 * the mute switches, and repacks the segments it hands back into the optimiser's plain lists.
 */
#include "pxl/scenario/beamoptimizerareas.h"

#include <array>

#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"

namespace Pxl {

namespace {

// The cast gives null for a null pointer as well as for another type, so both drop out; order and
// duplicates stay.
QVector<ListenerAreaObject *> audienceAreas(const QList<AbstractPersistentObject *> &objects)
{
    QVector<ListenerAreaObject *> areas;
    for (AbstractPersistentObject *object : objects) {
        if (auto *area = qobject_cast<ListenerAreaObject *>(object))
            areas.append(area);
    }
    return areas;
}

} // namespace

BeamOptimizerFeed beamOptimizerFeed(LoudspeakerSystemObject *system, const QList<AbstractPersistentObject *> &soundAreas,
                                    const QList<AbstractPersistentObject *> &silenceAreas,
                                    const Mom::VirtualAreas &virtualAreas, int splDistribution)
{
    BeamOptimizerFeed feed;
    if (!system)
        return feed;
    // The evaluation geometry's switches: 0 above the range, 1 on the floor
    // in front of the audience, 2 beyond the farthest target.
    const std::array<bool, 3> flags{virtualAreas.muteCeiling, virtualAreas.muteFloor, virtualAreas.muteWall};
    // The lambda fills the local feed by reference, so it must run before this function returns.
    buildEvaluationGeometry(
        system, audienceAreas(soundAreas), audienceAreas(silenceAreas), flags, splDistribution,
        [&](const QVector<BeamTargetSegment> &targets, const QVector<BeamEvaluationSegment> &evaluation) {
            for (const BeamTargetSegment &t : targets)
                feed.areas.soundAreas.push_back({t.p1, t.p2, t.levelAtP1, t.levelChange});
            for (const BeamEvaluationSegment &e : evaluation)
                feed.areas.silenceAreas.push_back({e.p1, e.p2, e.weight});
            // The switches' lines come last, one per line the switches give.
            const int extra = extraEvaluationSegments(flags, system, targets).size();
            // With 7 evaluation segments and 2 extra, mid(5) keeps the last two; with none extra
            // it starts at the end and gives an empty list.
            feed.virtualLines = evaluation.mid(qMax(0, evaluation.size() - extra));
        });
    return feed;
}

} // namespace Pxl
