// Filter-chain evaluation on the simulation grid and real FFTs through the plan
// interface, beside raw FFTW on the same input (the anchor, timed in the same
// iterations) and Armadillo's built-in FFT.
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/realfftplan.h"
#include "pxa/dsp/serialfilter.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "threadtime.h"
#include <memory>

namespace {

// 20 EQ bands of every kind in series, evaluated on the 8193-point 48 kHz grid.
void BM_SerialFilter20Biquads_ResponseOnGrid8193(benchmark::State &state)
{
    Pxa::SerialFilter chain;
    for (int i = 0; i < 20; ++i) {
        const double f = 30.0 * std::pow(1.4, i);
        chain.append(std::make_shared<Pxa::BiquadFilter>(f, i % 11, 0.7 + 0.1 * (i % 5), -6.0 + i * 0.7));
    }
    for (auto _ : state) {
        arma::cx_fvec r = chain.responseOnGrid();
        benchmark::DoNotOptimize(r.memptr());
    }
    state.SetItemsProcessed(state.iterations() * 8193 * 20);
}
BENCHMARK(BM_SerialFilter20Biquads_ResponseOnGrid8193)->Unit(benchmark::kMicrosecond);

// Flop rate against the customary 2.5 N log2 N count of a real transform.
void setFlops(benchmark::State &state, double n)
{
    state.counters["flops"] = benchmark::Counter(2.5 * n * std::log2(n), benchmark::Counter::kIsIterationInvariantRate);
}

struct FftwFree
{
    void operator()(void *p) const { fftwf_free(p); }
};

// Raw FFTW on aligned buffers of its own, planned as the program plans
// (FFTW_ESTIMATE, out of place): the anchor of the plan interface.
struct RawFftw
{
    explicit RawFftw(arma::uword n)
        : n(n), real(fftwf_alloc_real(n)), bins(fftwf_alloc_complex(n / 2 + 1)), input(fftwf_alloc_complex(n / 2 + 1))
    {
        forward = fftwf_plan_dft_r2c_1d(int(n), real.get(), bins.get(), FFTW_ESTIMATE);
        inverse = fftwf_plan_dft_c2r_1d(int(n), input.get(), real.get(), FFTW_ESTIMATE);
    }
    ~RawFftw()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
    }
    // c2r overwrites its input: every inverse starts from a fresh copy of the bins.
    void runInverse() const
    {
        std::memcpy(input.get(), bins.get(), sizeof(fftwf_complex) * (n / 2 + 1));
        fftwf_execute(inverse);
    }

    arma::uword n;
    std::unique_ptr<float, FftwFree> real;
    std::unique_ptr<fftwf_complex, FftwFree> bins;
    std::unique_ptr<fftwf_complex, FftwFree> input;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

// The plan's transform and raw FFTW's in turn in every iteration, each timed
// on its own in thread CPU time; the benchmark's time is the plan's
// (UseManualTime()), the counters give raw FFTW's time ("fftw_us") and the
// ratio ("x_fftw").
template<typename Plan, typename Raw>
void runAgainstFftw(benchmark::State &state, Plan &&plan, Raw &&raw)
{
    double planned = 0.0;
    double anchor = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        plan();
        const double t1 = threadSeconds();
        raw();
        benchmark::ClobberMemory();
        const double t2 = threadSeconds();
        planned += t1 - t0;
        anchor += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    state.counters["fftw_us"] = benchmark::Counter(anchor * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["x_fftw"] = anchor > 0.0 ? planned / anchor : 0.0;
}

void BM_RealFftPlan_Forward(benchmark::State &state)
{
    const auto n = arma::uword(state.range(0));
    arma::arma_rng::set_seed(1);
    const arma::fvec x = arma::randn<arma::fvec>(n);
    const Pxa::RealFftPlan plan(n);
    arma::cx_fvec bins;
    RawFftw raw(n);
    std::memcpy(raw.real.get(), x.memptr(), sizeof(float) * n);
    runAgainstFftw(
        state,
        [&] {
            plan.forward(x, bins);
            benchmark::DoNotOptimize(bins.memptr());
        },
        [&] { fftwf_execute(raw.forward); });
    setFlops(state, double(n));
}
BENCHMARK(BM_RealFftPlan_Forward)->Arg(16384)->Arg(65536)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RealFftPlan_Inverse(benchmark::State &state)
{
    const auto n = arma::uword(state.range(0));
    arma::arma_rng::set_seed(2);
    const Pxa::RealFftPlan plan(n);
    const arma::cx_fvec bins = plan.forward(arma::randn<arma::fvec>(n));
    arma::fvec out;
    RawFftw raw(n);
    std::memcpy(raw.bins.get(), bins.memptr(), sizeof(fftwf_complex) * (n / 2 + 1));
    runAgainstFftw(
        state,
        [&] {
            plan.inverse(bins, out);
            benchmark::DoNotOptimize(out.memptr());
        },
        [&] { raw.runInverse(); });
    setFlops(state, double(n));
}
BENCHMARK(BM_RealFftPlan_Inverse)->Arg(16384)->Arg(65536)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Armadillo's fft of the same real input (a full complex transform).
void BM_ArmadilloFft_Forward(benchmark::State &state)
{
    const auto n = arma::uword(state.range(0));
    arma::arma_rng::set_seed(1);
    const arma::fvec x = arma::randn<arma::fvec>(n);
    for (auto _ : state) {
        arma::cx_fvec bins = arma::fft(x);
        benchmark::DoNotOptimize(bins.memptr());
    }
    setFlops(state, double(n));
}
BENCHMARK(BM_ArmadilloFft_Forward)->Arg(16384)->Arg(65536)->Unit(benchmark::kMicrosecond);

// Making a plan object for a length that is already planned.
void BM_RealFftPlan_CachedConstruction(benchmark::State &state)
{
    const Pxa::RealFftPlan first(16384);
    for (auto _ : state) {
        Pxa::RealFftPlan p(16384);
        benchmark::DoNotOptimize(&p);
    }
}
BENCHMARK(BM_RealFftPlan_CachedConstruction);

} // namespace

BENCHMARK_MAIN();
