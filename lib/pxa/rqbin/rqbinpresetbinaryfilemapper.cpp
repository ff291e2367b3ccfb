/*
 * Converts a preset between its item tree and an RQ image, in both directions. computeLayout sizes
 * the image, fillImage walks the device's children and writes each into its record, and buildTree
 * checks an image and rebuilds the tree from it. fillImage needs an image whose addresses and
 * counts are already laid out, because it finds the records through them. Single-value fields go
 * through tables that serve writing and reading alike, while repeated items such as EQs and
 * limiters are handled in code.
 */
#include "pxa/rqbin/rqbinpresetbinaryfilemapper.h"

#include <QDebug>

#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/image/imagefieldtable.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/mappertags.h"
#include "pxa/image/bandlimiterblock.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/fileblock.h"
#include "pxa/image/limiterblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/rqbin/rqbininputblock.h"
#include "pxa/rqbin/rqbinoutputblock.h"
#include "pxa/rqbin/rqbinrecords.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

using Pxa::TreeItem;

namespace RqBin {

namespace {

using namespace Pxa::MapperTags;

const QString kXhw = QStringLiteral("xhardwareinput");

FloatVector firOf(const TreeItem *item)
{
    return Pxa::floatVectorOf(item->value());
}

// The device's fields that hold one value each.
using DeviceFields = Pxa::ImageFieldTable<DeviceBlock>;
// Each row ties an item tag to a setter and a getter. fillImage and buildTree use the same rows,
// so a new row takes effect in both directions.
const DeviceFields::Value deviceValues[] = {
    {"samplerate", &DeviceBlock::setSampleRate, DeviceFields::get<&DeviceBlock::sampleRate>},
    {"algorithm-id", &DeviceBlock::setAlgorithmId, DeviceFields::get<&DeviceBlock::algorithmId>},
    {"algorithm-version", &DeviceBlock::setAlgorithmVersion, DeviceFields::get<&DeviceBlock::algorithmVersion>}};

// The fields of an input and of an output that hold one value each. An
// input's pilot values are in the image from version 2 on.
using InputFields = Pxa::ImageFieldTable<InputBlock>;
const InputFields::Value inputValues[] = {{"delay", &InputBlock::setDelay, InputFields::get<&InputBlock::delay>},
                                          {"gain", &InputBlock::setGain, InputFields::get<&InputBlock::gain>}};
const InputFields::Status inputStatus[] = {{"mute", InputBlock::Mute},
                                           {"phase-inversion", InputBlock::PhaseInversion},
                                           {"phantom-power", InputBlock::PhantomPower},
                                           {"highpass", InputBlock::Highpass},
                                           {"attenuate", InputBlock::Attenuate}};
// Kept apart from inputValues so that readInput can leave them out for older images, while
// writeInput tries both sets.
const InputFields::Value pilotValues[] = {
    {"pilot-frequency", &InputBlock::setPilotFrequency, InputFields::get<&InputBlock::pilotFrequency>},
    {"pilot-threshold", &InputBlock::setPilotThreshold, InputFields::get<&InputBlock::pilotThreshold>}};
const InputFields::Status pilotStatus[] = {{"pilot-active", InputBlock::PilotActive}};
using OutputFields = Pxa::ImageFieldTable<OutputBlock>;
const OutputFields::Value outputValues[] = {
    {"delay", &OutputBlock::setDelay, OutputFields::get<&OutputBlock::delay>},
    {"gain", &OutputBlock::setGain, OutputFields::get<&OutputBlock::gain>},
    {"extgain", &OutputBlock::setExtGain, OutputFields::get<&OutputBlock::extGain>},
    {"maxv", &OutputBlock::setMaxV, OutputFields::get<&OutputBlock::maxV>},
    {"impedance", &OutputBlock::setImpedance, OutputFields::get<&OutputBlock::impedance>},
    {"maxw", &OutputBlock::setMaxW, OutputFields::get<&OutputBlock::maxW>}};
// Present has no row here or in inputStatus because no item stands for it; the write methods set
// it and buildTree tests it.
const OutputFields::Status outputStatus[] = {{"mute", OutputBlock::Mute},
                                             {"phase-inversion", OutputBlock::PhaseInversion},
                                             {"ignoredbypowerlimiter", OutputBlock::IgnoredByPowerLimiter}};

} // namespace

PresetBinaryFileMapper::PresetBinaryFileMapper(Pxa::PresetDescription *description)
    : AbstractPresetBinaryFileMapper(description), BinaryMapperBase(description)
{
}

PresetBinaryFileMapper::~PresetBinaryFileMapper() = default;

// The output count is taken from the preset itself, while the other counts are the description's
// maxima. A preset with 4 outputs therefore gets exactly 4 output records, but input records up to
// the allowed maximum.
AddressSchemer PresetBinaryFileMapper::computeLayout(const Pxa::DPreset &preset) const
{
    return AddressSchemer(*m_presetDescription, preset.item(Pxa::TIAddr{kDevice})->childCount(kOutput));
}

// Dispatches on the tag of each device child. The item's sibling index serves as the record
// number, so its position decides where in the image it lands.
void PresetBinaryFileMapper::fillImage(const Pxa::DPreset &preset, BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    DeviceBlock dev = image.deviceBlock();
    header.setPresetTypeId(quint32(preset.presetTypeId()));
    // buildTree reads this number back to decide which fields an image holds.
    header.setFormatVersion(FormatVersion);
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});
    for (const TreeItem *c : device->children()) {
        const QString &tag = c->description()->xmlTag();
        const int index = c->indexAmongSiblings();
        if (tag == kInput) {
            writeInput(c, dev.input(index));
        } else if (tag == kOutput) {
            writeOutput(c, dev.output(index));
        } else if (tag == kXhw) {
            // Tested before the offset is computed, since a larger index would point past the
            // section. With 2 hardware inputs, index 2 is refused and reported as 3.
            if (index >= dev.hardwareInputCount())
                throw Pxa::TreeExportFailure(QStringLiteral("Preset does not fit the image: %1 is %2, at most %3 possible")
                                                 .arg(QStringLiteral("hardware input count"))
                                                 .arg(index + 1)
                                                 .arg(dev.hardwareInputCount()));
            auto rec = Pxa::StructWrapperBase<tHardwareInputRecord>::atOffset(dev.bounds(),
                                                                               dev.hardwareInputOffset(index));
            const int stereo = c->childValue(QStringLiteral("stereo-channel")).toInt();
            // Bit 0 is the active flag, bit 1 the switch, and bits 2 and 3 stand for stereo
            // channel 1 and 2. An active input with stereo channel 2 and the switch off gives 1 +
            // 8 = 9; a stereo value other than 1 or 2 leaves both bits clear.
            const quint16 flags = quint16((childFlag(c, QStringLiteral("active")) ? 1 : 0)
                                          | (childFlag(c, QStringLiteral("aesspdifswitch")) ? 2 : 0)
                                          | (stereo == 1 ? 4 : 0) | (stereo == 2 ? 8 : 0));
            rec.setU16(0, childBinary(c, QStringLiteral("gain")));
            rec.setU16(2, flags);
            rec.setU8(4, childBinary(c, QStringLiteral("rq-inputtype")));
        } else if (tag == QLatin1String("name")) {
            dev.setName(c->value().toString());
        } else if (DeviceFields::write(deviceValues, c, dev)) {
            // Nothing is left to do, as the condition has already written the value when it holds.
            continue;
        } else if (tag == QLatin1String("powerlimiter")) {
            writeLimiter(c, Pxa::LimiterBlock(dev.bounds(), dev.powerLimiterOffset()));
        } else if (tag == QLatin1String("beam-blob")) {
            dev.setBeamBlob(c->value().toString());
        } else {
            // An unknown tag is logged and dropped; it does not stop the export.
            qCDebug(Pxa::lcImage2).noquote() << "Ignoring item with tag" << QStringLiteral("\"%1\"").arg(tag) << "(child of device)";
        }
    }
    // Set last, because buildTree takes this bit as the sign of a valid image. If a step above
    // throws, the bit has not been set here.
    header.orStatusWord(0x8000);
}

void PresetBinaryFileMapper::writeInput(const TreeItem *input, InputBlock view) const
{
    // Without this bit buildTree would pass over the record, even with its values filled in.
    view.setStatus(InputBlock::Present, true);
    // EQ slots start behind those that filterBiquadCount reports: with a result of 2, the first eq
    // item goes to slot 2.
    int eq = filterBiquadCount(input);
    int limiter = 0;
    for (const TreeItem *c : input->children()) {
        // The pilot table is tried only when the first one did not take the item. A tag found in
        // either table needs no further handling.
        if (InputFields::write(inputValues, inputStatus, c, view)
            || InputFields::write(pilotValues, pilotStatus, c, view))
            continue;
        const QString &tag = c->description()->xmlTag();
        if (tag == kEq)
            writeEq(c, view.eq(eq++));
        else if (tag == QLatin1String("fir"))
            view.setFirTaps(firOf(c));
        else if (tag == QLatin1String("peaklimiter") || tag == QLatin1String("rmslimiter"))
            writeLimiter(c, Pxa::LimiterBlock(view.bounds(), view.limiterOffset(limiter++)));
        else if (tag == QLatin1String("nr"))
            continue;
        else
            qCWarning(Pxa::lcImage2).noquote() << "Ignoring item with tag" << QStringLiteral("\"%1\"").arg(tag) << "(child of input)";
    }
}

// Works like writeInput, but outputs also carry a name and use band limiters with biquads of their
// own. An nr item is passed over without a message, while unknown tags are logged.
void PresetBinaryFileMapper::writeOutput(const TreeItem *output, OutputBlock view) const
{
    view.setStatus(OutputBlock::Present, true);
    int eq = filterBiquadCount(output);
    // Peak and RMS limiters share this counter, so records follow the order of the items. Peak,
    // RMS, peak take records 0, 1 and 2; readOutput sorts them out again by their kind.
    int bandLimiter = 0;
    for (const TreeItem *c : output->children()) {
        if (OutputFields::write(outputValues, outputStatus, c, view))
            continue;
        const QString &tag = c->description()->xmlTag();
        if (tag == kEq)
            writeEq(c, view.eq(eq++));
        else if (tag == QLatin1String("fir"))
            view.setFirTaps(firOf(c));
        else if (tag == QLatin1String("name"))
            view.setName(c->value().toString());
        else if (tag == QLatin1String("band-peaklimiter") || tag == QLatin1String("band-rmslimiter"))
            writeBandLimiter(c, Pxa::BandLimiterBlock(view.bounds(), view.bandLimiterOffset(bandLimiter++)));
        else if (tag == QLatin1String("nr"))
            continue;
        else
            qCDebug(Pxa::lcImage2).noquote() << "Ignoring item with tag" << QStringLiteral("\"%1\"").arg(tag) << "(child of output)";
    }
}

// buildTree removes these before it reads any of them.
QStringList PresetBinaryFileMapper::replacedDeviceChildren() const
{
    // Has to stay in step with the removeChildren calls in buildTree.
    return {kXhw, kInput, kOutput};
}

// Reads the status word, then the device's single values, then rebuilds hardware inputs, inputs
// and outputs. The refusals at the top come before the first change, so a preset whose image fails
// them stays as it was.
void PresetBinaryFileMapper::buildTree(Pxa::DPreset &preset, const BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    // The counterpart of the last step in fillImage.
    if (!(header.statusWord() & 0x8000))
        throw Pxa::TreeImportFailure(QStringLiteral("File not valid"));
    // A status of 0xC000 passes the test above but is refused here, since the valid bit alone is
    // not enough.
    if (header.statusWord() & 0x4000)
        throw Pxa::TreeImportFailure(QStringLiteral("Biquads already calculated"));
    const DeviceBlock dev = image.deviceBlock();
    // Format 0 stops readOutput before the band limiters, and pilot values are read only from
    // format 2 on.
    const quint32 version = header.formatVersion();
    qCDebug(Pxa::lcImage2).noquote() << "Reading binary file version" << version << "...";
    TreeItem *device = preset.item(Pxa::TIAddr{kDevice});
    if (!device)
        throw Pxa::TreeImportFailure(QStringLiteral("Subtree root not found"));

    DeviceFields::read(deviceValues, dev, device);
    device->setChildValue(QStringLiteral("name"), dev.name());
    device->setChildValue(QStringLiteral("beam-blob"), dev.beamBlob());
    readLimiter(device->child(QStringLiteral("powerlimiter")), Pxa::LimiterBlock(dev.bounds(), dev.powerLimiterOffset()));

    // The old items go first, so the tree ends up with the image's records and none left over from
    // before.
    device->removeChildren(kXhw);
    for (int h = 0; h < dev.hardwareInputCount(); ++h) {
        // Raw bytes of the record: gain at 0, flags at 2 and input type at 4, the places fillImage
        // writes them to. hardwareInputOffset has tested the bounds.
        const char *rec = dev.bounds().data + dev.hardwareInputOffset(h);
        TreeItem *x = device->addChild(kXhw);
        if (!x) {
            qCCritical(Pxa::lcImage2) << "Failed to create xhardwareinput.";
            continue;
        }
        const quint16 flags = qFromLittleEndian<quint16>(rec + 2);
        x->setChildBinaryValue(QStringLiteral("gain"), qFromLittleEndian<quint16>(rec));
        // The cast matters where char is signed: byte 200 would otherwise arrive as -56.
        x->setChildBinaryValue(QStringLiteral("rq-inputtype"), quint8(rec[4]));
        x->setChildValue(QStringLiteral("active"), bool(flags & 1));
        x->setChildValue(QStringLiteral("aesspdifswitch"), bool(flags & 2));
        // Reverses the flags of fillImage: 8 gives 2, 4 gives 1 and neither gives 0. If both bits
        // are set, channel 2 wins.
        x->setChildValue(QStringLiteral("stereo-channel"), (flags & 8) ? 2 : int((flags >> 2) & 1));
    }

    // Channels are built without the default EQs that readEqs replaces.
    device->removeChildren(kInput);
    Pxa::ImageChildAppender inputs(device, kInput, {kEq});
    for (int i = 0; i < header.inputCount(); ++i) {
        const InputBlock view = dev.input(i);
        // An item is appended only for a record in use. If records 0 and 2 are present and 1 is
        // not, they become the first and second input of the tree.
        if (view.status(InputBlock::Present))
            readInput(inputs.append(), view, header.inputEqCount(), version);
    }
    device->removeChildren(kOutput);
    Pxa::ImageChildAppender outputs(device, kOutput, {kEq});
    for (int o = 0; o < header.outputCount(); ++o) {
        const OutputBlock view = dev.output(o);
        // The same rule as for inputs. EQ and limiter counts come from the file header, but the
        // biquads per limiter come from the device record.
        if (view.status(OutputBlock::Present))
            readOutput(outputs.append(), view, header.outputEqCount(), header.limiterCount(),
                       dev.biquadsPerBandLimiter(), version);
    }
    // Reached only when the channels were read without an exception, so a failed import does not
    // change the type id.
    preset.setPresetTypeId(int(header.presetTypeId()));
}

void PresetBinaryFileMapper::readInput(TreeItem *input, const InputBlock &view, int eqCount, quint32 version) const
{
    InputFields::read(inputValues, inputStatus, view, input);
    // For formats 0 and 1 the pilot items keep the values they had when the input was appended.
    if (version > 1)
        InputFields::read(pilotValues, pilotStatus, view, input);
    input->setChildValue(QStringLiteral("fir"), QVariant::fromValue(FloatVector(view.firTaps())));
    // The slot count comes from the header and is the same for each input, so the list also covers
    // slots the writer left unused.
    readEqList(eqCount, view, view.eqAddress(), input);
}

// Reads the name, single values, FIR taps and EQs for each format, and the band limiters only
// where the format has them.
void PresetBinaryFileMapper::readOutput(TreeItem *output, const OutputBlock &view, int eqCount, int limiterCount,
                                        int biquadsPerLimiter, quint32 version) const
{
    output->setChildValue(QStringLiteral("name"), view.name());
    OutputFields::read(outputValues, outputStatus, view, output);
    output->setChildValue(QStringLiteral("fir"), QVariant::fromValue(FloatVector(view.firTaps())));
    readEqList(eqCount, view, view.eqAddress(), output);
    // The limiter items then keep the values they had when the output was appended.
    if (version == 0)
        return;
    // One counter per kind, as the tree numbers peak and RMS limiters separately. Records of kind
    // peak, RMS, peak go to peak 0, RMS 0 and peak 1.
    int peak = 0;
    int rms = 0;
    for (int j = 0; j < limiterCount; ++j) {
        const Pxa::BandLimiterBlock block(view.bounds(), view.bandLimiterOffset(j));
        if (block.kind() == Pxa::BandLimiterBlock::BandPeakLimiter) {
            readBandLimiter(biquadsPerLimiter, block, output->child(QStringLiteral("band-peaklimiter"), peak++));
        } else if (block.kind() == Pxa::BandLimiterBlock::BandRmsLimiter) {
            readBandLimiter(biquadsPerLimiter, block, output->child(QStringLiteral("band-rmslimiter"), rms++));
        } else {
            // Only this record is skipped: neither counter moves, and the loop goes on with the
            // next one.
            qCWarning(Pxa::lcImage2) << "Could not identify type of limiter! I will skip this outputItem!";
        }
    }
}

} // namespace RqBin
