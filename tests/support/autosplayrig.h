#pragma once

// A scenario with one line array and audience areas for tests of the
// automatic splay: the array "Left" (device 5, type "RG" of the rigging test
// library) stands at (0, 0, 8) and aims along +x.

#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "support/riggingspeakerlibrary.h"
#include "support/scenariofilerig.h"

namespace HalcyraTest {

// The array's rows with the components and their stored mount angles.
inline QStringList splayArrayRows(const QStringList &types, const QVector<double> &angles = {})
{
    QStringList rows{QStringLiteral("INSERT INTO device VALUES (5, 1, 'Left', NULL);"),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                    "VALUES (5, 'RG', 0, 0, 8, 0, 0, 1, 0, NULL);")};
    for (int i = 0; i < types.size(); ++i)
        rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, 5, '%2', %3, 0, 0);")
                    .arg(50 + i)
                    .arg(types[i])
                    .arg(angles.value(i, 0.0));
    return rows;
}

// A flat rectangle: its front edge's middle at (x, y), depth along +x, width
// across.
inline QStringList splayAreaRows(int id, const QString &name, double x, double y, double depth, double width)
{
    return {QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
                           "VALUES (%1, '%2', 1, 0, %3, %4, 0, '#ff0000');")
                .arg(id)
                .arg(name)
                .arg(x)
                .arg(y),
            QStringLiteral("INSERT INTO listener_object_geometry VALUES (%1, 0, %2, %3, 0);").arg(id).arg(depth).arg(width)};
}

class AutoSplayRig : public ScenarioFileRig<RiggingSpeakerLibrary>
{
public:
    // Opens a scenario of the rows; the array, or null when it did not open.
    Pxl::LoudspeakerSystemObject *open(const QStringList &rows)
    {
        const QStringList all = QStringList{QStringLiteral("DELETE FROM routing;"),
                                            QStringLiteral("DELETE FROM line_array_component;"),
                                            QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                                            QStringLiteral("DELETE FROM device WHERE id <> 1;"),
                                            QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;"),
                                            QStringLiteral("DELETE FROM listener_object_average;"),
                                            QStringLiteral("DELETE FROM listener_object_geometry;"),
                                            QStringLiteral("DELETE FROM listener_object;")}
            + rows;
        if (!openRows(QStringLiteral("splay.db"), all))
            return nullptr;
        return deviceOf<Pxl::LoudspeakerSystemObject>(5);
    }
    Pxl::ListenerObjectsModel *listeners() const
    {
        return manager() ? qobject_cast<Pxl::ListenerObjectsModel *>(manager()->listenerObjectsModel()) : nullptr;
    }
};

} // namespace HalcyraTest
