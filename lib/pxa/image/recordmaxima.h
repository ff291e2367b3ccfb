#pragma once

namespace Pxa {

class PresetDescription;

// The most children of each kind that the channel records of an image hold,
// as a preset description's child rules give them: "eq" per "input",
// "filter" per "output", and per "output" the peak limiters ("peaklimiter"
// and "band-peaklimiter") and the RMS limiters ("rmslimiter" and
// "band-rmslimiter").
struct RecordMaxima
{
    int eqIn = 0;
    int filters = 0;
    int peak = 0;
    int rms = 0;

    static RecordMaxima of(const PresetDescription &description);
};

} // namespace Pxa
