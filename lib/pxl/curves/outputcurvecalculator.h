#pragma once

#include "pxl/curves/curvecalculator.h"

namespace Pxl {

// The acoustic total of one output: the response at the FIR input through the
// output's filters, FIR, delay, gain and polarity (all zero when muted), and
// its EQ when that runs after the FIR.
class OutputCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    OutputCurveCalculator(const CurveCalculatorPtr &source, const CurveCalculatorPtr &fir, Pxa::DPreset *preset,
                          const Pxa::TIAddr &outputAddress);

    QList<CurveResultKind> resultKinds() const override
    {
        return {CurveResultKind::Spectrum, CurveResultKind::GridResponse};
    }
    Pxa::SampledResponse spectrum() const override { return m_record; }
    Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const override;

protected:
    void compute() override;
    bool isRelevantChange(const Pxa::TIAddr &changedAddress) const override;
    void clearResult() override { m_record = Pxa::SampledResponse(); }

private:
    void applyOutputChain(Pxa::SampledResponse &record) const;

    CurveCalculatorPtr m_source;
    CurveCalculatorPtr m_fir;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_outputAddress;
    Pxa::SampledResponse m_record;
};

} // namespace Pxl
