/*
 * Applies the rules that tie a preset's items together when a value is written, errors are
 * collected or a recommended range is asked for. setValue is the main path: it refuses bad values
 * first, adapts dependent items, lets the locks carry the change over, stores the item through
 * writeItem and then runs the follow-up rules on the new state. presetErrors checks a whole preset
 * without writing to it. recommendedRange narrows the base class's range with targetDelayRange and
 * the partial delays, and rangeDependents names items whose range moves with a write.
 */
#include "pxl/rules/developerpresetdescription.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/childspec.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/rules/amplifierchecks.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/rules/delayrules.h"
#include "pxl/rules/filterrules.h"
#include "pxl/rules/inputtyperules.h"
#include "pxl/rules/limiterrules.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/rules/systemids.h"
#include "pxl/rules/xoverlocks.h"
#include "pxl/rules/xoverrules.h"

namespace Pxl {

namespace {

const Pxa::TIAddr &developerPresetDescriptionDeviceAddr()
{
    static const Pxa::TIAddr address{"device"};
    return address;
}

// The tag of the address's parent, empty for an address of one part.
QString parentTag(const Pxa::TIAddr &address)
{
    return address.size() >= 2 ? address.at(address.size() - 2).tag : QString();
}

bool developerPresetDescriptionBoolAt(const Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    return preset.exists(address) && preset.value(address).toBool();
}

// Equal within a relative 1e-12.
bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= qMin(std::abs(a), std::abs(b));
}

// Taps and delays are even: an odd value becomes the next even one.
QVariant evenWhereRequired(const QString &tag, const QVariant &value)
{
    if (tag != QLatin1String("taps") && tag != QLatin1String("delay"))
        return value;
    // 1023 becomes 1024. A value that does not convert to an integer is returned as it is and left
    // to the item's own check. The tag has to match exactly, so the pre-FIR and post-FIR delays
    // may be odd.
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number % 2 == 0)
        return value;
    return number + 1;
}

// Refuses a value before any rule runs on it, so that a refused write leaves the
// preset as it was. Throws ChildNotFoundError for a missing item.
void requireAccepted(const Pxa::DPreset &preset, const Pxa::TIAddr &address, const QVariant &value)
{
    const Pxa::TreeItem *node = preset.item(address);
    if (!node->description()->acceptsWrite(value))
        throw Pxa::IllegalItemData(value, address.lastTag());
}

// The two output-map values of a crossover lock when both name existing outputs.
bool lockMapsEqualOutputs(const Pxa::TreeItem *lock, int outputs)
{
    const Pxa::TreeItem *a = lock->findChild(QStringLiteral("output-map"), 0);
    const Pxa::TreeItem *b = lock->findChild(QStringLiteral("output-map"), 1);
    if (!a || !b)
        return false;
    const int first = a->value().toInt();
    const int second = b->value().toInt();
    // True for one and the same existing output, such as 2 and 2 of four outputs; two entries of
    // -1 do not count.
    return first == second && first >= 0 && first < outputs;
}

} // namespace

DeveloperPresetDescription::DeveloperPresetDescription()
    : Pxa::PresetDescription(nullptr)
{
}

DeveloperPresetDescription::~DeveloperPresetDescription() = default;

// The steps depend on their order: those before the store get the new value as an argument because
// the item still holds the old one, and those after it can read it back from the preset. Returns
// whether the latencies, a lock or the item itself changed; what the follow-up steps 5 to 7 write
// is not counted.
bool DeveloperPresetDescription::setValue(Pxa::DPreset &preset, const Pxa::TIAddr &address,
                                          const QVariant &value)
{
    const QString tag = address.lastTag();
    requireAccepted(preset, address, evenWhereRequired(tag, value));

    const int out = address.indexOfTag(QStringLiteral("output"));
    const Pxa::TIAddr outAddress = out >= 0 ? outputAddr(out) : Pxa::TIAddr();
    bool changed = false;

    // 1. What has to follow the new value before it is stored.
    if (tag == QLatin1String("limiter-type")) {
        adaptOutputToLimiterType(preset, address.parent(), value.toInt());
    } else if (tag == QLatin1String("xover-type")) {
        adaptToXoverType(preset, value.toInt());
    } else if (tag == QLatin1String("inputtype")) {
        const int inputType = value.toInt();
        rebuildInputsFromOutputTypes(preset, address, inputType);
        rebuildLocksForTypeChange(preset, address, inputType);
        releaseBrokenLocks(preset);
    } else if (tag == QLatin1String("samplerate")) {
        const double newRate = value.toDouble();
        const int oldRate = preset.value(address).toInt();
        // Going from 48000 to 96000 gives a ratio of 2. An old rate of 0 has no ratio, so the
        // delays stay as they are. A refused rescaling throws out of setValue before the rate or a
        // delay is written.
        if (oldRate != 0 && !nearlyEqual(newRate, oldRate))
            rescaleDelaysForSampleRate(preset, newRate / oldRate);
    } else if (tag == QLatin1String("fir-latency")) {
        static const Pxa::TIBA latencies =
            Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/fir-latency"));
        // All outputs share one latency, which presetErrors checks against the first output's. The
        // call stands before the || so that it runs for every node even once changed is true.
        for (Pxa::TreeItem *node : preset.itemsMatching(latencies))
            changed = node->setValue(value) || changed;
    }

    // 2. The lock flags carry the change over to the items they tie together.
    for (const Pxa::TIAddr &lock : preset.addressesMatching(lockPatterns())) {
        // The reset covers the whole preset and not just the addressed output, because a lock
        // changes tied items elsewhere.
        if (applyLock(preset, address, lock, value)) {
            resetComputedFirAlgorithms(preset);
            changed = true;
        }
    }

    // 3. The item itself.
    changed = writeItem(preset, address, value) || changed;

    // 4. A changed parameter makes computed FIRs out of date.
    if (changed) {
        // The first group concerns more than one output and resets the computed FIRs of the
        // preset; the other two cases touch just the output in the address. An unchanged value
        // resets nothing, so writing the same value again keeps a finished design.
        if (tag == QLatin1String("measurement-mic-distance") || tag == QLatin1String("xover-type")
            || tag == QLatin1String("overlap-active") || tag == QLatin1String("overlap-ratio")) {
            resetComputedFirAlgorithms(preset);
        } else if (out >= 0 && tag == QLatin1String("active")
                   && parentTag(address) == QLatin1String("crossover-fir")) {
            resetFirAlgorithm(preset, out, true);
        } else if (out >= 0 && invalidatesFir(address)) {
            resetFirAlgorithm(preset, out, false);
        }
    }

    // 5. Automatic pre-delay.
    if (developerPresetDescriptionBoolAt(preset, developerPresetDescriptionDeviceAddr().child(QStringLiteral("auto-pre-delay")))) {
        // The flag is read after the store, so switching it on works out the pre-delays at once.
        // The calculation reads taps, rate and target from the preset too and would use old values
        // if it ran before step 3.
        if (affectsAllPreDelays(address)) {
            const int outputs = outputCount(preset);
            for (int i = 0; i < outputs; ++i)
                applyAutoPreDelay(preset, i);
        } else if (out >= 0
                   && (tag == QLatin1String("measurement-id")
                       || (address.containsTag(QStringLiteral("crossover-fir"))
                           && (tag == QLatin1String("taps") || tag == QLatin1String("active"))))) {
            applyAutoPreDelay(preset, out);
        }
    }

    // 6. Filter orders and the configurability flags.
    const Pxa::TIAddr parent = address.parent();
    // Order and max-order follow each other: a written order is handed to raiseMaxOrder, while a
    // max-order set below the order of a special filter lowers the order. With order 6, a
    // max-order of 4 writes order 4.
    if (tag == QLatin1String("order")
        || (tag == QLatin1String("is-special") && parentTag(address) == QLatin1String("filter"))) {
        const Pxa::TIAddr order = parent.child(QStringLiteral("order"));
        if (preset.exists(order))
            raiseMaxOrder(preset, parent, preset.value(order).toInt());
    } else if (tag == QLatin1String("max-order")) {
        const Pxa::TIAddr order = parent.child(QStringLiteral("order"));
        const int maxOrder = value.toInt();
        if (developerPresetDescriptionBoolAt(preset, parent.child(QStringLiteral("is-special"))) && preset.exists(order)
            && preset.value(order).toInt() > maxOrder)
            preset.setValue(order, maxOrder);
    } else if (out >= 0 && tag == QLatin1String("active")
               && parentTag(address) == QLatin1String("crossover-fir")) {
        // Comes after step 5, which skips an output whose FIR is inactive, so the 0 written here
        // is not replaced by an automatic pre-delay.
        if (!value.toBool())
            Pxa::trySetValue(&preset, outAddress.child(QStringLiteral("pre-fir-delay")), 0);
    } else if (out >= 0 && tag == QLatin1String("is-special")
               && parentTag(address) == QLatin1String("output")) {
        // An output that is not special must not have configurable IIRs; presetErrors reports that
        // pair. Setting is-special to true switches neither flag on.
        if (!value.toBool()) {
            Pxa::trySetValue(&preset, outAddress.child(QStringLiteral("iirs-configurable")), false);
            Pxa::trySetValue(&preset, outAddress.child(QStringLiteral("limiter-configurable")), false);
        }
    } else if (out >= 0 && tag == QLatin1String("iirs-configurable")) {
        // An index of -1 stands for every eq and filter of the output, so their flags take the
        // same value, true or false.
        const Pxa::TIBA flags{outAddress.child(QStringLiteral("eq"), -1).child(QStringLiteral("is-special")),
                              outAddress.child(QStringLiteral("filter"), -1).child(QStringLiteral("is-special"))};
        Pxa::setValueAtPatterns(&preset, flags, value.toBool());
    }

    // 7. The output's delay is the sum of its two partial delays.
    if (out >= 0 && (tag == QLatin1String("pre-fir-delay") || tag == QLatin1String("post-fir-delay")))
        updateDelaySum(preset, out);

    return changed;
}

void DeveloperPresetDescription::setChildCount(Pxa::DPreset &preset, const Pxa::TIAddr &parentAddress,
                                               const QString &tag, int n)
{
    if (tag == QLatin1String("output")
        && !isAddressAllowed(Pxa::TIAddr{"device", "input", 0, "inputtype"})) {
        // Without input types every output counts as fed by one input type. A
        // count that the schema refuses is refused below before anything changes.
        const Pxa::ChildSpec spec = preset.item(parentAddress)->description()->childSpec(tag);
        // For n = 3 the vector is {0, 0, 0}, one input type for each output to come. The locks are
        // rebuilt before the base class changes the count.
        if (n >= spec.minCount && n <= spec.maxCount)
            rebuildXoverLocks(preset, QVector<int>(n, 0));
    }
    Pxa::PresetDescription::setChildCount(preset, parentAddress, tag, n);
}

// Only reads the preset and goes on after a finding, so one call gathers the results of all the
// checks. Several of them cover states that setValue keeps up, since values written directly on an
// item do not pass through its rules.
QList<Pxa::PresetError> DeveloperPresetDescription::presetErrors(const Pxa::DPreset &preset) const
{
    using Pxa::PresetError;
    QList<PresetError> errors = Pxa::PresetDescription::presetErrors(preset);

    const Pxa::TIAddr xoverType = developerPresetDescriptionDeviceAddr().child(QStringLiteral("xover-type"));
    if (preset.exists(xoverType) && !xoverTypeConsistent(preset))
        errors.append(PresetError(PresetError::RuleBroken, {xoverType}));

    const Pxa::TIAddr meta = developerPresetDescriptionDeviceAddr().child(QStringLiteral("speaker-meta"));
    if (preset.exists(meta)) {
        static const struct
        {
            const char *tag;
            SystemIdKind kind;
        } ids[] = {{"product-line-id", SystemIdKind::ProductLineId},
                   {"speaker-component-id", SystemIdKind::SpeakerComponentId},
                   {"preset-id", SystemIdKind::PresetId}};
        for (const auto &id : ids) {
            const Pxa::TIAddr address = meta.child(QLatin1String(id.tag));
            if (preset.exists(address) && validateSystemId(preset.value(address).toString(), id.kind) != 0)
                errors.append(PresetError(PresetError::RuleBroken, {address}));
        }
    }

    const int n = outputCount(preset);
    const Pxa::TIAddr firstLatency = outputAddr(0).child(QStringLiteral("fir-latency"));
    const int latency = preset.exists(firstLatency) ? preset.value(firstLatency).toInt() : 0;
    for (int i = 0; i < n; ++i) {
        const Pxa::TIAddr output = outputAddr(i);
        const Pxa::TreeItem *node = preset.item(output);

        if (node->findChild(QStringLiteral("band-rmslimiter"), 0) && !limiterTypeConsistent(preset, i))
            errors.append(PresetError(PresetError::RuleBroken, {output.child(QStringLiteral("limiter-type"))}));

        // The id is looked up whatever its value, so 0 needs an entry among the measurement delays
        // too.
        if (const Pxa::TreeItem *measurement = node->findChild(QStringLiteral("measurement-id"))) {
            const Pxa::TIAddr delay{contextAddr(), "measurement-delay", measurement->value().toInt()};
            if (!preset.exists(delay))
                errors.append(PresetError(PresetError::MissingReference,
                                          {output.child(QStringLiteral("measurement-id"))}));
        }

        const Pxa::TreeItem *pre = node->findChild(QStringLiteral("pre-fir-delay"));
        const Pxa::TreeItem *post = node->findChild(QStringLiteral("post-fir-delay"));
        const Pxa::TreeItem *delay = node->findChild(QStringLiteral("delay"));
        // With 352 samples before the FIR and 100 after it, delay has to be 452. The check is left
        // out when one of the three is missing.
        if (pre && post && delay
            && pre->value().toInt() + post->value().toInt() != delay->value().toInt())
            errors.append(PresetError(PresetError::RuleBroken, {output.child(QStringLiteral("delay"))}));

        const Pxa::TreeItem *iirs = node->findChild(QStringLiteral("iirs-configurable"));
        const Pxa::TreeItem *special = node->findChild(QStringLiteral("is-special"));
        if (iirs && iirs->value().toBool() && !(special && special->value().toBool()))
            errors.append(PresetError(PresetError::RuleBroken, {output.child(QStringLiteral("is-special"))}));

        if (!specialFlagsMatchIirsConfigurable(preset, output))
            errors.append(PresetError(PresetError::RuleBroken,
                                      {output.child(QStringLiteral("iirs-configurable"))}));

        if (i > 0) {
            const Pxa::TreeItem *own = node->findChild(QStringLiteral("fir-latency"));
            if (own && own->value().toInt() != latency)
                errors.append(PresetError(PresetError::RuleBroken, {output.child(QStringLiteral("fir-latency"))}));
        }

        const int filters = node->childCount(QStringLiteral("filter"));
        for (int f = 0; f < filters; ++f) {
            const Pxa::TIAddr filter = output.child(QStringLiteral("filter"), f);
            if (!filterOrderWithinMax(preset, filter))
                errors.append(PresetError(PresetError::RuleBroken, {filter.child(QStringLiteral("max-order"))}));
        }
    }

    errors += inputTypeErrors(preset);

    // An output map names an output, or -1 for none.
    static const Pxa::TIBA outputMaps = Pxa::parseAddressPatterns(
        QStringLiteral("/device/xover-lock[*]/output-map[*],/device/output-map[*]"));
    for (const Pxa::TreeItem *map : preset.itemsMatching(outputMaps)) {
        // With four outputs the values -1 to 3 pass; 4 and -2 are reported.
        const int value = map->value().toInt();
        if (value >= n || value < -1)
            errors.append(PresetError(PresetError::MissingReference, {Pxa::TIAddr::fromTreeItem(map)}));
    }

    const Pxa::TreeItem *device = preset.deviceItem();
    const int locks = device->childCount(QStringLiteral("xover-lock"));
    for (int k = 0; k < locks; ++k) {
        if (lockMapsEqualOutputs(device->child(QStringLiteral("xover-lock"), k), n))
            errors.append(PresetError(PresetError::RuleBroken, {developerPresetDescriptionDeviceAddr().child(QStringLiteral("xover-lock"), k)}));
    }

    lockErrors(preset, errors);

    // The bounds themselves are allowed. The range can depend on the current values of other
    // items, so a value can fall outside it without having been written.
    for (const Pxa::TIAddr &address : preset.addressesMatching(recommendedRangePatterns())) {
        const double value = preset.value(address).toDouble();
        const QPair<double, double> range = preset.recommendedRange(address);
        if (value < range.first || value > range.second)
            errors.append(PresetError(PresetError::OutsideRecommended, {address}));
    }

    errors += amplifierErrors(preset);
    return errors;
}

QList<Pxa::ItemGroup> DeveloperPresetDescription::itemGroups(const Pxa::DPreset &preset) const
{
    QList<Pxa::ItemGroup> groups = Pxa::PresetDescription::itemGroups(preset);
    if (!amplifierCharacteristic(preset))
        return groups;
    // Each amplifier error becomes a group of its own, with the error's code and the addresses it
    // names; without an amplifier in the context the base class's groups are all there is.
    for (const Pxa::PresetError &error : amplifierErrors(preset))
        groups.append(Pxa::ItemGroup{error.code, Pxa::TIBA(error.addresses.toVector())});
    return groups;
}

QPair<double, double> DeveloperPresetDescription::recommendedRange(const Pxa::DPreset &preset,
                                                                   const Pxa::TIAddr &address) const
{
    QPair<double, double> range = Pxa::PresetDescription::recommendedRange(preset, address);
    const QString tag = address.lastTag();
    const int out = address.indexOfTag(QStringLiteral("output"));
    if (tag == QLatin1String("target-delay")) {
        QVector<int> outputs;
        // With delay-locked set, the target has to suit every output, so the range is the overlap
        // of theirs: 5 to 20 and 8 to 25 give 8 to 20. Ranges that do not overlap leave a minimum
        // above the maximum, and then no value lies inside.
        if (developerPresetDescriptionBoolAt(preset, developerPresetDescriptionDeviceAddr().child(QStringLiteral("delay-locked")))) {
            const int n = outputCount(preset);
            for (int i = 0; i < n; ++i)
                outputs.append(i);
        } else if (out >= 0) {
            outputs.append(out);
        }
        for (int i : qAsConst(outputs)) {
            const QPair<double, double> own = targetDelayRange(preset, i);
            range.first = qMax(range.first, own.first);
            range.second = qMin(range.second, own.second);
        }
    } else if (tag == QLatin1String("pre-fir-delay") || tag == QLatin1String("post-fir-delay")) {
        const Pxa::TIAddr sibling = address.parent().child(
            tag == QLatin1String("pre-fir-delay") ? QStringLiteral("post-fir-delay") : QStringLiteral("pre-fir-delay"));
        // The two parts share the output's delay: with an upper bound of 1000 samples and 300 in
        // the other part, 700 remain.
        if (preset.exists(sibling))
            range.second -= preset.value(sibling).toInt();
    }
    return range;
}

// Has the address but no preset to look at, so a change that concerns all outputs is answered with
// index -1, and the result can name items that do not exist. The tags tested here are ones that
// targetDelayRange or recommendedRange reads; a new item read there belongs here too.
Pxa::TIBA DeveloperPresetDescription::rangeDependents(const Pxa::TIAddr &address) const
{
    Pxa::TIBA dependents = Pxa::PresetDescription::rangeDependents(address);
    const QString tag = address.lastTag();
    if (tag == QLatin1String("measurement-mic-distance") || tag == QLatin1String("auto-pre-delay")
        || tag == QLatin1String("samplerate") || tag == QLatin1String("delay-locked"))
        dependents.append(Pxa::TIAddr{"device", "output", -1, "crossover-fir", "target-delay"});
    const int out = address.indexOfTag(QStringLiteral("output"));
    if (out >= 0
        && (tag == QLatin1String("measurement-id") || tag == QLatin1String("equalize-measurement")
            || tag == QLatin1String("delay") || tag == QLatin1String("taps")))
        dependents.append(Pxa::TIAddr{outputAddr(out), "crossover-fir", "target-delay"});
    if (tag == QLatin1String("pre-fir-delay"))
        dependents.append(address.parent().child(QStringLiteral("post-fir-delay")));
    else if (tag == QLatin1String("post-fir-delay"))
        dependents.append(address.parent().child(QStringLiteral("pre-fir-delay")));
    return dependents;
}

// Stores one value with the rules that concern the item alone: even numbers, and the order that
// follows a characteristic. Locks, FIR resets and delay sums are not handled here, so a caller
// that needs them has to go through setValue.
bool DeveloperPresetDescription::writeItem(Pxa::DPreset &preset, const Pxa::TIAddr &address,
                                           const QVariant &value)
{
    const QString tag = address.lastTag();
    const QVariant stored = evenWhereRequired(tag, value);
    // Refused before the order follows a characteristic that is not stored.
    requireAccepted(preset, address, stored);
    if (tag == QLatin1String("characteristic"))
        adaptOrderToCharacteristic(preset, address, stored.toInt());
    return Pxa::PresetDescription::setValue(preset, address, stored);
}

bool DeveloperPresetDescription::writeAll(Pxa::DPreset &preset, const Pxa::TIBA &patterns,
                                          const QVariant &value)
{
    bool changed = false;
    // writeItem throws when an item refuses the value, which ends the loop with the earlier
    // addresses already written. It stands before the || so that it runs for each address even
    // once changed is true.
    for (const Pxa::TIAddr &address : preset.addressesMatching(patterns))
        changed = writeItem(preset, address, value) || changed;
    return changed;
}

} // namespace Pxl
