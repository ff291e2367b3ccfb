#pragma once

#include <QWidget>

#include "pxa/tree/tiaddr.h"

class CautiousComboBox;
class CautiousDoubleSpinBox;
class PeakLimiterEditor;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class RmsLimiterEditor;
class UiPresetConnector;

namespace Pxa {
class AmplifierCharacteristic;
class DPreset;
} // namespace Pxa

// The limiter page of one output: speaker impedance, amplifier gain, maximum
// power, effective DAC level and total gain, the limiter type, and the two
// peak and two RMS limiter group editors of the output. The amplifier
// hardware of the project gives the power table, the DAC outputs and the
// minimum impedance.
class LimiterEditor : public QWidget
{
    Q_OBJECT

public:
    // The hardware and the preset are borrowed and must outlive the editor.
    LimiterEditor(const Pxa::AmplifierCharacteristic *hardware, Pxa::DPreset *preset, int outputIndex,
                  QWidget *parent = nullptr);

    // Binds the four group editors to the output's limiters, then refreshes.
    void bindLimiterAddresses();
    // Reloads every value, range and visibility from the preset.
    void updateFromPreset();

    PeakLimiterEditor *peakEditor(int band) const { return band == 0 ? m_peakLF : m_peakHF; }
    RmsLimiterEditor *rmsEditor(int band) const { return band == 0 ? m_rmsLF : m_rmsHF; }

private:
    void buildForm();
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void onImpedanceChanged(double ohm);
    void onGainChanged(double db);
    void onPowerChanged(double watts);
    void onDacOutChanged(double dbu);
    void onLimiterTypeChanged(int type);
    void applyLimiterTypeTitles(int type);
    void updateZorCompatWarning();
    void updatePowerFromImpedance();
    void updateControllerWarning();
    void updateTotalGain();
    void setGroupImpedance(double ohm);
    void setGroupMaxPower(double watts);
    int amplifierChannel() const;
    bool outputHolds(const QString &tag) const;
    // Writes a value the user gave, showing why the preset refused it.
    void writeOutputValue(const QString &tag, double value);

    const Pxa::AmplifierCharacteristic *m_hardware;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_outputAddress;
    UiPresetConnector *m_connector;
    bool m_updating = false;

    CautiousDoubleSpinBox *m_impedanceBox;
    CautiousDoubleSpinBox *m_gainBox;
    QLabel *m_powerLabel;
    CautiousDoubleSpinBox *m_powerBox;
    CautiousDoubleSpinBox *m_dacOutBox;
    QDoubleSpinBox *m_totalGainBox;
    CautiousComboBox *m_typeSelector;
    QLabel *m_zorCompatWarning;
    QCheckBox *m_userControllableBox;
    QLabel *m_controllerWarning;
    PeakLimiterEditor *m_peakLF;
    PeakLimiterEditor *m_peakHF;
    RmsLimiterEditor *m_rmsLF;
    RmsLimiterEditor *m_rmsHF;
};
