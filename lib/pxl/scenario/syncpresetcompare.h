#pragma once

#include <QString>

#include "pxa/tree/tiba.h"

namespace Pxa {
class DPreset;
class TIAddr;
} // namespace Pxa

namespace Pxl {
namespace Orv {

// Which values of a device's running preset the scenario prescribes, how the
// two are compared and brought in line, and the short texts the scenario
// shows about a preset.

// The limiter values of amplifier presets (types 251 and 252); empty for
// every other type.
Pxa::TIBA limiterAddressPatterns(int presetTypeId);
// Every input and output EQ.
Pxa::TIBA eqAddressPatterns();
// Gains, mutes and delays of every input and output.
Pxa::TIBA levelAddressPatterns();
// The values a device must share with the scenario to be in step: below
// 4001 the limiter, input and FIR values and the beam settings; 4001 the
// whole device; above 4001 the base preset, the EQs and the levels.
Pxa::TIBA syncAddressPatterns(int presetTypeId);

// Presets of different types are never equal.
bool presetsEqualForSync(const Pxa::DPreset &a, const Pxa::DPreset &b);
bool limiterSettingsEqual(const Pxa::DPreset &a, const Pxa::DPreset &b);

// Writes the scenario's EQs (their number included) and levels into the
// live preset in one take-over; true when the live preset changed. A
// failure before the take-over leaves the live preset as it was.
bool applyScenarioPreset(const Pxa::DPreset &scenarioPreset, Pxa::DPreset &livePreset);

// Whether the preset differs from its base preset in a synchronised value.
// Without a base preset it is not modified; a base that does not fit counts
// as a modification (logged).
bool isModifiedAgainstBase(const Pxa::DPreset &preset);

// The base preset's name ("NO BASE PRESET" without one, "UNAVAILABLE"
// without a preset), with "*" when the preset is modified against it.
QString basePresetText(const Pxa::DPreset *preset);

// The label of a channel: its own "name" for complete device presets
// (4001), the routing's label for the others.
QString channelText(const Pxa::DPreset &preset, const Pxa::TIAddr &address);

} // namespace Orv
} // namespace Pxl
