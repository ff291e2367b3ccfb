#pragma once

#include "pxl/curves/curvecalculator.h"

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

    QList<CurveResultKind> resultKinds() const override
    {
        return {CurveResultKind::Spectrum, CurveResultKind::GridResponse};
    }
    Pxa::SampledResponse spectrum() const override { return m_record; }
    // The source's spectrum taken to the grid by its nearest points (0 beyond
    // its end), then the same EQ and scale.
    Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const override;

protected:
    void compute() override;
    bool isRelevantChange(const Pxa::TIAddr &changedAddress) const override;
    void clearResult() override { m_record = Pxa::SampledResponse(); }

private:
    void applyPreFirEq(Pxa::SampledResponse &record) const;
    void applyMeasurementScale(Pxa::SampledResponse &record) const;
    void onMeasurementVoltageChanged(int id, double volts);

    CurveCalculatorPtr m_source;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_channelAddress;
    Pxa::SampledResponse m_record;
};

} // namespace Pxl
