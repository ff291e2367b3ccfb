#include "pxa/dsp/minimumphase.h"

#include "pxa/dsp/firhelpers.h"
#include "pxa/dsp/realfftplan.h"
#include "pxa/dsp/spectrumhelpers.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Pxa {

arma::fvec spectrumToTaps(const arma::cx_vec &spectrum, const SpectrumGrid &grid, const arma::fvec &window,
                          const NormalisationBand &band)
{
    double factor = 1.0;
    if (band.low > 0.0) {
        const double df = grid.angularStep / (2.0 * M_PI);
        const auto i0 = arma::uword(band.low / df);
        const auto i1 = arma::uword(band.high / df);
        if (i1 <= i0 || i1 > spectrum.n_elem)
            throw std::out_of_range("spectrumToTaps: the normalisation band lies outside the spectrum");
        factor = arma::mean(arma::abs(spectrum.subvec(i0, i1 - 1)));
    }
    // The real part of the inverse transform depends only on the spectrum's
    // Hermitian part (X_k + conj(X_{M-k})) / 2, whose half the real transform takes.
    const arma::uword m = spectrum.n_elem;
    arma::fvec h;
    if (m >= 2 && m % 2 == 0) {
        arma::cx_fvec half(m / 2 + 1);
        half[0] = float(spectrum[0].real());
        half[m / 2] = float(spectrum[m / 2].real());
        for (arma::uword k = 1; k < m / 2; ++k) {
            const std::complex<double> x = 0.5 * (spectrum[k] + std::conj(spectrum[m - k]));
            half[k] = std::complex<float>(float(x.real()), float(x.imag()));
        }
        h = RealFftPlan(m).inverse(half);
    } else {
        h = arma::conv_to<arma::fvec>::from(arma::real(arma::ifft(spectrum)));
    }
    arma::fvec taps(window.n_elem);
    for (arma::uword i = 0; i < window.n_elem; ++i)
        taps[i] = float(double(window[i]) * double(h(i)) / factor);
    return taps;
}

arma::fvec halfSpectrumToTaps(const arma::cx_vec &x, const arma::fvec &window)
{
    // The Hermitian part of the two-sided spectrum is the half spectrum
    // itself, its first and last values taken real.
    const arma::uword n = x.n_elem;
    if (n < 2)
        throw std::invalid_argument("halfSpectrumToTaps: a half spectrum needs at least 2 points, got "
                                    + std::to_string(n));
    arma::cx_fvec half(n, arma::fill::none);
    half[0] = float(x[0].real());
    half[n - 1] = float(x[n - 1].real());
    for (arma::uword k = 1; k + 1 < n; ++k)
        half[k] = std::complex<float>(float(x[k].real()), float(x[k].imag()));
    const arma::fvec h = RealFftPlan(2 * (n - 1)).inverse(half);
    arma::fvec taps(window.n_elem, arma::fill::none);
    for (arma::uword i = 0; i < window.n_elem; ++i)
        taps[i] = float(double(window[i]) * double(h(i)));
    return taps;
}

arma::fvec minimumPhaseTaps(const arma::vec &magnitudes, const SpectrumGrid &grid, arma::uword tapCount,
                            const NormalisationBand &band)
{
    // A silent curve has no logarithm to work from (its median would be
    // -inf and the normalisation 0 / 0), and a curve that is not finite
    // designs noise.
    if (!magnitudes.is_finite() || arma::any(magnitudes < 0.0))
        throw std::invalid_argument("minimumPhaseTaps: the magnitudes are not finite non-negative numbers");
    if (!arma::any(magnitudes > 0.0))
        throw std::invalid_argument("minimumPhaseTaps: the magnitude is zero everywhere");
    arma::vec logs = arma::log(mirrorHalfSpectrum(magnitudes));
    const double median = arma::median(logs);
    logs = arma::clamp(logs, median - 10.0, median + 10.0);
    const arma::cx_vec a = arma::conj(analyticSignal(logs));
    arma::cx_vec spectrum(a.n_elem);
    for (arma::uword i = 0; i < a.n_elem; ++i)
        spectrum[i] = std::polar(std::exp(a[i].real()), a[i].imag());
    arma::fvec taps = spectrumToTaps(spectrum, grid, fallingHalfTukey(tapCount, 0.5), band);
    if (!taps.is_finite())
        throw std::domain_error("minimumPhaseTaps: the design gives taps that are not finite");
    return taps;
}

FirFilterPtr makeMinimumPhaseFir(const arma::vec &magnitudes, const SpectrumGrid &designGrid, arma::uword tapCount,
                                 const SpectrumGrid &firGrid, const NormalisationBand &band)
{
    return makeFirFilter(minimumPhaseTaps(magnitudes, designGrid, tapCount, band), firGrid, true);
}

} // namespace Pxa
