#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include "pxl/beam/mom.h"

namespace Pxl {

// What the configuration id of a beam-steering design covers of its
// loudspeaker system: where it stands and points and how it is built.
struct BeamGeometrySystem
{
    struct Component
    {
        // The component's "component_type".
        QString typeKey;
        // Degrees.
        double mountAngle = 0.0;
    };

    // ls.pos_x, ls.pos_y, ls.pos_z, metres.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // ls.dir_phi, degrees.
    double dirPhi = 0.0;
    // The system's base setup (the frame of a line array, the cluster setup
    // of a cluster).
    QString baseSetup;
    QVector<Component> components;
};

// What the id covers of an audience area: its shape and its outline, each
// top-view point with the area's height there.
struct BeamGeometryArea
{
    struct Point
    {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };

    // The listener object type of the area (Pxl::Orv::ListenerObjectType).
    qint32 shape = 0;
    QVector<Point> outline;
};

// The id of the geometry a beam-steering design was made for: Base64 without
// trailing "=" of the MD5 digest of a QDataStream record (Qt 5.15 format, big
// endian, doubles in 64 bits) of the system (x, y, z, dirPhi, base setup,
// component count, each component's type key and mount angle) and then, in
// ascending id, of every area whose role is not Ignore: id, role, shape,
// point count and each point's x, y, z. An id that areas lacks adds the text
// "\nFAIL" and the id instead. Counts are 32-bit integers, texts QStrings.
QByteArray beamConfigurationId(const BeamGeometrySystem &system, const QMap<qint32, Mom::AreaType> &areaTypes,
                               const QMap<qint32, BeamGeometryArea> &areas);

} // namespace Pxl
