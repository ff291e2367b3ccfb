// The delay alignment views' questions answered by the simulation of a
// working scenario: what it gives for a system of its audio system, and that
// it gives nothing while switched off or for a system outside it.

#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <cmath>

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/soundfield/simulationrig.h"
#include "scenario/analysis/simulationalignment.h"
#include "support/widgettestmain.h"

namespace {

bool simulationAlignmentSettled(const QFuture<double> &future)
{
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return future.isFinished();
}

} // namespace

class TestSimulationAlignment : public QObject
{
    Q_OBJECT

private slots:
    void answers()
    {
        SimulationTest::Rig rig;
        QVERIFY(rig.open(SimulationTest::systemRows(5, 0, 0, 0, 0)));
        Pxl::Simulation *simulation = rig.simulation();
        SimulationAlignment alignment(simulation);
        Pxl::LoudspeakerSystemObject *system = rig.manager->devicesModel()->loudspeakerSystems().value(0);
        QVERIFY(system);
        const QVector3D at(10, 0, 1);

        // Off: nothing.
        QVERIFY(!alignment.isSimulationOn());
        QVERIFY(alignment.arrivalTime(at, system).isCanceled());
        QVERIFY(alignment.level(at, system).isCanceled());

        QSignalSpy built(&alignment, &AlignmentSimulation::audioSystemChanged);
        QSignalSpy band(&alignment, &AlignmentSimulation::frequencyBandChanged);
        simulation->setSimulationEnabled(true);
        QVERIFY(alignment.isSimulationOn());
        QVERIFY(built.wait(30000));
        simulation->setFrequencyBand(Pxa::FractionalOctaveBands(9, -12, 24));
        QCOMPARE(band.count(), 1);

        // A system of the audio system: the simulation's own answers.
        const QFuture<double> time = alignment.arrivalTime(at, system);
        const QFuture<double> direct = simulation->arrivalTime(at, system);
        const QFuture<double> level = alignment.level(at, system);
        QVERIFY(simulationAlignmentSettled(time) && simulationAlignmentSettled(direct)
                && simulationAlignmentSettled(level));
        QCOMPARE(time.result(), direct.result());
        QVERIFY(std::isfinite(level.result()));
        const std::optional<double> latency = alignment.processingDelay(system);
        QVERIFY(latency.has_value());
        // The sound starts after the latency (within one sample of the start rule).
        QVERIFY(time.result() >= *latency - 1.0 / 48000.0);
        QCOMPARE(alignment.response(at, system, Pxa::FrequencyGrid::standard()).size(), std::size_t(8193));

        // A system outside the audio system: no answer at all.
        QVERIFY(!alignment.processingDelay(nullptr));
        QVERIFY(alignment.level(at, nullptr).isCanceled());
        QVERIFY(alignment.arrivalTime(at, nullptr).isCanceled());
        QVERIFY(alignment.response(at, nullptr, Pxa::FrequencyGrid::standard()).empty());

        QThreadPool::globalInstance()->waitForDone();
        rig.manager.reset();
        QVERIFY(!alignment.isSimulationOn());
        QVERIFY(alignment.level(at, system).isCanceled());
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestSimulationAlignment)
#include "tst_simulationalignment.moc"
