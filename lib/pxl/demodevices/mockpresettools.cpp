/*
 * Offers stateless helpers for two jobs of the demo devices: handling presets and encoding
 * monitoring levels. The preset part creates, repairs, names and adjusts preset trees; the
 * monitoring part turns linear levels into floats and output records, using gainFactor for the
 * scaling and levelByte for the one-byte form.
 */
#include "pxl/demodevices/mockpresettools.h"

#include <QDebug>
#include <cmath>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/bytereader.h"
#include "pxa/cuscon/cuscontypes.h"
#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

Pxa::DPreset *MockPresetTools::defaultPresetLike(const Pxa::DPreset &preset)
{
    auto *fresh = new Pxa::DPreset(preset.description());
    fresh->setPresetTypeId(preset.presetTypeId());
    return fresh;
}

namespace {

void repairItem(Pxa::TreeItem *item)
{
    // Items without a description have no rule to repair by, and an unset value has nothing to
    // normalize; both stay as they are, but their children are still visited.
    if (item->description() && !item->hasValidValue() && item->value().isValid())
        item->setValue(item->description()->normalizedValue(item->value()));
    for (Pxa::TreeItem *child : item->children())
        repairItem(child);
}

} // namespace

void MockPresetTools::repairValues(Pxa::DPreset &preset)
{
    if (Pxa::TreeItem *device = preset.deviceItem())
        repairItem(device);
}

bool MockPresetTools::childValueValid(const Pxa::TreeItem *item, const QString &tag)
{
    const Pxa::TreeItem *child = item->findChild(tag);
    return !child || child->hasValidValue();
}

QByteArray MockPresetTools::presetName(const Pxa::BinaryConverter &converter, const QByteArray &image)
{
    try {
        std::unique_ptr<Pxa::DPreset> preset(converter.presetFromBinary(image));
        return preset->value(Pxa::TIAddr{"device", "name"}).toString().toLatin1();
    } catch (const Pxa::Exception &e) {
        qCWarning(lcDevices).noquote() << "Stored preset image cannot be read:" << e.message();
        return QByteArray();
    }
}

void MockPresetTools::addGain(Pxa::TreeItem *item, const QVariant &gain)
{
    // The pair holds the mute flag first and the dB second. Gains add up and mutes combine with
    // OR, so several controllers can act on one item: -3 and -2 on a gain of 1 give -4.
    const auto value = gain.value<CusConGainValue>();
    if (Pxa::TreeItem *g = item->findChild(QStringLiteral("gain")))
        g->setValue(g->value().toDouble() + value.second);
    if (Pxa::TreeItem *m = item->findChild(QStringLiteral("mute")))
        m->setValue(m->value().toBool() || value.first);
}

void MockPresetTools::writeLevels(Pxa::ByteWriter &w, const float *levels, int count)
{
    for (int i = 0; i < count; ++i)
        w.f32(levels[i]);
}

void MockPresetTools::writeOutputRecords(Pxa::ByteWriter &w, const float *levels, int count)
{
    for (int i = 0; i < count; ++i) {
        const float u = levels[i];
        // Levels above 1.0 are reported as limited: 1.5 gives a factor of about 0.667 and level
        // byte 175. Each record takes 12 bytes.
        w.f32(u > 1.0f ? 1.0f / u : 1.0f).f32(1.0f).u8(levelByte(u)).zeros(3);
    }
}

double MockPresetTools::gainFactor(const Pxa::TreeItem *output)
{
    if (output->childValue(QStringLiteral("mute")).toBool())
        return 0.0;
    // The constant is ln(10)/20, which turns dB into an amplitude factor: 0 dB gives 1.0 and -20
    // dB gives 0.1.
    return std::exp(output->childValue(QStringLiteral("gain")).toDouble() * 0.115129255);
}

quint8 MockPresetTools::levelByte(double level)
{
    // Level 0 gives 100 and 0.5 gives 125. The bounds are applied before the cast because a double
    // outside the range of quint8 must not be converted.
    const double b = std::floor(level * 50.0 + 100.0);
    return quint8(qBound(0.0, b, 255.0));
}

} // namespace Pxl
