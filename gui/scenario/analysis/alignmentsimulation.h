#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVector3D>

#include <complex>
#include <optional>
#include <vector>

#include "pxa/dsp/frequencygrid.h"

namespace Pxl {
class LoudspeakerSystemObject;
}

// What the delay alignment and spectrum views ask of the scenario's
// simulation: whether it is switched on and has an input signal, and per
// loudspeaker system the arrival time, level, processing delay and response
// at a point. A value it cannot give (switched off, audio system being built,
// the system not part of the audio system) comes back as a cancelled future
// or as no value. Used in the GUI thread only.
class AlignmentSimulation : public QObject
{
    Q_OBJECT
public:
    using Response = std::vector<std::complex<double>>;

    using QObject::QObject;

    virtual bool isSimulationOn() const = 0;
    // Whether an excitation spectrum is chosen as the input signal.
    virtual bool hasInputSignal() const = 0;
    // When the system's sound starts at the point, in seconds.
    virtual QFuture<double> arrivalTime(const QVector3D &point, Pxl::LoudspeakerSystemObject *system) = 0;
    // The system's level at the point in dB over the current band and input signal.
    virtual QFuture<double> level(const QVector3D &point, Pxl::LoudspeakerSystemObject *system) = 0;
    // The latency of the system's signal chain in seconds.
    virtual std::optional<double> processingDelay(Pxl::LoudspeakerSystemObject *system) = 0;
    // The complex pressure of the system alone at the point on the grid;
    // empty when there is none.
    virtual Response response(const QVector3D &point, Pxl::LoudspeakerSystemObject *system,
                              const Pxa::FrequencyGrid &grid) = 0;
    // Why nothing can be computed: the error that ended the last build of
    // the switched-on simulation; empty while there is none.
    virtual QString buildError() const { return QString(); }

signals:
    // The audio system was rebuilt.
    void audioSystemChanged();
    void frequencyBandChanged();
    // The input signal or the switch changed.
    void inputSignalChanged();
    // buildError() may have changed.
    void buildErrorChanged();
};
