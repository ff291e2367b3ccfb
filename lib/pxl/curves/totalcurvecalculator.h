#pragma once

#include "pxl/curves/curvecalculator.h"

namespace Pxl {

// The acoustic total of an input: the sum of its outputs through the input's
// EQ, delay, gain and polarity.
class TotalCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    TotalCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset, const Pxa::TIAddr &inputAddress);

    QList<CurveResultKind> resultKinds() const override
    {
        return {CurveResultKind::Spectrum, CurveResultKind::GridResponse};
    }
    Pxa::SampledResponse spectrum() const override { return m_record; }
    Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const override;

protected:
    void compute() override;
    void clearResult() override { m_record = Pxa::SampledResponse(); }

private:
    void applyInputChain(Pxa::SampledResponse &record) const;

    CurveCalculatorPtr m_source;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_inputAddress;
    Pxa::SampledResponse m_record;
};

} // namespace Pxl
