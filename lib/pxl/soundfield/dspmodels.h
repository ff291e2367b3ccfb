#pragma once

#include <QFuture>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxa {
class DPreset;
class GainDelayPhaseFilter;
} // namespace Pxa

// The signal processing of the scenario's devices as the acoustic model needs
// it: one DSP model (input filters, output filters, which inputs each output
// mixes, band limiters, input clip levels) per amplifier, second-generation
// amplifier, beam-steering system and the virtual matrix. The builders read
// presets and scenario objects in the calling thread; the models they return
// own their filters and are only read afterwards (apart from the virtual
// matrix's source gains, which the wiring sets before the model is shared).
namespace Pxl {

class AmplifierObject;
class Amplifier2Object;
class SpeakerLibrary;
class VirtualMatrixObject;

// The input ids an output's input-type code mixes: the code itself for a
// single input, both inputs of a sum (2 -> 0, 1; 5 -> 3, 4; 9 -> 7, 8;
// 14 -> 10, 11; 15 -> 12, 13; 19 -> 17, 18; 22 -> 20, 21; 25 -> 23, 24),
// nothing for "Off" (16) and codes outside 0..25.
QVector<int> inputIdsOfInputType(int code);

// The delay a DSP type adds to a beam-steering channel, in seconds.
double channelDelayOffsetOfType(int dspTypeId);

// What the amplifier builder reads of the device besides its preset.
struct AmplifierDspDevice
{
    // The hardware id of the device's DSP definition; 0 without one.
    int hardwareId = 0;
    // The device's user-input setting (the source a "Device Setting" input
    // stands for).
    int userInput = 0;
    QString name;
};

// A first-generation amplifier with its preset (a copy of the active one).
// Throws Pxa::TreeItemDataOutOfRange for a mapped hardware output whose
// "inputtype" lies outside 0..25.
Pxa::AudioSystem::DSP buildAmplifierDsp(const AmplifierDspDevice &device, const Pxa::DPreset &preset,
                                        bool applyInputSignal);
Pxa::AudioSystem::DSP buildAmplifierDsp(AmplifierObject &amplifier, const Pxa::DPreset &preset,
                                        bool applyInputSignal);

// Finds a loudspeaker preset by its key; null when there is none.
using SpeakerPresetLookup =
    std::function<std::shared_ptr<const Pxa::DPreset>(const Pxa::XoverPresetInfoList::Key &key)>;

// A second-generation amplifier's preset (a clone of the device preset):
// each output takes its processing from the loudspeaker preset its input
// names.
Pxa::AudioSystem::DSP buildAmplifier2Dsp(const Pxa::DPreset &preset, const SpeakerPresetLookup &presetStore,
                                         bool applyInputSignal);

// A beam-steering system from its device preset: one input (the preset's
// first input channel), one output per driver channel, every output fed by
// the input. channelDelayOffset gives
// the offset of output index i (the system knows its DSP type).
Pxa::AudioSystem::DSP buildBeamSystemDsp(const Pxa::DPreset &devicePreset,
                                         const std::function<double(int)> &channelDelayOffset,
                                         bool applyInputSignal);

// The virtual matrix: analog outputs 0..n-1, then digital outputs n..2n-1,
// each the output's channel filters followed by its own source gain.
struct SourceDsp
{
    Pxa::AudioSystem::DSP dsp;
    std::vector<std::shared_ptr<Pxa::GainDelayPhaseFilter>> analogSourceGains;
    std::vector<std::shared_ptr<Pxa::GainDelayPhaseFilter>> digitalSourceGains;
};
SourceDsp buildSourceDsp(const Pxa::DPreset &virtualMatrixPreset);
SourceDsp buildSourceDsp(VirtualMatrixObject &virtualMatrix);

// A device's model and the preset it was built from (null for beam-steering
// systems and the virtual matrix).
struct DeviceDsp
{
    Pxa::AudioSystem::DSP dsp;
    std::shared_ptr<Pxa::DPreset> preset;
};
// By the device's id in the scenario: the models outlive the objects they
// were built from and never point back at them.
using DeviceDspMap = QHash<int, DeviceDsp>;

// A device's model still being designed on the global thread pool (the
// future carries what its builder throws), and which design it is: equal
// numbers, the same model.
struct PendingDsp
{
    QFuture<Pxa::AudioSystem::DSP> model;
    quint64 design = 0;
};

// The models of a list of devices; a device without a preset is left out
// with the warning "No preset for amp".
DeviceDspMap buildAmplifierDsps(const QList<AmplifierObject *> &amplifiers, bool applyInputSignal);
DeviceDspMap buildAmplifier2Dsps(const QList<Amplifier2Object *> &amplifiers, const SpeakerLibrary &library,
                                 bool applyInputSignal);

} // namespace Pxl
