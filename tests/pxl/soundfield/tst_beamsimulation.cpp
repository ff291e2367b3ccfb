// Loudspeaker systems with their own processor in the scenario's simulation,
// driven through the scenario objects as the device editor drives them: the
// processor's outputs drive the elements their channels name (also from the
// bottom up), every setting of an output or of the input channel moves the
// pressure, the level and the arrival time as physics says (a delay turns the
// phase by e^(-jωτ), a gain scales, an inversion negates, a mute silences),
// and two mirrored systems cancel where a delay puts them out of phase.
#include "simulationrig.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/definitions/dsdid.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "support/autoeqfiroracle.h"
#include "support/hysdfiles.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <complex>

using SimulationTest::Rig;

namespace {

Pxl::BeamLoudspeakerSystemObject *beamTestSystem(Rig &rig, int id)
{
    Pxl::DevicesModel *devices = rig.manager->devicesModel();
    return qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
}

// The channels of the processor a setting is made on: every output, or the
// input channel.
Pxa::TIAddr beamTestChannel(const QString &tag, int index)
{
    return Pxa::TIAddr::deviceRoot().child(tag, index);
}

// Switches the simulation on and waits for its build to be refused with the
// text, the model left empty: empty when it is, else what happened.
QString beamTestRefusal(Rig &rig, const QString &expected)
{
    Pxl::Simulation *simulation = rig.simulation();
    QSignalSpy failed(simulation, &Pxl::Simulation::buildFailed);
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Building the audio system failed: ") + expected));
    simulation->setSimulationEnabled(true);
    if (!failed.wait(30000))
        return QStringLiteral("the build was not refused");
    if (simulation->lastBuildError() != expected)
        return QStringLiteral("refused with: ") + simulation->lastBuildError();
    return simulation->currentSystem().speakers.isEmpty() ? QString() : QStringLiteral("a model was kept");
}

double beamTestMaxAbs(const Pxa::AudioSystem::Pressures &p)
{
    double largest = 0.0;
    for (const std::complex<double> &v : p)
        largest = std::max(largest, std::abs(v));
    return largest;
}

} // namespace

class TestBeamSimulation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void channelsDriveTheirElements_data();
    void channelsDriveTheirElements();
    void processorSettingsMoveTheSound_data();
    void processorSettingsMoveTheSound();
    void mirroredSystemsSumAsTheProcessorSays_data();
    void mirroredSystemsSumAsTheProcessorSays();
    void autoEqOfALineFollowsItsProcessor();
    void demoLineMeetsItsCrossoverOnce();
    void fullDefinitionSystemsSoundAsTheirFilters();
    void processorThatCannotBeWrittenIsLeftOut();
    void elementCountsMustMatchTheRadiators();

private:
    // Sets a value of the system's processor as its device editor does and
    // waits for the rebuilt model.
    bool setAndWait(Pxl::BeamLoudspeakerSystemObject *system, const QVector<QPair<Pxa::TIAddr, QVariant>> &values);

    std::unique_ptr<Rig> m_rig;
};

void TestBeamSimulation::init()
{
    m_rig = std::make_unique<Rig>();
}

void TestBeamSimulation::cleanup()
{
    QThreadPool::globalInstance()->waitForDone();
    m_rig.reset();
}

bool TestBeamSimulation::setAndWait(Pxl::BeamLoudspeakerSystemObject *system,
                                    const QVector<QPair<Pxa::TIAddr, QVariant>> &values)
{
    Pxl::Simulation *simulation = m_rig->simulation();
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    for (const QPair<Pxa::TIAddr, QVariant> &value : values) {
        // A value the item holds already changes nothing.
        if (system->beamPreset()->value(value.first) == value.second)
            continue;
        if (!system->beamPreset()->setValue(value.first, value.second)) {
            qWarning().noquote() << "not set:" << value.first.toString();
            return false;
        }
    }
    // A preset's change may ask for a second build (its stored copy follows
    // it): the model of the last one.
    return QTest::qWaitFor([&]() { return changed.count() > 0 && !simulation->isBuilding(); }, 30000);
}

void TestBeamSimulation::channelsDriveTheirElements_data()
{
    // Two boxes (gains 0 and -6 dB) of two channels each; a box's channels
    // drive its elements 1 and 0. Output k drives (box, element) of the row.
    QTest::addColumn<bool>("fromBottom");
    QTest::addColumn<bool>("groundStack");
    QTest::addColumn<QVector<QPoint>>("driven");
    QTest::newRow("flown, channels from the top") << false << false
                                                  << QVector<QPoint>{{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    QTest::newRow("flown, channels from the bottom box up")
        << true << false << QVector<QPoint>{{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    // A ground stack's boxes already run upward from its base.
    QTest::newRow("ground stack of a line routed from the bottom")
        << true << true << QVector<QPoint>{{0, 1}, {0, 0}, {1, 1}, {1, 0}};
}

void TestBeamSimulation::channelsDriveTheirElements()
{
    QFETCH(bool, fromBottom);
    QFETCH(bool, groundStack);
    QFETCH(QVector<QPoint>, driven);
    m_rig->library.beamFromBottom = fromBottom;
    QStringList components{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
    QVector<double> gains{0.0, -6.0};
    if (groundStack) {
        components.prepend(QStringLiteral("BL.base"));
        gains.prepend(0.0);
    }
    QStringList rows = SimulationTest::beamSystemRows(*m_rig->registry(), 5, 0, 0, 0, components, gains);
    rows << QStringLiteral("UPDATE scenario SET air_absorption = 0;");
    QVERIFY(m_rig->open(rows));
    Pxl::BeamLoudspeakerSystemObject *system = beamTestSystem(*m_rig, 5);
    QVERIFY(system && system->beamPreset());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    const QVector<QVector3D> points{{10.0f, 0.0f, 0.0f}, {3.0f, 1.0f, -4.0f}};
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::withPoints(48000.0, 65);
    // The point sources of the boxes stand at the system's origin and
    // kBeamElementDrop below it: output k alone (the others muted) gives
    // |p| = H g_box / r at a point r away from the element it drives, with
    // H the channel's flat gain, the same for every output. So |p| r / g_box
    // is one number for every output and point.
    QVector<double> normalised;
    for (int k = 0; k < driven.size(); ++k) {
        QVector<QPair<Pxa::TIAddr, QVariant>> mutes;
        for (int j = 0; j < driven.size(); ++j)
            mutes.append({beamTestChannel(QStringLiteral("output"), j).child(QStringLiteral("mute")), j != k});
        QVERIFY(setAndWait(system, mutes));
        const QPoint element = driven[k];
        const double gain = std::pow(10.0, gains[element.x() + (groundStack ? 1 : 0)] / 20.0);
        // A ground stack's boxes stand on their base, turned over: element 1
        // lies kBeamElementDrop above element 0.
        const double drop = groundStack ? -SimulationTest::kBeamElementDrop : SimulationTest::kBeamElementDrop;
        const QVector3D position(0.0f, 0.0f, float(-drop * element.y()));
        for (const QVector3D &point : points) {
            const Pxa::AudioSystem::Pressures p = simulation->speakerPressureAt(point, system, grid);
            QCOMPARE(int(p.size()), 65);
            const double r = double((point - position).length());
            for (int i : {1, 10, 64})
                normalised.append(std::abs(p[std::size_t(i)]) * r / gain);
        }
    }
    QVERIFY(normalised.first() > 0.0);
    // Single precision of the points: 1e-6.
    for (int i = 0; i < normalised.size(); ++i)
        QVERIFY2(std::abs(normalised[i] / normalised.first() - 1.0) < 1e-6,
                 qPrintable(QStringLiteral("output %1, value %2: %3 instead of %4")
                                .arg(i / 6)
                                .arg(i % 6)
                                .arg(normalised[i])
                                .arg(normalised.first())));
}

void TestBeamSimulation::processorSettingsMoveTheSound_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QVariant>("value");
    // The expected change: a pure delay (s), a gain (dB), an inversion, or
    // silence.
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("gainDb");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("silent");
    QTest::newRow("output delay 1 ms") << "output" << "delay" << QVariant(48) << 0.001 << 0.0 << false << false;
    QTest::newRow("input delay 50 ms") << "input" << "delay" << QVariant(2400) << 0.05 << 0.0 << false << false;
    QTest::newRow("output gain -6 dB") << "output" << "gain" << QVariant(-6.0) << 0.0 << -6.0 << false << false;
    QTest::newRow("input gain +4.5 dB") << "input" << "gain" << QVariant(4.5) << 0.0 << 4.5 << false << false;
    QTest::newRow("output polarity") << "output" << "phase-inversion" << QVariant(true) << 0.0 << 0.0 << true
                                     << false;
    QTest::newRow("input polarity") << "input" << "phase-inversion" << QVariant(true) << 0.0 << 0.0 << true
                                    << false;
    QTest::newRow("every output muted") << "output" << "mute" << QVariant(true) << 0.0 << 0.0 << false << true;
    QTest::newRow("input muted") << "input" << "mute" << QVariant(true) << 0.0 << 0.0 << false << true;
}

void TestBeamSimulation::processorSettingsMoveTheSound()
{
    QFETCH(QString, tag);
    QFETCH(QString, item);
    QFETCH(QVariant, value);
    QFETCH(double, delay);
    QFETCH(double, gainDb);
    QFETCH(bool, inverted);
    QFETCH(bool, silent);
    const QStringList boxes{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
    QVERIFY(m_rig->open(SimulationTest::beamSystemRows(*m_rig->registry(), 5, 1, 2, 6, boxes)));
    Pxl::BeamLoudspeakerSystemObject *system = beamTestSystem(*m_rig, 5);
    QVERIFY(system && system->beamPreset());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(2, 4));
    const QVector3D listener(21.0f, -3.0f, 1.7f);
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();

    const Pxa::AudioSystem::Pressures before = simulation->speakerPressureAt(listener, system, grid);
    const QFuture<double> levelBefore = simulation->speakerSpl(listener, system);
    const QFuture<double> arrivalBefore = simulation->arrivalTime(listener, system);
    QVERIFY(SimulationTest::settled(levelBefore) && SimulationTest::settled(arrivalBefore));
    QVERIFY(beamTestMaxAbs(before) > 0.0);
    QVERIFY(std::isfinite(arrivalBefore.result()));

    QVector<QPair<Pxa::TIAddr, QVariant>> values;
    const int channels = tag == QLatin1String("input") ? 1 : 4;
    for (int k = 0; k < channels; ++k)
        values.append({beamTestChannel(tag, k).child(item), value});
    QVERIFY(setAndWait(system, values));

    const Pxa::AudioSystem::Pressures after = simulation->speakerPressureAt(listener, system, grid);
    const QFuture<double> levelAfter = simulation->speakerSpl(listener, system);
    const QFuture<double> arrivalAfter = simulation->arrivalTime(listener, system);
    QVERIFY(SimulationTest::settled(levelAfter) && SimulationTest::settled(arrivalAfter));
    QCOMPARE(after.size(), before.size());

    // p_after(ω) = factor(ω) p_before(ω) at every frequency of the grid; the
    // filters compute in double precision: 1e-9 of the largest value.
    const double scale = silent ? 0.0 : std::pow(10.0, gainDb / 20.0) * (inverted ? -1.0 : 1.0);
    const double tolerance = 1e-9 * beamTestMaxAbs(before) * std::max(1.0, std::abs(scale));
    for (std::size_t k = 0; k < before.size(); ++k) {
        const double omega = double(k) * grid.angularStep;
        const std::complex<double> expected = before[k] * scale * std::polar(1.0, -omega * delay);
        QVERIFY2(std::abs(after[k] - expected) <= tolerance,
                 qPrintable(QStringLiteral("%1 Hz: (%2, %3) instead of (%4, %5)")
                                .arg(grid.frequencyAt(uint32_t(k)))
                                .arg(after[k].real())
                                .arg(after[k].imag())
                                .arg(expected.real())
                                .arg(expected.imag())));
    }
    if (silent) {
        // Nothing arrives: no arrival time, and the level is the floor.
        QVERIFY2(std::isnan(arrivalAfter.result()), qPrintable(QString::number(arrivalAfter.result())));
        QVERIFY(levelAfter.result() < -1000.0);
        return;
    }
    // A gain moves the level by itself; a delay or an inversion leaves it.
    QVERIFY2(std::abs(levelAfter.result() - levelBefore.result() - gainDb) < 1e-9,
             qPrintable(QStringLiteral("%1 dB after %2 dB").arg(levelAfter.result()).arg(levelBefore.result())));
    // A delay moves the onset by itself, within one sample of the 48 kHz
    // impulse response.
    QVERIFY2(std::abs(arrivalAfter.result() - arrivalBefore.result() - delay) <= 1.0 / 48000.0,
             qPrintable(QStringLiteral("%1 s after %2 s").arg(arrivalAfter.result()).arg(arrivalBefore.result())));
}

void TestBeamSimulation::mirroredSystemsSumAsTheProcessorSays_data()
{
    // A setting of system 5's processor on every channel it is made on, and
    // the factor H = g e^(-jωτ) (0 when muted) it puts on that system's sound.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("gain");
    QTest::newRow("output delay 1 ms") << "output" << "delay" << QVariant(48) << 0.001 << 1.0;
    QTest::newRow("input delay 1 ms") << "input" << "delay" << QVariant(48) << 0.001 << 1.0;
    QTest::newRow("output gain -6 dB") << "output" << "gain" << QVariant(-6.0) << 0.0 << std::pow(10.0, -6.0 / 20.0);
    QTest::newRow("input gain -6 dB") << "input" << "gain" << QVariant(-6.0) << 0.0 << std::pow(10.0, -6.0 / 20.0);
    QTest::newRow("every output muted") << "output" << "mute" << QVariant(true) << 0.0 << 0.0;
    QTest::newRow("input muted") << "input" << "mute" << QVariant(true) << 0.0 << 0.0;
}

void TestBeamSimulation::mirroredSystemsSumAsTheProcessorSays()
{
    // Two lines mirrored about y = 0 and a listener on that plane, summed
    // coherently up to 1 kHz: their sounds are equal, and a factor H on one
    // of them turns the sum from 2p to p (1 + H). The spectrum changes by
    // 20 log10(|1 + H| / 2): for a delay τ, |1 + e^(-jωτ)| = 2 |cos(π f τ)|
    // (at 501 Hz and 1 ms nearly a null); for a gain g, (1 + g) / 2; muted,
    // one half (-6.02 dB).
    QFETCH(QString, tag);
    QFETCH(QString, item);
    QFETCH(QVariant, value);
    QFETCH(double, delay);
    QFETCH(double, gain);
    const QStringList boxes{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
    QStringList rows = SimulationTest::beamSystemRows(*m_rig->registry(), 5, 0, -3, 5, boxes)
        + SimulationTest::beamSystemRows(*m_rig->registry(), 6, 0, 3, 5, boxes);
    rows << QStringLiteral("UPDATE scenario SET coherent_threshold = 1000;");
    QVERIFY(m_rig->open(rows));
    Pxl::BeamLoudspeakerSystemObject *first = beamTestSystem(*m_rig, 5);
    QVERIFY(first && first->beamPreset() && beamTestSystem(*m_rig, 6));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    const QVector3D listener(18.0f, 0.0f, 1.7f);
    const QVector<double> frequencies{501.0, 250.0, 125.0};
    const QFuture<Pxl::Simulation::Curve> before = simulation->spectrumCurve(listener, frequencies);
    QVERIFY(SimulationTest::settled(before));
    QVector<QPair<Pxa::TIAddr, QVariant>> settings;
    for (int k = 0; k < (tag == QLatin1String("input") ? 1 : 4); ++k)
        settings.append({beamTestChannel(tag, k).child(item), value});
    QVERIFY(setAndWait(first, settings));
    const QFuture<Pxl::Simulation::Curve> after = simulation->spectrumCurve(listener, frequencies);
    QVERIFY(SimulationTest::settled(after));
    QCOMPARE(after.result().size(), frequencies.size());
    for (int i = 0; i < frequencies.size(); ++i) {
        const std::complex<double> factor = gain * std::polar(1.0, -2.0 * M_PI * frequencies[i] * delay);
        const double expected = 20.0 * std::log10(std::abs(1.0 + factor) / 2.0);
        const double change = after.result()[i].y() - before.result()[i].y();
        // The listener's coordinates pass through single precision: the
        // two paths differ by far less than 1e-5 of a period at 501 Hz.
        QVERIFY2(std::abs(change - expected) < 0.01,
                 qPrintable(QStringLiteral("%1 Hz: %2 dB instead of %3 dB").arg(frequencies[i]).arg(change).arg(expected)));
    }
}

namespace {

// The mean magnitude of a curve on the standard grid over the points from
// 750 Hz up to (without) the one at 1500 Hz: 256 .. 511.
double beamTestMidband(const QVector<double> &curve)
{
    double sum = 0.0;
    for (int k = 256; k < 512; ++k)
        sum += std::abs(curve.value(k));
    return sum / 256.0;
}

Pxl::Orv::AutoEqCurves beamTestCurves(Pxl::Simulation *simulation, Pxl::AutoEqObject *autoEq)
{
    const QFuture<Pxl::Orv::AutoEqCurves> curves = simulation->computeAutoEqCurves(autoEq);
    if (!SimulationTest::settled(curves) || curves.isCanceled() || curves.resultCount() < 1)
        return {};
    return curves.result();
}

} // namespace

void TestBeamSimulation::autoEqOfALineFollowsItsProcessor()
{
    // The line belongs to auto-EQ 1, judged at the listener position "FOH"
    // (20, 0, 1.7).
    const QStringList boxes{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
    QStringList rows = SimulationTest::beamSystemRows(*m_rig->registry(), 5, 0, 0, 5, boxes);
    rows << QStringLiteral("UPDATE device_loudspeaker_system SET auto_eq_id = 1 WHERE device_id = 5;")
         << QStringLiteral("UPDATE auto_eq SET listener_object_id = 1 WHERE id = 1;");
    QVERIFY(m_rig->open(rows));
    Pxl::BeamLoudspeakerSystemObject *system = beamTestSystem(*m_rig, 5);
    QVERIFY(system && system->beamPreset());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    auto *autoEq = qobject_cast<Pxl::AutoEqObject *>(
        m_rig->manager->autoEqsModel()->objectAt(m_rig->manager->autoEqsModel()->rowOfId(1)));
    QVERIFY(autoEq);
    const QVector3D foh(20.0f, 0.0f, 1.7f);
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
    // The source curve is what the line radiates at the listener, over its
    // midband mean; the pressures pass through single precision, hence 1e-5.
    const auto radiates = [&]() -> QVector<double> {
        QVector<double> magnitudes;
        for (const std::complex<double> &p : simulation->speakerPressureAt(foh, system, grid))
            magnitudes.append(std::abs(p));
        const double midband = beamTestMidband(magnitudes);
        for (double &m : magnitudes)
            m /= midband;
        return magnitudes;
    };
    const auto agrees = [](const Pxl::Orv::AutoEqCurves &curves, const QVector<double> &radiated) {
        if (curves.sourceCurve.size() != radiated.size())
            return QStringLiteral("%1 points instead of %2").arg(curves.sourceCurve.size()).arg(radiated.size());
        for (int k = 1; k < radiated.size(); ++k) {
            if (std::abs(curves.sourceCurve[k] - radiated[k]) > 1e-5 * radiated[k])
                return QStringLiteral("%1 Hz: %2 instead of %3")
                    .arg(k * 48000.0 / 16384.0)
                    .arg(curves.sourceCurve[k])
                    .arg(radiated[k]);
        }
        return QString();
    };
    const Pxl::Orv::AutoEqCurves flat = beamTestCurves(simulation, autoEq);
    QString disagreement = agrees(flat, radiates());
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));

    // A bell of +6 dB at 8 kHz (Q 4) on every output of the processor, as
    // the device editor sets it: the source curve rises by the bell's gain
    // there and stays where the bell does not reach.
    QVector<QPair<Pxa::TIAddr, QVariant>> bands;
    for (int k = 0; k < 4; ++k) {
        const Pxa::TIAddr output = beamTestChannel(QStringLiteral("output"), k);
        system->beamPreset()->setChildCount(output, QStringLiteral("eq"), 1);
        const Pxa::TIAddr band = output.child(QStringLiteral("eq"), 0);
        bands.append({band.child(QStringLiteral("eqtype")), 4});
        bands.append({band.child(QStringLiteral("frequency")), 8001.0});
        bands.append({band.child(QStringLiteral("gain")), 6.0});
        bands.append({band.child(QStringLiteral("quality")), 4.0});
        bands.append({band.child(QStringLiteral("active")), true});
    }
    QVERIFY(setAndWait(system, bands));
    const Pxl::Orv::AutoEqCurves bell = beamTestCurves(simulation, autoEq);
    disagreement = agrees(bell, radiates());
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    // Both curves are over their own midband mean, which the bell raises by
    // about 0.007 dB: compared with 100 Hz (point 34), where a bell of Q 4 at
    // 8 kHz adds 5e-5 dB, point 2731 (8000.98 Hz, 0.02 Hz from the centre)
    // rises by the bell's 6 dB; 0.03 dB leaves room for the way the bell's
    // coefficients are made (an RBJ bell gives 6.0000 dB there).
    const auto rise = [&](int k) { return 20.0 * std::log10(bell.sourceCurve[k] / flat.sourceCurve[k]); };
    QVERIFY2(std::abs(rise(2731) - rise(34) - 6.0) < 0.03, qPrintable(QString::number(rise(2731) - rise(34))));
    QVERIFY2(std::abs(rise(384) - rise(34)) < 0.03, qPrintable(QString::number(rise(384) - rise(34))));

    // The model curve an EQ or a FIR realises is made from that source.
    QCOMPARE(bell.modelCurve.size(), bell.sourceCurve.size());
    QCOMPARE(bell.modelCurve, Pxl::autoEqModelCurveOrEmpty(autoEq->config(), bell.sourceCurve, bell.grid));
    bool someGain = false;
    for (double gain : bell.modelCurve) {
        QVERIFY(std::isfinite(gain));
        someGain = someGain || gain > 0.0;
    }
    QVERIFY(someGain);
    // Its input FIR of 1024 taps realises it: against NumPy, the FIR's
    // magnitude is the model curve, at its level, within 0.5 dB from 100 Hz
    // to 10 kHz (as the auto-EQ page's own design is checked).
    QVERIFY(Pxl::autoEqModelCurveRealisable(bell));
    const Pxa::FirFilterPtr fir = Pxl::autoEqInputFir(bell, 1024);
    QVERIFY(fir);
    QString error;
    const double deviation =
        HalcyraTest::autoEqFirDeviationDb(*fir, bell.modelCurve, int(bell.grid.pointCount), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(deviation < 0.5, qPrintable(QString::number(deviation)));
}

// The demo line of the definition the program builds from
// tests/support/dsdsources, added as the devices model adds it: its channels
// run the definition's filter "hi" (a Linkwitz-Riley high-pass of 24 dB per
// octave at 900 Hz and -2 dB) once. Far out on the line's axis, where its
// boxes sum alike at every frequency, its level at 300 Hz and 1 kHz relative
// to 2 kHz is the filter's: SciPy's digital Linkwitz-Riley high-pass at 48
// kHz (scipy.signal.butter(2, 900, "high", fs=48000) squared) gives -38.312,
// -4.378 and -0.343 dB at 300 Hz, 1 kHz and 2 kHz, so -37.969 and -4.035 dB
// (-76 and -8 dB with the filter applied twice). The measured boxes (whose
// level rises by 0.01 from one measured band to the next) and their shelf at
// 9 kHz move these by less than 0.6 dB.
void TestBeamSimulation::demoLineMeetsItsCrossoverOnce()
{
    const QDir data(m_rig->folderPath(QStringLiteral("data")));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    Pxl::SpeakerLibraryModel speakers(data, m_rig->registry(), nullptr, QString());
    const auto closeFirst = qScopeGuard([this]() { m_rig->closeAndSettle(); });
    QVERIFY(speakers.importDsd(SimulationTest::demoDefinitionArchive(), DsdId::Dsd(QStringLiteral("kv.demo"))));
    m_rig->useSpeakerLibrary(&speakers);
    QVERIFY(m_rig->open({}));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    const int id =
        m_rig->manager->devicesModel()->addLoudspeakerSystem(QStringLiteral("kv.demo.line"), QString(),
                                                            QStringLiteral("Demo"), 0);
    QVERIFY(id > 0);
    Pxl::BeamLoudspeakerSystemObject *system = beamTestSystem(*m_rig, id);
    QVERIFY(system && system->beamPreset());
    QVERIFY(system->filterWriteFailure().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0 && !simulation->isBuilding()
                                 && simulation->currentSystem().speakers.contains(id),
                             30000);

    const QVector3D position = system->position();
    const QVector3D listener = position + QVector3D(60.0f, 0.0f, -0.8f);
    // 100 Hz apart: 300 Hz, 1 kHz and 2 kHz are points 3, 10 and 20.
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::withPoints(48000.0, 241);
    const Pxa::AudioSystem::Pressures p = simulation->speakerPressureAt(listener, system, grid);
    QCOMPARE(int(p.size()), 241);
    const auto level = [&p](int point) { return 20.0 * std::log10(std::abs(p[size_t(point)])); };
    const struct
    {
        int point;
        double expected;
    } rows[] = {{3, -37.969}, {10, -4.035}};
    QStringList found;
    bool near = true;
    for (const auto &row : rows) {
        const double relative = level(row.point) - level(20);
        near = near && std::abs(relative - row.expected) < 0.6;
        found << QStringLiteral("%1 Hz: %2 dB relative to 2 kHz, the filter says %3 dB")
                     .arg(row.point * 100)
                     .arg(relative)
                     .arg(row.expected);
    }
    QVERIFY2(near, qPrintable(found.join(QStringLiteral("; "))));
}

// The levels (dB) at 1 kHz of the definition's filters named by id, from
// the filter objects of its source as SciPy computes them.
QMap<QString, double> fullDefinitionFilterLevels(const QJsonObject &document, const QStringList &ids, QString *error)
{
    QJsonArray filters;
    for (const QString &id : ids) {
        for (const QJsonValue &filter : document.value(QStringLiteral("filters")).toArray()) {
            if (filter.toObject().value(QStringLiteral("filter_id")).toString() == id)
                filters.append(filter);
        }
    }
    // 25 points from 0 to 24 kHz: point 1 is 1 kHz.
    const HalcyraTest::PythonOracleOutput out = HalcyraTest::runPythonOracle(
        qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/pxl/definitions/speaker_filter_reference.py"),
        QJsonDocument(QJsonObject{{"fs", 48000.0}, {"points", 25}, {"filters", filters}}));
    *error = out.error;
    QMap<QString, double> levels;
    const QJsonArray responses = out.json.array();
    for (int i = 0; i < ids.size() && i < responses.size(); ++i) {
        const QJsonArray pair = responses.at(i).toArray();
        const std::complex<double> h(pair.at(0).toArray().at(1).toDouble(), pair.at(1).toArray().at(1).toDouble());
        levels.insert(ids.at(i), 20.0 * std::log10(std::abs(h)));
    }
    return levels;
}

// The level (dB) at 1 kHz of the FIR that an output of a beam preset holds.
double beamOutputFirLevelAt1k(const Pxa::DPreset &preset, int output)
{
    const QVector<float> taps =
        preset.value(beamTestChannel(QStringLiteral("output"), output).child(QStringLiteral("fir"))).value<QVector<float>>();
    std::complex<double> sum;
    const double w = 2.0 * M_PI * 1000.0 / 48000.0;
    for (int n = 0; n < taps.size(); ++n)
        sum += double(taps[n]) * std::polar(1.0, -w * n);
    return 20.0 * std::log10(std::abs(sum));
}

// Every system of the richer definition the program builds from
// tests/support/dsdsources, added to one scenario as the devices model adds
// them: each one sounds. A system with a processor of its own runs its
// definition's filter of the filter set it selects (the line, whose boxes
// meet the rule of the near field; the column, whose DSP type keeps no
// filter set in its preset; the cluster's setups with their own sets): its
// folded FIR at 1 kHz within 1 dB (the folding's own error is below 0.1 dB)
// of SciPy's response of the filter's description in the source.
void TestBeamSimulation::fullDefinitionSystemsSoundAsTheirFilters()
{
    const QDir data(m_rig->folderPath(QStringLiteral("data")));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    Pxl::SpeakerLibraryModel speakers(data, m_rig->registry(), nullptr, QString());
    const auto closeFirst = qScopeGuard([this]() { m_rig->closeAndSettle(); });
    QVERIFY(speakers.importDsd(qEnvironmentVariable("HALCYRA_SOURCE_DIR")
                                   + QStringLiteral("/tests/pxl/definitions/fuzz_speakerarchive/kv.full.hysd"),
                               DsdId::Dsd(QStringLiteral("kv.full"))));
    m_rig->useSpeakerLibrary(&speakers);
    QVERIFY(m_rig->open({}));
    QVERIFY(m_rig->enableAndWait());

    QString error;
    const QMap<QString, double> filterLevels = fullDefinitionFilterLevels(
        HalcyraTest::definitionSourceObject(QStringLiteral("kv.full")), {"hi", "near"}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(filterLevels.size(), 2);

    const struct
    {
        const char *type;
        const char *setup;
        // The filter of the box's channel in the set the system selects;
        // empty for a system without a processor of its own.
        const char *filter;
        const char *filterset;
    } rows[] = {{"kv.full.array", "", "", ""},          {"kv.full.pair", "wide", "", ""},
                {"kv.full.pair", "stack", "", ""},      {"kv.full.single", "", "", ""},
                {"kv.full.line", "", "near", "kv.full.near"}, {"kv.full.column", "", "near", "kv.full.near"},
                {"kv.full.cluster", "pair", "hi", "kv.full.std"}, {"kv.full.cluster", "trio", "near", "kv.full.near"}};
    Pxl::Simulation *simulation = m_rig->simulation();
    QVector<int> ids;
    for (const auto &row : rows) {
        const QString label = QStringLiteral("%1 %2").arg(QLatin1String(row.type), QLatin1String(row.setup));
        const int id = m_rig->manager->devicesModel()->addLoudspeakerSystem(
            QLatin1String(row.type), QLatin1String(row.setup), label, 0);
        QVERIFY2(id > 0, qPrintable(label));
        ids.append(id);
        if (!*row.filter)
            continue;
        Pxl::BeamLoudspeakerSystemObject *beam = beamTestSystem(*m_rig, id);
        QVERIFY2(beam && beam->beamPreset(), qPrintable(label));
        QVERIFY2(beam->filterWriteFailure().isEmpty(), qPrintable(label + QStringLiteral(": ") + beam->filterWriteFailure()));
        QVERIFY2(beam->isPresetDsdCompatible(), qPrintable(label + QStringLiteral(": ") + beam->presetDsdMismatch()));
        QCOMPARE(beam->filtersetId(), QString::fromLatin1(row.filterset));
        const double expected = filterLevels.value(QLatin1String(row.filter));
        const int outputs = beam->beamPreset()->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
        QVERIFY2(outputs > 0, qPrintable(label));
        for (int k = 0; k < outputs; ++k) {
            const double level = beamOutputFirLevelAt1k(*beam->beamPreset(), k);
            QVERIFY2(std::abs(level - expected) < 1.0,
                     qPrintable(QStringLiteral("%1, output %2: %3 dB at 1 kHz, its filter %4 says %5 dB")
                                    .arg(label)
                                    .arg(k)
                                    .arg(level)
                                    .arg(QLatin1String(row.filter))
                                    .arg(expected)));
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding() && [&]() {
        for (int id : ids)
            if (!simulation->currentSystem().speakers.contains(id))
                return false;
        return true;
    }(), 60000);
    // Each one sounds 10 m in front of it.
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::withPoints(48000.0, 241);
    for (int id : ids) {
        Pxl::DevicesModel *devices = m_rig->manager->devicesModel();
        auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
        const Pxa::AudioSystem::Pressures p =
            simulation->speakerPressureAt(system->position() + QVector3D(10.0f, 0.0f, -1.0f), system, grid);
        QCOMPARE(int(p.size()), 241);
        QVERIFY2(std::isfinite(std::abs(p[10])) && std::abs(p[10]) > 0.0, qPrintable(system->name()));
    }
}

// A beam preset that the definition's filters cannot be written into (a
// limiter band of more equalisers than the preset's band holds) does not run
// the system's processing: the system's warning list says so, and the
// simulation leaves that system out (as one without a definition) instead of
// playing the preset as it stands, while the other systems of the scenario
// keep their model; whether found when the scenario opens or when the
// filters are written again.
void TestBeamSimulation::processorThatCannotBeWrittenIsLeftOut()
{
    auto limiter = std::make_shared<Pxl::SpeakerComponentDescription::Limiter>();
    Pxl::SpeakerComponentDescription::Limiter::RmsBand band;
    for (int k = 0; k < 5; ++k)
        band.eqs << std::make_shared<Pxa::BiquadFilter>(100.0 * (k + 1), 4, 1.0, 0.0);
    limiter->rmsBands << band;
    m_rig->library.beamLimiter = limiter;
    const QStringList boxes{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
    QVERIFY(m_rig->open(SimulationTest::beamSystemRows(*m_rig->registry(), 5, 0, 0, 5, boxes)
                        + SimulationTest::systemRows(7, 10, 0, 5, 0)));
    Pxl::BeamLoudspeakerSystemObject *system = beamTestSystem(*m_rig, 5);
    QVERIFY(system && system->beamPreset());
    const QString failure = system->filterWriteFailure();
    QVERIFY2(failure.contains(QStringLiteral("band-rmslimiter")), qPrintable(failure));
    const QList<Pxl::DeviceObject::Warning> warnings = system->warnings();
    QVERIFY(std::any_of(warnings.cbegin(), warnings.cend(), [&failure](const Pxl::DeviceObject::Warning &w) {
        return w.second.contains(QStringLiteral("beam filters")) && w.second.contains(failure.toHtmlEscaped());
    }));

    Pxl::Simulation *simulation = m_rig->simulation();
    const auto leftOut = [simulation]() {
        return !simulation->isBuilding() && simulation->lastBuildError().isEmpty()
            && simulation->currentSystem().speakers.contains(7) && !simulation->currentSystem().speakers.contains(5);
    };
    QVERIFY(m_rig->enableAndWait());
    QVERIFY2(leftOut(), qPrintable(simulation->lastBuildError()));

    // Written again: the same failure; the next build still leaves it out.
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Beam filters of Beam 5 not written: ") + failure));
    system->rebuildFilters();
    QCOMPARE(system->filterWriteFailure(), failure);
    // Another system's change builds the model again.
    Pxl::DevicesModel *devices = m_rig->manager->devicesModel();
    auto *other = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(7)));
    QVERIFY(other);
    other->setValue(QStringLiteral("gain"), other->gain() - 3.0);
    QVERIFY(changed.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(leftOut(), 30000);
}

// A component whose radiators the library builds but whose elements it does
// not name gives no element count: its channels would drive the elements of
// other boxes and its own radiators would play unprocessed. The build is
// refused, naming the system.
void TestBeamSimulation::elementCountsMustMatchTheRadiators()
{
    m_rig->library.namesBeamElements = false;
    const QStringList boxes{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
    QVERIFY(m_rig->open(SimulationTest::beamSystemRows(*m_rig->registry(), 5, 0, 0, 5, boxes)));
    const QString refusal = beamTestRefusal(
        *m_rig,
        QStringLiteral("AudioSystemInconsistency:The components of Beam 5 name 0 elements, but 4 radiators were built"));
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
}

HALCYRA_TEST_MAIN(TestBeamSimulation)
#include "tst_beamsimulation.moc"
