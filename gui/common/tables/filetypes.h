#pragma once

#include <QString>
#include <QStringList>

namespace PxaGui {

// Names, titles and suffixes of the file types the windows open and save,
// and the column titles of curve exports.
namespace FileTypes {

// The scenario tool's name where the windows show it.
QString scenarioToolName();
QString scenarioProjectTitle();
QString scenarioProjectSuffix();
QString speakerDefinitionTitle();
QString speakerDefinitionSuffix();

// Column titles of the three curve export tables: magnitude in Pa with phase,
// magnitude in dB with phase, real and imaginary parts. Translated once,
// while the program starts, before any translation is loaded.
const QStringList &pressurePhaseExportHeader();
const QStringList &levelPhaseExportHeader();
const QStringList &complexExportHeader();

} // namespace FileTypes

} // namespace PxaGui
