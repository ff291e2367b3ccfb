#pragma once

#include <QString>
#include <QStringList>

// The statements that empty a scenario made from the template before a
// benchmark inserts its own systems and areas: everything but the first
// device and preset goes.
inline QStringList emptyScenarioRows()
{
    return {QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM routing;"),
            QStringLiteral("DELETE FROM line_array_component;"),
            QStringLiteral("DELETE FROM device_loudspeaker_system;"),
            QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("DELETE FROM preset WHERE id <> 1;"),
            QStringLiteral("DELETE FROM preset_device_spec_component;"),
            QStringLiteral("DELETE FROM preset_device_spec;"),
            QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;"),
            QStringLiteral("DELETE FROM listener_object_average;"),
            QStringLiteral("DELETE FROM listener_object_geometry;"),
            QStringLiteral("DELETE FROM listener_object;")};
}
