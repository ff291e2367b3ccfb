#include "pxl/curves/totalcurvecalculator.h"

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"

namespace Pxl {

TotalCurveCalculator::TotalCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset,
                                           const Pxa::TIAddr &inputAddress)
    : TotalCurveCalculator(source, QVector<double>(), preset, inputAddress)
{
}

TotalCurveCalculator::TotalCurveCalculator(const CurveCalculatorPtr &source, const QVector<double> &frequencies,
                                           Pxa::DPreset *preset, const Pxa::TIAddr &inputAddress)
    : CurveCalculatorBase(FullCurveId::Net, 0, lastIndexOf(inputAddress), preset)
    , m_source(source)
    , m_frequencies(frequencies)
    , m_preset(preset)
    , m_inputAddress(inputAddress)
{
    clearResult();
    watchedAddresses.append(inputAddress);
    addDependency(source);
}

void TotalCurveCalculator::clearResult()
{
    m_record = std::make_shared<const DeferredSpectrum>(Pxa::SampledResponse());
    m_curve = CurvePoints();
}

void TotalCurveCalculator::compute()
{
    const Chain chain = readChain();
    const DeferredSpectrumPtr source = m_source->deferredSpectrum();
    m_record = std::make_shared<const DeferredSpectrum>(source->grid(), [source, chain]() {
        Pxa::SampledResponse record = source->record();
        applyChain(record, chain);
        return record;
    });

    m_curve = CurvePoints();
    if (!m_frequencies.isEmpty()) {
        const CurvePoints in = m_source->curve();
        m_curve.frequencies = m_frequencies;
        m_curve.response = in.frequencies == m_frequencies && in.response.size() == m_frequencies.size()
                               ? in.response
                               : spectrumAtFrequencies(source->record(), m_frequencies);
        applyFilters(m_curve.response, m_frequencies, chain.eq, chain.sampleRate);
        applyDelayGainPolarity(m_curve.response, m_frequencies, chain.dgp);
    }
    notifyCompleted();
}

Pxa::SampledResponse TotalCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse record = m_source->responseOnGrid(grid);
    if (!m_preset->findItem(m_inputAddress))
        return Pxa::SampledResponse();
    applyChain(record, readChain());
    return record;
}

TotalCurveCalculator::Chain TotalCurveCalculator::readChain() const
{
    const Pxa::TreeItem *input = m_preset->item(m_inputAddress);
    Chain chain;
    chain.sampleRate = Pxa::sampleRateOf(m_preset);
    chain.eq = activeFilterNodes(input->children(QStringLiteral("eq")), chain.sampleRate);
    chain.dgp = channelDelayGainPolarity(input, chain.sampleRate);
    return chain;
}

void TotalCurveCalculator::applyChain(Pxa::SampledResponse &record, const Chain &chain)
{
    const QVector<double> frequencies = gridFrequencies(record.grid);
    applyFilters(record.values, frequencies, chain.eq, chain.sampleRate);
    applyDelayGainPolarity(record.values, frequencies, chain.dgp);
}

} // namespace Pxl
