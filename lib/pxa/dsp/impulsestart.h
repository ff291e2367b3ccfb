#pragma once

#include <armadillo>

namespace Pxa {

// Where an impulse starts: the half spectrum (n bins from 0 Hz to half the
// sample rate) is completed to its conjugate-symmetric spectrum of 2n - 2
// bins and transformed back to real samples; the result is the index of the
// first sample whose energy (its square) exceeds the largest energy lowered
// by thresholdDb, or the sample count when no sample does. Throws
// std::invalid_argument for a spectrum of fewer than 2 bins.
arma::uword impulseStartIndex(const arma::cx_fvec &halfSpectrum, double thresholdDb);
arma::uword impulseStartIndex(const arma::cx_vec &halfSpectrum, double thresholdDb);

} // namespace Pxa
