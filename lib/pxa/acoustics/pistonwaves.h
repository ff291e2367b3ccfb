#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace Pxa {

// The analytic piston's pressure for many evaluations at once, in SIMD lanes:
//   u = 0.05 e^(-rate r) strength D(ka s),  p = u (1 / r) e^(j (pi/2 - k r))
// with strength = -0.5 omega a^2 and the directivity D(v) = 2 J1(v) / v (1 at
// v <= 0). Either one frequency at many points or one point at many
// frequencies. Every lane does the same operations in the same order (no
// fused multiply-add), whatever the vector width the processor offers, so a
// value does not depend on its neighbours, the batch size or the machine's
// vector unit. Sine, cosine, exponential and J1 are evaluated in the lanes to
// within a few units in the last place of the C library's and Boost's values.

// One frequency (k, k a, strength, rate) at n points given by distance r,
// its inverse 1 / r and the sine s of the angle to the axis; points closer
// than nearLimit give 0.
void pistonWavesAtPoints(double k, double ka, double strength, double rate, const double *r, const double *invR,
                         const double *s, std::size_t n, double nearLimit, std::complex<double> *out);

// One point (r, s) at n frequencies given per lane; rate may be null (no air
// absorption). The caller handles points closer than its near limit.
void pistonWavesAtFrequencies(const double *k, const double *ka, const double *strength, const double *rate,
                              std::size_t n, double r, double s, std::complex<double> *out);

// The vector widths this processor runs (2, and 4 with AVX2), and both forms
// in a chosen width, for tests that every width gives the same bits.
std::vector<int> pistonLaneWidths();
void pistonWavesAtPointsInWidth(int width, double k, double ka, double strength, double rate, const double *r,
                                const double *invR, const double *s, std::size_t n, double nearLimit,
                                std::complex<double> *out);
void pistonWavesAtFrequenciesInWidth(int width, const double *k, const double *ka, const double *strength,
                                     const double *rate, std::size_t n, double r, double s,
                                     std::complex<double> *out);

// The lane forms of the directivity, sine and cosine and exponential on their
// own, element by element, for tests against the plain functions.
void pistonDirectivityLanes(const double *v, std::size_t n, double *out);
void pistonSinCosLanes(const double *x, std::size_t n, double *sines, double *cosines);
void pistonExpLanes(const double *x, std::size_t n, double *out);

} // namespace Pxa
