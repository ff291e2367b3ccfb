#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include "scenario/venue/simulationvenue.h"
#include "pxl/soundfield/simulationrig.h"
#include "support/widgettestmain.h"

namespace {

template<typename T>
bool simulationVenueSettled(const QFuture<T> &future)
{
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return future.isFinished();
}

} // namespace

// The venue views' questions reach the scenario's simulation unchanged.
class TestSimulationVenue : public QObject
{
    Q_OBJECT

private slots:
    void answersAreTheSimulations()
    {
        SimulationTest::Rig rig;
        QVERIFY(rig.open(SimulationTest::systemRows(5, 0, 0, 0, 0)));
        Pxl::Simulation *simulation = rig.simulation();
        SimulationVenue venue(simulation);
        QSignalSpy built(&venue, &VenueSimulation::audioSystemChanged);
        QSignalSpy input(&venue, &VenueSimulation::inputSignalChanged);
        QSignalSpy band(&venue, &VenueSimulation::frequencyBandChanged);

        venue.setSimulationEnabled(true);
        QVERIFY(venue.isSimulationEnabled());
        QVERIFY(simulation->isSimulationEnabled());
        QVERIFY(built.wait(30000));
        QVERIFY(input.count() >= 1);
        venue.setFrequencyBand(Pxa::FractionalOctaveBands(9, -12, 24));
        QCOMPARE(band.count(), 1);

        const QVector<QVector3D> points{QVector3D(5, 0, 1), QVector3D(10, 2, 1), QVector3D(20, -3, 1)};
        const QFuture<double> viaVenue = venue.splAtPoints(points);
        const QFuture<double> direct = simulation->splValues(points);
        QVERIFY(simulationVenueSettled(viaVenue) && simulationVenueSettled(direct));
        QCOMPARE(viaVenue.results(), direct.results());
        QVERIFY(viaVenue.results().first() > viaVenue.results().last());

        // One point of weight 1 averages to the point's own spectrum.
        const QFuture<VenueSimulation::Spectrum> single = venue.bandSpectrumAt(points[0], Pxa::Din::Octave);
        const QFuture<VenueSimulation::Spectrum> averaged =
            venue.averageBandSpectrum({Pxl::ListenerObject::WeightedPoint{points[0], 1.0}}, Pxa::Din::Octave);
        const QFuture<VenueSimulation::Spectrum> curve = venue.spectrumAt(points[0], {100.0, 1000.0});
        QVERIFY(simulationVenueSettled(single) && simulationVenueSettled(averaged) && simulationVenueSettled(curve));
        QVERIFY(!single.result().isEmpty());
        QCOMPARE(averaged.result().size(), single.result().size());
        for (int i = 0; i < single.result().size(); ++i)
            QVERIFY(std::abs(averaged.result()[i].y() - single.result()[i].y()) < 1e-9);
        QCOMPARE(curve.result().size(), 2);

        QThreadPool::globalInstance()->waitForDone();
        rig.manager.reset();
        QVERIFY(!venue.isSimulationEnabled());
        QVERIFY(venue.splAtPoints(points).isCanceled());
        QVERIFY(venue.averageSpectrum({}, {100.0}).isCanceled());
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestSimulationVenue)
#include "tst_simulationvenue.moc"
