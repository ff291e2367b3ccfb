#include "pxa/dsp/impulsestart.h"

#include "pxa/dsp/spectrumhelpers.h"

namespace Pxa {

// The onset rule of the spectrum helpers (single precision on the real FFT
// plans, double precision in double), as a sample index.
arma::uword impulseStartIndex(const arma::cx_fvec &halfSpectrum, double thresholdDb)
{
    return arma::uword(impulseOnsetIndex(halfSpectrum, thresholdDb));
}

arma::uword impulseStartIndex(const arma::cx_vec &halfSpectrum, double thresholdDb)
{
    return arma::uword(impulseOnsetIndex(halfSpectrum, thresholdDb));
}

} // namespace Pxa
