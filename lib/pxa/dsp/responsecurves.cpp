/*
 * Turns spectra and sampled responses into lists of frequency, level and phase, and phase lists
 * into group delays. Both spectrum functions take a point's frequency from responseFrequency and
 * its level and phase from responsePointAt, so a point picked by index has the same values as in
 * the full curve. The two sampled-curve functions share sampledCurvesOf and differ only in the
 * reference they pass. Nothing is kept between calls.
 */
#include "pxa/dsp/responsecurves.h"

#include "pxa/dsp/spectrumhelpers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Pxa {

namespace {

double curveLevelOf(std::complex<double> v, double reference)
{
    // std::norm is the squared magnitude, so the factor is 10 and the reference must be a squared
    // quantity too. The floor keeps the logarithm finite: a zero value gives about -3076.5 dB
    // instead of minus infinity.
    return 10.0 * std::log10(std::max(std::norm(v) / reference, std::numeric_limits<double>::min()));
}

LevelPhaseCurves sampledCurvesOf(const SampledCurve &curve, double reference)
{
    if (curve.frequencies.size() != curve.values.size())
        throw std::invalid_argument("response curves: the frequencies and values differ in length");
    LevelPhaseCurves out;
    out.frequencies = curve.frequencies;
    out.levels.reserve(curve.values.size());
    out.phases.reserve(curve.values.size());
    for (const std::complex<double> &v : curve.values) {
        out.levels.append(curveLevelOf(v, reference));
        out.phases.append(phaseDegrees(v));
    }
    return out;
}

const double curveSplReference = 4e-10; // (2e-5 Pa)^2

} // namespace

double responseFrequency(int k, int n, const SpectrumGrid &grid)
{
    const double f = double(k) * grid.angularStep / (2.0 * M_PI);
    // Point 0 takes a hundredth of point 1's frequency, which keeps it above zero where a
    // logarithm is needed: with points 10 Hz apart it is 0.1 Hz. A lone point has no neighbour and
    // stays at 0 Hz.
    if (k == 0 && n > 1)
        return double(1) * grid.angularStep / (2.0 * M_PI) / 100.0;
    return f;
}

namespace {

// The level and phase responseToCurves gives at point k.
void responsePointAt(const arma::cx_fvec &spectrum, const SpectrumGrid &grid, int k, double &level, double &phase)
{
    const std::complex<double> v(spectrum[arma::uword(k)].real(), spectrum[arma::uword(k)].imag());
    // This is the true frequency, not the moved one of responseFrequency, so the delay adds no
    // phase at point 0. In degrees the delay adds 0.36 per ms and Hz: 1 ms at 250 Hz advances the
    // phase by 90.
    const double f = double(k) * grid.angularStep / (2.0 * M_PI);
    double p = phaseDegrees(v);
    if (grid.delayMs != 0.0)
        p = std::fmod(0.36 * grid.delayMs * f + p + 180.0, 360.0) - 180.0;
    level = curveLevelOf(v, curveSplReference);
    phase = p;
}

} // namespace

LevelPhaseCurves responseToCurves(const arma::cx_fvec &spectrum, const SpectrumGrid &grid)
{
    LevelPhaseCurves out;
    const int n = int(spectrum.n_elem);
    out.frequencies.resize(n);
    out.levels.resize(n);
    out.phases.resize(n);
    for (int k = 0; k < n; ++k) {
        out.frequencies[k] = responseFrequency(k, n, grid);
        responsePointAt(spectrum, grid, k, out.levels[k], out.phases[k]);
    }
    return out;
}

LevelPhaseCurves responseToCurvesAt(const arma::cx_fvec &spectrum, const SpectrumGrid &grid,
                                    const QVector<int> &indexes)
{
    LevelPhaseCurves out;
    const int n = int(spectrum.n_elem);
    out.frequencies.resize(indexes.size());
    out.levels.resize(indexes.size());
    out.phases.resize(indexes.size());
    for (int i = 0; i < indexes.size(); ++i) {
        const int k = indexes[i];
        // Checked before the spectrum is read. Repeated indexes are allowed and give repeated
        // points.
        if (k < 0 || k >= n)
            throw std::out_of_range("responseToCurvesAt: a point beyond the spectrum");
        out.frequencies[i] = responseFrequency(k, n, grid);
        responsePointAt(spectrum, grid, k, out.levels[i], out.phases[i]);
    }
    return out;
}

LevelPhaseCurves curveToSplCurves(const SampledCurve &curve)
{
    // With this reference a magnitude of 1 comes out at about 94 dB.
    return sampledCurvesOf(curve, curveSplReference);
}

LevelPhaseCurves curveToLevelCurves(const SampledCurve &curve)
{
    return sampledCurvesOf(curve, 1.0);
}

double groupDelayMs(double f0, double f1, double p0, double p1)
{
    // One correction is enough for phases within -180 .. 180, whose difference stays within 360.
    // From -170 to 170 the step is 340, taken as -20; over 10 Hz that is 1000 * 20 / 3600, about
    // 5.6 ms. The two frequencies must differ.
    double d = p1 - p0;
    if (d > 90.0)
        d -= 360.0;
    else if (d < -270.0)
        d += 360.0;
    return -1000.0 * d / ((f1 - f0) * 360.0);
}

GroupDelayCurve groupDelayCurve(const QVector<double> &f, const QVector<double> &p)
{
    if (f.size() != p.size())
        throw std::invalid_argument("groupDelayCurve: the frequencies and phases differ in length");
    GroupDelayCurve out;
    // The result is one shorter than the input; an empty or one-point input gives an empty curve.
    for (int i = 0; i + 1 < f.size(); ++i) {
        out.delaysMs.append(groupDelayMs(f[i], f[i + 1], p[i], p[i + 1]));
        out.frequencies.append((f[i] + f[i + 1]) / 2.0);
    }
    return out;
}

} // namespace Pxa
