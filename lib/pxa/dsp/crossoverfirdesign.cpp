#include "pxa/dsp/crossoverfirdesign.h"

#include "pxa/core/logcategories.h"
#include "pxa/dsp/crossoverfirlanes.h"
#include "pxa/dsp/minimumphase.h"
#include "pxa/dsp/spectrumhelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Pxa {

namespace {

constexpr int firMaxTaps = 16384;
constexpr int refinementCoefficients = crossoverFirRefinementTerms - 1;
static_assert(refinementCoefficients >= 2, "the basis recurrence starts from two functions");

// The measurement resampled onto the design grid, or empty when it cannot be
// equalised: no values, no usable grid, or nothing finite and non-zero.
arma::cx_vec usableMeasurement(const arma::cx_fvec &measurement, const SpectrumGrid &measurementGrid,
                               const SpectrumGrid &designGrid)
{
    if (measurement.is_empty())
        return {};
    if (!std::isfinite(measurementGrid.angularStep) || !(measurementGrid.angularStep > 0.0)) {
        qCWarning(lcDsp) << "Crossover FIR: the measurement's grid is unusable; designing without it";
        return {};
    }
    arma::cx_fvec cleaned = measurement;
    bool anyValue = false;
    for (arma::uword i = 0; i < cleaned.n_elem; ++i) {
        const std::complex<float> v = cleaned[i];
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag()))
            cleaned[i] = 0.0f;
        else if (v != std::complex<float>(0.0f, 0.0f))
            anyValue = true;
    }
    if (!anyValue) {
        qCWarning(lcDsp) << "Crossover FIR: the measurement is zero or not finite everywhere; designing without it";
        return {};
    }
    arma::cx_vec resampled = nearestResample(cleaned, measurementGrid, designGrid);
    const auto nonZero = [](const std::complex<double> &v) { return v != std::complex<double>(0.0, 0.0); };
    if (std::none_of(resampled.begin(), resampled.end(), nonZero)) {
        qCWarning(lcDsp) << "Crossover FIR: the measurement has no values on the design grid; designing without it";
        return {};
    }
    return resampled;
}

// x / y by the scaled division (no overflow of the squares); y is finite and
// not zero.
std::complex<double> scaledQuotient(std::complex<double> x, std::complex<double> y)
{
    if (std::fabs(y.real()) >= std::fabs(y.imag())) {
        const double r = y.imag() / y.real();
        const double d = y.real() + y.imag() * r;
        return {(x.real() + x.imag() * r) / d, (x.imag() - x.real() * r) / d};
    }
    const double r = y.real() / y.imag();
    const double d = y.imag() + y.real() * r;
    return {(x.real() * r + x.imag()) / d, (x.imag() * r - x.real()) / d};
}

// The equaliser E of a resampled measurement, and its impulse centroid P;
// divides target (n values, when given) by E.
arma::cx_vec equaliserOf(const arma::cx_vec &m, const FirDesignParameters &p, double &centroid,
                         std::complex<double> *target)
{
    const arma::uword n = m.n_elem;
    centroid = impulseCentroidIndex(arma::cx_fvec(arma::conv_to<arma::cx_fvec>::from(m)));
    arma::vec r(n, arma::fill::none);
    for (arma::uword k = 0; k < n; ++k)
        r[k] = magnitudeOf(m[k]);
    arma::vec a = r;
    if (p.lowPassOnly) {
        const arma::vec s = fractionalOctaveSmooth(a, 1.0, 1.0);
        const double j = s.max() / 3.1627767086029053;
        arma::uword first = n;
        for (arma::uword i = 1; i < n; ++i) {
            if (double(float(a[i])) > j) {
                first = i;
                break;
            }
        }
        a.head(first).fill(j);
    }
    a = fractionalOctaveSmooth(a, 1.0, p.smoothingOctFraction);
    const double floorValue = a.max() / 100.0;
    arma::cx_vec e(n, arma::fill::none);
    for (arma::uword k = 0; k < n; ++k) {
        const double level = a[k] < floorValue ? floorValue : a[k];
        e[k] = r[k] > 0.0 ? m[k] * (level / r[k]) : std::complex<double>(level, 0.0);
        if (target) {
            // t / e = t conj(m) / (r level): one division, no square root.
            const double scale = r[k] > 0.0 ? r[k] * level : level;
            const std::complex<double> x = r[k] > 0.0 ? std::conj(m[k]) : std::complex<double>(1.0, 0.0);
            if (scale > 1e-280 && scale < 1e280) {
                const std::complex<double> tx(target[k].real() * x.real() - target[k].imag() * x.imag(),
                                              target[k].real() * x.imag() + target[k].imag() * x.real());
                const double inverse = 1.0 / scale;
                target[k] = {tx.real() * inverse, tx.imag() * inverse};
            } else {
                target[k] = scaledQuotient(target[k], e[k]);
            }
        }
    }
    return e;
}

arma::fvec crossoverWindowOf(const FirDesignParameters &p, double fs, double centroid)
{
    const auto l = arma::uword(p.taps);
    if (!p.irWindowing)
        return arma::fvec(l, arma::fill::ones);
    if (!p.window.is_empty()) {
        if (p.window.n_elem != l)
            throw std::invalid_argument("Crossover FIR: a custom window of " + std::to_string(p.window.n_elem)
                                        + " values for " + std::to_string(l) + " taps");
        return p.window;
    }
    const double c = (fs * p.targetDelay - centroid) / double(l);
    return taperWindow(l, CosineTaper, std::min(std::max(c, 0.0), 1.0) / 2.0, CosineTaper,
                       std::min(std::max(1.0 - c, 0.0), 1.0) / 2.0);
}

// What the refinement's cost needs of the target, precomputed once.
class RefinementCost
{
public:
    RefinementCost(const arma::cx_vec &target, const arma::cx_vec &equaliser, const SpectrumGrid &grid,
                   double targetDelay)
        : m_equaliserRe(arma::real(equaliser)), m_equaliserIm(arma::imag(equaliser)),
          m_plan(2 * (arma::uword(grid.pointCount) - 1))
    {
        const arma::uword n = grid.pointCount;
        if (target.n_elem != n || equaliser.n_elem != n)
            throw std::invalid_argument("Crossover FIR cost: target and equaliser must have one value per point");
        m_targetAbs = arma::abs(target);
        m_targetDb.set_size(n);
        m_baseWeight.set_size(n);
        const double df = grid.angularStep / (2.0 * M_PI);
        for (arma::uword k = 0; k < n; ++k) {
            m_targetDb[k] = 20.0 * std::log10(std::max(m_targetAbs[k], 1e-4));
            const double f = std::min(std::max(double(k) * df, 20.0), 20000.0);
            m_baseWeight[k] = std::abs(equaliser[k]) / f;
        }
        m_bins = {m_equaliserRe.memptr(), m_equaliserIm.memptr(), m_targetAbs.memptr(), m_targetDb.memptr(),
                  m_baseWeight.memptr(),  grid.angularStep,       targetDelay};
    }

    arma::uword binCount() const { return m_targetDb.n_elem; }

    // The spectrum of taps (zero-padded to the grid) as real and imaginary
    // parts.
    void spectrumOf(const arma::fvec &taps, arma::fvec &re, arma::fvec &im) const
    {
        arma::cx_fvec h;
        m_plan.forwardPadded(taps.memptr(), taps.n_elem, h);
        re = arma::real(h);
        im = arma::imag(h);
    }

    // The cost of the candidate whose spectrum is the given sum of spectra.
    double operator()(const CrossoverFirSpectra &spectra) const
    {
        double magnitudeSum = 0.0, delaySum = 0.0;
        crossoverFirCostSums(spectra, m_bins, binCount(), &magnitudeSum, &delaySum);
        return std::sqrt(magnitudeSum + 1000.0 * delaySum);
    }

    double operator()(const arma::fvec &taps) const
    {
        arma::fvec re, im;
        spectrumOf(taps, re, im);
        const float *r = re.memptr(), *i = im.memptr();
        const double one = 1.0;
        return (*this)(CrossoverFirSpectra{&r, &i, &one, 1});
    }

private:
    arma::vec m_equaliserRe;
    arma::vec m_equaliserIm;
    arma::vec m_targetAbs;
    arma::vec m_targetDb;
    arma::vec m_baseWeight;
    CrossoverFirCostBins m_bins{};
    RealFftPlan m_plan;
};

arma::fvec refinedTaps(const arma::fvec &start, const RefinementCost &cost, const CoefficientMinimizer &minimizer)
{
    const arma::uword l = start.n_elem;
    // Associated Legendre functions P(i + 1, 1, x) on L points from -1 to 1,
    // with the Condon-Shortley phase, by the upward recurrence in double
    // precision: P(1, 1) = -sqrt(1 - x^2), P(2, 1) = 3 x P(1, 1) and
    // n P(n + 1, 1) = (2 n + 1) x P(n, 1) - (n + 1) P(n - 1, 1) (the same floats
    // as Boost's legendre_p at all 9 x 1024 points, without its factorials).
    std::vector<arma::fvec> basis(refinementCoefficients, arma::fvec(l, arma::fill::none));
    for (arma::uword j = 0; j < l; ++j) {
        const double x = l > 1 ? -1.0f + 2.0f * float(j) / float(l - 1) : 1.0f;
        double below = -std::sqrt(1.0 - x * x), at = 3.0 * x * below;
        basis[0][j] = float(below);
        basis[1][j] = float(at);
        for (int i = 2; i < refinementCoefficients; ++i) {
            const double next = (double(2 * i + 1) * x * at - double(i + 1) * below) / double(i);
            below = at;
            at = next;
            basis[size_t(i)][j] = float(next);
        }
    }
    const auto candidate = [&](const std::vector<double> &c) {
        arma::fvec t = start;
        for (int i = 0; i < refinementCoefficients; ++i)
            t += float(c[size_t(i)]) * basis[size_t(i)];
        return t;
    };
    // The transform is linear: a candidate's spectrum is the start's plus the
    // coefficients times the basis functions' spectra, each transformed once.
    constexpr int terms = refinementCoefficients + 1;
    std::vector<arma::fvec> re(terms), im(terms);
    cost.spectrumOf(start, re[0], im[0]);
    for (int i = 0; i < refinementCoefficients; ++i)
        cost.spectrumOf(basis[size_t(i)], re[size_t(i) + 1], im[size_t(i) + 1]);
    std::vector<const float *> rePointers, imPointers;
    for (int t = 0; t < terms; ++t) {
        rePointers.push_back(re[size_t(t)].memptr());
        imPointers.push_back(im[size_t(t)].memptr());
    }
    const auto costOf = [&](const std::vector<double> &c) {
        double coefficients[terms] = {1.0};
        for (int i = 0; i < refinementCoefficients; ++i)
            coefficients[i + 1] = double(float(c[size_t(i)]));
        return cost(CrossoverFirSpectra{rePointers.data(), imPointers.data(), coefficients, terms});
    };
    const std::vector<double> best = minimizer(costOf, std::vector<double>(refinementCoefficients, 0.0));
    if (best.size() != size_t(refinementCoefficients))
        throw std::logic_error("Crossover FIR: the minimiser returned a point of the wrong size");
    return candidate(best);
}

} // namespace

double crossoverFirCost(const arma::fvec &taps, const arma::cx_vec &equalisedTarget, const arma::cx_vec &equaliser,
                        const SpectrumGrid &designGrid, double targetDelay)
{
    return RefinementCost(equalisedTarget, equaliser, designGrid, targetDelay)(taps);
}

FirFilterPtr designCrossoverFir(const arma::cx_fvec &measurement, const SpectrumGrid &measurementGrid,
                                const FirDesignParameters &p, const CrossoverTarget &target,
                                const SpectrumGrid &firGrid, const CoefficientMinimizer &minimizer)
{
    if (p.taps < 1 || p.taps > firMaxTaps)
        throw std::invalid_argument("Crossover FIR: " + std::to_string(p.taps) + " taps, not 1 .. "
                                    + std::to_string(firMaxTaps));
    const double fs = firGrid.sampleRate;
    const SpectrumGrid g = SpectrumGrid::forSampleRate(fs);
    const arma::uword n = g.pointCount;

    // The target with its pure-delay tail, evaluated on the design grid's
    // steps (no sine and cosine per bin where the target is made of filters).
    arma::cx_vec t(n, arma::fill::none);
    target.responseOnSteps(g.angularStep, n, t.memptr());
    applyLinearPhaseTail(t, g, p.targetDelay);

    arma::cx_vec e;
    double centroid = 0.0;
    const arma::cx_vec resampled =
        p.equalizeMeasurement ? usableMeasurement(measurement, measurementGrid, g) : arma::cx_vec();
    const bool equalised = !resampled.is_empty();
    if (equalised) {
        e = equaliserOf(resampled, p, centroid, t.memptr());
    } else if (p.useOptimizer) {
        e.set_size(n);
        e.fill(std::complex<double>(1.0, 0.0));
    }

    const arma::fvec window = crossoverWindowOf(p, fs, centroid);
    arma::fvec taps = halfSpectrumToTaps(t, window);
    if (p.useOptimizer) {
        const CoefficientMinimizer &m = minimizer ? minimizer : crossoverFirMinimizer();
        taps = refinedTaps(taps, RefinementCost(t, e, g, p.targetDelay), m);
    }
    if (equalised)
        taps *= float(std::pow(10.0, p.targetSpl / 20.0) * 2e-5);
    if (!taps.is_finite())
        throw std::domain_error("Crossover FIR: the design gave taps that are not finite");

    FirFilterPtr fir = makeFirFilter(taps, firGrid, true);
    fir->setWindow(window);
    return fir;
}

} // namespace Pxa
