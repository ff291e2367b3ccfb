// The minimisers' 15-bit generator and the bounds transforms.
#include "pxa/optim/boundstransform.h"
#include "pxa/optim/optimerrors.h"
#include "pxa/optim/rand15.h"
#include "support/testmain.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Pxa;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = 2.220446049250313e-16;

} // namespace

class TestRandomAndBounds : public QObject
{
    Q_OBJECT

private slots:
    void generatorSequence();
    void generatorDraws();
    void kinds_data();
    void kinds();
    void roundTrip();
    void edgeValues_data();
    void edgeValues();
    void refusedBounds();
};

// The sequence of the classic 15-bit C library generator for seed 1, and the
// state wrapping modulo 2^32.
void TestRandomAndBounds::generatorSequence()
{
    Rand15 r(1);
    const QVector<int> first{41, 18467, 6334, 26500, 19169};
    for (int v : first)
        QCOMPARE(r.next(), v);

    // Worked out by hand from x = x * 214013 + 2531011 mod 2^32: seed 0 gives
    // state 2531011, value 38.
    Rand15 zero(0);
    QCOMPARE(zero.next(), 38);
    Rand15 top(0xFFFFFFFFu);
    QCOMPARE(top.next(), int(((0xFFFFFFFFull * 214013ull + 2531011ull) & 0xFFFFFFFFull) >> 16 & 0x7FFF));
}

// Uniform numbers from two draws, integers as the minimisers draw them.
void TestRandomAndBounds::generatorDraws()
{
    Rand15 r(1);
    QCOMPARE(r.uniform(), (41.0 * 32768.0 + 18467.0) / 1073741823.0);

    // [0, 32767] is one plain draw.
    Rand15 plain(1);
    QCOMPARE(plain.integer(0, 32767), 41);
    QCOMPARE(plain.next(), 18467);

    // [2, 9]: two draws, 2 + floor(8 / 1073741823 * (41 * 32768 + 18467)) = 2.
    Rand15 scaled(1);
    QCOMPARE(scaled.integer(2, 9), 2 + int(std::floor(8.0 / 1073741823.0 * (41.0 * 32768.0 + 18467.0))));
    QCOMPARE(scaled.next(), 6334);

    // A one-value range still draws twice; an empty range throws.
    Rand15 single(1);
    QCOMPARE(single.integer(5, 5), 5);
    QCOMPARE(single.next(), 6334);
    try {
        single.integer(3, 2);
        QFAIL("an empty range was drawn from");
    } catch (const RandomRangeInvalid &e) {
        QCOMPARE(e.message(), QStringLiteral("randi(): incorrect distribution parameters: a must be less than b"));
    }

    // Every value of a long run stays in its range and reaches both ends.
    Rand15 many(12345);
    int lowest = 100, highest = -100;
    for (int i = 0; i < 20000; ++i) {
        const int v = many.integer(-3, 4);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        const double u = many.uniform();
        QVERIFY(u >= 0.0 && u <= 1.0);
    }
    QCOMPARE(lowest, -3);
    QCOMPARE(highest, 4);
}

void TestRandomAndBounds::kinds_data()
{
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("kind");

    QTest::newRow("not bounded") << false << 0.0 << 1.0 << 1;
    QTest::newRow("both finite") << true << 0.0 << 1.0 << 4;
    QTest::newRow("lower only") << true << 0.0 << kInf << 2;
    QTest::newRow("upper only") << true << -kInf << 1.0 << 3;
    QTest::newRow("neither") << true << -kInf << kInf << 1;
    QTest::newRow("not-a-number bounds count as absent") << true << kNaN << kNaN << 1;
    QTest::newRow("not-a-number lower") << true << kNaN << 2.0 << 3;
}

void TestRandomAndBounds::kinds()
{
    QFETCH(bool, bounded);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, kind);
    const std::vector<int> k = boundsKinds(bounded, 2, arma::vec{lower, 0.0}, arma::vec{upper, 1.0});
    QCOMPARE(int(k.size()), 2);
    QCOMPARE(k[0], kind);
    QCOMPARE(k[1], bounded ? 4 : 1);
}

// Points inside the box come back from the unbounded space (to rounding), and
// any unbounded value lands inside the box (to rounding: far out, the last
// bit of the quotient may pass the bound).
void TestRandomAndBounds::roundTrip()
{
    const arma::vec lower{0.0, -5.0, -kInf, std::log(50.0), -20.0};
    const arma::vec upper{kInf, kInf, 3.0, std::log(20000.0), 20.0};
    const std::vector<int> k = boundsKinds(true, 5, lower, upper);
    QCOMPARE(k, (std::vector<int>{2, 2, 3, 4, 4}));

    const arma::vec x{2.5, -4.0, -7.0, std::log(1000.0), 6.0};
    const arma::vec z = toUnbounded(x, k, lower, upper);
    QCOMPARE(z[0], std::log(2.5 + kEps));
    QCOMPARE(z[2], -std::log(10.0 + kEps));
    QCOMPARE(z[4], std::log(26.0 + kEps) - std::log(14.0 + kEps));
    const arma::vec back = fromUnbounded(z, k, lower, upper);
    for (arma::uword i = 0; i < x.n_elem; ++i)
        QVERIFY2(std::abs(back[i] - x[i]) <= 1e-14 * std::max(1.0, std::abs(x[i])), qPrintable(QString::number(i)));

    for (double y : {-700.0, -40.0, -1.0, 0.0, 1.0, 40.0, 700.0, 800.0}) {
        const arma::vec inside = fromUnbounded(arma::vec(5, arma::fill::value(y)), k, lower, upper);
        for (arma::uword i = 0; i < 5; ++i)
            QVERIFY2(inside[i] >= lower[i] - 4e-16 * std::abs(lower[i]) && inside[i] <= upper[i] + 4e-16 * std::abs(upper[i]),
                     qPrintable(QString("y %1, parameter %2").arg(y).arg(i)));
    }

    // Not bounded: both directions pass the values through.
    const std::vector<int> none = boundsKinds(false, 5, {}, {});
    QVERIFY(arma::all(toUnbounded(x, none, {}, {}) == x));
    QVERIFY(arma::all(fromUnbounded(x, none, {}, {}) == x));
}

// Unbounded values that are not finite, and results that are not finite.
void TestRandomAndBounds::edgeValues_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("x");

    const double l = -2.0, u = 6.0;
    QTest::newRow("both, not a number: the middle") << 4 << kNaN << (l + u) / 2.0;
    QTest::newRow("both, -inf: the lower bound") << 4 << -kInf << l + kEps;
    QTest::newRow("both, +inf: the upper bound") << 4 << kInf << u - kEps;
    QTest::newRow("both, e^z overflows: the upper bound") << 4 << 800.0 << u - kEps;
    QTest::newRow("both, 0: the middle") << 4 << 0.0 << (l + kEps + (u - kEps)) / 2.0;
    QTest::newRow("lower, finite") << 2 << 0.0 << l + kEps + 1.0;
    QTest::newRow("lower, -inf") << 2 << -kInf << l + kEps;
    QTest::newRow("lower, +inf: the open side") << 2 << kInf << kInf;
    QTest::newRow("lower, not a number") << 2 << kNaN << l + kEps;
    QTest::newRow("upper, finite") << 3 << 0.0 << u - kEps - 1.0;
    QTest::newRow("upper, +inf") << 3 << kInf << u - kEps;
    QTest::newRow("upper, -inf: the open side") << 3 << -kInf << -kInf;
    QTest::newRow("upper, not a number") << 3 << kNaN << u - kEps;
}

void TestRandomAndBounds::edgeValues()
{
    QFETCH(int, kind);
    QFETCH(double, z);
    QFETCH(double, x);
    const arma::vec v = fromUnbounded(arma::vec{z}, {kind}, arma::vec{-2.0}, arma::vec{6.0});
    QCOMPARE(v[0], x);
}

void TestRandomAndBounds::refusedBounds()
{
    QVERIFY_EXCEPTION_THROWN(boundsKinds(true, 3, arma::vec{0.0, 0.0}, arma::vec{1.0, 1.0, 1.0}),
                             OptimizerSettingsRefused);
    QVERIFY_EXCEPTION_THROWN(fromUnbounded(arma::vec{0.0}, {5}, arma::vec{0.0}, arma::vec{1.0}),
                             OptimizerSettingsRefused);
    QVERIFY_EXCEPTION_THROWN(toUnbounded(arma::vec{0.0, 1.0}, {1}, arma::vec{0.0}, arma::vec{1.0}),
                             OptimizerSettingsRefused);
}

HALCYRA_TEST_MAIN(TestRandomAndBounds)
#include "tst_randomandbounds.moc"
