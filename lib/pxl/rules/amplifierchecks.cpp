/*
 * Compares a developer preset with the amplifier in its context and collects the differences as
 * errors. Without an amplifier, or when the device type does not match the preset type, it returns
 * at once, because the later comparisons would have no basis. Otherwise the hardware outputs are
 * checked first, then the number of physical outputs, then the values of the physical outputs, and
 * the errors gather in one shared list. The preset itself is not changed.
 */
#include "pxl/rules/amplifierchecks.h"

#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/devicetypes.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

void checkHardwareOutputs(const Pxa::DPreset &preset, const Pxa::AmplifierCharacteristic &amplifier,
                          QList<Pxa::PresetError> &errors)
{
    const Pxa::TIAddr hardwareOutputs{"device", "hardwareoutput"};
    const HardwareOutputMap expected = amplifier.hardwareOutputMap();
    // An amplifier without a prescribed map is judged by the number of hardware outputs alone, and
    // that just where the schema allows them.
    if (expected.isEmpty()) {
        const Pxa::PresetDescription *description = preset.description();
        if (!description->isAddressAllowed(hardwareOutputs))
            return;
        // The schema may allow fewer outputs than the amplifier: limits of 16 and 8 ask for
        // exactly 8.
        const int limit = qMin(amplifier.outputCountLimit(),
                               description->maxChildCount(QStringLiteral("device"), QStringLiteral("hardwareoutput")));
        if (preset.childCount(Pxa::TIAddr{"device"}, QStringLiteral("hardwareoutput")) != limit)
            errors.append(Pxa::PresetError(Pxa::PresetError::AmplifierMismatch, {hardwareOutputs}));
        return;
    }

    const QVector<int> outputMaps =
        intValuesAt(preset, Pxa::makeAddressPatternList({"device", "hardwareoutput", Pxa::AnyIndex, "output-map"}));
    const QList<Pxa::TreeItem *> inversions = preset.itemsMatching(
        Pxa::makeAddressPatternList({"device", "hardwareoutput", Pxa::AnyIndex, "phase-inversion"}));
    // Equal sizes are a precondition for the loop below, which uses one index for three lists.
    if (outputMaps.size() != expected.size() || inversions.size() != expected.size()) {
        errors.append(Pxa::PresetError(Pxa::PresetError::AmplifierMismatch, {hardwareOutputs}));
        return;
    }
    for (int k = 0; k < expected.size(); ++k) {
        if (outputMaps.at(k) != expected.at(k).first || inversions.at(k)->value().toBool() != expected.at(k).second)
            errors.append(Pxa::PresetError(Pxa::PresetError::RuleBroken, {hardwareOutputs.withLastIndex(k)}));
    }
}

// k counts the amplifier's outputs and o the preset's; with two leading virtual outputs, k = 0
// goes with o = 2. A deviation is reported with the output and the child that deviates.
void checkPhysicalOutput(const Pxa::DPreset &preset, const Pxa::AmplifierCharacteristic &amplifier, int k,
                         int o, QList<Pxa::PresetError> &errors)
{
    const Pxa::TIAddr output = outputAddr(o);
    const Pxa::TreeItem *x = preset.item(output);
    const auto mismatch = [&](const char *tag) {
        errors.append(Pxa::PresetError(Pxa::PresetError::RuleBroken,
                                       {output, output.child(QString::fromLatin1(tag))}));
    };

    const double impedance = x->childValue(QStringLiteral("impedance")).toDouble();
    if (!amplifier.hasNoPowerMap()) {
        if (impedance < amplifier.minimumImpedance(k))
            mismatch("impedance");
        // maxw may be absent, and its expected value depends on the preset's own impedance, even
        // one just reported as too low.
        const Pxa::TreeItem *maxw = x->findChild(QStringLiteral("maxw"));
        if (maxw && !maxw->valueEquals(amplifier.maxPowerAtImpedance(k, impedance)))
            mismatch("maxw");
        if (!x->child(QStringLiteral("extgain"))->valueEquals(amplifier.amplifierGainDb(k)))
            mismatch("extgain");
    }
    const Pxa::TreeItem *maxv = x->findChild(QStringLiteral("maxv"));
    if (!amplifier.hasNoDacOutputs() && maxv && !maxv->valueEquals(amplifier.maxOutputVoltage(k)))
        mismatch("maxv");
}

} // namespace

QList<Pxa::PresetError> amplifierErrors(const Pxa::DPreset &preset)
{
    const Pxa::AmplifierCharacteristic *amplifier = amplifierCharacteristic(preset);
    // Without an amplifier nothing can be compared: the preset does not fit one.
    if (!amplifier)
        return {Pxa::PresetError(Pxa::PresetError::AmplifierMismatch,
                                 {contextAddr().child(QStringLiteral("amplifier-characteristic"))})};

    if (presetTypeIdForDeviceType(amplifier->hardwareId()) != preset.presetTypeId())
        return {Pxa::PresetError(Pxa::PresetError::AmplifierMismatch, {Pxa::TIAddr{"device"}})};

    QList<Pxa::PresetError> errors;
    checkHardwareOutputs(preset, *amplifier, errors);

    const int physicalOutputs = physicalOutputCount(preset);
    const int dacOutputs = amplifier->dacOutputCount();
    if (physicalOutputs != dacOutputs && !amplifier->hasNoDacOutputs()) {
        // With 8 DAC outputs and 4 physical ones a flagged amplifier passes, others get an error,
        // and the outputs are compared in both cases. With 4 DAC outputs and 8 physical ones the
        // error is added and the check ends.
        if (!amplifier->isFlaggedId() || dacOutputs < physicalOutputs)
            errors.append(Pxa::PresetError(Pxa::PresetError::AmplifierMismatch, {outputAddr(0)}));
        // No DAC output beyond the table is asked for.
        if (dacOutputs < physicalOutputs)
            return errors;
    }

    const int leading = leadingVirtualOutputCount(preset);
    for (int k = 0; k < physicalOutputs; ++k)
        checkPhysicalOutput(preset, *amplifier, k, leading + k, errors);
    return errors;
}

} // namespace Pxl
