#include "pxa/dsp/realfftplan.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pxa {

struct RealFftPlan::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace {

// The FFTW planner is not thread-safe: every planner call goes through here.
std::mutex &plannerMutex()
{
    static std::mutex m;
    return m;
}

// Plans live for the whole process; the cache is never destroyed, so no plan is
// freed while another static object might still use it at exit.
std::map<arma::uword, std::shared_ptr<const RealFftPlan::Plans>> &planCache()
{
    static auto *cache = new std::map<arma::uword, std::shared_ptr<const RealFftPlan::Plans>>();
    return *cache;
}

struct FftwFree
{
    void operator()(void *p) const { fftwf_free(p); }
};

// Aligned per-thread buffers for inputs or outputs that FFTW's plans cannot use
// directly (misaligned memory, the inverse's input, which FFTW overwrites, or
// taps padded to the length).
struct Scratch
{
    std::unique_ptr<float, FftwFree> real;
    std::unique_ptr<fftwf_complex, FftwFree> bins;
    arma::uword n = 0;
    // How many leading real values may be non-zero; those after are 0.
    arma::uword realUsed = 0;

    explicit Scratch(arma::uword len)
        : real(fftwf_alloc_real(len)), bins(fftwf_alloc_complex(len / 2 + 1)), n(len), realUsed(len)
    {
        if (!real || !bins)
            throw std::bad_alloc();
    }
};

// One pair of buffers per length for the last few lengths a thread used (a
// FIR design alternates between two), so that they are not made again for
// each transform.
Scratch &scratch(arma::uword n)
{
    thread_local std::vector<std::unique_ptr<Scratch>> buffers;
    for (const std::unique_ptr<Scratch> &b : buffers) {
        if (b->n == n)
            return *b;
    }
    if (buffers.size() >= 3)
        buffers.erase(buffers.begin());
    buffers.push_back(std::make_unique<Scratch>(n));
    return *buffers.back();
}

bool aligned(const void *p)
{
    return fftwf_alignment_of(reinterpret_cast<float *>(const_cast<void *>(p))) == 0;
}

} // namespace

RealFftPlan::RealFftPlan(arma::uword n) : m_n(n)
{
    if (n < 2 || n % 2 || n > arma::uword(INT_MAX))
        throw std::invalid_argument("RealFftPlan: the length must be even and at least 2, not "
                                    + std::to_string(n));
    std::lock_guard<std::mutex> lock(plannerMutex());
    auto &cache = planCache();
    auto it = cache.find(n);
    if (it != cache.end()) {
        m_plans = it->second;
        return;
    }
    std::unique_ptr<float, FftwFree> in(fftwf_alloc_real(n));
    std::unique_ptr<fftwf_complex, FftwFree> out(fftwf_alloc_complex(n / 2 + 1));
    if (!in || !out)
        throw std::bad_alloc();
    // FFTW_ESTIMATE: planning takes microseconds and gives the same algorithm, so
    // the same bits, on every run; measured plans cost seconds per length for a
    // gain of at most a third at 65536 points.
    auto plans = std::make_shared<Plans>();
    plans->forward = fftwf_plan_dft_r2c_1d(int(n), in.get(), out.get(), FFTW_ESTIMATE);
    plans->inverse = fftwf_plan_dft_c2r_1d(int(n), out.get(), in.get(), FFTW_ESTIMATE);
    if (!plans->forward || !plans->inverse)
        throw std::runtime_error("RealFftPlan: FFTW could not plan length " + std::to_string(n));
    cache.emplace(n, plans);
    m_plans = std::move(plans);
}

arma::cx_fvec RealFftPlan::forward(const arma::fvec &samples) const
{
    arma::cx_fvec bins;
    forward(samples, bins);
    return bins;
}

void RealFftPlan::forward(const arma::fvec &samples, arma::cx_fvec &bins) const
{
    if (samples.n_elem != m_n)
        throw std::invalid_argument("RealFftPlan::forward: expected " + std::to_string(m_n)
                                    + " samples, got " + std::to_string(samples.n_elem));
    const arma::uword nb = binCount();
    bins.set_size(nb);
    auto *out = reinterpret_cast<fftwf_complex *>(bins.memptr());
    float *in = const_cast<float *>(samples.memptr()); // r2c leaves its input alone
    if (aligned(in) && aligned(out)) {
        fftwf_execute_dft_r2c(m_plans->forward, in, out);
        return;
    }
    Scratch &s = scratch(m_n);
    std::copy(samples.begin(), samples.end(), s.real.get());
    s.realUsed = m_n;
    fftwf_execute_dft_r2c(m_plans->forward, s.real.get(), s.bins.get());
    std::copy_n(reinterpret_cast<const std::complex<float> *>(s.bins.get()), nb, bins.begin());
}

void RealFftPlan::forwardPadded(const float *samples, arma::uword count, arma::cx_fvec &bins) const
{
    const arma::uword nb = binCount();
    bins.set_size(nb);
    Scratch &s = scratch(m_n);
    const arma::uword used = std::min(count, m_n);
    std::copy_n(samples, used, s.real.get());
    // Only what an earlier use may have left needs zeroing (the forward
    // transform leaves its input as it is).
    if (s.realUsed > used)
        std::fill(s.real.get() + used, s.real.get() + s.realUsed, 0.0f);
    s.realUsed = used;
    auto *out = reinterpret_cast<fftwf_complex *>(bins.memptr());
    if (aligned(out)) {
        fftwf_execute_dft_r2c(m_plans->forward, s.real.get(), out);
        return;
    }
    fftwf_execute_dft_r2c(m_plans->forward, s.real.get(), s.bins.get());
    std::copy_n(reinterpret_cast<const std::complex<float> *>(s.bins.get()), nb, bins.begin());
}

arma::fvec RealFftPlan::inverse(const arma::cx_fvec &bins) const
{
    arma::fvec samples;
    inverse(bins, samples);
    return samples;
}

void RealFftPlan::inverse(const arma::cx_fvec &bins, arma::fvec &samples) const
{
    const arma::uword nb = binCount();
    if (bins.n_elem != nb)
        throw std::invalid_argument("RealFftPlan::inverse: expected " + std::to_string(nb)
                                    + " bins, got " + std::to_string(bins.n_elem));
    samples.set_size(m_n);
    Scratch &s = scratch(m_n);
    std::copy(bins.begin(), bins.end(), reinterpret_cast<std::complex<float> *>(s.bins.get()));
    if (aligned(samples.memptr())) {
        fftwf_execute_dft_c2r(m_plans->inverse, s.bins.get(), samples.memptr());
    } else {
        fftwf_execute_dft_c2r(m_plans->inverse, s.bins.get(), s.real.get());
        s.realUsed = m_n;
        std::copy_n(s.real.get(), m_n, samples.begin());
    }
    samples *= 1.0f / float(m_n);
}

} // namespace Pxa
