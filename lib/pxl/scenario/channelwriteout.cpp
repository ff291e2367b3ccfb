/*
 * Moves channel filter stacks and limiter settings into the item tree of a device preset.
 * firizeChannelStacks folds a stack's filters, gain, inversion and fractional delay into one FIR,
 * leaving what an output item can hold. transferFirs then takes the stacks the array holds, has
 * each one checked and writes it to the output with the same index. It does no folding itself, so
 * that has to happen before the stacks are in the array. The remaining functions prepare a preset,
 * reset a FIR, write the device identity and compare two presets.
 */
#include "pxl/scenario/channelwriteout.h"

#include <cmath>
#include <stdexcept>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/beamsteeringarray.h"

namespace Pxl {

namespace {

// Both the design rate of the folded FIRs and the grid on which firizeChannelStacks splits a delay
// into whole samples and a remainder.
const double channelWriteSampleRate = 48000.0;

// A unit impulse passes the signal unchanged, so an item holding it has no effect on the sound.
void writeNeutralFir(Pxa::TreeItem *item)
{
    const Pxa::FirFilterPtr unit = Pxa::makeUnitImpulseFir(neutralFirTapCount, Pxa::FrequencyGrid::standard());
    Pxa::writeFirTapsToItem(unit.get(), item);
}

// The item count is set first so that equaliser k lands in item k. A null entry keeps its place
// but writes nothing, so the ones after it do not shift.
void writeBandEqs(Pxa::TreeItem *band, const QVector<std::shared_ptr<Pxa::BiquadFilter>> &eqs)
{
    band->setChildCount(QStringLiteral("eq"), eqs.size());
    for (int k = 0; k < eqs.size(); ++k) {
        if (eqs[k])
            Pxa::writeBiquadToItem(*eqs[k], band->child(QStringLiteral("eq"), k));
    }
}

} // namespace

void preparePresetForChannels(Pxa::DPreset &preset)
{
    Pxa::TreeItem *device = preset.deviceItem();
    const Pxa::TreeItemDescription *description = device->description();
    // Children are created only where the device description allows them, so one function serves
    // devices with and without these items.
    if (description->allowsChild(QStringLiteral("xhardwareinput"))) {
        device->setChildCount(QStringLiteral("xhardwareinput"), 3);
        for (int i = 0; i < 3; ++i) {
            Pxa::TreeItem *input = device->child(QStringLiteral("xhardwareinput"), i);
            input->setChildValue(QStringLiteral("active"), true);
            // The types run against the index: inputs 0, 1 and 2 get 2, 1 and 0.
            input->setChildValue(QStringLiteral("rq-inputtype"), 2 - i);
        }
    }
    // Creates as many outputs as the device can have, because transferFirs later addresses them by
    // channel index.
    if (description->allowsChild(QStringLiteral("hardwareoutput")))
        device->setChildCount(QStringLiteral("hardwareoutput"),
                              description->childSpec(QStringLiteral("hardwareoutput")).maxCount);
    if (Pxa::TreeItem *fir = preset.findItem(Pxa::TIAddr{"device", "input", "fir"}))
        writeNeutralFir(fir);
}

// Returns one entry per input stack, null for null, so the index still names the output when
// transferFirs writes the stacks. The stacks passed in are left as they are; the results are new
// objects.
std::vector<ChannelFilterStackPtr> firizeChannelStacks(const std::vector<ChannelFilterStackPtr> &stacks)
{
    std::vector<ChannelFilterStackPtr> folded;
    folded.reserve(stacks.size());
    for (const ChannelFilterStackPtr &stack : stacks) {
        if (!stack) {
            folded.push_back(nullptr);
            continue;
        }
        const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::forSampleRate(channelWriteSampleRate);
        const double t = stack->channelDelay();
        // Rounds to the nearest sample, so the remainder t - whole lies within half a sample and
        // may be negative. A delay of 5.28 samples splits into 5 and 0.28, one of 5.7 into 6 and
        // -0.3.
        const double whole = std::round(channelWriteSampleRate * t) / channelWriteSampleRate;
        std::vector<Pxa::FilterPtr> chain;
        const std::vector<Pxa::FilterPtr> &members = stack->filters();
        for (size_t i = 0; i < members.size(); ++i) {
            // The gain/delay/phase member carries the level terms and the
            // whole delay; the folded FIR takes only the channel gain and
            // the fraction of a sample.
            if (int(i) != stack->gainDelayPhaseIndex() && members[i])
                chain.push_back(members[i]);
        }
        // The gain becomes a linear factor, 6 dB about 1.995, and ends up in the taps together
        // with the remainder of the delay.
        chain.push_back(std::make_shared<Pxa::GainDelayPhaseFilter>(t - whole, std::pow(10.0, stack->gainDb() / 20.0),
                                                                     0.0, grid));
        const Pxa::FirTarget target(grid);
        Pxa::FilterPtr fir(
            Pxa::firizeFilterChain(chain, foldedFirTapCount, stack->isInverted(), target).release());
        // The FIR replaces the chain it was designed from: the copy keeps the
        // levels and the whole samples of the delay, and no IIR filter or
        // equaliser (they would apply twice).
        auto copy = std::make_shared<ChannelFilterStack>(stack->grid());
        copy->setOutputLevelDbu(stack->outputLevelDbu());
        copy->setInputLevelDbu(stack->inputLevelDbu());
        copy->setExternalGainDb(stack->externalGainDb());
        // The gain is in the taps already and would count twice if it were copied. The inversion
        // went into the design the same way, so it is not set on the copy either.
        copy->setGainDb(0.0);
        copy->setDelayOffset(stack->delayOffset());
        copy->setDelay(whole);
        copy->setFir(fir);
        folded.push_back(copy);
    }
    return folded;
}

// Rewrites one output from a stack: FIR, filters, equalisers, then delay and levels. The stack's
// own gain and inversion have no item here, which is why checkOutputStack reports them beforehand.
void writeChannel(const ChannelFilterStack &stack, Pxa::TreeItem *output)
{
    if (!output)
        throw std::invalid_argument("writeChannel: no output item");
    const double delaySamples = stack.channelDelay() * stack.grid().sampleRate;
    Pxa::writeFirTapsToItem(dynamic_cast<const Pxa::FirFilter *>(stack.firFilter().get()),
                            output->child(QStringLiteral("fir")));
    // The equalisers below are appended, so without this a second write to the same output would
    // add to the first.
    output->removeChildren(QStringLiteral("eq"));
    const Pxa::TreeItemDescription *description = output->description();
    const std::vector<Pxa::FilterPtr> &iirs = stack.iirFilters();
    // A device with filter items takes each IIR filter whole, at its own index. On other devices
    // the sections are spread over equaliser items instead.
    if (description->allowsChild(QStringLiteral("filter"))) {
        output->setChildCount(QStringLiteral("filter"), int(iirs.size()));
        for (size_t i = 0; i < iirs.size(); ++i) {
            if (const auto *iir = dynamic_cast<const Pxa::IirFilter *>(iirs[i].get()))
                Pxa::writeIirToItem(*iir, output->child(QStringLiteral("filter"), int(i)));
        }
    } else {
        for (const Pxa::FilterPtr &filter : iirs) {
            const auto *iir = dynamic_cast<const Pxa::IirFilter *>(filter.get());
            if (!iir)
                continue;
            // Each section takes an equaliser of its own, so a filter with two sections uses two,
            // placed ahead of the stack's own equalisers.
            for (const Pxa::BiquadFilter &section : iir->sections()) {
                Pxa::TreeItem *eq = output->addChild(QStringLiteral("eq"));
                eq->setChildValue(QStringLiteral("active"), true);
                eq->setChildValue(QStringLiteral("eqtype"), section.type());
                eq->setChildValue(QStringLiteral("frequency"), section.frequency());
                eq->setChildValue(QStringLiteral("quality"), section.q());
            }
        }
    }
    for (const Pxa::FilterPtr &filter : stack.eqFilters()) {
        if (const auto *biquad = dynamic_cast<const Pxa::BiquadFilter *>(filter.get()))
            Pxa::writeBiquadToItem(*biquad, output->addChild(QStringLiteral("eq")));
    }
    // Tops the list up to what the description demands and never shortens it: with a minimum of
    // 10, 3 written equalisers grow to 10 while 12 stay 12. It has to follow the last addChild, or
    // the padding would come before real equalisers.
    const int minimum = description->childSpec(QStringLiteral("eq")).minCount;
    if (output->childCount(QStringLiteral("eq")) < minimum)
        output->setChildCount(QStringLiteral("eq"), minimum);
    // The item holds whole samples, so 5.28 is stored as 5. Folding the stack first puts such a
    // remainder into the FIR instead of dropping it.
    output->setChildValue(QStringLiteral("delay"), int(std::lround(delaySamples)));
    output->setChildValue(QStringLiteral("extgain"), stack.externalGainDb());
    output->setChildValue(QStringLiteral("maxv"), stack.fullScaleOutputVoltage());
}

// Fills the limiter items the output already has and adds none. Bands beyond those items are not
// written, and a count above the device's limit is logged as a warning without stopping the write.
void writeLimiters(const SpeakerComponentDescription::Limiter &limiter, Pxa::TreeItem *output)
{
    if (!output)
        throw std::invalid_argument("writeLimiters: no output item");
    output->setChildValue(QStringLiteral("impedance"), limiter.speakerImpedance);
    output->setChildValue(QStringLiteral("maxw"), limiter.ampMaxPower);
    const Pxa::TreeItemDescription *description = output->description();
    const int peakAllowed = description->childSpec(QStringLiteral("band-peaklimiter")).maxCount;
    if (limiter.bands.size() > peakAllowed)
        qCWarning(lcScenario) << "DSD defines too many peak limiters:" << limiter.bands.size() << "defined"
                              << peakAllowed << "allowed";
    const int rmsAllowed = description->childSpec(QStringLiteral("band-rmslimiter")).maxCount;
    if (limiter.rmsBands.size() > rmsAllowed)
        qCWarning(lcScenario) << "DSD defines too many RMS limiters:" << limiter.rmsBands.size() << "defined"
                              << rmsAllowed << "allowed";
    const QList<Pxa::TreeItem *> peaks = output->children(QStringLiteral("band-peaklimiter"));
    for (int i = 0; i < peaks.size(); ++i) {
        if (i < limiter.bands.size()) {
            const SpeakerComponentDescription::Limiter::Band &band = limiter.bands[i];
            writeBandEqs(peaks[i], band.eqs);
            peaks[i]->setChildValue(QStringLiteral("active"), true);
            peaks[i]->setChildValue(QStringLiteral("powerthreshold"), band.powerThreshold);
        } else {
            // An item without a band is switched off, so a limiter left from earlier settings does
            // not stay active: with 2 bands and 3 items the third goes inactive.
            peaks[i]->setChildValue(QStringLiteral("active"), false);
        }
    }
    const QList<Pxa::TreeItem *> rms = output->children(QStringLiteral("band-rmslimiter"));
    for (int i = 0; i < rms.size(); ++i) {
        if (i < limiter.rmsBands.size()) {
            const SpeakerComponentDescription::Limiter::RmsBand &band = limiter.rmsBands[i];
            writeBandEqs(rms[i], band.eqs);
            rms[i]->setChildValue(QStringLiteral("active"), true);
            rms[i]->setChildValue(QStringLiteral("powerthreshold"), band.powerThreshold);
            rms[i]->setChildValue(QStringLiteral("release-rate"), band.releaseRate);
            rms[i]->setChildValue(QStringLiteral("timeconstant"), band.timeConstant);
        } else {
            rms[i]->setChildValue(QStringLiteral("active"), false);
        }
    }
}

// Reports what writeChannel cannot express, but only to the log: the stack is written all the
// same. A stack fresh from firizeChannelStacks has its FIR set and a gain of 0.
void checkOutputStack(const ChannelFilterStack &stack)
{
    if (!stack.firFilter())
        qCCritical(lcScenario) << "output CFS doesn't have FIR defined";
    const double gain = stack.gainDb();
    if (std::abs(gain) > 0.05)
        qCCritical(lcScenario).nospace() << "output CFS has a non-zero gain (" << gain
                                         << " dB) defined (not supported)";
    if (stack.isInverted())
        qCCritical(lcScenario) << "output CFS is phase inverted (not supported)";
    // Measures the distance to the nearest whole sample in either direction: 5.28 is 0.28 away and
    // warns, 5.004 passes.
    const double samples = stack.channelDelay() * stack.grid().sampleRate;
    if (std::abs(samples - std::round(samples)) > 0.01)
        qCWarning(lcScenario) << "output CFS has subsample delay:" << samples;
}

void transferFirs(const BeamsteeringArray &array, Pxa::DPreset *preset)
{
    const std::vector<ChannelFilterStackPtr> stacks = array.channelStacks();
    qCDebug(lcScenario) << "Transferring" << int(stacks.size()) << "FIRs...";
    for (size_t i = 0; i < stacks.size(); ++i) {
        // An empty channel is skipped without closing the gap, so stack 3 still goes to output 3
        // and the skipped output keeps its contents.
        if (!stacks[i])
            continue;
        checkOutputStack(*stacks[i]);
        writeChannel(*stacks[i], preset->item(Pxa::TIAddr{"device", "output", int(i)}));
    }
}

// Puts back the same impulse that preparePresetForChannels writes to the input FIR, at an address
// of the caller's choice.
void resetFirItem(Pxa::DPreset *preset, const Pxa::TIAddr &address)
{
    writeNeutralFir(preset->item(address));
}

void writeDeviceIdentityItem(const Pxa::DeviceIdentity &identity, Pxa::TreeItem *item)
{
    if (!item)
        throw std::invalid_argument("writeDeviceIdentityItem: no item");
    item->setChildValue(QStringLiteral("vendor-id"), int(identity.vendor));
    item->setChildValue(QStringLiteral("device-type-id"), identity.deviceTypeId);
    // Setting the count first makes the list exactly as long as the new one, so no model id from
    // an earlier identity is left at its end.
    item->setChildCount(QStringLiteral("model-id"), identity.modelIds.size());
    for (int i = 0; i < identity.modelIds.size(); ++i)
        item->child(QStringLiteral("model-id"), i)->setValue(int(identity.modelIds[i]));
}

// Compares selected output settings, not whole presets. FIR taps and delay are not among the tags,
// so presets that differ only there count as equivalent. A null on either side gives false, even
// when both are null.
bool presetsEquivalent(const Pxa::DPreset *a, const Pxa::DPreset *b)
{
    if (!a || !b || a->presetTypeId() != b->presetTypeId())
        return false;
    const int type = a->presetTypeId();
    // For other preset types the matching type is enough, and their contents are not looked at.
    if (type != 251 && type != 252)
        return true;
    Pxa::TIBA patterns;
    // Each tag makes one pattern that covers every output and every index of that tag.
    for (const char *tag : {"eq", "filter", "extgain", "maxv", "maxw", "impedance", "band-rmslimiter",
                            "band-peaklimiter"}) {
        patterns << Pxa::makeAddressPatternList({"device", "output", Pxa::AnyIndex, tag, Pxa::AnyIndex}).first();
    }
    return Pxa::presetsEqualAt(a, b, patterns);
}

} // namespace Pxl
