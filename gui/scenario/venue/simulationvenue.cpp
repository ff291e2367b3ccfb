/*
 * Forwards the venue views' questions to a Pxl::Simulation held through a guarded pointer. The
 * methods test that pointer first: without a simulation, futures come back canceled, setters do
 * nothing, and plain queries give false, zero, null or an empty text. The simulation's change
 * signals are passed on as signals of the VenueSimulation base, so a view needs to connect to this
 * object only.
 */
#include "scenario/venue/simulationvenue.h"

#include "pxl/soundfield/simulation.h"

#include <QFutureInterface>

namespace {

template<typename T>
QFuture<T> simulationVenueCanceled()
{
    // The future is started, canceled and finished by hand because no task will ever run for it. A
    // watcher then still gets its finished signal and a waiting caller returns at once. It holds
    // no result, so callers must check isCanceled() before reading one.
    QFutureInterface<T> future;
    future.reportStarted();
    future.cancel();
    future.reportFinished();
    return future.future();
}

QVector<Pxl::Simulation::WeightedPoint> simulationVenuePoints(const VenueSimulation::WeightedPoints &points)
{
    QVector<Pxl::Simulation::WeightedPoint> result;
    result.reserve(points.size());
    for (const Pxl::ListenerObject::WeightedPoint &p : points)
        result.append(qMakePair(p.point, p.weight));
    return result;
}

} // namespace

SimulationVenue::SimulationVenue(Pxl::Simulation *simulation, QObject *parent)
    : VenueSimulation(parent), m_simulation(simulation)
{
    // A null simulation is allowed: nothing is connected, and the methods below answer as they do
    // after the simulation was destroyed.
    if (!simulation)
        return;
    // This signal and inputSignalChanged are relayed a second time below as buildErrorChanged.
    // Direct connections run in the order they were made, so a view hears the specific signal
    // first.
    connect(simulation, &Pxl::Simulation::audioSystemChanged, this, &VenueSimulation::audioSystemChanged);
    connect(simulation, &Pxl::Simulation::inputSignalChanged, this, &VenueSimulation::inputSignalChanged);
    // A build that fails or succeeds, and the switch, change what the views say.
    connect(simulation, &Pxl::Simulation::audioSystemChanged, this, &VenueSimulation::buildErrorChanged);
    connect(simulation, &Pxl::Simulation::inputSignalChanged, this, &VenueSimulation::buildErrorChanged);
    connect(simulation, &Pxl::Simulation::buildFailed, this, &VenueSimulation::buildErrorChanged);
    connect(simulation, &Pxl::Simulation::frequencyBandChanged, this, &VenueSimulation::frequencyBandChanged);
}

bool SimulationVenue::isSimulationEnabled() const
{
    return m_simulation && m_simulation->isSimulationEnabled();
}

void SimulationVenue::setSimulationEnabled(bool enabled)
{
    if (m_simulation)
        m_simulation->setSimulationEnabled(enabled);
}

void SimulationVenue::setFrequencyBand(const Pxa::FractionalOctaveBands &band)
{
    if (m_simulation)
        m_simulation->setFrequencyBand(band);
}

int SimulationVenue::bandFrequencyCount() const
{
    return m_simulation ? int(m_simulation->frequencyBand().frequencies.size()) : 0;
}

QFuture<double> SimulationVenue::splAtPoints(const QVector<QVector3D> &points)
{
    return m_simulation ? m_simulation->splValues(points) : simulationVenueCanceled<double>();
}

QFuture<double> SimulationVenue::splAtPointsAhead(const QVector<QVector3D> &points)
{
    // Differs from splAtPoints() only in the explicit priority handed to splValues().
    return m_simulation ? m_simulation->splValues(points, Pxl::kSplMapAheadPriority)
                        : simulationVenueCanceled<double>();
}

void SimulationVenue::pointsLeft(const QVector<QVector3D> &points)
{
    if (m_simulation)
        m_simulation->pointsLeft(points);
}

QFuture<VenueSimulation::Spectrum> SimulationVenue::spectrumAt(const QVector3D &position,
                                                               const QVector<double> &frequencies)
{
    return m_simulation ? m_simulation->spectrumCurve(position, frequencies) : simulationVenueCanceled<Spectrum>();
}

QFuture<VenueSimulation::Spectrum> SimulationVenue::bandSpectrumAt(const QVector3D &position,
                                                                   Pxa::Din::BandType bandType)
{
    // The band type crosses as its integer value, so renumbering the enum would change what the
    // simulation receives.
    return m_simulation ? m_simulation->bandSpectrumCurve(position, int(bandType))
                        : simulationVenueCanceled<Spectrum>();
}

QFuture<VenueSimulation::Spectrum> SimulationVenue::averageSpectrum(const WeightedPoints &points,
                                                                    const QVector<double> &frequencies)
{
    // Only the chosen branch is evaluated, so the points are converted just when there is a
    // simulation to take them.
    return m_simulation ? m_simulation->averagedSpectrumCurve(simulationVenuePoints(points), frequencies)
                        : simulationVenueCanceled<Spectrum>();
}

QFuture<VenueSimulation::Spectrum> SimulationVenue::averageBandSpectrum(const WeightedPoints &points,
                                                                        Pxa::Din::BandType bandType)
{
    return m_simulation ? m_simulation->averagedBandSpectrumCurve(simulationVenuePoints(points), int(bandType))
                        : simulationVenueCanceled<Spectrum>();
}

QString SimulationVenue::buildError() const
{
    // isSimulationEnabled() is true only with a live simulation, so the pointer needs no test of
    // its own here. While the simulation is switched off, an error of the last build is withheld.
    return isSimulationEnabled() ? m_simulation->lastBuildError() : QString();
}

QFutureWatcherBase *SimulationVenue::modelWatcher() const
{
    // Null without a simulation, so callers must test it before connecting.
    return m_simulation ? m_simulation->buildWatcher() : nullptr;
}
