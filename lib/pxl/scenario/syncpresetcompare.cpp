/*
 * Decides which tree addresses of a preset count for synchronisation and builds the comparisons,
 * the transfer and the display texts on them. The pattern functions are the single source: the
 * comparisons pass their lists to presetsEqualAt, and applyScenarioPreset copies along the EQ and
 * level lists. The modified check and the transfer both work on a clone first and judge the result
 * with presetsEqualForSync, so a change to syncAddressPatterns also shifts what counts as modified
 * and when a live preset is written.
 */
#include "pxl/scenario/syncpresetcompare.h"

#include <QCoreApplication>
#include <exception>
#include <memory>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/userpresets/pup.h"

namespace Pxl {
namespace Orv {

namespace {

constexpr int completeDevicePresetType = 4001;

// The braces of the callers form one address, not several; each call adds the patterns for that
// one path.
void appendPattern(Pxa::TIBA &list, std::initializer_list<Pxa::TIAddr::Element> parts)
{
    list += Pxa::makeAddressPatternList(parts);
}

QString syncCompareTr(const char *text)
{
    return QCoreApplication::translate("Pxl::Orv", text);
}

} // namespace

Pxa::TIBA limiterAddressPatterns(int presetTypeId)
{
    Pxa::TIBA list;
    if (presetTypeId != 251 && presetTypeId != 252)
        return list;
    // Matches every index at its level, so one pattern covers all outputs and, as a last element,
    // all entries below them.
    const auto any = Pxa::AnyIndex;
    appendPattern(list, {"device", "output", any, "eq", any});
    appendPattern(list, {"device", "output", any, "filter", any});
    appendPattern(list, {"device", "output", any, "extgain"});
    appendPattern(list, {"device", "output", any, "maxv"});
    appendPattern(list, {"device", "output", any, "maxw"});
    appendPattern(list, {"device", "output", any, "impedance"});
    appendPattern(list, {"device", "output", any, "band-rmslimiter", any});
    appendPattern(list, {"device", "output", any, "band-peaklimiter", any});
    return list;
}

Pxa::TIBA eqAddressPatterns()
{
    Pxa::TIBA list;
    const auto any = Pxa::AnyIndex;
    appendPattern(list, {"device", "input", any, "eq", any});
    appendPattern(list, {"device", "output", any, "eq", any});
    return list;
}

Pxa::TIBA levelAddressPatterns()
{
    Pxa::TIBA list;
    const auto any = Pxa::AnyIndex;
    appendPattern(list, {"device", "input", any, "gain"});
    appendPattern(list, {"device", "output", any, "gain"});
    appendPattern(list, {"device", "input", any, "mute"});
    appendPattern(list, {"device", "output", any, "mute"});
    appendPattern(list, {"device", "input", any, "delay"});
    appendPattern(list, {"device", "output", any, "delay"});
    return list;
}

Pxa::TIBA syncAddressPatterns(int presetTypeId)
{
    const auto any = Pxa::AnyIndex;
    Pxa::TIBA list;
    // Type 251 gets the limiter patterns plus the ones below, type 300 only the ones below,
    // because its limiter list is empty. The input addresses here have no channel index, unlike
    // those in the EQ and level lists.
    if (presetTypeId < completeDevicePresetType) {
        list = limiterAddressPatterns(presetTypeId);
        appendPattern(list, {"device", "input", "eq", any});
        appendPattern(list, {"device", "input", "gain"});
        appendPattern(list, {"device", "input", "fir"});
        appendPattern(list, {"device", "input", "mute"});
        appendPattern(list, {"device", "input", "phase-inversion"});
        appendPattern(list, {"device", "input", "delay"});
        appendPattern(list, {"device", "output", any, "fir"});
        appendPattern(list, {"device", "output", any, "delay"});
        appendPattern(list, {"device", "algorithm-id"});
        appendPattern(list, {"device", "algorithm-version"});
        appendPattern(list, {"device", "beam-blob"});
        appendPattern(list, {"device", "filterset-id"});
    } else if (presetTypeId == completeDevicePresetType) {
        // The root alone stands for the whole device, so no further pattern is needed.
        appendPattern(list, {"device"});
    } else {
        appendPattern(list, {"device", "base", "preset-idx"});
        list += eqAddressPatterns();
        list += levelAddressPatterns();
    }
    return list;
}

bool presetsEqualForSync(const Pxa::DPreset &a, const Pxa::DPreset &b)
{
    // Also a precondition for the next step: the patterns are chosen by the type of one preset and
    // must fit both.
    if (a.presetTypeId() != b.presetTypeId())
        return false;
    return Pxa::presetsEqualAt(&a, &b, syncAddressPatterns(a.presetTypeId()));
}

bool limiterSettingsEqual(const Pxa::DPreset &a, const Pxa::DPreset &b)
{
    if (a.presetTypeId() != b.presetTypeId())
        return false;
    return Pxa::presetsEqualAt(&a, &b, limiterAddressPatterns(a.presetTypeId()));
}

bool applyScenarioPreset(const Pxa::DPreset &scenarioPreset, Pxa::DPreset &livePreset)
{
    // All copying goes into a clone, so an exception from one of the copy steps leaves the live
    // preset untouched; the unique pointer then frees the clone.
    std::unique_ptr<Pxa::DPreset> candidate(livePreset.clone());
    // EQs are copied as items, because their number may differ between the two presets; levels
    // exist on both sides and go over as plain values.
    Pxa::copyItemsByPatterns(&scenarioPreset, candidate.get(), eqAddressPatterns());
    Pxa::copyValuesByPatterns(&scenarioPreset, candidate.get(), levelAddressPatterns());
    // Without a difference in a synchronised value the take-over is skipped and the caller learns
    // that nothing was written.
    if (presetsEqualForSync(*candidate, livePreset))
        return false;
    livePreset.copyFrom(*candidate, true);
    return true;
}

bool isModifiedAgainstBase(const Pxa::DPreset &preset)
{
    // The base preset is kept as a pointer inside the tree's value; a value of another kind or
    // none gives null, which counts as not modified.
    const auto *base = preset.value(Pxa::TIAddr{"context", "base-preset"}).value<Pxa::DPreset *>();
    if (!base)
        return false;
    try {
        // Puts the base's values into a clone and looks whether that altered a synchronised value.
        // If the clone still equals the preset, there was nothing to restore and the preset is
        // unmodified.
        std::unique_ptr<Pxa::DPreset> restored(preset.clone());
        Pup::restoreDefaultValues(*restored, *base);
        return !presetsEqualForSync(*restored, preset);
    } catch (const Pxa::Exception &e) {
        qCWarning(lcScenario).noquote() << "Trying to check dirty state, but device is inconsistent:" << e.message();
    } catch (const std::exception &e) {
        qCWarning(lcScenario).noquote() << "Trying to check dirty state, but device is inconsistent:" << e.what();
    }
    // Reached only after a caught exception: a preset that cannot be compared is reported as
    // modified.
    return true;
}

QString basePresetText(const Pxa::DPreset *preset)
{
    if (!preset)
        return syncCompareTr("UNAVAILABLE");
    const Pxa::TIAddr nameAddress{"context", "base-preset", "device", "name"};
    QString text = preset->exists(nameAddress) ? preset->value(nameAddress).toString()
                                               : syncCompareTr("NO BASE PRESET");
    // Without a base preset the check answers false, so the replacement text gets no asterisk. A
    // modified preset based on "Hall" reads "Hall*".
    if (isModifiedAgainstBase(*preset))
        text += QLatin1Char('*');
    return text;
}

QString channelText(const Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    if (preset.presetTypeId() == completeDevicePresetType) {
        // The name is looked up below the channel's own address; a channel without one gives an
        // empty string, not the routing label.
        const Pxa::TIAddr nameAddress = address.child(QStringLiteral("name"));
        return preset.exists(nameAddress) ? preset.value(nameAddress).toString() : QString();
    }
    return channelLabel(preset, address);
}

} // namespace Orv
} // namespace Pxl
