/*
 * Adds the complex spectra of several source calculators into one response, with each source's
 * propagation delay turned out first. compute() gathers the sources' deferred spectra, puts the
 * sum on the Nyquist grid behind a new deferred record, and works out the curve at the fixed
 * frequencies at once. The record and responseOnGrid() share sumOnGrid(), which interpolates the
 * sources onto the wanted grid.
 */
#include "pxl/curves/sumcurvecalculator.h"

#include "pxa/presetfilters/treefilters.h"
#include "pxl/curves/curvefunctions.h"

#include <map>
#include <vector>

namespace Pxl {

// Without frequencies compute() leaves the curve empty and offers the spectrum alone.
SumCurveCalculator::SumCurveCalculator(const QList<CurveCalculatorPtr> &sources, Pxa::DPreset *preset,
                                       int inputIndex)
    : SumCurveCalculator(sources, QVector<double>(), preset, inputIndex)
{
}

SumCurveCalculator::SumCurveCalculator(const QList<CurveCalculatorPtr> &sources, const QVector<double> &frequencies,
                                       Pxa::DPreset *preset, int inputIndex)
    : CurveCalculatorBase(FullCurveId::Sum, 0, inputIndex, nullptr)
    , m_sources(sources)
    , m_frequencies(frequencies)
    , m_preset(preset)
{
    // spectrum() dereferences m_record unchecked, so a record must exist before the first
    // compute().
    clearResult();
    for (const CurveCalculatorPtr &source : sources)
        addDependency(source);
}

void SumCurveCalculator::clearResult()
{
    Pxa::SampledResponse empty;
    empty.grid = Pxa::FrequencyGrid::standard();
    m_record = std::make_shared<const DeferredSpectrum>(empty);
    m_curve = CurvePoints();
}

void SumCurveCalculator::compute()
{
    QList<DeferredSpectrumPtr> spectra;
    for (const CurveCalculatorPtr &source : qAsConst(m_sources))
        spectra.append(source->deferredSpectrum());
    const Pxa::FrequencyGrid grid = nyquistFrequencyGrid(Pxa::sampleRateOf(m_preset));
    // The lambda holds the spectra and the grid by value and touches no member, so a late
    // evaluation still sums the spectra gathered by this run.
    m_record = std::make_shared<const DeferredSpectrum>(grid, [spectra, grid]() { return sumOnGrid(spectra, grid); });

    m_curve = CurvePoints();
    if (!m_frequencies.isEmpty()) {
        QVector<std::complex<double>> out(m_frequencies.size(), std::complex<double>(0.0, 0.0));
        for (int s = 0; s < m_sources.size(); ++s) {
            const CurvePoints in = m_sources.at(s)->curve();
            // A source curve at exactly these frequencies is used as it is; otherwise the source's
            // spectrum has to be read here, which gives up its deferral.
            const QVector<std::complex<double>> values =
                in.frequencies == m_frequencies && in.response.size() == m_frequencies.size()
                    ? in.response
                    : spectrumAtFrequencies(spectra.at(s)->record(), m_frequencies);
            // The propagation delay of the source's spectrum is taken out: exp(+j 2 pi f tau).
            const auto turn = delayPhasors(m_frequencies, -spectra.at(s)->grid().delayMs / 1000.0);
            const std::complex<double> *v = values.constData();
            const std::complex<double> *t = turn->data();
            std::complex<double> *o = out.data();
            for (int k = 0; k < out.size(); ++k)
                o[k] += v[k] * t[k];
        }
        m_curve.frequencies = m_frequencies;
        m_curve.response = out;
    }
    // Comes last, so that whoever is told finds both the record and the curve in place.
    notifyCompleted();
}

// Starts from the sources and not from m_record, so the values are interpolated once and not
// twice.
Pxa::SampledResponse SumCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    QList<DeferredSpectrumPtr> spectra;
    for (const CurveCalculatorPtr &source : m_sources)
        spectra.append(source->deferredSpectrum());
    return sumOnGrid(spectra, grid);
}

Pxa::SampledResponse SumCurveCalculator::sumOnGrid(const QList<DeferredSpectrumPtr> &sources,
                                                   const Pxa::FrequencyGrid &grid)
{
    Pxa::SampledResponse out;
    out.grid = grid;
    out.values.zeros(grid.pointCount);
    const QVector<double> frequencies = gridFrequencies(grid);
    // The outputs of one input mostly share their propagation delay: the
    // turn of each delay is worked out once.
    std::map<float, std::vector<std::complex<float>>> turns;
    for (const DeferredSpectrumPtr &source : sources) {
        const Pxa::SampledResponse &s = source->record();
        const arma::uword size = s.values.n_elem;
        if (size == 0)
            continue;
        const float tau = float(s.grid.delayMs / 1000.0);
        const float df = float(s.grid.angularStep * 0.5 / M_PI);
        // An empty vector marks a delay met for the first time. For 1 ms at 250 Hz the angle is 2
        // pi * 0.001 * 250 = pi / 2, a factor of +j.
        std::vector<std::complex<float>> &turn = turns[tau];
        if (turn.empty()) {
            turn.resize(size_t(frequencies.size()));
            for (int i = 0; i < frequencies.size(); ++i)
                turn[size_t(i)] = std::polar(1.0f, float(2.0 * M_PI * tau * float(frequencies[i])));
        }
        for (int i = 0; i < frequencies.size(); ++i) {
            const float f = float(frequencies[i]);
            const float x = f / df;
            // Points at 0 Hz or beyond the source's last bin get nothing from it. The negated test
            // also drops a NaN, as from 0 / 0.
            if (!(x > 0.0f && x < float(size)))
                continue;
            // Linear interpolation between bins: with 2 Hz bins, 5 Hz gives x = 2.5, so bins 2 and
            // 3 count half each. Past the last bin's centre next equals u, and that bin's value is
            // held.
            const arma::uword u = arma::uword(x);
            const float w = x - float(u);
            const arma::uword next = u + 1 < size ? u + 1 : u;
            const std::complex<float> v = s.values[u] * (1.0f - w) + s.values[next] * w;
            out.values[i] += v * turn[size_t(i)];
        }
    }
    return out;
}

} // namespace Pxl
