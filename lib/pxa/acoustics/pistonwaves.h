#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "pxa/acoustics/point.h"

namespace Pxa {

struct MeasurementBandTable;

// The analytic piston's pressure for many evaluations at once, in SIMD lanes:
//   u = 0.05 e^(-rate r) strength D(ka s),  p = u (1 / r) e^(j (pi/2 - k r))
// with strength = -0.5 omega a^2 and the directivity D(v) = 2 J1(v) / v (1 at
// v <= 0). Either one frequency at many points or one point at many
// frequencies. Every lane does the same operations in the same order, so on
// one machine a value does not depend on its neighbours or the batch size.
// The widest lanes the processor offers are used; the wide ones fuse
// multiply and add in the polynomials, so their values may differ from the
// two-lane form's in the last places (well within 1e-12 relative). Sine,
// cosine, exponential and J1 are evaluated in the lanes to within a few
// units in the last place of the C library's and Boost's values.

// One frequency (k, k a, strength, rate) at n points given by distance r,
// its inverse 1 / r and the sine s of the angle to the axis; points closer
// than nearLimit give 0.
void pistonWavesAtPoints(double k, double ka, double strength, double rate, const double *r, const double *invR,
                         const double *s, std::size_t n, double nearLimit, std::complex<double> *out);

// One point (r, s) at n frequencies given per lane; rate may be null (no air
// absorption). The caller handles points closer than its near limit.
void pistonWavesAtFrequencies(const double *k, const double *ka, const double *strength, const double *rate,
                              std::size_t n, double r, double s, std::complex<double> *out);

// The vector widths this processor runs (2; 4 with AVX2 and 8 with AVX-512,
// both with fused multiply-add), and the forms in a chosen width, for tests
// of each width against the plain evaluation and of four against eight
// lanes (the same operations, the same bits). A width the processor does not
// run gives its widest.
std::vector<int> pistonLaneWidths();
void pistonWavesAtPointsInWidth(int width, double k, double ka, double strength, double rate, const double *r,
                                const double *invR, const double *s, std::size_t n, double nearLimit,
                                std::complex<double> *out);
void pistonWavesAtFrequenciesInWidth(int width, const double *k, const double *ka, const double *strength,
                                     const double *rate, std::size_t n, double r, double s,
                                     std::complex<double> *out);

// sum[i] += factors[i] values[i] for n complex values, each value first
// taken as (0 + value) scale when scale is not null; the products as
// std::complex computes them for finite values, with the same bits in every
// width (for summing pistons' responses weighted by their chains).
void accumulateComplexProducts(const std::complex<double> *factors, const std::complex<double> *values,
                               const double *scale, std::size_t n, std::complex<double> *sum);
void accumulateComplexProductsInWidth(int width, const std::complex<double> *factors,
                                      const std::complex<double> *values, const double *scale, std::size_t n,
                                      std::complex<double> *sum);

// A measured radiator's waves at one point, distance r, over n frequencies,
// added to sum: sum[k] += factors[k] (magnitudes[k] e^(-rates[k] r) / r)
// e^(j (phases[k] - omegaOverC[k] r)); rates may be null (no air
// absorption). The values of the exponential and sine-cosine lanes and
// accumulateComplexProducts applied one after another (within the last
// place), in one pass; a value does not depend on n or its neighbours.
void accumulateMeasuredWaves(const double *magnitudes, const double *phases, const double *omegaOverC,
                             const double *rates, double r, const std::complex<double> *factors, std::size_t n,
                             std::complex<double> *sum);
void accumulateMeasuredWavesInWidth(int width, const double *magnitudes, const double *phases,
                                    const double *omegaOverC, const double *rates, double r,
                                    const std::complex<double> *factors, std::size_t n, std::complex<double> *sum);

// The directions of n points seen from a measured member whose frame is
// local = matrix p + offset: the distance, the polar angle from the member's
// axis (+x), atan2(sqrt(y^2 + z^2), x), and the azimuth atan2(z, y), both as
// floats, the angles within about one unit in the last place of the C
// library's (its value rounded to float nearly always). A point's values do
// not depend on n or its neighbours.
void measuredDirections(const double (&matrix)[3][3], const Point &offset, const Point *points, std::size_t n,
                        double *r, float *theta, float *phi);

// A measured member of a composite at n points, frame local = matrix p +
// offset, added to the points' sums frequency after frequency (sumRe[k n +
// i], sumIm[k n + i] for the table's frequencies k): per point its
// direction (as measuredDirections gives it), the table's values there (the
// cell's bilinear interpolation, as sample() interpolates), and per
// frequency factors[k] (magnitude e^(-rates[k] r) / r) e^(j (phase -
// omegaOverC[k] r)), the waves of accumulateMeasuredWaves; rates may be null.
// Closer than 1 mm the member gives nothing. In lanes across the points; a
// point's values do not depend on n or its neighbours. The table's cells
// must be arranged (MeasurementBandTable::arrangeCells).
void accumulateMeasuredMemberAtPoints(const double (&matrix)[3][3], const Point &offset,
                                      const MeasurementBandTable &table, const std::complex<double> *factors,
                                      const double *omegaOverC, const double *rates, const Point *points,
                                      std::size_t n, double *sumRe, double *sumIm);
void accumulateMeasuredMemberAtPointsInWidth(int width, const double (&matrix)[3][3], const Point &offset,
                                             const MeasurementBandTable &table, const std::complex<double> *factors,
                                             const double *omegaOverC, const double *rates, const Point *points,
                                             std::size_t n, double *sumRe, double *sumIm);

// The lane forms of the directivity, sine and cosine, exponential and atan2 on their
// own in a chosen width, element by element, for tests against the plain
// functions; the exponential also in the form the measured waves take for
// the air's attenuation (the same bits, by a shorter way while every lane
// of a vector lies within [-700, 700]).
void pistonDirectivityLanes(int width, const double *v, std::size_t n, double *out);
void pistonSinCosLanes(int width, const double *x, std::size_t n, double *sines, double *cosines);
void pistonExpLanes(int width, const double *x, std::size_t n, double *out);
void pistonExpInRangeLanes(int width, const double *x, std::size_t n, double *out);
void pistonAtan2Lanes(int width, const double *y, const double *x, std::size_t n, double *out);

} // namespace Pxa
