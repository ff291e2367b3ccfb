// The minimisers and the auto-EQ objective against SciPy programs of the same
// computations, run in the same process start (the anchors, "scipy_us" and
// "x_scipy" counters; both sides timed in CPU time).
#include "pxa/optim/differentialevolution.h"
#include "pxl/autoeq/autoeqoptimizer.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

#include "threadtime.h"
#include "support/pythonoracle.h"

namespace {

// Runs one SciPy anchor; its CPU time per evaluation in µs (0 when SciPy
// could not run: the ratio is then missing, the benchmark still runs).
double scipyMicroseconds(const QStringList &arguments)
{
    const HalcyraTest::PythonOracleOutput run =
        HalcyraTest::runPythonOracle(QStringLiteral(BENCH_OPTIM_DIR "/scipy_anchors.py"),
                                     QJsonDocument(), arguments, 600000);
    if (!run.error.isEmpty())
        return 0.0;
    return run.json.object()["us_per_evaluation"].toDouble();
}

void setAnchor(benchmark::State &state, double ownMicroseconds, double scipyUs)
{
    if (scipyUs <= 0.0)
        return;
    state.counters["scipy_us"] = scipyUs;
    state.counters["x_scipy"] = scipyUs / ownMicroseconds;
}

double rastrigin(const arma::vec &x)
{
    double s = 10.0 * double(x.n_elem);
    for (double v : x)
        s += v * v - 10.0 * std::cos(2.0 * M_PI * v);
    return s;
}

// One evaluation of the auto-EQ's objective with five filters: five biquads
// designed from their parameters and the chain rated at the 481 rating
// frequencies against the model curve.
void BM_AutoEqObjective5Filters(benchmark::State &state)
{
    const Pxa::SpectrumGrid grid = Pxa::SpectrumGrid::standard();
    QVector<double> model(int(grid.pointCount));
    for (int i = 0; i < model.size(); ++i)
        model[i] = std::pow(10.0, 3.0 * std::sin(std::log(grid.frequencyAt(uint32_t(i)) + 1.0)) / 20.0);
    const Pxl::AutoEqOptimizer optimizer(5, model, grid);
    const int kinds[5] = {Pxa::HighPass12, Pxa::Bell, Pxa::HighShelf12, Pxa::LowShelf12, Pxa::Bell};
    const double parameters[5][3] = {{std::log(60.0), 0.7, 0.0}, {std::log(300.0), 2.0, -6.0},
                                     {std::log(6000.0), 0.7, 4.0}, {std::log(150.0), 1.2, -3.5},
                                     {std::log(2500.0), 3.0, 2.0}};
    double seconds = 0.0;
    int64_t evaluations = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        Pxl::BiquadFilterList list;
        for (int i = 0; i < 5; ++i) {
            double p[3] = {parameters[i][0] + 1e-9 * double(evaluations), parameters[i][1], parameters[i][2]};
            list.push_back(Pxl::AutoEqOptimizer::filterFromParameters(kinds[i], p));
        }
        benchmark::DoNotOptimize(optimizer.rate(list));
        seconds += threadSeconds() - start;
        ++evaluations;
    }
    const double own = seconds / double(evaluations) * 1e6;
    state.counters["evaluations_per_s"] = 1e6 / own;
    setAnchor(state, own, scipyMicroseconds({QStringLiteral("autoeq"), QStringLiteral(AUTOEQ_REFERENCE_DIR)}));
}
BENCHMARK(BM_AutoEqObjective5Filters)->Unit(benchmark::kMicrosecond);

// Differential evolution on the 30-dimensional Rastrigin function in
// [-5.12, 5.12]^30, population 300, 200 generations (the check never fires):
// CPU time per objective evaluation, the objective included.
void BM_DifferentialEvolutionRastrigin30(benchmark::State &state)
{
    const arma::uword n = 30;
    double seconds = 0.0;
    int64_t evaluations = 0;
    for (auto _ : state) {
        Pxa::OptimizerSettings s;
        s.bounded = true;
        s.lowerBounds = arma::vec(n, arma::fill::value(-5.12));
        s.upperBounds = arma::vec(n, arma::fill::value(5.12));
        s.deInitLower = s.lowerBounds;
        s.deInitUpper = s.upperBounds;
        s.dePopulation = 300;
        s.deGenerations = 199; // runs deGenerations + 1 generations
        s.deCheckInterval = 100000;
        s.tolerance = 1e-300;
        int64_t calls = 0;
        const Pxa::PopulationObjective f = [&calls](const arma::vec &x, arma::vec *, void *) {
            ++calls;
            return rastrigin(x);
        };
        arma::vec x(n, arma::fill::zeros);
        const double start = threadSeconds();
        Pxa::differentialEvolution(x, f, nullptr, &s);
        seconds += threadSeconds() - start;
        evaluations += calls;
        state.counters["best"] = s.resultValue;
    }
    const double own = seconds / double(evaluations) * 1e6;
    state.counters["us_per_evaluation"] = own;
    setAnchor(state, own, scipyMicroseconds({QStringLiteral("de")}));
}
BENCHMARK(BM_DifferentialEvolutionRastrigin30)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
