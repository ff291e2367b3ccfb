#include "pxa/daglobalbin/daglobalbinpresetbinaryfilemapper.h"

#include <QColor>
#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/image/imagefieldtable.h"
#include "pxa/image/imagefieldmap.h"
#include "pxa/image/imagelimits.h"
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
    dev.setSampleRate(childBinary(device, QStringLiteral("samplerate")));
    dev.setAnalogGain(childBinary(device, QStringLiteral("analog-gain")));
    dev.setAesGain(childBinary(device, QStringLiteral("aes-gain")));
    dev.setUltimoGain(childBinary(device, QStringLiteral("ultimo-gain")));
    dev.setStatus(DeviceBlock::FallbackToAnalog, device->childValue(QStringLiteral("fallback-to-analog")).toBool());
    dev.setStatus(DeviceBlock::FallbackToAes, device->childValue(QStringLiteral("fallback-to-aes")).toBool());
    header.setPresetTypeId(quint32(preset.presetTypeId()));
    header.setFormatVersion(0);

    const QVector<int> taken = Pxa::intValuesAt(
        preset, Pxa::makeAddressPatternList({kDevice, kOutput, Pxa::AnyIndex, QStringLiteral("input-ref")}));

    const Pxa::ImageFieldMap outputFields(
        m_presetDescription->itemDescription(kOutput),
        {"mute", "solo", "input-ref", "speaker-component-channel-id", "amp-ref", "amp-channel"});
    const QList<TreeItem *> outputs = device->children(kOutput);
    for (int j = 0; j < outputs.size(); ++j)
        writeOutput(outputs.at(j), dev.output(j), outputFields);

    const Pxa::ImageFieldMap inputFields(m_presetDescription->itemDescription(kInput),
                                         {"name", "speaker-preset-ref", "eq", "colour", "gain", "delay192", "inputtype",
                                          "mute", "solo", "bypass-delay", "bypass-eq", "phase-inversion"});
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
    using Fields = Pxa::ImageFieldTable<OutputBlock>;
    static const Fields::ValueAt values[] = {
        {OutInputRef, &OutputBlock::setInputRef, Fields::get<&OutputBlock::inputRef>},
        {OutSpeakerChannel, &OutputBlock::setSpeakerComponentChannelId, Fields::get<&OutputBlock::speakerComponentChannelId>},
        {OutAmpRef, &OutputBlock::setAmpRef, Fields::get<&OutputBlock::ampRef>},
        {OutAmpChannel, &OutputBlock::setAmpChannel, Fields::get<&OutputBlock::ampChannel>}};
    static const Fields::StatusAt status[] = {{OutMute, OutputBlock::Mute}, {OutSolo, OutputBlock::Solo}};
    for (const TreeItem *c : output->children()) {
        if (!Fields::write(values, status, fields.fieldOf(c), c, view))
            qCWarning(Pxa::lcImage2).noquote() << "Ignoring item with tag" << QStringLiteral("\"%1\"").arg(c->xmlTag()) << "(child of output)";
    }
}

void PresetBinaryFileMapper::writeInput(const TreeItem *input, InputBlock view, bool taken,
                                        const Pxa::ImageFieldMap &fields) const
{
    using Fields = Pxa::ImageFieldTable<InputBlock>;
    static const Fields::ValueAt values[] = {
        {InGain, &InputBlock::setGain, Fields::get<&InputBlock::gain>},
        {InDelay, &InputBlock::setDelay192, Fields::get<&InputBlock::delay192>},
        {InType, &InputBlock::setInputType, Fields::get<&InputBlock::inputType>}};
    static const Fields::StatusAt status[] = {{InMute, InputBlock::Mute},
                                              {InSolo, InputBlock::Solo},
                                              {InBypassDelay, InputBlock::BypassDelay},
                                              {InBypassEq, InputBlock::BypassEq}};
    int e = 0;
    for (const TreeItem *c : input->children()) {
        const int field = fields.fieldOf(c);
        if (Fields::write(values, status, field, c, view))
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
    device->setChildBinaryValue(QStringLiteral("analog-gain"), dev.analogGain());
    device->setChildBinaryValue(QStringLiteral("aes-gain"), dev.aesGain());
    device->setChildBinaryValue(QStringLiteral("ultimo-gain"), dev.ultimoGain());
    device->setChildBinaryValue(QStringLiteral("samplerate"), dev.sampleRate());
    device->setChildValue(QStringLiteral("fallback-to-analog"), dev.status(DeviceBlock::FallbackToAnalog));
    device->setChildValue(QStringLiteral("fallback-to-aes"), dev.status(DeviceBlock::FallbackToAes));

    preset.setChildCount(root, kInput, 0);
    Pxa::ImageChildAppender inputs(device, kInput);
    for (int i = 0; i < header.inputCount(); ++i) {
        const InputBlock view = dev.input(i);
        if (!view.status(InputBlock::Present))
            continue;
        TreeItem *input = inputs.append();
        readInput(input, view, header.inputEqCount());
    }

    preset.setChildCount(root, kOutput, header.outputCount());
    const QList<TreeItem *> outputs = device->children(kOutput);
    for (int j = 0; j < outputs.size() && j < header.outputCount(); ++j) {
        TreeItem *output = outputs.at(j);
        const OutputBlock view = dev.output(j);
        output->setChildBinaryValue(QStringLiteral("speaker-component-channel-id"), view.speakerComponentChannelId());
        output->setChildBinaryValue(QStringLiteral("input-ref"), view.inputRef());
        output->setChildBinaryValue(QStringLiteral("amp-ref"), view.ampRef());
        output->setChildBinaryValue(QStringLiteral("amp-channel"), view.ampChannel());
        output->setChildValue(QStringLiteral("mute"), view.status(OutputBlock::Mute));
        output->setChildValue(QStringLiteral("solo"), view.status(OutputBlock::Solo));
    }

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

void PresetBinaryFileMapper::readInput(TreeItem *input, const InputBlock &view, int eqCount) const
{
    input->setChildValue(QStringLiteral("name"), view.name());
    input->setChildBinaryValue(QStringLiteral("colour"), int(view.colour()));
    input->setChildBinaryValue(QStringLiteral("gain"), view.gain());
    input->setChildBinaryValue(QStringLiteral("delay192"), int(view.delay192()));
    input->setChildValue(QStringLiteral("mute"), view.status(InputBlock::Mute));
    input->setChildValue(QStringLiteral("solo"), view.status(InputBlock::Solo));
    input->setChildValue(QStringLiteral("bypass-delay"), view.status(InputBlock::BypassDelay));
    input->setChildValue(QStringLiteral("bypass-eq"), view.status(InputBlock::BypassEq));
    input->setChildValue(QStringLiteral("phase-inversion"), view.status(InputBlock::PhaseInversion));
    input->setChildBinaryValue(QStringLiteral("inputtype"), view.inputType());

    const QStringList ref = Pxa::readSpeakerPresetRef(view.speakerPresetRef());
    TreeItem *refItem = input->child(kRef);
    refItem->setChildValue(QStringLiteral("product-line-id"), ref.at(0));
    refItem->setChildValue(QStringLiteral("speaker-component-id"), ref.at(1));
    refItem->setChildValue(QStringLiteral("preset-id"), ref.at(2));

    input->removeChildren(kEq);
    Pxa::ImageChildAppender eqs(input, kEq);
    for (int e = 0; e < eqCount; ++e) {
        const Pxa::BiquadBlock b = view.biquad(e);
        if (!b.isValidEq())
            continue;
        TreeItem *eq = eqs.append();
        readEq(eq, b);
    }
}

} // namespace DAGlobalBin
