// The beam-steering model: parameter layout and beam filters, the sample
// points along sound and silence lines, the penalty and the silence term
// against hand-worked values, the delay profile against SciPy's Legendre
// polynomials, and the whole score against a NumPy model of its formulas.
// The score's SIMD sums and levels against a plain evaluation (installed
// filters, in-order sums, the C library's log10) with stated bounds, and
// each element's result the same bits wherever it sits and on every vector
// width the processor runs.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>

#include "pxl/scenario/beamsteeringlanes.h"
#include "pxl/scenario/beamsteeringmodel.h"
#include "support/beamarrayrig.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

namespace {

// One script answers two kinds of request, told apart by the JSON it receives: an object with a
// "legendre" entry returns the polynomial table under "basis", while the full set of parameters,
// transfer matrices and references returns the score terms and the penalty.
const QString beamScoreScript = QStringLiteral(SCENARIO_TEST_DIR "/beam_score_model.py");

// Sets four fields and leaves the rest, such as the sample spacing and the weightings, at their
// defaults. Expected sample counts and scores in the tests below therefore rest on those defaults
// unless a test overrides them.
Pxl::Mom::OptimizerParams modelParams(int beams, int order, bool gauss, bool relPhase)
{
    Pxl::Mom::OptimizerParams p;
    p.nBeams = beams;
    p.order = order;
    p.allowGauss = gauss;
    p.relPhase = relPhase;
    return p;
}

// Row by row, so the outer JSON index is the matrix row. JSON has no complex numbers, which is why
// callers pass the real and imaginary parts as two separate matrices.
QJsonArray modelRows(const arma::mat &m)
{
    QJsonArray rows;
    for (arma::uword i = 0; i < m.n_rows; ++i) {
        QJsonArray row;
        for (arma::uword j = 0; j < m.n_cols; ++j)
            row.append(m(i, j));
        rows.append(row);
    }
    return rows;
}

// Works for Qt and standard containers alike, since it needs no more than iteration and elements
// that convert to double.
template <typename T> QJsonArray modelList(const T &values)
{
    QJsonArray list;
    for (double v : values)
        list.append(v);
    return list;
}

// Returns the message of the exception f throws, or an empty string when f returns normally, so
// comparing with a non-empty text also proves that something was thrown. Exceptions outside
// Pxa::Exception pass through and fail the test.
QString modelError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Pxa::Exception &e) {
        return e.message();
    }
    return QString();
}

// The smallest normal double. Added to a power it keeps the logarithm finite at zero, giving about
// -3076.5 dB, and it is lost in rounding for ordinary powers: 1.0 + modelTiny is exactly 1.0.
constexpr double modelTiny = 2.2250738585072014e-308;

// The reference the lanes' logarithm is held to. A negative power yields not-a-number and an
// infinite one yields infinity, and the level test counts on both.
double plainLevel(double p)
{
    return 10.0 * std::log10(p + modelTiny);
}

// The score the plain way: the filters installed in a copy of the array,
// the powers from its transfer matrix, sums in order and the C library's
// log10 for every level.
struct PlainScore
{
    Pxl::Mom::OptimizerScore score;
    // One power per sound point in the order of the context's sound points; soundLevels runs
    // parallel to it, in dB with no reference subtracted.
    std::vector<double> soundPowers;
    std::vector<double> soundLevels;
};

// Independent of the fast path on purpose: it shares the context's points, targets, weights and
// references, and the silence curve, but none of the SIMD sums or the lanes' logarithm. The
// caller's array stays unchanged because the filters go into a clone.
PlainScore plainScore(const Pxl::Mom::RatingContext &context, const Pxl::BeamsteeringArray &array,
                      const Pxl::Mom::OptimizerParams &p,
                      const std::vector<Pxa::MultiGainDelayPhaseFilterPtr> &filters)
{
    const Pxl::BeamsteeringArrayPtr copy = array.clone();
    // The vector is rebuilt element by element because a vector of derived pointers does not
    // convert to a vector of base pointers.
    copy->setChannelFilters(std::vector<Pxa::FilterPtr>(filters.begin(), filters.end()));
    // The transfer has to be computed before the powers are read, and each call replaces the one
    // before. Sound and silence can share the copy because the powers are returned as a vector
    // before the next call.
    auto powersAt = [&](const std::vector<Pxa::Point> &points) {
        copy->computeTransfer(context.frequency(), points);
        return copy->pointPowers();
    };
    std::vector<Pxa::Point> sound, silence;
    for (const auto &s : context.soundPoints())
        sound.push_back(s.point);
    for (const auto &s : context.silencePoints())
        silence.push_back(s.point);
    PlainScore out;
    out.soundPowers = powersAt(sound);
    const size_t n = out.soundPowers.size();
    // Two averages are kept apart: loudness uses the level of the mean power, uniformity the mean
    // of the levels. Powers 1 and 100 give 10 log10(50.5) = 17.03 dB for the first and (0 + 20) /
    // 2 = 10 dB for the second.
    double sum = 0.0, levelSum = 0.0;
    for (double v : out.soundPowers) {
        sum += v;
        out.soundLevels.push_back(plainLevel(v));
        levelSum += out.soundLevels.back();
    }
    // The term grows as the sound gets quieter: against a reference of 20 dB, a mean power level
    // of 17 dB scores 3 and one of 19 dB scores 1.
    out.score.loudness = context.loudnessReference() - plainLevel(sum / double(n));
    const double mean = levelSum / double(n);
    double squares = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // Subtracting the mean level makes the term blind to overall loudness. Levels 10 and 4
        // with targets 3 and -3 have mean 7 and deviations 0 and 0, so they score a perfect zero,
        // and so would 30 and 24.
        const double d = out.soundLevels[i] - mean - context.targets()[i];
        squares += d * d;
    }
    out.score.uniformity = squares / double(n);
    // Without silence points there is nothing to average and the division by q.size() would be by
    // zero, so the term keeps its initial value.
    if (!silence.empty()) {
        const std::vector<double> q = powersAt(silence);
        // The weighted sum is divided by the number of points and not by the sum of the weights,
        // so weights act as gains: doubling all of them raises the silence level by 3.01 dB.
        double weighted = 0.0;
        for (size_t j = 0; j < q.size(); ++j)
            weighted += context.silencePoints()[j].weight * q[j];
        out.score.silence = Pxl::Mom::silenceTerm(plainLevel(weighted / double(q.size())) - context.silenceReference());
    }
    // The roll-off factor scales uniformity alone and discounts it at low frequencies: 0.5 at 100
    // Hz, 0.91 at 1 kHz, 0.99 at 10 kHz.
    const double f = context.frequency();
    out.score.total = out.score.uniformity * (p.rolloffUniformity ? f / (f + 100.0) : 1.0) +
                      out.score.loudness * p.volumeWeighting + out.score.silence * p.silenceWeighting;
    return out;
}

// Stricter than ==, which treats 0.0 and -0.0 as equal, and it also accepts a not-a-number with
// identical bits, which == would reject.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two sound areas in front of a line array and two silence areas, one near
// its foot and one behind and above it.
void addTwoSoundAndTwoSilenceAreas(Pxl::Mom::OptimizerAreas &areas)
{
    // The last two numbers are the target at the start of the line and its drop along it: the
    // first area goes from 0 to -4, the second from -1 to -2. The unequal targets give the
    // uniformity term something to measure against.
    areas.soundAreas.push_back({{8, 0, 1.2}, {25, 0, 2.0}, 0.0, 4.0});
    areas.soundAreas.push_back({{27, 0, 3.0}, {35, 0, 5.0}, -1.0, 1.0});
    // The weights differ, 1.0 and 0.5, so a score that ignored them or paired them with the wrong
    // points would not match.
    areas.silenceAreas.push_back({{2, 0, 0}, {7, 0, 1.0}, 1.0});
    areas.silenceAreas.push_back({{-5, 0, 8}, {-1, 0, 9}, 0.5});
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. There are no data members: each test builds its own arrays, contexts and random
// generators from fixed values, so the tests do not depend on their order.
class TestBeamsteeringModel : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void oneBeamHasFullAmplitudeOnEveryChannel();
    void sampleCounts_data();
    void sampleCounts();
    void soundTargetsAreCentred();
    void penaltyTerms_data();
    void penaltyTerms();
    void silenceTerm();
    void delayProfileFollowsLegendre();
    void scoreMatchesTheNumpyModel_data();
    void scoreMatchesTheNumpyModel();
    void errors();
    void steeringPowersMatchInstalledFilters();
    void levelsAgreeWithTheCLibrary();
    void scoreAgreesWithThePlainEvaluation_data();
    void scoreAgreesWithThePlainEvaluation();
    void everyPositionAndWidthGivesTheSameBits();
    void everySteeringFormAgreesWithPlainSums();
};

// The size column follows from beams * (4, or 6 with a taper), plus beams - 1 amplitudes, plus
// beams - 1 phases if relative phase is on. Three beams without phase: 12 + 2 = 14; two beams with
// phase and taper: 12 + 1 + 1 = 14.
void TestBeamsteeringModel::layout_data()
{
    QTest::addColumn<int>("beams");
    QTest::addColumn<bool>("gauss");
    QTest::addColumn<bool>("relPhase");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVector<int>>("amplitudes");
    // Holds just the last entries of the inertia list, where the skipped log-width and the
    // appended amplitudes show.
    QTest::addColumn<QVector<int>>("inertiaTail");
    QTest::addColumn<QVector<int>>("phases");
    // Order 4 throughout.
    QTest::newRow("one beam") << 1 << false << true << 4 << QVector<int>{} << QVector<int>{3} << QVector<int>{};
    // With a taper each block has six values and the log-width is the last, at index 5. It is left
    // out of the inertia list, which therefore ends at 4.
    QTest::newRow("one beam, taper") << 1 << true << true << 6 << QVector<int>{} << QVector<int>{4}
                                     << QVector<int>{};
    QTest::newRow("three beams, no phase") << 3 << false << false << 14 << QVector<int>{12, 13}
                                           << QVector<int>{12, 13} << QVector<int>{};
    // Two blocks of six fill 0 to 11. The second log-width at 11 is skipped, so the inertia list
    // ends with 10 and then the amplitude at 12; the phase follows at 13.
    QTest::newRow("two beams, phase, taper") << 2 << true << true << 14 << QVector<int>{12} << QVector<int>{10, 12}
                                             << QVector<int>{13};
}

// Checks that the layout, the inertia indices and the phase indices describe the same vector. The
// other tests write their parameter vectors by hand in this order, so a change here invalidates
// their values too.
void TestBeamsteeringModel::layout()
{
    QFETCH(int, beams);
    QFETCH(bool, gauss);
    QFETCH(bool, relPhase);
    QFETCH(int, size);
    QFETCH(QVector<int>, amplitudes);
    QFETCH(QVector<int>, inertiaTail);
    QFETCH(QVector<int>, phases);
    const Pxl::Mom::OptimizerParams p = modelParams(beams, 4, gauss, relPhase);
    const Pxl::Mom::ParameterLayout layout(p);
    QCOMPARE(layout.size(), size);
    // Starts at beam 1 because the first beam has no amplitude parameter; its gain follows from
    // the others. The expected list is therefore shifted by one.
    for (int b = 1; b < beams; ++b)
        QCOMPARE(layout.amplitudeIndex(b), amplitudes[b - 1]);
    const std::vector<arma::uword> a = Pxl::Mom::inertiaIndices(p);
    // Every beam value except the log-widths, then the amplitudes.
    QCOMPARE(int(a.size()), beams * (gauss ? 5 : 4) + beams - 1);
    // Lines the expected values up with the end of the list: with 11 entries and a tail of two,
    // entries 9 and 10 are compared.
    for (int i = 0; i < inertiaTail.size(); ++i)
        QCOMPARE(int(a[a.size() - size_t(inertiaTail.size()) + size_t(i)]), inertiaTail[i]);
    // Remainder 5 marks a log-width only inside the beam blocks. Indices from beams * block
    // onwards are amplitudes, where the remainder means nothing, hence the second condition.
    if (gauss) {
        for (arma::uword i : a)
            QVERIFY(int(i) % layout.block != 5 || int(i) >= beams * layout.block);
    }
    // The list has to be empty for a single beam even with relative phase switched on, since there
    // is no second beam to be relative to.
    const std::vector<arma::uword> pIndices = Pxl::Mom::phaseIndices(p);
    QCOMPARE(int(pIndices.size()), phases.size());
    for (int i = 0; i < phases.size(); ++i)
        QCOMPARE(int(pIndices[size_t(i)]), phases[i]);
}

// Each channel gets one filter with one member per beam, so the members' gain, delay and phase can
// be checked directly against the coordinates xi.
void TestBeamsteeringModel::oneBeamHasFullAmplitudeOnEveryChannel()
{
    // a_0 = 1 with no other beam; delay 0.003 * c1 * xi for the first order.
    const std::vector<double> xi{-1.0, 0.0, 0.5, 1.0};
    arma::vec x{0.2, 0.0, 0.0, 0.0};
    const auto filters = Pxl::Mom::buildBeamFilters(x, modelParams(1, 4, false, true), xi);
    QCOMPARE(int(filters.size()), 4);
    // The first-order profile is linear in xi: the delays are -0.0006 at -1, 0 at 0, 0.0003 at 0.5
    // and 0.0006 at 1. They pass through zero, where QCOMPARE's relative tolerance shrinks to
    // nothing, so they are held to an absolute bound.
    for (size_t u = 0; u < xi.size(); ++u) {
        QCOMPARE(int(filters[u]->members().size()), 1);
        QCOMPARE(filters[u]->members()[0]->gain(), 1.0);
        QVERIFY(std::abs(filters[u]->members()[0]->delay() - 0.003 * 0.2 * xi[u]) < 1e-15);
        QCOMPARE(filters[u]->members()[0]->phase(), 0.0);
    }
    // Two beams, the second at amplitude parameter 0 (a_1 = 0.5) and phase 1.
    arma::vec two{0, 0, 0, 0, 0, 0, 0, 0, 0.0, 1.0};
    // The eight profile values come first, then the amplitude at index 8 and the phase at index 9.
    // The gains' squares add up to one: 0.5 squared leaves 0.75 for the first beam, whose gain is
    // then 0.866.
    const auto pair = Pxl::Mom::buildBeamFilters(two, modelParams(2, 4, false, true), xi);
    QCOMPARE(pair[0]->members()[1]->gain(), 0.5);
    QCOMPARE(pair[0]->members()[1]->phase(), 1.0);
    QVERIFY(std::abs(pair[0]->members()[0]->gain() - std::sqrt(0.75)) < 1e-15);
}

// Worked through: 0.3 rad gives 20 and 6 m gives 40, so length wins; 0.9 rad gives 60 against 20
// for 3 m; 0.005 rad and 0.3 m give 0 and 2, raised to 3; 120 m gives 800, cut to 500.
void TestBeamsteeringModel::sampleCounts_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("count");
    // max(round(1000 angle / 15), round(length / 0.15)), at most 500, below 4 raised to 3.
    QTest::newRow("6 m under 0.3 rad") << 0.3 << 6.0 << 40;
    QTest::newRow("angle decides") << 0.9 << 3.0 << 60;
    QTest::newRow("short line") << 0.005 << 0.3 << 3;
    QTest::newRow("limited") << 0.5 << 120.0 << 500;
}

// Places a line so that its length and the angle it fills at the array's centre are both known,
// then counts the samples made with default parameters.
void TestBeamsteeringModel::sampleCounts()
{
    QFETCH(double, angle);
    QFETCH(double, length);
    QFETCH(int, count);
    const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(4);
    const Pxa::Point c = array->acousticCentre(Pxa::Point{});
    // A chord of the given length seen from the centre under the angle.
    const double r = length / 2.0 / std::sin(angle / 2.0);
    Pxl::Mom::SoundArea area;
    area.start = {c.x + r * std::cos(angle / 2.0), c.y - length / 2.0, c.z};
    area.end = {c.x + r * std::cos(angle / 2.0), c.y + length / 2.0, c.z};
    const auto samples = Pxl::Mom::soundSamples({area}, *array, Pxl::Mom::OptimizerParams());
    QCOMPARE(int(samples.size()), count);
    // The last sample has to sit on the end of the line, so both ends count among the samples and
    // the spacing is length / (count - 1).
    QVERIFY(std::abs(samples.back().point.y - area.end.y) < 1e-12);
}

// The mean is taken over the samples of all areas together, so an area with more points pulls it
// further and the offset between areas survives.
void TestBeamsteeringModel::soundTargetsAreCentred()
{
    const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(4);
    Pxl::Mom::SoundArea a{{10, -0.15, 0}, {10, 0.15, 0}, 2.0, 6.0}; // 3 points: 2, -1, -4
    Pxl::Mom::SoundArea b{{20, 0, 0}, {20, 0.3, 0}, 0.0, 0.0};      // 3 points at 0
    const auto samples = Pxl::Mom::soundSamples({a, b}, *array, Pxl::Mom::OptimizerParams());
    QCOMPARE(int(samples.size()), 6);
    // The mean is -3 / 6 = -0.5, so the centred targets are 2.5, -0.5, -3.5 and three times 0.5,
    // which add up to zero. Centring each area by itself would give 3, 0, -3 and zeros instead.
    const double mean = (2.0 - 1.0 - 4.0) / 6.0;
    const double expected[] = {2.0, -1.0, -4.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 6; ++i)
        QVERIFY(std::abs(samples[size_t(i)].target - (expected[i] - mean)) < 1e-12);

    // Silence: two points per metre, at least 3.
    const auto silence = Pxl::Mom::silenceSamples({{{0, 0, 0}, {0, 0.4, 0}, 2.5}, {{0, 0, 0}, {10, 0, 0}, 1.0}});
    // The 0.4 m line would get fewer than one point at two per metre and is raised to 3; the 10 m
    // line gets 20. The front weight and the back position show that the areas keep their order.
    QCOMPARE(int(silence.size()), 3 + 20);
    QCOMPARE(silence.front().weight, 2.5);
    QCOMPARE(silence.back().point.x, 10.0);
}

// Each term is truncated before they are added, and 0.01 times the tenth power of the sum goes on
// top of 1. Adding first would turn 0.9 and 0.9 into 1.8 and then 1, giving 1.01 instead of 1; two
// ones make 2, and 2^10 = 1024 adds 10.24.
void TestBeamsteeringModel::penaltyTerms_data()
{
    QTest::addColumn<double>("term1");
    QTest::addColumn<double>("term2");
    QTest::addColumn<double>("expected");
    // lambda_1 = 1, lambda_2 = 1.5; one beam without taper adds a_0^10 = 1.
    QTest::newRow("zeros") << 0.0 << 0.0 << 1.0;
    QTest::newRow("0.9 and 0.9 truncate to 0") << 0.9 << 0.9 << 1.0;
    QTest::newRow("1.9 and 0.5 give 1") << 1.9 << 0.5 << 1.01;
    QTest::newRow("1.5 and 1.5 give 2") << 1.5 << 1.5 << 1.0 + 0.01 * 1024.0;
    QTest::newRow("signs do not matter") << -1.9 << -0.5 << 1.01;
}

void TestBeamsteeringModel::penaltyTerms()
{
    QFETCH(double, term1);
    QFETCH(double, term2);
    QFETCH(double, expected);
    // The second coefficient is divided by its factor 1.5 so that the table can state the terms
    // themselves: a term of 0.5 needs a coefficient of 0.333.
    arma::vec x{term1, term2 / 1.5, 0.0, 0.0};
    QVERIFY(std::abs(Pxl::Mom::penalty(x, modelParams(1, 4, false, true)) - expected) < 1e-12);
}

// The argument is a silence level minus its reference. The curve passes through zero at the
// reference and is not symmetric: 1 dB too loud costs 0.875, while 1 dB below earns just 0.625.
void TestBeamsteeringModel::silenceTerm()
{
    QCOMPARE(Pxl::Mom::silenceTerm(1.0), 0.875);
    QCOMPARE(Pxl::Mom::silenceTerm(-1.0), -0.625);
    QCOMPARE(Pxl::Mom::silenceTerm(0.0), 0.0);
}

// Compares 21 coordinates from -1 to 1, both ends included, for seven orders in one run of the
// script, so Python starts once and not for each value.
void TestBeamsteeringModel::delayProfileFollowsLegendre()
{
    QJsonArray xis;
    for (int i = 0; i <= 20; ++i)
        xis.append(-1.0 + 0.1 * i);
    const QJsonArray orders{1, 2, 3, 4, 5, 6, 8};
    const HalcyraTest::PythonOracleOutput out = HalcyraTest::runPythonOracle(
        beamScoreScript, QJsonDocument(QJsonObject{{"legendre", QJsonObject{{"orders", orders}, {"xis", xis}}}}));
    // A script that could not run or reported an error stops the test here, before its missing
    // output is read as zeros.
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonArray basis = out.json.object().value("basis").toArray();
    for (int o = 0; o < orders.size(); ++o) {
        for (int i = 0; i < xis.size(); ++i) {
            // Both sides take the coordinate from the same JSON array, so any difference comes
            // from the polynomials and not from how the grid was rounded. The table is indexed by
            // position in the order list, then by coordinate.
            const double ours = Pxl::Mom::delayProfileBasis(orders[o].toInt(), xis[i].toDouble());
            const double theirs = basis[o].toArray()[i].toDouble();
            // Both are a few rounding steps from the exact polynomial.
            QVERIFY2(std::abs(ours - theirs) < 1e-12, qPrintable(QStringLiteral("k %1 xi %2: %3 vs %4")
                                                                     .arg(orders[o].toInt())
                                                                     .arg(xis[i].toDouble())
                                                                     .arg(ours)
                                                                     .arg(theirs)));
        }
    }
}

// Each vector needs the length its layout asks for: 4 for one beam, 6 with a taper, 4 + 4 + 1 + 1
// for two beams with phase and 12 + 2 for three without.
void TestBeamsteeringModel::scoreMatchesTheNumpyModel_data()
{
    QTest::addColumn<int>("beams");
    QTest::addColumn<bool>("gauss");
    QTest::addColumn<bool>("relPhase");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QVector<double>>("x");
    QTest::newRow("one beam, 1 kHz") << 1 << false << true << false << 1000.0
                                     << QVector<double>{0.3, -0.2, 0.1, 0.05};
    // The last two values belong to the taper; -1.5 at index 5 is the log-width.
    QTest::newRow("one beam, taper, 4 kHz") << 1 << true << true << false << 4000.0
                                            << QVector<double>{-0.4, 0.2, 0.0, 0.1, 0.3, -1.5};
    // After the eight profile values come the amplitude parameter -0.3 and the relative phase 0.8.
    // This row also switches to the legacy references, so the reference formula at the end of the
    // test is not applied to it.
    QTest::newRow("two beams, phase, legacy") << 2 << false << true << true << 700.0
                                              << QVector<double>{0.3, 0.1, -0.2, 0.05, 0.1, 0.0, 0.2, 0.0, -0.3, 0.8};
    QTest::newRow("three beams, no phase") << 3 << false << false << false << 2500.0
                                           << QVector<double>{0.2, 0.0, 0.1, 0.0, -0.5, 0.0,
                                                              0.0, 0.2, 0.1, 0.0, 0.0, 0.0, -0.2, -0.6};
}

// The script receives the parameter vector and the array's transfer matrices, not our filters, so
// it derives the beams itself. The transfer matrices and both references are taken from our side,
// which means this test checks the score and the penalty, not the sound propagation.
void TestBeamsteeringModel::scoreMatchesTheNumpyModel()
{
    QFETCH(int, beams);
    QFETCH(bool, gauss);
    QFETCH(bool, relPhase);
    QFETCH(bool, legacy);
    QFETCH(double, frequency);
    QFETCH(QVector<double>, x);
    Pxl::Mom::OptimizerParams p = modelParams(beams, 4, gauss, relPhase);
    p.legacyRef = legacy;
    p.order = beams == 3 ? 4 : p.order;
    const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(6, 0.12, 5.0);
    Pxl::Mom::OptimizerAreas areas;
    addTwoSoundAndTwoSilenceAreas(areas);
    const Pxl::Mom::RatingContext context(areas, frequency, p, *array);
    const std::vector<double> xi = Pxl::Mom::channelCoordinates(*array);
    const arma::vec xv(std::vector<double>(x.begin(), x.end()));
    const Pxl::Mom::OptimizerScore score = context.score(Pxl::Mom::buildBeamFilters(xv, p, xi));

    // Works on a clone so that computing the transfer for one set of points leaves the shared
    // array as it was. The array carries no beam filters at this point; the script applies the
    // beams itself.
    auto transfer = [&](const std::vector<Pxa::Point> &points, QJsonArray &re, QJsonArray &im) {
        const Pxl::BeamsteeringArrayPtr copy = array->clone();
        copy->computeTransfer(frequency, points);
        re = modelRows(arma::real(copy->transfer()));
        im = modelRows(arma::imag(copy->transfer()));
    };
    std::vector<Pxa::Point> soundPoints, silencePoints;
    QJsonArray weights;
    for (const auto &s : context.soundPoints())
        soundPoints.push_back(s.point);
    // Points and weights are collected in the same loop because the script pairs each weight with
    // a row of the silence matrix by position.
    for (const auto &s : context.silencePoints()) {
        silencePoints.push_back(s.point);
        weights.append(s.weight);
    }
    QJsonArray soundRe, soundIm, silenceRe, silenceIm;
    transfer(soundPoints, soundRe, soundIm);
    transfer(silencePoints, silenceRe, silenceIm);
    // Every setting the script needs is sent along, so its result does not depend on defaults of
    // its own that might drift from ours.
    const QJsonObject params{{"nBeams", p.nBeams},
                             {"order", p.order},
                             {"allowGauss", p.allowGauss},
                             {"fixedGauss", p.fixedGauss},
                             {"relPhase", p.relPhase},
                             {"volumeWeighting", p.volumeWeighting},
                             {"silenceWeighting", p.silenceWeighting},
                             {"rolloffUniformity", p.rolloffUniformity}};
    const QJsonObject input{{"params", params},
                            {"x", modelList(x)},
                            {"xi", modelList(xi)},
                            {"frequency", frequency},
                            {"lref", context.loudnessReference()},
                            {"lsil", context.silenceReference()},
                            {"targets", modelList(context.targets())},
                            {"weights", weights},
                            {"soundRe", soundRe},
                            {"soundIm", soundIm},
                            {"silenceRe", silenceRe},
                            {"silenceIm", silenceIm}};
    const HalcyraTest::PythonOracleOutput out = HalcyraTest::runPythonOracle(beamScoreScript, QJsonDocument(input));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonObject theirs = out.json.object();
    // Levels in dB of the same sums in another order: agreement to 1e-9 dB
    // leaves room for the rounding of the sums and logarithms only.
    const double tol = 1e-9;
    QVERIFY2(std::abs(score.loudness - theirs.value("loudness").toDouble()) < tol, qPrintable(QString::number(score.loudness)));
    QVERIFY(std::abs(score.uniformity - theirs.value("uniformity").toDouble()) < tol);
    QVERIFY(std::abs(score.silence - theirs.value("silence").toDouble()) < tol);
    QVERIFY(std::abs(score.total - theirs.value("total").toDouble()) < tol);
    // Guards against an empty success: two scores that were both zero would also agree within the
    // tolerance.
    QVERIFY(score.silence != 0.0 && score.uniformity > 0.0);
    // The penalty is a handful of operations on the parameters and no sum over points, so it is
    // held to a tighter bound than the levels.
    QVERIFY(std::abs(Pxl::Mom::penalty(xv, p) - theirs.value("penalty").toDouble()) < 1e-12);

    // The objective evaluates the same score without building filters.
    Pxl::Mom::BeamObjective objective(context, p, xi);
    // What the optimizer minimises is the total plus the penalty, so the penalty has to be added
    // before the two can be compared.
    QVERIFY(std::abs(objective.global(xv) - (score.total + Pxl::Mom::penalty(xv, p))) < 1e-12);
    // Non-legacy references: L_sil = L_ref - 30 log10(clamp(D f 0.0068, 2, 20)).
    if (!legacy) {
        // For an extent of 0.6 m at 1 kHz the product is 4.08, which puts the silence reference
        // 18.3 dB below the loudness reference. The clamp keeps that distance between 9.03 dB at 2
        // and 39.03 dB at 20.
        const double spread = std::max(2.0, std::min(20.0, array->extent() * frequency * 0.0068));
        QVERIFY(std::abs(context.silenceReference() - (context.loudnessReference() - 30.0 * std::log10(spread))) <
                1e-12);
    }
}

// The exact texts are compared, so rewording a message breaks this test. The cases are no sound
// areas, parameter vectors shorter than the default layout, and targets that do not fit the
// samples.
void TestBeamsteeringModel::errors()
{
    const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(4);
    const Pxl::Mom::OptimizerParams p;
    QCOMPARE(modelError([&] { Pxl::Mom::soundSamples({}, *array, p); }), QStringLiteral("mean(): object has no elements"));
    QCOMPARE(modelError([&] { Pxl::Mom::penalty(arma::vec{0.0, 0.0, 0.0}, p); }),
             QStringLiteral("Mat::operator(): index out of bounds"));
    QCOMPARE(modelError([&] { Pxl::Mom::buildBeamFilters(arma::vec{0.0}, p, {-1.0, 1.0}); }),
             QStringLiteral("Mat::operator(): index out of bounds"));
    Pxl::Mom::OptimizerAreas areas;
    areas.soundAreas.push_back({{8, 0, 1}, {9, 0, 1}, 0.0, 0.0});
    Pxl::Mom::RatingContext context(areas, 1000.0, p, *array);
    // A sound line has at least three samples, so a single target cannot match and the subtraction
    // of the targets is what fails.
    context.setTargets({0.0});
    QCOMPARE(modelError([&] { context.scoreResponses(arma::cx_vec(4, arma::fill::ones)); }),
             QStringLiteral("subtraction"));
}

// Passing the beams as complex weights has to give the same powers as installing the filters in
// the channels, since the weights are what the optimizer uses for each trial.
void TestBeamsteeringModel::steeringPowersMatchInstalledFilters()
{
    // Channel 2 is a sub (a fixed part of every sum); channel 1 has more in
    // its chain than the FIR slot the weights stand for. 11 points leave a
    // tail beside the blocks of four.
    const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(6, 0.1, 4.0, 0.04, {2});
    array->channels()[1].stack->appendEqFilter(std::make_shared<Pxa::GainDelayPhaseFilter>(0.001, 0.5, 0.2));
    // A gain on the sub gives the fixed part a value of its own, so leaving out its chain would
    // show in every point.
    array->channels()[2].stack->setGainDb(-6.0);
    std::vector<Pxa::Point> points;
    for (int i = 0; i < 11; ++i)
        points.push_back({5.0 + i, 0.5 * i, 1.0});
    // Fixes the frequency and the points for the power calls that follow. The filter responses
    // below have to be taken at this same frequency.
    array->prepare(1500.0, points);
    const std::vector<double> xi = Pxl::Mom::channelCoordinates(*array);
    // The sub is not steered, so xi, the filters and the weights have five entries for six
    // channels, and an index into them is not a channel number.
    QCOMPARE(int(xi.size()), 5);
    const arma::vec x{0.4, -0.3, 0.2, 0.1};
    const auto filters = Pxl::Mom::buildBeamFilters(x, modelParams(1, 4, false, true), xi);
    arma::cx_vec weights(filters.size());
    // The response takes the angular frequency, hence 2 pi times the 1500 Hz given to prepare.
    for (size_t i = 0; i < filters.size(); ++i)
        weights(arma::uword(i)) = filters[i]->response(2.0 * M_PI * 1500.0);
    // Taken before the filters are installed, so that the beams enter this result through the
    // weights alone.
    const std::vector<double> fast = array->steeringPowers(weights);
    array->setChannelFilters(std::vector<Pxa::FilterPtr>(filters.begin(), filters.end()));
    const std::vector<double> installed = array->pointPowers();
    QCOMPARE(fast.size(), installed.size());
    // The bound is relative to each point's own power, so quiet points are checked as strictly as
    // loud ones.
    for (size_t j = 0; j < fast.size(); ++j)
        QVERIFY2(std::abs(fast[j] - installed[j]) <= 1e-12 * installed[j],
                 qPrintable(QStringLiteral("%1: %2 vs %3").arg(j).arg(fast[j]).arg(installed[j])));
}

// Compares the block logarithm value by value with the C library, first on hand-picked edges and
// then on random powers.
void TestBeamsteeringModel::levelsAgreeWithTheCLibrary()
{
    // Both forms of the lanes' logarithm (the mantissa near sqrt(2)/2, 1 and
    // sqrt(2) picks one or the other), the ends of the double range, and what
    // goes to the C library: zero, subnormals, infinity, not-a-number, below
    // zero. Within 1e-9 dB, and within 2e-16 relative where the level is
    // not near 0 dB.
    std::vector<double> powers{0.0,
                               4.9406564584124654e-324,
                               1e-310,
                               DBL_MIN,
                               1e-300,
                               1e-12,
                               0.70710678118654746,
                               0.70710678118654757,
                               std::nextafter(1.0, 0.0),
                               1.0,
                               std::nextafter(1.0, 2.0),
                               1.4142135623730949,
                               1.4142135623730951,
                               1.2,
                               0.8,
                               3.0,
                               1e300,
                               DBL_MAX,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               -1.0};
    // The fixed seed repeats the same 2000 values on each run. With mantissas from 0.5 to 1 and
    // exponents within 1000, all of them are normal and finite, with levels from about -3013 to
    // 3010 dB.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(-1000, 1000);
    for (int i = 0; i < 2000; ++i)
        powers.push_back(std::ldexp(mantissa(random), exponent(random)));
    std::vector<double> levels(powers.size());
    Pxl::Mom::beamLevelsDb(powers.data(), powers.size(), levels.data());
    double worst = 0.0;
    for (size_t i = 0; i < powers.size(); ++i) {
        const double plain = plainLevel(powers[i]);
        // Infinity has to come out with the same bits, but for not-a-number any pattern will do,
        // since its sign and payload may differ between routes. Zero and subnormals do not come
        // here: modelTiny makes their levels finite.
        if (!std::isfinite(plain)) {
            QVERIFY2(sameBits(levels[i], plain) || (std::isnan(levels[i]) && std::isnan(plain)),
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(powers[i]).arg(levels[i]).arg(plain)));
            continue;
        }
        const double diff = std::abs(levels[i] - plain);
        worst = std::max(worst, diff);
        QVERIFY2(diff <= 1e-9, qPrintable(QStringLiteral("%1: %2 vs %3").arg(powers[i]).arg(levels[i]).arg(plain)));
        // Beyond 1 dB the bound scales with the level: at -120 dB it is 9.6e-14 dB, far below the
        // absolute 1e-9. Near 0 dB a relative bound would shrink to nothing, so the absolute one
        // stands alone there.
        if (std::abs(plain) > 1.0)
            QVERIFY2(diff <= 2e-16 * std::abs(plain) * 4.0,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(powers[i], 0, 'g', 17).arg(levels[i], 0, 'g', 17)
                                    .arg(plain, 0, 'g', 17)));
    }
    qInfo() << "largest level difference (dB):" << worst;
    // Entry 9 is the power 1.0, whose level has to be exactly zero. Adding a value before it in
    // the list shifts this index.
    QCOMPARE(levels[9], 0.0);
}

// The vectors are sized for order 4 with relative phase on, as the test sets it: 4 values for one
// beam and 6 + 6 + 1 + 1 for two with a taper.
void TestBeamsteeringModel::scoreAgreesWithThePlainEvaluation_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("beams");
    QTest::addColumn<bool>("gauss");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QVector<double>>("x");
    // 16 channels at 0.1 m: 200 sound and 50 silence samples (whole blocks
    // and panels but for the silence); 7 channels at 0.13 m with two lines of
    // each: counts that leave short tails everywhere.
    QTest::newRow("16 channels, one beam") << 16 << 1 << false << 2000.0 << QVector<double>{0.3, -0.2, 0.1, 0.05};
    QTest::newRow("16 channels, steep beam, 8 kHz") << 16 << 1 << false << 8000.0
                                                    << QVector<double>{0.9, 0.4, -0.3, 0.2};
    // The two blocks of six end in the log-widths -2 and -1; the amplitude parameter 0.3 and the
    // phase 0.7 follow.
    QTest::newRow("16 channels, two beams, taper") << 16 << 2 << true << 1200.0
                                                   << QVector<double>{0.2, 0.1, 0, 0, 0.1, -2, -0.4, 0.2, 0, 0, -0.1,
                                                                      -1, 0.3, 0.7};
    QTest::newRow("7 channels, one beam") << 7 << 1 << false << 3150.0 << QVector<double>{-0.5, 0.3, 0.0, 0.1};
}

// Compares three routes to one score: the plain evaluation, the context's score from filters and
// the objective from parameters. The levels are checked again on their own, since errors in single
// levels could cancel in the sums.
void TestBeamsteeringModel::scoreAgreesWithThePlainEvaluation()
{
    QFETCH(int, channels);
    QFETCH(int, beams);
    QFETCH(bool, gauss);
    QFETCH(double, frequency);
    QFETCH(QVector<double>, x);
    Pxl::Mom::OptimizerParams p = modelParams(beams, 4, gauss, true);
    Pxl::Mom::OptimizerAreas areas;
    Pxl::BeamsteeringArrayPtr array;
    if (channels == 16) {
        array = HalcyraTest::makeLineArray(16, 0.1, 4.0);
        // Has to be set before the context is built, which is when the lines are sampled: 20 m at
        // 0.1 m gives 200 sound points, and 25 m of silence at two per metre gives 50.
        p.sampleSpacing = 0.1;
        areas.soundAreas.push_back({{10.0, 0.0, 1.2}, {30.0, 0.0, 1.2}, 0.0, 3.0});
        areas.silenceAreas.push_back({{-26.0, 0.0, 12.0}, {-1.0, 0.0, 12.0}, 1.0});
    } else {
        array = HalcyraTest::makeLineArray(channels, 0.13, 5.0);
        addTwoSoundAndTwoSilenceAreas(areas);
    }
    const Pxl::Mom::RatingContext context(areas, frequency, p, *array);
    const std::vector<double> xi = Pxl::Mom::channelCoordinates(*array);
    const arma::vec xv(std::vector<double>(x.begin(), x.end()));
    const auto filters = Pxl::Mom::buildBeamFilters(xv, p, xi);
    const PlainScore plain = plainScore(context, *array, p, filters);

    // The score through the SIMD sums: its terms within 1e-12 relative (or
    // absolute below 1) of the plain ones; both objectives agree with it.
    const Pxl::Mom::OptimizerScore score = context.score(filters);
    // Relative for values above 1 and absolute below: a term of 40 may differ by 4e-11, one of
    // 0.01 by 1e-12. Terms that pass through zero would otherwise have no usable bound.
    auto close = [](double a, double b) { return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b)); };
    const QString text = QStringLiteral("%1 %2 %3 %4 vs %5 %6 %7 %8")
                             .arg(score.loudness, 0, 'g', 17).arg(score.uniformity, 0, 'g', 17)
                             .arg(score.silence, 0, 'g', 17).arg(score.total, 0, 'g', 17)
                             .arg(plain.score.loudness, 0, 'g', 17).arg(plain.score.uniformity, 0, 'g', 17)
                             .arg(plain.score.silence, 0, 'g', 17).arg(plain.score.total, 0, 'g', 17);
    QVERIFY2(close(score.loudness, plain.score.loudness), qPrintable(text));
    QVERIFY2(close(score.uniformity, plain.score.uniformity), qPrintable(text));
    QVERIFY2(close(score.silence, plain.score.silence), qPrintable(text));
    QVERIFY2(close(score.total, plain.score.total), qPrintable(text));
    // Makes sure that the geometry gives real work: both terms have to be well away from trivial
    // values for the agreement to mean something.
    QVERIFY(score.uniformity > 0.1 && score.silence != 0.0);
    Pxl::Mom::BeamObjective objective(context, p, xi);
    const double penalty = Pxl::Mom::penalty(xv, p);
    // The objective includes the penalty, so it is taken off again before the comparison with the
    // plain total.
    QVERIFY(close(objective.global(xv) - penalty, plain.score.total));

    // Each level within 1e-9 dB of the plain one: the steering sums in
    // their own order and the lanes' logarithm.
    const Pxl::BeamsteeringArrayPtr prepared = array->clone();
    std::vector<Pxa::Point> points;
    for (const auto &s : context.soundPoints())
        points.push_back(s.point);
    prepared->prepare(frequency, points);
    arma::cx_vec weights(filters.size());
    for (size_t i = 0; i < filters.size(); ++i)
        weights(arma::uword(i)) = filters[i]->response(2.0 * M_PI * frequency);
    const std::vector<double> powers = prepared->steeringPowers(weights);
    QCOMPARE(powers.size(), plain.soundPowers.size());
    std::vector<double> levels(powers.size());
    Pxl::Mom::beamLevelsDb(powers.data(), powers.size(), levels.data());
    double worst = 0.0;
    for (size_t j = 0; j < levels.size(); ++j)
        worst = std::max(worst, std::abs(levels[j] - plain.soundLevels[j]));
    QVERIFY2(worst <= 1e-9, qPrintable(QString::number(worst)));
}

// Results that changed with position or processor would make the optimizer follow different paths
// on different machines, so this test asks for equal bits and not for closeness.
void TestBeamsteeringModel::everyPositionAndWidthGivesTheSameBits()
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // 37 is no multiple of 2, 4 or 8, so each of these block sizes leaves a tail.
    const size_t n = 37;
    std::vector<double> powers(n), targets(n);
    for (size_t i = 0; i < n; ++i) {
        // Powers are spread evenly in dB from -30 to 30, and the targets lie within half a dB of
        // zero.
        powers[i] = std::pow(10.0, 6.0 * unit(random) - 3.0);
        targets[i] = unit(random) - 0.5;
    }
    // A level does not depend on its neighbours or on where it sits in a
    // block of lanes.
    std::vector<double> levels(n);
    Pxl::Mom::beamLevelsDb(powers.data(), n, levels.data());
    for (size_t i = 0; i < n; ++i) {
        // Moves the same power to different places: value 7 is computed as entry 7, entry 2 and
        // entry 0. For i up to 2 the second start falls back to 0.
        for (size_t start : {size_t(0), i > 2 ? i - 2 : size_t(0), i}) {
            std::vector<double> part(n - start);
            Pxl::Mom::beamLevelsDb(powers.data() + start, n - start, part.data());
            QVERIFY2(sameBits(part[i - start], levels[i]), qPrintable(QStringLiteral("%1 from %2").arg(i).arg(start)));
        }
    }
    // The sums come out the same on every width.
    const std::vector<int> widths = Pxl::Mom::beamLaneWidths();
    QVERIFY(!widths.empty());
    std::vector<double> first(n);
    // The first listed width serves as the reference for the others. Its levels are kept in first,
    // so both the sums and the single levels can be compared.
    const Pxl::Mom::BeamSoundSums reference =
        Pxl::Mom::beamSoundSumsInWidth(widths.front(), powers.data(), targets.data(), n, first.data());
    for (int width : widths) {
        std::vector<double> mine(n);
        const Pxl::Mom::BeamSoundSums sums =
            Pxl::Mom::beamSoundSumsInWidth(width, powers.data(), targets.data(), n, mine.data());
        // Adding doubles in another order changes the last bits, so equality here means that the
        // order of the additions does not depend on the lane width.
        QVERIFY(sameBits(sums.powerSum, reference.powerSum));
        QVERIFY(sameBits(sums.levelMean, reference.levelMean));
        QVERIFY(sameBits(sums.squareMean, reference.squareMean));
        QVERIFY(std::memcmp(mine.data(), first.data(), n * sizeof(double)) == 0);
    }
    qInfo() << "lane widths checked:" << widths;
    // A non-finite power takes its level from the C library; the others keep theirs.
    std::vector<double> mended = powers;
    // One infinite value has to reach the mean as infinity and yet leave the level right beside it
    // untouched, even when both are handled in the same block.
    mended[5] = std::numeric_limits<double>::infinity();
    std::vector<double> mendedLevels(n);
    const Pxl::Mom::BeamSoundSums infinite = Pxl::Mom::beamSoundSums(mended.data(), targets.data(), n, mendedLevels.data());
    QVERIFY(std::isinf(mendedLevels[5]) && std::isinf(infinite.levelMean));
    QVERIFY(sameBits(mendedLevels[6], levels[6]));

    // A point's steering power is the same whichever points are prepared
    // with it and wherever it sits among them.
    const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(6, 0.1, 4.0, 0.04, {2});
    std::vector<Pxa::Point> points;
    for (size_t i = 0; i < n; ++i)
        points.push_back({5.0 + 0.7 * double(i), 0.2 * double(i), 1.0 + 0.1 * double(i % 5)});
    // Five weights for six channels, as the sub at index 2 is not steered. Magnitudes fall from
    // 1.0 to 0.6 and phases rise from 0 to 1.6 rad, so swapped channels would change the result.
    arma::cx_vec weights(5);
    for (arma::uword k = 0; k < 5; ++k)
        weights(k) = std::polar(1.0 - 0.1 * double(k), 0.4 * double(k));
    const Pxl::BeamsteeringArrayPtr all = array->clone();
    all->prepare(1700.0, points);
    const std::vector<double> whole = all->steeringPowers(weights);
    // Rotates the points by 13, which is no multiple of 4 or 8, so points change their place
    // within a block and not just their block.
    std::vector<Pxa::Point> shifted(points.begin() + 13, points.end());
    shifted.insert(shifted.end(), points.begin(), points.begin() + 13);
    const Pxl::BeamsteeringArrayPtr other = array->clone();
    other->prepare(1700.0, shifted);
    const std::vector<double> moved = other->steeringPowers(weights);
    QCOMPARE(moved.size(), n);
    // Entry i of the rotated run is point (i + 13) mod 37: entry 0 is point 13, and entry 24 is
    // point 0 again.
    for (size_t i = 0; i < n; ++i)
        QVERIFY2(sameBits(moved[i], whole[(i + 13) % n]), qPrintable(QString::number(i)));
}

// Drives the steering kernels directly with random matrices, without an array, so each form can be
// compared on identical input.
void TestBeamsteeringModel::everySteeringFormAgreesWithPlainSums()
{
    // 37 points (three panels, the last padded) of 5 steered channels with a
    // fixed part, in every form the processor runs: within 1e-13 relative of
    // the sums in long double (no point near a null), the forms without
    // fused multiply-add bit for bit alike, and each point's power the same
    // bits backwards and when the points are prepared in another order.
    const size_t n = 37, steered = 5;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<std::complex<double>> a(n * steered), fixed(n), w(steered);
    for (auto &v : a)
        v = {unit(random), unit(random)};
    // The fixed part is centred on 6 to keep the sums away from cancellation, where a bound
    // relative to the power would become impossibly tight.
    for (size_t j = 0; j < n; ++j)
        fixed[j] = {6.0 + unit(random), unit(random)};
    for (auto &v : w)
        v = {0.5 + 0.5 * unit(random), 0.5 * unit(random)};
    // Packs the coefficients for the given order of points the way the kernels read them and
    // returns the padded row count, which the caller needs to size its output.
    auto prepare = [&](const std::vector<size_t> &order, std::vector<double> &panels, std::vector<double> &re,
                       std::vector<double> &im) {
        const size_t rows = Pxl::Mom::beamSteeringRows(order.size());
        // Zeros fill the padding rows in the panels and in the fixed parts, so their powers come
        // out as zero and cannot carry leftovers from an earlier call.
        panels.assign(rows * steered * 2, 0.0);
        re.assign(rows, 0.0);
        im.assign(rows, 0.0);
        for (size_t j = 0; j < order.size(); ++j) {
            for (size_t k = 0; k < steered; ++k) {
                // Real parts of one block of points lie together and the matching imaginary parts
                // follow one block later, so the offset depends on both the point and the channel.
                const size_t at = Pxl::Mom::beamSteeringOffset(j, k, steered);
                panels[at] = a[order[j] * steered + k].real();
                panels[at + Pxl::Mom::beamSteeringBlock] = a[order[j] * steered + k].imag();
            }
            re[j] = fixed[order[j]].real();
            im[j] = fixed[order[j]].imag();
        }
        return rows;
    };
    std::vector<double> weights;
    // Weights are interleaved as real, imaginary, real, imaginary, unlike the panels.
    for (const auto &v : w) {
        weights.push_back(v.real());
        weights.push_back(v.imag());
    }
    std::vector<size_t> straight(n), shuffled(n);
    for (size_t j = 0; j < n; ++j) {
        straight[j] = j;
        // A true permutation, because 10 and 37 share no factor: it runs 3, 13, 23, 33, 6 and
        // reaches each point once.
        shuffled[j] = (j * 10 + 3) % n;
    }
    const std::vector<std::string> forms = Pxl::Mom::beamSteeringForms();
    // The order of the forms matters: the loop keeps the sse2 powers and compares avx with them,
    // so sse2 has to come first.
    QVERIFY(!forms.empty() && forms.front() == "sse2");
    std::vector<double> plainForm;
    for (const std::string &form : forms) {
        std::vector<double> panels, re, im;
        // The output starts at -1, a value no power can take, so a row the kernel failed to write
        // would be caught.
        std::vector<double> powers(prepare(straight, panels, re, im), -1.0);
        Pxl::Mom::beamSteeringPowersInForm(
            form, {panels.data(), re.data(), im.data(), weights.data(), powers.size(), steered, powers.data()});
        for (size_t j = n; j < powers.size(); ++j)
            QCOMPARE(powers[j], 0.0);
        for (size_t j = 0; j < n; ++j) {
            std::complex<long double> sum(fixed[j].real(), fixed[j].imag());
            for (size_t k = 0; k < steered; ++k)
                sum += std::complex<long double>(a[j * steered + k].real(), a[j * steered + k].imag()) *
                       std::complex<long double>(w[k].real(), w[k].imag());
            // Rounded to double once, after the whole sum has been taken in long double, so the
            // reference carries less rounding error where that type is wider.
            const double exact = double(std::norm(sum));
            QVERIFY2(std::abs(powers[j] - exact) <= 1e-13 * exact,
                     qPrintable(QStringLiteral("%1 %2: %3 vs %4").arg(form.c_str()).arg(j).arg(powers[j]).arg(exact)));
        }
        // Backwards over the panels: the same bits.
        std::vector<double> back(powers.size(), -1.0);
        // Same input and a separate output, so the two runs can be compared in full, padding rows
        // included.
        Pxl::Mom::BeamSteeringSums backwards{panels.data(), re.data(), im.data(), weights.data(),
                                             back.size(),   steered,   back.data()};
        backwards.backwards = true;
        Pxl::Mom::beamSteeringPowersInForm(form, backwards);
        QVERIFY2(std::memcmp(back.data(), powers.data(), back.size() * sizeof(double)) == 0, form.c_str());
        // Packs the same buffers anew in the shuffled order, which overwrites the straight data;
        // the backwards run has to be finished by then.
        std::vector<double> moved(prepare(shuffled, panels, re, im));
        Pxl::Mom::beamSteeringPowersInForm(
            form, {panels.data(), re.data(), im.data(), weights.data(), moved.size(), steered, moved.data()});
        // Entry j now holds point shuffled[j], so entry 4 has to match the straight power of point
        // 6.
        for (size_t j = 0; j < n; ++j)
            QVERIFY2(sameBits(moved[j], powers[shuffled[j]]), qPrintable(QStringLiteral("%1 %2").arg(form.c_str()).arg(j)));
        if (form == "sse2")
            plainForm = powers;
        // These two forms round after each multiplication and each addition, so they can agree bit
        // for bit. Forms with fused multiply-add round once for both steps and are held to the
        // 1e-13 bound alone.
        if (form == "avx")
            QVERIFY(std::memcmp(powers.data(), plainForm.data(), n * sizeof(double)) == 0);
    }
    QStringList names;
    for (const std::string &form : forms)
        names << QString::fromStdString(form);
    qInfo() << "steering forms checked:" << names;
}

// The test class is declared in this source and uses Q_OBJECT, so the file generated by moc has to
// be included after it, or its meta-object code would be missing at link time.
HALCYRA_TEST_MAIN(TestBeamsteeringModel)
#include "tst_beamsteeringmodel.moc"
