#pragma once

#include <cstddef>
#include <vector>

// The beam score's sums and levels in SIMD lanes. Every element takes the
// same steps wherever it sits (a short tail is worked on as a padded copy),
// and the sums keep eight running partial sums over fixed positions (element
// i goes to partial sum i mod 8), joined in one fixed order. So a result
// depends neither on the machine's vector width nor on the thread that
// computes it; it differs from the plain in-order sums by rounding only.
namespace Pxl {
namespace Mom {

// 10 log10(p + DBL_MIN) for n powers, through a natural logarithm in the
// lanes (within an ulp or so of the C library's; non-finite powers and
// powers below DBL_MIN go to the C library).
void beamLevelsDb(const double *powers, std::size_t n, double *levels);

// The sum of n values.
double beamLaneSum(const double *values, std::size_t n);

// The sum of a_i b_i.
double beamLaneDot(const double *a, const double *b, std::size_t n);

// The sound samples' part of the score from their powers and targets: the
// sum of the powers, the mean level (dB) and the mean of
// (level_i - mean level - target_i)^2. levels receives the n levels.
struct BeamSoundSums
{
    double powerSum = 0.0;
    double levelMean = 0.0;
    double squareMean = 0.0;
};
BeamSoundSums beamSoundSums(const double *powers, const double *targets, std::size_t n, double *levels);

// The register widths this processor runs the lanes in (2: SSE2, 4: AVX2),
// and the sums in a chosen one, for tests that all agree.
std::vector<int> beamLaneWidths();
BeamSoundSums beamSoundSumsInWidth(int width, const double *powers, const double *targets, std::size_t n,
                                   double *levels);

} // namespace Mom
} // namespace Pxl
