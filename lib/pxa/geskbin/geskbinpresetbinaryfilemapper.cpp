/*
 * Converts a device preset between its item tree and a GESK binary image, in both directions.
 * Exporting starts with computeLayout, which counts taps, biquads and limiter EQs to fix the
 * addresses; fillImage then writes into an image that already carries that layout, since it takes
 * its limits from the image's own counts. buildTree goes the other way and adapts to the image's
 * format version. Single-valued fields pass through tables shared by both directions, while EQs,
 * filters, limiters and FIR taps have code of their own. Both directions use the same scrambler
 * seed, without which the taps would not read back.
 */
#include "pxa/geskbin/geskbinpresetbinaryfilemapper.h"

#include <QDebug>
#include <algorithm>

#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/image/bandlimitervalues.h"
#include "pxa/image/imagefieldmap.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/inputsourcefields.h"
#include "pxa/image/mappertags.h"
#include "pxa/image/recordmaxima.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/fileblock.h"
#include "pxa/image/crossoversections.h"
#include "pxa/geskbin/geskbininputblock.h"
#include "pxa/geskbin/geskbinoutputblock.h"
#include "pxa/image/imagefieldtable.h"
#include "pxa/image/imagefields.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

using Pxa::TreeItem;

namespace GeskBin {

namespace {

using namespace Pxa::MapperTags;

const QString kInputType = QStringLiteral("inputtype");

// The fields of an input's and of an output's children, in the order of the
// tags given to their field maps.
enum GeskInputField { GInDelay, GInGain, GInMute, GInPhaseInversion, GInType, GInEq, GInFir };
// Each value is also the index of its tag in outputTags: GOutFilter is 11 and outputTags[11] is
// "filter". A new field must be inserted at the same place in both, or every later tag is stored
// in the wrong field.
enum GeskOutputField {
    GOutDelay,
    GOutGain,
    GOutImpedance,
    GOutMaxV,
    GOutMaxW,
    GOutExtGain,
    GOutMute,
    GOutPhaseInversion,
    GOutIgnoredByPowerLimiter,
    GOutType,
    GOutEq,
    GOutFilter,
    GOutPeak,
    GOutRms,
    GOutFir
};

// The device's fields that hold one value each: those of its input sources
// and the algorithm's.
using InputSources = Pxa::InputSourceFields<DeviceBlock>;
using DeviceFields = Pxa::ImageFieldTable<DeviceBlock>;
// One row pairs a tag with its setter and getter and serves both fillImage and buildTree, so a
// field added here is written and read alike. These rows are keyed by tag, the input and output
// rows by enum value.
const DeviceFields::Value deviceValues[] = {
    {"algorithm-id", &DeviceBlock::setAlgorithmId, DeviceFields::get<&DeviceBlock::algorithmId>},
    {"algorithm-version", &DeviceBlock::setAlgorithmVersion, DeviceFields::get<&DeviceBlock::algorithmVersion>}};

// The tags of an input's and an output's children in the order of their fields.
const char *const inputTags[] = {"delay", "gain", "mute", "phase-inversion", "inputtype", "eq", "fir"};
// Keep this in step with GeskOutputField; the field maps of fillImage and buildTree both take it.
const char *const outputTags[] = {"delay", "gain", "impedance", "maxv", "maxw", "extgain", "mute", "phase-inversion",
                                  "ignoredbypowerlimiter", "inputtype", "eq", "filter", "band-peaklimiter",
                                  "band-rmslimiter", "fir"};

// The fields of an input and of an output that hold one value each.
using InputFields = Pxa::ImageFieldTable<InputBlock>;
// "eq" and "fir" have no row here because they are not single values; writeInput and readInput
// handle them.
const InputFields::ValueAt inputValues[] = {
    {GInDelay, &InputBlock::setDelay, InputFields::get<&InputBlock::delay>},
    {GInGain, &InputBlock::setGain, InputFields::get<&InputBlock::gain>},
    {GInType, &InputBlock::setInputType, InputFields::get<&InputBlock::inputType>}};
const InputFields::StatusAt inputStatus[] = {{GInMute, InputBlock::Mute},
                                             {GInPhaseInversion, InputBlock::PhaseInversion}};
using OutputFields = Pxa::ImageFieldTable<OutputBlock>;
// EQs, filters, limiters and the FIR are left out, as they go to records or taps outside the
// output record; writeOutput and readOutput deal with them.
const OutputFields::ValueAt outputValues[] = {
    {GOutDelay, &OutputBlock::setDelay, OutputFields::get<&OutputBlock::delay>},
    {GOutGain, &OutputBlock::setGain, OutputFields::get<&OutputBlock::gain>},
    {GOutImpedance, &OutputBlock::setImpedance, OutputFields::get<&OutputBlock::impedance>},
    {GOutMaxV, &OutputBlock::setMaxV, OutputFields::get<&OutputBlock::maxV>},
    {GOutMaxW, &OutputBlock::setMaxW, OutputFields::get<&OutputBlock::maxW>},
    {GOutExtGain, &OutputBlock::setExtGain, OutputFields::get<&OutputBlock::extGain>},
    {GOutType, &OutputBlock::setInputType, OutputFields::get<&OutputBlock::inputType>}};
// Flags are listed apart from the values because they share one status word and are set bit by
// bit.
const OutputFields::StatusAt outputStatus[] = {{GOutMute, OutputBlock::Mute},
                                               {GOutPhaseInversion, OutputBlock::PhaseInversion},
                                               {GOutIgnoredByPowerLimiter, OutputBlock::IgnoredByPowerLimiter}};

// Accepts null, so a device without an input, like an item without an FIR, simply claims 0 taps.
int tapCountOf(const TreeItem *item)
{
    const TreeItem *fir = item ? item->findChild(kFir) : nullptr;
    return fir ? Pxa::floatVectorOf(fir->value()).size() : 0;
}

// An output without an input type counts as on. The result must agree with the off branch in
// fillImage, because the layout reserves no taps or limiter biquads for an output that is off.
bool isOff(const TreeItem *output)
{
    const TreeItem *type = output->findChild(kInputType);
    return type && type->value().toInt() == PresetBinaryFileMapper::InputTypeOff;
}

// The "eq" counts of an output's band limiters of one kind, one per record
// (records the output has no limiter for count 0).
void appendLimiterBiquadCounts(QVector<int> &counts, const QList<TreeItem *> &limiters, int records, bool none,
                               const char *what)
{
    // This comes before the look at none, so too many limiters are refused even on an output that
    // is off.
    if (limiters.size() > records)
        Pxa::refuseImageLimit(what, limiters.size(), records);
    // Exactly one count per record is appended, which keeps the flat list regular: limiter j of
    // output o is at o * records + j. With 3 records and two limiters of 4 and 1 EQs it appends 4,
    // 1, 0; with none set it appends 0, 0, 0.
    for (int j = 0; j < records; ++j)
        counts.append(!none && j < limiters.size() ? limiters.at(j)->childCount(kEq) : 0);
}

// An unknown child is logged at debug level and skipped, so it does not stop the export.
void ignored(const QString &tag, const char *parent)
{
    qCDebug(Pxa::lcImage2).noquote() << "Ignoring item with tag" << QStringLiteral("\"%1\"").arg(tag)
                       << QStringLiteral("(child of %1)").arg(QLatin1String(parent));
}

// Stores an FIR's taps scrambled, with the CRC of the stored words; an
// empty FIR stores nothing.
template<typename View>
void writeFir(const TreeItem *fir, View &view, quint32 seed)
{
    const FloatVector taps = Pxa::floatVectorOf(fir->value());
    if (taps.isEmpty())
        return;
    // The tap count was fixed by the layout, and the space after it may belong to the next FIR.
    // The check therefore precedes the first write.
    if (taps.size() > view.tapCount())
        throw Pxa::TreeExportFailure(QStringLiteral("Preset does not fit the image: %1 FIR taps, at most %2 possible")
                                         .arg(taps.size())
                                         .arg(view.tapCount()));
    // Writing the taps yields the CRC of the scrambled words, which goes into the same record. The
    // seed must be the one readInput and readOutput are given.
    view.setFirCrc(Pxa::writeScrambledTaps(view, view.firAddress(), taps, seed));
}

} // namespace

PresetBinaryFileMapper::PresetBinaryFileMapper(Pxa::PresetDescription *description)
    : AbstractPresetBinaryFileMapper(description), BinaryMapperBase(description)
{
}

PresetBinaryFileMapper::~PresetBinaryFileMapper() = default;

// Measures the preset without touching an image. The preset must hold a device item; an input is
// optional here. The resulting counts later act as the limits that fillImage and its helpers check
// against.
AddressSchemer PresetBinaryFileMapper::computeLayout(const Pxa::DPreset &preset) const
{
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});
    // Record numbers come from the description rather than from the children present, so each
    // output gets equally many records. fillImage takes the same maxima, which keeps its indexes
    // inside the reserved space.
    const AddressSchemer::Maxima maxima = Pxa::RecordMaxima::of(*m_presetDescription);
    const int inputTaps = tapCountOf(device->findChild(kInput));

    QVector<int> taps;
    QVector<int> eqPeak;
    QVector<int> eqRms;
    int mostBiquads = 0;
    for (const TreeItem *output : device->children(kOutput)) {
        // An output that is off is written without its FIR and limiters, so
        // it claims no taps (zero words would read back as descrambled noise)
        // and its limiters claim no biquads that would stay unmarked.
        const bool off = isOff(output);
        taps.append(off ? 0 : tapCountOf(output));
        appendLimiterBiquadCounts(eqPeak, output->children(kPeak), maxima.peak, off, "band peak limiter count");
        appendLimiterBiquadCounts(eqRms, output->children(kRms), maxima.rms, off, "band RMS limiter count");
        // EQs and crossover sections share an output's slots. A filter of order n takes (n + 1) /
        // 2 of them, rounded down: 6 EQs with filters of order 4 and 3 need 6 + 2 + 2 = 10.
        // Outputs that are off are counted here too.
        int biquads = output->childCount(kEq);
        for (const TreeItem *filter : output->children(kFilter))
            biquads += (filter->childValue(QStringLiteral("order")).toInt() + 1) / 2;
        mostBiquads = std::max(mostBiquads, biquads);
    }

    const TreeItem *blob = device->findChild(QStringLiteral("beam-blob"));
    // The length is one more than the text, so a missing or empty blob gives 1. That keeps it
    // distinct from 0, which stands for a blob left out.
    int beamBlobLength = (blob ? blob->value().toString().size() : 0) + 1;
    // An oversized blob does not fail the export: it is dropped with a warning, and the length 0
    // makes it read back as empty.
    if (beamBlobLength > MaxBeamBlobLength) {
        qCWarning(Pxa::lcImage2) << "beamBlobLength" << beamBlobLength << "exceeds max size" << MaxBeamBlobLength << ": omitting blob";
        beamBlobLength = 0;
    }
    // writeOutput fills biquad slots without checking the index and depends on this limit. One
    // slot number serves all outputs, so comparing the largest need is enough.
    if (mostBiquads > BiquadsPerOutput)
        throw Pxa::TreeImportFailure(QStringLiteral("Max number of biquads per output (%1) exceeded: %2")
                                         .arg(BiquadsPerOutput)
                                         .arg(mostBiquads));
    return AddressSchemer(maxima, taps, inputTaps, beamBlobLength, eqPeak, eqRms, BiquadsPerOutput);
}

// Needs an image laid out from the same preset by computeLayout, because header counts, tap counts
// and addresses are read back from it while writing. A refusal is thrown part way through and
// leaves what was written so far in the image.
void PresetBinaryFileMapper::fillImage(const Pxa::DPreset &preset, BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    DeviceBlock dev = image.deviceBlock();
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});

    dev.setName(device->childValue(QStringLiteral("name")).toString());
    // The input source fields get the first try at each child and the algorithm table gets those
    // they did not take. Children that neither knows, such as inputs and outputs, pass through
    // here without effect and are handled separately.
    for (const TreeItem *c : device->children()) {
        if (!InputSources::write(c, dev))
            DeviceFields::write(deviceValues, c, dev);
    }
    dev.setBeamBlob(device->childValue(QStringLiteral("beam-blob")).toString());
    dev.setFilterSetId(device->childValue(QStringLiteral("filterset-id")).toString());

    header.setPresetTypeId(quint32(preset.presetTypeId()));
    header.setFormatVersion(FormatVersion);

    const TreeItem *specItem = device->child(QStringLiteral("component-spec-mini"));
    DeviceBlock::ComponentSpec spec;
    spec.deviceTypeId = quint16(specItem->childValue(QStringLiteral("device-type-id")).toInt());
    spec.vendorId = quint8(specItem->childValue(QStringLiteral("vendor-id")).toInt());
    const QList<TreeItem *> modelIds = specItem->children(QStringLiteral("model-id"));
    // setComponentSpec writes no more ids than the record holds, so a surplus is refused here
    // instead of being dropped silently.
    if (modelIds.size() > Pxa::tComponentSpecMini::maxModelIds)
        Pxa::refuseImageLimit("model id count", modelIds.size(), Pxa::tComponentSpecMini::maxModelIds);
    for (const TreeItem *id : modelIds)
        spec.modelIds.append(quint16(id->value().toInt()));
    spec.componentIndex = specItem->childValue(QStringLiteral("component-idx")).toInt();
    // Stores the index as 0 when there are fewer than two model ids, so a preset with one model id
    // and index 3 reads back with index 0.
    dev.setComponentSpec(spec);

    const AddressSchemer::Maxima maxima = Pxa::RecordMaxima::of(*m_presetDescription);
    const quint32 seed = scramblerSeed();
    // The maps tie each child to its enum value through the description. They are built once and
    // shared by all inputs and outputs of this run.
    const Pxa::ImageFieldMap inputFields(m_presetDescription->itemDescription(kInput), inputTags);
    const Pxa::ImageFieldMap outputFields(m_presetDescription->itemDescription(kOutput), outputTags);
    int o = 0;
    // A second pass over the same children: outputs take records in tree order, while the device
    // has a single input record.
    for (const TreeItem *c : device->children()) {
        const QString &tag = c->description()->xmlTag();
        if (tag == kInput) {
            writeInput(c, dev.input(), header.inputEqCount(), seed, inputFields);
        } else if (tag == kOutput) {
            // Checked before the record is formed, since an index past the count would address
            // bytes behind the output records. With 8 records, the ninth output arrives with o = 8
            // and is refused as 9 over 8.
            if (o >= header.outputCount())
                Pxa::refuseImageLimit("output count", o + 1, header.outputCount());
            OutputBlock view = dev.output(o++);
            const int type = c->childValue(kInputType).toInt();
            // The type is validated before anything is stored in this output's record.
            if (type < 0 || type > MaxInputType)
                throw Pxa::TreeItemDataOutOfRange(type, kInputType);
            // An output that is off gets just its mute flag and type. Its gain, EQs, filters,
            // limiters and FIR are not written, which matches the zero taps and limiter biquads
            // the layout gave it.
            if (type == InputTypeOff) {
                view.setStatus(OutputBlock::Mute, true);
                view.setInputType(childBinary(c, kInputType));
            } else {
                writeOutput(c, view, maxima.filters, maxima.peak, maxima.rms, seed, outputFields);
            }
        }
    }
    // Comes last, so an export refused earlier does not reach the point where this bit is set. The
    // other bits of the word are kept.
    header.orStatusWord(0x8000);
}

// The view is passed by value but still writes into the image. EQs fill the slots in tree order,
// with k moving on for EQs alone, so other children in between leave no gaps.
void PresetBinaryFileMapper::writeInput(const TreeItem *input, InputBlock view, int eqSlots, quint32 seed,
                                        const Pxa::ImageFieldMap &fields) const
{
    int k = 0;
    for (const TreeItem *c : input->children()) {
        const int field = fields.fieldOf(c);
        // A true result means the child was a plain value or flag and is already stored.
        if (InputFields::write(inputValues, inputStatus, field, c, view))
            continue;
        switch (field) {
        case GInEq:
            // Tested before the slot is formed: with 5 slots the sixth EQ arrives with k = 5 and
            // is refused as 6 over 5.
            if (k >= eqSlots)
                Pxa::refuseImageLimit("input EQ count", k + 1, eqSlots);
            writeEq(c, view.eq(k++));
            break;
        case GInFir:
            writeFir(c, view, seed);
            break;
        default:
            ignored(c->xmlTag(), "input");
        }
    }
}

// Walks the children once with a separate counter for each repeated kind, so kinds may be mixed in
// any order. Crossover sections wait until the walk is over.
void PresetBinaryFileMapper::writeOutput(const TreeItem *output, OutputBlock view, int filterRecords,
                                         int peakLimiters, int rmsLimiters, quint32 seed,
                                         const Pxa::ImageFieldMap &fields) const
{
    // A band limiter's "eq" children into its biquads, as many as it has.
    auto writeLimiterEqs = [](const TreeItem *item, auto &limiter, const char *what) {
        const QList<TreeItem *> eqs = item->children(kEq);
        // biquadCount() comes from the image, where the layout put this limiter's own EQ count.
        // The check stops a limiter from running into biquads reserved for another.
        if (eqs.size() > limiter.biquadCount())
            Pxa::refuseImageLimit(what, eqs.size(), limiter.biquadCount());
        for (int i = 0; i < eqs.size(); ++i)
            writeEq(eqs.at(i), limiter.eqBiquad(i));
    };
    int e = 0;
    int f = 0;
    int p = 0;
    int r = 0;
    for (const TreeItem *c : output->children()) {
        const int field = fields.fieldOf(c);
        if (OutputFields::write(outputValues, outputStatus, field, c, view)) {
            continue;
        } else if (field == GOutEq) {
            // The layout step has made sure that EQs and sections fit the slots.
            writeEq(c, view.biquadSlot(e++));
        } else if (field == GOutFilter) {
            // The filter's parameters go into a record of their own, apart from the biquad
            // sections computed from them. Reading rebuilds filters from these records.
            if (f >= filterRecords)
                Pxa::refuseImageLimit("filter count", f + 1, filterRecords);
            writeFilter(c, view.filter(f++));
        } else if (field == GOutPeak) {
            if (p >= peakLimiters)
                Pxa::refuseImageLimit("band peak limiter count", p + 1, peakLimiters);
            BandPeaklimiterBlock limiter = view.peakLimiter(p++);
            writeLimiterEqs(c, limiter, "band peak limiter EQ count");
            Pxa::BandLimiterValues::writeShared(c, limiter);
        } else if (field == GOutRms) {
            if (r >= rmsLimiters)
                Pxa::refuseImageLimit("band RMS limiter count", r + 1, rmsLimiters);
            // An RMS limiter writes its full set of values, where a peak limiter stores the shared
            // ones.
            BandRmslimiterBlock limiter = view.rmsLimiter(r++);
            writeLimiterEqs(c, limiter, "band RMS limiter EQ count");
            Pxa::BandLimiterValues::write(c, limiter);
        } else if (field == GOutFir) {
            writeFir(c, view, seed);
        } else {
            ignored(c->xmlTag(), "output");
        }
    }
    // Must follow the loop, because e is the number of EQs only once all children were seen.
    // Sections placed earlier could be overwritten by a later EQ.
    writeCrossoverSections(output, view, e);
}

// Appends the biquad sections of the output's filters after its EQs. With firstSlot 6 and filters
// of order 4 and 3, the first uses slots 6 and 7 and the second 8 and 9.
void PresetBinaryFileMapper::writeCrossoverSections(const TreeItem *output, OutputBlock &view, int firstSlot) const
{
    int e = firstSlot;
    for (const TreeItem *filter : output->children(kFilter))
        e += Pxa::writeCrossoverSections(filter, *m_presetDescription, DesignSampleRate,
                                         [&view, e](int i) { return view.biquadSlot(e + i); });
}

// Fills an existing preset tree from an image. Fields that the image's version does not have are
// left as the tree holds them, so a version 4 image supplies a filter set id but no component
// specification.
void PresetBinaryFileMapper::buildTree(Pxa::DPreset &preset, const BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    const DeviceBlock dev = image.deviceBlock();
    const quint32 version = header.formatVersion();
    // Images before version 4 have a beam-blob field of 512 bytes; a field of
    // length 0 (a blob left out on writing) reads as no blob.
    const quint16 beamBlobLength = version < 4 ? 512 : dev.beamBlobLength();

    preset.setPresetTypeId(int(header.presetTypeId()));
    TreeItem *device = preset.item(Pxa::TIAddr{kDevice});
    if (!device)
        throw Pxa::TreeImportFailure(QStringLiteral("Subtree root not found"));
    device->setChildValue(QStringLiteral("name"), dev.name());
    InputSources::read(dev, device);
    DeviceFields::read(deviceValues, dev, device);
    device->setChildValue(QStringLiteral("beam-blob"), dev.beamBlob(beamBlobLength));
    // The id is read from version 3 on.
    if (version > 2)
        device->setChildValue(QStringLiteral("filterset-id"), dev.filterSetId());
    // The specification is read from version 5 on. componentSpec() throws if the record claims too
    // many model ids, before any of the specification reaches the tree.
    if (version > 4) {
        const DeviceBlock::ComponentSpec spec = dev.componentSpec();
        TreeItem *specItem = device->child(QStringLiteral("component-spec-mini"));
        specItem->setChildBinaryValue(QStringLiteral("device-type-id"), spec.deviceTypeId);
        specItem->setChildBinaryValue(QStringLiteral("vendor-id"), spec.vendorId);
        specItem->setChildBinaryValue(QStringLiteral("component-idx"), spec.componentIndex);
        // The number of children is set first so that each index in the loop below has its item.
        specItem->setChildCount(QStringLiteral("model-id"), spec.modelIds.size());
        for (int i = 0; i < spec.modelIds.size(); ++i)
            specItem->child(QStringLiteral("model-id"), i)->setBinaryValue(spec.modelIds.at(i));
    }

    const Pxa::TIAddr root{kDevice};
    // The seed has to match the one used in fillImage, as descrambling with another gives
    // different taps.
    const quint32 seed = scramblerSeed();
    const Pxa::ImageFieldMap inputFields(m_presetDescription->itemDescription(kInput), inputTags);
    const Pxa::ImageFieldMap outputFields(m_presetDescription->itemDescription(kOutput), outputTags);
    // Counts come from the image, and the children are brought to that number before they are
    // addressed by index.
    preset.setChildCount(root, kInput, header.inputCount());
    for (int i = 0; i < header.inputCount(); ++i)
        readInput(device->child(kInput, i), dev.input(), header.inputEqCount(), seed, inputFields);
    preset.setChildCount(root, kOutput, header.outputCount());
    for (int o = 0; o < header.outputCount(); ++o)
        readOutput(device->child(kOutput, o), dev.output(o), version, seed, outputFields);
}

void PresetBinaryFileMapper::readInput(TreeItem *input, const InputBlock &view, int eqCount, quint32 seed,
                                       const Pxa::ImageFieldMap &fields) const
{
    InputFields::read(inputValues, inputStatus, fields, view, input);
    // The length is the record's tap count, so a record with 0 taps reads no words.
    input->setChildValue(kFir, QVariant::fromValue(FloatVector(Pxa::readScrambledTaps(view, view.firAddress(), view.tapCount(), seed))));
    // The slot count comes from the header here, whereas outputs use the fixed BiquadsPerOutput.
    readEqList(eqCount, view, view.eqAddress(), input);
}

// Restores one output, with filters taken from their own records and not from the crossover
// biquads. An output written as off has a tap count of 0 and therefore reads no FIR words.
void PresetBinaryFileMapper::readOutput(TreeItem *output, const OutputBlock &view, quint32 version, quint32 seed,
                                        const Pxa::ImageFieldMap &fields) const
{
    output->setChildValue(kFir, QVariant::fromValue(FloatVector(Pxa::readScrambledTaps(view, view.firAddress(), view.tapCount(), seed))));
    OutputFields::read(outputValues, outputStatus, fields, view, output);
    // Crossover sections carry no EQ mark and are skipped.
    readEqList(BiquadsPerOutput, view, view.biquadsAddress(), output);
    // Goes through as many records as the description allows, since the image keeps no count of
    // filters in the output record.
    readFilterList(m_presetDescription->maxChildCount(kOutput, kFilter), [&view](int k) { return view.filter(k); },
                   output);

    // A band limiter's biquads are all EQs: one before version 2, then as
    // many as its record holds. The peak limiter's record keeps only the
    // shared values.
    auto readLimiterEqs = [version](TreeItem *item, const auto &limiter) {
        // Before version 2 the count in the record is not consulted and one EQ is assumed. From
        // then on, a record laid out without a limiter has count 0 and yields no EQs.
        const int count = version < 2 ? 1 : limiter.biquadCount();
        item->setChildCount(kEq, count);
        for (int m = 0; m < count; ++m)
            readEq(item->child(kEq, m), limiter.eqBiquad(m));
    };
    // Each peak limiter record is visited, whether or not the exported preset had a limiter for
    // it.
    const int peaks = m_presetDescription->maxChildCount(kOutput, kPeak);
    for (int j = 0; j < peaks; ++j) {
        TreeItem *item = output->child(kPeak, j);
        const BandPeaklimiterBlock limiter = view.peakLimiter(j);
        readLimiterEqs(item, limiter);
        Pxa::BandLimiterValues::readShared(item, limiter);
    }
    const int rmss = m_presetDescription->maxChildCount(kOutput, kRms);
    for (int j = 0; j < rmss; ++j) {
        TreeItem *item = output->child(kRms, j);
        const BandRmslimiterBlock limiter = view.rmsLimiter(j);
        readLimiterEqs(item, limiter);
        // Reads the full set of values, the counterpart of BandLimiterValues::write in
        // writeOutput.
        Pxa::BandLimiterValues::read(item, limiter);
    }
}

} // namespace GeskBin
