#pragma once

#include "pxl/curves/curvecalculator.h"
#include "pxl/curves/curvefunctions.h"

namespace Pxl {

class MeasurementListModel;

// The response that reaches an output's FIR: the measured response, with the
// channel's EQ when it runs before the FIR, scaled by the amplifier gain and
// the measurement's drive voltage.
class FirSourceCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    FirSourceCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress,
                             MeasurementListModel *measurements);
    // Also keeps the curve at the frequencies (Hz): the measured response
    // interpolated there, with the same EQ and scale.
    FirSourceCurveCalculator(const CurveCalculatorPtr &source, const QVector<double> &frequencies, Pxa::DPreset *preset,
                             const Pxa::TIAddr &channelAddress, MeasurementListModel *measurements);

    QList<CurveResultKind> resultKinds() const override
    {
        return {CurveResultKind::Spectrum, CurveResultKind::GridResponse};
    }
    Pxa::SampledResponse spectrum() const override { return m_record->record(); }
    DeferredSpectrumPtr deferredSpectrum() const override { return m_record; }
    CurvePoints curve() const override { return m_curve; }
    // The source's spectrum taken to the grid by its nearest points (0 beyond
    // its end), then the same EQ and scale.
    Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const override;

protected:
    void compute() override;
    bool isRelevantChange(const Pxa::TIAddr &changedAddress) const override;
    void clearResult() override;

private:
    // The EQ filters that run before the FIR (none when the EQ runs after it).
    FilterList preFirEqFilters() const;
    double measurementScale() const;
    void onMeasurementVoltageChanged(int id, double volts);

    CurveCalculatorPtr m_source;
    QVector<double> m_frequencies;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_channelAddress;
    DeferredSpectrumPtr m_record;
    CurvePoints m_curve;
    // The measured response at the frequencies, kept while the source's
    // spectrum stays the same object.
    DeferredSpectrumPtr m_measuredOf;
    QVector<std::complex<double>> m_measuredAtFrequencies;
};

} // namespace Pxl
