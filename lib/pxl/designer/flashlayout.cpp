/*
 * Picks the loader file and slot geometry for a device and turns a list of preset files into the
 * argument list that builds one flash image. planFlashImage resolves the layout first, then the
 * flash size, then gives each preset the next slot and checks where the slots end. The first check
 * that fails sets the error and ends planning.
 */
#include "pxl/designer/flashlayout.h"

#include <QCoreApplication>

namespace Pxl {

namespace {

QString flashLayoutTr(const char *text)
{
    return QCoreApplication::translate("Pxl::FlashLayout", text);
}

QString flashHex(qint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

bool flashLayoutFor(int deviceTypeId, int hardwareVersion, FlashLayout *layout)
{
    // The device type is tested before the hardware version, so type 64 with hardware version 1
    // still gets the 0x10000/0x4000 layout.
    if (deviceTypeId == 64)
        *layout = {QStringLiteral("norb_v1.0.ldr"), 0x10000, 0x4000};
    else if (deviceTypeId == 65)
        *layout = {QStringLiteral("norb_v2.0.ldr"), 0x20000, 0x8000};
    else if (hardwareVersion == 0)
        *layout = {QStringLiteral("zor_v1.0.ldr"), 0x10000, 0x4000};
    else if (hardwareVersion == 1)
        *layout = {QStringLiteral("zor_v4.0.ldr"), 0x20000, 0x8000};
    else
        return false;
    return true;
}

int effectiveFlashMbit(int deviceTypeId, int configuredMbit)
{
    // Runs before the range check in planFlashImage, so type 64 passes it even when the configured
    // size is 0.
    return deviceTypeId == 64 ? 2 : configuredMbit;
}

FlashImagePlan planFlashImage(int deviceTypeId, int hardwareVersion, int flashMbit,
                              const QList<FlashPresetFile> &presets, const QString &outputPath)
{
    FlashImagePlan plan;
    FlashLayout layout;
    if (!flashLayoutFor(deviceTypeId, hardwareVersion, &layout)) {
        plan.error = flashLayoutTr("There is no boot loader for hardware version %1.").arg(hardwareVersion);
        return plan;
    }
    const int mbit = effectiveFlashMbit(deviceTypeId, flashMbit);
    if (mbit < 1 || mbit > 1024) {
        plan.error = flashLayoutTr("The flash size of %1 MBit is outside 1 to 1024 MBit.").arg(mbit);
        return plan;
    }
    // One MBit is 2^20 bits or 2^17 bytes: 2 MBit give 262144 bytes (0x40000).
    plan.flashBytes = qint64(mbit) << 17;
    plan.arguments << layout.loaderFile << QStringLiteral("-intel");
    qint64 offset = layout.firstOffset;
    for (int i = 0; i < presets.size(); ++i) {
        if (presets.at(i).size > layout.stride) {
            plan.error = flashLayoutTr("Preset %1 needs %2 bytes, more than its slot of %3 bytes.")
                             .arg(i + 1)
                             .arg(presets.at(i).size)
                             .arg(layout.stride);
            // The loader and the earlier presets are already in the list; clearing it leaves no
            // partial command beside the error.
            plan.arguments.clear();
            return plan;
        }
        plan.arguments << presets.at(i).path << QStringLiteral("-binary") << QStringLiteral("-bit-reverse")
                       << QStringLiteral("-offset") << QString::number(offset);
        // Each preset moves on by a full slot whatever its size: with 0x10000 and 0x4000 the
        // offsets are 65536, 81920, 98304.
        offset += layout.stride;
    }
    plan.slotsEnd = offset;
    // Slots may end exactly at the flash's end: type 64 has room for (0x40000 - 0x10000) / 0x4000
    // = 12 presets.
    if (offset > plan.flashBytes) {
        plan.error = flashLayoutTr("The presets end at %1, beyond the flash's %2 bytes (%3 MBit).")
                         .arg(flashHex(offset), flashHex(plan.flashBytes))
                         .arg(mbit);
        plan.arguments.clear();
        return plan;
    }
    plan.arguments << QStringLiteral("-fill") << QStringLiteral("0xff") << flashHex(offset)
                   << flashHex(plan.flashBytes) << QStringLiteral("-o") << outputPath << QStringLiteral("-binary");
    return plan;
}

} // namespace Pxl
