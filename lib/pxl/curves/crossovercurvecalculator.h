#pragma once

#include "pxl/curves/curvecalculator.h"

namespace Pxl {

// The crossover curve of a channel: the source's curve times the channel's
// active IIR filters.
class CrossoverCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    CrossoverCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress);

    QList<CurveResultKind> resultKinds() const override { return {CurveResultKind::Curve}; }
    CurvePoints curve() const override { return m_points; }

protected:
    void compute() override;
    bool isRelevantChange(const Pxa::TIAddr &changedAddress) const override;
    void clearResult() override { m_points = CurvePoints(); }

private:
    CurveCalculatorPtr m_source;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_channelAddress;
    CurvePoints m_points;
};

} // namespace Pxl
