#include "pxl/rules/xoverlocks.h"

#include <QMap>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

const QString tagXoverLock = QStringLiteral("xover-lock");
const QString xoverlocksTagOutputMap = QStringLiteral("output-map");
const QString xoverlocksTagOutput = QStringLiteral("output");
const QString xoverlocksTagInputType = QStringLiteral("inputtype");

constexpr int xoverlocksInputTypeOff = 16;
// The output-map value of a crossover lock side that names no output.
constexpr int noOutput = -1;

Pxa::TIAddr xoverlocksDeviceAddr()
{
    return Pxa::TIAddr{"device"};
}

// The output-map values (lower output, upper output) of the crossover lock
// device/xover-lock[k] that holds the item at the address; (-1, -1) when an
// entry is missing.
QPair<int, int> outputMapOf(const Pxa::DPreset &preset, const Pxa::TIAddr &lockItem)
{
    const int index = lockItem.indexOfTag(tagXoverLock);
    if (index < 0)
        return {noOutput, noOutput};
    const Pxa::TIAddr lock = xoverlocksDeviceAddr().child(tagXoverLock, lockItem.at(index).index);
    const Pxa::TIAddr lower = lock.child(xoverlocksTagOutputMap, 0);
    const Pxa::TIAddr upper = lock.child(xoverlocksTagOutputMap, 1);
    if (!preset.exists(lower) || !preset.exists(upper))
        return {noOutput, noOutput};
    return {preset.value(lower).toInt(), preset.value(upper).toInt()};
}

// A crossover lock ties two outputs only when both of its output-map values
// name an existing output; -1 ("none") and values beyond the last output tie
// nothing.
bool tiesOutputs(const Pxa::DPreset &preset, const QPair<int, int> &map)
{
    const int n = outputCount(preset);
    return map.first >= 0 && map.first < n && map.second >= 0 && map.second < n;
}

QString xoverTagOfLock(const QString &lockTag)
{
    if (lockTag == QLatin1String("frequency-locked"))
        return QStringLiteral("frequency");
    if (lockTag == QLatin1String("order-locked"))
        return QStringLiteral("order");
    if (lockTag == QLatin1String("characteristic-locked"))
        return QStringLiteral("characteristic");
    return QString();
}

// Two values of one item kind are the same when the device stores them alike.
bool sameStoredValue(const Pxa::TreeItem *item, const QVariant &value)
{
    try {
        return item->valueEquals(value);
    } catch (const Pxa::Exception &) {
        return item->value() == value;
    }
}

// Whether every tied item accepts the value, so that a copy to all of them
// either happens completely or not at all.
bool acceptedByAll(const Pxa::DPreset &preset, const QList<Pxa::TIAddr> &tied, const QVariant &value)
{
    for (const Pxa::TIAddr &address : tied) {
        if (!preset.item(address)->description()->acceptsWrite(value))
            return false;
    }
    return true;
}

// The lock test: the tied items hold different values, or a required value
// is missing or different.
bool isBroken(const Pxa::DPreset &preset, const Pxa::TIAddr &lock)
{
    const QList<Pxa::TreeItem *> tied = preset.itemsMatching(Pxa::TIBA(lockedItemPatterns(lock, preset).toVector()));
    for (const Pxa::TreeItem *item : tied) {
        if (!sameStoredValue(item, tied.first()->value()))
            return true;
    }
    for (const LockRequirement &requirement : lockRequiredValues(lock, preset)) {
        if (!preset.exists(requirement.address) || preset.value(requirement.address) != requirement.value)
            return true;
    }
    return false;
}

QList<Pxa::TIAddr> brokenLocks(const Pxa::DPreset &preset)
{
    QList<Pxa::TIAddr> broken;
    for (const Pxa::TIAddr &lock : preset.addressesMatching(lockPatterns())) {
        if (preset.value(lock).toBool() && isBroken(preset, lock))
            broken.append(lock);
    }
    return broken;
}

} // namespace

QList<Pxa::TIAddr> lockedItemPatterns(const Pxa::TIAddr &lockAddress, const Pxa::DPreset &preset)
{
    const QString tag = lockAddress.lastTag();
    if (tag == QLatin1String("delay-locked"))
        return {Pxa::TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "target-delay"}};
    if (tag == QLatin1String("spl-locked"))
        return {Pxa::TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "target-spl"}};
    const QString xoverTag = xoverTagOfLock(tag);
    if (xoverTag.isEmpty() || !lockAddress.containsTag(tagXoverLock))
        return {};
    const QPair<int, int> map = outputMapOf(preset, lockAddress);
    if (!tiesOutputs(preset, map))
        return {};
    return crossoverFirAddressPair(xoverTag, map.first, map.second);
}

QList<LockRequirement> lockRequiredValues(const Pxa::TIAddr &lockAddress, const Pxa::DPreset &preset)
{
    if (!lockAddress.containsTag(tagXoverLock))
        return {};
    const QPair<int, int> map = outputMapOf(preset, lockAddress);
    if (!tiesOutputs(preset, map))
        return {};
    // The upper output of a crossover must not be low-pass only.
    return {LockRequirement{outputAddr(map.second).child(QStringLiteral("crossover-fir")).child(
                                QStringLiteral("low-pass-only")),
                            QVariant(false)}};
}

void lockErrors(const Pxa::DPreset &preset, QList<Pxa::PresetError> &errors)
{
    // Output maps that name no output (below -1, or past the last output) are
    // reported by the error list itself, before the locks are tested.
    for (const Pxa::TIAddr &lock : brokenLocks(preset))
        errors.append(Pxa::PresetError(Pxa::PresetError::RuleBroken, {lock}));
}

void releaseBrokenLocks(Pxa::DPreset &preset)
{
    for (const Pxa::TIAddr &lock : brokenLocks(preset))
        preset.item(lock)->setValue(false);
}

void rebuildXoverLocks(Pxa::DPreset &preset, const QVector<int> &inputTypes)
{
    if (!preset.description()->isAddressAllowed(xoverlocksDeviceAddr().child(tagXoverLock)))
        return;

    QMap<int, int> outputsOfType;
    for (int type : inputTypes) {
        if (type != xoverlocksInputTypeOff)
            ++outputsOfType[type];
    }
    int lockCount = 0;
    for (int count : qAsConst(outputsOfType))
        lockCount += count - 1;

    const int maximum = preset.description()->maxChildCount(QStringLiteral("device"), tagXoverLock);
    if (lockCount > maximum) {
        qCWarning(lcRules).noquote() << "Cannot rebuild the crossover locks:" << lockCount
                                        << "locks needed, the preset holds at most" << maximum;
        return;
    }

    preset.setChildCount(xoverlocksDeviceAddr(), tagXoverLock, lockCount);
    int lock = 0;
    for (int o = 0; o < inputTypes.size() && lock < lockCount; ++o) {
        if (inputTypes.at(o) == xoverlocksInputTypeOff)
            continue;
        const int next = inputTypes.indexOf(inputTypes.at(o), o + 1);
        if (next < 0)
            continue;
        Pxa::TreeItem *item = preset.item(xoverlocksDeviceAddr().child(tagXoverLock, lock));
        item->child(xoverlocksTagOutputMap, 0)->setValue(o);
        item->child(xoverlocksTagOutputMap, 1)->setValue(next);
        ++lock;
    }
}

void rebuildLocksForTypeChange(Pxa::DPreset &preset, const Pxa::TIAddr &inputTypeAddress, int inputType)
{
    // Only an output's input type takes part; the inputs' types follow the outputs.
    if (inputTypeAddress.size() != 3 || inputTypeAddress.at(0).tag != QLatin1String("device")
        || inputTypeAddress.at(1).tag != xoverlocksTagOutput || inputTypeAddress.lastTag() != xoverlocksTagInputType)
        return;
    const Pxa::TIBA patterns{Pxa::TIAddr{"device", "output", Pxa::AnyIndex, "inputtype"}};
    QVector<int> types;
    for (const Pxa::TIAddr &address : preset.addressesMatching(patterns))
        types.append(address == inputTypeAddress ? inputType : preset.value(address).toInt());
    rebuildXoverLocks(preset, types);
}

bool DeveloperPresetDescription::applyLock(Pxa::DPreset &preset, const Pxa::TIAddr &changedAddress,
                                           const Pxa::TIAddr &lockAddress, const QVariant &value)
{
    const QList<Pxa::TIAddr> patterns = lockedItemPatterns(lockAddress, preset);
    const Pxa::TIBA patternList(patterns.toVector());

    if (changedAddress == lockAddress && value.toBool()) {
        const QList<Pxa::TIAddr> tied = preset.addressesMatching(patternList);
        if (tied.isEmpty()) {
            if (lockAddress.containsTag(tagXoverLock))
                qCWarning(lcRules).noquote()
                    << "Crossover lock" << lockAddress.toString()
                    << "ties nothing: its output map does not name two existing outputs";
            return false;
        }
        const QVariant first = preset.value(tied.first());
        if (!acceptedByAll(preset, tied, first)) {
            qCWarning(lcRules).noquote() << "Lock" << lockAddress.toString() << "not applied: the value of"
                                            << tied.first().toString() << "does not fit every tied item";
            return false;
        }
        for (const LockRequirement &requirement : lockRequiredValues(lockAddress, preset))
            writeItem(preset, requirement.address, requirement.value);
        return writeAll(preset, patternList, first);
    }

    if (patternList.matches(changedAddress) && preset.value(lockAddress).toBool()) {
        const QList<Pxa::TIAddr> tied = preset.addressesMatching(patternList);
        // A value that a tied item refuses is left to the write of the changed
        // item itself, which refuses it; the other items stay as they are.
        if (!acceptedByAll(preset, tied, value))
            return false;
        return writeAll(preset, patternList, value);
    }
    return false;
}

} // namespace Pxl
