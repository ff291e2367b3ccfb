#pragma once

#include <QLineF>
#include <QObject>
#include <QPointer>
#include <QVector>

#include "pxl/geometry/scenariogeometry.h"

namespace Pxl {

class ListenerAreaObject;
class ListenerObjectsModel;
class LoudspeakerSystemObject;

// Sets the mount angles of a line array so that its cabinets, from the first
// to the last, aim at evenly spaced points along the chosen audience areas.
// It works in the vertical plane through the array's aim direction: a point
// there is (horizontal distance from the array, height relative to it).
class AutoSplayAlgorithm : public QObject
{
    Q_OBJECT
public:
    explicit AutoSplayAlgorithm(ListenerObjectsModel *listenerModel, QObject *parent = nullptr);

    // Whether the array's aim line crosses at least one audience area.
    bool isAvailable(LoudspeakerSystemObject *system) const;
    // The same over the audience areas' outlines taken once (areaOutlines),
    // for a refresh of many arrays at one state of the areas.
    QVector<AreaOutline> areaOutlines() const;
    static bool isAvailable(LoudspeakerSystemObject *system, const QVector<AreaOutline> &areas);
    // Tilt 0 for the array and the allowed angle nearest to 0 between cabinets.
    void reset(LoudspeakerSystemObject *system);
    // Aims the splay targets of the array at the areas (see the class).
    void run(LoudspeakerSystemObject *system, const QVector<ListenerAreaObject *> &areas);

    // Where the aim line of the system enters and leaves the area, in the
    // plane of the aim; from the spot under the system when it stands above
    // the area; ((0, 0), (0, 0)) when the line misses it.
    static QLineF coverageSegment(ListenerAreaObject *area, LoudspeakerSystemObject *system);

signals:
    void availabilityMayHaveChanged();

private:
    void onObjectChanged(int row, const QString &key);

    QPointer<ListenerObjectsModel> m_listenerModel;
};

} // namespace Pxl
