#pragma once

#include "pxa/dsp/autoeqconfig.h"
#include "pxa/dsp/frequencygrid.h"
#include "pxa/dsp/sampledresponse.h"

#include <armadillo>
#include <complex>

// Stateless helpers over spectra, impulse responses and windows. A half spectrum
// holds N values at the points 0 .. N - 1 of a frequency grid, from 0 Hz to half
// the sample rate. Sizes are checked: a vector too short for an operation throws
// std::invalid_argument, an index outside a vector std::out_of_range.
namespace Pxa {

// Index-weighted mean sum(i * w_i) / sum(w_i), accumulated in the vector's precision.
double centroidIndex(const arma::fvec &w);
double centroidIndex(const arma::vec &w);

// x_0 .. x_{N-1}, then x_{N-2} .. x_1 (N >= 2).
arma::vec mirrorHalfSpectrum(const arma::vec &x);
// The same with the appended values conjugated.
arma::cx_fvec hermitianSpectrum(const arma::cx_fvec &x);
arma::cx_vec hermitianSpectrum(const arma::cx_vec &x);

// The real impulse response (2N - 2 samples) of a half spectrum.
arma::fvec impulseResponse(const arma::cx_fvec &halfSpectrum);
arma::vec impulseResponse(const arma::cx_vec &halfSpectrum);

// First index whose energy h_i^2 exceeds the peak energy lowered by levelDb;
// the impulse length when there is none.
double impulseOnsetIndex(const arma::cx_fvec &halfSpectrum, double levelDb);
double impulseOnsetIndex(const arma::cx_vec &halfSpectrum, double levelDb);
// centroidIndex of the impulse energy h_i^2.
double impulseCentroidIndex(const arma::cx_fvec &halfSpectrum);
double impulseCentroidIndex(const arma::cx_vec &halfSpectrum);

// |z|: the root of the sum of squares where they can neither overflow nor
// underflow, else std::abs.
inline double magnitudeOf(std::complex<double> z)
{
    const double x = std::fabs(z.real()), y = std::fabs(z.imag());
    const double larger = x < y ? y : x;
    if (larger > 1e-150 && larger < 1e150)
        return std::sqrt(x * x + y * y);
    return std::abs(z);
}

inline double amplitudeToDb(double x) { return 20.0 * std::log10(x); }
inline void divideInPlace(arma::vec &x, double divisor) { x /= divisor; }

// a + i (b - a) / (n - 1), the last value exactly b; n < 2 gives (b).
arma::vec linspace(double a, double b, arma::uword n);

// Each value becomes the plain mean of the points from f / 2^(1/b) to
// f * 2^(1/b); step is the spacing of the points (any unit), b > 0.
arma::vec fractionalOctaveSmooth(const arma::vec &x, double step, double fraction);
// The same over n values into out, with sums (n values) as scratch space.
void fractionalOctaveSmoothInto(const double *x, std::size_t n, double step, double fraction, double *sums,
                                double *out);

// 20 log10(max(x, 0.0001)).
arma::vec magnitudeToDbFloored(const arma::vec &x);

// One past the last point whose group delay (from wrapped phase steps) exceeds
// delaySeconds, ignoring the last excludedCount points.
arma::uword excessDelayEnd(const arma::vec &phases, const FrequencyGrid &grid, double delaySeconds,
                           arma::uword excludedCount);
// First phase, then the wrapped phase steps, all divided by the angular step.
arma::vec phaseSlope(const arma::cx_vec &response, const FrequencyGrid &grid);
// excessDelayEnd() of the response's phases, worked out from the values
// (the phases only where a step lies within a billionth of a boundary).
arma::uword excessDelayEndOf(const arma::cx_vec &response, const FrequencyGrid &grid, double delaySeconds,
                             arma::uword excludedCount);
// Above the excess-delay end the phase becomes that of a pure delay; the phase
// below is shifted to meet it. Magnitudes are kept.
arma::cx_vec linearPhaseTail(const arma::cx_vec &response, const FrequencyGrid &grid,
                             double delaySeconds);
// The same in place.
void applyLinearPhaseTail(arma::cx_vec &response, const FrequencyGrid &grid, double delaySeconds);

// Nearest-point resampling of values on sourceGrid onto target; points beyond
// the source stay 0.
arma::cx_vec nearestResample(const arma::cx_fvec &values, const FrequencyGrid &sourceGrid,
                             const FrequencyGrid &target);

enum TaperKind { CosineTaper = 0, PlanckTaper = 1 };
// n ones with a rising taper over about riseFraction * (n - 1) / 2 samples and a
// falling one over fallFraction * (n - 1) / 2; fractions are raised to 2^-23.
// A window of one sample is 1.
arma::fvec taperWindow(arma::uword n, int riseKind, double riseFraction, int fallKind,
                       double fallFraction);
arma::fvec tukeyWindow(arma::uword n, double fraction);
// Values n .. 2n - 1 of tukeyWindow(2n, fraction).
arma::fvec fallingHalfTukey(arma::uword n, double fraction);

// Each value divided by the mean magnitude over 750 .. 1500 Hz.
arma::vec normaliseToMidband(const arma::fvec &magnitudes, const FrequencyGrid &grid);
// The gain per point that lifts the smoothed magnitudes to the auto-EQ target,
// relative to their 750 .. 1500 Hz level, capped at the maximum boost.
// upperFrequency (Hz) must be at least 1500.
arma::vec autoEqGainCurve(const AutoEqConfig &config, const arma::fvec &magnitudes,
                          const FrequencyGrid &grid, double upperFrequency);

double centroidDelayMs(const SampledResponse &response);
double onsetDelayMs(const SampledResponse &response);

inline double phaseDegrees(std::complex<double> z)
{
    return std::atan2(z.imag(), z.real()) / 0.017453292519943295;
}

} // namespace Pxa
