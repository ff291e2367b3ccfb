/*
 * Turns a preset tree into a binary image and back. For writing, computeLayout checks the tree's
 * counts against the limits and sizes the layout, and fillImage then walks the device's children
 * and fills the records in the same order. For reading, buildTree checks the header's counts,
 * creates the children and fills them from the records. Both directions share the field tables,
 * the output tag list, the scrambler seed and the preset description. An output's EQs and filter
 * sections share one run of biquads, so their order and count must agree between the layout and
 * the writer.
 */
#include "pxa/zorbin/zorbinpresetbinaryfilemapper.h"

#include <QDebug>
#include <memory>

#include "pxa/core/crc16.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/image/bandlimitervalues.h"
#include "pxa/image/crossoversections.h"
#include "pxa/image/imagefieldtable.h"
#include "pxa/image/imagefields.h"
#include "pxa/image/imagefieldmap.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/inputsourcefields.h"
#include "pxa/image/mappertags.h"
#include "pxa/image/recordmaxima.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/zorbin/zorbininputvalues.h"

using Pxa::TreeItem;

namespace ZorBin {

namespace {

using namespace Pxa::MapperTags;

// The output source that switches an output off.
const int kInputTypeOff = 16;

// Descriptions differ in the children they allow, so optional tags are tested here before they are
// read or set.
bool allows(const TreeItem *item, const QString &tag)
{
    return item->description()->allowsChild(tag);
}

void loadBinary(TreeItem *item, const QString &tag, quint32 binary)
{
    if (allows(item, tag))
        item->setChildBinaryValue(tag, int(binary));
}

void loadFlag(TreeItem *item, const QString &tag, bool on)
{
    if (allows(item, tag))
        item->setChildValue(tag, on);
}

// A tag that the description does not allow counts as false, and its value is not asked for.
bool flagOf(const TreeItem *item, const QString &tag)
{
    return allows(item, tag) && item->childValue(tag).toBool();
}

FloatVector firOf(const TreeItem *output)
{
    return Pxa::floatVectorOf(output->childValue(QStringLiteral("fir")));
}

// Number of biquads a filter takes: one for every two orders, rounded up, so order 5 gives (5 + 1)
// / 2 = 3. An inactive filter takes none unless it is special; a special one keeps its biquads
// reserved even while it is inactive.
int sectionCount(const TreeItem *filter)
{
    const bool special = flagOf(filter, kIsSpecial);
    const bool active = filter->childValue(kActive).toBool();
    if (!special && !active)
        return 0;
    // A special filter is sized by its maximum order where the description has one, so its share
    // of the biquads stays the same when the order is changed.
    const QString orderTag = special && allows(filter, QStringLiteral("max-order")) ? QStringLiteral("max-order")
                                                                                      : QStringLiteral("order");
    return (filter->childValue(orderTag).toInt() + 1) / 2;
}

// The second-order sections of a crossover filter item at 48 kHz.
std::unique_ptr<Pxa::IirFilter> designOf(const TreeItem *filter)
{
    // The type is checked before the design is made; a value other than 0 or 1 ends the export
    // with an exception.
    const int type = filter->childValue(QStringLiteral("filtertype")).toInt();
    if (type != 0 && type != 1)
        throw Pxa::TreeItemDataOutOfRange(type, QStringLiteral("filtertype"));
    const TreeItem *characteristic = filter->child(QStringLiteral("characteristic"));
    // Errors of the filter design are rethrown as an export failure, so callers see the tree's own
    // kind of error with the design's message in it.
    try {
        return std::make_unique<Pxa::IirFilter>(filter->childValue(QStringLiteral("frequency")).toDouble(), type,
                                                Pxa::BinaryMapperBase::binaryOf(characteristic),
                                                filter->childValue(QStringLiteral("order")).toInt());
    } catch (const std::exception &e) {
        // An order that the characteristic does not define (an odd
        // Linkwitz-Riley order, Bessel above 10) has no sections to store.
        throw Pxa::TreeExportFailure(QStringLiteral("Filter cannot be stored: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The fields of an output's children, in the order of the tags given to
// their field map; the last four are written elsewhere or not at all.
enum ZorOutputField {
    // These values are positions in outputTags: ZOutDelay is 0 for "delay" and
    // ZOutIirsConfigurable is 24 for "iirs-configurable". A tag added or moved in one list must be
    // added or moved in the other, or children end up in the wrong fields.
    ZOutDelay,
    ZOutPostFirDelay,
    ZOutGain,
    ZOutExtGain,
    ZOutMaxV,
    ZOutImpedance,
    ZOutMaxW,
    ZOutMeasurementId,
    ZOutInputType,
    ZOutMute,
    ZOutPhaseInversion,
    ZOutIgnoredByPowerLimiter,
    ZOutIsSpecial,
    ZOutLimiterConfigurable,
    ZOutLimiterType,
    ZOutEq,
    ZOutFilter,
    ZOutPeak,
    ZOutRms,
    ZOutFir,
    ZOutCrossoverFir,
    ZOutActive,
    // Has no field of its own in the record; the reader derives it from the total and the post-FIR
    // delay.
    ZOutPreFirDelay,
    ZOutVirtual,
    ZOutIirsConfigurable
};

// The device's fields that hold one value each and its flags: those of its
// input sources, its gain and the automatic pre-delay.
using InputSources = Pxa::InputSourceFields<DeviceBlock>;
using DeviceFields = Pxa::ImageFieldTable<DeviceBlock>;
const DeviceFields::Value deviceValues[] = {{"gain", &DeviceBlock::setGain, DeviceFields::get<&DeviceBlock::gain>}};
const DeviceFields::Status deviceStatus[] = {{"auto-pre-delay", DeviceBlock::AutoPreDelay}};

// The tags of the output's children in the order of ZorOutputField.
const char *const outputTags[] = {"delay", "post-fir-delay", "gain", "extgain", "maxv", "impedance", "maxw",
                                  "measurement-id", "inputtype", "mute", "phase-inversion", "ignoredbypowerlimiter",
                                  "is-special", "limiter-configurable", "limiter-type", "eq", "filter",
                                  "band-peaklimiter", "band-rmslimiter", "fir", "crossover-fir", "active",
                                  "pre-fir-delay", "virtual", "iirs-configurable"};

// The output's fields that hold one value each; its flags are bits of one
// 16-bit field.
using OutputFields = Pxa::ImageFieldTable<OutputBlock, quint16>;
const OutputFields::ValueAt outputValues[] = {
    {ZOutDelay, &OutputBlock::setDelay, OutputFields::get<&OutputBlock::delay>},
    {ZOutPostFirDelay, &OutputBlock::setPostFirDelay, OutputFields::get<&OutputBlock::postFirDelay>},
    {ZOutGain, &OutputBlock::setGain, OutputFields::get<&OutputBlock::gain>},
    {ZOutExtGain, &OutputBlock::setExtGain, OutputFields::get<&OutputBlock::extGain>},
    {ZOutMaxV, &OutputBlock::setMaxVoltage, OutputFields::get<&OutputBlock::maxVoltage>},
    {ZOutImpedance, &OutputBlock::setImpedance, OutputFields::get<&OutputBlock::impedance>},
    {ZOutMaxW, &OutputBlock::setMaxPower, OutputFields::get<&OutputBlock::maxPower>},
    {ZOutMeasurementId, &OutputBlock::setMeasurementId, OutputFields::get<&OutputBlock::measurementId>},
    {ZOutInputType, &OutputBlock::setInputType, OutputFields::get<&OutputBlock::inputType>}};
// The limiter type lies in bits 4 to 7 of the same field and is therefore handled apart from this
// table. Setting a flag keeps the other bits, so flags and limiter type may be written in any
// order.
const OutputFields::StatusAt outputFlags[] = {{ZOutMute, OutputBlock::Mute},
                                              {ZOutPhaseInversion, OutputBlock::PhaseInversion},
                                              {ZOutIgnoredByPowerLimiter, OutputBlock::IgnoredByPowerLimiter},
                                              {ZOutIsSpecial, OutputBlock::IsSpecial},
                                              {ZOutLimiterConfigurable, OutputBlock::LimiterConfigurable}};

// A band limiter's one EQ and its values. A limiter biquad without its valid
// bit holds nothing: the writer leaves it so for an output that is off.
template<typename Limiter>
void writeOutputLimiter(const TreeItem *item, Limiter view)
{
    Pxa::BinaryMapperBase::writeEq(item->child(kEq), view.biquad());
    Pxa::BandLimiterValues::write(item, view);
}
template<typename Limiter>
void readOutputLimiter(TreeItem *item, const Limiter &view)
{
    // Without the valid bit the EQ child keeps the values it had, while the limiter's own values
    // are read in either case.
    if (view.biquad().isValid())
        Pxa::BinaryMapperBase::readEq(item->child(kEq), view.biquad());
    Pxa::BandLimiterValues::read(item, view);
}

} // namespace

PresetBinaryFileMapper::PresetBinaryFileMapper(Pxa::PresetDescription *description)
    : AbstractPresetBinaryFileMapper(description), BinaryMapperBase(description)
{
}

PresetBinaryFileMapper::~PresetBinaryFileMapper() = default;

// Counts what writeOutput will use: one biquad for each EQ, special or not, plus the sections of
// each filter. Ten EQs, an active filter of order 4 and a special one of maximum order 8 make 10 +
// 2 + 4 = 16.
int PresetBinaryFileMapper::outputBiquadCount(const TreeItem *output)
{
    int n = output->childCount(kEq);
    for (const TreeItem *f : output->children(kFilter))
        n += sectionCount(f);
    return n;
}

// Sizes the image from the maxima of the description and the counts of the tree. A count above its
// limit is refused here, so that fillImage can number the records without checking them again.
AddressSchemer PresetBinaryFileMapper::computeLayout(const Pxa::DPreset &preset) const
{
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});
    AddressSchemer::Maxima m = Pxa::RecordMaxima::of(*m_presetDescription);
    // A full preset's limiter counts are taken modulo the 8-bit count field.
    m.rms %= 256;
    m.peak %= 256;

    // Refuse what the records cannot hold before anything is written.
    for (const TreeItem *in : device->children(kInput))
        Pxa::requireImageLimit("EQ count of an input", in->childCount(kEq), m.eqIn);
    // Holds one tap count for each output that gets a record, in record order; its size is thus
    // also the number of output records.
    QVector<int> taps;
    for (int o = 0; o < device->childCount(kOutput); ++o) {
        const TreeItem *out = device->child(kOutput, o);
        // Virtual outputs get no record. fillImage skips them by the same test, and the two must
        // stay alike or the outputs would be written to records laid out for others.
        if (out->childValue(QStringLiteral("virtual")).toBool())
            continue;
        taps.append(firOf(out).size());
        // The sum of EQs and filter sections is limited, not each kind alone: 20 EQs leave room
        // for 12 sections.
        Pxa::requireImageLimit("biquad count of an output", outputBiquadCount(out), 32);
        Pxa::requireImageLimit("filter count of an output", out->childCount(kFilter), m.filters);
        Pxa::requireImageLimit("peak limiter count of an output", out->childCount(QStringLiteral("band-peaklimiter")), m.peak);
        Pxa::requireImageLimit("RMS limiter count of an output", out->childCount(QStringLiteral("band-rmslimiter")), m.rms);
    }
    Pxa::requireImageLimit("stereo link count", device->childCount(kStereoLink), 8);
    return AddressSchemer(m, device->childCount(kInput), taps.size(), device->childCount(kHwOut), taps);
}

// Fills an image whose layout was made for the same preset. The device's own values come first,
// then the header and stereo links, then the inputs, outputs and hardware outputs in the order of
// the tree.
void PresetBinaryFileMapper::fillImage(const Pxa::DPreset &preset, BinaryFile &image) const
{
    DeviceBlock dev = image.deviceBlock();
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});

    dev.setName(preset.value(Pxa::TIAddr{kDevice, QStringLiteral("name")}).toString());
    for (const TreeItem *c : device->children()) {
        // The first table that knows the child writes it and the second is then not asked; what
        // neither takes falls through to the crossover type or is passed over.
        if (InputSources::write(c, dev) || DeviceFields::write(deviceValues, deviceStatus, c, dev))
            continue;
        if (c->xmlTag() == QLatin1String("xover-type"))
            dev.orXoverType(binaryOf(c));
    }

    Pxa::FileBlock header = image.fileBlock();
    header.setPresetTypeId(quint32(preset.presetTypeId()));
    header.setFormatVersion(FormatVersion);

    int link = 0;
    // The links are numbered in tree order; computeLayout has limited them to 8.
    for (const TreeItem *l : device->children(kStereoLink))
        dev.setStereoLink(link++, l->value().toBool());

    const quint32 seed = scramblerSeed();
    const Pxa::ImageFieldMap outputFields(m_presetDescription->itemDescription(kOutput), outputTags);
    // Record numbers, counted separately for each kind. nOut moves on only for outputs that are
    // stored: with a virtual output between two others, the last one gets record 1, not 2.
    int nIn = 0, nOut = 0, nHw = 0;
    for (const TreeItem *c : device->children()) {
        const QString tag = c->xmlTag();
        if (tag == kInput) {
            writeInput(c, dev.input(nIn++));
        } else if (tag == kOutput) {
            if (c->childValue(QStringLiteral("virtual")).toBool())
                continue;
            OutputBlock out = dev.output(nOut++);
            const int source = c->childValue(QStringLiteral("inputtype")).toInt();
            // Checked ahead of the test for an output that is off, so a source outside 0 to 25
            // ends the export before this output's record is touched.
            if (source < 0 || source > 25)
                throw Pxa::TreeItemDataOutOfRange(source, QStringLiteral("inputtype"));
            // An output that is off gets its mute flag and its source and nothing else. The reader
            // recognises it by that source and then leaves the taps alone; its limiter biquads are
            // not written either.
            if (source == kInputTypeOff) {
                out.setFlag(OutputBlock::Mute, true);
                out.setInputType(childBinary(c, QStringLiteral("inputtype")));
            } else {
                writeOutput(c, out, seed, outputFields);
            }
        } else if (tag == kHwOut) {
            Pxa::HardwareOutputBlock hw = dev.hardwareOutput(nHw++);
            hw.setOutputMap(childBinary(c, QStringLiteral("output-map")));
            // Read through flagOf because a description need not allow this child; the bit is then
            // written as false.
            hw.setPhaseInversion(flagOf(c, QStringLiteral("phase-inversion")));
        }
    }
    // Set last, after all records are filled: an exception on the way leaves this method without
    // having marked the image complete.
    image.fileBlock().orStatusWord(Pxa::FileBlock::StatusComplete);
}

// Special EQs take the first biquads and normal ones follow, each group in tree order. With normal
// A, special B and normal C, B goes to biquad 0, A to 1 and C to 2.
void PresetBinaryFileMapper::writeInput(const TreeItem *input, InputBlock view) const
{
    int k = 0;
    // Normal EQs wait here until the loop has passed all children, as the first free biquad after
    // the special ones is not known earlier.
    QList<const TreeItem *> normal;
    for (const TreeItem *c : input->children()) {
        if (writeInputValue(c, view))
            continue;
        const QString tag = c->xmlTag();
        if (tag == kEq) {
            if (c->childValue(kIsSpecial).toBool())
                writeEq(c, view.biquad(k++));
            else
                normal.append(c);
        } else
            qCDebug(Pxa::lcImage) << "Ignoring item with tag" << tag << "(child of input)";
    }
    for (const TreeItem *eq : normal)
        writeEq(eq, view.biquad(k++));
}

// Writes the single fields and records in one pass and the rest of the biquads after it. The
// biquads come in the order special EQs, special filter sections, normal EQs, normal filter
// sections, with k as the next free one. Two special EQs, a special filter of maximum order 4,
// three normal EQs and an active filter of order 3 take biquads 0-1, 2-3, 4-6 and 7-8.
void PresetBinaryFileMapper::writeOutput(const TreeItem *output, OutputBlock view, quint32 seed,
                                         const Pxa::ImageFieldMap &fields) const
{
    int k = 0, f = 0, p = 0, r = 0;
    for (const TreeItem *c : output->children()) {
        const int field = fields.fieldOf(c);
        if (OutputFields::write(outputValues, outputFlags, field, c, view, &OutputBlock::setFlag))
            continue;
        switch (field) {
        case ZOutLimiterType:
            // This only adds bits, so the four bits of the type must still be zero: 1 written over
            // 2 would give 3.
            view.orLimiterType(binaryOf(c));
            break;
        case ZOutEq:
            // Only special EQs are written in this pass; normal ones must wait until the special
            // filters have taken their sections.
            if (c->childValue(kIsSpecial).toBool())
                writeEq(c, view.biquad(k++));
            break;
        case ZOutFilter:
            // This stores the filter's settings in a record of its own; its computed sections go
            // to the biquads further down.
            writeFilter(c, view.filter(f++));
            break;
        case ZOutPeak:
            writeOutputLimiter(c, view.peakLimiter(p++));
            break;
        case ZOutRms:
            writeOutputLimiter(c, view.rmsLimiter(r++));
            break;
        case ZOutFir: {
            const FloatVector taps = firOf(output);
            // With an empty FIR neither the taps nor the CRC field are touched.
            if (!taps.isEmpty()) {
                view.setFirCrc(Pxa::writeScrambledTaps(view, view.firAddress(), taps, seed));
            }
            break;
        }
        case ZOutCrossoverFir:
            writeCrossoverFir(c, view.crossoverFir());
            break;
        case ZOutActive:
        case ZOutPreFirDelay:
        case ZOutVirtual:
        case ZOutIirsConfigurable:
            break;
        default:
            qCDebug(Pxa::lcImage) << "Ignoring item with tag" << c->xmlTag() << "(child of output)";
        }
    }
    // Runs once k stands behind the last special EQ. The return value moves k on by the sections
    // used, which is 0 for a filter that has none.
    for (const TreeItem *filter : output->children(kFilter))
        if (flagOf(filter, kIsSpecial))
            k += writeFilterSections(filter, view, k);
    for (const TreeItem *eq : output->children(kEq))
        if (!eq->childValue(kIsSpecial).toBool())
            writeEq(eq, view.biquad(k++));
    // Normal filters come last, so a change of their order or active state moves no EQ and no
    // special section.
    for (const TreeItem *filter : output->children(kFilter))
        if (!flagOf(filter, kIsSpecial))
            k += writeFilterSections(filter, view, k);
}

// Writes the sections of one filter from biquad first onwards and returns how many it used. The
// number comes from sectionCount, as in outputBiquadCount, so the layout check and the writing
// agree.
int PresetBinaryFileMapper::writeFilterSections(const TreeItem *filter, OutputBlock view, int first) const
{
    const bool special = flagOf(filter, kIsSpecial);
    const int count = sectionCount(filter);
    if (count == 0)
        return 0;
    // Stays null for a special filter that is inactive: its reserved biquads are still written,
    // but no design is computed and its order is not checked.
    std::unique_ptr<Pxa::IirFilter> design;
    if (filter->childValue(kActive).toBool())
        design = designOf(filter);
    // Maps a section number of this filter to its biquad in the output: with first 4, section 1 is
    // biquad 5.
    const auto slot = [&view, first](int s) { return view.biquad(first + s); };
    Pxa::writeDesignedSections(design.get(), count, *m_presetDescription, slot);
    for (int s = 0; s < count; ++s)
        slot(s).setSpecial(special);
    return count;
}

void PresetBinaryFileMapper::writeCrossoverFir(const TreeItem *item, Pxa::CrossoverFirBlock record) const
{
    for (const TreeItem *c : item->children()) {
        const QString tag = c->xmlTag();
        // Picks the first or second characteristic, order and frequency; the reader uses the same
        // index for them.
        const int n = c->indexAmongSiblings();
        if (tag == kActive)
            record.setFlag(0, c->value().toBool());
        else if (tag == QLatin1String("equalize-measurement"))
            record.setFlag(1, c->value().toBool());
        else if (tag == QLatin1String("use-optimizer"))
            record.setFlag(2, c->value().toBool());
        else if (tag == QLatin1String("low-pass-only"))
            record.setFlag(3, c->value().toBool());
        else if (tag == QLatin1String("characteristic") || tag == QLatin1String("order") ||
                 tag == QLatin1String("frequency")) {
            // The record is given two of each of these values, so a further one is skipped with a
            // warning and the export goes on.
            if (n < 0 || n > 1) {
                qCWarning(Pxa::lcImage) << "Ignoring unexpected item with tag" << tag << "on crossover-fir";
                continue;
            }
            if (tag == QLatin1String("characteristic"))
                record.setCharacteristic(n, binaryOf(c));
            else if (tag == QLatin1String("order"))
                record.setOrder(n, binaryOf(c));
            else
                record.setFrequency(n, binaryOf(c));
        } else if (tag == QLatin1String("target-delay"))
            record.setTargetDelay(binaryOf(c));
        else if (tag == QLatin1String("target-spl"))
            // The format keeps the value times ten to the 8 bits of its field
            // (100 dB is stored as 232): the one field cut on purpose.
            record.setTargetSpl(binaryOf(c) & 0xFFu);
        else if (tag == QLatin1String("smoothing-oct-fraction"))
            record.setSmoothing(binaryOf(c));
        else if (tag == QLatin1String("algorithm-id"))
            record.setAlgorithmId(binaryOf(c));
        else if (tag == QLatin1String("taps") || tag == QLatin1String("ir-windowing") ||
                 tag == QLatin1String("window-type") || tag == QLatin1String("window-parameter"))
            continue;
        else
            qCWarning(Pxa::lcImage) << "Ignoring unexpected item with tag" << tag << "on crossover-fir";
    }
}

// Fills the tree from an image. The child counts of each kind are set before its children are
// fetched, since the loops address them by index.
void PresetBinaryFileMapper::buildTree(Pxa::DPreset &preset, const BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    DeviceBlock dev = image.deviceBlock();
    // An image without hardware outputs is read whatever the rule for them.
    Pxa::requireDeviceChildCount(*m_presetDescription, kInput, header.inputCount());
    // The counts are checked before the preset is first changed, so a refusal here leaves the tree
    // as it was.
    Pxa::requireDeviceChildCount(*m_presetDescription, kOutput, header.outputCount());
    if (header.hardwareOutputCount() != 0)
        Pxa::requireDeviceChildCount(*m_presetDescription, kHwOut, header.hardwareOutputCount());
    const Pxa::TIAddr root = Pxa::TIAddr{kDevice};
    TreeItem *device = preset.item(root);
    preset.setPresetTypeId(int(header.presetTypeId()));

    device->setChildValue(QStringLiteral("name"), dev.name());
    InputSources::read(dev, device);
    DeviceFields::read(deviceValues, deviceStatus, dev, device);

    if (allows(device, kStereoLink)) {
        // One link fewer than inputs, since a link joins neighbours: 4 inputs give 3 links. The
        // floor of zero covers an image without inputs.
        const int links = qMax(0, header.inputCount() - 1);
        preset.setChildCount(root, kStereoLink, links);
        for (int i = 0; i < links; ++i)
            preset.setValue(root.child(kStereoLink, i), dev.stereoLink(i));
    }
    // The tree gets the fixed binary value 4 here, not one taken from the device record.
    loadBinary(device, QStringLiteral("xover-type"), 4);

    preset.setChildCount(root, kInput, header.inputCount());
    for (int i = 0; i < header.inputCount(); ++i)
        readInput(device->child(kInput, i), dev.input(i), header.inputEqCount());

    preset.setChildCount(root, kOutput, header.outputCount());
    // The taps can only be unscrambled with the seed they were scrambled with, so this is the same
    // call as in fillImage.
    const quint32 seed = scramblerSeed();
    const Pxa::ImageFieldMap outputFields(m_presetDescription->itemDescription(kOutput), outputTags);
    for (int i = 0; i < header.outputCount(); ++i)
        readOutput(device->child(kOutput, i), dev.output(i), header.outputEqCount(), seed, outputFields);

    // Without hardware outputs in the image, the tree's children of that kind are left as they
    // are.
    if (header.hardwareOutputCount() != 0 && allows(device, kHwOut)) {
        preset.setChildCount(root, kHwOut, header.hardwareOutputCount());
        for (int i = 0; i < header.hardwareOutputCount(); ++i) {
            TreeItem *hw = device->child(kHwOut, i);
            const Pxa::HardwareOutputBlock rec = dev.hardwareOutput(i);
            // The record's 255 becomes -1 in the tree; other values are taken over unchanged.
            hw->setChildBinaryValue(QStringLiteral("output-map"), rec.outputMap() == 255 ? -1 : rec.outputMap());
            loadFlag(hw, QStringLiteral("phase-inversion"), rec.phaseInversion());
        }
    }
}

void PresetBinaryFileMapper::readInput(TreeItem *input, const InputBlock &view, int eqCount) const
{
    readInputValues(input, view);
    readEqList(eqCount, view, view.eqAddress(), input);
}

void PresetBinaryFileMapper::readOutput(TreeItem *output, const OutputBlock &view, int eqCount, quint32 seed,
                                        const Pxa::ImageFieldMap &fields) const
{
    // An output that is off reserves its taps but the writer leaves them zero:
    // they are no FIR, and unscrambling them would make one of huge values.
    const bool off = view.inputType() == kInputTypeOff;
    // Stays empty for an output that is off, so its "fir" child is set to an empty vector below.
    FloatVector taps;
    // The result is not used; the call just puts the reserved tap range through the same lookup as
    // that of an output in use.
    if (off)
        view.arrayPointer<float>(view.firAddress(), view.tapCount());
    else
        taps = FloatVector(Pxa::readScrambledTaps(view, view.firAddress(), view.tapCount(), seed));

    OutputFields::read(outputValues, outputFlags, fields, view, output, &OutputBlock::flag);
    // The record holds the total and the post-FIR part: a total of 500 with 120 after the FIR
    // leaves 380 before it. The difference is signed, so a total below the post-FIR delay gives a
    // negative value.
    output->setChildBinaryValue(QStringLiteral("pre-fir-delay"), int(view.delay()) - int(view.postFirDelay()));
    output->setChildValue(QStringLiteral("fir"), QVariant::fromValue(taps));
    output->setChildBinaryValue(QStringLiteral("limiter-type"), view.limiterType());

    readEqList(eqCount, view, view.eqAddress(), output);
    // The number of filter records to read comes from the description's maximum, not from the
    // header as for the EQs.
    readFilterList(output->description()->childSpec(kFilter).maxCount, [&view](int i) { return view.filter(i); },
                   output);

    // Peak and RMS limiters are read up to the description's maximum, and the output must already
    // have that many children of each kind.
    const int peaks = output->description()->childSpec(kPeak).maxCount;
    for (int j = 0; j < peaks; ++j)
        readOutputLimiter(output->child(kPeak, j), view.peakLimiter(j));
    const int rmss = output->description()->childSpec(kRms).maxCount;
    for (int j = 0; j < rmss; ++j)
        readOutputLimiter(output->child(kRms, j), view.rmsLimiter(j));

    TreeItem *xf = output->child(QStringLiteral("crossover-fir"));
    // An output that is off, or one without taps, leaves the tap setting in the tree as it was.
    if (view.tapCount() != 0 && !off)
        xf->setChildValue(QStringLiteral("taps"), int(view.tapCount()));
    readCrossoverFir(xf, view.crossoverFir());
}

// Counterpart of writeCrossoverFir: the flag bits 0 to 3 and the indexed values must keep the same
// meaning in both.
void PresetBinaryFileMapper::readCrossoverFir(TreeItem *item, const Pxa::CrossoverFirBlock &record) const
{
    item->setChildValue(kActive, record.flag(0));
    item->setChildValue(QStringLiteral("equalize-measurement"), record.flag(1));
    item->setChildValue(QStringLiteral("use-optimizer"), record.flag(2));
    item->setChildValue(QStringLiteral("low-pass-only"), record.flag(3));
    // The record is read for at most two entries. The count is taken from the characteristics
    // alone, so the item needs as many orders and frequencies.
    const int n = qMin(2, item->childCount(QStringLiteral("characteristic")));
    for (int i = 0; i < n; ++i) {
        item->child(QStringLiteral("characteristic"), i)->setBinaryValue(record.characteristic(i));
        item->child(QStringLiteral("order"), i)->setBinaryValue(record.order(i));
        item->child(QStringLiteral("frequency"), i)->setBinaryValue(record.frequency(i));
    }
    item->setChildBinaryValue(QStringLiteral("target-delay"), record.targetDelay());
    item->setChildBinaryValue(QStringLiteral("smoothing-oct-fraction"), record.smoothing());
    item->setChildBinaryValue(QStringLiteral("algorithm-id"), record.algorithmId());
    // Only the low 8 bits were stored, so a binary value of 1000 comes back as 232.
    item->setChildBinaryValue(QStringLiteral("target-spl"), record.targetSpl());
}

} // namespace ZorBin
