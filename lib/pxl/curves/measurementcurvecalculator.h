#pragma once

#include "pxl/curves/curvecalculator.h"

namespace Pxl {

class MeasurementListModel;

// The measured response of the loudspeaker on an output: the measurement the
// output names, delayed by the microphone distance (none for the built-in
// measurement 0).
class MeasurementCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    MeasurementCurveCalculator(const MeasurementListModel *provider, Pxa::DPreset *preset,
                               const Pxa::TIAddr &measurementIdAddress, const Pxa::TIAddr &distanceAddress);

    QList<CurveResultKind> resultKinds() const override { return {CurveResultKind::Spectrum}; }
    Pxa::SampledResponse spectrum() const override { return m_record->record(); }
    DeferredSpectrumPtr deferredSpectrum() const override { return m_record; }

    // 331.3 sqrt(1 + 20 / 273.15) m/s.
    static constexpr double SpeedOfSound20C = 343.21462268256795;

protected:
    void compute() override;
    void clearResult() override;

private:
    const MeasurementListModel *m_provider;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_idAddress;
    Pxa::TIAddr m_distanceAddress;
    // Replaced, never changed, by each computation.
    DeferredSpectrumPtr m_record;
};

} // namespace Pxl
