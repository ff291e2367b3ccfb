#pragma once

#include <QString>
#include <QVector>

#include "pxa/acoustics/placement.h"
#include "pxl/geometry/scenariogeometry.h"
#include "pxl/scenario/portids.h"

// The scenario geometry and port names of a loudspeaker system read from its
// object: what the plain forms in geometry and portids take, gathered from
// the system's components, their geometries and its speaker definition.
namespace Pxl {

class RiggableDeviceObject;

// What the outlines need of the system: category, components with their
// geometries and mount angles, cluster setup.
SystemOutlineInput systemOutlineInput(RiggableDeviceObject *system);
// One placement per component (chains, single speakers) or per element of
// the cluster setup; none for a null system.
QVector<Pxa::Placement> systemOutlines(RiggableDeviceObject *system);
// The height the system reaches: ls.pos_z plus, when its first component is
// known, the lengths of its components' next-pivot vectors.
double systemTotalLength(RiggableDeviceObject *system);
// The names of the system's component outputs as the plain form takes them.
SystemOutputNaming systemOutputNaming(RiggableDeviceObject *system);
// The name of component index's output; empty outside the system.
QString componentOutputName(RiggableDeviceObject *system, int componentIndex);

} // namespace Pxl
