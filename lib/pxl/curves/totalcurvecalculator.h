#pragma once

#include "pxl/curves/curvecalculator.h"
#include "pxl/curves/curvefunctions.h"

namespace Pxl {

// The acoustic total of an input: the sum of its outputs through the input's
// EQ, delay, gain and polarity.
class TotalCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    TotalCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset, const Pxa::TIAddr &inputAddress);
    // Also keeps the curve at the frequencies (Hz), from the sum's curve there;
    // the spectrum is worked out only when it is read.
    TotalCurveCalculator(const CurveCalculatorPtr &source, const QVector<double> &frequencies, Pxa::DPreset *preset,
                         const Pxa::TIAddr &inputAddress);

    QList<CurveResultKind> resultKinds() const override
    {
        return {CurveResultKind::Spectrum, CurveResultKind::GridResponse};
    }
    Pxa::SampledResponse spectrum() const override { return m_record->record(); }
    DeferredSpectrumPtr deferredSpectrum() const override { return m_record; }
    CurvePoints curve() const override { return m_curve; }
    Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const override;

protected:
    void compute() override;
    void clearResult() override;

private:
    struct Chain
    {
        FilterList eq;
        DelayGainPolarity dgp;
        double sampleRate = 48000.0;
    };

    Chain readChain() const;
    static void applyChain(Pxa::SampledResponse &record, const Chain &chain);

    CurveCalculatorPtr m_source;
    QVector<double> m_frequencies;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_inputAddress;
    DeferredSpectrumPtr m_record;
    CurvePoints m_curve;
};

} // namespace Pxl
