#pragma once

#include "pxa/dsp/biquadparam.h"

#include <QVector>
#include <utility>

namespace Pxa {

// The parameters of one auto-EQ: the target curve's cut-offs, slope and hand-set
// EQ bands, and the smoothing, boost limit and FIR length of the algorithm.
struct AutoEqConfig
{
    int lowCutOffFilterChar = 2;
    double lowCutOffFreq = 100.0;
    int lowCutOffOrder = 4;
    int highCutOffFilterChar = 2;
    double highCutOffFreq = 20000.0;
    int highCutOffOrder = 4;
    double slopeDbOctave = 0.0;
    double logSmoothBWOctFraction = 3.0;
    double maxBoost_dB = 20.0;
    int nTaps = 1024;
    QVector<std::pair<BiquadParam, bool>> biquads;
};

} // namespace Pxa
