#include "pxl/curves/sumcurvecalculator.h"

#include "pxa/presetfilters/treefilters.h"
#include "pxl/curves/curvefunctions.h"

namespace Pxl {

SumCurveCalculator::SumCurveCalculator(const QList<CurveCalculatorPtr> &sources, Pxa::DPreset *preset,
                                       int inputIndex)
    : CurveCalculatorBase(FullCurveId::Sum, 0, inputIndex, nullptr)
    , m_sources(sources)
    , m_preset(preset)
{
    clearResult();
    for (const CurveCalculatorPtr &source : sources)
        addDependency(source);
}

void SumCurveCalculator::clearResult()
{
    m_record = Pxa::SampledResponse();
    m_record.grid = Pxa::FrequencyGrid::standard();
}

void SumCurveCalculator::compute()
{
    m_record = responseOnGrid(nyquistFrequencyGrid(Pxa::sampleRateOf(m_preset)));
    notifyCompleted();
}

Pxa::SampledResponse SumCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse out;
    out.grid = grid;
    out.values.zeros(grid.pointCount);
    const QVector<double> frequencies = gridFrequencies(grid);
    for (const CurveCalculatorPtr &source : m_sources) {
        const Pxa::SampledResponse s = source->spectrum();
        const arma::uword size = s.values.n_elem;
        if (size == 0)
            continue;
        const float tau = float(s.grid.delayMs / 1000.0);
        const float df = float(s.grid.angularStep * 0.5 / M_PI);
        for (int i = 0; i < frequencies.size(); ++i) {
            const float f = float(frequencies[i]);
            const float x = f / df;
            if (!(x > 0.0f && x < float(size)))
                continue;
            const arma::uword u = arma::uword(x);
            const float w = x - float(u);
            const arma::uword next = u + 1 < size ? u + 1 : u;
            const std::complex<float> v = s.values[u] * (1.0f - w) + s.values[next] * w;
            const float a = float(2.0 * M_PI * tau * f);
            out.values[i] += v * std::polar(1.0f, a);
        }
    }
    return out;
}

} // namespace Pxl
