#pragma once

#include <QPointer>

#include "scenario/analysis/alignmentsimulation.h"

namespace Pxl {
class Simulation;
}

// The delay alignment and spectrum views' questions answered by the
// scenario's simulation. The simulation is not owned; once it is gone, every
// answer is cancelled or empty.
class SimulationAlignment : public AlignmentSimulation
{
    Q_OBJECT
public:
    explicit SimulationAlignment(Pxl::Simulation *simulation, QObject *parent = nullptr);

    bool isSimulationOn() const override;
    bool hasInputSignal() const override;
    QFuture<double> arrivalTime(const QVector3D &point, Pxl::LoudspeakerSystemObject *system) override;
    QFuture<double> level(const QVector3D &point, Pxl::LoudspeakerSystemObject *system) override;
    std::optional<double> processingDelay(Pxl::LoudspeakerSystemObject *system) override;
    Response response(const QVector3D &point, Pxl::LoudspeakerSystemObject *system,
                      const Pxa::FrequencyGrid &grid) override;

    QString buildError() const override;

private:
    // Whether the current audio system holds the system.
    bool holds(Pxl::LoudspeakerSystemObject *system) const;

    QPointer<Pxl::Simulation> m_simulation;
};
