/*
 * Supplies fixed file type names and the column titles of curve exports. The names are built at
 * each call and are not translated, while the titles come from three lists filled during static
 * initialisation and returned by reference.
 */
#include "common/tables/filetypes.h"

#include <QCoreApplication>

namespace PxaGui {

namespace FileTypes {

namespace {

// Without a translator, translate returns the source text, so the titles stay in English.
QStringList translatedHeader(const char *first, const char *second, const char *third)
{
    return {QCoreApplication::translate("CurveExport", first), QCoreApplication::translate("CurveExport", second),
            QCoreApplication::translate("CurveExport", third)};
}

// Built with the program's other statics, before the application object and
// any translator exist.
const QStringList pressurePhase = translatedHeader("Frequency", "Magnitude [Pa]", "Phase [\u00b0]");
const QStringList levelPhase = translatedHeader("Frequency", "Magnitude [dB]", "Phase [\u00b0]");
const QStringList complexParts = translatedHeader("Frequency", "Real [Pa]", "Imag [Pa]");

} // namespace

QString scenarioToolName()
{
    return QStringLiteral("ORV");
}

QString scenarioProjectTitle()
{
    return QStringLiteral("Halcyra project");
}

QString scenarioProjectSuffix()
{
    return QStringLiteral("hyp");
}

QString speakerDefinitionTitle()
{
    return QStringLiteral("Halcyra speaker definition");
}

QString speakerDefinitionSuffix()
{
    return QStringLiteral("hysd");
}

// Not for use by initialisers of statics in other source files, since the lists may not be built
// by then.
const QStringList &pressurePhaseExportHeader()
{
    return pressurePhase;
}

const QStringList &levelPhaseExportHeader()
{
    return levelPhase;
}

const QStringList &complexExportHeader()
{
    return complexParts;
}

} // namespace FileTypes

} // namespace PxaGui
