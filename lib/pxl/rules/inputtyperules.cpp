/*
 * Derives the inputs of a preset from the input types its outputs use, and reports where the two
 * sides disagree. The rebuild collects the distinct output types, checks that the device can hold
 * that many inputs, then resizes the inputs and writes one type into each. The check only reads,
 * and compares the types in both directions as well as against the available inputs.
 */
#include "pxl/rules/inputtyperules.h"

#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <set>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/childspec.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

const QString inputtyperulesTagInput = QStringLiteral("input");
const QString inputtyperulesTagInputType = QStringLiteral("inputtype");

const Pxa::TIBA &inputInputTypePatterns()
{
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(QStringLiteral("/device/input[*]/inputtype"));
    return patterns;
}

Pxa::TIAddr inputTypeAddr(const char *tag, int index)
{
    return Pxa::TIAddr{"device", tag, index, "inputtype"};
}

} // namespace

// Works as if inputType were already stored at inputTypeAddress, but does not store it there; that
// write stays with the caller. An input type or input count that is not allowed throws before
// anything has changed.
void rebuildInputsFromOutputTypes(Pxa::DPreset &preset, const Pxa::TIAddr &inputTypeAddress, int inputType)
{
    const QList<Pxa::TIAddr> outputTypes = preset.addressesMatching(outputInputTypePatterns());
    if (!outputTypes.contains(inputTypeAddress)) {
        // The inputs follow the outputs; a type written straight to an input is
        // stored as it is and reported when no output uses it.
        qCDebug(lcRules) << "Inputs not rebuilt:" << inputTypeAddress.toString()
                            << "is not the input type of an output";
        return;
    }

    // Everything that could refuse the change is checked before the first write.
    const Pxa::TreeItemDescription *typeDescription = preset.itemDescription(inputtyperulesTagInputType);
    // The type is used as an index into the enum's value list, so it must lie from 0 to size - 1.
    // A description that is missing or not an enum skips this test.
    if (typeDescription && typeDescription->isEnum()
        && (inputType < 0 || inputType >= typeDescription->valueList().size())) {
        qCWarning(lcRules) << "Input type" << inputType << "refused for" << inputTypeAddress.toString();
        throw Pxa::IllegalItemData(inputType, inputtyperulesTagInputType);
    }

    // The set drops duplicates and sorts. With output types 3, 0, 0 and the last one changing to
    // 4, it holds 0, 3, 4, and the device gets three inputs in that order. The new value replaces
    // the stored one here because the preset may still hold the old type.
    std::set<int> distinct;
    for (const Pxa::TIAddr &address : outputTypes)
        distinct.insert(address == inputTypeAddress ? inputType : preset.value(address).toInt());
    const QVector<int> types(distinct.cbegin(), distinct.cend());

    const Pxa::TreeItem *device = preset.deviceItem();
    const Pxa::ChildSpec inputs = device->description()->childSpec(inputtyperulesTagInput);
    if (types.size() < inputs.minCount || types.size() > inputs.maxCount) {
        qCWarning(lcRules) << "Input type" << inputType << "for" << inputTypeAddress.toString() << "needs"
                              << types.size() << "inputs; the device allows" << inputs.minCount << "to"
                              << inputs.maxCount;
        throw Pxa::IllegalChildArraySizeError(types.size(), device->xmlTag(), inputtyperulesTagInput, inputs.minCount,
                                              inputs.maxCount);
    }
    if (!inputs.description || !inputs.description->allowsChild(inputtyperulesTagInputType)) {
        qCWarning(lcRules) << "Inputs not rebuilt for" << inputTypeAddress.toString()
                              << "- the inputs of this preset have no input type";
        return;
    }

    preset.setChildCount(Pxa::TIAddr{"device"}, inputtyperulesTagInput, types.size());
    // Fetched after the resize, so that the list covers inputs just added and none just removed.
    const QList<Pxa::TreeItem *> inputTypes = preset.itemsMatching(inputInputTypePatterns());
    for (int j = 0; j < inputTypes.size() && j < types.size(); ++j)
        inputTypes.at(j)->setBinaryValue(types.at(j));
}

QList<Pxa::PresetError> inputTypeErrors(const Pxa::DPreset &preset)
{
    const QVector<int> inputs = intValuesAt(preset, inputInputTypePatterns());
    const QVector<int> outputs = intValuesAt(preset, outputInputTypePatterns());
    const QList<int> available = availableInputs(preset);
    QList<Pxa::PresetError> errors;

    // The position in the value list serves as the output index in the error address.
    for (int i = 0; i < outputs.size(); ++i) {
        if (!available.contains(outputs.at(i)))
            errors.append({Pxa::PresetError::RuleBroken, {availableInputsAddr(), inputTypeAddr("output", i)}});
    }
    // Each input is compared with those before it, so the later duplicate is reported: types 0, 3,
    // 0 give one error, at input 2.
    for (int j = 1; j < inputs.size(); ++j) {
        if (std::find(inputs.cbegin(), inputs.cbegin() + j, inputs.at(j)) != inputs.cbegin() + j)
            errors.append({Pxa::PresetError::RuleBroken, {inputTypeAddr("input", j)}});
    }

    // One record per type, in ascending type order.
    const std::set<int> inputSet(inputs.cbegin(), inputs.cend());
    const std::set<int> outputSet(outputs.cbegin(), outputs.cend());
    for (int type : inputSet) {
        // Names the first input that carries the unused type.
        if (outputSet.count(type) == 0)
            errors.append({Pxa::PresetError::RuleBroken, {inputTypeAddr("input", inputs.indexOf(type))}});
    }
    for (int type : outputSet) {
        if (inputSet.count(type) != 0)
            continue;
        // The family contains the type itself, which comes from the outputs, so the search finds
        // an output each time. It may stop at an earlier relative: for missing type 0 and outputs
        // 2, 0, the family is 0 and 2, and output 0 is named.
        const QSet<int> family = userInputIdFamily(type);
        const auto first = std::find_if(outputs.cbegin(), outputs.cend(),
                                        [&family](int t) { return family.contains(t); });
        errors.append({Pxa::PresetError::RuleBroken,
                       {inputTypeAddr("output", int(first - outputs.cbegin()))}});
    }
    return errors;
}

} // namespace Pxl
