#pragma once

#include <QFuture>
#include <QFutureWatcherBase>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector3D>
#include <QVector>

#include "pxa/dsp/fractionaloctavebands.h"
#include "pxa/tables/din.h"
#include "pxl/scenario/listenerobject.h"

// What the venue views, their controls and the listener curves ask of the
// scenario's simulation: the switch, the frequency band of the maps, levels
// at points and spectra at one point or averaged over weighted points. Every
// computation runs on the global thread pool and comes back as a future the
// caller may watch in the GUI thread and cancel; a result of a cancelled
// future is to be ignored. While no audio system is built, every level is 0.
class VenueSimulation : public QObject
{
    Q_OBJECT
public:
    using WeightedPoints = QVector<Pxl::ListenerObject::WeightedPoint>;
    using Spectrum = QVector<QPointF>;

    using QObject::QObject;

    virtual bool isSimulationEnabled() const = 0;
    // Stores a changed switch, restarts the computations and announces
    // inputSignalChanged().
    virtual void setSimulationEnabled(bool enabled) = 0;
    // Stores the band of the level computations and announces
    // frequencyBandChanged().
    virtual void setFrequencyBand(const Pxa::FractionalOctaveBands &band) = 0;
    // How many frequencies the band of the level computations holds (a
    // point's level costs in proportion); 0 when not told.
    virtual int bandFrequencyCount() const { return 0; }

    // One level in dB per point, in the order of the points.
    virtual QFuture<double> splAtPoints(const QVector<QVector3D> &points) = 0;
    // The same, computed ahead of every map asked through splAtPoints (the
    // views' coarse rasters shown while their full maps are computed). A
    // simulation that orders nothing ahead answers a cancelled future: the
    // views then show only their full maps.
    virtual QFuture<double> splAtPointsAhead(const QVector<QVector3D> &points) = 0;
    // A view no longer maps the points (its raster moved, or the view
    // ended): what the simulation keeps to map them again quickly may go.
    virtual void pointsLeft(const QVector<QVector3D> &points) { Q_UNUSED(points) }
    // (frequency in Hz, level in dB) at one position, on the frequencies or
    // one point per band at the band's centre.
    virtual QFuture<Spectrum> spectrumAt(const QVector3D &position, const QVector<double> &frequencies) = 0;
    virtual QFuture<Spectrum> bandSpectrumAt(const QVector3D &position, Pxa::Din::BandType bandType) = 0;
    // The same for the weighted average over the points.
    virtual QFuture<Spectrum> averageSpectrum(const WeightedPoints &points, const QVector<double> &frequencies) = 0;
    virtual QFuture<Spectrum> averageBandSpectrum(const WeightedPoints &points, Pxa::Din::BandType bandType) = 0;
    // Running from a change of the model until the new model is built (the
    // wait for a quiet moment included), so that progress shows from the
    // user's action; null when the simulation tells no such thing.
    virtual QFutureWatcherBase *modelWatcher() const { return nullptr; }
    // Why no level can be computed: the error that ended the last build of
    // the switched-on simulation; empty while there is none.
    virtual QString buildError() const { return QString(); }

signals:
    // The audio system was rebuilt: levels and curves are to be computed anew.
    void audioSystemChanged();
    // The excitation signal or the switch changed.
    void inputSignalChanged();
    void frequencyBandChanged();
    // buildError() may have changed.
    void buildErrorChanged();
};
