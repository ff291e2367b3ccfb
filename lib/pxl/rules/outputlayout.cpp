/*
 * Manages the row of outputs in a preset: virtual outputs below the speaker, then the physical
 * block, then virtual outputs above it. No layout is stored; counts, labels and insertion points
 * are worked out from the order of the outputs and their virtual flags at each call. Functions
 * that add, convert or remove outputs therefore shift the indexes of others, and an index taken
 * earlier may no longer fit. After such changes the reapply functions write existing values back
 * so that the rules tied to them run again.
 */
#include "pxl/rules/outputlayout.h"

#include <QCoreApplication>
#include <QVariantList>

#include <algorithm>

#include "pxa/preset/dpreset.h"
#include "pxa/tables/globaltables.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/rules/inputsources.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

const QString outputlayoutTagOutput = QStringLiteral("output");
const QString outputlayoutTagInput = QStringLiteral("input");
const QString tagVirtual = QStringLiteral("virtual");
const QString outputlayoutTagInputType = QStringLiteral("inputtype");
const QString outputlayoutTagOutputMap = QStringLiteral("output-map");
const QString outputlayoutTagCrossoverFir = QStringLiteral("crossover-fir");

constexpr int inputTypeOff = 16;

// Free functions have no class to supply a translation context, so the lookups share this fixed
// one.
QString tr(const char *text)
{
    return QCoreApplication::translate("Pxl::OutputLayout", text);
}

Pxa::TIAddr outputlayoutDeviceAddr()
{
    return Pxa::TIAddr{"device"};
}

QList<Pxa::TreeItem *> outputItems(const Pxa::DPreset &preset)
{
    return preset.deviceItem()->children(outputlayoutTagOutput);
}

// "LF n" for the virtual outputs below the speaker, "HF n" for those above it,
// counted outwards from the physical outputs.
QString virtualSideLabel(const Pxa::DPreset &preset, int i)
{
    // With 2 virtual outputs, 2 physical and 2 more virtual, index 0 is LF 2 and index 1 is LF 1,
    // while index 4 gives 4 - 2 - 2 + 1 = HF 1 and index 5 is HF 2.
    const int leading = leadingVirtualOutputCount(preset);
    if (i < leading)
        return tr("LF %1").arg(leading - i);
    return tr("HF %1").arg(i - leading - physicalOutputCount(preset) + 1);
}

// Whether the schema gives outputs a "virtual" flag (the preset types without it
// have physical outputs only).
bool outputsCanBeVirtual(const Pxa::DPreset &preset)
{
    return preset.description()->isAddressAllowed(outputAddr(0).child(tagVirtual));
}

// Refuses an insertion that would take the outputs beyond the schema's maximum.
void checkRoomForOutputs(const Pxa::DPreset &preset, int added)
{
    const Pxa::TreeItem *device = preset.deviceItem();
    const int count = device->childCount(outputlayoutTagOutput);
    const Pxa::ChildSpec spec = device->description()->childSpec(outputlayoutTagOutput);
    // Throws instead of returning a result, so callers run it before their first change.
    if (count + added > spec.maxCount)
        throw Pxa::IllegalChildArraySizeError(count + added, device->xmlTag(), outputlayoutTagOutput, spec.minCount,
                                              spec.maxCount);
}

// A new output with the schema's default children, not yet in the tree.
Pxa::TreeItem *newOutputItem(const Pxa::DPreset &preset)
{
    return new Pxa::TreeItem(preset.itemDescription(outputlayoutTagOutput), true);
}

// The output input types can only follow the context when it offers at least
// one input type; says why otherwise.
bool presetRulesApplicable(const Pxa::DPreset &preset)
{
    // A preset whose outputs have no input type passes as well, since there is nothing to match
    // against the context.
    if (preset.itemsMatching(outputInputTypePatterns()).isEmpty() || !availableInputs(preset).isEmpty())
        return true;
    qCWarning(lcRules).noquote()
        << "Cannot reapply the preset rules: the preset context offers no input types for the outputs";
    return false;
}

// The value stays the same; the write is made for the rules that follow it. The address must
// exist.
void rewriteOwnValue(Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    preset.setValue(address, preset.value(address));
}

} // namespace

// An output without the flag counts as physical, which covers the preset types that have no
// virtual outputs. Null is not physical.
bool isPhysicalOutput(const Pxa::TreeItem *output)
{
    return output && !Pxa::propertyAsBool(output, tagVirtual, false);
}

bool isPhysicalOutputAt(const Pxa::DPreset &preset, int i)
{
    return isPhysicalOutput(preset.item(outputAddr(i)));
}

bool isOutputOff(const Pxa::DPreset &preset, int i)
{
    const Pxa::TIAddr address = outputAddr(i).child(outputlayoutTagInputType);
    // The schema is asked first, because some preset types have outputs without an input type;
    // those are never off.
    return preset.description()->isAddressAllowed(address) && preset.value(address).toInt() == inputTypeOff;
}

int physicalOutputCount(const Pxa::DPreset &preset)
{
    const QList<Pxa::TreeItem *> outputs = outputItems(preset);
    return int(std::count_if(outputs.cbegin(), outputs.cend(), isPhysicalOutput));
}

// Without a physical output, all outputs count as leading and trailingVirtualOutputCount returns
// 0, so the two counts never cover the same output.
int leadingVirtualOutputCount(const Pxa::DPreset &preset)
{
    int count = 0;
    for (const Pxa::TreeItem *output : outputItems(preset)) {
        if (isPhysicalOutput(output))
            break;
        ++count;
    }
    return count;
}

int trailingVirtualOutputCount(const Pxa::DPreset &preset)
{
    int count = 0;
    bool afterPhysical = false;
    for (const Pxa::TreeItem *output : outputItems(preset)) {
        if (isPhysicalOutput(output))
            afterPhysical = true;
        else if (afterPhysical)
            ++count;
    }
    return count;
}

// Ties a single input to the sum it belongs to, but not the reverse: 0 gives 0 and 2, while 2
// gives only itself.
QSet<int> userInputIdFamily(int inputType)
{
    switch (inputType) {
    case 0:
    case 1:
        return {inputType, 2};
    case 3:
    case 4:
        return {inputType, 5};
    case 7:
    case 8:
        return {inputType, 9};
    case 10:
    case 11:
        return {inputType, 14};
    case 12:
    case 13:
        return {inputType, 15};
    default:
        return {inputType};
    }
}

QSet<int> inputSourceSet(int inputType)
{
    const QVector<int> sources = inputSourcesOfInputType(inputType);
    return QSet<int>(sources.cbegin(), sources.cend());
}

// The order of the arguments matters, because the family is taken from a: type 0 at a accepts type
// 2 at b, but type 2 at a does not accept type 0 at b. A missing channel is incompatible; a
// channel a without an input type is compatible with any existing b.
bool inputTypesCompatible(const Pxa::DPreset &preset, const Pxa::TIAddr &a, const Pxa::TIAddr &b)
{
    if (!preset.exists(a) || !preset.exists(b))
        return false;
    const Pxa::TIAddr typeOfA = a.child(outputlayoutTagInputType);
    if (!preset.exists(typeOfA))
        return true;
    const int typeOfB = preset.value(b.child(outputlayoutTagInputType)).toInt();
    return userInputIdFamily(preset.value(typeOfA).toInt()).contains(typeOfB);
}

// The pair is directed: entry 1 of output a goes with entry 0 of output b, so swapping a and b
// names two other items.
QList<Pxa::TIAddr> crossoverFirAddressPair(const QString &tag, int a, int b)
{
    return {outputAddr(a).child(outputlayoutTagCrossoverFir).child(tag, 1), outputAddr(b).child(outputlayoutTagCrossoverFir).child(tag, 0)};
}

QString channelLabel(const Pxa::DPreset &preset, const Pxa::TIAddr &channel)
{
    if (channel.isEmpty())
        return QString();
    // The last element of the address carries the channel index; a tag other than input is
    // labelled as an output.
    const int index = channel.at(channel.size() - 1).index;
    if (channel.lastTag() == outputlayoutTagInput)
        return inputChannelLabel(preset, index);
    return outputChannelLabel(preset, index);
}

QString inputChannelLabel(const Pxa::DPreset &preset, int i)
{
    const Pxa::TIAddr address = outputlayoutDeviceAddr().child(outputlayoutTagInput, i).child(outputlayoutTagInputType);
    if (preset.exists(address))
        return Pxa::userInputNames().value(preset.value(address).toInt());
    return tr("In %1").arg(i + 1);
}

QString outputChannelLabel(const Pxa::DPreset &preset, int i)
{
    if (!preset.exists(outputAddr(i)))
        return QString();
    // Physical outputs are numbered from 1, skipping the virtual ones below: with 2 of those,
    // index 2 is Out 1.
    if (isPhysicalOutputAt(preset, i))
        return tr("Out %1").arg(i - leadingVirtualOutputCount(preset) + 1);
    return tr("Virtual %1").arg(virtualSideLabel(preset, i));
}

QString shortOutputChannelLabel(const Pxa::DPreset &preset, int i)
{
    // A negative index, such as the -1 that resetOutputMap writes for an unused entry, gets a
    // different mark from an index past the last output.
    if (i < 0)
        return QStringLiteral("-?-");
    if (i >= outputCount(preset))
        return QStringLiteral("???");
    if (isPhysicalOutputAt(preset, i))
        return tr("%1").arg(i - leadingVirtualOutputCount(preset) + 1);
    return tr("Virt %1").arg(virtualSideLabel(preset, i));
}

// Extends the physical block at its upper end. The new output has the schema's default values, and
// the output rules are not run here; setPhysicalOutputCount does that once after its last
// insertion.
void addPhysicalOutput(Pxa::DPreset &preset)
{
    checkRoomForOutputs(preset, 1);
    Pxa::TreeItem *insertBefore = nullptr;
    bool afterPhysical = false;
    for (Pxa::TreeItem *output : outputItems(preset)) {
        if (isPhysicalOutput(output)) {
            afterPhysical = true;
        } else if (afterPhysical) {
            insertBefore = output;
            break;
        }
    }
    // Before the first virtual output above the speaker, else after all outputs.
    preset.deviceItem()->insertChild(newOutputItem(preset), insertBefore);
}

void appendVirtualOutput(Pxa::DPreset &preset)
{
    if (!outputsCanBeVirtual(preset)) {
        qCWarning(lcRules).noquote() << "Cannot add a virtual output: outputs of preset type"
                                        << preset.presetTypeId() << "have no virtual flag";
        return;
    }
    checkRoomForOutputs(preset, 1);
    // The old count is the index of the new last output, which then receives the flag.
    const int n = outputCount(preset);
    preset.setChildCount(outputlayoutDeviceAddr(), outputlayoutTagOutput, n + 1);
    preset.setValue(outputAddr(n).child(tagVirtual), true);
}

void prependVirtualOutput(Pxa::DPreset &preset)
{
    if (!outputsCanBeVirtual(preset)) {
        qCWarning(lcRules).noquote() << "Cannot add a virtual output: outputs of preset type"
                                        << preset.presetTypeId() << "have no virtual flag";
        return;
    }
    checkRoomForOutputs(preset, 1);
    Pxa::TreeItem *device = preset.deviceItem();
    device->insertChild(newOutputItem(preset), device->child(outputlayoutTagOutput, 0));
    // The new output now has index 0 and the former outputs have moved up by one, so addresses
    // taken before the insertion point to their neighbours.
    preset.setValue(outputAddr(0).child(tagVirtual), true);
}

void removePhysicalOutput(Pxa::DPreset &preset)
{
    const QList<Pxa::TreeItem *> outputs = outputItems(preset);
    Pxa::TreeItem *lastPhysical = nullptr;
    // Stops at the first virtual output after the physical block, leaving its last member in
    // lastPhysical.
    for (Pxa::TreeItem *output : outputs) {
        if (isPhysicalOutput(output))
            lastPhysical = output;
        else if (lastPhysical)
            break;
    }
    if (!lastPhysical) {
        qCWarning(lcRules).noquote() << "Cannot remove a physical output: the preset has none";
        return;
    }
    preset.deviceItem()->removeChild(lastPhysical);
}

void removeLastOutput(Pxa::DPreset &preset)
{
    const QList<Pxa::TreeItem *> outputs = outputItems(preset);
    if (outputs.isEmpty())
        return;
    preset.deviceItem()->removeChild(outputs.last());
    // The removed output may have been the only one with its input type, so the rules have to run
    // over those that remain.
    reapplyOutputRules(preset);
}

void removeFirstOutput(Pxa::DPreset &preset)
{
    const QList<Pxa::TreeItem *> outputs = outputItems(preset);
    if (outputs.isEmpty())
        return;
    preset.deviceItem()->removeChild(outputs.first());
    reapplyOutputRules(preset);
}

// Converts existing outputs before adding new ones: growing turns virtual outputs physical and
// inserts only what is still lacking, while shrinking turns physical outputs virtual and removes
// none. The total count thus never falls.
void setPhysicalOutputCount(Pxa::DPreset &preset, int n)
{
    if (n < 0) {
        qCWarning(lcRules).noquote() << "Cannot set" << n << "physical outputs";
        return;
    }
    int physical = physicalOutputCount(preset);
    const int leading = leadingVirtualOutputCount(preset);
    const int trailing = trailingVirtualOutputCount(preset);
    // Outputs still lacking after all virtual ones are converted: for n = 6 with 2 physical, 1
    // leading and 1 trailing, 6 - 2 - 2 = 2.
    const int added = std::max(0, n - physical - (leading + trailing));
    // Checked before anything changes, so that a count the preset cannot take
    // leaves it as it was.
    if (physical > n && !outputsCanBeVirtual(preset)) {
        qCWarning(lcRules).noquote() << "Cannot keep only" << n << "physical outputs: outputs of preset type"
                                        << preset.presetTypeId() << "have no virtual flag";
        return;
    }
    checkRoomForOutputs(preset, added);
    // Asked before the insertions, because reapplyPresetRules would otherwise return without
    // adapting the new outputs.
    if (added > 0 && !presetRulesApplicable(preset))
        return;

    // Virtual outputs next to the physical block become physical: first those
    // below the speaker, innermost first, then those above it.
    for (int k = std::min(n - physical, leading + trailing); k > 0; --k) {
        // Counted anew in each round, since each conversion below the speaker shortens the leading
        // run.
        const int currentLeading = leadingVirtualOutputCount(preset);
        // Once no leading virtual output is left, the physical block starts at index 0, so index
        // physical is the first virtual output above it. With 1 leading, 2 physical and 1
        // trailing, index 0 is converted first, then index 3.
        const int output = currentLeading > 0 ? currentLeading - 1 : physical;
        preset.setValue(outputAddr(output).child(tagVirtual), false);
        ++physical;
    }
    // Surplus physical outputs, outermost first, become virtual outputs above
    // the speaker.
    while (physical > n) {
        // The earlier leading count still holds, as the loop above does nothing when outputs are
        // surplus. With 1 leading, 4 physical and n = 2, index 4 becomes virtual, then index 3.
        preset.setValue(outputAddr(leading + physical - 1).child(tagVirtual), true);
        --physical;
    }
    if (physical < n) {
        for (int i = physical; i < n; ++i)
            addPhysicalOutput(preset);
        reapplyPresetRules(preset);
    }
}

// Maps the last entries to the last outputs in order and fills those before with -1: 4 entries and
// 2 outputs give -1, -1, 0, 1, while 4 entries and 6 outputs give 2, 3, 4, 5.
void resetOutputMap(Pxa::DPreset &preset)
{
    const int entries = preset.childCount(outputlayoutDeviceAddr(), outputlayoutTagOutputMap);
    const int outputs = outputCount(preset);
    for (int i = 0; i < entries; ++i)
        preset.setValue(outputlayoutDeviceAddr().child(outputlayoutTagOutputMap, i), std::max(outputs - entries + i, -1));
}

void reapplyOutputRules(Pxa::DPreset &preset)
{
    // One output's type is enough, since rebuildInputsFromOutputTypes gathers the types of all
    // outputs whichever one it is given. Where there is no such item, the unchanged output count
    // is written instead.
    const Pxa::TIAddr firstType = outputAddr(0).child(outputlayoutTagInputType);
    if (preset.exists(firstType))
        rewriteOwnValue(preset, firstType);
    else
        preset.setChildCount(outputlayoutDeviceAddr(), outputlayoutTagOutput, outputCount(preset));
}

// Writes the values that carry rules back in a fixed order: input types, output count, crossover
// type, locks, then the latency of the first output. Items that the preset lacks are left out.
void reapplyPresetRules(Pxa::DPreset &preset)
{
    if (!presetRulesApplicable(preset))
        return;
    const QList<int> available = availableInputs(preset);
    for (const Pxa::TIAddr &address : preset.addressesMatching(outputInputTypePatterns())) {
        int type = preset.value(address).toInt();
        // A type the context does not offer is replaced by the first one offered. The list cannot
        // be empty here, because presetRulesApplicable has ruled that out for outputs with an
        // input type.
        if (!available.contains(type))
            type = available.first();
        // Written even when the type is unchanged, since the write is what sets the rules going.
        preset.setValue(address, type);
    }
    preset.setChildCount(outputlayoutDeviceAddr(), outputlayoutTagOutput, outputCount(preset));
    const Pxa::TIAddr xoverType = outputlayoutDeviceAddr().child(QStringLiteral("xover-type"));
    if (preset.exists(xoverType))
        rewriteOwnValue(preset, xoverType);
    for (const Pxa::TIAddr &lock : preset.addressesMatching(lockPatterns()))
        rewriteOwnValue(preset, lock);
    const Pxa::TIAddr firLatency = outputAddr(0).child(QStringLiteral("fir-latency"));
    if (preset.exists(firLatency))
        rewriteOwnValue(preset, firLatency);
}

} // namespace Pxl
