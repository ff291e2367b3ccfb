#pragma once

#include "common/editors/abstractpresetvalueeditor.h"

class CautiousDoubleSpinBox;

// The threshold of a limiter: a power in W that the user edits, with the
// voltage it gives at the speaker impedance (peak or RMS) and that voltage in
// dBu beside it. A power above the output's maximum power is marked
// ("isRangeViolated" of the watt box, with a tool tip).
class LimiterThresholdComponent : public AbstractPresetValueEditor
{
    Q_OBJECT

public:
    enum VoltageMode { RmsVoltage = 0, PeakVoltage = 1 };

    explicit LimiterThresholdComponent(QWidget *parent = nullptr);

    void setValue(const QVariant &value) override;
    void setRange(double minimum, double maximum) override;
    double value() const override;

    // Recomputes the voltage and the level; the mark stays.
    void setImpedance(double ohm);
    // Updates the mark; the voltage stays.
    void setMaxPower(double watts);
    // 1 shows peak voltage, any other value RMS voltage.
    void setVoltageMode(int mode);

    double impedance() const { return m_impedance; }
    double maxPower() const { return m_maxPower; }
    int voltageMode() const { return m_voltageMode; }

public slots:
    void onWattBoxChanged(double watts);

private:
    void updateDerivedValues();
    void updateRangeCheck();
    void updateVoltSuffix();

    double m_impedance = 999999.0;
    double m_maxPower = 0.0;
    int m_voltageMode = RmsVoltage;
    CautiousDoubleSpinBox *m_wattBox;
    CautiousDoubleSpinBox *m_voltBox;
    CautiousDoubleSpinBox *m_dbuBox;
};
