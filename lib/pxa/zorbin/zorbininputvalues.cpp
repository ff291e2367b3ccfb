/*
 * Moves an input's single-valued fields between tree and record through two tables, one of setter
 * and getter pairs and one of status bits, which writing and reading share.
 */
#include "pxa/zorbin/zorbininputvalues.h"

#include "pxa/image/imagefieldtable.h"
#include "pxa/tree/treeitem.h"

namespace ZorBin {

namespace {

using InputFields = Pxa::ImageFieldTable<InputBlock>;
// One row serves both directions, so a field added here is both written and read.
const InputFields::Value inputValues[] = {
    {"delay", &InputBlock::setDelay, InputFields::get<&InputBlock::delay>},
    {"gain", &InputBlock::setGain, InputFields::get<&InputBlock::gain>},
    {"inputtype", &InputBlock::setInputType, InputFields::get<&InputBlock::inputType>}};
const InputFields::Status inputStatus[] = {{"mute", InputBlock::Mute}, {"phase-inversion", InputBlock::PhaseInversion}};

} // namespace

bool writeInputValue(const Pxa::TreeItem *child, InputBlock view)
{
    return InputFields::write(inputValues, inputStatus, child, view);
}

void readInputValues(Pxa::TreeItem *input, const InputBlock &view)
{
    InputFields::read(inputValues, inputStatus, view, input);
}

} // namespace ZorBin
