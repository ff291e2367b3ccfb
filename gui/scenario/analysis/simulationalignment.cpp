/*
 * Answers the alignment views' questions from a running simulation and passes its change signals
 * on as those of the base class. The questions about a system go through holds first, so a
 * simulation that is building or lacks the system yields a cancelled future, nullopt or an empty
 * response. Arrival time and level also require the simulation to be switched on; processing delay
 * and response do not.
 */
#include "scenario/analysis/simulationalignment.h"

#include <QFutureInterface>

#include "pxa/dsp/serialfilter.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/soundfield/simulation.h"

namespace {

// Gives a future that is already cancelled and finished, so a watcher is notified instead of
// waiting. It carries no result, so callers must check for cancellation before reading one.
QFuture<double> simulationAlignmentCancelled()
{
    QFutureInterface<double> work;
    work.reportStarted();
    work.reportCanceled();
    work.reportFinished();
    return work.future();
}

} // namespace

SimulationAlignment::SimulationAlignment(Pxl::Simulation *simulation, QObject *parent)
    : AlignmentSimulation(parent), m_simulation(simulation)
{
    // Without a simulation the object stays usable: its queries then give their empty answers.
    if (!simulation)
        return;
    connect(simulation, &Pxl::Simulation::audioSystemChanged, this, &AlignmentSimulation::audioSystemChanged);
    connect(simulation, &Pxl::Simulation::frequencyBandChanged, this, &AlignmentSimulation::frequencyBandChanged);
    connect(simulation, &Pxl::Simulation::inputSignalChanged, this, &AlignmentSimulation::inputSignalChanged);
    // A build that fails or succeeds, and the switch, change what the views say.
    connect(simulation, &Pxl::Simulation::audioSystemChanged, this, &AlignmentSimulation::buildErrorChanged);
    connect(simulation, &Pxl::Simulation::inputSignalChanged, this, &AlignmentSimulation::buildErrorChanged);
    connect(simulation, &Pxl::Simulation::buildFailed, this, &AlignmentSimulation::buildErrorChanged);
}

bool SimulationAlignment::isSimulationOn() const
{
    return m_simulation && m_simulation->isSimulationEnabled();
}

bool SimulationAlignment::hasInputSignal() const
{
    return m_simulation && m_simulation->inputSignal() != nullptr;
}

// Reports false during a build, so the current system is not consulted until the build is over.
// Systems are matched by id, not by pointer.
bool SimulationAlignment::holds(Pxl::LoudspeakerSystemObject *system) const
{
    return m_simulation && system && !m_simulation->isBuilding()
           && m_simulation->currentSystem().speakers.contains(system->id());
}

QFuture<double> SimulationAlignment::arrivalTime(const QVector3D &point, Pxl::LoudspeakerSystemObject *system)
{
    if (!isSimulationOn() || !holds(system))
        return simulationAlignmentCancelled();
    return m_simulation->arrivalTime(point, system);
}

QFuture<double> SimulationAlignment::level(const QVector3D &point, Pxl::LoudspeakerSystemObject *system)
{
    // The simulation's own level of a system it does not hold is the floor,
    // which would read as a number: such a system has no level.
    if (!isSimulationOn() || !holds(system))
        return simulationAlignmentCancelled();
    return m_simulation->speakerSpl(point, system);
}

std::optional<double> SimulationAlignment::processingDelay(Pxl::LoudspeakerSystemObject *system)
{
    if (!holds(system))
        return std::nullopt;
    const Pxl::Simulation::ExtendedSystem &current = m_simulation->currentSystem();
    // The default that value() gives for a missing id cannot occur here, since holds has just
    // found the id.
    const Pxa::AudioSystem::Speaker speaker = current.speakers.value(system->id());
    // The delay is read from the chain of the speaker's input 0 alone; without such a chain there
    // is no answer.
    const auto chain = current.audioSystem.chainFilter(speaker.input(0), true);
    if (!chain)
        return std::nullopt;
    return chain->delay();
}

AlignmentSimulation::Response SimulationAlignment::response(const QVector3D &point,
                                                            Pxl::LoudspeakerSystemObject *system,
                                                            const Pxa::FrequencyGrid &grid)
{
    if (!holds(system))
        return {};
    return m_simulation->speakerPressureAt(point, system, grid);
}

QString SimulationAlignment::buildError() const
{
    // isSimulationOn also covers a null simulation, which makes the dereference valid. A
    // simulation that is switched off reports no error, even if its last build failed.
    return isSimulationOn() ? m_simulation->lastBuildError() : QString();
}
