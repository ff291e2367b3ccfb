/*
 * Converts a crossover preset tree into its binary image and back. For export, computeLayout
 * checks that the preset fits and sizes the image, and fillImage then writes the device fields and
 * hands each output to writeOutput. For import, buildTree sets the device fields, sizes the output
 * list from the header and calls readOutput per output. Both directions share the field tables
 * below, so a field added there is written and read alike. fillImage relies on the addresses and
 * tap counts of the layout already being in the image.
 */
#include "pxa/daxoverbin/daxoverbinpresetbinaryfilemapper.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/image/bandlimitervalues.h"
#include "pxa/image/imagefieldmap.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/mappertags.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/fileblock.h"
#include "pxa/image/crossoversections.h"
#include "pxa/daxoverbin/daxoverbinoutputblock.h"
#include "pxa/image/imagefieldtable.h"
#include "pxa/image/imagefields.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"

using Pxa::TreeItem;

namespace DAXoverBin {

namespace {

using namespace Pxa::MapperTags;

const QString kSpeakerMeta = QStringLiteral("speaker-meta");
const QString kNominalBand = QStringLiteral("nominal-band");
const QString kChannelMeta = QStringLiteral("speaker-channel-meta");
const QString kCategory = QStringLiteral("speaker-channel-category");

// The fields of an output's children, in the order of the tags given to
// their field map.
enum XoverOutputField {
    XOutDelay,
    XOutGain,
    XOutImpedance,
    XOutFirLatency,
    XOutMute,
    XOutPhaseInversion,
    XOutEq,
    XOutFilter,
    XOutPeak,
    XOutRms,
    XOutFir,
    XOutChannelMeta
};

// The tags of the output's children in the order of XoverOutputField.
const char *const outputTags[] = {"delay", "gain", "impedance", "fir-latency", "mute", "phase-inversion", "eq",
                                  "filter", "band-peaklimiter", "band-rmslimiter", "fir", "speaker-channel-meta"};

// The output's fields that hold one value each.
using OutputFields = Pxa::ImageFieldTable<OutputBlock>;
// Each row pairs a field with its setter and getter, so one table serves both writeOutput and
// readOutput. A tag that needs more than one plain value has its own branch in writeOutput.
const OutputFields::ValueAt outputValues[] = {
    {XOutDelay, &OutputBlock::setDelay, OutputFields::get<&OutputBlock::delay>},
    {XOutGain, &OutputBlock::setGain, OutputFields::get<&OutputBlock::gain>},
    {XOutImpedance, &OutputBlock::setImpedance, OutputFields::get<&OutputBlock::impedance>},
    {XOutFirLatency, &OutputBlock::setFirLatency, OutputFields::get<&OutputBlock::firLatency>}};
const OutputFields::StatusAt outputStatus[] = {{XOutMute, OutputBlock::Mute},
                                               {XOutPhaseInversion, OutputBlock::PhaseInversion}};

// A band limiter's EQs (at most the record's four) and its values.
template<typename Limiter>
void writeOutputLimiter(const TreeItem *item, Limiter &limiter)
{
    // The loop has no limit of its own: computeLayout has already refused limiters with more than
    // BiquadsPerLimiter EQs, so i stays within the record's four biquads.
    const QList<TreeItem *> eqs = item->children(kEq);
    for (int i = 0; i < eqs.size(); ++i)
        Pxa::BinaryMapperBase::writeEq(eqs.at(i), limiter.eqBiquad(i));
    Pxa::BandLimiterValues::write(item, limiter);
}

// The valid ones of a band limiter's first eqCount biquads as its EQs, and
// its values.
template<typename Limiter>
void readOutputLimiter(TreeItem *item, const Limiter &limiter, int eqCount)
{
    // Old EQs go first, so that the limiter ends up with only those found in the image.
    item->removeChildren(kEq);
    Pxa::ImageChildAppender eqs(item, kEq);
    for (int i = 0; i < eqCount; ++i) {
        const Pxa::BiquadBlock b = limiter.eqBiquad(i);
        // Invalid biquads are skipped without leaving a gap: if only biquads 0 and 2 are valid,
        // they become EQ children 0 and 1, and a later export writes them to biquads 0 and 1.
        if (b.isValid())
            Pxa::BinaryMapperBase::readEq(eqs.append(), b);
    }
    Pxa::BandLimiterValues::read(item, limiter);
}

// Output children that the image has no field for and that are left out
// without a message.
const QSet<QString> &silentlyIgnored()
{
    static const QSet<QString> tags{QStringLiteral("pre-fir-delay"), QStringLiteral("post-fir-delay"),
                                    QStringLiteral("measurement-id"), QStringLiteral("extgain"),
                                    QStringLiteral("limiter-type"),   QStringLiteral("crossover-fir"),
                                    QStringLiteral("is-eq-pre-fir")};
    return tags;
}

QList<TreeItem *> outputsOf(const Pxa::DPreset &preset)
{
    // The position in this list is the index of the output's record, both in the tap counts of the
    // layout and in DeviceBlock::output.
    return preset.itemsMatching(Pxa::makeAddressPatternList({kDevice, kOutput, Pxa::AnyIndex}));
}

void refuseExcess(const TreeItem *output, const QString &tag, int records, const char *what)
{
    // Exactly as many children as records still fit; only a surplus is refused.
    const int n = output->childCount(tag);
    if (n > records)
        Pxa::refuseImageLimit(what, n, records);
}

} // namespace

PresetBinaryFileMapper::PresetBinaryFileMapper(Pxa::PresetDescription *description)
    : AbstractPresetBinaryFileMapper(description), BinaryMapperBase(description)
{
}

PresetBinaryFileMapper::~PresetBinaryFileMapper() = default;

AddressSchemer PresetBinaryFileMapper::computeLayout(const Pxa::DPreset &preset) const
{
    // Record counts come from the preset description, not from this preset, so every output gets
    // the same number of records even when it uses fewer.
    const int filters = m_presetDescription->maxChildCount(kOutput, kFilter);
    const int peaks = m_presetDescription->maxChildCount(kOutput, kPeak);
    const int rmss = m_presetDescription->maxChildCount(kOutput, kRms);
    QVector<int> taps;
    for (const TreeItem *output : outputsOf(preset)) {
        const TreeItem *fir = output->findChild(kFir);
        // An output without a FIR child still adds a 0, which keeps the index in taps equal to the
        // output index.
        taps.append(fir ? Pxa::floatVectorOf(fir->value()).size() : 0);

        // Everything an output stores must fit its own records: a surplus
        // would land in the next output's or limiter's.
        refuseExcess(output, kFilter, filters, "filter count");
        refuseExcess(output, kPeak, peaks, "band peak limiter count");
        refuseExcess(output, kRms, rmss, "band RMS limiter count");
        for (const TreeItem *limiter : output->children(kPeak))
            refuseExcess(limiter, kEq, BiquadsPerLimiter, "band peak limiter EQ count");
        for (const TreeItem *limiter : output->children(kRms))
            refuseExcess(limiter, kEq, BiquadsPerLimiter, "band RMS limiter EQ count");
        // EQs and crossover sections share the output's 32 slots, so they are counted together, in
        // the way writeOutput fills them.
        int biquads = output->childCount(kEq);
        for (const TreeItem *filter : output->children(kFilter)) {
            // A filter of order n needs n / 2 biquads, rounded up: order 3 gives (3 + 1) / 2 = 2
            // and order 4 gives 5 / 2 = 2. With 28 EQs, active filters of orders 4 and 5 bring the
            // total to 28 + 2 + 3 = 33, which is refused. Inactive filters take no slots.
            if (filter->childValue(QStringLiteral("active")).toBool())
                biquads += (filter->childValue(QStringLiteral("order")).toInt() + 1) / 2;
        }
        if (biquads > EqSlotsPerOutput)
            Pxa::refuseImageLimit("EQ and crossover biquad count of an output", biquads, EqSlotsPerOutput);
    }
    return AddressSchemer(filters, peaks, rmss, taps);
}

void PresetBinaryFileMapper::fillImage(const Pxa::DPreset &preset, BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    DeviceBlock dev = image.deviceBlock();
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});

    dev.setName(device->childValue(QStringLiteral("name")).toString());
    dev.setSampleRate(childBinary(device, QStringLiteral("samplerate")));
    dev.setAutoPreDelay(childFlag(device, QStringLiteral("auto-pre-delay")));
    // The type is ORed into bits 1 to 4 of the word at 34, so those bits must still be zero:
    // writing 5 over a stored 2 would give 7. Bit 0 holds the auto-pre-delay flag and is left
    // alone.
    dev.orXoverType(childBinary(device, QStringLiteral("xover-type")));

    header.setPresetTypeId(quint32(preset.presetTypeId()));
    header.setFormatVersion(FormatVersion);

    const TreeItem *meta = device->child(kSpeakerMeta);
    // The loop runs over the record's own field table, so the tags in the tree and the places in
    // the image cannot drift apart. Text that is too long for its field is cut to leave room for
    // the zero byte.
    for (const Pxa::tSpeakerMeta::Field &f : Pxa::tSpeakerMeta::textFields)
        dev.setSpeakerMetaText(f.tag, meta->childValue(QLatin1String(f.tag)).toString());
    for (int k = 0; k < 2; ++k)
        dev.setNominalBand(k, binaryOf(meta->child(kNominalBand, k)));

    // The sample rate is needed to design the crossover sections, whose coefficients depend on it.
    // It is fetched once for all outputs, as are the scrambler seed and the field map.
    const double sampleRate = Pxa::sampleRateOf(&preset);
    const QList<TreeItem *> outputs = outputsOf(preset);
    const quint32 seed = scramblerSeed();
    const Pxa::ImageFieldMap outputFields(m_presetDescription->itemDescription(kOutput), outputTags);
    for (int i = 0; i < outputs.size(); ++i)
        writeOutput(outputs.at(i), dev.output(i), sampleRate, seed, outputFields);
    // This bit is set last, so a refusal thrown while an output is being written leaves it unset
    // by this method.
    header.orStatusWord(0x8000);
}

void PresetBinaryFileMapper::writeOutput(const TreeItem *output, OutputBlock view, double sampleRate,
                                         quint32 seed, const Pxa::ImageFieldMap &fields) const
{
    // Next free EQ slot, filter, peak limiter and RMS limiter record. The n-th child of a kind
    // goes to the n-th record of that kind, however the kinds are mixed among the children.
    int e = 0;
    int f = 0;
    int p = 0;
    int r = 0;
    for (const TreeItem *c : output->children()) {
        const int field = fields.fieldOf(c);
        // The table handles the single-value and status fields and returns true if it took the
        // child; the branches below deal with the rest.
        if (OutputFields::write(outputValues, outputStatus, field, c, view)) {
            continue;
        } else if (field == XOutEq) {
            writeEq(c, view.biquad(e++));
        } else if (field == XOutFilter) {
            writeFilter(c, view.filter(f++));
        } else if (field == XOutPeak) {
            BandPeaklimiterBlock limiter = view.peakLimiter(p++);
            writeOutputLimiter(c, limiter);
            limiter.setHoldTime(childBinary(c, QStringLiteral("hold-time")));
        } else if (field == XOutRms) {
            BandRmslimiterBlock limiter = view.rmsLimiter(r++);
            writeOutputLimiter(c, limiter);
        } else if (field == XOutFir) {
            const FloatVector taps = Pxa::floatVectorOf(c->value());
            if (!taps.isEmpty()) {
                // tapCount() is the number the layout reserved for this output. A longer list
                // would run into whatever follows the output's taps, so it is refused before
                // anything is written.
                if (taps.size() > view.tapCount())
                    Pxa::refuseImageLimit("FIR tap count", taps.size(), view.tapCount());
                // The check value comes from the same call that writes the taps, so the two always
                // match. With no taps, the check field is left untouched.
                view.setFirCheck(Pxa::writeScrambledTaps(view, view.firAddress(), taps, seed));
            }
        } else if (field == XOutChannelMeta) {
            view.setChannelCategory(childBinary(c, kCategory));
        } else if (const QString &tag = c->description()->xmlTag(); !silentlyIgnored().contains(tag)) {
            // Tags without a field are dropped with a warning, unless they are on the list of
            // those known to have no place in the image.
            qCWarning(Pxa::lcImage2).noquote() << "Ignoring item with tag" << QStringLiteral("\"%1\"").arg(tag) << "(child of output)";
        }
    }
    // Crossover sections need a second pass, because they start after the last EQ and e is final
    // only once all children have been seen. With 3 EQs and a first filter that yields 2 sections,
    // those go to slots 3 and 4 and the next filter starts at slot 5.
    for (const TreeItem *filter : output->children(kFilter)) {
        // The lambda needs the start slot of this filter, so it captures a copy and not the
        // running counter.
        const int first = e;
        e += Pxa::writeCrossoverSections(filter, *m_presetDescription, sampleRate,
                                         [&view, first](int i) { return view.biquad(first + i); });
    }
}

void PresetBinaryFileMapper::buildTree(Pxa::DPreset &preset, const BinaryFile &image) const
{
    Pxa::FileBlock header = image.fileBlock();
    const DeviceBlock dev = image.deviceBlock();
    preset.setPresetTypeId(int(header.presetTypeId()));

    TreeItem *device = preset.item(Pxa::TIAddr{kDevice});
    if (!device)
        throw Pxa::TreeImportFailure(QStringLiteral("Subtree root not found"));
    device->setChildValue(QStringLiteral("name"), dev.name());
    device->setChildBinaryValue(QStringLiteral("samplerate"), dev.sampleRate());
    device->setChildValue(QStringLiteral("auto-pre-delay"), dev.autoPreDelay());
    device->setChildBinaryValue(QStringLiteral("xover-type"), dev.xoverType());

    TreeItem *meta = device->child(kSpeakerMeta);
    for (const Pxa::tSpeakerMeta::Field &f : Pxa::tSpeakerMeta::textFields)
        meta->setChildValue(QLatin1String(f.tag), dev.speakerMetaText(f.tag));
    for (int k = 0; k < 2; ++k)
        meta->child(kNominalBand, k)->setBinaryValue(dev.nominalBand(k));

    // The output list must be sized before outputsOf collects it, or outputs present only in the
    // image would have no item to be read into.
    preset.setChildCount(Pxa::TIAddr{kDevice}, kOutput, header.outputCount());
    const QList<TreeItem *> outputs = outputsOf(preset);
    const quint32 seed = scramblerSeed();
    const Pxa::ImageFieldMap outputFields(m_presetDescription->itemDescription(kOutput), outputTags);
    // Both limits are tested, because the tree may end up with fewer outputs than the header
    // states.
    for (int i = 0; i < header.outputCount() && i < outputs.size(); ++i)
        readOutput(outputs.at(i), dev.output(i), header.outputEqCount(), seed, outputFields);
}

void PresetBinaryFileMapper::readOutput(TreeItem *output, const OutputBlock &view, int eqSlots, quint32 seed,
                                        const Pxa::ImageFieldMap &fields) const
{
    // The length comes from the output record, and the seed has to be the one the taps were
    // scrambled with, or the values come out wrong.
    const FloatVector taps = Pxa::readScrambledTaps(view, view.firAddress(), view.tapCount(), seed);
    OutputFields::read(outputValues, outputStatus, fields, view, output);
    output->setChildValue(kFir, QVariant::fromValue(taps));
    // The number of slots comes from the image header and not from EqSlotsPerOutput.
    readEqList(eqSlots, view, view.eqAddress(), output);
    readFilterList(m_presetDescription->maxChildCount(kOutput, kFilter), [&view](int k) { return view.filter(k); },
                   output);

    // The smaller of the two limits applies: a description that allows 6 EQs still reads only 4
    // biquads, since a fifth would lie outside this limiter's own.
    const int peakEqs = std::min(m_presetDescription->maxChildCount(kPeak, kEq), BiquadsPerLimiter);
    const int peaks = m_presetDescription->maxChildCount(kOutput, kPeak);
    for (int j = 0; j < peaks; ++j) {
        TreeItem *item = output->child(kPeak, j);
        const BandPeaklimiterBlock limiter = view.peakLimiter(j);
        readOutputLimiter(item, limiter, peakEqs);
        // Hold time exists only in the peak limiter record, so it is handled here and not in the
        // shared limiter template.
        item->setChildBinaryValue(QStringLiteral("hold-time"), limiter.holdTime());
    }
    const int rmsEqs = std::min(m_presetDescription->maxChildCount(kRms, kEq), BiquadsPerLimiter);
    const int rmss = m_presetDescription->maxChildCount(kOutput, kRms);
    for (int j = 0; j < rmss; ++j)
        readOutputLimiter(output->child(kRms, j), view.rmsLimiter(j), rmsEqs);

    output->child(kChannelMeta)->setChildBinaryValue(kCategory, view.channelCategory());
}

} // namespace DAXoverBin
