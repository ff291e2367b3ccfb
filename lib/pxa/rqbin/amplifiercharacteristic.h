#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <map>

namespace Pxa {

// The power stage of one amplifier model and bridging variant: its input
// types, hardware-output-to-channel map and per channel the voltage gain, DAC
// full-scale level, minimum load and maximum power over load. All values come
// from tables compiled into the program.
class AmplifierCharacteristic
{
public:
    struct Channel
    {
        std::map<double, double> powerMap; // load impedance (ohm) -> power (W)
        double minimumImpedance = 0.0;     // ohm
        double gainDb = 0.0;               // dB
        double dacLevelDbu = 0.0;          // dBu
    };

    // The variant is kept only when (hardwareId, variant) has channels;
    // otherwise it is 0.
    explicit AmplifierCharacteristic(int hardwareId = 0, int variant = 0);

    int hardwareId() const { return m_hardwareId; }
    int variant() const { return m_variant; }

    QList<int> inputSources() const;
    QList<int> restrictedInputSources() const;
    // One entry per hardware output: amplifier channel (-1 for none) and
    // whether it is the second pole of a bridged channel.
    QList<QPair<int, bool>> hardwareOutputMap() const;

    int dacOutputCount() const;
    bool hasNoDacOutputs() const { return dacOutputCount() == 0; }
    bool hasNoPowerMap() const;

    double dacOutputLevelDbu(int i) const;
    double maxOutputVoltage(int i) const;
    double minimumImpedance(int i) const;
    double amplifierGainDb(int i) const;
    double maxPowerAtImpedance(int i, double impedance) const;

    double adcFullScaleDbu() const;
    double gainFactor() const;
    bool isFlaggedId() const;
    int outputCountLimit() const;

private:
    const QList<Channel> &channels() const;

    int m_hardwareId = 0;
    int m_variant = 0;
};

} // namespace Pxa

Q_DECLARE_METATYPE(const Pxa::AmplifierCharacteristic *)
