#pragma once

#include "pxl/curves/curvecalculator.h"

namespace Pxl {

// The acoustic total of all outputs an input feeds, before the input's own
// processing: the output spectra, each delayed by its propagation delay,
// interpolated onto one grid and added. It learns of changes only through its
// sources.
class SumCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    SumCurveCalculator(const QList<CurveCalculatorPtr> &sources, Pxa::DPreset *preset, int inputIndex);
    // Also keeps the curve at the frequencies (Hz): the sources' curves there,
    // each turned by its propagation delay, added; the spectrum is worked out
    // only when it is read.
    SumCurveCalculator(const QList<CurveCalculatorPtr> &sources, const QVector<double> &frequencies,
                       Pxa::DPreset *preset, int inputIndex);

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
    static Pxa::SampledResponse sumOnGrid(const QList<DeferredSpectrumPtr> &sources, const Pxa::FrequencyGrid &grid);

    QList<CurveCalculatorPtr> m_sources;
    QVector<double> m_frequencies;
    Pxa::DPreset *m_preset;
    DeferredSpectrumPtr m_record;
    CurvePoints m_curve;
};

} // namespace Pxl
