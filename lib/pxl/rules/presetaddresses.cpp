/*
 * Builds the item addresses and address patterns that the preset rules share, and reads simple
 * values through them. Some addresses and all patterns are built once, on first use, and handed
 * out by reference; the others are made anew for each call.
 */
#include "pxl/rules/presetaddresses.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

Pxa::TIAddr outputAddr(int i)
{
    return Pxa::TIAddr{"device", "output", i};
}

Pxa::TIAddr contextAddr()
{
    return Pxa::TIAddr{"context"};
}

int outputCount(const Pxa::DPreset &preset)
{
    return preset.childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"));
}

// Searches the preset at each call and gives an empty vector when nothing matches.
QVector<int> intValuesAt(const Pxa::DPreset &preset, const Pxa::TIBA &patterns)
{
    QVector<int> values;
    for (const Pxa::TIAddr &address : preset.addressesMatching(patterns))
        values.append(preset.value(address).toInt());
    return values;
}

const Pxa::TIAddr &availableInputsAddr()
{
    static const Pxa::TIAddr address = contextAddr().child(QStringLiteral("available-inputs"));
    return address;
}

QList<int> availableInputs(const Pxa::DPreset &preset)
{
    const QVariant value = preset.value(availableInputsAddr());
    // The types may be held as a typed QList<int> or as a generic variant list. A value that
    // converts to neither gives an empty toList() and so no types.
    if (value.userType() == qMetaTypeId<QList<int>>())
        return value.value<QList<int>>();
    QList<int> types;
    for (const QVariant &entry : value.toList())
        types.append(entry.toInt());
    return types;
}

const Pxa::TIBA &outputInputTypePatterns()
{
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/inputtype"));
    return patterns;
}

const Pxa::TIBA &lockPatterns()
{
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(QStringLiteral(
        "/device/delay-locked,/device/spl-locked,/device/xover-lock[*]/frequency-locked,"
        "/device/xover-lock[*]/order-locked,/device/xover-lock[*]/characteristic-locked"));
    return patterns;
}

const Pxa::TIBA &recommendedRangePatterns()
{
    static const Pxa::TIBA patterns =
        Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/crossover-fir/target-delay"));
    return patterns;
}

} // namespace Pxl
