#pragma once

#include <tuple>
#include <vector>

namespace Pxa {

// A fractional-octave band scheme with base-ten mid-band frequencies (IEC 61260)
// around 1000 Hz, as angular frequencies.
struct FractionalOctaveBands
{
    struct SubRange
    {
        int first = 0;
        int last = -1;
        bool valid = false;
    };

    FractionalOctaveBands(int count, int firstBand, int bandsPerOctave);

    // Position of an angular frequency on the band index scale; band i maps to i.
    double bandPosition(double omega) const;
    // The index range of another scheme inside this one.
    SubRange subRange(const FractionalOctaveBands &other) const;

    int firstBand;
    int bandsPerOctave;
    std::vector<double> frequencies;
};

} // namespace Pxa
