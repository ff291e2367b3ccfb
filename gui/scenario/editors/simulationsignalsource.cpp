/*
 * Answers level queries per channel from the current audio system of a simulation and forwards
 * that simulation's two change signals as its own. Both queries read the system anew on each call,
 * so no level is cached here, and both end in levelOf, which holds the bounds and validity check.
 */
#include "scenario/editors/simulationsignalsource.h"

#include <cmath>

#include "pxl/soundfield/simulation.h"

SimulationSignalSource::SimulationSignalSource(Pxl::Simulation *simulation, QObject *parent)
    : VirtualMatrixSignalSource(parent)
    , m_simulation(simulation)
{
    if (!simulation)
        return;
    connect(simulation, &Pxl::Simulation::audioSystemChanged, this, &VirtualMatrixSignalSource::audioSystemChanged);
    connect(simulation, &Pxl::Simulation::inputSignalChanged, this, &VirtualMatrixSignalSource::inputSignalChanged);
}

std::optional<double> SimulationSignalSource::voltageOf(const InputLevels &analog, int channel)
{
    // levelOf rejects a bad channel first, so the power is taken only of a valid level: 0 gives
    // 1.0, -20 gives 0.1 and 20 gives 10.
    const std::optional<double> level = levelOf(analog, channel);
    return level ? std::optional<double>(std::pow(10.0, *level / 20.0)) : std::nullopt;
}

std::optional<double> SimulationSignalSource::levelOf(const InputLevels &digital, int channel)
{
    if (channel < 0 || channel >= digital.size() || !digital.at(channel).valid)
        return std::nullopt;
    return digital.at(channel).level;
}

std::optional<double> SimulationSignalSource::systemInputVoltage(int channel) const
{
    return m_simulation ? voltageOf(m_simulation->currentSystem().analogInputLevels, channel) : std::nullopt;
}

std::optional<double> SimulationSignalSource::digitalSignalLevel(int channel) const
{
    return m_simulation ? levelOf(m_simulation->currentSystem().digitalInputLevels, channel) : std::nullopt;
}
