#include "pxa/zorbin/zorbinuserpresetbinaryfilemapper.h"

#include <QDebug>
#include <memory>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/image/bandlimitervalues.h"
#include "pxa/image/crossoversections.h"
#include "pxa/image/imagefieldtable.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/mappertags.h"
#include "pxa/image/recordmaxima.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/zorbin/zorbininputvalues.h"

using Pxa::TreeItem;

namespace ZorBin {

namespace {

using namespace Pxa::MapperTags;

const QString kUserPeak = QStringLiteral("peaklimiter");
const QString kUserRms = QStringLiteral("rmslimiter");
// Biquads of one output record.
const int kOutputBiquads = 32;
// The sample rate that the sections of user filters are designed for.
const double kSampleRate = 48000.0;

bool isSpecial(const TreeItem *item)
{
    return Pxa::propertyAsBool(item, kIsSpecial, false);
}

int reservedSections(const TreeItem *baseFilter)
{
    return (baseFilter->childValue(QStringLiteral("max-order")).toInt() + 1) / 2;
}

Pxa::TIBA filtersOf(const Pxa::TIAddr &output)
{
    return Pxa::makeAddressPatternList({output, kFilter, Pxa::AnyIndex});
}

TreeItem *addChildOrThrow(TreeItem *parent, const QString &tag)
{
    TreeItem *c = parent->addChild(tag);
    if (!c) {
        const Pxa::ChildSpec spec = parent->description()->childSpec(tag);
        throw Pxa::IllegalChildArraySizeError(parent->childCount(tag) + 1, parent->xmlTag(), tag, spec.minCount,
                                              spec.maxCount);
    }
    return c;
}

// What a user preset's input takes back from its record: delay, gain and
// mute. The writer stores the input's phase inversion and source as well
// (writeInputValue), which are not read.
using InputFields = Pxa::ImageFieldTable<InputBlock>;
const InputFields::Value userInputValues[] = {{"delay", &InputBlock::setDelay, InputFields::get<&InputBlock::delay>},
                                              {"gain", &InputBlock::setGain, InputFields::get<&InputBlock::gain>}};
const InputFields::Status userInputStatus[] = {{"mute", InputBlock::Mute}};

// The output's fields that hold one value each, its flags, and the values
// that only an output whose limiters the user may set has.
using OutputFields = Pxa::ImageFieldTable<OutputBlock, quint16>;
const OutputFields::Value userOutputValues[] = {
    {"post-fir-delay", &OutputBlock::setPostFirDelay, OutputFields::get<&OutputBlock::postFirDelay>},
    {"gain", &OutputBlock::setGain, OutputFields::get<&OutputBlock::gain>}};
const OutputFields::Status userOutputFlags[] = {
    {"mute", OutputBlock::Mute}, {"phase-inversion", OutputBlock::PhaseInversion}, {"active", OutputBlock::Active}};
const OutputFields::Value userLimiterValues[] = {
    {"extgain", &OutputBlock::setExtGain, OutputFields::get<&OutputBlock::extGain>},
    {"maxw", &OutputBlock::setMaxPower, OutputFields::get<&OutputBlock::maxPower>},
    {"impedance", &OutputBlock::setImpedance, OutputFields::get<&OutputBlock::impedance>}};

} // namespace

UserPresetBinaryFileMapper::UserPresetBinaryFileMapper(Pxa::PresetDescription *description)
    : AbstractPresetBinaryFileMapper(description), BinaryMapperBase(description)
{
}

UserPresetBinaryFileMapper::~UserPresetBinaryFileMapper() = default;

const Pxa::DPreset *UserPresetBinaryFileMapper::basePresetOf(const Pxa::DPreset &preset)
{
    return preset.value(Pxa::TIAddr{"context", "base-preset"}).value<Pxa::DPreset *>();
}

int UserPresetBinaryFileMapper::outputBiquadCount(const Pxa::DPreset &preset, int output)
{
    const Pxa::TIAddr address{kDevice, kOutput, output};
    const TreeItem *item = preset.item(address);
    int n = item->childCount(kEq);
    const Pxa::DPreset *base = basePresetOf(preset);
    if (!base)
        return n;
    int paired = 0;
    const int userFilters = item->childCount(kFilter);
    for (const TreeItem *f : base->itemsMatching(filtersOf(address))) {
        if (paired == userFilters)
            break;
        if (isSpecial(f)) {
            n += reservedSections(f);
            ++paired;
        }
    }
    return n;
}

AddressSchemer UserPresetBinaryFileMapper::computeLayout(const Pxa::DPreset &preset) const
{
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});
    const AddressSchemer::Maxima m = Pxa::RecordMaxima::of(*m_presetDescription);

    // Refuse what the records cannot hold before anything is written.
    for (const TreeItem *in : device->children(kInput))
        Pxa::requireImageLimit("EQ count of an input", in->childCount(kEq), m.eqIn);
    const int nOut = device->childCount(kOutput);
    for (int o = 0; o < nOut; ++o) {
        const TreeItem *out = device->child(kOutput, o);
        Pxa::requireImageLimit("biquad count of an output", outputBiquadCount(preset, o), kOutputBiquads);
        Pxa::requireImageLimit("filter count of an output", out->childCount(kFilter), m.filters);
    }
    Pxa::requireImageLimit("stereo link count", device->childCount(kStereoLink), 8);
    // User presets store no FIR taps.
    return AddressSchemer(m, device->childCount(kInput), nOut, device->childCount(kHwOut), QVector<int>(nOut, 0));
}

void UserPresetBinaryFileMapper::fillImage(const Pxa::DPreset &preset, BinaryFile &image) const
{
    DeviceBlock dev = image.deviceBlock();
    const TreeItem *device = preset.item(Pxa::TIAddr{kDevice});
    dev.setName(preset.value(Pxa::TIAddr{kDevice, QStringLiteral("name")}).toString());

    Pxa::FileBlock header = image.fileBlock();
    header.setPresetTypeId(quint32(preset.presetTypeId()));
    header.setFormatVersion(FormatVersion);
    const int baseIndex = device->child(QStringLiteral("base"))->childValue(QStringLiteral("preset-idx")).toInt();
    header.setUserPresetByte(quint8(baseIndex & 0xFF));

    int link = 0;
    for (const TreeItem *l : device->children(kStereoLink))
        dev.setStereoLink(link++, l->value().toBool());

    int nIn = 0, nOut = 0;
    for (const TreeItem *c : device->children()) {
        const QString tag = c->xmlTag();
        if (tag == kInput) {
            writeInput(c, dev.input(nIn));
            ++nIn;
        } else if (tag == kOutput) {
            writeOutput(preset, Pxa::TIAddr{kDevice, kOutput, nOut}, dev.output(nOut));
            ++nOut;
        }
    }
    image.fileBlock().orStatusWord(Pxa::FileBlock::StatusComplete);
}

void UserPresetBinaryFileMapper::writeInput(const TreeItem *input, InputBlock view) const
{
    int k = 0;
    for (const TreeItem *c : input->children()) {
        if (writeInputValue(c, view))
            continue;
        const QString tag = c->xmlTag();
        if (tag == kEq)
            writeEq(c, view.biquad(k++));
        else
            qCDebug(Pxa::lcImage) << "Ignoring item with tag" << tag << "(child of input)";
    }
}

void UserPresetBinaryFileMapper::writeOutput(const Pxa::DPreset &preset, const Pxa::TIAddr &address,
                                             OutputBlock view) const
{
    const TreeItem *output = preset.item(address);
    if (output->hasChild(kUserPeak) && output->hasChild(kUserRms))
        view.setFlag(OutputBlock::LimiterConfigurable, true);

    int k = 0, f = 0;
    for (const TreeItem *c : output->children()) {
        if (OutputFields::write(userOutputValues, userOutputFlags, c, view, &OutputBlock::setFlag)
            || OutputFields::write(userLimiterValues, c, view))
            continue;
        const QString tag = c->xmlTag();
        if (tag == kEq)
            writeEq(c, view.biquad(k++));
        else if (tag == kFilter)
            writeFilter(c, view.filter(f++));
        else if (tag == kUserPeak) {
            BandPeaklimiterBlock l = view.peakLimiter(0);
            Pxa::BandLimiterValues::writeShared(c, l);
        } else if (tag == kUserRms) {
            BandRmslimiterBlock l = view.rmsLimiter(0);
            Pxa::BandLimiterValues::write(c, l);
        } else
            qCDebug(Pxa::lcImage) << "Ignoring item with tag" << tag << "(child of output)";
    }
    // The limiters carry no EQ in a user image: their biquads stay 0.
    writeBaseFilterSections(preset, filtersOf(address), view, k, output->children(kFilter));
}

int UserPresetBinaryFileMapper::writeBaseFilterSections(const Pxa::DPreset &preset, const Pxa::TIBA &pattern,
                                                        OutputBlock view, int k,
                                                        const QList<TreeItem *> &userFilters) const
{
    const Pxa::DPreset *base = basePresetOf(preset);
    if (!base)
        return k;
    int s = 0;
    for (const TreeItem *baseFilter : base->itemsMatching(pattern)) {
        if (!isSpecial(baseFilter))
            continue;
        // A user output with fewer filters than its base output has special
        // ones (a preset not yet adapted) fills the sections it has.
        if (s >= userFilters.size())
            break;
        k += writeFilterSections(userFilters.at(s++), baseFilter, view, k);
    }
    return k;
}

int UserPresetBinaryFileMapper::writeFilterSections(const TreeItem *userFilter, const TreeItem *baseFilter,
                                                    OutputBlock view, int first) const
{
    std::unique_ptr<Pxa::IirFilter> design;
    if (userFilter->childValue(kActive).toBool()) {
        try {
            design = Pxa::iirFilterFromTreeItem(userFilter, kSampleRate);
        } catch (const Pxa::Exception &) {
            throw;
        } catch (const std::exception &e) {
            // The filter code refuses some combinations (odd Linkwitz-Riley orders).
            throw Pxa::TreeExportFailure(
                QStringLiteral("Filter cannot be stored: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
    const int count = reservedSections(baseFilter);
    Pxa::writeDesignedSections(design.get(), count, *m_presetDescription,
                               [&view, first](int s) { return view.biquad(first + s); });
    return count;
}

void UserPresetBinaryFileMapper::buildTree(Pxa::DPreset &preset, const BinaryFile &image) const
{
    const Pxa::FileBlock header = image.fileBlock();
    const DeviceBlock dev = image.deviceBlock();
    Pxa::requireDeviceChildCount(*m_presetDescription, kInput, header.inputCount());
    Pxa::requireDeviceChildCount(*m_presetDescription, kOutput, header.outputCount());
    const Pxa::TIAddr root{kDevice};
    TreeItem *device = preset.item(root);
    preset.setPresetTypeId(int(header.presetTypeId()));

    device->setChildValue(QStringLiteral("name"), dev.name());
    device->child(QStringLiteral("base"))->setChildBinaryValue(QStringLiteral("preset-idx"), header.userPresetByte());

    const int links = qMax(0, header.inputCount() - 1);
    preset.setChildCount(root, kStereoLink, links);
    for (int i = 0; i < links; ++i)
        preset.setValue(root.child(kStereoLink, i), dev.stereoLink(i));

    preset.setChildCount(root, kInput, header.inputCount());
    int i = 0;
    for (TreeItem *input : preset.itemsMatching(Pxa::makeAddressPatternList({kDevice, kInput, Pxa::AnyIndex}))) {
        readInput(input, dev.input(i), header.inputEqCount());
        ++i;
    }

    preset.setChildCount(root, kOutput, header.outputCount());
    for (int o = 0; o < header.outputCount(); ++o)
        readOutput(device->child(kOutput, o), dev.output(o), header.outputEqCount(), header.limiterCount());
}

void UserPresetBinaryFileMapper::readInput(TreeItem *input, const InputBlock &view, int eqCount) const
{
    InputFields::read(userInputValues, userInputStatus, view, input);
    readEqList(eqCount, view, view.eqAddress(), input);
}

void UserPresetBinaryFileMapper::readOutput(TreeItem *output, const OutputBlock &view, int eqCount,
                                            int limiterCount) const
{
    OutputFields::read(userOutputValues, userOutputFlags, view, output, &OutputBlock::flag);

    // The sections of the user's filters lack the EQ mark and are skipped.
    readEqList(eqCount, view, view.eqAddress(), output);
    readFilterList(output->description()->childSpec(kFilter).maxCount, [&view](int i) { return view.filter(i); },
                   output);

    switch (limiterCount) {
    case 2:
        if (view.flag(OutputBlock::LimiterConfigurable)) {
            for (const char *tag : {"extgain", "maxw", "impedance"})
                addChildOrThrow(output, QLatin1String(tag));
            OutputFields::read(userLimiterValues, view, output);
            TreeItem *peak = addChildOrThrow(output, kUserPeak);
            Pxa::BandLimiterValues::readShared(peak, view.peakLimiter(0));
            TreeItem *rms = addChildOrThrow(output, kUserRms);
            Pxa::BandLimiterValues::read(rms, view.rmsLimiter(0));
        }
        break;
    case 0:
        break;
    default:
        throw Pxa::TreeImportFailure(QStringLiteral("Unsupported number of limiters in User Preset: %1").arg(limiterCount));
    }
}

} // namespace ZorBin
