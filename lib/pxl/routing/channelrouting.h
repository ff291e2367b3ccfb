#pragma once

#include <QList>
#include <QMap>
#include <QVector>

#include <memory>

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"

namespace Pxa {
class DeviceConfigRepo;
class DPreset;
class TreeItem;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace Pxl {

// Channel routing of the second-generation amplifier's global preset (type
// 4001) and of its channel presets (type 4003): every input names the speaker
// preset that processes it, every output the input that feeds it
// (output/input-ref, 255 for none), the channel of that speaker preset it
// carries and the amplifier channel that drives it.
//
// The functions read the items of the schema without testing for them: a
// missing item throws ChildNotFoundError. Writes "through the preset" run the
// description's rules and may throw what DPreset::setValue throws; earlier
// writes stay.

// The value of output/input-ref that names no input.
constexpr int NoInputRef = 255;

// Whether the channel of an input is silenced, and why.
struct ChannelMuteSoloState
{
    // Silenced by a solo elsewhere or by muted outputs.
    bool silenced = false;
    // Per speaker component channel id, 0 .. highest id among the channel's outputs.
    QVector<bool> outputSilenced;
    bool inputMuted = false;
    // Each output's own mute, indexed like outputSilenced.
    QVector<bool> outputMuted;
};

// device/output[*]/input-ref: the input-ref of every output, in output order.
const Pxa::TIBA &outputInputRefPatterns();

// Queries.
int inputCount(const Pxa::DPreset &preset);
int unassignedOutputCount(const Pxa::DPreset &preset);
int outputCountOfInput(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress);
// The outputs fed by the input, by speaker component channel id; of outputs
// with the same id the last one counts.
QMap<int, Pxa::TIAddr> outputAddrsByComponentChannel(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress);
// At least n outputs are free or already fed by the input.
bool hasFreeOutputsFor(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress, int n);
// The inputs that no output names, ascending.
QList<Pxa::TIAddr> unusedInputs(const Pxa::DPreset &preset);
// The letter of an output ("A" for the first), and the letters of the outputs
// that the input feeds, in output order, joined with "/".
QString outputLetter(int outputIndex);
QString outputLabelsForInput(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress);
// The speaker preset keys of the inputs that some output names, in input order.
QVector<Pxa::XoverPresetInfoList::Key> usedInputSpeakerPresetKeys(const Pxa::DPreset &preset);
Pxa::TIAddr inputAddrOfOutput(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);
// context/amp-ref[r]/amp-channel[c] of the amplifier channel that drives the output.
Pxa::TIAddr ampChannelContextAddr(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);
// The key named by a speaker-preset-ref item.
Pxa::XoverPresetInfoList::Key speakerPresetKey(const Pxa::TreeItem *speakerPresetRef);
ChannelMuteSoloState channelMuteSoloState(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress);

// Vector helpers.
// True when every element is true (and for an empty vector).
bool hasNoZeroByte(const QVector<bool> &values);
// The positions at which the value occurs, ascending.
QVector<int> indexesOf(const QVector<int> &values, int value);
// The numbers 0 .. n - 1 that the vector does not hold, ascending.
QVector<int> missingIndexes(const QVector<int> &values, int n);
// a, a + 1, ..., b - 1; empty when b is not above a.
QVector<int> integerRange(int a, int b);
// The groups of outputs a speaker preset of n channels may take, preferred first.
QVector<QVector<int>> outputGroupsForChannelCount(int n);

// Edits.
// A new global preset (type 4001) of one amplifier, four inputs and four
// outputs, output o driven by amplifier channel o.
std::unique_ptr<Pxa::DPreset> createDefaultAmp2GlobalPreset(const Pxa::DeviceConfigRepo &registry);
// A new channel preset (type 4003) holding a copy of the input.
std::unique_ptr<Pxa::DPreset> createChannelPreset(const Pxa::DPreset &source, const Pxa::TIAddr &inputAddress,
                                                  const Pxa::DeviceConfigRepo &registry);
// Output outputs[k] carries channel k of the input; with mute, it is muted too.
void assignOutputsToInput(Pxa::DPreset &preset, int inputIndex, const QVector<int> &outputs, bool mute);
// Frees every output of the list that keep lacks.
void releaseOutputs(Pxa::DPreset &preset, const QVector<int> &outputs, const QVector<int> &keep);
// Gives the input the group of outputs that the speaker preset's channel count
// asks for, keeping outputs the input has where it can; the outputs it had and
// does not keep are freed. False when no group fits.
bool assignSpeakerPresetOutputs(Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress,
                                const Pxa::XoverPresetInfoList::Info &info, bool mute);
// One input per output, in output order; returns the former input number of
// each new input.
QVector<int> alignInputsToOutputs(Pxa::DPreset &preset);
// Replaces the input by a default one and frees the outputs it fed.
void resetInput(Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress);
// Removes the inputs that no output names, except the one to keep (which may
// be the empty address), and renumbers the outputs' input-refs; returns the
// kept input's new address.
Pxa::TIAddr removeUnusedInputs(Pxa::DPreset &preset, const Pxa::TIAddr &keep);
void setSpeakerPresetRef(Pxa::DPreset &preset, const Pxa::TIAddr &speakerPresetRefAddress,
                         const Pxa::XoverPresetInfoList::Key &key);
// Copies the EQ bands and their bypass from one channel to another.
void copyChannelEq(const Pxa::DPreset &source, const Pxa::TIAddr &sourceChannel, Pxa::DPreset &target,
                   const Pxa::TIAddr &targetChannel);
// Gives the target input the source input's speaker preset and outputs for it;
// false when no group of outputs fits.
bool copySpeakerPreset(const Pxa::DPreset &source, const Pxa::TIAddr &sourceInput, Pxa::DPreset &target,
                       const Pxa::TIAddr &targetInput, const Pxa::XoverPresetInfoProvider &provider);

} // namespace Pxl
