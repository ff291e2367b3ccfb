/*
 * Carries the response at the FIR input through the rest of an output's processing. readChain()
 * first gathers the settings and the FIR into a Chain, which is then applied in two ways:
 * applyChain() works on a grid record, applyChainAtFrequencies() on the plot points. compute()
 * hands both to chainOnto() and keeps the resulting record and curve, while responseOnGrid() reads
 * a new Chain and stores nothing. A muted output needs no FIR and gives zeros.
 */
#include "pxl/curves/outputcurvecalculator.h"

#include "pxa/core/exception.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"

#include <cmath>
#include <stdexcept>

namespace Pxl {

OutputCurveCalculator::OutputCurveCalculator(const CurveCalculatorPtr &source, const CurveCalculatorPtr &fir,
                                             Pxa::DPreset *preset, const Pxa::TIAddr &outputAddress)
    : OutputCurveCalculator(source, fir, QVector<double>(), preset, outputAddress)
{
}

OutputCurveCalculator::OutputCurveCalculator(const CurveCalculatorPtr &source, const CurveCalculatorPtr &fir,
                                             const QVector<double> &frequencies, Pxa::DPreset *preset,
                                             const Pxa::TIAddr &outputAddress)
    : CurveCalculatorBase(FullCurveId::Net, 1, lastIndexOf(outputAddress), preset)
    , m_source(source)
    , m_fir(fir)
    , m_frequencies(frequencies)
    , m_preset(preset)
    , m_outputAddress(outputAddress)
{
    clearResult();
    watchedAddresses.append(outputAddress);
    addDependency(source);
    addDependency(fir);
}

// The record is made empty but not null, because spectrum() dereferences it. The kept FIR response
// may stay: it is tied to its filter object, not to this result.
void OutputCurveCalculator::clearResult()
{
    m_record = std::make_shared<const DeferredSpectrum>(Pxa::SampledResponse());
    m_curve = CurvePoints();
}

void OutputCurveCalculator::compute()
{
    const Chain chain = readChain();
    // The first function holds its own copy of the chain, since the spectrum is worked out only
    // when it is read, when this call's locals are gone. The copy also keeps the FIR alive until
    // then, and applyChain() is static so that no pointer to this calculator is needed.
    ChainedResult result = chainOnto(
        *m_source, m_frequencies, [chain](Pxa::SampledResponse &record) { applyChain(record, chain); },
        [this, &chain](QVector<std::complex<double>> &values) { applyChainAtFrequencies(values, chain); });
    m_record = std::move(result.record);
    m_curve = std::move(result.curve);
    notifyCompleted();
}

Pxa::SampledResponse OutputCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse record = m_source->responseOnGrid(grid);
    // readChain() throws when the output or its FIR is missing; the caller then gets an empty
    // record instead of the unprocessed source.
    try {
        applyChain(record, readChain());
    } catch (const std::exception &) {
        return Pxa::SampledResponse();
    }
    return record;
}

OutputCurveCalculator::Chain OutputCurveCalculator::readChain() const
{
    const Pxa::TreeItem *node = m_preset->findItem(m_outputAddress);
    if (!node)
        throw std::runtime_error("the output does not exist");
    Chain chain;
    chain.sampleRate = Pxa::sampleRateOf(m_preset);
    chain.muted = node->hasChild(QStringLiteral("mute")) && node->childValue(QStringLiteral("mute")).toBool();
    // The FIR is asked for only when the output sounds, so a muted output completes even without
    // one.
    if (!chain.muted) {
        chain.fir = m_fir->sharedFirFilter();
        if (!chain.fir)
            throw std::runtime_error("the output's FIR filter is missing");
        chain.filters = activeFilterNodes(node->children(QStringLiteral("filter")), chain.sampleRate);
        chain.dgp = channelDelayGainPolarity(node, chain.sampleRate);
    }
    // A missing flag counts as EQ before the FIR. The source has applied the EQ in that case, and
    // filling postFirEq too would apply it twice.
    if (node->hasChild(QStringLiteral("is-eq-pre-fir")) && !node->childValue(QStringLiteral("is-eq-pre-fir")).toBool())
        chain.postFirEq = activeFilterNodes(node->children(QStringLiteral("eq")), chain.sampleRate);
    return chain;
}

void OutputCurveCalculator::applyChain(Pxa::SampledResponse &record, const Chain &chain)
{
    const QVector<double> frequencies = gridFrequencies(record.grid);
    const int n = std::min<int>(int(record.values.n_elem), frequencies.size());

    if (chain.muted) {
        record.values.zeros();
    } else {
        const Pxa::FirFilter *fir = chain.fir.get();
        const double firNyquist = fir->grid().sampleRate * 0.5;
        // The cut is the number of leading points up to half the FIR's sample rate, which relies
        // on rising frequencies. With a FIR at 48000 Hz, the points 23990, 24000 and 24010 give a
        // cut of 2.
        int cut = 0;
        while (cut < n && frequencies[cut] <= firNyquist)
            ++cut;
        applyFilters(record.values, frequencies, chain.filters, chain.sampleRate, cut);
        // When the record's step is a whole multiple of the FIR's, its points fall on FIR points
        // and response() can be used directly. A ratio of 2 is aligned; 1.5 rounds to 2 and misses
        // by 0.5, far over the relative tolerance of 1e-12, so responseAt() is used. A ratio below
        // 0.5 rounds to 0 and is not aligned either.
        const double ratio = record.grid.angularStep / fir->grid().angularStep;
        const double r = std::round(ratio);
        const bool aligned = std::abs(ratio - r) * 1e12 <= std::min(std::abs(r), std::abs(ratio));
        for (int k = 0; k < cut; ++k) {
            const double omega = 2.0 * M_PI * frequencies[k];
            record.values[k] *= std::complex<float>(aligned ? fir->response(omega) : fir->responseAt(omega));
        }
        applyDelayGainPolarity(record.values, frequencies, chain.dgp, cut);
    }
    applyFilters(record.values, frequencies, chain.postFirEq, chain.sampleRate);
}

void OutputCurveCalculator::applyChainAtFrequencies(QVector<std::complex<double>> &values, const Chain &chain)
{
    // The same chain as on the grid, at frequencies that are no grid's: the
    // FIR's response is interpolated there.
    const int n = std::min(values.size(), m_frequencies.size());
    if (chain.muted) {
        values.fill(std::complex<double>(0.0, 0.0));
    } else {
        const double firNyquist = chain.fir->grid().sampleRate * 0.5;
        int cut = 0;
        while (cut < n && m_frequencies[cut] <= firNyquist)
            ++cut;
        applyFilters(values, m_frequencies, chain.filters, chain.sampleRate, cut);
        // The kept values are reused while the filter is the same object and they reach the cut,
        // so an edit of a gain or delay does not evaluate the FIR again. Holding m_firOf as a
        // shared pointer also stops a new filter from getting the old one's address and passing
        // for it.
        if (m_firOf != chain.fir || m_firAtFrequencies.size() < cut) {
            // Only below the cut: beyond its grid's end the FIR has no response.
            m_firAtFrequencies.resize(cut);
            for (int k = 0; k < cut; ++k)
                m_firAtFrequencies[k] = chain.fir->responseAt(2.0 * M_PI * m_frequencies[k]);
            m_firOf = chain.fir;
        }
        for (int k = 0; k < cut; ++k)
            values[k] *= m_firAtFrequencies[k];
        applyDelayGainPolarity(values, m_frequencies, chain.dgp, cut);
    }
    applyFilters(values, m_frequencies, chain.postFirEq, chain.sampleRate);
}

// Edits below this tag do not touch what readChain() reads, so they must not invalidate the
// result.
bool OutputCurveCalculator::isRelevantChange(const Pxa::TIAddr &changedAddress) const
{
    return !changedAddress.containsTag(QStringLiteral("speaker-channel-meta"));
}

} // namespace Pxl
