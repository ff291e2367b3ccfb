#include "pxa/daglobalbin/daglobalbinpresetbinaryfilemapper.h"

#include <QColor>
#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/image/imagefieldtable.h"
#include "pxa/image/imagefieldmap.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/inputsourcefields.h"
#include "pxa/image/mappertags.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/fileblock.h"
#include "pxa/daglobalbin/daglobalbininputblock.h"
#include "pxa/daglobalbin/daglobalbinoutputblock.h"
#include "pxa/daglobalbin/speakerpresetref.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

using Pxa::TreeItem;

namespace Pxa {

QVector<int> intValuesAt(const DPreset &preset, const TIBA &patterns)
{
    QVector<int> values;
    for (const TreeItem *item : preset.itemsMatching(patterns)) {
        bool ok = false;
        const int v = item->value().toInt(&ok);
        values.append(ok ? v : 0);
    }
    return values;
}

} // namespace Pxa

namespace DAGlobalBin {

namespace {

using namespace Pxa::MapperTags;

const QString kAmp = QStringLiteral("amp");
const QString kRef = QStringLiteral("speaker-preset-ref");

// The fields of an output and of an input, in the order of the cases of
// writeOutput and writeInput.
enum GlobalOutputField { OutMute, OutSolo, OutInputRef, OutSpeakerChannel, OutAmpRef, OutAmpChannel };
enum GlobalInputField {
    InName,
    InRef,
    InEq,
    InColour,
    InGain,
    InDelay,
    InType,
    InMute,
    InSolo,
    InBypassDelay,
    InBypassEq,
    InPhaseInversion
};

// The device record's fields besides its name are those of its input
// sources.
using InputSources = Pxa::InputSourceFields<DeviceBlock>;

// The tags of an output's and an input's children in the order of their fields.
const char *const outputTags[] = {"mute", "solo", "input-ref", "speaker-component-channel-id", "amp-ref",
                                  "amp-channel"};
const char *const inputTags[] = {"name", "speaker-preset-ref", "eq", "colour", "gain", "delay192", "inputtype", "mute",
                                 "solo", "bypass-delay", "bypass-eq", "phase-inversion"};

// The fields of an output and of an input that hold one value each. The
// input's phase inversion is a status bit that the tree keeps as a number:
// it is written and read apart.
using OutputFields = Pxa::ImageFieldTable<OutputBlock>;
const OutputFields::ValueAt outputValues[] = {
    {OutInputRef, &OutputBlock::setInputRef, OutputFields::get<&OutputBlock::inputRef>},
    {OutSpeakerChannel, &OutputBlock::setSpeakerComponentChannelId,
     OutputFields::get<&OutputBlock::speakerComponentChannelId>},
    {OutAmpRef, &OutputBlock::setAmpRef, OutputFields::get<&OutputBlock::ampRef>},
    {OutAmpChannel, &OutputBlock::setAmpChannel, OutputFields::get<&OutputBlock::ampChannel>}};
const OutputFields::StatusAt outputStatus[] = {{OutMute, OutputBlock::Mute}, {OutSolo, OutputBlock::Solo}};
using InputFields = Pxa::ImageFieldTable<InputBlock>;
const InputFields::ValueAt inputValues[] = {
    {InGain, &InputBlock::setGain, InputFields::get<&InputBlock::gain>},
    {InDelay, &InputBlock::setDelay192, InputFields::get<&InputBlock::delay192>},
    {InType, &InputBlock::setInputType, InputFields::get<&InputBlock::inputType>}};
const InputFields::StatusAt inputStatus[] = {{InMute, InputBlock::Mute},
                                             {InSolo, InputBlock::Solo},
                                             {InBypassDelay, InputBlock::BypassDelay},
                                             {InBypassEq, InputBlock::BypassEq}};

} // namespace

PresetBinaryFileMapper::PresetBinaryFileMapper(Pxa::PresetDescription *description)
    : AbstractPresetBinaryFileMapper(description), BinaryMapperBase(description)
{
}

PresetBinaryFileMapper::~PresetBinaryFileMapper() = default;

AddressSchemer PresetBinaryFileMapper::computeLayout(const Pxa::DPreset &preset) const
{
    const int inputs = m_presetDescription->maxChildCount(kDevice, kInput);
    const int outputs = preset.item(Pxa::TIAddr{kDevice})->childCount(kOutput);
    return AddressSchemer(*m_presetDescription, inputs, outputs);
}

void PresetBinaryFileMapper::fillImage(const Pxa::DPreset &preset, BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    DeviceBlock dev = image.deviceBlock();
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});

    dev.setName(device->childValue(QStringLiteral("name")).toString());
    for (const TreeItem *c : device->children())
        InputSources::write(c, dev);
    header.setPresetTypeId(quint32(preset.presetTypeId()));
    header.setFormatVersion(0);

    const QVector<int> taken = Pxa::intValuesAt(
        preset, Pxa::makeAddressPatternList({kDevice, kOutput, Pxa::AnyIndex, QStringLiteral("input-ref")}));

    const Pxa::ImageFieldMap outputFields(m_presetDescription->itemDescription(kOutput), outputTags);
    const QList<TreeItem *> outputs = device->children(kOutput);
    for (int j = 0; j < outputs.size(); ++j)
        writeOutput(outputs.at(j), dev.output(j), outputFields);

    const Pxa::ImageFieldMap inputFields(m_presetDescription->itemDescription(kInput), inputTags);
    const QList<TreeItem *> inputs = device->children(kInput);
    for (int i = 0; i < inputs.size(); ++i)
        writeInput(inputs.at(i), dev.input(i), taken.contains(i), inputFields);

    const QList<TreeItem *> amps = device->children(kAmp);
    for (int k = 0; k < amps.size(); ++k) {
        const TreeItem *amp = amps.at(k);
        dev.setAmpId(k, amp->child(QStringLiteral("amp-id"))->value().toString());
        dev.setAmpOpMode(k, childBinary(amp, QStringLiteral("op-mode")));
    }
    // The module count, so that the modules written here read back.
    dev.setAmpCount(quint32(amps.size()));
    header.orStatusWord(0x8000);
}

void PresetBinaryFileMapper::writeOutput(const TreeItem *output, OutputBlock view,
                                         const Pxa::ImageFieldMap &fields) const
{
    for (const TreeItem *c : output->children()) {
        if (!OutputFields::write(outputValues, outputStatus, fields.fieldOf(c), c, view))
            qCWarning(Pxa::lcImage2).noquote() << "Ignoring item with tag" << QStringLiteral("\"%1\"").arg(c->xmlTag()) << "(child of output)";
    }
}

void PresetBinaryFileMapper::writeInput(const TreeItem *input, InputBlock view, bool taken,
                                        const Pxa::ImageFieldMap &fields) const
{
    int e = 0;
    for (const TreeItem *c : input->children()) {
        const int field = fields.fieldOf(c);
        if (InputFields::write(inputValues, inputStatus, field, c, view))
            continue;
        switch (field) {
        case InName:
            view.setName(c->value().toString());
            break;
        case InRef:
            Pxa::writeSpeakerPresetRef(c, view.speakerPresetRef());
            break;
        case InEq:
            writeEq(c, view.biquad(e++));
            break;
        case InColour:
            // A colour's stored form is its ARGB word, which the tree
            // carries as a signed number.
            view.setColour(quint32(binaryOf(c)));
            break;
        case InPhaseInversion:
            view.setStatus(InputBlock::PhaseInversion, binaryOf(c) != 0);
            break;
        default:
            qCWarning(Pxa::lcImage2).noquote() << "Ignoring item with tag" << QStringLiteral("\"%1\"").arg(c->xmlTag()) << "(child of input)";
        }
    }
    view.setStatus(InputBlock::Present, true);
    view.setStatus(InputBlock::Taken, taken);
}

void PresetBinaryFileMapper::buildTree(Pxa::DPreset &preset, const BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    const DeviceBlock dev = image.deviceBlock();
    const Pxa::TIAddr root{kDevice};
    TreeItem *device = preset.item(root);
    preset.setPresetTypeId(int(header.presetTypeId()));

    device->setChildValue(QStringLiteral("name"), dev.name());
    InputSources::read(dev, device);

    preset.setChildCount(root, kInput, 0);
    Pxa::ImageChildAppender inputs(device, kInput);
    const Pxa::ImageFieldMap inputFields(m_presetDescription->itemDescription(kInput), inputTags);
    for (int i = 0; i < header.inputCount(); ++i) {
        const InputBlock view = dev.input(i);
        if (!view.status(InputBlock::Present))
            continue;
        TreeItem *input = inputs.append();
        readInput(input, view, header.inputEqCount(), inputFields);
    }

    preset.setChildCount(root, kOutput, header.outputCount());
    const QList<TreeItem *> outputs = device->children(kOutput);
    const Pxa::ImageFieldMap outputFields(m_presetDescription->itemDescription(kOutput), outputTags);
    for (int j = 0; j < outputs.size() && j < header.outputCount(); ++j)
        OutputFields::read(outputValues, outputStatus, outputFields, dev.output(j), outputs.at(j));

    device->removeChildren(kAmp);
    Pxa::ImageChildAppender amps(device, kAmp);
    for (int k = 0; k < dev.ampCount(); ++k) {
        const QString id = dev.ampId(k);
        if (id.isEmpty())
            continue;
        TreeItem *amp = amps.append();
        amp->setChildValue(QStringLiteral("amp-id"), id);
        amp->setChildBinaryValue(QStringLiteral("op-mode"), dev.ampOpMode(k));
    }
}

void PresetBinaryFileMapper::readInput(TreeItem *input, const InputBlock &view, int eqCount,
                                       const Pxa::ImageFieldMap &fields) const
{
    input->setChildValue(QStringLiteral("name"), view.name());
    input->setChildBinaryValue(QStringLiteral("colour"), int(view.colour()));
    InputFields::read(inputValues, inputStatus, fields, view, input);
    input->setChildValue(QStringLiteral("phase-inversion"), view.status(InputBlock::PhaseInversion));

    const QStringList ref = Pxa::readSpeakerPresetRef(view.speakerPresetRef());
    TreeItem *refItem = input->child(kRef);
    refItem->setChildValue(QStringLiteral("product-line-id"), ref.at(0));
    refItem->setChildValue(QStringLiteral("speaker-component-id"), ref.at(1));
    refItem->setChildValue(QStringLiteral("preset-id"), ref.at(2));

    readEqList(eqCount, view, view.eqAddress(), input);
}

} // namespace DAGlobalBin
