#pragma once

#include "pxl/curves/curvecalculator.h"

namespace Pxl {

// The total filter of the path from an input to an output: the FIR curve, the
// output's filters and EQ, the input's EQ, the output's gain and polarity.
class NetFilterCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    NetFilterCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset, const Pxa::TIAddr &outputAddress,
                             const Pxa::TIAddr &inputAddress);

    QList<CurveResultKind> resultKinds() const override
    {
        return {CurveResultKind::Curve, CurveResultKind::GridResponse};
    }
    CurvePoints curve() const override { return m_points; }
    Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const override;

protected:
    void compute() override;
    void clearResult() override { m_points = CurvePoints(); }

private:
    QList<Pxa::TreeItem *> pathItems(const Pxa::TreeItem *output, const Pxa::TreeItem *input) const;

    CurveCalculatorPtr m_source;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_outputAddress;
    Pxa::TIAddr m_inputAddress;
    CurvePoints m_points;
};

} // namespace Pxl
