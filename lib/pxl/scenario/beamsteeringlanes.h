#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The beam score's arithmetic in SIMD lanes: the steering sums of the
// sample points, their levels and the sums over them. Every element takes
// the same steps wherever it sits (a short tail is worked on as a padded
// copy), and the sums keep eight running partial sums over fixed positions
// (element i goes to partial sum i mod 8), joined in one fixed order. So a
// result depends neither on its neighbours nor on the thread that computes
// it, and levels and sums not on the machine's vector width either; all
// differ from plain in-order evaluation by rounding only.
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

// The register widths this processor runs the levels and sums in (2: SSE2,
// 4: AVX2, 8: AVX-512), and the sums in a chosen one, for tests that all
// agree.
std::vector<int> beamLaneWidths();
BeamSoundSums beamSoundSumsInWidth(int width, const double *powers, const double *targets, std::size_t n,
                                   double *levels);

// The steering sums of a prepared beam-steering array: per point j the power
// |fixed_j + sum_k A_jk w_k|^2 with w as (re, im) pairs. A is kept in panels
// of beamSteeringBlock points, per panel and channel the block's real parts
// and then its imaginary parts, so that the sums read one stream; rows is a
// whole number of panels (padded with zero rows, whose powers are 0), so
// every point takes the same steps wherever it sits. With fused multiply-add
// where the processor has it: then the powers differ from the plain forms by
// rounding only.
constexpr std::size_t beamSteeringBlock = 16;

struct BeamSteeringSums
{
    const double *panels;
    const double *fixedRe;
    const double *fixedIm;
    const double *weights;
    std::size_t rows;
    std::size_t steered;
    double *powers;
    // The panels from the last to the first: the same powers (each point's
    // sum is its own), but a pass after a forward pass finds the panels it
    // starts with still in the cache.
    bool backwards = false;
};

// n points padded to whole panels.
inline std::size_t beamSteeringRows(std::size_t n)
{
    return (n + beamSteeringBlock - 1) / beamSteeringBlock * beamSteeringBlock;
}

// Where point j's real part for channel k sits; its imaginary part follows
// beamSteeringBlock values later.
inline std::size_t beamSteeringOffset(std::size_t j, std::size_t k, std::size_t steered)
{
    return ((j / beamSteeringBlock) * steered + k) * 2 * beamSteeringBlock + j % beamSteeringBlock;
}

// In the widest form the processor runs, the same one for every call.
void beamSteeringPowers(const BeamSteeringSums &sums);

// The forms this processor runs, narrowest first ("sse2" and "avx" give the
// same bits; "avx2-fma", "avx512"), and the sums in a chosen one, for tests.
std::vector<std::string> beamSteeringForms();
void beamSteeringPowersInForm(const std::string &form, const BeamSteeringSums &sums);

} // namespace Mom
} // namespace Pxl
