/*
 * Defines the logging category objects behind the library's log statements, each with the dotted
 * name that filter rules match. The map category sets QtInfoMsg as its lowest default level, so
 * its debug lines need a rule to appear; the others keep Qt's default level.
 */
#include "pxl/core/logcategories.h"

namespace Pxl {

Q_LOGGING_CATEGORY(lcCusCon, "pxl.cuscon")
Q_LOGGING_CATEGORY(lcCurves, "pxl.curves")
Q_LOGGING_CATEGORY(lcDb, "pxl.db")
Q_LOGGING_CATEGORY(lcDefinitions, "pxl.definitions")
Q_LOGGING_CATEGORY(lcDesigner, "pxl.designer")
Q_LOGGING_CATEGORY(lcDeviceInfo, "pxl.deviceinfo")
Q_LOGGING_CATEGORY(lcDevices, "pxl.devices")
Q_LOGGING_CATEGORY(lcDspResources, "pxl.dspresources")
Q_LOGGING_CATEGORY(lcLibraries, "pxl.libraries")
Q_LOGGING_CATEGORY(lcRegistry, "pxl.registry")
Q_LOGGING_CATEGORY(lcRouting, "pxl.routing")
Q_LOGGING_CATEGORY(lcRules, "pxl.rules")
Q_LOGGING_CATEGORY(lcScenario, "pxl.scenario")
Q_LOGGING_CATEGORY(lcSpeakers, "pxl.speakers")
Q_LOGGING_CATEGORY(lcAcoustics, "pxl.acoustics")
Q_LOGGING_CATEGORY(lcSplMaps, "pxl.acoustics.maps", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBeam, "pxl.beam")
Q_LOGGING_CATEGORY(lcSync, "pxl.sync")
Q_LOGGING_CATEGORY(lcUserPresets, "pxl.userpresets")

} // namespace Pxl
