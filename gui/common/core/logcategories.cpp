/*
 * Defines the log categories that the header declares; each string is the name that Qt's logging
 * filter rules match, so renaming one detaches the rules written for it.
 */
#include "common/core/logcategories.h"

namespace PxaGui {

Q_LOGGING_CATEGORY(lcLog, "gui.log")
Q_LOGGING_CATEGORY(lcPrompt, "gui.prompt")
Q_LOGGING_CATEGORY(lcStyle, "gui.style")
Q_LOGGING_CATEGORY(lcMeters, "gui.meters")
Q_LOGGING_CATEGORY(lcEditors, "gui.editors")
Q_LOGGING_CATEGORY(lcViews, "gui.views")
Q_LOGGING_CATEGORY(lcUpdates, "gui.updates")
Q_LOGGING_CATEGORY(lcController, "gui.controller")
Q_LOGGING_CATEGORY(lcRescue, "gui.rescue")
Q_LOGGING_CATEGORY(lcMeasurements, "gui.measurements")

} // namespace PxaGui
