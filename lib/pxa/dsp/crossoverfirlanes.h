#pragma once

#include <cstddef>

namespace Pxa {

// The refinement's terms: the start taps and nine basis functions (the cost
// sums are quickest with this many).
constexpr int crossoverFirRefinementTerms = 10;

// A candidate's spectrum as a sum of spectra: sum over t < terms of
// coefficients[t] * (re[t][k] + i im[t][k]) at bin k.
struct CrossoverFirSpectra
{
    const float *const *re;
    const float *const *im;
    const double *coefficients;
    int terms;
};

// What the refinement's cost compares a candidate with, per bin.
struct CrossoverFirCostBins
{
    const double *equaliserRe;
    const double *equaliserIm;
    const double *targetAbs;
    const double *targetDb;
    const double *baseWeight;
    double step;
    double delay;
};

// The sums of the crossover FIR refinement's cost over n bins, in vector
// lanes. With H the candidate's spectrum, E the equaliser and w = baseWeight
// * max(targetAbs, |H|), *magnitudeSum = sum of w (targetDb - 20 log10(max(|H|,
// 1e-4)))^2 and *delaySum = sum of w (-arg(Z[k] conj Z[k-1]) / step - delay)^2
// over bins 1 .. n-1 with Z = H E, bin 0's weight added to bin 1's. The
// arctangent and logarithm are lane forms accurate to a few units in the last
// place of a double.
void crossoverFirCostSums(const CrossoverFirSpectra &spectra, const CrossoverFirCostBins &bins, std::size_t n,
                          double *magnitudeSum, double *delaySum);

// The widest lanes this processor runs (2, 4 or 8), and the sums in a given
// width (at most the widest; for tests).
int crossoverFirWidestLanes();
void crossoverFirCostSumsInLanes(int lanes, const CrossoverFirSpectra &spectra, const CrossoverFirCostBins &bins,
                                 std::size_t n, double *magnitudeSum, double *delaySum);

// The lane forms one at a time (for tests): atan2(y, x) in (-pi, pi] and
// log10(x) for a positive normal x.
double crossoverFirLaneAtan2(double y, double x);
double crossoverFirLaneLog10(double x);

} // namespace Pxa
