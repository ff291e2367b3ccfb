/*
 * Reworks edits of a preset before they take effect. An edit of an input becomes one matching
 * write through the preset that covers the input and its linked neighbours, while other edits go
 * on to the base description. Raising the number of inputs also writes a start gain to the added
 * ones.
 */
#include "pxl/rules/userpresetdescription.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxl/rules/filterrules.h"

namespace {

const QString kInput = QStringLiteral("input");
const QString kStereoLink = QStringLiteral("stereo-link");

// The gain of an input that a user preset gains.
constexpr double kNewInputGain = -48.0;

bool linkSet(const Pxa::DPreset &preset, int link)
{
    // For input 0, setValue asks for link -1, which counts as not set.
    if (link < 0)
        return false;
    const Pxa::TIAddr address{"device", Pxa::TIAddr::Element(kStereoLink), link};
    return preset.exists(address) && preset.value(address).toBool();
}

} // namespace

UserPresetDescription::UserPresetDescription(const Pxa::ModelLimits *modelLimits)
    : Pxa::PresetDescription(modelLimits)
{
}

UserPresetDescription::~UserPresetDescription() = default;

bool UserPresetDescription::setValue(Pxa::DPreset &preset, const Pxa::TIAddr &address, const QVariant &value)
{
    if (address.containsTag(kInput)) {
        // Linked inputs share every value; a link reaches its direct
        // neighbour only.
        const int i = address.indexOfTag(kInput);
        const Pxa::TIAddr rest = address.withoutFirstParts(2);
        Pxa::TIBA targets{address};
        // Link k ties inputs k and k+1: an edit of input 2 also reaches input 1 if link 1 is set,
        // and input 3 if link 2 is set.
        if (linkSet(preset, i - 1))
            targets.append(Pxa::TIAddr{"device", Pxa::TIAddr::Element(kInput), i - 1, rest});
        if (linkSet(preset, i))
            targets.append(Pxa::TIAddr{"device", Pxa::TIAddr::Element(kInput), i + 1, rest});
        return preset.setValueMatching(targets, value);
    }
    if (address.lastTag() == QLatin1String("characteristic"))
        Pxl::adaptOrderToCharacteristic(preset, address, value.toInt());
    return Pxa::PresetDescription::setValue(preset, address, value);
}

void UserPresetDescription::setChildCount(Pxa::DPreset &preset, const Pxa::TIAddr &parentAddress, const QString &tag,
                                          int n)
{
    // Read before the base call, which changes the count.
    const int old = preset.childCount(parentAddress, tag);
    Pxa::PresetDescription::setChildCount(preset, parentAddress, tag, n);
    if (tag != kInput)
        return;
    // Going from 2 to 4 writes inputs 2 and 3; shrinking writes none.
    for (int i = old; i < n; ++i)
        preset.setValue(parentAddress.child(kInput, i).child(QStringLiteral("gain")), kNewInputGain);
}
