#pragma once

#include "scenario/beamsteering/listenergeometry.h"

// The geometry of the scenario's own listener objects: audience areas are the
// Pxl::ListenerAreaObject instances, positions and outlines their own.
class ListenerObjectsGeometry : public ListenerGeometry
{
public:
    bool isListenerArea(Pxl::AbstractPersistentObject *object) const override;
    QPolygonF areaOutline(Pxl::AbstractPersistentObject *object) const override;
    QVector3D position(Pxl::AbstractPersistentObject *object) const override;
};
