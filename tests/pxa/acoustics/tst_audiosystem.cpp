// The acoustic system graph: the upstream walk, coherent and incoherent sums,
// levels and their floor, limiting levels, and the precomputed list and band
// forms with the SPL map against direct evaluation.
#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/measuredradiator.h"
#include "pxa/acoustics/radiatormeasurementdat.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/precomputedaudiosystem.h"
#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/acoustics/splmap.h"
#include "pxa/core/exception.h"
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/excitationspectrumfilter.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/serialfilter.h"
#include "support/measurementfiles.h"
#include "support/testmain.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

using namespace Pxa;
using cd = std::complex<double>;

namespace {

// A speaker of one composite holding one piston of 10 cm radius.
AudioSystem::Speaker onePistonSpeaker(std::optional<double> ratedV2 = std::nullopt)
{
    auto composite = std::make_shared<CompositeRadiator>();
    composite->addRadiator(std::make_unique<PistonRadiator>(0.1));
    composite->setRatedVoltageSquared(ratedV2);
    return AudioSystem::Speaker({composite});
}

FilterPtr gainFilter(double g)
{
    return std::make_shared<GainDelayPhaseFilter>(0.0, g, 0.0);
}

// A DSP with one input and one output (input filter gain 1, output filter
// gain 0.5, the input routed to the output).
AudioSystem::DSP oneChannelDsp(double outputGain = 0.5)
{
    AudioSystem::DSP dsp;
    dsp.internal().inputFilters = {gainFilter(1.0)};
    dsp.internal().outputFilters = {gainFilter(outputGain)};
    dsp.internal().routing = {{0}};
    dsp.internal().limiters = {{}};
    return dsp;
}

// A DSP mixing two inputs (input filter gains a and b) into one output
// (output filter gain out).
AudioSystem::DSP mixingDsp(double a, double b, double out)
{
    AudioSystem::DSP dsp;
    dsp.internal().inputFilters = {gainFilter(a), gainFilter(b)};
    dsp.internal().outputFilters = {gainFilter(out)};
    dsp.internal().routing = {{0, 1}};
    dsp.internal().limiters = {{}};
    return dsp;
}

// What the call throws as an inconsistency; empty when it throws none.
QString inconsistencyText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AudioSystemInconsistency &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

double systemPower(const AudioSystem &system, double omega, const Point &p)
{
    return system.powerSpectrumAt({omega}, p)[0];
}

enum EdgeCase {
    EmptyChainIsRadiator,
    FirstConnectionWins,
    InPhaseBelowThreshold,
    InPhaseAtThreshold,
    InPhaseAboveThreshold,
    UnitGainAddsNoFilter,
    HalfGainAddsGainFilter,
    SilentPointFloor,
    LimitedBySpeakerPower,
    LimitedByBandLimiter,
    LimitedByDspInput,
    EmptyInputLevelsNeverLimit,
};

// The ways a limiter's band filter or the grid of its power can change.
enum class LimiterChange {
    None,
    AnotherFilter,
    SameFilterAgain,
    OtherSampleRate,
    OtherPointCount,
    SamePointsOtherDelay,
    CopyChanged,
    AssignedFromOther,
    Threshold,
    LimitersReplaced,
};

// The speaker's rating, band limit and input level of the limiting cases: with
// no excitation spectrum the chain's squared magnitude over the 8193 grid
// points is 8193 x 0.25 (output gain 0.5), so the speaker allows 20 dB, the
// limiter 15 dB and the input 12 dB.
constexpr double kChainEnergy = 8193 * 0.25;

// Three speakers of two composites of two measured members each (one
// member filtered, the second composite mirrored and filtered), on one
// measurement of the given symmetry; placed elsewhere by `moved` (the
// speakers shifted and turned, the second composites tilted further).
AudioSystem measuredTestSystem(bool air, double coherentHz, int symmetry, double moved = 0.0)
{
    const MeasurementSymmetry kind = MeasurementSymmetry(symmetry);
    const AzimuthRange range = AzimuthRange::of(kind);
    const std::string bytes = HalcyraTest::datFileBytes(
        range, 15, 10, 8,
        [](int a, int h, int b) { return 0.5f + 1.0f / (1.0f + 0.02f * float(h)) + 0.001f * float(a) + 0.03f * float(b); },
        [](int a, int h, int b) { return 0.01f * float(h) - 0.002f * float(a) + 0.4f * float(b); });
    const auto measurement = std::make_shared<RadiatorMeasurementDat>(
        kind, std::make_unique<std::istringstream>(bytes), 15, 10, 2.0, FractionalOctaveBands(8, -12, 3), 1e-4);
    AudioSystem system;
    system.environment()->airAbsorption = air;
    system.environment()->setHumidity(40.0);
    system.setCoherentThreshold(2.0 * M_PI * coherentHz);
    for (int k = 0; k < 3; ++k) {
        std::vector<CompositeRadiatorPtr> composites;
        for (int c = 0; c < 2; ++c) {
            auto composite = std::make_shared<CompositeRadiator>();
            for (int m = 0; m < 2; ++m) {
                auto member = std::make_unique<MeasuredRadiator>(measurement);
                member->setPlacement(Placement(0.2 * m, -0.1 * m, 0.05 * c, {0.0, 0.1 * m, 0.3 * m}, c == 1));
                if (m == 1)
                    member->setFilter(std::make_shared<BiquadFilter>(3000.0, 8, 0.7, 4.0));
                composite->addRadiator(std::move(member));
            }
            composite->setPlacement(Placement(-0.1 * c - 0.2 * moved * c, 0.0, 0.0, {0.0, 0.0, -0.4 * c}, false));
            composite->setGainDb(-2.0 * c + k);
            if (c == 1)
                composite->setFilter(std::make_shared<GainDelayPhaseFilter>(1e-3 * k, 0.8, 0.2));
            composites.push_back(composite);
        }
        AudioSystem::Speaker speaker(composites);
        speaker.setPosition({moved * (k + 1), 1.5 * k - moved, 2.0 + 0.1 * moved});
        speaker.setAzimuth(0.3 * k + moved);
        const AudioSystem::DSP dsp = oneChannelDsp(0.5 + 0.1 * k);
        dsp.internal().outputFilters[0] = std::make_shared<BiquadFilter>(120.0, 4, 0.7, 0.0);
        system.addSpeaker(speaker);
        system.addDsp(dsp);
        system.connect(dsp.output(0), speaker.input(0));
        system.connect(dsp.output(0), speaker.input(1));
    }
    return system;
}

} // namespace

Q_DECLARE_METATYPE(EdgeCase)

class TestAudioSystem : public QObject
{
    Q_OBJECT

private slots:
    void edgeCases_data()
    {
        QTest::addColumn<EdgeCase>("edge");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("one radiator, no connections: pressure = radiator pressure") << EmptyChainIsRadiator << 0.0 << 0.0;
        QTest::newRow("second connection to an input is ignored") << FirstConnectionWins << 0.5 << 1e-15;
        QTest::newRow("two speakers in phase below the threshold: x4") << InPhaseBelowThreshold << 4.0 << 1e-14;
        QTest::newRow("two speakers in phase at the threshold: x4") << InPhaseAtThreshold << 4.0 << 1e-14;
        QTest::newRow("two speakers in phase above the threshold: x2") << InPhaseAboveThreshold << 2.0 << 1e-14;
        QTest::newRow("speaker gain 1 adds no filter") << UnitGainAddsNoFilter << 0.0 << 0.0;
        QTest::newRow("speaker gain 0.5 adds one gain filter") << HalfGainAddsGainFilter << 0.5 << 1e-15;
        QTest::newRow("silent point: about -3076.5 dB") << SilentPointFloor << 10.0 * std::log10(2.2250738585072014e-308) << 0.0;
        QTest::newRow("limited by speaker power") << LimitedBySpeakerPower << 20.0 << 1e-9;
        QTest::newRow("limited by a band limiter") << LimitedByBandLimiter << 15.0 << 1e-4;
        QTest::newRow("limited by a DSP input") << LimitedByDspInput << 12.0 << 1e-9;
        QTest::newRow("empty input levels never limit") << EmptyInputLevelsNeverLimit << 20.0 << 1e-9;
    }

    void edgeCases()
    {
        QFETCH(EdgeCase, edge);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        AudioSystem system;
        const Point p{4.0, 1.0, 0.5};
        const double threshold = system.coherentThreshold();
        double measured = std::numeric_limits<double>::quiet_NaN();
        AudioSystem::LimitingLevel::LimitedBy wantBy = AudioSystem::LimitingLevel::SpeakerPower;
        AudioSystem::LimitingLevel::LimitedBy gotBy = AudioSystem::LimitingLevel::SpeakerPower;
        switch (edge) {
        case EmptyChainIsRadiator: {
            const AudioSystem::Speaker s = onePistonSpeaker();
            system.addSpeaker(s);
            const std::vector<double> w{300.0, 9000.0};
            const auto direct = system.speakerPressure(w, p, s, true);
            const auto radiator = system.radiatorResponseAt(w, p, s.input(0));
            measured = std::max(std::abs(direct[0] - radiator[0]), std::abs(direct[1] - radiator[1]));
            QCOMPARE(int(system.chainFilter(s.input(0), true)->filters().size()), 1);
            break;
        }
        case FirstConnectionWins: {
            const AudioSystem::Speaker s = onePistonSpeaker();
            const AudioSystem::DSP first = oneChannelDsp(0.5), second = oneChannelDsp(0.25);
            system.addSpeaker(s);
            system.addDsp(first);
            system.addDsp(second);
            system.connect(first.output(0), s.input(0));
            system.connect(second.output(0), s.input(0));
            QCOMPARE(int(system.connections().size()), 1);
            QCOMPARE(int(system.inputsConnectedTo(second.output(0)).size()), 0);
            measured = std::abs(system.chainFilter(s.input(0), false)->response(1000.0));
            break;
        }
        case InPhaseBelowThreshold:
        case InPhaseAtThreshold:
        case InPhaseAboveThreshold: {
            const double w = edge == InPhaseBelowThreshold ? 0.5 * threshold
                             : edge == InPhaseAtThreshold  ? threshold
                                                           : 1.5 * threshold;
            system.addSpeaker(onePistonSpeaker());
            const double one = systemPower(system, w, p);
            system.addSpeaker(onePistonSpeaker());
            measured = systemPower(system, w, p) / one;
            break;
        }
        case UnitGainAddsNoFilter:
        case HalfGainAddsGainFilter: {
            AudioSystem::Speaker s = onePistonSpeaker();
            system.addSpeaker(s);
            if (edge == HalfGainAddsGainFilter)
                s.setGainDb(20.0 * std::log10(0.5));
            const auto chain = system.chainFilter(s.input(0), false);
            if (edge == UnitGainAddsNoFilter) {
                measured = double(chain->filters().size());
            } else {
                QCOMPARE(int(chain->filters().size()), 1);
                QVERIFY(dynamic_cast<const GainDelayPhaseFilter *>(chain->filters()[0].get()));
                measured = std::abs(chain->response(500.0));
            }
            break;
        }
        case SilentPointFloor: {
            AudioSystem::Speaker s = onePistonSpeaker();
            s.setPosition(p);
            system.addSpeaker(s);
            // At the speaker's own position the piston is silent.
            measured = system.splAt({200.0, 2000.0}, p);
            QCOMPARE(system.splAt({2000.0}, {1, 1, 1}), measured);
            break;
        }
        case LimitedBySpeakerPower:
        case LimitedByBandLimiter:
        case LimitedByDspInput:
        case EmptyInputLevelsNeverLimit: {
            const AudioSystem::Speaker s = onePistonSpeaker(kChainEnergy * 100.0);
            const AudioSystem::DSP dsp = oneChannelDsp(0.5);
            if (edge == LimitedByBandLimiter)
                dsp.internal().limiters = {{BandLimiter{false, 2048.25 * std::pow(10.0, 1.5), gainFilter(1.0)}}};
            if (edge == LimitedByDspInput)
                dsp.internal().inputMaxLevels = {10.0 * std::log10(8193.0) + 12.0};
            if (edge == EmptyInputLevelsNeverLimit)
                dsp.internal().inputMaxLevels = {};
            system.addSpeaker(s);
            system.addDsp(dsp);
            system.connect(dsp.output(0), s.input(0));
            const AudioSystem::LimitingLevel level = system.limitingLevel(s.input(0));
            measured = level.level;
            gotBy = level.limitedBy;
            wantBy = edge == LimitedByBandLimiter ? AudioSystem::LimitingLevel::BandLimiter
                     : edge == LimitedByDspInput  ? AudioSystem::LimitingLevel::DspInput
                                                  : AudioSystem::LimitingLevel::SpeakerPower;
            break;
        }
        }
        QVERIFY2(std::abs(measured - expected) <= tolerance,
                 qPrintable(QStringLiteral("%1 vs %2").arg(measured, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        QCOMPARE(gotBy, wantBy);
    }

    // A limiter keeps its band filter's power on the grid; after each way
    // that a limiter's filter or grid can change, the limiting level and the
    // power equal those of a limiter made afresh of the same values, to the
    // bit, and what nothing changed is not computed again.
    void bandLimiterPowerFollowsEveryChange_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("computations");
        QTest::newRow("nothing changed: kept") << int(LimiterChange::None) << 1;
        QTest::newRow("another filter assigned") << int(LimiterChange::AnotherFilter) << 2;
        QTest::newRow("the same filter assigned again: kept") << int(LimiterChange::SameFilterAgain) << 1;
        QTest::newRow("a grid of another sample rate") << int(LimiterChange::OtherSampleRate) << 2;
        QTest::newRow("a grid of other points") << int(LimiterChange::OtherPointCount) << 2;
        QTest::newRow("a grid of the same points (only its delay differs): kept")
            << int(LimiterChange::SamePointsOtherDelay) << 1;
        QTest::newRow("a copy given another filter, the original asked") << int(LimiterChange::CopyChanged) << 1;
        QTest::newRow("copied from a limiter of another filter") << int(LimiterChange::AssignedFromOther) << 1;
        QTest::newRow("threshold changed: kept") << int(LimiterChange::Threshold) << 1;
        // The vector assigns the new limiter over the old one: its count goes on.
        QTest::newRow("the output's limiters replaced") << int(LimiterChange::LimitersReplaced) << 2;
    }

    void bandLimiterPowerFollowsEveryChange()
    {
        QFETCH(int, change);
        QFETCH(int, computations);
        const auto peak = [](double hz, double db) { return std::make_shared<BiquadFilter>(hz, 8, 0.7, db); };
        const FilterPtr first = peak(3000.0, 4.0);
        const FilterPtr second = peak(500.0, -6.0);
        const double threshold = 2048.25 * std::pow(10.0, 1.5);
        // A system whose one output is limited by the limiter: its level,
        // the limiter asked first as the model's levels ask it.
        const AudioSystem::Speaker s = onePistonSpeaker(kChainEnergy * 1e6);
        const AudioSystem::DSP dsp = oneChannelDsp(0.5);
        dsp.internal().limiters = {{BandLimiter{true, threshold, first}}};
        AudioSystem system;
        system.addSpeaker(s);
        system.addDsp(dsp);
        system.connect(dsp.output(0), s.input(0));
        const AudioSystem::LimitingLevel before = system.limitingLevel(s.input(0));
        QCOMPARE(before.limitedBy, AudioSystem::LimitingLevel::BandLimiter);
        BandLimiter &limiter = dsp.internal().limiters[0][0];
        FrequencyGrid grid = FrequencyGrid::standard();
        // The limiter whose level and power are asked after the change.
        const BandLimiter *asked = &limiter;
        BandLimiter copy;
        switch (LimiterChange(change)) {
        case LimiterChange::None:
            break;
        case LimiterChange::AnotherFilter:
            limiter.bandFilter = second;
            break;
        case LimiterChange::SameFilterAgain:
            limiter.bandFilter = first;
            break;
        case LimiterChange::OtherSampleRate:
            grid = FrequencyGrid::forSampleRate(44100.0);
            break;
        case LimiterChange::OtherPointCount:
            grid = FrequencyGrid::withPoints(48000.0, 4097);
            break;
        case LimiterChange::SamePointsOtherDelay:
            grid.delayMs = 3.0;
            break;
        case LimiterChange::CopyChanged: {
            copy = limiter;
            copy.bandFilter = second;
            const BandLimiter copyAfresh{true, threshold, second};
            QCOMPARE(*copy.bandPowerOn(grid), *copyAfresh.bandPowerOn(grid));
            break;
        }
        case LimiterChange::AssignedFromOther: {
            BandLimiter other{true, threshold, second};
            other.bandPowerOn(grid);
            limiter = other;
            break;
        }
        case LimiterChange::Threshold:
            limiter.thresholdV2 = threshold * 2.0;
            break;
        case LimiterChange::LimitersReplaced:
            dsp.internal().limiters = {{BandLimiter{true, threshold, second}}};
            asked = &dsp.internal().limiters[0][0];
            break;
        }
        // The level after the change against a system made afresh of the
        // same values, then the power on the grid against a fresh limiter's.
        const BandLimiter fresh{asked->active, asked->thresholdV2, asked->bandFilter};
        const AudioSystem::DSP freshDsp = oneChannelDsp(0.5);
        freshDsp.internal().limiters = {{BandLimiter{fresh.active, fresh.thresholdV2, fresh.bandFilter}}};
        AudioSystem freshSystem;
        freshSystem.addSpeaker(s);
        freshSystem.addDsp(freshDsp);
        freshSystem.connect(freshDsp.output(0), s.input(0));
        const double after = system.limitingLevel(s.input(0)).level;
        QCOMPARE(after, freshSystem.limitingLevel(s.input(0)).level);
        QCOMPARE(*asked->bandPowerOn(grid), *fresh.bandPowerOn(grid));
        if (change == int(LimiterChange::None) || change == int(LimiterChange::SameFilterAgain))
            QCOMPARE(after, before.level);
        else if (change == int(LimiterChange::AnotherFilter) || change == int(LimiterChange::Threshold))
            QVERIFY(after != before.level);
        QCOMPARE(asked->keptPower.computations(), computations);
    }

    // Asked from several threads at once, a limiter computes its power once
    // and every thread gets the same numbers.
    void bandLimiterPowerAskedAtOnce()
    {
        const BandLimiter limiter{true, 1.0, std::make_shared<BiquadFilter>(3000.0, 8, 0.7, 4.0)};
        const BandLimiter fresh{true, 1.0, limiter.bandFilter};
        const std::vector<float> want = *fresh.bandPowerOn(FrequencyGrid::standard());
        std::vector<std::vector<float>> got(4);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < got.size(); ++t)
            threads.emplace_back([&, t] { got[t] = *limiter.bandPowerOn(FrequencyGrid::standard()); });
        for (std::thread &thread : threads)
            thread.join();
        for (const std::vector<float> &power : got)
            QCOMPARE(power, want);
        QCOMPARE(limiter.keptPower.computations(), 1);
    }

    // Errors of the graph carry the prefix directly followed by the detail.
    void inconsistencies()
    {
        AudioSystem system;
        const AudioSystem::Speaker rated = onePistonSpeaker();
        system.addSpeaker(rated);
        const auto text = &inconsistencyText;
        QCOMPARE(text([&] { system.limitingLevel(rated.input(0)); }),
                 QStringLiteral("AudioSystemInconsistency:Speaker power undefined"));
        const AudioSystem::Speaker stranger = onePistonSpeaker();
        QCOMPARE(text([&] { system.chainFilter(stranger.input(0), false); }),
                 QStringLiteral("AudioSystemInconsistency:Input doesn't belong to speaker"));
        const AudioSystem::DSP missing = oneChannelDsp();
        system.connect(missing.output(0), rated.input(0));
        QCOMPARE(text([&] { system.chainFilter(rated.input(0), false); }),
                 QStringLiteral("AudioSystemInconsistency:Broken Output Connection"));
        SerialFilter chain;
        QCOMPARE(text([&] { system.dspInputHeadroom(missing.input(0), chain); }),
                 QStringLiteral("AudioSystemInconsistency:Input doesn't belong to DSP"));
        // An output index beyond the DSP's lists is out of range.
        AudioSystem other;
        const AudioSystem::DSP dsp = oneChannelDsp();
        const AudioSystem::Speaker s = onePistonSpeaker();
        other.addDsp(dsp);
        other.addSpeaker(s);
        other.connect(dsp.output(3), s.input(0));
        QVERIFY_EXCEPTION_THROWN(other.chainFilter(s.input(0), false), std::out_of_range);
    }

    // A DSP output fed back into its own input, directly or through a second
    // DSP, is an inconsistency of the walk and of the loop check, not an
    // endless recursion; a diamond (one output feeding two paths) is no loop.
    void routingLoops_data()
    {
        QTest::addColumn<int>("dspsInLoop");
        QTest::newRow("self-loop") << 1;
        QTest::newRow("two-DSP loop") << 2;
        QTest::newRow("three-DSP loop") << 3;
    }

    void routingLoops()
    {
        QFETCH(int, dspsInLoop);
        AudioSystem system;
        const AudioSystem::Speaker s = onePistonSpeaker(1.0);
        system.addSpeaker(s);
        std::vector<AudioSystem::DSP> dsps;
        for (int i = 0; i < dspsInLoop; ++i) {
            dsps.push_back(oneChannelDsp());
            system.addDsp(dsps.back());
        }
        // dsp[i] output 0 feeds dsp[i+1] input 0; the last one feeds the first.
        for (int i = 0; i < dspsInLoop; ++i)
            system.connect(dsps[std::size_t(i)].output(0), dsps[std::size_t((i + 1) % dspsInLoop)].input(0));
        system.connect(dsps[0].output(0), s.input(0));
        const QString loop = QStringLiteral("AudioSystemInconsistency:Routing loop");
        const auto text = &inconsistencyText;
        QCOMPARE(text([&] { system.checkForLoops(); }), loop);
        QCOMPARE(text([&] { system.chainFilter(s.input(0), true); }), loop);
        QCOMPARE(text([&] { system.limitingLevel(s.input(0)); }), loop);
        QCOMPARE(text([&] { system.powerSpectrumAt({100.0}, Point{1, 0, 0}); }), loop);
    }

    void diamondIsNoLoop()
    {
        AudioSystem system;
        const AudioSystem::Speaker s = onePistonSpeaker();
        const AudioSystem::DSP mixer = mixingDsp(1.0, 1.0, 1.0);
        AudioSystem::DSP splitter;
        splitter.internal().inputFilters = {gainFilter(1.0)};
        splitter.internal().outputFilters = {gainFilter(0.5), gainFilter(0.25)};
        splitter.internal().routing = {{0}, {0}};
        splitter.internal().limiters = {{}, {}};
        const AudioSystem::DSP source = oneChannelDsp(1.0);
        system.addSpeaker(s);
        system.addDsp(mixer);
        system.addDsp(splitter);
        system.addDsp(source);
        system.connect(source.output(0), splitter.input(0));
        system.connect(splitter.output(0), mixer.input(0));
        system.connect(splitter.output(1), mixer.input(1));
        system.connect(mixer.output(0), s.input(0));
        system.checkForLoops();
        QVERIFY(std::abs(system.chainFilter(s.input(0), false)->response(100.0) - cd(0.75, 0)) < 1e-15);
    }

    // The walk through two DSPs in series and a mixing DSP, and replaceDsp.
    void walkAndReplace()
    {
        AudioSystem system;
        const AudioSystem::Speaker s = onePistonSpeaker();
        AudioSystem::DSP matrix = mixingDsp(2.0, 3.0, 0.1);
        const AudioSystem::DSP amp = oneChannelDsp(0.5);
        system.addSpeaker(s);
        system.addDsp(matrix);
        system.addDsp(amp);
        system.connect(matrix.output(0), amp.input(0));
        system.connect(amp.output(0), s.input(0));
        // 0.5 x (1 x 0.1 x (2 + 3)) = 0.25
        QVERIFY(std::abs(system.chainFilter(s.input(0), false)->response(100.0) - cd(0.25, 0)) < 1e-15);
        std::vector<QString> visits;
        SerialFilter chain;
        system.traceInput(
            chain, s.input(0),
            [&](const AudioSystem::Input &in, const SerialFilter &) {
                visits.push_back(in.kind == AudioSystem::kSpeakerPort ? QStringLiteral("speaker")
                                                                      : QStringLiteral("in%1").arg(in.index));
            },
            [&](const AudioSystem::Output &out, const SerialFilter &) {
                visits.push_back(out.owner == amp.identity() ? QStringLiteral("amp") : QStringLiteral("matrix"));
            });
        // Deeper upstream elements first; outputs before the inputs they feed.
        QCOMPARE(visits, (std::vector<QString>{"in0", "in1", "matrix", "in0", "amp", "speaker"}));

        const AudioSystem::DSP louder = oneChannelDsp(1.0);
        system.replaceDsp(amp, louder);
        QCOMPARE(system.dsps()[1].identity(), louder.identity());
        // The speaker now hangs off the new DSP, whose input is not connected.
        QVERIFY(std::abs(system.chainFilter(s.input(0), false)->response(100.0) - cd(1.0, 0)) < 1e-15);
    }

    // The precomputed list and band forms, and the SPL map over them, equal
    // direct evaluation: both multiply the same chain and radiator values, only
    // in another order (1e-12 relative on powers; 1e-10 dB on levels).
    void derivedFormsEqualDirect()
    {
        AudioSystem system;
        system.environment()->airAbsorption = true;
        system.environment()->setHumidity(40.0);
        for (int k = 0; k < 3; ++k) {
            auto composite = std::make_shared<CompositeRadiator>();
            for (int m = 0; m < 2; ++m) {
                auto piston = std::make_unique<PistonRadiator>(0.05 + 0.02 * m);
                piston->setPlacement(Placement(0.1 * m, 0.0, 0.0, {0.0, 0.0, 0.3 * m}, false));
                if (m == 1)
                    piston->setFilter(std::make_shared<BiquadFilter>(2000.0, 1, 0.7, 0.0));
                composite->addRadiator(std::move(piston));
            }
            composite->setFilter(std::make_shared<GainDelayPhaseFilter>(1e-3 * k, 0.8, 0.2));
            AudioSystem::Speaker speaker({composite});
            speaker.setPosition({0.0, 1.5 * k, 2.0});
            speaker.setAzimuth(0.2 * k);
            const AudioSystem::DSP dsp = oneChannelDsp(0.5 + 0.1 * k);
            dsp.internal().outputFilters[0] = std::make_shared<BiquadFilter>(120.0, 4, 0.7, 0.0);
            system.addSpeaker(speaker);
            system.addDsp(dsp);
            system.connect(dsp.output(0), speaker.input(0));
        }
        const std::vector<Point> points{{10, 2, 1.2}, {3, -4, 0}, {25, 8, 1.7}, {0.5, 1.5, 2.0}};
        const std::vector<double> omegas{150.0, 900.0, 2500.0, 7000.0, 40000.0};
        const PrecomputedAudioSystem list(system, omegas);
        const FractionalOctaveBands bands(31, -17, 3);
        const PrecomputedBandAudioSystem band(system, bands);
        QCOMPARE(int(list.chainResponses().size()), 3);
        for (const Point &p : points) {
            const std::vector<double> direct = system.powerSpectrumAt(omegas, p);
            const std::vector<double> stored = list.powerSpectrumAt(p);
            for (std::size_t k = 0; k < omegas.size(); ++k)
                QVERIFY(std::abs(direct[k] - stored[k]) <= 1e-12 * direct[k]);
            const std::vector<double> levels = list.spectrumAt(p);
            const std::vector<double> directLevels = system.spectrumAt(omegas, p);
            for (std::size_t k = 0; k < omegas.size(); ++k)
                QVERIFY(std::abs(levels[k] - directLevels[k]) < 1e-10);
            const std::vector<double> directBand = system.powerSpectrumAt(bands.frequencies, p);
            const std::vector<double> storedBand = band.powerSpectrumAt(p);
            for (std::size_t k = 0; k < directBand.size(); ++k)
                QVERIFY(std::abs(directBand[k] - storedBand[k]) <= 1e-12 * directBand[k]);
            QVERIFY(std::abs(band.splAt(p) - system.splAt(bands.frequencies, p)) < 1e-10);
            // One speaker over the bands, direct.
            const double one = system.speakerBandSpl(bands, p, system.speakers()[1]);
            const auto pb = band.speakerPressure(p, system.speakers()[1]);
            std::vector<double> powers;
            for (const cd &v : pb)
                powers.push_back(std::norm(v));
            QVERIFY(std::abs(one - AudioSystem::levelOf(system.bandMean(bands.frequencies, powers))) < 1e-10);
        }
        // The map: the band form's level at each point, from several threads at once.
        std::vector<Point> grid;
        for (int i = 0; i < 40; ++i)
            grid.push_back({1.0 + 0.7 * i, -3.0 + 0.2 * i, 1.2});
        const std::vector<double> map = splMap(band, grid);
        QCOMPARE(int(map.size()), int(grid.size()));
        for (std::size_t i = 0; i < grid.size(); ++i)
            QCOMPARE(map[i], band.splAt(grid[i]));
        std::vector<double> halves[2];
        std::thread a([&] { halves[0] = splMap(band, grid.data(), grid.data() + 20); });
        std::thread b([&] { halves[1] = splMap(band, grid.data() + 20, grid.data() + 40); });
        a.join();
        b.join();
        for (std::size_t i = 0; i < 20; ++i) {
            QCOMPARE(halves[0][i], map[i]);
            QCOMPARE(halves[1][i], map[20 + i]);
        }
        // A speaker the form does not hold: the map's out-of-range error.
        QVERIFY_EXCEPTION_THROWN(list.speakerPressure(points[0], onePistonSpeaker()), std::out_of_range);
    }

    // The usual composite of one unfiltered piston takes the band form's
    // short path (its gain applied while the speaker's sum is formed): the
    // same powers and levels as direct evaluation, with and without a gain
    // and the composite's own filter.
    void onePistonCompositesInTheBandFormEqualDirect_data()
    {
        QTest::addColumn<double>("gainDb");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("unity") << 0.0 << false;
        QTest::newRow("cut, filtered") << -6.0 << true;
        QTest::newRow("boost") << 12.0 << false;
    }

    void onePistonCompositesInTheBandFormEqualDirect()
    {
        QFETCH(double, gainDb);
        QFETCH(bool, filtered);
        AudioSystem system;
        system.environment()->airAbsorption = true;
        std::vector<CompositeRadiatorPtr> composites;
        for (int m = 0; m < 4; ++m) {
            auto piston = std::make_unique<PistonRadiator>(0.04);
            piston->setPlacement(Placement(-0.05 * m, 0.0, 0.0, {0.0, 0.0, 0.1 * m}, false));
            auto composite = std::make_shared<CompositeRadiator>();
            composite->addRadiator(std::move(piston));
            composite->setGainDb(gainDb + m);
            if (filtered)
                composite->setFilter(std::make_shared<GainDelayPhaseFilter>(1e-4 * m, 0.9, 0.1));
            composites.push_back(composite);
        }
        AudioSystem::Speaker speaker(composites);
        speaker.setPosition({0.0, 0.5, 3.0});
        system.addSpeaker(speaker);
        const FractionalOctaveBands bands(31, -17, 3);
        const PrecomputedBandAudioSystem band(system, bands);
        for (const Point &p : std::vector<Point>{{12, 2, 1.2}, {2, -5, 0.5}, {0.0, 0.5, 3.0}, {40, 0, 1.7}}) {
            const std::vector<double> direct = system.powerSpectrumAt(bands.frequencies, p);
            const std::vector<double> stored = band.powerSpectrumAt(p);
            for (std::size_t k = 0; k < direct.size(); ++k)
                QVERIFY2(std::abs(direct[k] - stored[k]) <= 1e-12 * direct[k],
                         qPrintable(QStringLiteral("(%1, %2, %3), band %4").arg(p.x).arg(p.y).arg(p.z).arg(k)));
            QVERIFY(std::abs(band.splAt(p) - system.splAt(bands.frequencies, p)) < 1e-10);
        }
    }

    // Composites of measured members take the band form's measured path (the
    // measurement interpolated along frequency once per band, the members'
    // filters and the composites' gains folded into the chains): the same
    // powers and levels as direct evaluation, which samples the measurement
    // frequency by frequency. The measurement is single precision, and the
    // two forms may round its interpolation differently in the last place
    // (6e-8 relative), so powers agree within 1e-6 relative and levels within
    // 1e-5 dB. A point at a member's centre gets nothing from that member.
    void measuredCompositesInTheBandFormEqualDirect_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstBand");
        QTest::addColumn<int>("perOctave");
        QTest::addColumn<bool>("air");
        QTest::addColumn<double>("coherentHz");
        QTest::addColumn<int>("symmetry");
        QTest::newRow("broadband, air, coherent below 50 Hz") << 241 << -132 << 24 << true << 50.0 << 0;
        QTest::newRow("twelfth octave, still air") << 3 << -20 << 24 << false << 50.0 << 0;
        QTest::newRow("the measurement's own bands") << 4 << -9 << 3 << true << 50.0 << 0;
        QTest::newRow("every frequency coherent") << 25 << -132 << 24 << false << 30000.0 << 1;
        QTest::newRow("full circle, beyond the measured bands") << 9 << 100 << 24 << true << 250.0 << 2;
    }

    void measuredCompositesInTheBandFormEqualDirect()
    {
        QFETCH(int, count);
        QFETCH(int, firstBand);
        QFETCH(int, perOctave);
        QFETCH(bool, air);
        QFETCH(double, coherentHz);
        QFETCH(int, symmetry);
        const AudioSystem system = measuredTestSystem(air, coherentHz, symmetry);
        const FractionalOctaveBands bands(count, firstBand, perOctave);
        const PrecomputedBandAudioSystem band(system, bands);
        // Behind, beside and in front of the speakers, and the first member's centre.
        const std::vector<Point> points{{10, 2, 1.2}, {-3, -4, 0}, {25, 8, 1.7}, {0.5, 1.5, -2.0}, {0.0, 0.0, 2.0}};
        for (const Point &p : points) {
            const std::vector<double> direct = system.powerSpectrumAt(bands.frequencies, p);
            const std::vector<double> stored = band.powerSpectrumAt(p);
            for (std::size_t k = 0; k < direct.size(); ++k)
                QVERIFY2(std::abs(direct[k] - stored[k]) <= 1e-6 * direct[k],
                         qPrintable(QStringLiteral("(%1, %2, %3), band %4: %5 vs %6")
                                        .arg(p.x).arg(p.y).arg(p.z).arg(k).arg(stored[k]).arg(direct[k])));
            QVERIFY2(std::abs(band.splAt(p) - system.splAt(bands.frequencies, p)) < 1e-5,
                     qPrintable(QStringLiteral("%1 vs %2").arg(band.splAt(p)).arg(system.splAt(bands.frequencies, p))));
        }
    }

    // A map evaluates the speakers' parts of a block of points at once (in
    // lanes across the points): the parts and
    // the levels are the bits of the evaluation point by point, for blocks
    // of any length, points closer than 1 mm to a member (its centre among
    // them), on a member's axis in front and behind, and far away.
    void measuredPartsOfManyPointsEqualOnePointAtATime_data() { measuredCompositesInTheBandFormEqualDirect_data(); }

    void measuredPartsOfManyPointsEqualOnePointAtATime()
    {
        QFETCH(int, count);
        QFETCH(int, firstBand);
        QFETCH(int, perOctave);
        QFETCH(bool, air);
        QFETCH(double, coherentHz);
        QFETCH(int, symmetry);
        const AudioSystem system = measuredTestSystem(air, coherentHz, symmetry);
        const PrecomputedBandAudioSystem band(system, FractionalOctaveBands(count, firstBand, perOctave));
        std::vector<Point> points{{0.0, 0.0, 2.0},  {0.0004, 0.0, 2.0}, {6.0, 0.0, 2.0},   {-6.0, 0.0, 2.0},
                                  {10, 2, 1.2},     {-3, -4, 0},        {0.5, 1.5, -2.0},  {900.0, 40.0, 1.0}};
        for (int i = 0; i < 150; ++i)
            points.push_back({2.0 + 0.31 * (i % 17), -8.0 + 0.53 * (i / 17), 1.0 + 0.02 * (i % 5)});
        const std::size_t c = band.coherentCount();
        for (std::size_t s = 0; s < system.speakers().size(); ++s) {
            for (const std::size_t length : {std::size_t(1), std::size_t(7), points.size()}) {
                std::vector<double> incoherent(length);
                std::vector<std::complex<double>> coherent(length * c);
                band.speakerParts(points.data(), length, s, incoherent.data(), coherent.data());
                for (std::size_t i = 0; i < length; ++i) {
                    std::vector<std::complex<double>> one(c);
                    const double alone = band.speakerPart(points[i], s, one.data());
                    const QString where = QStringLiteral("speaker %1, point %2 of %3").arg(s).arg(i).arg(length);
                    QVERIFY2(incoherent[i] == alone, qPrintable(where));
                    for (std::size_t j = 0; j < c; ++j)
                        QVERIFY2(coherent[i * c + j] == one[j], qPrintable(where));
                }
            }
        }
        const std::vector<double> map = splMap(band, points);
        for (std::size_t i = 0; i < points.size(); ++i)
            QVERIFY2(std::isfinite(map[i]) && map[i] == band.splAt(points[i]), qPrintable(QString::number(i)));
    }

    // Measured composites evaluated in lanes across the points (what maps
    // use, bands of any width) and point by point in lanes across the band's
    // frequencies give the same parts within 1e-9 relative (the same float
    // interpolation; the waves' sines, exponentials and sums within a few
    // units in the last place). The coherent values of the band form over the
    // coherent frequencies alone are those of the whole band, to the bit.
    void measuredLanesAcrossPointsEqualPointByPoint_data() { measuredCompositesInTheBandFormEqualDirect_data(); }

    void measuredLanesAcrossPointsEqualPointByPoint()
    {
        QFETCH(int, count);
        QFETCH(int, firstBand);
        QFETCH(int, perOctave);
        QFETCH(bool, air);
        QFETCH(double, coherentHz);
        QFETCH(int, symmetry);
        const AudioSystem system = measuredTestSystem(air, coherentHz, symmetry);
        const FractionalOctaveBands bands(count, firstBand, perOctave);
        const PrecomputedBandAudioSystem lanes(system, bands);
        const PrecomputedBandAudioSystem pointByPoint(system, bands, false);
        std::vector<Point> points{{0.0004, 0.0, 2.0}, {6.0, 0.0, 2.0}, {-6.0, 0.0, 2.0}, {10, 2, 1.2},
                                  {-3, -4, 0},        {0.5, 1.5, -2.0}, {900.0, 40.0, 1.0}};
        for (int i = 0; i < 70; ++i)
            points.push_back({2.0 + 0.31 * (i % 17), -8.0 + 0.53 * (i / 17), 1.0 + 0.02 * (i % 5)});
        const std::size_t c = lanes.coherentCount(), n = points.size();
        const PrecomputedBandAudioSystem *lowest = lanes.coherentBand();
        QCOMPARE(lowest != nullptr, c > 0 && c < bands.frequencies.size());
        const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::abs(b); };
        for (std::size_t s = 0; s < system.speakers().size(); ++s) {
            std::vector<double> incoherent(n), expectedIncoherent(n), lowestIncoherent(n);
            std::vector<std::complex<double>> coherent(n * c), expectedCoherent(n * c), lowestCoherent(n * c);
            lanes.speakerParts(points.data(), n, s, incoherent.data(), coherent.data());
            pointByPoint.speakerParts(points.data(), n, s, expectedIncoherent.data(), expectedCoherent.data());
            if (lowest)
                lowest->speakerParts(points.data(), n, s, lowestIncoherent.data(), lowestCoherent.data());
            for (std::size_t i = 0; i < n; ++i) {
                const QString where = QStringLiteral("speaker %1, point %2").arg(s).arg(i);
                QVERIFY2(near(incoherent[i], expectedIncoherent[i]),
                         qPrintable(QStringLiteral("%1: %2 vs %3").arg(where).arg(incoherent[i]).arg(expectedIncoherent[i])));
                for (std::size_t j = 0; j < c; ++j) {
                    const std::complex<double> a = coherent[i * c + j], b = expectedCoherent[i * c + j];
                    QVERIFY2(std::abs(a - b) <= 1e-9 * std::abs(b), qPrintable(where));
                    if (lowest)
                        QVERIFY2(lowestCoherent[i * c + j] == a, qPrintable(where));
                }
            }
        }
        for (const Point &p : points)
            QVERIFY2(std::abs(lanes.splAt(p) - pointByPoint.splAt(p)) <= 1e-8,
                     qPrintable(QStringLiteral("%1 vs %2").arg(lanes.splAt(p)).arg(pointByPoint.splAt(p))));
    }

    // A form made from the form of the same system placed elsewhere (its
    // speakers moved and turned, composites tilted; measured composites and a
    // piston) gives the parts, pressures and levels of a form made afresh, to
    // the bit, and each speaker evaluates as the fresh form's. A system of
    // other speakers than the form's is made afresh.
    void formOfTheSystemPlacedElsewhereEqualsAFreshForm_data() { measuredCompositesInTheBandFormEqualDirect_data(); }

    void formOfTheSystemPlacedElsewhereEqualsAFreshForm()
    {
        QFETCH(int, count);
        QFETCH(int, firstBand);
        QFETCH(int, perOctave);
        QFETCH(bool, air);
        QFETCH(double, coherentHz);
        QFETCH(int, symmetry);
        const FractionalOctaveBands bands(count, firstBand, perOctave);
        const auto withPiston = [](AudioSystem system, const Point &at) {
            AudioSystem::Speaker piston = onePistonSpeaker();
            piston.setPosition(at);
            const AudioSystem::DSP dsp = oneChannelDsp(0.7);
            dsp.internal().outputFilters[0] = std::make_shared<BiquadFilter>(2000.0, 8, 0.7, -3.0);
            system.addSpeaker(piston);
            system.addDsp(dsp);
            system.connect(dsp.output(0), piston.input(0));
            return system;
        };
        const PrecomputedBandAudioSystem before(
            withPiston(measuredTestSystem(air, coherentHz, symmetry), {1.0, -2.0, 1.5}), bands);
        const AudioSystem moved = withPiston(measuredTestSystem(air, coherentHz, symmetry, 0.8), {2.5, -1.0, 1.2});
        const PrecomputedBandAudioSystem fromBefore(moved, before);
        const PrecomputedBandAudioSystem fresh(moved, bands);
        const AudioSystem fewer = measuredTestSystem(air, coherentHz, symmetry, 0.8);
        const PrecomputedBandAudioSystem fewerFromBefore(fewer, before);
        const PrecomputedBandAudioSystem fewerFresh(fewer, bands);
        std::vector<Point> points{{0.0004, 0.0, 2.0}, {6.0, 0.0, 2.0}, {-6.0, 0.0, 2.0}, {10, 2, 1.2},
                                  {-3, -4, 0},        {0.5, 1.5, -2.0}, {900.0, 40.0, 1.0}};
        for (int i = 0; i < 40; ++i)
            points.push_back({2.0 + 0.31 * (i % 17), -8.0 + 0.53 * (i / 17), 1.0 + 0.02 * (i % 5)});
        const auto sameParts = [&points](const PrecomputedBandAudioSystem &got,
                                         const PrecomputedBandAudioSystem &expected, const QString &what) {
            const std::size_t c = expected.coherentCount(), n = points.size();
            if (got.coherentCount() != c)
                return QStringLiteral("%1: %2 coherent frequencies, %3 expected").arg(what).arg(got.coherentCount()).arg(c);
            for (std::size_t s = 0; s < expected.system().speakers().size(); ++s) {
                if (expected.evaluatesAs(s, expected, s) && !got.evaluatesAs(s, expected, s))
                    return QStringLiteral("%1: speaker %2 does not evaluate as afresh").arg(what).arg(s);
                std::vector<double> incoherent(n), expectedIncoherent(n);
                std::vector<std::complex<double>> coherent(n * c), expectedCoherent(n * c);
                got.speakerParts(points.data(), n, s, incoherent.data(), coherent.data());
                expected.speakerParts(points.data(), n, s, expectedIncoherent.data(), expectedCoherent.data());
                if (incoherent != expectedIncoherent || coherent != expectedCoherent)
                    return QStringLiteral("%1: the parts of speaker %2 differ").arg(what).arg(s);
                for (const Point &p : points) {
                    if (got.speakerPressure(p, got.system().speakers()[s])
                        != expected.speakerPressure(p, expected.system().speakers()[s]))
                        return QStringLiteral("%1: the pressures of speaker %2 differ").arg(what).arg(s);
                }
            }
            for (const Point &p : points) {
                if (got.splAt(p) != expected.splAt(p))
                    return QStringLiteral("%1: %2 dB, %3 dB afresh").arg(what).arg(got.splAt(p)).arg(expected.splAt(p));
            }
            return QString();
        };
        QString failure = sameParts(fromBefore, fresh, QStringLiteral("placed elsewhere"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = sameParts(fewerFromBefore, fewerFresh, QStringLiteral("other speakers"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Whether a speaker evaluates as another form's is answered for each pair
    // of forms on its own, whatever was asked before: a form found alike
    // once (its frequencies, weights, air and coherence) does not make
    // another form of other frequencies or coherence alike, nor the other
    // way round. The forms, all of one system and its measurement: "a" and
    // "b" of the same band, "c" of another band, "d" of another coherence
    // threshold, "e" of fewer frequencies; each letter pair asks the first
    // form about the second.
    void evaluatesAsAnswersEachPairOfFormsOnItsOwn_data()
    {
        QTest::addColumn<QStringList>("asks");
        QTest::newRow("alike, then another band, then alike") << QStringList{"ab", "ac", "ab", "ac"};
        QTest::newRow("another band first") << QStringList{"ac", "ab", "ac"};
        QTest::newRow("alike, then other coherence, frequencies, itself")
            << QStringList{"ab", "ad", "ae", "aa", "ab"};
        QTest::newRow("both ways") << QStringList{"ab", "ba", "ca", "ac", "ba", "db", "bd"};
        QTest::newRow("a chain of alike forms and another") << QStringList{"ab", "ba", "ab", "ae", "ea", "ba"};
    }

    void evaluatesAsAnswersEachPairOfFormsOnItsOwn()
    {
        QFETCH(QStringList, asks);
        const AudioSystem system = measuredTestSystem(true, 20000.0, 0);
        AudioSystem otherCoherence = system;
        otherCoherence.setCoherentThreshold(2.0 * M_PI * 20.0);
        const FractionalOctaveBands twelfth(5, -20, 24), other(5, -19, 24), fewer(4, -20, 24);
        std::map<QChar, std::unique_ptr<const PrecomputedBandAudioSystem>> forms;
        forms[QLatin1Char('a')] = std::make_unique<const PrecomputedBandAudioSystem>(system, twelfth);
        forms[QLatin1Char('b')] = std::make_unique<const PrecomputedBandAudioSystem>(system, twelfth);
        forms[QLatin1Char('c')] = std::make_unique<const PrecomputedBandAudioSystem>(system, other);
        forms[QLatin1Char('d')] = std::make_unique<const PrecomputedBandAudioSystem>(otherCoherence, twelfth);
        forms[QLatin1Char('e')] = std::make_unique<const PrecomputedBandAudioSystem>(system, fewer);
        const QString alike = QStringLiteral("ab");
        for (const QString &ask : asks) {
            const PrecomputedBandAudioSystem &first = *forms.at(ask[0]);
            const PrecomputedBandAudioSystem &second = *forms.at(ask[1]);
            const bool expected = alike.contains(ask[0]) && alike.contains(ask[1]);
            for (std::size_t s = 0; s < first.system().speakers().size(); ++s)
                QVERIFY2(first.evaluatesAs(s, second, s) == expected,
                         qPrintable(QStringLiteral("%1, speaker %2").arg(ask).arg(s)));
        }
    }

    // The band mean is the trapezoid over the frequencies divided by their span
    // without an excitation spectrum; a single frequency gives the floor.
    void bandMeanAndLevels()
    {
        AudioSystem system;
        QCOMPARE(system.bandMean({1.0, 3.0}, {2.0, 4.0}), 3.0);
        QCOMPARE(system.bandMean({1.0, 2.0, 4.0}, {1.0, 1.0, 4.0}), (1.0 * 2.0 + 2.0 * 5.0) * 0.5 / 3.0);
        QCOMPARE(AudioSystem::levelOf(4.0000000000000007e-10), 0.0);
        QCOMPARE(AudioSystem::levelOf(std::nan("")), 10.0 * std::log10(2.2250738585072014e-308));
        AudioSystem::Speaker s = onePistonSpeaker();
        system.addSpeaker(s);
        QCOMPARE(system.splAt({1000.0}, {3, 0, 0}), 10.0 * std::log10(2.2250738585072014e-308));
        QVERIFY(!system.hasExcitationSpectrum());
        QCOMPARE(system.excitationGrid().pointCount, 8193u);
        // Pose and gain set after adding are seen through the shared handle.
        s.setPosition({1, 2, 3});
        QCOMPARE(system.speakers()[0].placement().position.y, 2.0);
        QCOMPARE(system.speakers()[0].radiators()[0]->environment(), system.environment());
    }
};

HALCYRA_TEST_MAIN(TestAudioSystem)
#include "tst_audiosystem.moc"
