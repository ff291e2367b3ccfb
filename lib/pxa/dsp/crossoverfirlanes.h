#pragma once

#include <cstddef>

namespace Pxa {

// The per-bin sums of the crossover FIR refinement's cost, in vector lanes.
// For every bin k in [1, n): z[k] is the candidate's response times the
// equaliser, a2[k] the candidate's squared magnitude; w = baseWeight[k] *
// max(targetAbs[k], sqrt(a2[k])). Adds w * (targetDb[k] - 10 log10(max(a2[k],
// 1e-8)))^2 to *magnitudeSum and w * (-arg(z[k] conj z[k-1]) / step - delay)^2
// to *delaySum. The arctangent and logarithm are lane forms accurate to a few
// units in the last place of a double.
void crossoverFirBinSums(const double *zr, const double *zi, const double *a2, const double *targetAbs,
                         const double *targetDb, const double *baseWeight, std::size_t n, double step, double delay,
                         double *magnitudeSum, double *delaySum);

// The lane forms one at a time (for tests): atan2(y, x) in (-pi, pi] and
// log10(x) for a positive normal x.
double crossoverFirLaneAtan2(double y, double x);
double crossoverFirLaneLog10(double x);

} // namespace Pxa
