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

    QList<CurveResultKind> resultKinds() const override
    {
        return {CurveResultKind::Spectrum, CurveResultKind::GridResponse};
    }
    Pxa::SampledResponse spectrum() const override { return m_record; }
    Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const override;

protected:
    void compute() override;
    void clearResult() override;

private:
    QList<CurveCalculatorPtr> m_sources;
    Pxa::DPreset *m_preset;
    Pxa::SampledResponse m_record;
};

} // namespace Pxl
