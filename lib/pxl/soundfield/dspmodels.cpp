/*
 * Turns device presets into the DSP models of the acoustic simulation. A builder walks the
 * preset's input channels, then its outputs, and appends one filter, one limiter list and one
 * routing entry per output. These lists are read by the same index, so an output that cannot be
 * resolved still gets a mute filter and an empty limiter list. Routing entries are positions in
 * the model's input list, not input ids. The list builders at the end work on copies of the active
 * presets and store each copy beside the model made from it.
 */
#include "pxl/soundfield/dspmodels.h"

#include <QDebug>

#include <algorithm>

#include "pxa/dsp/bypassfilter.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/mutefilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/treeitem.h"
#include "pxl/acoustics/channeldspmodel.h"
#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/definitions/librarypresetsource.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/virtualmatrixobject.h"

namespace Pxl {

namespace {

// 10 log10(5/3): the input's clip level lies this far below the converter's
// full scale.
constexpr double kInputHeadroomDb = 2.218487487657987;
// Selects no ids in inputIdsOfInputType, so an output given this code mixes nothing.
constexpr int kOffInputType = 16;

const QString kInput = QStringLiteral("input");
const QString kOutput = QStringLiteral("output");
const QString kHardwareOutput = QStringLiteral("hardwareoutput");
const QString kInputType = QStringLiteral("inputtype");

Pxa::TIAddr dspModelChannel(const QString &tag, int index)
{
    return Pxa::TIAddr::deviceRoot().child(tag, index);
}

int dspModelChildCount(const Pxa::DPreset &preset, const QString &tag)
{
    return preset.childCount(Pxa::TIAddr::deviceRoot(), tag);
}

// Stands in for an output without a usable source or preset, so that the outputs after it keep
// their index.
Pxa::FilterPtr dspModelMute()
{
    return std::make_shared<Pxa::MuteFilter>();
}

// The DSP inputs an output mixes: for each id its code selects, the first
// input carrying that id; ids no input carries are left out.
std::vector<uint32_t> dspModelSources(int code, const std::vector<int> &inputIds)
{
    std::vector<uint32_t> sources;
    for (int id : inputIdsOfInputType(code)) {
        const auto found = std::find(inputIds.begin(), inputIds.end(), id);
        if (found == inputIds.end()) {
            qCCritical(lcAcoustics) << "Inconsistent Preset:" << id << "not found in inputs!";
            continue;
        }
        // The position is stored, not the id. With inputs carrying the ids {1, 0}, code 2 asks for
        // 0 and 1 and gives {1, 0}; with {0, 3} it logs the absent 1 and gives {0}.
        sources.push_back(uint32_t(found - inputIds.begin()));
    }
    return sources;
}

} // namespace

QVector<int> inputIdsOfInputType(int code)
{
    switch (code) {
    case 2: return {0, 1};
    case 5: return {3, 4};
    case 9: return {7, 8};
    case 14: return {10, 11};
    case 15: return {12, 13};
    case 19: return {17, 18};
    case 22: return {20, 21};
    case 25: return {23, 24};
    case kOffInputType: return {};
    default: break;
    }
    if (code < 0 || code > 25)
        return {};
    return {code};
}

// The offset is in seconds and negative: -0.0000104 is 10.4 microseconds taken off the channel's
// delay.
double channelDelayOffsetOfType(int dspTypeId)
{
    switch (dspTypeId) {
    case 0x101:
    case 0x111:
    case 0x401: return -0.0000104;
    default: return 0.0;
    }
}

Pxa::AudioSystem::DSP buildAmplifierDsp(const AmplifierDspDevice &device, const Pxa::DPreset &preset,
                                        bool applyInputSignal)
{
    const Pxa::AmplifierCharacteristic hardware(device.hardwareId);
    Pxa::AudioSystem::DSP dsp;
    Pxa::AudioSystem::DSP::Internal &model = dsp.internal();

    const int inputCount = dspModelChildCount(preset, kInput);
    std::vector<int> inputIds;
    for (int i = 0; i < inputCount; ++i) {
        const Pxa::TIAddr address = dspModelChannel(kInput, i);
        const int inputType = preset.item(address)->childValue(kInputType).toInt();
        // The id is kept as the preset has it, because the outputs' codes are matched against it.
        // Only the class below depends on the device's user input. Exactly one id is added per
        // input filter, so a position found here is also the filter's index.
        inputIds.push_back(inputType);
        const int inputClass = inputClassForInputType(combinedUserInputId(inputType, device.userInput));
        model.inputFilters.push_back(buildChannelFilters(preset, address, applyInputSignal, device.userInput));
        // Digital inputs clip at 0; the others clip below the converter's full scale by the
        // headroom, so a full scale of 20 dBu would give about 17.8.
        model.inputMaxLevels.push_back(inputClass == DigitalInput ? 0.0
                                                                  : hardware.adcFullScaleDbu() - kInputHeadroomDb);
    }

    const int outputCount = dspModelChildCount(preset, kOutput);
    // Filters and limiters are made once per preset output and picked by index below. Two hardware
    // outputs that map the same preset output then share one filter object, while their limiter
    // lists are copies.
    std::vector<Pxa::FilterPtr> presetOutputs;
    std::vector<std::vector<Pxa::BandLimiter>> presetLimiters;
    for (int j = 0; j < outputCount; ++j) {
        const Pxa::TIAddr address = dspModelChannel(kOutput, j);
        presetOutputs.push_back(buildChannelFilters(preset, address, applyInputSignal, device.userInput));
        presetLimiters.push_back(buildBandLimiterFilters(preset, address));
    }

    std::vector<int> codes;
    if (hardware.isFlaggedId()) {
        // The hardware outputs take their signal from the preset output
        // their "output-map" names.
        const Pxa::AmplifierCharacteristic *limit = amplifierCharacteristic(preset);
        // The characteristic named by the preset decides the number of outputs; the device's own
        // hardware is used only when the preset gives none.
        const int count = effectiveOutputCount(*preset.description(), limit ? limit : &hardware);
        const int hardwareOutputs = dspModelChildCount(preset, kHardwareOutput);
        for (int k = 0; k < count; ++k) {
            // The count can exceed the hardware outputs the preset holds. Those beyond them have
            // no item, get the map -1 and end up muted.
            const Pxa::TreeItem *item =
                k < hardwareOutputs ? preset.item(dspModelChannel(kHardwareOutput, k)) : nullptr;
            const int map = item ? intValueOr(item, QStringLiteral("output-map"), -1) : -1;
            // With four preset outputs, maps 0 to 3 are valid; -1 and 4 both give a muted output.
            // The off code keeps codes as long as outputFilters, since the routing is made from it
            // afterwards.
            if (map < 0 || map >= outputCount) {
                model.outputFilters.push_back(dspModelMute());
                model.limiters.emplace_back();
                codes.push_back(kOffInputType);
                continue;
            }
            model.outputFilters.push_back(presetOutputs[std::size_t(map)]);
            model.limiters.push_back(presetLimiters[std::size_t(map)]);
            // A hardware output carries the signal of the preset output it
            // maps; its own "inputtype", where the schema gives it one, names
            // the inputs that signal mixes.
            codes.push_back(inputTypeOf(item->hasChild(kInputType) ? item
                                                                    : preset.item(dspModelChannel(kOutput, map))));
        }
    } else {
        for (int j = 0; j < outputCount; ++j) {
            model.outputFilters.push_back(presetOutputs[std::size_t(j)]);
            model.limiters.push_back(presetLimiters[std::size_t(j)]);
            // A code outside 0..25 is not rejected on this path: it selects no ids and the output
            // mixes nothing.
            codes.push_back(preset.item(dspModelChannel(kOutput, j))->childValue(kInputType).toInt());
        }
    }
    // Both branches above leave one code per output filter, so the routing lines up with the
    // filters.
    for (int code : codes)
        model.routing.push_back(dspModelSources(code, inputIds));

    if (lcAcoustics().isDebugEnabled()) {
        qCDebug(lcAcoustics) << "Setting input clips to" << QVector<double>(model.inputMaxLevels.begin(), model.inputMaxLevels.end())
                             << "for" << device.name;
    }
    return dsp;
}

// Gathers what the builder needs from the scenario object, so the overload doing the work depends
// only on plain values and the preset.
Pxa::AudioSystem::DSP buildAmplifierDsp(AmplifierObject &amplifier, const Pxa::DPreset &preset,
                                        bool applyInputSignal)
{
    AmplifierDspDevice device;
    if (DbManager *definition = amplifier.dspDefinition())
        device.hardwareId = definition->ampHardware().hardwareId();
    device.userInput = amplifier.userInput();
    device.name = amplifier.name();
    return buildAmplifierDsp(device, preset, applyInputSignal);
}

// Follows a chain of references for an output: "input-ref" picks its single input, that input's
// "speaker-preset-ref" gives the key of the loudspeaker preset, and "speaker-component-channel-id"
// picks the output within that preset.
Pxa::AudioSystem::DSP buildAmplifier2Dsp(const Pxa::DPreset &preset, const SpeakerPresetLookup &presetStore,
                                         bool applyInputSignal)
{
    Pxa::AudioSystem::DSP dsp;
    Pxa::AudioSystem::DSP::Internal &model = dsp.internal();

    const int inputCount = dspModelChildCount(preset, kInput);
    for (int i = 0; i < inputCount; ++i)
        model.inputFilters.push_back(buildChannelFilters(preset, dspModelChannel(kInput, i), applyInputSignal, 1));

    const int outputCount = dspModelChildCount(preset, kOutput);
    for (int t = 0; t < outputCount; ++t) {
        const Pxa::TIAddr address = dspModelChannel(kOutput, t);
        const Pxa::TreeItem *item = preset.item(address);
        const int source = intValueOr(item, QStringLiteral("input-ref"), -1);
        // An absent reference reads as -1 and is treated like one past the last input: muted, with
        // no source and no limiters.
        if (source < 0 || source >= inputCount) {
            model.outputFilters.push_back(dspModelMute());
            model.routing.emplace_back();
            model.limiters.emplace_back();
            continue;
        }
        // The routing is added before the loudspeaker preset is looked up, so the failure branch
        // below adds only a filter and limiters. Adding a routing entry there too would shift the
        // outputs that follow.
        model.routing.push_back({uint32_t(source)});
        const int scci = intValueOr(item, QStringLiteral("speaker-component-channel-id"), -1);
        const Pxa::XoverPresetInfoList::Key key =
            speakerPresetKey(preset.item(dspModelChannel(kInput, source).child(QStringLiteral("speaker-preset-ref"))));
        const std::shared_ptr<const Pxa::DPreset> speaker = presetStore ? presetStore(key) : nullptr;
        // A preset that was not found counts as having no outputs, so the range check below also
        // catches the null pointer before it is dereferenced.
        const int speakerOutputs = speaker ? dspModelChildCount(*speaker, kOutput) : 0;
        if (scci < 0 || scci >= speakerOutputs) {
            qCWarning(lcAcoustics).noquote() << "Unknown reference to SCCI" << scci << "in"
                                             << QStringLiteral("%1.%2.%3").arg(key.productLineId,
                                                                              key.speakerComponentId, key.presetId);
            model.outputFilters.push_back(dspModelMute());
            model.limiters.emplace_back();
            continue;
        }
        const Pxa::TIAddr speakerOutput = dspModelChannel(kOutput, scci);
        // The filters combine the loudspeaker preset's output with the device's own output
        // channel; the limiters come from the loudspeaker preset alone.
        model.outputFilters.push_back(buildCombinedOutputFilters(*speaker, speakerOutput, preset, address));
        model.limiters.push_back(buildBandLimiterFilters(*speaker, speakerOutput));
    }
    return dsp;
}

Pxa::AudioSystem::DSP buildBeamSystemDsp(const Pxa::DPreset &devicePreset,
                                         const std::function<double(int)> &channelDelayOffset,
                                         bool applyInputSignal)
{
    Pxa::AudioSystem::DSP dsp;
    Pxa::AudioSystem::DSP::Internal &model = dsp.internal();
    // The system's input channel, as its device editor shows and stores it
    // (delay, gain, mute, polarity, EQ); a preset without one passes the
    // signal unchanged.
    const Pxa::TIAddr input = dspModelChannel(kInput, 0);
    model.inputFilters.push_back(devicePreset.exists(input)
                                     ? Pxa::FilterPtr(buildChannelFilters(devicePreset, input, applyInputSignal, 1))
                                     : Pxa::FilterPtr(std::make_shared<ChannelFilterStack>()));
    const int outputCount = dspModelChildCount(devicePreset, kOutput);
    for (int i = 0; i < outputCount; ++i) {
        const Pxa::TIAddr address = dspModelChannel(kOutput, i);
        // applyInputSignal acts on the system's input channel only; the driver channels are built
        // with true whatever the caller passes.
        ChannelFilterStackPtr stack = buildChannelFilters(devicePreset, address, true, 1);
        // Without an offset function the channels get no extra delay. The index passed is the
        // output's position in the preset.
        stack->setDelayOffset(channelDelayOffset ? channelDelayOffset(i) : 0.0);
        model.outputFilters.push_back(stack);
        model.limiters.push_back(buildBandLimiterFilters(devicePreset, address));
        model.routing.push_back({0});
    }
    return dsp;
}

SourceDsp buildSourceDsp(const Pxa::DPreset &virtualMatrixPreset)
{
    SourceDsp source;
    Pxa::AudioSystem::DSP::Internal &model = source.dsp.internal();
    model.inputFilters.push_back(std::make_shared<Pxa::BypassFilter>());
    const int count = dspModelChildCount(virtualMatrixPreset, kOutput);
    std::vector<Pxa::FilterPtr> digital;
    for (int u = 0; u < count; ++u) {
        ChannelFilterStackPtr stack = buildChannelFilters(virtualMatrixPreset, dspModelChannel(kOutput, u), true, 1);
        // Called twice per output, so the analog and the digital chain hold the same channel
        // filters but end in different gain filters. The gain is the same object that the source
        // gain lists keep, so setting it there later changes the chain.
        const auto chain = [&stack](const std::shared_ptr<Pxa::GainDelayPhaseFilter> &gain) {
            auto serial = std::make_shared<Pxa::SerialFilter>();
            for (const Pxa::FilterPtr &filter : stack->filters())
                serial->append(filter);
            serial->append(gain);
            return serial;
        };
        source.analogSourceGains.push_back(makeUnityGainDelayPhaseFilter());
        source.digitalSourceGains.push_back(makeUnityGainDelayPhaseFilter());
        model.outputFilters.push_back(chain(source.analogSourceGains.back()));
        digital.push_back(chain(source.digitalSourceGains.back()));
    }
    // The digital chains are collected apart and added after all the analog ones. With three
    // matrix outputs, analog chains take 0 to 2 and digital ones 3 to 5, so the digital chain of
    // output u is at u + 3.
    model.outputFilters.insert(model.outputFilters.end(), digital.begin(), digital.end());
    model.routing.assign(model.outputFilters.size(), std::vector<uint32_t>{0});
    // Fills in an empty limiter list per output, as the matrix limits nothing.
    model.limiters.resize(model.outputFilters.size());
    return source;
}

SourceDsp buildSourceDsp(VirtualMatrixObject &virtualMatrix)
{
    if (Pxa::DPreset *preset = virtualMatrix.activePreset())
        return buildSourceDsp(*preset);
    // Without an active preset the model has its one input but no outputs, and both gain lists are
    // empty.
    SourceDsp empty;
    empty.dsp.internal().inputFilters.push_back(std::make_shared<Pxa::BypassFilter>());
    return empty;
}

DeviceDspMap buildAmplifierDsps(const QList<AmplifierObject *> &amplifiers, bool applyInputSignal)
{
    DeviceDspMap map;
    for (AmplifierObject *amplifier : amplifiers) {
        // A null entry in the list is handled like a device without a preset. Callers can
        // therefore not expect an id in the map for every device they passed.
        Pxa::DPreset *active = amplifier ? amplifier->activePreset() : nullptr;
        if (!active) {
            qCWarning(lcAcoustics) << "No preset for amp" << (amplifier ? amplifier->name() : QString());
            continue;
        }
        // A working preset of user settings names no sources; the model is
        // built from its base with those settings applied.
        std::shared_ptr<Pxa::DPreset> copy;
        // The first input stands for the whole preset here. The count is tested first, so a preset
        // without inputs is never asked for one and is simply cloned.
        const bool userSettings = dspModelChildCount(*active, kInput) > 0 &&
                                  !active->item(dspModelChannel(kInput, 0))->hasChild(kInputType);
        if (userSettings)
            copy = amplifier->patchedPreset();
        // Also reached when patchedPreset gives nothing, so the builder has a preset to read in
        // either case.
        if (!copy)
            copy.reset(active->clone());
        // The map keeps the very copy the model was built from, apart from the active preset. An
        // id occurring twice keeps the later device.
        map.insert(amplifier->id(), {buildAmplifierDsp(*amplifier, *copy, applyInputSignal), copy});
    }
    return map;
}

DeviceDspMap buildAmplifier2Dsps(const QList<Amplifier2Object *> &amplifiers, const SpeakerLibrary &library,
                                 bool applyInputSignal)
{
    const auto source = std::make_shared<LibraryPresetSource>(library);
    // The lookup holds the preset source by shared pointer, and one source serves all the
    // amplifiers of the list.
    const SpeakerPresetLookup lookup = [source](const Pxa::XoverPresetInfoList::Key &key) {
        return std::shared_ptr<const Pxa::DPreset>(source->presetFor(key));
    };
    DeviceDspMap map;
    for (Amplifier2Object *amplifier : amplifiers) {
        Pxa::DPreset *active = amplifier ? amplifier->activePreset() : nullptr;
        if (!active) {
            qCWarning(lcAcoustics) << "No preset for amp" << (amplifier ? amplifier->name() : QString());
            continue;
        }
        // Building from a clone keeps the stored preset in step with its model when the device's
        // active preset is edited later.
        std::shared_ptr<Pxa::DPreset> clone(active->clone());
        map.insert(amplifier->id(), {buildAmplifier2Dsp(*clone, lookup, applyInputSignal), clone});
    }
    return map;
}

} // namespace Pxl
