#pragma once

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// The timing of one output.
struct OutputTiming
{
    double preDelay = 0.0;     // pre-FIR delay in s, never negative
    double temperature = 20.0; // air temperature in degrees C
    double sampleRate = 48000.0; // Hz
};

// The part of an output's measured delay beyond the flight time of the
// measurement distance, in ms: the speaker's own delay, which the pre-FIR
// delay gives back and the crossover FIR's design takes as its measurement's
// delay. 0 when the FIR does not equalise a measurement.
double measuredCompensationMs(const Pxa::DPreset &preset, int output);
// DeveloperPresetDescription::targetDelayRange is defined beside these.
OutputTiming outputTiming(const Pxa::DPreset &preset, int output);
void applyAutoPreDelay(Pxa::DPreset &preset, int output);
bool affectsAllPreDelays(const Pxa::TIAddr &address);
void updateDelaySum(Pxa::DPreset &preset, int output);
// ratio: new sample rate / old sample rate.
void rescaleDelaysForSampleRate(Pxa::DPreset &preset, double ratio);

} // namespace Pxl
