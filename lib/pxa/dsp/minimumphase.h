#pragma once

#include "pxa/dsp/firfilter.h"

#include <armadillo>

// Minimum-phase FIR design from a magnitude response by the cepstral method,
// and the shared step from a two-sided spectrum to windowed, normalised taps.
namespace Pxa {

// A frequency band in Hz; a low edge not above 0 means no normalisation.
struct NormalisationBand
{
    double low = 0.0;
    double high = 0.0;
};

// L taps: window[i] * Re(ifft(spectrum))[i] / the mean magnitude of the
// spectrum over the band's bins (1 without a band). More taps than the
// spectrum has points fail with the numeric library's bounds error.
arma::fvec spectrumToTaps(const arma::cx_vec &twoSidedSpectrum, const SpectrumGrid &grid,
                          const arma::fvec &window, const NormalisationBand &band);

// spectrumToTaps(hermitianSpectrum(halfSpectrum), grid, window, {}) without
// building the two-sided spectrum: the same taps.
arma::fvec halfSpectrumToTaps(const arma::cx_vec &halfSpectrum, const arma::fvec &window);

// The band in which a minimum-phase design has a mean gain of 1 unless told
// otherwise.
constexpr NormalisationBand kMidbandNormalisation{750.0, 1500.0};

// The L minimum-phase taps of the magnitudes (N values on grid, linear),
// clipped to 10 nepers around their median level and normalised to a mean
// gain of 1 over the band (750 .. 1500 Hz); without a band they keep the
// magnitudes' level. A silent, negative or non-finite magnitude is refused.
arma::fvec minimumPhaseTaps(const arma::vec &magnitudes, const SpectrumGrid &grid, arma::uword tapCount,
                            const NormalisationBand &band = kMidbandNormalisation);

// The minimum-phase taps as a FIR filter on firGrid with zero delay.
FirFilterPtr makeMinimumPhaseFir(const arma::vec &magnitudes, const SpectrumGrid &designGrid, arma::uword tapCount,
                                 const SpectrumGrid &firGrid, const NormalisationBand &band = kMidbandNormalisation);

} // namespace Pxa
