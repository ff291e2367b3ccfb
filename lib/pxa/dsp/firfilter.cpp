#include "pxa/dsp/firfilter.h"

#include "pxa/core/logcategories.h"
#include "pxa/dsp/firhelpers.h"
#include "pxa/dsp/spectrumhelpers.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Pxa {

namespace {

arma::uword firFftLengthOf(const SpectrumGrid &grid)
{
    if (grid.pointCount < 2)
        throw std::invalid_argument("FIR filter: a grid of " + std::to_string(grid.pointCount)
                                    + " points has no transform");
    return 2 * (arma::uword(grid.pointCount) - 1);
}

// The grid index nearest to omega, or -1 outside the grid.
long long firNearestGridIndex(double omega, const SpectrumGrid &grid)
{
    const double x = std::round(omega / grid.angularStep);
    if (!(x >= 0.0) || !(x < double(grid.pointCount)))
        return -1;
    return (long long)x;
}

} // namespace

FirTarget::FirTarget(const SpectrumGrid &g) : grid(g), plan(firFftLengthOf(g)) {}

FirFilter::FirFilter(const SpectrumGrid &grid, arma::fvec taps, const RealFftPlan &plan, int32_t delaySamples)
    : Filter(grid), m_taps(std::move(taps)), m_delay(delaySamples)
{
    const arma::uword n = firFftLengthOf(grid);
    if (plan.length() != n)
        throw std::invalid_argument("FIR filter: a transform of length " + std::to_string(plan.length())
                                    + " for a grid of " + std::to_string(grid.pointCount) + " points");
    plan.forwardPadded(m_taps.memptr(), m_taps.n_elem, m_response);
}

double FirFilter::delay() const
{
    return double(m_delay) / m_grid.sampleRate;
}

void FirFilter::warnOutOfRange(double omega) const
{
    if (!m_warned.exchange(true))
        qCWarning(lcDsp).noquote() << QStringLiteral("requested filter frequency %1 out of range.").arg(omega);
}

std::complex<double> FirFilter::response(double omega) const
{
    const long long i = firNearestGridIndex(omega, m_grid);
    if (i < 0 || arma::uword(i) >= m_response.n_elem) {
        warnOutOfRange(omega);
        return 0.0;
    }
    const std::complex<float> v = m_response[arma::uword(i)];
    return {v.real(), v.imag()};
}

std::complex<double> FirFilter::responseAt(double omega) const
{
    try {
        const std::complex<float> v = interpolateSpectrum(m_response, omega / m_grid.angularStep);
        return {v.real(), v.imag()};
    } catch (const std::out_of_range &) {
        warnOutOfRange(omega);
        return 0.0;
    }
}

float FirFilter::maxMagnitude() const
{
    float best = 0.0f;
    for (arma::uword i = 0; i < m_response.n_elem; ++i)
        best = std::max(best, std::abs(m_response[i]));
    return best;
}

float FirFilter::energyCentroid() const
{
    float num = 0.0f, den = 0.0f;
    for (arma::uword i = 0; i < m_taps.n_elem; ++i) {
        const float e = m_taps[i] * m_taps[i];
        num += float(i) * e;
        den += e;
    }
    return num / den;
}

FirFilterPtr makeFirFilterOn(const FirTarget &target, const arma::fvec &taps, int32_t delaySamples)
{
    return std::make_unique<FirFilter>(target.grid, taps, target.plan, delaySamples);
}

FirFilterPtr makeFirFilter(const arma::fvec &taps, const SpectrumGrid &grid, bool zeroDelay)
{
    const FirTarget target(grid);
    return makeFirFilterOn(target, taps, zeroDelay ? 0 : int32_t(taps.n_elem / 2));
}

FirFilterPtr makeUnitImpulseFir(arma::uword length, const SpectrumGrid &grid)
{
    if (length == 0)
        throw std::out_of_range("makeUnitImpulseFir: a FIR filter needs at least one tap");
    arma::fvec taps(length, arma::fill::zeros);
    taps[0] = 1.0f;
    return makeFirFilter(taps, grid, true);
}

FirFilterPtr firizeFilterChain(const std::vector<FilterPtr> &filters, arma::uword tapCount, bool invert,
                               const FirTarget &target)
{
    const arma::uword n = filters.empty() ? target.grid.pointCount : filters.front()->grid().pointCount;
    arma::cx_fvec product(n, arma::fill::value(std::complex<float>(1.0f, 0.0f)));
    for (const FilterPtr &f : filters) {
        const arma::cx_fvec r = f->responseOnGrid();
        if (r.n_elem < n)
            throw std::out_of_range("firizeFilterChain: a response of " + std::to_string(r.n_elem)
                                    + " points where " + std::to_string(n) + " are needed");
        product %= r.head(n);
    }
    const arma::fvec h = RealFftPlan(firFftLengthOf(SpectrumGrid::withPoints(1.0, uint32_t(n)))).inverse(product);
    if (tapCount > h.n_elem)
        throw std::out_of_range("firizeFilterChain: " + std::to_string(tapCount) + " taps from an impulse of "
                                + std::to_string(h.n_elem) + " samples");
    const arma::uword half = tapCount / 2;
    arma::fvec rotated(h.n_elem);
    rotated.head(half) = h.tail(half);
    rotated.tail(h.n_elem - half) = h.head(h.n_elem - half);
    arma::fvec taps = rotated.head(tapCount) % tukeyWindow(tapCount, 0.5);
    if (invert)
        taps *= -1.0f;
    return makeFirFilterOn(target, taps, int32_t(half));
}

} // namespace Pxa
