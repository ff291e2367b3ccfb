/*
 * Turns the places where an array's aim line crosses the chosen audience areas into mount angles
 * for its cabinets. coverageSegment reduces each area to two points in the vertical plane of the
 * aim, and run sorts the points by angle, joins the outermost two and splits that line evenly
 * among the splay targets. It then walks the components in order, keeping a running sum of mount
 * angles because each one is set relative to those before it. Availability is a cheaper question,
 * only whether the aim line meets an area, and the listener model's signals are forwarded so that
 * it can be asked again.
 */
#include "pxl/scenario/autosplay.h"

#include "pxl/core/logcategories.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerareageometry.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace Pxl {

namespace {

// The aim is a finite segment and crossings are tested as bounded, so an area farther away than
// this length is not found.
const double kAutoSplayAimLength = 5000.0;

// QLineF angles are counter-clockwise with the second coordinate pointing
// down; brought to (-180, 180] a positive angle points downward here, since
// the second coordinate of a coverage point is its height.
double autoSplaySignedAngle(double degrees)
{
    // 350 becomes -10 (slightly upward), while 180 itself stays 180.
    return degrees > 180.0 ? degrees - 360.0 : degrees;
}

// The horizontal part is a hypotenuse, so it is never negative and the compass direction is lost:
// (3, 4, -2) becomes (5, -2).
QPointF autoSplayCoveragePoint(const QVector3D &rel)
{
    return QPointF(std::hypot(double(rel.x()), double(rel.y())), double(rel.z()));
}

} // namespace

// A null model is accepted: nothing is connected, isAvailable(system) answers false and
// areaOutlines returns an empty list.
AutoSplayAlgorithm::AutoSplayAlgorithm(ListenerObjectsModel *listenerModel, QObject *parent)
    : QObject(parent), m_listenerModel(listenerModel)
{
    if (!listenerModel)
        return;
    connect(listenerModel, &QAbstractItemModel::rowsInserted, this, &AutoSplayAlgorithm::availabilityMayHaveChanged);
    connect(listenerModel, &QAbstractItemModel::rowsRemoved, this, &AutoSplayAlgorithm::availabilityMayHaveChanged);
    connect(listenerModel, &QAbstractItemModel::modelReset, this, &AutoSplayAlgorithm::availabilityMayHaveChanged);
    connect(listenerModel, &AbstractPersistentObjectsModel::objectChanged, this, &AutoSplayAlgorithm::onObjectChanged);
}

// Only moving or turning an area in plan can change whether the aim line crosses it, so other
// keys, and rows that are not listener areas, raise no signal.
void AutoSplayAlgorithm::onObjectChanged(int row, const QString &key)
{
    static const QStringList movingKeys{QStringLiteral("pos_x"), QStringLiteral("pos_y"), QStringLiteral("rect.pos_x"),
                                        QStringLiteral("rect.pos_y"), QStringLiteral("dir_phi")};
    if (!movingKeys.contains(key) || !m_listenerModel)
        return;
    if (qobject_cast<ListenerAreaObject *>(m_listenerModel->listenerObjectAt(row)))
        emit availabilityMayHaveChanged();
}

bool AutoSplayAlgorithm::isAvailable(LoudspeakerSystemObject *system) const
{
    if (!system || !m_listenerModel)
        return false;
    return !areasCrossedByLine(system->directionLine(kAutoSplayAimLength), m_listenerModel).isEmpty();
}

QVector<AreaOutline> AutoSplayAlgorithm::areaOutlines() const
{
    QVector<AreaOutline> outlines;
    if (!m_listenerModel)
        return outlines;
    const QVector<ListenerAreaObject *> areas = m_listenerModel->listenerAreas();
    outlines.reserve(areas.size());
    for (ListenerAreaObject *area : areas)
        outlines.append(areaOutlineOf(area));
    return outlines;
}

bool AutoSplayAlgorithm::isAvailable(LoudspeakerSystemObject *system, const QVector<AreaOutline> &areas)
{
    if (!system)
        return false;
    return !areasCrossedByLine(system->directionLine(kAutoSplayAimLength), areas).isEmpty();
}

void AutoSplayAlgorithm::reset(LoudspeakerSystemObject *system)
{
    if (!system)
        return;
    system->setValue(QStringLiteral("ls.is_manual_pinpoint"), false);
    for (int i = 0; i < system->componentCount(); ++i)
        system->setComponentMountAngle(0.0, i);
}

// Walks the edges between consecutive outline points, so the closing edge counts only if the
// outline repeats its first point. The first two crossings in outline order are returned, which
// need not be near end first; run sorts by angle and does not depend on it.
QLineF AutoSplayAlgorithm::coverageSegment(ListenerAreaObject *area, LoudspeakerSystemObject *system)
{
    const QPolygonF outline = area->outline();
    const QLineF aim = system->directionLine(kAutoSplayAimLength);
    const QVector3D pos = system->position();
    if (outline.size() < 2)
        return QLineF();
    bool haveFirst = false;
    QPointF first;
    for (int i = 0; i + 1 < outline.size(); ++i) {
        QPointF r;
        if (aim.intersects(QLineF(outline[i], outline[i + 1]), &r) != QLineF::BoundedIntersection)
            continue;
        const double z = area->heightAt(r);
        // Made relative to the system: with the system at height 6 and the area at 1.2, a crossing
        // 10 away gives (10, -4.8).
        const QPointF point(std::hypot(r.x() - double(pos.x()), r.y() - double(pos.y())), z - double(pos.z()));
        if (!haveFirst) {
            first = point;
            haveFirst = true;
        } else {
            return QLineF(first, point);
        }
    }
    if (haveFirst) {
        // The system stands above the area: from the spot under it.
        const double under = area->heightAt(QPointF(double(pos.x()), double(pos.y()))) - double(pos.z());
        return QLineF(QPointF(0.0, under), first);
    }
    return QLineF();
}

void AutoSplayAlgorithm::run(LoudspeakerSystemObject *system, const QVector<ListenerAreaObject *> &areas)
{
    if (!system)
        return;
    QVector<QString> names;
    for (ListenerAreaObject *area : areas)
        names << (area ? area->name() : QString());
    qCDebug(lcScenario) << "Running AutoSplay for" << names;

    QVector<QPointF> points;
    for (ListenerAreaObject *area : areas) {
        if (!area)
            continue;
        const QLineF segment = coverageSegment(area, system);
        points << segment.p1() << segment.p2();
    }
    auto angleOf = [](const QPointF &p) { return autoSplaySignedAngle(QLineF(QPointF(), p).angle()); };
    std::stable_sort(points.begin(), points.end(),
                     [&](const QPointF &a, const QPointF &b) { return angleOf(a) < angleOf(b); });
    // Runs from the highest aim to the lowest. For a flat area from 10 to 30 away and 4.8 below,
    // the angles are about 25.6 and 9.1 degrees, so the line starts at the far end.
    const QLineF coverage = points.isEmpty() ? QLineF() : QLineF(points.first(), points.last());

    const int count = system->componentCount();
    QVector<bool> isTarget(count);
    int n = 0;
    for (int c = 0; c < count; ++c) {
        // Read once up front, so that the number of targets and the components that use them up in
        // the main loop come from the same flags.
        isTarget[c] = system->componentAt(c)->isSplayTarget();
        n += isTarget[c] ? 1 : 0;
    }
    QVector<QLineF> targets;
    // With n = 4 the line from 30 to 10 is cut at 25, 20 and 15, and the cabinets aim at the
    // middles: 27.5, 22.5, 17.5 and 12.5.
    for (int k = 0; k < n; ++k)
        targets << QLineF(coverage.pointAt(double(k) / n), coverage.pointAt(double(k + 1) / n));
    // In this case component 0 gets the lowest piece, and below the offsets are subtracted and the
    // angles change sign to match.
    const bool reversed = system->isFirstComponentKnown();
    if (reversed)
        std::reverse(targets.begin(), targets.end());

    // Cleared even when there is no splay target; the mount angles then stay as they are.
    system->setValue(QStringLiteral("ls.is_manual_pinpoint"), false);
    if (targets.isEmpty())
        return;

    const QLineF reference(0.0, 0.0, 5000.0, 0.0);
    const QVector3D position = system->position();
    int t = 0;
    // The direction reached so far. It adds what setComponentMountAngle returns, not what was
    // asked for, so a difference at one cabinet is carried into the request for the next.
    double sum = 0.0;
    for (int m = 0; m < system->componentCount(); ++m) {
        const QPointF aimPoint = targets[t].pointAt(0.5);
        const QVector3D offset = system->componentCentreOffset(m);
        const QVector3D centre = reversed ? position - offset : position + offset;
        const QPointF from = autoSplayCoveragePoint(centre - position);
        double angle = autoSplaySignedAngle(reference.angleTo(QLineF(from, aimPoint)));
        if (reversed)
            angle = -angle;
        const bool target = m < isTarget.size() ? isTarget[m] : system->componentAt(m)->isSplayTarget();
        // Components before the first target are passed over. In the reversed case the angle
        // component 0 already has still counts, since the later ones build on it.
        if (t == 0 && !target) {
            if (reversed && m == 0)
                sum += system->componentAt(0)->mountAngle();
            continue;
        }
        if (t == 0 && !reversed) {
            // The first target: the cabinets above it take the remainder,
            // component 0 (the tilt of the whole array) exactly.
            for (int j = m; j >= 0; --j)
                sum += system->setComponentMountAngle(angle - sum, j);
        } else {
            sum += system->setComponentMountAngle(angle - sum, m);
        }
        // Only a target moves on to the next piece; a non-target between two targets is aimed at
        // the same piece as the target after it. Leaving at the last piece keeps targets[t] in
        // range.
        if (target && ++t == targets.size())
            break;
    }
}

} // namespace Pxl
