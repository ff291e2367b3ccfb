// The beam-steering frequency sweep: the frequency chain, the reduced global
// search and its expansion, the search settings, reproducible runs (also two
// at once), the taper profile, and cancellation between and inside steps.

#include <QtConcurrent>
#include <QtTest>

#include <cmath>

#include "pxl/scenario/beamsteeringsweep.h"
#include "support/beamsweeprig.h"
#include "support/testmain.h"

namespace {

// Every sample of every beam of every channel, exactly.
std::vector<double> sweepFilterValues(const Pxl::Mom::OptimizerResult &result)
{
    std::vector<double> values;
    for (const auto &filter : result.filters) {
        for (const auto &beam : filter->beams()) {
            // The four columns are appended in this fixed order for each beam, so two results can
            // be compared position by position, and a differing number of filters, beams or
            // samples shows up as a different length.
            for (const auto *column : {&beam->logFrequencies(), &beam->gains(), &beam->delays(), &beam->phases()})
                values.insert(values.end(), column->begin(), column->end());
        }
    }
    return values;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs each as one test. The class has
// no fields, so each test builds its own parameters, flags and input and does not depend on the
// others having run.
class TestBeamsteeringSweep : public QObject
{
    Q_OBJECT

private slots:
    void defaultChain();
    void chainProblems();
    void reducedSearchAndExpansion();
    void globalSettings();
    void sweepAddsOnePointPerStep();
    void sameInputSameFilters();
    void cancelBetweenAndInsideSteps();
    void amplitudeProfileInterpolates();
};

void TestBeamsteeringSweep::defaultChain()
{
    const Pxl::Mom::OptimizerParams p;
    const Pxl::Mom::FrequencyChain chain = Pxl::Mom::frequencyChain(p);
    // M = round(1 * 15 / 1.69897) = 9, T = 15 + 9 - 2 = 22.
    QCOMPARE(chain.lowCount, 9);
    // Both lists begin at 1000 Hz, which is the starting point and not a later step. That leaves
    // 14 steps up and 8 down.
    QCOMPARE(chain.laterSteps, 22);
    QCOMPARE(int(chain.high.size()), 15);
    QCOMPARE(int(chain.low.size()), 9);
    QCOMPARE(chain.high.front(), 1000.0);
    QCOMPARE(chain.high.back(), 20000.0);
    QCOMPARE(chain.low.front(), 1000.0);
    QCOMPARE(chain.low.back(), 100.0);
    // Equal spacing in log frequency: 15 points make 14 intervals between 1000 and 20000 Hz, a
    // ratio of about 1.239 each.
    for (size_t i = 1; i < chain.high.size(); ++i)
        QVERIFY(std::abs(std::log10(chain.high[i] / chain.high[i - 1]) - std::log10(20.0) / 14.0) < 1e-12);
    // The low list descends, so the ratio is taken the other way round. Nine points over one
    // decade give 8 intervals.
    for (size_t i = 1; i < chain.low.size(); ++i)
        QVERIFY(std::abs(std::log10(chain.low[i - 1] / chain.low[i]) - 1.0 / 8.0) < 1e-12);
}

void TestBeamsteeringSweep::chainProblems()
{
    Pxl::Mom::OptimizerParams p;
    // An empty string means the chain can be built; otherwise the string describes the problem.
    QVERIFY(Pxl::Mom::frequencyChainProblem(p).isEmpty());
    p.nFreqNodes = 0;
    QVERIFY(!Pxl::Mom::frequencyChainProblem(p).isEmpty());
    // The node count is made valid again, so that only the frequency limit can cause the next
    // problem.
    p.nFreqNodes = 3;
    p.notBelowFreq = 800.0; // M = round(0.097 * 3 / 1.7) = 0
    QVERIFY(!Pxl::Mom::frequencyChainProblem(p).isEmpty());
}

void TestBeamsteeringSweep::reducedSearchAndExpansion()
{
    Pxl::Mom::OptimizerParams full;
    full.nBeams = 2;
    full.order = 4;
    full.allowGauss = true;
    full.goReduced = true;
    full.localRefine = true;
    const Pxl::Mom::OptimizerParams working = Pxl::Mom::workingParams(full);
    QCOMPARE(working.order, 2);
    QVERIFY(!working.allowGauss);
    QVERIFY(working.fixedGauss);
    // Working: beam blocks of 2, then amplitude and phase of beam 1.
    const arma::vec reduced{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    const arma::vec x = Pxl::Mom::expandToFullLayout(reduced, working, full);
    // A full block has six values per beam: four for the order and two more for allowGauss. Each
    // reduced pair fills the first two, the unsearched orders become 0, and the last two take the
    // fixed 0 and -1. The trailing 0.5 and 0.6 move from index 4 and 5 to 12 and 13.
    const arma::vec expected{0.1, 0.2, 0.0, 0.0, 0.0, -1.0, 0.3, 0.4, 0.0, 0.0, 0.0, -1.0, 0.5, 0.6};
    QCOMPARE(x.n_elem, expected.n_elem);
    // A tolerance of 0 demands exact equality, since expansion should only copy values and insert
    // constants.
    QVERIFY(arma::approx_equal(x, expected, "absdiff", 0.0));

    // Without localRefine the search runs on the full set.
    full.localRefine = false;
    QCOMPARE(Pxl::Mom::workingParams(full).order, 4);
    QVERIFY(Pxl::Mom::workingParams(full).allowGauss);
}

void TestBeamsteeringSweep::globalSettings()
{
    Pxl::Mom::OptimizerParams p;
    p.allowGauss = true;
    p.deInitBounds = 0.125;
    const Pxa::OptimizerSettings de = Pxl::Mom::globalSearchSettings(p);
    QCOMPARE(de.randomSeed, 333u);
    QCOMPARE(de.dePopulation, 300u);
    QCOMPARE(de.deGenerations, 200u);
    QCOMPARE(de.deCheckInterval, 10);
    QCOMPARE(de.deMutation, 2);
    QCOMPARE(de.tolerance, 0.02);
    // One beam gives a single block of six. The first five bounds are plus and minus deInitBounds,
    // while the last has its own range, which contains the fixed value -1 used by the reduced
    // search.
    const arma::vec lower{-0.125, -0.125, -0.125, -0.125, -0.125, -1.25};
    const arma::vec upper{0.125, 0.125, 0.125, 0.125, 0.125, 0.0};
    QVERIFY(arma::approx_equal(de.deInitLower, lower, "absdiff", 1e-15));
    QVERIFY(arma::approx_equal(de.deInitUpper, upper, "absdiff", 1e-15));
    // Strategy 1 is read through the pso fields. With two beams the blocks fill indices 0 to 11,
    // which puts the pair for beam 1 at 12 and 13.
    p.goStrategy = 1;
    p.nBeams = 2;
    const Pxa::OptimizerSettings pso = Pxl::Mom::globalSearchSettings(p);
    QCOMPARE(pso.psoPopulation, 300u);
    QCOMPARE(pso.psoGenerations, 2000u);
    QCOMPARE(pso.psoCheckInterval, 200);
    QCOMPARE(pso.psoInertia, 0.74);
    QCOMPARE(pso.tolerance, 0.01);
    // Amplitude and phase of beam 1 stay at -1 .. 1.
    QCOMPARE(pso.psoInitLower(12), -1.0);
    QCOMPARE(pso.psoInitUpper(13), 1.0);
}

void TestBeamsteeringSweep::sweepAddsOnePointPerStep()
{
    Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    input.params.nFreqNodes = 4;
    input.params.notBelowFreq = 200.0; // M = round(0.699 * 4 / 1.699) = 2, T = 4
    input.params.allowGauss = true;
    input.params.goReduced = true;
    input.params.use1kHzAsTarget = true; // as the dialog always sets it
    auto progress = std::make_shared<std::atomic<double>>(0.0);
    Pxl::Mom::MultiFreqOptimizer sweep(input, std::make_shared<std::atomic<int>>(0), progress);
    QVector<double> progressAtStart;
    // The hook runs before a step does its work, so each recorded value shows the progress of the
    // steps already finished.
    sweep.stepStarting = [&](int) { progressAtStart.push_back(progress->load()); };
    const Pxl::Mom::OptimizerResult result = sweep();
    // 1000 Hz, three more up, one down.
    QCOMPARE(int(result.scores.size()), 5);
    QCOMPARE(result.scores.front().frequency, 200.0);
    QCOMPARE(result.scores.back().frequency, 20000.0);
    // The sweep goes up from 1000 Hz and then down, yet the scores must come out ascending. The
    // strict comparison also rules out a second entry for 1000 Hz.
    for (size_t i = 1; i < result.scores.size(); ++i)
        QVERIFY(result.scores[i - 1].frequency < result.scores[i].frequency);
    QCOMPARE(progressAtStart.size(), 4);
    // The part before the first later step counts for 0.3, and the four steps share the other 0.7:
    // 0.3, 0.475, 0.65, 0.825.
    for (int s = 0; s < 4; ++s)
        QVERIFY(std::abs(progressAtStart[s] - (0.3 + s * 0.7 / 4)) < 1e-12);
    QVERIFY(std::abs(progress->load() - 1.0) < 1e-12);
    QCOMPARE(int(result.filters.size()), 8);
    for (const auto &filter : result.filters) {
        QCOMPARE(int(filter->beams().size()), 1);
        QCOMPARE(int(filter->beams().front()->gains().size()), 5);
    }
    QVERIFY(result.globalValue < std::numeric_limits<double>::max());
    QCOMPARE(int(result.amplitudeProfile.keys().size()), 5);
    // The taper widths are e^-s of the refined log-widths, finite here.
    for (double w : result.amplitudeProfile.widths())
        QVERIFY(std::isfinite(w) && w > 0.0);
}

void TestBeamsteeringSweep::sameInputSameFilters()
{
    const Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    auto runOnce = [input]() {
        Pxl::Mom::OptimizerInput own = input;
        // The array is reached through a pointer, so copying the input alone would leave the runs
        // sharing one array. The clone gives each run its own, which matters once two run at the
        // same time.
        own.array = input.array->clone();
        return Pxl::Mom::MultiFreqOptimizer(own, std::make_shared<std::atomic<int>>(0),
                                            std::make_shared<std::atomic<double>>(0.0))();
    };
    const std::vector<double> first = sweepFilterValues(runOnce());
    QVERIFY(!first.empty());
    // Compared without a tolerance: a repeated run must give the same doubles.
    QVERIFY(first == sweepFilterValues(runOnce()));
    // Two at once on pool threads.
    QFuture<Pxl::Mom::OptimizerResult> a = QtConcurrent::run(runOnce);
    QFuture<Pxl::Mom::OptimizerResult> b = QtConcurrent::run(runOnce);
    // Both runs are started before either result is awaited, so they can overlap; result() blocks
    // until its run is done.
    QVERIFY(sweepFilterValues(a.result()) == first);
    QVERIFY(sweepFilterValues(b.result()) == first);
}

void TestBeamsteeringSweep::cancelBetweenAndInsideSteps()
{
    Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    input.params.nFreqNodes = 8; // 7 steps up, then down
    input.params.notBelowFreq = 300.0;
    auto cancel = std::make_shared<std::atomic<int>>(0);
    auto progress = std::make_shared<std::atomic<double>>(0.0);
    const int steps = Pxl::Mom::frequencyChain(input.params).laterSteps;
    Pxl::Mom::MultiFreqOptimizer sweep(input, cancel, progress);
    int lastStarted = 0;
    sweep.stepStarting = [&](int step) {
        lastStarted = step;
        // The flag is set after step 5 is announced but before its work, so cancellation can take
        // effect inside that step or just after it.
        if (step == 5)
            cancel->store(1);
    };
    bool thrown = false;
    Pxl::Mom::OptimizerResult result;
    try {
        result = sweep();
    } catch (const Pxl::Mom::OptimizationCancelled &) {
        thrown = true;
    }
    // The 5th step is the last to start; its own frequency at most.
    QCOMPARE(lastStarted, 5);
    // Both outcomes are accepted. If the sweep returns normally, it holds the 1000 Hz point plus
    // five steps; if it throws, result was never assigned and there is nothing to count.
    if (!thrown)
        QCOMPARE(int(result.scores.size()), 6);
    QVERIFY(progress->load() <= 0.3 + 5 * 0.7 / steps + 1e-12);

    // A search that takes many evaluations stops inside its step.
    Pxl::Mom::OptimizerInput big = HalcyraTest::smallBeamInput();
    big.params.population = 200;
    // The flag is already set before the sweep begins, so here the exception is the only accepted
    // outcome.
    auto stop = std::make_shared<std::atomic<int>>(1);
    QVERIFY_EXCEPTION_THROWN(
        Pxl::Mom::MultiFreqOptimizer(big, stop, std::make_shared<std::atomic<double>>(0.0))(),
        Pxl::Mom::OptimizationCancelled);
}

void TestBeamsteeringSweep::amplitudeProfileInterpolates()
{
    Pxl::Mom::AmplitudeProfile profile;
    // Recorded in descending order on purpose of the check: lookups must work whatever the order
    // of recording. The arguments are frequency, width and centre.
    profile.record(2000.0, 4.0, 0.5);
    profile.record(1000.0, 2.0, 0.0);
    QCOMPARE(profile(1000.0).width, 2.0);
    // Halfway in ln(2 pi f).
    const double mid = std::sqrt(1000.0 * 2000.0);
    QVERIFY(std::abs(profile(mid).width - 3.0) < 1e-12);
    QVERIFY(std::abs(profile(mid).centre - 0.25) < 1e-12);
    // Outside the recorded range the profile gives NaN instead of holding the end value or
    // extrapolating.
    QVERIFY(std::isnan(profile(999.0).width));
    QVERIFY(std::isnan(profile(2001.0).centre));
}

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file, and
// its meta-object code has to be compiled where the class is visible.
HALCYRA_TEST_MAIN(TestBeamsteeringSweep)
#include "tst_beamsteeringsweep.moc"
