#pragma once

#include <QLoggingCategory>

// Logging categories of the shared widgets, one per area that logs.
namespace PxaGui {

Q_DECLARE_LOGGING_CATEGORY(lcLog)
Q_DECLARE_LOGGING_CATEGORY(lcPrompt)
Q_DECLARE_LOGGING_CATEGORY(lcStyle)
Q_DECLARE_LOGGING_CATEGORY(lcMeters)
Q_DECLARE_LOGGING_CATEGORY(lcEditors)
Q_DECLARE_LOGGING_CATEGORY(lcViews)
// The check for newer program versions on the update server.
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
// The controller window's widgets and files.
Q_DECLARE_LOGGING_CATEGORY(lcController)
// Rescue points of the modules' state databases.
Q_DECLARE_LOGGING_CATEGORY(lcRescue)
// Measurement files brought into designer projects.
Q_DECLARE_LOGGING_CATEGORY(lcMeasurements)

} // namespace PxaGui
