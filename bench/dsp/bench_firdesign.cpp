// The crossover FIR design of 1024 taps with a measurement to equalise, with
// and without the refinement, beside a NumPy model of the same design run in
// the same benchmark (the anchor): "numpy_us" is the model's thread time per
// design, "x_numpy" how many times faster the program's design is and
// "model_diff" the largest difference of the two designs' taps relative to the
// largest tap.
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/crossoverfirdesign.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/dsp/serialfilter.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "threadtime.h"
#include "support/pythonoracle.h"

namespace {

const double benchFs = 48000.0;

class BenchBandTarget : public Pxa::CrossoverTarget
{
public:
    BenchBandTarget()
    {
        const Pxa::SpectrumGrid g = Pxa::SpectrumGrid::forSampleRate(benchFs);
        m_chain.append(std::make_shared<Pxa::IirFilter>(500.0, 1, Pxa::IirFilter::LinkwitzRiley, 4, g));
        m_chain.append(std::make_shared<Pxa::IirFilter>(5000.0, 0, Pxa::IirFilter::LinkwitzRiley, 4, g));
    }
    std::complex<double> response(double omega) const override { return m_chain.response(omega); }
    void responseOnSteps(double angularStep, std::size_t count, std::complex<double> *out) const override
    {
        std::fill_n(out, count, std::complex<double>(1.0, 0.0));
        m_chain.multiplyByResponseOnSteps(angularStep, count, out);
    }

private:
    Pxa::SerialFilter m_chain;
};

// 80 Hz high-pass x +6 dB bell at 2 kHz x 0.3 ms on the standard grid.
arma::cx_fvec benchMeasurement()
{
    const Pxa::SpectrumGrid g = Pxa::SpectrumGrid::standard();
    const Pxa::BiquadFilter highPass(80.0, 3, 0.707, 0.0, g);
    const Pxa::BiquadFilter bell(2000.0, 4, 1.4, 6.0, g);
    arma::cx_fvec m(g.pointCount);
    for (arma::uword k = 0; k < m.n_elem; ++k) {
        const double w = double(k) * g.angularStep;
        const std::complex<double> v = highPass.response(w) * bell.response(w) * std::polar(1.0, -w * 0.0003);
        m[k] = std::complex<float>(float(v.real()), float(v.imag()));
    }
    return m;
}

Pxa::FirDesignParameters benchParameters(bool optimizer)
{
    Pxa::FirDesignParameters p;
    p.taps = 1024;
    p.targetDelay = 0.010;
    p.smoothingOctFraction = 12.0;
    p.targetSpl = 94.0;
    p.useOptimizer = optimizer;
    return p;
}

// Thread seconds per design of the NumPy model (0 when it cannot run), and
// its taps.
double numpyModelSeconds(const arma::cx_fvec &measurement, bool optimizer, arma::fvec &modelTaps)
{
    QJsonArray values;
    for (const std::complex<float> &v : measurement)
        values.append(QJsonArray{double(v.real()), double(v.imag())});
    const QJsonObject request{{"taps", 1024}, {"delay", 0.010}, {"fraction", 12.0}, {"spl", 94.0},
                              {"optimizer", optimizer}, {"repeat", optimizer ? 2 : 10}, {"measurement", values}};
    const HalcyraTest::PythonOracleOutput run =
        HalcyraTest::runPythonOracle(QStringLiteral(BENCH_DSP_DIR "/crossover_fir_model.py"),
                                     QJsonDocument(request), {}, 600000);
    if (!run.error.isEmpty()) {
        std::fprintf(stderr, "NumPy model failed: %s\n", qPrintable(run.error));
        return 0.0;
    }
    const QJsonObject out = run.json.object();
    const QJsonArray taps = out.value("taps").toArray();
    modelTaps.set_size(arma::uword(taps.size()));
    for (int i = 0; i < taps.size(); ++i)
        modelTaps[arma::uword(i)] = float(taps[i].toDouble());
    return out.value("seconds").toDouble();
}

void runDesignBenchmark(benchmark::State &state, bool optimizer)
{
    const arma::cx_fvec measurement = benchMeasurement();
    const BenchBandTarget target;
    const Pxa::FirDesignParameters p = benchParameters(optimizer);
    const Pxa::SpectrumGrid firGrid = Pxa::SpectrumGrid::withPoints(benchFs, 32769);
    double own = 0.0;
    arma::fvec lastTaps;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        Pxa::FirFilterPtr fir = Pxa::designCrossoverFir(measurement, Pxa::SpectrumGrid::standard(), p, target, firGrid);
        const double t = threadSeconds() - t0;
        benchmark::DoNotOptimize(fir->taps().memptr());
        lastTaps = fir->taps();
        own += t;
        state.SetIterationTime(t);
    }
    arma::fvec modelTaps;
    const double anchor = numpyModelSeconds(measurement, optimizer, modelTaps);
    const double perDesign = own / double(state.iterations());
    // How far the model's taps are from the program's, relative to the largest
    // tap: shows that both ran the same design.
    if (modelTaps.n_elem == lastTaps.n_elem && !lastTaps.is_empty())
        state.counters["model_diff"] = double(arma::abs(modelTaps - lastTaps).max() / arma::abs(lastTaps).max());
    state.counters["numpy_us"] = anchor * 1e6;
    state.counters["x_numpy"] = perDesign > 0.0 ? anchor / perDesign : 0.0;
}

void BM_CrossoverFir1024_WithMeasurement(benchmark::State &state)
{
    runDesignBenchmark(state, false);
}
BENCHMARK(BM_CrossoverFir1024_WithMeasurement)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CrossoverFir1024_WithMeasurementAndOptimizer(benchmark::State &state)
{
    runDesignBenchmark(state, true);
}
BENCHMARK(BM_CrossoverFir1024_WithMeasurementAndOptimizer)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
