#pragma once

#include "pxl/curves/curvecalculator.h"
#include "pxl/curves/curvefunctions.h"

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
    // Also keeps the curve at the frequencies (Hz), from the source's curve
    // there: what an edit of the channel changes is worked out at these
    // points, the spectrum only when it is read.
    OutputCurveCalculator(const CurveCalculatorPtr &source, const CurveCalculatorPtr &fir,
                          const QVector<double> &frequencies, Pxa::DPreset *preset, const Pxa::TIAddr &outputAddress);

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
    bool isRelevantChange(const Pxa::TIAddr &changedAddress) const override;
    void clearResult() override;

private:
    // What the chain reads from the preset and the FIR calculator.
    struct Chain
    {
        bool muted = false;
        FilterList filters;
        std::shared_ptr<const Pxa::FirFilter> fir;
        DelayGainPolarity dgp;
        // The EQ when it runs after the FIR; empty otherwise.
        FilterList postFirEq;
        double sampleRate = 48000.0;
    };

    Chain readChain() const;
    static void applyChain(Pxa::SampledResponse &record, const Chain &chain);
    void applyChainAtFrequencies(QVector<std::complex<double>> &values, const Chain &chain);

    CurveCalculatorPtr m_source;
    CurveCalculatorPtr m_fir;
    QVector<double> m_frequencies;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_outputAddress;
    DeferredSpectrumPtr m_record;
    CurvePoints m_curve;
    // The FIR's response at the frequencies, kept while the FIR stays.
    std::shared_ptr<const Pxa::FirFilter> m_firOf;
    QVector<std::complex<double>> m_firAtFrequencies;
};

} // namespace Pxl
