#include "pxl/scenario/listenerareageometry.h"

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"

namespace Pxl {

namespace {

QVector<AreaOutline> listenerAreaOutlines(const QVector<ListenerAreaObject *> &areas)
{
    QVector<AreaOutline> outlines;
    outlines.reserve(areas.size());
    for (ListenerAreaObject *area : areas)
        outlines.append(areaOutlineOf(area));
    return outlines;
}

} // namespace

AreaOutline areaOutlineOf(ListenerAreaObject *area)
{
    AreaOutline outline;
    if (!area) {
        outline.heightAt = [](const QPointF &) { return 0.0; };
        return outline;
    }
    // A copy of the parameters: the outline stays valid without the object.
    const AreaShape shape = area->shape();
    outline.outline = shape.outline();
    outline.heightAt = [shape](const QPointF &q) { return shape.heightAt(q); };
    return outline;
}

QVector<QPointF> lineAreaIntersections(const QLineF &line, const QVector<ListenerAreaObject *> &areas)
{
    return lineAreaIntersections(line, listenerAreaOutlines(areas));
}

std::optional<QPointF> farthestAreaIntersection(const QLineF &line, const QVector<ListenerAreaObject *> &areas)
{
    return farthestAreaIntersection(line, listenerAreaOutlines(areas));
}

double maxAreaHeightAlongLine(const QLineF &line, const QVector<ListenerAreaObject *> &areas)
{
    return maxAreaHeightAlongLine(line, listenerAreaOutlines(areas));
}

QVector<ListenerAreaObject *> areasCrossedByLine(const QLineF &line, const ListenerObjectsModel *model)
{
    QVector<ListenerAreaObject *> crossed;
    if (!model)
        return crossed;
    const QVector<ListenerAreaObject *> areas = model->listenerAreas();
    for (int index : areasCrossedByLine(line, listenerAreaOutlines(areas)))
        crossed.append(areas[index]);
    return crossed;
}

std::vector<AreaLineSegment> listenerAreaLineSegments(ListenerAreaObject *area, const QLineF &line)
{
    if (!area)
        return {};
    const AreaOutline outline = areaOutlineOf(area);
    return listenerAreaLineSegments(&outline, line);
}

QRectF scenarioBoundingRect(const ScenarioDbManager *manager)
{
    QVector<QRectF> listenerRects;
    QVector<QPointF> speakers;
    if (manager) {
        if (auto *listeners = qobject_cast<ListenerObjectsModel *>(manager->listenerObjectsModel())) {
            for (int row = 0; row < listeners->rowCount(); ++row) {
                if (ListenerObject *object = listeners->listenerObjectAt(row))
                    listenerRects.append(object->boundingRect());
            }
        }
        if (DevicesModel *devices = manager->devicesModel()) {
            for (LoudspeakerSystemObject *system : devices->loudspeakerSystems()) {
                const QVector3D position = system->position();
                speakers.append(QPointF(position.x(), position.y()));
            }
        }
    }
    return scenarioBoundingRect(listenerRects, speakers);
}

} // namespace Pxl
