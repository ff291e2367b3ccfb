#pragma once

#include <memory>
#include <vector>

#include "pxa/identity/deviceidentity.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxa {
class DPreset;
class TreeItem;
} // namespace Pxa

// Writers of channel filters and limiters into the "output" items of a DSP
// preset whose outputs are amplifier channels (beam-steering and self-powered
// systems).
namespace Pxl {

class BeamsteeringArray;

// The taps of the FIR a channel's whole filter chain is folded into.
constexpr int foldedFirTapCount = 512;
// The taps of a neutral FIR (a unit impulse).
constexpr int neutralFirTapCount = 1024;

// Three active hardware inputs (input types 2, 1, 0) and as many hardware
// outputs as the description allows, where the description has them; a
// neutral FIR on the input.
void preparePresetForChannels(Pxa::DPreset &preset);

// Each stack's chain (FIR, IIR filters, equalisers, gain and the part of the
// delay below one sample at 48 kHz) folded into one FIR of foldedFirTapCount
// taps; the new stack holds that FIR in place of the chain, with the source's
// levels, delay offset and whole-sample delay, no IIR filter, no equaliser,
// no gain and no inversion (the FIR is negated instead).
std::vector<ChannelFilterStackPtr> firizeChannelStacks(const std::vector<ChannelFilterStackPtr> &stacks);

// The stack's FIR, IIR filters (as "filter" children, or as one "eq" child
// per biquad section where the output has no "filter" children), equalisers,
// delay in whole samples, amplifier gain and maximum output voltage.
void writeChannel(const ChannelFilterStack &stack, Pxa::TreeItem *output);
// The limiter's impedance and power and its peak and RMS bands; bands beyond
// the output's limiter children are dropped with a warning, limiter children
// beyond the bands are switched off.
void writeLimiters(const SpeakerComponentDescription::Limiter &limiter, Pxa::TreeItem *output);
// Logs what an output cannot carry of the stack; changes nothing.
void checkOutputStack(const ChannelFilterStack &stack);
// The array's channel stacks (the optimised FIRs) into the preset's outputs,
// channel i into device/output[i], which must exist.
void transferFirs(const BeamsteeringArray &array, Pxa::DPreset *preset);
// A neutral FIR into the item at the address (which must exist).
void resetFirItem(Pxa::DPreset *preset, const Pxa::TIAddr &address);

// "vendor-id", "device-type-id" and one "model-id" child per model id into
// a "component-spec-mini" item.
void writeDeviceIdentityItem(const Pxa::DeviceIdentity &identity, Pxa::TreeItem *item);
// Both presets are of one type and equal where a device's outputs are
// concerned (filters, levels, limiters; presets of types 251 and 252). Presets
// of other types compare on nothing.
bool presetsEquivalent(const Pxa::DPreset *a, const Pxa::DPreset *b);

} // namespace Pxl
