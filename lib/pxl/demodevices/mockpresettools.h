#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <cstddef>

namespace Pxa {
class BinaryConverter;
class ByteWriter;
class DPreset;
class TreeItem;
} // namespace Pxa

namespace Pxl {

// Preset operations the demo devices share.
class MockPresetTools
{
public:
    // A new preset (owned by the caller) with the preset's description and
    // preset type id and every value at its default.
    static Pxa::DPreset *defaultPresetLike(const Pxa::DPreset &preset);
    // Gives every item below "device" whose value is not valid the repaired
    // value of its description (alternative enumeration spellings, illegal
    // text characters, numbers clamped into their range).
    static void repairValues(Pxa::DPreset &preset);
    // False when the item has a child of that tag whose value is not valid.
    static bool childValueValid(const Pxa::TreeItem *item, const QString &tag);
    // The "device"/"name" text of an image, Latin-1; empty (with a warning)
    // when the image cannot be decoded.
    static QByteArray presetName(const Pxa::BinaryConverter &converter, const QByteArray &image);
    // Adds a custom controller's gain (mute flag, dB) to the item's "gain"
    // and "mute" children, where it has them.
    static void addGain(Pxa::TreeItem *item, const QVariant &gain);
    // The linear factor of a gain in dB, 0 when muted.
    static double gainFactor(const Pxa::TreeItem *output);
    // The next value of a level cycle from the position all devices of a kind share.
    template <std::size_t N>
    static float nextInCycle(const float (&values)[N], quint64 &position)
    {
        position = (position + 1) % quint64(N);
        return values[position];
    }
    // Monitoring levels, one float each.
    static void writeLevels(Pxa::ByteWriter &w, const float *levels, int count);
    // One output record per level: limiter gain factor, 1.0, level byte, three zero bytes.
    static void writeOutputRecords(Pxa::ByteWriter &w, const float *levels, int count);
    // The level byte of a monitoring record: the integer part of 50 x level +
    // 100, held at 255 for levels above 3.1 (the byte would wrap).
    static quint8 levelByte(double level);
};

} // namespace Pxl
