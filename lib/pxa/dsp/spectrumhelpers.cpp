/*
 * Converts between half spectra, impulse responses and phases, and builds windows, smoothed curves
 * and gain curves from them. Onsets and centroids go through impulseResponse, which inverts the
 * half spectrum in the precision of its input. The linear-phase tail first finds where the group
 * delay last exceeds a limit, then rewrites the phase on both sides of that point. The auto-EQ
 * gain combines the midband mean, the octave smoothing and a target response. The functions share
 * no state here; those that work in place change only the caller's arrays.
 */
#include "pxa/dsp/spectrumhelpers.h"

#include "pxa/dsp/realfftplan.h"
#include "pxa/dsp/targetresponse.h"
#include "pxa/dsp/unitcirclesteps.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pxa {

namespace {

void requireHalfSpectrum(arma::uword n, const char *what)
{
    // One point would give an impulse of length 0, and for none the unsigned 2 n - 2 would wrap to
    // a huge length.
    if (n < 2)
        throw std::invalid_argument(std::string(what) + ": a half spectrum needs at least 2 points, got "
                                    + std::to_string(n));
}

template<typename Vec>
double centroid(const Vec &w)
{
    using T = typename Vec::elem_type;
    // Sums in the element type, so float input gives float rounding. Weights 1 and 3 give 3 / 4 =
    // 0.75; weights that sum to 0 give 0 / 0, not a number.
    T num = 0, den = 0;
    for (arma::uword i = 0; i < w.n_elem; ++i) {
        num += T(i) * w[i];
        den += w[i];
    }
    return double(num / den);
}

template<typename CxVec>
CxVec hermitian(const CxVec &x)
{
    requireHalfSpectrum(x.n_elem, "hermitianSpectrum");
    const arma::uword n = x.n_elem;
    CxVec out(2 * n - 2);
    for (arma::uword i = 0; i < n; ++i)
        out[i] = x[i];
    // The end points 0 and n - 1 are not repeated. For n = 4 the output has 6 values: x0, x1, x2,
    // x3, then the conjugates of x2 and x1.
    for (arma::uword i = n; i < 2 * n - 2; ++i)
        out[i] = std::conj(x[2 * n - 2 - i]);
    return out;
}

template<typename RealVec>
double onsetOf(const RealVec &h, double levelDb)
{
    using T = typename RealVec::elem_type;
    const RealVec e = h % h;
    const T m = e.max();
    // The factor 2 is there because energies are compared, not amplitudes: 30 dB gives a threshold
    // of about 0.001 of the peak energy. The comparison below is strict, so an all-zero impulse
    // has no onset and yields its length.
    const T threshold = m * T(std::exp(2.0 * (-levelDb) * 0.1151292546497023));
    for (arma::uword i = 0; i < e.n_elem; ++i) {
        if (e[i] > threshold)
            return double(i);
    }
    return double(e.n_elem);
}

double midbandMean(const arma::vec &absValues, double deltaF, const char *what)
{
    // Both indexes are truncated and b is excluded: points 10 Hz apart give a = 75 and b = 150,
    // the mean of points 75 .. 149. Points more than 1500 Hz apart leave the band empty, which
    // throws.
    const auto a = arma::uword(750.0 / deltaF);
    const auto b = arma::uword(1500.0 / deltaF);
    if (b > absValues.n_elem || b <= a)
        throw std::out_of_range(std::string(what) + ": the 750 .. 1500 Hz band lies outside the values");
    double sum = 0.0;
    for (arma::uword i = a; i < b; ++i)
        sum += absValues[i];
    return sum / double(b - a);
}

// std::round(x), by truncation where x is a non-negative index-sized value
// (the fraction x - trunc(x) is exact there).
double roundHalfAway(double x)
{
    // Written as a negation so that NaN goes to std::round as well. From 2^52 on a double has no
    // fraction left.
    if (!(x >= 0.0 && x < 4503599627370496.0)) // 2^52
        return std::round(x);
    const double whole = double((long long)x);
    // Comparing the exact fraction avoids adding 0.5 first, which would turn the largest double
    // below 0.5 into 1.
    return x - whole >= 0.5 ? whole + 1.0 : whole;
}

// The phase step s_i - s_{i+1} of a response wrapped into (-3 pi / 2, pi / 2].
double wrappedPhaseStep(double si, double sj)
{
    // Phases from atan2 differ by at most 2 pi, so one correction is enough. A positive result
    // means a falling phase, that is a delay, and it never exceeds pi / 2: phases 0 and -2 differ
    // by 2, which becomes about -4.28.
    double d = si - sj;
    if (d > M_PI / 2)
        d -= 2 * M_PI;
    else if (d <= -3 * M_PI / 2)
        d += 2 * M_PI;
    return d;
}

} // namespace

double centroidIndex(const arma::fvec &w) { return centroid(w); }
double centroidIndex(const arma::vec &w) { return centroid(w); }

arma::vec mirrorHalfSpectrum(const arma::vec &x)
{
    requireHalfSpectrum(x.n_elem, "mirrorHalfSpectrum");
    const arma::uword n = x.n_elem;
    arma::vec out(2 * n - 2);
    for (arma::uword i = 0; i < n; ++i)
        out[i] = x[i];
    for (arma::uword i = n; i < 2 * n - 2; ++i)
        out[i] = x[2 * n - 2 - i];
    return out;
}

arma::cx_fvec hermitianSpectrum(const arma::cx_fvec &x) { return hermitian(x); }
arma::cx_vec hermitianSpectrum(const arma::cx_vec &x) { return hermitian(x); }

arma::fvec impulseResponse(const arma::cx_fvec &halfSpectrum)
{
    requireHalfSpectrum(halfSpectrum.n_elem, "impulseResponse");
    // The size check above guarantees the even length of at least 2 that the plan demands: 5 bins
    // give 8 samples.
    return RealFftPlan(2 * (halfSpectrum.n_elem - 1)).inverse(halfSpectrum);
}

arma::vec impulseResponse(const arma::cx_vec &halfSpectrum)
{
    // Double precision: the single-precision FFT engine would lose it.
    return arma::real(arma::ifft(hermitianSpectrum(halfSpectrum)));
}

double impulseOnsetIndex(const arma::cx_fvec &x, double levelDb) { return onsetOf(impulseResponse(x), levelDb); }
double impulseOnsetIndex(const arma::cx_vec &x, double levelDb) { return onsetOf(impulseResponse(x), levelDb); }

double impulseCentroidIndex(const arma::cx_fvec &x)
{
    // centroidIndex(h % h) without the vector of squares.
    const arma::fvec h = impulseResponse(x);
    // Float sums match centroidIndex for arma::fvec; double sums would give slightly different
    // results.
    float num = 0, den = 0;
    for (arma::uword i = 0; i < h.n_elem; ++i) {
        const float w = h[i] * h[i];
        num += float(i) * w;
        den += w;
    }
    return double(num / den);
}

double impulseCentroidIndex(const arma::cx_vec &x)
{
    const arma::vec h = impulseResponse(x);
    return centroidIndex(arma::vec(h % h));
}

arma::vec linspace(double a, double b, arma::uword n)
{
    // This also covers n = 0, so the result has one value rather than none.
    if (n < 2)
        return arma::vec{b};
    arma::vec out(n);
    const double step = (b - a) / double(n - 1);
    for (arma::uword i = 0; i + 1 < n; ++i)
        out[i] = a + double(i) * step;
    out[n - 1] = b;
    return out;
}

void fractionalOctaveSmoothInto(const double *x, std::size_t n, double step, double fraction, double *sums,
                                double *out)
{
    if (!(fraction > 0.0))
        throw std::invalid_argument("fractionalOctaveSmooth: the octave fraction must be positive");
    if (n == 0)
        return;
    // The band reaches a factor c to either side. With fraction 1, c is 2 and point 4 averages
    // points 2 .. 8.
    const double c = std::pow(2.0, 1.0 / fraction);
    double running = 0.0;
    // Prefix sums make the cost of a mean independent of the width of its band. x is not read
    // after this loop, so out may be x itself, but sums must be separate from out because it is
    // read while out is written.
    for (std::size_t i = 0; i < n; ++i) {
        running += x[i];
        sums[i] = running;
    }
    const auto mean = [&](std::size_t i, double below, double above) {
        const auto lo = std::size_t(roundHalfAway(below));
        // Near the top the band is cut at the last point and the divisor counts only the points
        // left: with n = 10 and c = 2, point 8 averages the six points 4 .. 9.
        const auto hi = std::min(std::size_t(roundHalfAway(above)), n - 1);
        const double before = lo > 0 ? sums[lo - 1] : 0.0;
        out[i] = (sums[hi] - before) / double(hi - lo + 1);
    };
    // A step of 1 leaves the products and quotients by it as they are.
    if (step == 1.0) {
        for (std::size_t i = 0; i < n; ++i)
            mean(i, double(i) / c, double(i) * c);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            mean(i, (double(i) * step / c) / step, (double(i) * step * c) / step);
    }
}

arma::vec fractionalOctaveSmooth(const arma::vec &x, double step, double fraction)
{
    arma::vec out(x.n_elem, arma::fill::none);
    arma::vec sums(x.n_elem, arma::fill::none);
    fractionalOctaveSmoothInto(x.memptr(), x.n_elem, step, fraction, sums.memptr(), out.memptr());
    return out;
}

arma::vec magnitudeToDbFloored(const arma::vec &x)
{
    arma::vec out(x.n_elem);
    for (arma::uword i = 0; i < x.n_elem; ++i)
        out[i] = 20.0 * std::log10(std::max(x[i], 0.0001));
    return out;
}

arma::uword excessDelayEnd(const arma::vec &s, const FrequencyGrid &grid, double tau, arma::uword excluded)
{
    // Signed, because excluded may exceed the number of phases and an unsigned difference would
    // wrap. A step needs the point after it, hence the extra 1: 100 phases with 10 excluded give
    // the steps 0 .. 88.
    const long long n = (long long)s.n_elem;
    const long long last = n - (long long)excluded - 1;
    if (last <= 0)
        return 0;
    // D_i for i = 0 .. last - 1
    std::vector<double> groupDelay(static_cast<size_t>(last));
    for (long long i = 0; i < last; ++i) {
        groupDelay[size_t(i)] = wrappedPhaseStep(s[arma::uword(i)], s[arma::uword(i + 1)]) / grid.angularStep;
    }
    long long k = last;
    // Walks down from the top while steps stay within tau, so k - 1 is the last step beyond it. A
    // NaN delay fails the comparison and stops the walk too.
    while (k > 0 && groupDelay[size_t(k - 1)] <= tau)
        --k;
    return arma::uword(k);
}

arma::vec phaseSlope(const arma::cx_vec &h, const FrequencyGrid &grid)
{
    const arma::uword n = h.n_elem;
    arma::vec out(n);
    double prev = 0.0;
    for (arma::uword i = 0; i < n; ++i) {
        const double s = std::atan2(h[i].imag(), h[i].real());
        if (i == 0) {
            out[i] = s;
        } else {
            // The sign is opposite to wrappedPhaseStep's and the range is (-pi, pi], so the two
            // are not interchangeable.
            double d = s - prev;
            if (d > M_PI)
                d -= 2 * M_PI;
            else if (d <= -M_PI)
                d += 2 * M_PI;
            out[i] = d;
        }
        prev = s;
    }
    // The divisor equals the angular step apart from rounding.
    return out / (grid.angularStep * 0.5 / M_PI * 2 * M_PI);
}

arma::uword excessDelayEndOf(const arma::cx_vec &h, const FrequencyGrid &grid, double tau, arma::uword excluded)
{
    const long long n = (long long)h.n_elem;
    const long long last = n - (long long)excluded - 1;
    if (last <= 0)
        return 0;
    const auto phase = [&](long long i) { return std::atan2(h[arma::uword(i)].imag(), h[arma::uword(i)].real()); };
    // Whether the step from i to i + 1 ends the scan, as excessDelayEnd()
    // finds it from the phases.
    const auto stops = [&](long long i) {
        // The negated comparison makes a NaN step end the scan, as it does in excessDelayEnd.
        return !(wrappedPhaseStep(phase(i), phase(i + 1)) / grid.angularStep <= tau);
    };
    // The steps told apart without phases: z = h_i conj(h_{i+1}) has the
    // step's angle a in (-pi, pi]. With Re z < 0 the wrapped step lies below
    // -pi / 2, below the limit; with Re z > 0 it is a itself, on the limit's
    // side given by the sign of sin(a - limit). Steps within a billionth of
    // either boundary, and values too small, too large or not finite, take
    // the phases.
    const double limit = tau * grid.angularStep;
    // The sine test needs a - limit to stay within a half turn. With a within pi / 2 and the limit
    // within 1.5 the difference stays below about 3.07, less than pi. A larger or NaN limit sends
    // all steps through the phases.
    const bool screen = limit > -1.5 && limit < 1.5;
    const double limitCos = std::cos(limit), limitSin = std::sin(limit);
    for (long long k = last; k > 0; --k) {
        const long long i = k - 1;
        if (screen) {
            const std::complex<double> a = h[arma::uword(i)], b = h[arma::uword(i + 1)];
            const double zr = a.real() * b.real() + a.imag() * b.imag();
            const double zi = a.imag() * b.real() - a.real() * b.imag();
            const double size = std::fabs(zr) + std::fabs(zi);
            // NaN fails both comparisons, so such values fall through to the phase test.
            if (size > 1e-280 && size < 1e280) {
                const double margin = 1e-9 * size;
                if (zr < -margin)
                    continue;
                if (zr > margin) {
                    // This is |z| sin(a - limit). With a = 0.3 and limit = 0.1 the sine is about
                    // 0.2, positive, so the step exceeds the limit and the scan ends.
                    const double cross = zi * limitCos - zr * limitSin;
                    if (cross < -margin)
                        continue;
                    if (cross > margin)
                        return arma::uword(k);
                }
            }
        }
        if (stops(i))
            return arma::uword(k);
    }
    return 0;
}

void applyLinearPhaseTail(arma::cx_vec &h, const FrequencyGrid &grid, double tau)
{
    const arma::uword n = h.n_elem;
    // The top hundredth of the grid's points is left out of the search. k is at most n - 1, so the
    // test below holds only for an empty h, which has no h[k] to read.
    const arma::uword k = excessDelayEndOf(h, grid, tau, grid.pointCount / 100);
    if (k >= n)
        return;
    // Below k the phase turns by the same angle, so each value turns by it.
    const double shift = double(k) * grid.angularStep * tau + std::atan2(h[k].imag(), h[k].real());
    // After this turn the phase at k would be -k * angularStep * tau, exactly where the pure delay
    // starts, so the two parts meet without a jump. The shift must be taken before the tail loop
    // overwrites h[k].
    const std::complex<double> turn = std::polar(1.0, -shift);
    for (arma::uword i = 0; i < k; ++i)
        h[i] *= turn;
    // From k on, the magnitude with the phase of a pure delay.
    constexpr std::size_t block = UnitCircleSteps::blockLength;
    const UnitCircleSteps steps(-grid.angularStep * tau);
    double c[block], s[block];
    for (arma::uword b = k; b < n; b += block) {
        // Blocks are counted from k, so the last one may be shorter than the buffers.
        const std::size_t length = std::min<std::size_t>(block, n - b);
        steps.block(b, c, s);
        for (std::size_t m = 0; m < length; ++m) {
            const double r = magnitudeOf(h[b + m]);
            h[b + m] = {r * c[m], r * s[m]};
        }
    }
}

arma::cx_vec linearPhaseTail(const arma::cx_vec &h, const FrequencyGrid &grid, double tau)
{
    arma::cx_vec out = h;
    applyLinearPhaseTail(out, grid, tau);
    return out;
}

arma::cx_vec nearestResample(const arma::cx_fvec &v, const FrequencyGrid &sourceGrid,
                             const FrequencyGrid &target)
{
    arma::cx_vec out(target.pointCount, arma::fill::zeros);
    const double r = target.angularStep / sourceGrid.angularStep;
    if (r == 1.0) {
        // Point i is point i (the rest stays 0).
        const arma::uword common = std::min(out.n_elem, arma::uword(v.n_elem));
        for (arma::uword i = 0; i < common; ++i)
            out[i] = std::complex<double>(v[i].real(), v[i].imag());
        return out;
    }
    // The bound keeps the rounded index inside v: with 4 values a position of 3.4 reads point 3,
    // while 3.5 would round to 4 and ends the loop. For r = 0.5 the points 0 .. 3 read 0, 1, 1, 2.
    for (arma::uword i = 0; i < out.n_elem && double(i) * r < double(v.n_elem) - 0.5; ++i) {
        const std::complex<float> x = v[arma::uword(roundHalfAway(double(i) * r))];
        out[i] = std::complex<double>(x.real(), x.imag());
    }
    return out;
}

arma::fvec taperWindow(arma::uword n, int riseKind, double riseFraction, int fallKind, double fallFraction)
{
    const double minFraction = 1.1920928955078125e-07; // 2^-23
    // A fraction of zero would make the taper lengths zero, and they are divisors below.
    riseFraction = std::max(riseFraction, minFraction);
    fallFraction = std::max(fallFraction, minFraction);
    arma::fvec w(n, arma::fill::ones);
    // One sample has no room for a taper (and would divide 0 by 0 below).
    if (n < 2)
        return w;
    const float L = float(n - 1);
    const float pi = float(M_PI);

    // With n = 101 and a rise of 0.2, d is 10 and samples 0 .. 9 are tapered. Since i stays below
    // d, t stays below 1 and 1 / (t - 1) is finite; at t = 0 both kinds give 0.
    const float d = L * float(riseFraction) * 0.5f;
    for (arma::uword i = 0; i < n && float(i) < d; ++i) {
        const float t = float(i) / d;
        if (riseKind == CosineTaper)
            w[i] = 0.5f * (1.0f + std::cos((t - 1.0f) * pi));
        else if (riseKind == PlanckTaper)
            w[i] = 1.0f / (1.0f + std::exp(1.0f / (t - 1.0f) + 1.0f / t));
    }

    // With n = 101 and a fall of 0.2 the fall starts near sample 90. Fractions above 2 would make
    // the start negative, so it is held at 0 before the unsigned conversion.
    const float startF = std::ceil((1.0f - float(fallFraction) * 0.5f) * L);
    const arma::uword start = startF > 0.0f ? arma::uword(startF) : 0;
    const double h = double(L) * fallFraction * 0.5;
    for (arma::uword i = start; i < n; ++i) {
        if (fallKind == CosineTaper) {
            // Values are assigned, not multiplied, so a fall that overlaps the rise replaces it.
            w[i] = float(0.5 * (1.0 + std::cos((double(i) / h - 2.0 / fallFraction + 1.0) * M_PI)));
        } else if (fallKind == PlanckTaper) {
            const double t = double(n - 1 - i) / h;
            w[i] = float(1.0 / (1.0 + std::exp(1.0 / (t - 1.0) + 1.0 / t)));
        }
    }
    return w;
}

arma::fvec tukeyWindow(arma::uword n, double fraction)
{
    return taperWindow(n, CosineTaper, fraction, CosineTaper, fraction);
}

arma::fvec fallingHalfTukey(arma::uword n, double fraction)
{
    const arma::fvec full = tukeyWindow(2 * n, fraction);
    // For n = 0 the index 2 n - 1 would wrap, so the empty window is returned directly.
    return n ? arma::fvec(full.subvec(n, 2 * n - 1)) : arma::fvec();
}

arma::vec normaliseToMidband(const arma::fvec &x, const FrequencyGrid &grid)
{
    const arma::vec values = arma::conv_to<arma::vec>::from(x);
    // The mean is taken over absolute values, but the signed values are divided, so signs survive.
    const double mean = midbandMean(arma::abs(values), grid.angularStep * 0.5 / M_PI, "normaliseToMidband");
    return values / mean;
}

arma::vec autoEqGainCurve(const AutoEqConfig &config, const arma::fvec &x, const FrequencyGrid &grid,
                          double upperFrequency)
{
    const arma::uword n = x.n_elem;
    if (n == 0)
        throw std::invalid_argument("autoEqGainCurve: no magnitudes");
    const double mReal = roundHalfAway(double(n - 1) * upperFrequency / grid.sampleRate) + 1.0;
    if (!(mReal >= 1.0))
        throw std::invalid_argument("autoEqGainCurve: upper frequency below 0 Hz");
    const auto m = arma::uword(mReal);
    arma::vec g(m, arma::fill::zeros);
    // Magnitudes that are not finite count as 0; one left in would spoil the running sum of the
    // smoothing for all points after it. Points beyond x stay 0.
    for (arma::uword i = 0; i < std::min(m, n); ++i)
        g[i] = std::isfinite(x[i]) ? std::abs(double(x[i])) : 0.0;

    const double deltaF = grid.angularStep * 0.5 / M_PI;
    // Taken before the smoothing, so the reference level is that of the unsmoothed band.
    const double mean = midbandMean(g, deltaF, "autoEqGainCurve");
    g = fractionalOctaveSmooth(g, deltaF, config.logSmoothBWOctFraction);
    g = mean / g;

    const TargetResponse target(config, FrequencyGrid::standard());
    const double cap = std::exp(config.maxBoost_dB * 0.1151292546497023);
    for (arma::uword j = 0; j < m; ++j) {
        g[j] *= std::abs(target.response(double(j) * grid.angularStep));
        // With a mean of 1, a smoothed magnitude of 0.5 and a target of 1 the gain is 2; a maximum
        // boost of 6 dB caps it at about 1.995. A smoothed magnitude of 0 makes the quotient
        // infinite, and for a non-zero target the cap brings it back to a finite gain.
        g[j] = std::min(g[j], cap);
    }
    return g;
}

double centroidDelayMs(const SampledResponse &r)
{
    // Index 480 at 48 kHz is 10 ms. The empty record throws std::invalid_argument, as its half
    // spectrum has fewer than 2 points.
    return impulseCentroidIndex(r.values) / r.grid.sampleRate * 1000.0;
}

double onsetDelayMs(const SampledResponse &r)
{
    // A response that is zero throughout has no onset and gives the duration of the whole impulse.
    return impulseOnsetIndex(r.values, 30.0) / r.grid.sampleRate * 1000.0;
}

} // namespace Pxa
