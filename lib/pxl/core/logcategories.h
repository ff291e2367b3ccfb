#pragma once

#include <QLoggingCategory>

// Logging categories of the library, one per area that logs. A message's
// text is only built when its category is enabled for the message's level.
namespace Pxl {

// The acoustic models of devices: channel filter stacks.
Q_DECLARE_LOGGING_CATEGORY(lcAcoustics)
// What each SPL map evaluates and the memory of kept maps: debug lines,
// off unless enabled ("pxl.acoustics.maps.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcSplMaps)
// Beam-steering settings stored in presets.
Q_DECLARE_LOGGING_CATEGORY(lcBeam)
Q_DECLARE_LOGGING_CATEGORY(lcCusCon)
// The preset designer's curve calculators and signal-flow model.
Q_DECLARE_LOGGING_CATEGORY(lcCurves)
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcDefinitions)
// The designer's project model and flash images.
Q_DECLARE_LOGGING_CATEGORY(lcDesigner)
Q_DECLARE_LOGGING_CATEGORY(lcDeviceInfo)
Q_DECLARE_LOGGING_CATEGORY(lcDevices)
Q_DECLARE_LOGGING_CATEGORY(lcDspResources)
Q_DECLARE_LOGGING_CATEGORY(lcLibraries)
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
Q_DECLARE_LOGGING_CATEGORY(lcRouting)
Q_DECLARE_LOGGING_CATEGORY(lcRules)
Q_DECLARE_LOGGING_CATEGORY(lcScenario)
// Speaker components of speaker definitions: their parts and pictures.
Q_DECLARE_LOGGING_CATEGORY(lcSpeakers)
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcUserPresets)

} // namespace Pxl
