/*
 * Tests whether the outputs of a preset agree with its stored crossover type, and rewrites the
 * outputs to fit a newly chosen type. Both directions deal with the same state: the crossover FIR
 * of each output, its filters and configurable IIRs, and the two device-wide locks. The rewrite
 * runs in two passes, first looking up the items it depends on, then writing output by output. The
 * remaining functions set algorithm ids back to 0 and decide which changed addresses invalidate a
 * FIR.
 */
#include "pxl/rules/xoverrules.h"

#include <QDebug>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

// These numbers are the values held in device/xover-type. They must stay contiguous, because
// isKnownXoverType tests only the two ends of the range.
enum XoverType { Off = 0, FirPlain = 1, FirCompensated = 2, Iir = 3, Custom = 4 };

const QString crossoverFirTag = QStringLiteral("crossover-fir");
const QString filterTag = QStringLiteral("filter");
const QString activeTag = QStringLiteral("active");
const QString iirsConfigurableTag = QStringLiteral("iirs-configurable");
const int automaticWindowing = 1;
const int computedAlgorithm = 3;
const int keptAlgorithm = 254;

bool isKnownXoverType(int type)
{
    return type >= Off && type <= Custom;
}

bool hasIirsConfigurableSet(const Pxa::TreeItem *output)
{
    // An output without this item counts as not configurable.
    const Pxa::TreeItem *flag = output->findChild(iirsConfigurableTag);
    return flag && flag->value().toBool();
}

bool firstCrossoverFirActive(const Pxa::TreeItem *output)
{
    return output->child(crossoverFirTag)->childValue(activeTag).toBool();
}

// The FIR types: the crossover FIR on, windowed automatically, the speaker
// compensated as asked, both device locks on, no IIR filter and no configurable IIRs.
bool outputFitsFirType(const Pxa::DPreset &preset, const Pxa::TreeItem *output, bool equalize)
{
    const Pxa::TreeItem *fir = output->child(crossoverFirTag);
    // The order matters: irWindowingOf throws for an index outside 0..2, and it is reached only
    // when the FIR is active.
    return fir->childValue(activeTag).toBool() && irWindowingOf(fir, 0) == automaticWindowing
        && fir->childValue(QStringLiteral("equalize-measurement")).toBool() == equalize
        && preset.value(Pxa::TIAddr{"device", "delay-locked"}).toBool()
        && preset.value(Pxa::TIAddr{"device", "spl-locked"}).toBool() && !hasIirsConfigurableSet(output)
        && Pxa::allInactive(output->children(filterTag));
}

void switchFiltersOff(const Pxa::TreeItem *output)
{
    // Filters without an active item are passed over. The flag is written on the item itself, not
    // through DPreset::setValue, which would run the rules of the written item.
    for (const Pxa::TreeItem *filter : output->children(filterTag)) {
        if (Pxa::TreeItem *active = filter->findChild(activeTag))
            active->setValue(false);
    }
}

} // namespace

bool xoverTypeConsistent(const Pxa::DPreset &preset)
{
    const int type = preset.value(Pxa::TIAddr{"device", "xover-type"}).toInt();
    if (!isKnownXoverType(type)) {
        qCCritical(lcRules) << "Unknown xoverType" << type;
        return false;
    }
    // With no outputs the loops below find nothing to object to, so a known type is then
    // consistent.
    const QList<Pxa::TreeItem *> outputs = preset.deviceItem()->children(QStringLiteral("output"));
    switch (type) {
    case Off:
        for (const Pxa::TreeItem *output : outputs) {
            if (firstCrossoverFirActive(output) || hasIirsConfigurableSet(output)
                || !Pxa::allInactive(output->children(filterTag)))
                return false;
        }
        return true;
    case FirPlain:
    case FirCompensated:
        for (const Pxa::TreeItem *output : outputs) {
            // The two FIR types differ only in equalize-measurement, which must be off for
            // FirPlain and on for FirCompensated.
            if (!outputFitsFirType(preset, output, type == FirCompensated))
                return false;
        }
        return true;
    // Only the crossover FIR is tested; active filters and configurable IIRs are both allowed with
    // this type.
    case Iir:
        for (const Pxa::TreeItem *output : outputs) {
            if (firstCrossoverFirActive(output))
                return false;
        }
        return true;
    // Custom sets no conditions; unknown types were turned away above.
    default:
        return true;
    }
}

int irWindowingOf(const Pxa::TreeItem *crossoverFir, int childIndex)
{
    const QString tag = QStringLiteral("ir-windowing");
    const int value = crossoverFir->childValue(tag, childIndex).toInt();
    if (value < 0 || value > 2)
        throw Pxa::TreeItemDataOutOfRange(value, tag);
    return value;
}

void resetFirAlgorithm(Pxa::DPreset &preset, int output, bool forced)
{
    // A missing algorithm item is ignored. Unforced, only id 3 becomes 0 and, for example, 254
    // stays; forced, whatever id is there becomes 0.
    Pxa::TreeItem *algorithm =
        preset.findItem(Pxa::TIAddr{outputAddr(output), crossoverFirTag, "algorithm-id"});
    if (algorithm && (forced || algorithm->value().toInt() == computedAlgorithm))
        algorithm->setValue(0);
}

void resetComputedFirAlgorithms(Pxa::DPreset &preset)
{
    static const Pxa::TIBA algorithms =
        Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/crossover-fir/algorithm-id"));
    for (Pxa::TreeItem *algorithm : preset.itemsMatching(algorithms)) {
        if (algorithm->value().toInt() == computedAlgorithm)
            algorithm->setValue(0);
    }
}

bool invalidatesFir(const Pxa::TIAddr &address)
{
    // Within a crossover FIR, everything but the algorithm id counts:
    // device/output[1]/crossover-fir/target-spl gives true, the algorithm-id beside it false.
    // Elsewhere only the four tags below count.
    const QString tag = address.lastTag();
    if (address.containsTag(crossoverFirTag))
        return tag != QLatin1String("algorithm-id");
    return tag == QLatin1String("pre-fir-delay") || tag == QLatin1String("measurement-id")
        || tag == QLatin1String("extgain") || tag == QLatin1String("maxv");
}

void DeveloperPresetDescription::adaptToXoverType(Pxa::DPreset &preset, int xoverType)
{
    if (!isKnownXoverType(xoverType)) {
        qCCritical(lcRules) << "Unknown xoverType" << xoverType;
        return;
    }
    // Custom leaves the outputs as they are.
    if (xoverType == Custom)
        return;

    // Every item the type writes is looked up before the first write, so that a
    // preset that lacks one is refused unchanged.
    const bool fir = xoverType == FirPlain || xoverType == FirCompensated;
    const int outputs = outputCount(preset);
    for (int i = 0; i < outputs; ++i) {
        // The results are dropped because the lookup itself is the test. The active items of the
        // filters are not part of it, since switchFiltersOff copes with their absence.
        const Pxa::TreeItem *crossoverFir = preset.item(outputAddr(i).child(crossoverFirTag));
        crossoverFir->child(activeTag);
        if (fir) {
            crossoverFir->child(QStringLiteral("ir-windowing"));
            crossoverFir->child(QStringLiteral("equalize-measurement"));
            crossoverFir->child(QStringLiteral("algorithm-id"));
            crossoverFir->child(QStringLiteral("target-spl"));
            crossoverFir->child(QStringLiteral("target-delay"));
        }
    }
    const Pxa::TIAddr splLocked{"device", "spl-locked"};
    const Pxa::TIAddr delayLocked{"device", "delay-locked"};
    // Without outputs the write loop never reaches the locks, so they are not required then.
    if (fir && outputs > 0) {
        preset.item(splLocked);
        preset.item(delayLocked);
    }
    static const Pxa::TIBA targetSpls =
        Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/crossover-fir/target-spl"));
    static const Pxa::TIBA targetDelays =
        Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/crossover-fir/target-delay"));

    // The writes through the preset run the rules of the items written, which may
    // touch other items; every item is therefore looked up again where it is used.
    for (int i = 0; i < outputs; ++i) {
        const Pxa::TIAddr output = outputAddr(i);
        const Pxa::TIAddr crossoverFir = output.child(crossoverFirTag);
        const Pxa::TIAddr active = crossoverFir.child(activeTag);
        switch (xoverType) {
        case Off:
            preset.setValue(active, false);
            Pxa::trySetValue(&preset, output.child(iirsConfigurableTag), false);
            switchFiltersOff(preset.item(output));
            break;
        case FirPlain:
        case FirCompensated: {
            preset.setValue(active, true);
            Pxa::trySetValue(&preset, output.child(iirsConfigurableTag), false);
            switchFiltersOff(preset.item(output));
            // Fetched only after the writes through the preset above, which may have touched other
            // items.
            Pxa::TreeItem *x = preset.item(crossoverFir);
            x->child(QStringLiteral("ir-windowing"))->setValue(automaticWindowing);
            x->child(QStringLiteral("equalize-measurement"))->setValue(xoverType == FirCompensated);
            // The locks are set on the items directly. Copying the targets of output 0 to all
            // outputs below is what makes the values tied by the locks equal, so the locks hold.
            preset.item(splLocked)->setValue(true);
            preset.item(delayLocked)->setValue(true);
            const Pxa::TreeItem *first = preset.item(outputAddr(0).child(crossoverFirTag));
            preset.setValueMatching(targetSpls, first->childValue(QStringLiteral("target-spl")));
            preset.setValueMatching(targetDelays, first->childValue(QStringLiteral("target-delay")));
            // Id 254 needs the forced reset, as an unforced one acts on id 3 only. An id of 3 is
            // not changed by this step.
            if (x->childValue(QStringLiteral("algorithm-id")).toInt() == keptAlgorithm)
                resetFirAlgorithm(preset, i, true);
            break;
        }
        // Filters and configurable IIRs keep their state, matching what xoverTypeConsistent
        // accepts for this type.
        case Iir:
            preset.setValue(active, false);
            break;
        default:
            break;
        }
    }
}

} // namespace Pxl
