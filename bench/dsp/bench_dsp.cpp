// Filter-chain evaluation on the simulation grid and real FFTs through the plan
// interface, beside Armadillo's built-in FFT of the same input.
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/realfftplan.h"
#include "pxa/dsp/serialfilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

void BM_RealFftPlan_Forward(benchmark::State &state)
{
    const auto n = arma::uword(state.range(0));
    arma::arma_rng::set_seed(1);
    const arma::fvec x = arma::randn<arma::fvec>(n);
    const Pxa::RealFftPlan plan(n);
    arma::cx_fvec bins;
    for (auto _ : state) {
        plan.forward(x, bins);
        benchmark::DoNotOptimize(bins.memptr());
    }
    setFlops(state, double(n));
}
BENCHMARK(BM_RealFftPlan_Forward)->Arg(16384)->Arg(65536)->Unit(benchmark::kMicrosecond);

void BM_RealFftPlan_Inverse(benchmark::State &state)
{
    const auto n = arma::uword(state.range(0));
    arma::arma_rng::set_seed(2);
    const Pxa::RealFftPlan plan(n);
    const arma::cx_fvec bins = plan.forward(arma::randn<arma::fvec>(n));
    arma::fvec out;
    for (auto _ : state) {
        plan.inverse(bins, out);
        benchmark::DoNotOptimize(out.memptr());
    }
    setFlops(state, double(n));
}
BENCHMARK(BM_RealFftPlan_Inverse)->Arg(16384)->Arg(65536)->Unit(benchmark::kMicrosecond);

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
