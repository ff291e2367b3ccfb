// The beam-steering array as point sources: active channels and their
// positions, centroid and length, the complex transfer to points against the
// analytic piston, the point powers through the channels' filters, deep
// copies, arrays after arrays in the memory the ones before left; and the
// target and extra evaluation lines against hand-worked values.

#include <QtTest>

#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxl/scenario/beamevaluationgeometry.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/recycledbuffer.h"
#include "support/testmain.h"

namespace {

const double arrayPistonRadius = 0.05;

// n channels, one piston each at z = 0.1 k facing +x, except the channels
// listed as doubles, whose composite holds two pistons. The speaker stands
// at (1, 2, 3) and has the environment of an audio system.
Pxa::AudioSystem::Speaker arraySpeaker(int n, const QVector<int> &doubles = {})
{
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    for (int k = 0; k < n; ++k) {
        auto composite = std::make_shared<Pxa::CompositeRadiator>();
        auto piston = std::make_unique<Pxa::PistonRadiator>(arrayPistonRadius);
        piston->setPlacement(Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, 0.1 * k}, false));
        composite->addRadiator(std::move(piston));
        if (doubles.contains(k)) {
            auto second = std::make_unique<Pxa::PistonRadiator>(arrayPistonRadius);
            second->setPlacement(Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, 0.1 * k + 0.05}, false));
            composite->addRadiator(std::move(second));
        }
        radiators.push_back(composite);
    }
    Pxa::AudioSystem::Speaker speaker(radiators);
    speaker.setPosition({1.0, 2.0, 3.0});
    Pxa::AudioSystem system;
    system.addSpeaker(speaker);
    return speaker;
}

std::vector<Pxl::BeamsteeringArray::Channel> arrayChannels(int n, const QVector<int> &subs = {},
                                                           const QVector<int> &placeholders = {})
{
    std::vector<Pxl::BeamsteeringArray::Channel> channels;
    for (int k = 0; k < n; ++k)
        channels.push_back({std::make_shared<Pxl::ChannelFilterStack>(), subs.contains(k), placeholders.contains(k)});
    return channels;
}

bool arrayNear(const Pxa::Point &a, const Pxa::Point &b)
{
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9;
}

} // namespace

class TestBeamsteeringArray : public QObject
{
    Q_OBJECT

private slots:
    void activeChannels();
    void positionsCentroidAndLength();
    void transferFollowsTheSphericalWave();
    void pointPowersThroughTheChannelFilters();
    void copiesAreDeep();
    void steeringKeepsTheUnsteeredChain();
    void copiesOnThreadsShareTheGeometryAndStayCurrent();
    void memoryOfReleasedArraysServesTheNextWithItsOwnValues();
    void transferAsTheRadiatorsEvaluateIt_data();
    void transferAsTheRadiatorsEvaluateIt();
    void targetLevels_data();
    void targetLevels();
    void extraLines_data();
    void extraLines();
};

void TestBeamsteeringArray::activeChannels()
{
    QTest::ignoreMessage(QtDebugMsg, "Building BSA 12 filters ( 10 for beamsteering)");
    const Pxl::BeamsteeringArray array(arraySpeaker(12), arrayChannels(12, {10, 11}));
    QCOMPARE(array.channelCount(), 12);
    QCOMPARE(array.activeChannelCount(), 10);
    QVERIFY(!array.hasFir());
    // Stand-ins are not steered either.
    QTest::ignoreMessage(QtDebugMsg, "Building BSA 4 filters ( 2 for beamsteering)");
    const Pxl::BeamsteeringArray other(arraySpeaker(4), arrayChannels(4, {0}, {3}));
    QCOMPARE(other.activeChannelCount(), 2);
    QVERIFY(arrayNear(*other.channelPosition(0), {1.0, 2.0, 3.1}));
}

void TestBeamsteeringArray::positionsCentroidAndLength()
{
    // Channel 2 drives two pistons: no position of its own.
    const Pxl::BeamsteeringArray array(arraySpeaker(5, {2}), arrayChannels(5));
    QVERIFY(arrayNear(*array.channelPosition(1), {1.0, 2.0, 3.1}));
    QVERIFY(!array.channelPosition(2));
    QVERIFY(arrayNear(*array.channelPosition(4), {1.0, 2.0, 3.4}));
    QVERIFY(!array.channelPosition(5));
    // (0 + 0.1 + 0.3 + 0.4) / 4 above the speaker.
    QVERIFY(arrayNear(array.centroid(), {1.0, 2.0, 3.2}));
    QVERIFY(std::abs(array.length() - 0.4) < 1e-12);
    QVERIFY(arrayNear(array.acousticCentre({0.5, 0.0, 0.0}), {1.5, 2.0, 3.2}));
    QVERIFY(arrayNear(array.radiatorMean({}), {1.0, 2.0, 3.0}));
    QVERIFY(arrayNear(array.topRadiator({}), {1.0, 2.0, 3.0}));
    QVERIFY(arrayNear(array.toVenue({0.0, 1.0, 0.0}), {1.0, 3.0, 3.0}));

    // A speaker without the radiator of a channel.
    QTest::ignoreMessage(QtCriticalMsg, "Unexpected AudioSystem structure, channel 3 ( 3 )");
    const Pxl::BeamsteeringArray missing(arraySpeaker(3), arrayChannels(4));
    QVERIFY(!missing.channelPosition(3));
}

void TestBeamsteeringArray::transferFollowsTheSphericalWave()
{
    // On the pistons' axis (x) far from them: p = u e^{j(pi/2 - k r)} / r
    // with u = -0.025 omega a^2 and no air absorption, so channel i against
    // channel 0 differs by r0/ri in magnitude and k (ri - r0) in phase.
    Pxl::BeamsteeringArray array(arraySpeaker(4), arrayChannels(4));
    const double f = 1000.0;
    const std::vector<Pxa::Point> points{{21.0, 2.0, 3.0}, {41.0, 2.0, 3.2}};
    array.computeTransfer(f, points);
    QCOMPARE(array.transfer().n_rows, arma::uword(2));
    QCOMPARE(array.transfer().n_cols, arma::uword(4));
    QVERIFY(std::abs(array.omega() - 2.0 * M_PI * f) < 1e-9);
    const double c = array.speaker().radiators()[0]->environment()->speedOfSound();
    const double omega = 2.0 * M_PI * f;
    const double k = omega / c;
    for (size_t j = 0; j < points.size(); ++j) {
        for (int i = 0; i < 4; ++i) {
            const double dz = points[j].z - 3.0 - 0.1 * i;
            const double r = std::hypot(points[j].x - 1.0, dz);
            const double s = std::abs(dz) / r;
            const double v = k * arrayPistonRadius * s;
            const double d = v > 0 ? 2.0 * std::cyl_bessel_j(1.0, v) / v : 1.0;
            const std::complex<double> expected =
                -0.025 * omega * arrayPistonRadius * arrayPistonRadius * d * std::polar(1.0, M_PI / 2 - k * r) / r;
            const std::complex<double> got = array.transfer()(j, arma::uword(i));
            QVERIFY2(std::abs(got - expected) < 1e-9 * std::abs(expected),
                     qPrintable(QStringLiteral("%1,%2: %3 vs %4").arg(j).arg(i).arg(std::abs(got)).arg(std::abs(expected))));
        }
    }
    // The speaker's own evaluation adds what the matrix holds.
    const std::complex<double> sum = arma::accu(array.transfer().row(0));
    QVERIFY(std::abs(array.responseAt(f, points[0]) - sum) < 1e-9 * std::abs(sum));
}

void TestBeamsteeringArray::pointPowersThroughTheChannelFilters()
{
    std::vector<Pxl::BeamsteeringArray::Channel> channels = arrayChannels(3);
    channels[1].stack->setGainDb(-6.0);
    channels[2].stack->mute();
    Pxl::BeamsteeringArray array(arraySpeaker(3), channels);
    array.computeTransfer(500.0, {{11.0, 2.0, 3.0}});
    const std::complex<double> h0 = array.transfer()(0, 0);
    const std::complex<double> h1 = array.transfer()(0, 1);
    const std::complex<double> expected = h0 + std::pow(10.0, -6.0 / 20.0) * h1;
    const std::vector<double> powers = array.pointPowers();
    QCOMPARE(int(powers.size()), 1);
    QVERIFY(std::abs(powers[0] - std::norm(expected)) < 1e-12 * std::norm(expected));
}

void TestBeamsteeringArray::transferAsTheRadiatorsEvaluateIt_data()
{
    QTest::addColumn<bool>("absorbing");
    QTest::addColumn<double>("frequency");
    QTest::newRow("still air, 125 Hz") << false << 125.0;
    QTest::newRow("absorbing, 3 kHz") << true << 3000.0;
    QTest::newRow("absorbing, 16 kHz") << true << 16000.0;
}

// The transfer computed for all points at once equals each channel's
// radiator evaluated point by point (the composite's gain and filter, the
// member's filter and turn, air absorption), within 1e-13; a channel of two
// pistons stays 0; after the speaker moves, the same points give the moved
// transfer, and a changed point is seen.
void TestBeamsteeringArray::transferAsTheRadiatorsEvaluateIt()
{
    QFETCH(bool, absorbing);
    QFETCH(double, frequency);
    Pxa::AudioSystem::Speaker speaker = arraySpeaker(5, {3});
    const std::vector<Pxa::CompositeRadiatorPtr> &radiators = speaker.radiators();
    radiators[0]->environment()->airAbsorption = absorbing;
    radiators[1]->setGainDb(-6.0);
    radiators[1]->setFilter(std::make_shared<Pxa::GainDelayPhaseFilter>(0.001, 0.5, 0.3));
    Pxa::Radiator &member = *radiators[2]->radiators().front();
    member.setFilter(std::make_shared<Pxa::GainDelayPhaseFilter>(0.0004, 2.0, -1.0));
    member.setPlacement(Pxa::Placement(0.2, -0.4, 0.1, {0.0, 0.0, 0.2}, true));
    Pxl::BeamsteeringArray array(speaker, arrayChannels(5));
    std::vector<Pxa::Point> points;
    for (int j = 0; j < 23; ++j)
        points.push_back({2.0 + 1.7 * j, -8.0 + 0.9 * j, 1.2 + 0.05 * j});
    // Closer than the pistons' near limit of 1 mm: 0.
    points.push_back({1.0, 2.0, 3.0});
    const double omega = 2.0 * M_PI * frequency;
    auto check = [&](const char *stage) {
        array.computeTransfer(frequency, points);
        for (size_t j = 0; j < points.size(); ++j) {
            const Pxa::Point local = array.speaker().placement().toLocal(points[j]);
            for (int i = 0; i < 5; ++i) {
                const std::complex<double> got = array.transfer()(arma::uword(j), arma::uword(i));
                if (i == 3) {
                    QCOMPARE(got, std::complex<double>(0.0, 0.0));
                    continue;
                }
                std::complex<double> expected = radiators[size_t(i)]->responsesAt({omega}, local).front();
                if (radiators[size_t(i)]->filter())
                    expected *= radiators[size_t(i)]->filter()->response(omega);
                QVERIFY2(std::abs(got - expected) <= 1e-13 * std::max(std::abs(got), std::abs(expected)),
                         qPrintable(QStringLiteral("%1: point %2, channel %3").arg(QLatin1String(stage)).arg(j).arg(i)));
            }
        }
    };
    check("first");
    QCOMPARE(array.transfer()(points.size() - 1, 0), std::complex<double>(0.0, 0.0));
    check("again");
    speaker.setPosition({-3.0, 1.0, 2.0});
    check("moved");
    points[5].x += 0.5;
    check("changed point");
}

void TestBeamsteeringArray::copiesAreDeep()
{
    Pxl::BeamsteeringArray array(arraySpeaker(2), arrayChannels(2));
    array.computeTransfer(200.0, {{5.0, 2.0, 3.0}});
    const Pxl::BeamsteeringArrayPtr copy = array.clone();
    QVERIFY(copy->channelStacks()[0] != array.channelStacks()[0]);
    QVERIFY(copy->channelFilter(0) == copy->channelStacks()[0]);
    QCOMPARE(copy->omega(), array.omega());
    copy->channelStacks()[0]->setGainDb(-20.0);
    QCOMPARE(array.channelStacks()[0]->gainDb(), 0.0);
    QVERIFY(copy->pointPowers()[0] < array.pointPowers()[0]);
    copy->computeTransfer(400.0, {{5.0, 2.0, 3.0}, {6.0, 2.0, 3.0}});
    QCOMPARE(array.transfer().n_rows, arma::uword(1));
}

// An array of folded beam filters holds each channel's whole chain in its
// FIR: a steering filter in the FIR's place would drop the definition's
// filters. With the unsteered stacks put back (copies), the steered channel
// is the steering filter times the definition's chain; the array it was
// copied from keeps its folded filters.
void TestBeamsteeringArray::steeringKeepsTheUnsteeredChain()
{
    auto definition = std::make_shared<Pxl::ChannelFilterStack>();
    definition->appendIirFilter(std::make_shared<Pxa::IirFilter>(900.0, 1, Pxa::IirFilter::Butterworth, 4));
    definition->setGainDb(-2.0);
    const std::vector<Pxl::ChannelFilterStackPtr> folded = Pxl::firizeChannelStacks({definition, definition});
    std::vector<Pxl::BeamsteeringArray::Channel> channels;
    for (const Pxl::ChannelFilterStackPtr &stack : folded)
        channels.push_back({stack, false, false});
    Pxl::BeamsteeringArray array(arraySpeaker(2), channels);
    array.setUnsteeredStacks({definition, definition});
    const Pxl::BeamsteeringArrayPtr steered = array.clone();
    steered->useUnsteeredStacks();
    const auto half = std::make_shared<Pxa::GainDelayPhaseFilter>(0.0, 0.5, 0.0, Pxa::FrequencyGrid::standard());
    steered->setChannelFilters({half, half});
    for (const double hz : {300.0, 1000.0, 4000.0}) {
        const double omega = 2.0 * M_PI * hz;
        const std::complex<double> expected = 0.5 * definition->response(omega);
        for (int k = 0; k < 2; ++k) {
            const std::complex<double> got = steered->channelStacks()[size_t(k)]->response(omega);
            QVERIFY2(std::abs(got - expected) <= 1e-12 * std::abs(expected), qPrintable(QString::number(hz)));
            QVERIFY(steered->channelFilter(k) == steered->channelStacks()[size_t(k)]);
        }
    }
    QVERIFY(array.channelStacks()[0] == folded[0]);
    QVERIFY(definition->iirFilters().size() == 1 && !definition->hasFir());
}

// The transfer each channel's radiator gives point by point (the
// composite's own evaluation and filter), as computeTransfer must give it.
arma::cx_mat radiatorsTransfer(const Pxa::AudioSystem::Speaker &speaker, double frequency,
                               const std::vector<Pxa::Point> &points)
{
    const double omega = 2.0 * M_PI * frequency;
    arma::cx_mat expected(points.size(), speaker.radiators().size());
    for (size_t j = 0; j < points.size(); ++j) {
        const Pxa::Point local = speaker.placement().toLocal(points[j]);
        for (size_t i = 0; i < speaker.radiators().size(); ++i) {
            const Pxa::CompositeRadiator &composite = *speaker.radiators()[i];
            std::complex<double> h = composite.responsesAt({omega}, local).front();
            if (composite.filter())
                h *= composite.filter()->response(omega);
            expected(j, i) = h;
        }
    }
    return expected;
}

bool arrayTransferNear(const arma::cx_mat &got, const arma::cx_mat &expected)
{
    if (got.n_rows != expected.n_rows || got.n_cols != expected.n_cols)
        return false;
    for (arma::uword k = 0; k < got.n_elem; ++k) {
        if (!(std::abs(got(k) - expected(k)) <= 1e-13 * std::max(std::abs(got(k)), std::abs(expected(k)))))
            return false;
    }
    return true;
}

// Copies of an array keep the distances to the points of one another: eight
// copies on eight threads at once each give the radiators' own transfer, as
// do copies taking turns over more point sets than are kept (and many points,
// which are computed in blocks, give each point's own value), and a copy after
// the speaker or a piston moved gives the moved transfer, not the one its
// original kept.
void TestBeamsteeringArray::copiesOnThreadsShareTheGeometryAndStayCurrent()
{
    Pxa::AudioSystem::Speaker speaker = arraySpeaker(6);
    const Pxl::BeamsteeringArray array(speaker, arrayChannels(6));
    std::vector<std::vector<Pxa::Point>> sets;
    for (int k = 0; k < 6; ++k) {
        std::vector<Pxa::Point> points;
        for (int j = 0; j < 50 + k; ++j)
            points.push_back({3.0 + 0.7 * j + k, -6.0 + 0.3 * j, 1.2 + 0.1 * k});
        sets.push_back(points);
    }
    const double f = 2000.0;
    std::vector<Pxl::BeamsteeringArrayPtr> copies;
    for (int t = 0; t < 8; ++t)
        copies.push_back(array.clone());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { copies[size_t(t)]->computeTransfer(f, sets[0]); });
    for (std::thread &thread : threads)
        thread.join();
    const arma::cx_mat expected = radiatorsTransfer(speaker, f, sets[0]);
    for (int t = 0; t < 8; ++t)
        QVERIFY2(arrayTransferNear(copies[size_t(t)]->transfer(), expected), qPrintable(QString::number(t)));

    // Many points, computed a block at a time: bit for bit each point's own
    // transfer computed alone.
    std::vector<Pxa::Point> many;
    for (int j = 0; j < 1100; ++j)
        many.push_back({2.0 + 0.05 * j, -5.0 + 0.01 * j, 1.2});
    copies[2]->computeTransfer(f, many);
    for (size_t j = 0; j < many.size(); j += 97) {
        copies[3]->computeTransfer(f, {many[j]});
        for (arma::uword i = 0; i < 6; ++i)
            QCOMPARE(copies[2]->transfer()(j, i), copies[3]->transfer()(0, i));
    }

    // Two rounds over six point sets, copies taking turns (four sets are kept).
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < sets.size(); ++k) {
            const Pxl::BeamsteeringArrayPtr &copy = copies[(k + size_t(round)) % copies.size()];
            copy->computeTransfer(f, sets[k]);
            QVERIFY2(arrayTransferNear(copy->transfer(), radiatorsTransfer(speaker, f, sets[k])),
                     qPrintable(QStringLiteral("round %1, set %2").arg(round).arg(k)));
        }
    }

    // Moved after its geometry was built: a new copy and an old one see the move.
    speaker.setPosition({-2.0, 1.5, 2.5});
    const Pxl::BeamsteeringArrayPtr late = array.clone();
    late->computeTransfer(f, sets[0]);
    const arma::cx_mat moved = radiatorsTransfer(speaker, f, sets[0]);
    QVERIFY(!arrayTransferNear(expected, moved));
    QVERIFY(arrayTransferNear(late->transfer(), moved));
    copies[0]->computeTransfer(f, sets[0]);
    QVERIFY(arrayTransferNear(copies[0]->transfer(), moved));
    Pxa::Radiator &piston = *speaker.radiators()[2]->radiators().front();
    piston.setPlacement(Pxa::Placement(0.3, 0.1, 0.0, {0.0, 0.0, 0.25}, false));
    copies[1]->computeTransfer(f, sets[0]);
    QVERIFY(arrayTransferNear(copies[1]->transfer(), radiatorsTransfer(speaker, f, sets[0])));
    QVERIFY(!arrayTransferNear(copies[1]->transfer(), moved));

    // Moved again while every copy holds the old geometry: all at once on
    // threads find it out of date, one rebuilds it and all see the move.
    speaker.setPosition({1.0, -0.5, 3.0});
    const arma::cx_mat movedAgain = radiatorsTransfer(speaker, f, sets[0]);
    threads.clear();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { copies[size_t(t)]->computeTransfer(f, sets[0]); });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        QVERIFY2(arrayTransferNear(copies[size_t(t)]->transfer(), movedAgain), qPrintable(QString::number(t)));
}

// Arrays released on a thread leave their memory to the next arrays there
// (the transfer and the prepared panels): an array in that memory, with
// fewer points and another layout of channels, gives its own transfer, a
// channel of two pistons 0 and not the values left behind, and prepared
// powers |sum_k H(j, k) w_k|^2 of its own transfer; a copy keeps its values
// when its original is released and another array takes the memory; arrays
// taking turns on other threads give theirs.
void TestBeamsteeringArray::memoryOfReleasedArraysServesTheNextWithItsOwnValues()
{
    const double f = 1500.0;
    auto pointsFrom = [](int n, double x0) {
        std::vector<Pxa::Point> points;
        for (int j = 0; j < n; ++j)
            points.push_back({x0 + 0.01 * j, -4.0 + 0.003 * j, 1.2});
        return points;
    };
    // 6 channels at 3000 points: 288,000 bytes of transfer, and as many of
    // panels, all of them values.
    const std::vector<Pxa::Point> first = pointsFrom(3000, 3.0);
    const std::size_t kept = Pxl::RecycledBuffer::keptBytes();
    auto before = std::make_unique<Pxl::BeamsteeringArray>(arraySpeaker(6), arrayChannels(6));
    before->prepare(f, first);
    before.reset();
    // (The panels are padded to whole blocks of points.)
    QVERIFY(Pxl::RecycledBuffer::keptBytes() >= kept + 2 * 288000);

    // Channel 3 drives two pistons, channel 5 is a sub (a fixed part of the
    // prepared sums).
    const Pxa::AudioSystem::Speaker speaker = arraySpeaker(6, {3});
    const std::vector<Pxa::Point> second = pointsFrom(2500, 7.5);
    auto expectedTransfer = [&](const std::vector<Pxa::Point> &points, double frequency) {
        arma::cx_mat expected = radiatorsTransfer(speaker, frequency, points);
        expected.col(3).zeros();
        return expected;
    };
    auto after = std::make_unique<Pxl::BeamsteeringArray>(speaker, arrayChannels(6, {5}));
    after->prepare(f, second);
    // In the memory the first array left.
    QCOMPARE(Pxl::RecycledBuffer::keptBytes(), kept);
    const arma::cx_mat expected = expectedTransfer(second, f);
    QVERIFY(arrayTransferNear(after->transfer(), expected));

    const arma::cx_vec weights{{0.7, -0.2}, {-0.4, 0.9}, {1.1, 0.3}, {0.0, 0.0}, {0.5, -0.8}};
    const std::vector<double> powers = after->steeringPowers(weights);
    QCOMPARE(powers.size(), second.size());
    for (size_t j = 0; j < second.size(); ++j) {
        std::complex<double> sum = expected(j, 5);
        for (arma::uword k = 0; k < 5; ++k)
            sum += expected(j, k) * weights(k);
        QVERIFY2(std::abs(powers[j] - std::norm(sum)) <= 1e-12 * std::norm(sum), qPrintable(QString::number(j)));
    }

    // The copy's values are its own: its original is released, and an array
    // at another frequency takes the memory.
    const Pxl::BeamsteeringArrayPtr copy = after->clone();
    const std::vector<double> copyPowers = copy->steeringPowers(weights);
    after.reset();
    Pxl::BeamsteeringArray next(speaker, arrayChannels(6, {5}));
    next.prepare(2 * f, second);
    QVERIFY(arrayTransferNear(next.transfer(), expectedTransfer(second, 2 * f)));
    QVERIFY(arrayTransferNear(copy->transfer(), expected));
    QCOMPARE(copy->steeringPowers(weights), copyPowers);
    QCOMPARE(copyPowers, powers);

    // On four threads at once, copies one after another on each, the point
    // sets taking turns.
    const std::vector<std::vector<Pxa::Point>> sets{first, second, pointsFrom(2800, 4.5)};
    std::vector<arma::cx_mat> expectedSets;
    for (const std::vector<Pxa::Point> &points : sets)
        expectedSets.push_back(expectedTransfer(points, f));
    std::vector<QString> failures;
    std::mutex failuresMutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                const size_t set = size_t(t + round) % sets.size();
                const Pxl::BeamsteeringArrayPtr array = copy->clone();
                array->computeTransfer(f, sets[set]);
                if (!arrayTransferNear(array->transfer(), expectedSets[set])) {
                    const std::lock_guard<std::mutex> lock(failuresMutex);
                    failures.push_back(QStringLiteral("thread %1, round %2").arg(t).arg(round));
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QVERIFY2(failures.empty(), qPrintable(failures.empty() ? QString() : failures.front()));
}

void TestBeamsteeringArray::targetLevels_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("slope");
    QTest::newRow("0 counts as 3") << 0 << 3.0;
    QTest::newRow("1") << 1 << 0.0;
    QTest::newRow("2") << 2 << 1.0;
    QTest::newRow("3") << 3 << 2.0;
    QTest::newRow("4") << 4 << 4.0;
    QTest::newRow("5") << 5 << 5.0;
    QTest::newRow("6") << 6 << 6.0;
    QTest::newRow("7 counts as 3") << 7 << 3.0;
}

void TestBeamsteeringArray::targetLevels()
{
    QFETCH(int, code);
    QFETCH(double, slope);
    // Starting 2 m from the centre counts from 3 m; ending 12 m away.
    const Pxl::AreaLineSegment segment{2.0, 0.0, 0.0, 12.0, 0.0, 0.0};
    const Pxl::BeamTargetSegment target = Pxl::beamTargetSegment(segment, {0.0, 0.0, 0.0}, code);
    QVERIFY(std::abs(target.levelAtP1 - slope * std::log2(5.0 / 3.0)) < 1e-12);
    QVERIFY(std::abs(target.levelChange - slope * std::log2(12.0 / 3.0)) < 1e-12);
    // Beyond 3 m the distance counts as it is: 5 m is the reference.
    const Pxl::BeamTargetSegment far =
        Pxl::beamTargetSegment({3.0, 4.0, 0.0, 6.0, 8.0, 0.0}, {0.0, 0.0, 0.0}, code);
    QVERIFY(std::abs(far.levelAtP1) < 1e-12);
    QVERIFY(std::abs(far.levelChange - slope) < 1e-12);
}

void TestBeamsteeringArray::extraLines_data()
{
    QTest::addColumn<bool>("withTargets");
    // Per extra line: p1 and p2 (6 values), flags 2, 1, 0 in that order.
    QTest::addColumn<QVector<double>>("expected");
    // Without targets: P 2 m from the system along its direction, the floor
    // line to (0, 0, 0), height 4 + 2.
    QTest::newRow("no targets") << false
                                << QVector<double>{3, 2, 0, 3, 2, 6, 1, 2, 0, 0, 0, 0, 1, 2, 6, 3, 2, 6};
    // Farthest end (9, 2, 1.5) at 8 m: P at 10 m; nearest end (4, 2, 0.5);
    // the targets stay below the system's height 4.
    QTest::newRow("targets") << true
                             << QVector<double>{11, 2, 1.5, 11, 2, 6, 1, 2, 0, 4, 2, 0, 1, 2, 6, 11, 2, 6};
}

void TestBeamsteeringArray::extraLines()
{
    QFETCH(bool, withTargets);
    QFETCH(QVector<double>, expected);
    QVector<Pxl::BeamTargetSegment> targets;
    if (withTargets)
        targets = {{{5, 2, 1}, {9, 2, 1.5}, 0, 0}, {{4, 2, 0.5}, {6, 2, 1}, 0, 0}};
    const QVector<Pxl::BeamEvaluationSegment> all =
        Pxl::extraEvaluationSegments({true, true, true}, QPointF(1, 2), QPointF(1, 0), 4.0, targets);
    QCOMPARE(all.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QVector<double> got{all[i].p1.x, all[i].p1.y, all[i].p1.z, all[i].p2.x, all[i].p2.y, all[i].p2.z};
        for (int k = 0; k < 6; ++k)
            QVERIFY2(std::abs(got[k] - expected[6 * i + k]) < 1e-6, qPrintable(QStringLiteral("%1.%2").arg(i).arg(k)));
        QCOMPARE(all[i].weight, 1.0);
    }
    // Each flag adds its own line.
    const QVector<Pxl::BeamEvaluationSegment> floorOnly =
        Pxl::extraEvaluationSegments({false, true, false}, QPointF(1, 2), QPointF(1, 0), 4.0, targets);
    QCOMPARE(floorOnly.size(), 1);
    QCOMPARE(floorOnly[0].p2.x, expected[9]);
}

HALCYRA_TEST_MAIN(TestBeamsteeringArray)
#include "tst_beamsteeringarray.moc"
