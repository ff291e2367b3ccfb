#pragma once

#include <QPolygonF>
#include <QVector3D>

namespace Pxl {
class AbstractPersistentObject;
}

// What the beam-steering models read of the scenario's listener objects: which
// are audience areas, an area's top-view outline and an object's position.
// The scenario's listener objects model supplies it over its own objects.
class ListenerGeometry
{
public:
    virtual ~ListenerGeometry() = default;

    // True for an audience area; false for positions, averages and null.
    virtual bool isListenerArea(Pxl::AbstractPersistentObject *object) const = 0;
    // The closed top-view outline (first point repeated at the end), metres.
    virtual QPolygonF areaOutline(Pxl::AbstractPersistentObject *object) const = 0;
    // pos_x, pos_y, pos_z, metres.
    virtual QVector3D position(Pxl::AbstractPersistentObject *object) const = 0;
};
