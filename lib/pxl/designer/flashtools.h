#pragma once

#include <QString>

class QSettings;

namespace Pxl {

// The external programs and files that build and write flash images: the
// image tool (srec_cat), the flash tool (flashrom), the folder of the boot
// loader files and the flash tool's programmer argument. Read from the INI
// group "flash"; the programs default to files beside the program, the
// loaders to its "loaders" folder.
struct FlashTools
{
    QString imageTool;
    QString flashTool;
    QString loaderFolder;
    QString programmer = defaultProgrammer();

    static QString defaultProgrammer() { return QStringLiteral("ft2232_spi:type=2232H,divisor=8"); }
    // The defaults beside the program.
    static FlashTools besideProgram();
    // The defaults, overridden by the keys "image_tool", "flash_tool",
    // "loader_folder" and "programmer" of the group "flash".
    static FlashTools fromSettings(QSettings &settings);
};

} // namespace Pxl
