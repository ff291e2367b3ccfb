/*
 * Repairs a preset from reported errors, given as single records or as grouped findings, by
 * changing its items in place. Both entry points walk their input once, pass each entry by its
 * kind to the matching repair function and return the entries that were treated. Each repair sees
 * the preset as the ones before it left it. A false result from a repair function means that no
 * repair was made, which keeps the entry out of the returned list. Amplifier values and counts
 * come from the characteristic in the preset context; without it, those repairs log a warning and
 * give up.
 */
#include "pxl/rules/presetrepair.h"

#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

const Pxa::TIAddr &characteristicAddr()
{
    static const Pxa::TIAddr address = contextAddr().child(QStringLiteral("amplifier-characteristic"));
    return address;
}

// device/<tag>[index], an item directly below the device.
bool isDeviceChild(const Pxa::TIAddr &address, const QString &tag)
{
    // The size test keeps out deeper items: device/output[0] passes for the tag "output",
    // device/output[0]/delay does not. The index is not looked at.
    return address.size() == 2 && address.at(0).tag == QLatin1String("device") && address.lastTag() == tag;
}

// True only if the item sits directly below the given output and has one of the four tags that
// repairAmplifierItem can set on an output. An item deeper in the output has another parent and
// fails.
bool isOutputAmplifierItem(const Pxa::TIAddr &output, const Pxa::TIAddr &item)
{
    static const QStringList tags{QStringLiteral("impedance"), QStringLiteral("maxw"), QStringLiteral("extgain"),
                                  QStringLiteral("maxv")};
    return isDeviceChild(output, QStringLiteral("output")) && item.parent() == output
           && tags.contains(item.lastTag());
}

// Sets the output count and the outputs' amplifier values after the amplifier.
bool repairOutputStructure(Pxa::DPreset &preset, const Pxa::AmplifierCharacteristic &amplifier)
{
    // The count is set first so that outputs added here already exist when the amplifier values
    // are written.
    setPhysicalOutputCount(preset, amplifier.dacOutputCount());
    if (!amplifier.hasNoPowerMap())
        updateOutputAmplifierData(preset);
    return true;
}

} // namespace

QList<Pxa::ItemGroup> filterExistingAddresses(Pxa::DPreset &preset, const QList<Pxa::ItemGroup> &findings)
{
    QList<Pxa::ItemGroup> fixed;
    for (const Pxa::ItemGroup &finding : findings) {
        const QList<Pxa::TIAddr> addresses(finding.addresses.begin(), finding.addresses.end());
        // An entry without addresses names nothing to repair and is left out of the result.
        if (addresses.isEmpty())
            continue;
        bool repaired = false;
        switch (finding.kind) {
        case Pxa::PresetError::RefusedValue:
        case Pxa::PresetError::OutsideRecommended:
            // A range finding may group several items, and each is brought into range on its own.
            // repairValueRange reports no outcome, so the finding is listed in any case.
            for (const Pxa::TIAddr &address : addresses)
                repairValueRange(preset, address);
            repaired = true;
            break;
        case Pxa::PresetError::RuleBroken:
            repaired = repairRuleError(preset, addresses);
            break;
        case Pxa::PresetError::AmplifierMismatch:
            repaired = repairStructureError(preset, addresses);
            break;
        case Pxa::PresetError::MissingReference:
            repaired = repairMissingReference(preset, addresses);
            break;
        default:
            break;
        }
        if (repaired)
            fixed.append(finding);
    }
    return fixed;
}

// Maps the kind of a finding to a cause, and looks at the addresses only when the kind does not
// settle it. A broken rule naming device/output[0] and then its maxw gives AmplifierMismatch; one
// naming only device/xover-type gives FormatRule. The preset is not needed, so this works before
// or after the repair.
RepairCause repairCause(const Pxa::ItemGroup &finding)
{
    switch (finding.kind) {
    case Pxa::PresetError::RefusedValue:
    case Pxa::PresetError::OutsideRecommended:
        return RepairCause::OutOfRange;
    case Pxa::PresetError::AmplifierMismatch:
        return RepairCause::AmplifierMismatch;
    case Pxa::PresetError::MissingReference:
        return RepairCause::MissingReference;
    default:
        break;
    }
    // The amplifier checks report their findings as broken rules: they name
    // the amplifier characteristic, an output's amplifier item or a hardware
    // output.
    const QList<Pxa::TIAddr> addresses(finding.addresses.begin(), finding.addresses.end());
    if (!addresses.isEmpty()) {
        const Pxa::TIAddr &first = addresses.first();
        // The size test must come before at(1), which needs a second address.
        if (first == characteristicAddr() || isDeviceChild(first, QStringLiteral("hardwareoutput"))
            || (addresses.size() >= 2 && isOutputAmplifierItem(first, addresses.at(1))))
            return RepairCause::AmplifierMismatch;
    }
    return RepairCause::FormatRule;
}

QList<Pxa::PresetError> repairPresetErrors(Pxa::DPreset &preset, const QList<Pxa::PresetError> &errors)
{
    QList<Pxa::PresetError> treated;
    for (const Pxa::PresetError &error : errors) {
        // The range repair below calls first(), which needs a non-empty list.
        if (error.addresses.isEmpty()) {
            qCWarning(lcRules) << "Preset error of code" << error.code << "names no item; not repaired";
            continue;
        }
        switch (error.code) {
        // Only the first address of a record is brought into range, unlike in
        // filterExistingAddresses, which treats all addresses of a group. OutsideRecommended has
        // no case here, so such records are neither changed nor returned.
        case Pxa::PresetError::RefusedValue:
            repairValueRange(preset, error.addresses.first());
            treated.append(error);
            break;
        case Pxa::PresetError::RuleBroken:
            if (repairRuleError(preset, error.addresses))
                treated.append(error);
            break;
        case Pxa::PresetError::AmplifierMismatch:
            if (repairStructureError(preset, error.addresses))
                treated.append(error);
            break;
        case Pxa::PresetError::MissingReference:
            if (repairMissingReference(preset, error.addresses))
                treated.append(error);
            break;
        default:
            break;
        }
    }
    return treated;
}

// Clamps a value to the limits in its item description: with a maximum of 20, a value of 25
// becomes 20. The description is looked up by the last tag alone, so items with the same tag share
// their limits whatever their index. A value equal to a limit is left as it is.
void repairValueRange(Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    const Pxa::TreeItemDescription *description = preset.itemDescription(address.lastTag());
    const double value = preset.value(address).toDouble();
    if (description && value > description->maximum) {
        qCWarning(lcRules) << "Value" << address.toString() << "to high:" << value << ", max ="
                              << description->maximum << ". Repairing.";
        preset.setValue(address, description->maximum);
    } else if (description && value < description->minimum) {
        qCWarning(lcRules) << "Value" << address.toString() << "to low:" << value << ", min ="
                              << description->minimum << ". Repairing.";
        preset.setValue(address, description->minimum);
    } else {
        qCWarning(lcRules) << "Despite error report," << address.toString() << "=" << value
                              << "is in proper range";
    }
}

// Tries the known rules one after another and stops at the first that fits, so the order of the
// tests decides which repair runs. Most tests look at the first address, which tells what kind of
// rule was broken; false means that no rule fitted or that the repair was not possible.
bool repairRuleError(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses)
{
    if (addresses.isEmpty())
        return false;
    const Pxa::TIAddr &first = addresses.first();

    const Pxa::TIAddr xoverType{"device", "xover-type"};
    // This address counts at any position in the list and is tested before the rules that go by
    // the first address.
    if (addresses.contains(xoverType)) {
        preset.setValue(xoverType, preset.itemDescription(QStringLiteral("xover-type"))->defaultValue());
        return true;
    }

    if (first == characteristicAddr()) {
        if (addresses.size() < 2) {
            qCWarning(lcRules) << "Amplifier error names no item; not repaired";
            return false;
        }
        // Here the first address only names the amplifier; the item to repair is the second.
        return repairAmplifierItem(preset, addresses.at(1));
    }
    // The amplifier checks name an output and its item, or a hardware output.
    if (addresses.size() >= 2 && isOutputAmplifierItem(first, addresses.at(1)))
        return repairAmplifierItem(preset, addresses.at(1));
    if (isDeviceChild(first, QStringLiteral("hardwareoutput")))
        return repairAmplifierItem(preset, first);

    if (first == availableInputsAddr()) {
        if (addresses.size() < 2) {
            qCWarning(lcRules) << "Input error names no item; not repaired";
            return false;
        }
        // A value that is not offered is replaced by the first available type: with 1 and 3
        // available, 2 becomes 1, while 3 is kept and reported as not repaired. A missing item is
        // read as 0.
        const QList<int> available = availableInputs(preset);
        const int value = intValueAtOr(preset, addresses.at(1), 0);
        if (available.isEmpty()) {
            qCWarning(lcRules) << "No available inputs for" << addresses.at(1).toString() << ":" << value
                                  << "; not repaired";
            return false;
        }
        if (available.contains(value)) {
            qCWarning(lcRules) << "Seemingly false positive for" << addresses.at(1).toString() << ":" << value;
            return false;
        }
        preset.setValue(addresses.at(1), available.first());
        return true;
    }

    // The output's delay belongs either before or after the FIR filter, never in both places. A
    // delay of 120 gives pre 120 and post 0 with the filter active, and pre 0 and post 120 without
    // it. The delay item itself keeps its value.
    if (first.lastTag() == QLatin1String("delay")) {
        const Pxa::TIAddr output = first.parent();
        const bool firActive =
            preset.value(output.child(QStringLiteral("crossover-fir")).child(QStringLiteral("active"))).toBool();
        const int delay = preset.value(first).toInt();
        Pxa::TreeItem *preFirDelay = preset.item(output.child(QStringLiteral("pre-fir-delay")));
        Pxa::TreeItem *postFirDelay = preset.item(output.child(QStringLiteral("post-fir-delay")));
        preFirDelay->setValue(firActive ? delay : 0);
        postFirDelay->setValue(firActive ? 0 : delay);
        return true;
    }

    // This takes the lock item itself. Its flags, such as frequency-locked, have another last tag
    // and are handled by the loop below.
    if (first.lastTag() == QLatin1String("xover-lock")) {
        reapplyOutputRules(preset);
        return true;
    }

    // Clears the first lock flag found among the addresses and ends there; further flags in the
    // same list keep their values.
    for (const Pxa::TIAddr &address : addresses) {
        if (lockPatterns().matches(address)) {
            preset.setValue(address, false);
            return true;
        }
    }

    if ((first.lastTag() == QLatin1String("is-special") && first.parent().lastTag() == QLatin1String("output"))
        || first.lastTag() == QLatin1String("limiter-type")) {
        // Writes back the value the item already holds, so any effect comes from the act of
        // setting it, not from a new value.
        preset.setValue(first, preset.value(first));
        return true;
    }
    return false;
}

// Sets one amplifier-dependent item to what the amplifier characteristic says. The address must
// name a hardware output or an item within an output, since the amplifier's data is looked up by
// output number.
bool repairAmplifierItem(Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    const Pxa::AmplifierCharacteristic *amplifier = amplifierCharacteristic(preset);
    if (!amplifier) {
        qCWarning(lcRules) << "Cannot repair" << address.toString()
                              << ": no amplifier characteristic in the preset context";
        return false;
    }
    const QString tag = address.lastTag();
    // Must come before the output number is worked out, because a hardware output's address has no
    // "output" part and would be refused there.
    if (tag == QLatin1String("hardwareoutput")) {
        adaptHardwareOutputs(preset);
        return true;
    }

    // Amplifier outputs are counted without the leading virtual ones. With 2 of those and 4
    // amplifier outputs, output[3] gives 1, output[1] gives -1 and output[6] gives 4; the last two
    // are virtual to the amplifier and are refused below.
    const int n = address.indexOfTag(QStringLiteral("output")) - leadingVirtualOutputCount(preset);
    if (!address.containsTag(QStringLiteral("output")) || n < 0 || n >= amplifier->dacOutputCount()) {
        qCWarning(lcRules) << "Cannot repair" << address.toString() << ": the amplifier has"
                              << amplifier->dacOutputCount() << "outputs";
        return false;
    }

    if (tag == QLatin1String("impedance")) {
        const Pxa::TreeItem *item = preset.item(address);
        const double impedance = item->value().toDouble();
        const double minimum = amplifier->minimumImpedance(n);
        // Impedance is only ever raised: with a minimum of 4, a value of 2 becomes 4, while 4 or 8
        // stays and counts as not repaired.
        if (minimum > impedance) {
            setOutputAmplifierValue(preset, address.parent(), tag, minimum);
            return true;
        }
        qCWarning(lcRules) << "Got an error report about" << address.toString()
                              << ", but it seems to be fine:" << impedance << ">" << minimum;
        return false;
    }
    if (tag == QLatin1String("maxw")) {
        // The power limit is looked up in the power map, so it can't be worked out without one.
        // The gain and voltage below don't have this condition.
        if (amplifier->hasNoPowerMap()) {
            qCWarning(lcRules) << "Cannot repair" << address.toString() << ": the amplifier has no power map";
            return false;
        }
        // The limit depends on the impedance the output holds now, so an impedance repaired
        // earlier in the same run is taken into account.
        const double impedance = preset.value(address.parent().child(QStringLiteral("impedance"))).toDouble();
        setOutputAmplifierValue(preset, address.parent(), tag, amplifier->maxPowerAtImpedance(n, impedance));
        return true;
    }
    if (tag == QLatin1String("extgain")) {
        setOutputAmplifierValue(preset, address.parent(), tag, amplifier->amplifierGainDb(n));
        return true;
    }
    if (tag == QLatin1String("maxv")) {
        setOutputAmplifierValue(preset, address.parent(), tag, amplifier->maxOutputVoltage(n));
        return true;
    }
    return false;
}

bool repairStructureError(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses)
{
    if (addresses.isEmpty())
        return false;
    if (addresses.contains(Pxa::TIAddr{"device", "xover-lock"})) {
        // Sets the output count to the number already there, so no output is added or removed;
        // what this does for the locks comes from setChildCount itself.
        preset.setChildCount(Pxa::TIAddr{"device"}, QStringLiteral("output"), outputCount(preset));
        return true;
    }

    // The item that does not fit: named after the amplifier characteristic, or
    // named alone by the amplifier checks.
    const Pxa::TIAddr &first = addresses.first();
    Pxa::TIAddr item;
    if (first == characteristicAddr()) {
        if (addresses.size() < 2) {
            qCWarning(lcRules) << "Cannot repair the structure: no amplifier characteristic in the preset context";
            return false;
        }
        item = addresses.at(1);
    } else if (isDeviceChild(first, QStringLiteral("output"))
               || isDeviceChild(first, QStringLiteral("hardwareoutput"))) {
        item = first;
    } else {
        // The device alone names no part that could be adapted, so this case is only logged.
        if (first == Pxa::TIAddr{"device"})
            qCWarning(lcRules) << "Cannot repair" << first.toString()
                                  << ": the amplifier belongs to another preset type";
        return false;
    }

    const Pxa::AmplifierCharacteristic *amplifier = amplifierCharacteristic(preset);
    if (!amplifier) {
        qCWarning(lcRules) << "Cannot repair" << item.toString()
                              << ": no amplifier characteristic in the preset context";
        return false;
    }
    // The whole output layout is fitted to the amplifier, whichever output was named.
    if (item.lastTag() == QLatin1String("output"))
        return repairOutputStructure(preset, *amplifier);
    if (item.lastTag() == QLatin1String("hardwareoutput")) {
        adaptHardwareOutputs(preset);
        return true;
    }
    return false;
}

// Handles measurement references only: the first measurement-id in the list is set to 0, the flat
// measurement. A list without one gives false.
bool repairMissingReference(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses)
{
    for (const Pxa::TIAddr &address : addresses) {
        if (address.lastTag() == QLatin1String("measurement-id")) {
            qCWarning(lcRules) << "Preset pointed to non-existing measurement. Setting to Flat.";
            preset.setValue(address, 0);
            return true;
        }
    }
    return false;
}

int intValueAtOr(const Pxa::DPreset &preset, const Pxa::TIAddr &address, int defaultValue)
{
    // Checking existence first keeps a missing item apart from one that holds 0.
    return preset.exists(address) ? preset.value(address).toInt() : defaultValue;
}

} // namespace Pxl
