#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Pxl {

// Where a DSP module without a USB connector keeps its boot loader and its
// presets in SPI flash, by device type and hardware version.
struct FlashLayout
{
    QString loaderFile; // Intel-hex, found by the image tool in its working folder
    qint64 firstOffset = 0;
    qint64 stride = 0;
};

// Types 64 and 65 have their own layout whatever the hardware version; other
// types take version 0 or 1. False for other versions.
bool flashLayoutFor(int deviceTypeId, int hardwareVersion, FlashLayout *layout);

// The flash size the image is built for: 2 MBit for type 64, else the
// configured size.
int effectiveFlashMbit(int deviceTypeId, int configuredMbit);

// One preset image written for the image tool: its file and its size in bytes.
struct FlashPresetFile
{
    QString path;
    qint64 size = 0;
};

// The image tool's arguments for the loader and preset files in list order,
// or a reason why no image can be built: a flash size outside 1 to 1024 MBit,
// no layout for the hardware version, a preset larger than its slot, or slots
// that end beyond the flash. The tail from the end of the last slot to the
// flash's end is filled with 0xFF.
struct FlashImagePlan
{
    QStringList arguments;
    QString error; // empty when the arguments are valid
    qint64 flashBytes = 0;
    qint64 slotsEnd = 0;
};

FlashImagePlan planFlashImage(int deviceTypeId, int hardwareVersion, int flashMbit,
                              const QList<FlashPresetFile> &presets, const QString &outputPath);

} // namespace Pxl
