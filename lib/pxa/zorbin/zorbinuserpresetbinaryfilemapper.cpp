#include "pxa/zorbin/zorbinuserpresetbinaryfilemapper.h"

#include <QDebug>
#include <memory>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/image/bandlimitervalues.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/mappertags.h"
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

// The valid EQ biquads among the first count of the record's biquads.
template<typename Record>
void readEqs(TreeItem *channel, const Record &view, int count)
{
    channel->removeChildren(kEq);
    for (int i = 0; i < count; ++i) {
        const Pxa::BiquadBlock b = view.biquad(i);
        if (b.isValidEq())
            Pxa::BinaryMapperBase::readEq(addChildOrThrow(channel, kEq), b);
    }
}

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
    const Pxa::PresetDescription *d = m_presetDescription;
    AddressSchemer::Maxima m;
    m.eqIn = d->maxChildCount(kInput, kEq);
    m.filt = d->maxChildCount(kOutput, kFilter);
    m.peak = d->maxChildCount(kOutput, kUserPeak) + d->maxChildCount(kOutput, QStringLiteral("band-peaklimiter"));
    m.rms = d->maxChildCount(kOutput, kUserRms) + d->maxChildCount(kOutput, QStringLiteral("band-rmslimiter"));

    // Refuse what the records cannot hold before anything is written.
    for (const TreeItem *in : device->children(kInput))
        Pxa::requireImageLimit("EQ count of an input", in->childCount(kEq), m.eqIn);
    const int nOut = device->childCount(kOutput);
    for (int o = 0; o < nOut; ++o) {
        const TreeItem *out = device->child(kOutput, o);
        Pxa::requireImageLimit("biquad count of an output", outputBiquadCount(preset, o), kOutputBiquads);
        Pxa::requireImageLimit("filter count of an output", out->childCount(kFilter), m.filt);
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
        const QString tag = c->xmlTag();
        if (tag == QLatin1String("post-fir-delay"))
            view.setPostFirDelay(binaryOf(c));
        else if (tag == QLatin1String("gain"))
            view.setGain(binaryOf(c));
        else if (tag == QLatin1String("extgain"))
            view.setExtGain(binaryOf(c));
        else if (tag == QLatin1String("impedance"))
            view.setImpedance(binaryOf(c));
        else if (tag == QLatin1String("maxw"))
            view.setMaxPower(binaryOf(c));
        else if (tag == QLatin1String("mute"))
            view.setFlag(OutputBlock::Mute, c->value().toBool());
        else if (tag == QLatin1String("phase-inversion"))
            view.setFlag(OutputBlock::PhaseInversion, c->value().toBool());
        else if (tag == kActive)
            view.setFlag(OutputBlock::Active, c->value().toBool());
        else if (tag == kEq)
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
    const bool active = userFilter->childValue(kActive).toBool();
    const int count = reservedSections(baseFilter);
    std::unique_ptr<Pxa::IirFilter> design;
    if (active) {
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
    const Pxa::TreeItemDescription *frequency = m_presetDescription->itemDescription(QStringLiteral("frequency"));
    const Pxa::TreeItemDescription *quality = m_presetDescription->itemDescription(QStringLiteral("quality"));
    for (int s = 0; s < count; ++s) {
        Pxa::BiquadBlock b = view.biquad(first + s);
        if (design && std::size_t(s) < design->sections().size()) {
            const Pxa::BiquadFilter &section = design->sections().at(std::size_t(s));
            b.setFlags(quint16(b.flags() | Pxa::BiquadBlock::Valid | Pxa::BiquadBlock::Active));
            b.setFrequency(frequency->binaryValueFromVariant(section.frequency()));
            b.setQuality(quality->binaryValueFromVariant(section.q()));
            b.orEqType(quint32(section.type()) & 0xFu);
        } else {
            b.setFlags(quint16((b.flags() | Pxa::BiquadBlock::Valid) & ~Pxa::BiquadBlock::Active));
        }
    }
    return count;
}

void UserPresetBinaryFileMapper::checkHeaderCounts(const Pxa::FileBlock &header) const
{
    const struct
    {
        const QString &tag;
        int count;
    } counts[] = {{kInput, header.inputCount()}, {kOutput, header.outputCount()}};
    for (const auto &c : counts) {
        const Pxa::ChildSpec spec = m_presetDescription->itemDescription(kDevice)->childSpec(c.tag);
        if (c.count < spec.minCount || c.count > spec.maxCount)
            throw Pxa::TreeImportFailure(QStringLiteral("Image holds %1 %2 items, the preset type allows %3 to %4")
                                             .arg(c.count)
                                             .arg(c.tag)
                                             .arg(spec.minCount)
                                             .arg(spec.maxCount));
    }
}

void UserPresetBinaryFileMapper::buildTree(Pxa::DPreset &preset, const BinaryFile &image) const
{
    const Pxa::FileBlock header = image.fileBlock();
    const DeviceBlock dev = image.deviceBlock();
    checkHeaderCounts(header);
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
    input->setChildBinaryValue(QStringLiteral("delay"), view.delay());
    input->setChildBinaryValue(QStringLiteral("gain"), view.gain());
    input->setChildValue(QStringLiteral("mute"), view.mute());
    readEqs(input, view, eqCount);
}

void UserPresetBinaryFileMapper::readOutput(TreeItem *output, const OutputBlock &view, int eqCount,
                                            int limiterCount) const
{
    output->setChildBinaryValue(QStringLiteral("post-fir-delay"), view.postFirDelay());
    output->setChildBinaryValue(QStringLiteral("gain"), view.gain());
    output->setChildValue(QStringLiteral("mute"), view.flag(OutputBlock::Mute));
    output->setChildValue(QStringLiteral("phase-inversion"), view.flag(OutputBlock::PhaseInversion));
    output->setChildValue(kActive, view.flag(OutputBlock::Active));

    // The sections of the user's filters lack the EQ mark and are skipped.
    readEqs(output, view, eqCount);

    const int filters = output->description()->childSpec(kFilter).maxCount;
    output->removeChildren(kFilter);
    for (int i = 0; i < filters; ++i) {
        const Pxa::FilterBlock rec = view.filter(i);
        if (rec.isValid())
            readFilter(addChildOrThrow(output, kFilter), rec);
    }

    switch (limiterCount) {
    case 2:
        if (view.flag(OutputBlock::LimiterConfigurable)) {
            addChildOrThrow(output, QStringLiteral("extgain"))->setBinaryValue(view.extGain());
            addChildOrThrow(output, QStringLiteral("maxw"))->setBinaryValue(view.maxPower());
            addChildOrThrow(output, QStringLiteral("impedance"))->setBinaryValue(view.impedance());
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
