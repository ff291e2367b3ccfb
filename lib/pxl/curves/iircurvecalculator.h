#pragma once

#include "pxl/curves/curvecalculator.h"

namespace Pxl {

// The IIR curve of a channel at the plot frequencies: mode 2 (Iir) its EQs and
// filters, mode 8 (MasterEq) its EQs not marked special, mode 9 (RoomEq) the
// special ones.
class IirCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    IirCurveCalculator(const QVector<double> &frequencies, Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress,
                       int mode);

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
    QVector<double> m_frequencies;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_channelAddress;
    CurvePoints m_points;
};

} // namespace Pxl
