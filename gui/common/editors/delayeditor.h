#pragma once

#include "common/editors/abstractpresetvalueeditor.h"

class CautiousDoubleSpinBox;
class CautiousSpinBox;

// Edits a delay in samples and shows it at the same time in milliseconds,
// millimetres, metres and feet (at the speed of sound of the air temperature).
// Without single-sample steps a delay holds an even number of samples.
class DelayEditor : public AbstractPresetValueEditor
{
    Q_OBJECT
public:
    explicit DelayEditor(QWidget *parent = nullptr);

    // Takes the nearest whole number of samples (even without single-sample steps).
    void setValue(const QVariant &value) override;
    // The range in samples; the samples box accepts one sample above the maximum.
    void setRange(double minimum, double maximum) override;
    double value() const override;

    void setVisibleUnits(bool milliseconds, bool millimetres, bool feet, bool metres);
    void setUnitBoxesReadOnly(bool readOnly);
    void setCoarseDecimals(bool coarse);
    void setSingleSampleStep(bool single);
    void setSampleRate(double hertz);
    void setTemperature(double celsius);

private:
    void refreshUnitBoxes();
    void onUnitBoxChanged(CautiousDoubleSpinBox *box, double shown);

    CautiousSpinBox *m_samples;
    CautiousDoubleSpinBox *m_ms;
    CautiousDoubleSpinBox *m_mm;
    CautiousDoubleSpinBox *m_m;
    CautiousDoubleSpinBox *m_ft;
    double m_sampleRate = 48000.0;
    double m_temperature = 20.0;
    bool m_unitBoxesReadOnly = false;
    bool m_singleSampleStep = false;
    bool m_updating = false;
};
