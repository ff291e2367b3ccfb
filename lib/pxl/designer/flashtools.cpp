/*
 * Builds the set of tool paths in two layers: absolute paths beside the program first, then
 * whatever the settings group overrides.
 */
#include "pxl/designer/flashtools.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace Pxl {

FlashTools FlashTools::besideProgram()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    FlashTools tools;
    tools.imageTool = programDir.absoluteFilePath(QStringLiteral("srec_cat"));
    tools.flashTool = programDir.absoluteFilePath(QStringLiteral("flashrom"));
    tools.loaderFolder = programDir.absoluteFilePath(QStringLiteral("loaders"));
    return tools;
}

FlashTools FlashTools::fromSettings(QSettings &settings)
{
    FlashTools tools = besideProgram();
    settings.beginGroup(QStringLiteral("flash"));
    // The value already in tools serves as the fallback, so a missing key keeps its default; a key
    // that is present but empty yields an empty path.
    tools.imageTool = settings.value(QStringLiteral("image_tool"), tools.imageTool).toString();
    tools.flashTool = settings.value(QStringLiteral("flash_tool"), tools.flashTool).toString();
    tools.loaderFolder = settings.value(QStringLiteral("loader_folder"), tools.loaderFolder).toString();
    tools.programmer = settings.value(QStringLiteral("programmer"), tools.programmer).toString();
    settings.endGroup();
    return tools;
}

} // namespace Pxl
