/*
 * Answers the geometry questions of the beam-steering models by casting the object to the listener
 * class it needs; null or an object of another class fails the cast and gives false, an empty
 * polygon or a zero vector.
 */
#include "scenario/beamsteering/listenerobjectsgeometry.h"

#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobject.h"

bool ListenerObjectsGeometry::isListenerArea(Pxl::AbstractPersistentObject *object) const
{
    return qobject_cast<Pxl::ListenerAreaObject *>(object) != nullptr;
}

QPolygonF ListenerObjectsGeometry::areaOutline(Pxl::AbstractPersistentObject *object) const
{
    auto *area = qobject_cast<Pxl::ListenerAreaObject *>(object);
    return area ? area->outline() : QPolygonF();
}

QVector3D ListenerObjectsGeometry::position(Pxl::AbstractPersistentObject *object) const
{
    auto *listener = qobject_cast<Pxl::ListenerObject *>(object);
    return listener ? listener->position() : QVector3D();
}
