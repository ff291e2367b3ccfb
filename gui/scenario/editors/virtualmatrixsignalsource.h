#pragma once

#include <QObject>

#include <optional>

// What the virtual matrix editors show of the simulation for an output
// channel: the system input voltage (V) and the digital signal level (dBFS),
// none while the channel carries no signal. The owner of the simulation
// provides it and announces changes of the audio system and input signal.
class VirtualMatrixSignalSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<double> systemInputVoltage(int channel) const = 0;
    virtual std::optional<double> digitalSignalLevel(int channel) const = 0;

signals:
    void audioSystemChanged();
    void inputSignalChanged();
};
