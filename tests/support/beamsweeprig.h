#pragma once

#include "pxl/scenario/beamsteeringsweep.h"
#include "support/beamarrayrig.h"

// A small optimiser input that runs in a fraction of a second: an 8-channel
// line array, one sound line and one silence line, a small population and
// few frequencies.
namespace HalcyraTest {

inline Pxl::Mom::OptimizerInput smallBeamInput(int channels = 8)
{
    Pxl::Mom::OptimizerInput input;
    input.array = makeLineArray(channels, 0.1, 4.0);
    input.areas.soundAreas.push_back({{6.0, 0.0, 1.2}, {20.0, 0.0, 2.0}, 0.0, 3.0});
    input.areas.silenceAreas.push_back({{-4.0, 0.0, 8.0}, {-1.0, 0.0, 8.0}, 1.0});
    input.params.population = 12;
    input.params.nFreqNodes = 3;
    input.params.notBelowFreq = 300.0; // one node below 1 kHz
    input.params.sampleSpacing = 1.0;
    input.params.sampleSpacingMRad = 100.0;
    return input;
}

} // namespace HalcyraTest
