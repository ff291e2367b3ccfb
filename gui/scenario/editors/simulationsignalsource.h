#pragma once

#include <QPointer>

#include "pxl/soundfield/audiosystemroutingbuilder.h"
#include "scenario/editors/virtualmatrixsignalsource.h"

namespace Pxl {
class Simulation;
}

// The virtual matrix channels' signal as the scenario's simulation computes
// it: the source levels of the current audio system, per channel (the
// channel of the N-th subsystem). None while the simulation has no model of
// the channel or the channel carries no signal.
class SimulationSignalSource : public VirtualMatrixSignalSource
{
    Q_OBJECT
public:
    // The simulation is not owned; a destroyed one answers none.
    explicit SimulationSignalSource(Pxl::Simulation *simulation, QObject *parent = nullptr);

    std::optional<double> systemInputVoltage(int channel) const override;
    std::optional<double> digitalSignalLevel(int channel) const override;

    // The answers over a model's source levels: the voltage 10^(level / 20)
    // of the analogue level, the digital level as it is; none for a channel
    // beyond the levels or one without a level.
    using InputLevels = QVector<Pxl::AudioSystemRoutingBuilder::InputLevel>;
    static std::optional<double> voltageOf(const InputLevels &analog, int channel);
    static std::optional<double> levelOf(const InputLevels &digital, int channel);

private:
    QPointer<Pxl::Simulation> m_simulation;
};
