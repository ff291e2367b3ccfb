/*
 * Declares the adapter that answers the VenueSimulation interface by calls on a Pxl::Simulation,
 * which must be able to disappear at any time without notice to the views.
 */
#pragma once

#include <QPointer>

#include "scenario/venue/venuesimulation.h"

namespace Pxl {
class Simulation;
}

// The venue views' questions answered by the scenario's simulation.
class SimulationVenue : public VenueSimulation
{
    Q_OBJECT
public:
    // The simulation is not owned; once it is gone every answer is canceled.
    explicit SimulationVenue(Pxl::Simulation *simulation, QObject *parent = nullptr);

    bool isSimulationEnabled() const override;
    void setSimulationEnabled(bool enabled) override;
    void setFrequencyBand(const Pxa::FractionalOctaveBands &band) override;
    int bandFrequencyCount() const override;
    QFuture<double> splAtPoints(const QVector<QVector3D> &points) override;
    QFuture<double> splAtPointsAhead(const QVector<QVector3D> &points) override;
    void pointsLeft(const QVector<QVector3D> &points) override;
    QFuture<Spectrum> spectrumAt(const QVector3D &position, const QVector<double> &frequencies) override;
    QFuture<Spectrum> bandSpectrumAt(const QVector3D &position, Pxa::Din::BandType bandType) override;
    QFuture<Spectrum> averageSpectrum(const WeightedPoints &points, const QVector<double> &frequencies) override;
    QFuture<Spectrum> averageBandSpectrum(const WeightedPoints &points, Pxa::Din::BandType bandType) override;

    // Empty while the simulation is switched off, even if the last build failed.
    QString buildError() const override;
    QFutureWatcherBase *modelWatcher() const override;

private:
    // Becomes null by itself when the simulation is destroyed, which the tests in the methods rely
    // on; a raw pointer would dangle there.
    QPointer<Pxl::Simulation> m_simulation;
};
