#pragma once

#include <armadillo>
#include <memory>

namespace Pxa {

// Real transforms of length n = 2 (N - 1) in single precision (FFTW3):
// forward maps n real samples to N complex bins, unnormalised; inverse maps N
// bins back to n samples, divided by n. The engine's plans are made once per
// length for the whole process (plan creation is serialised), so constructing a
// plan again is cheap; transforms may run on any number of threads at once.
class RealFftPlan
{
public:
    // n must be even and at least 2; throws std::invalid_argument otherwise.
    explicit RealFftPlan(arma::uword n);

    arma::uword length() const { return m_n; }
    arma::uword binCount() const { return m_n / 2 + 1; }

    // Throw std::invalid_argument when the input size does not match.
    arma::cx_fvec forward(const arma::fvec &samples) const;
    void forward(const arma::fvec &samples, arma::cx_fvec &bins) const;
    // The forward transform of count samples zero-padded to the length (the
    // first length samples when more).
    void forwardPadded(const float *samples, arma::uword count, arma::cx_fvec &bins) const;
    arma::fvec inverse(const arma::cx_fvec &bins) const;
    void inverse(const arma::cx_fvec &bins, arma::fvec &samples) const;

    struct Plans;

private:
    arma::uword m_n;
    std::shared_ptr<const Plans> m_plans;
};

} // namespace Pxa
