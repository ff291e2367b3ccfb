/*
 * Runs a source calculator's result through the EQ, delay, gain and polarity that the preset holds
 * for one input. compute() reads these settings once into a Chain and passes chainOnto() one
 * function for the spectrum record and one for the curve values. responseOnGrid() reads the
 * settings afresh and applies them to the source's response on the caller's grid.
 */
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
    // The result rests on two things, the input's settings and the source, and both are registered
    // here.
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
    // The record function owns a copy of the chain because it may run after compute() has
    // returned. The curve function only refers to the local chain and must not be kept beyond this
    // call.
    ChainedResult result = chainOnto(
        *m_source, m_frequencies, [chain](Pxa::SampledResponse &record) { applyChain(record, chain); },
        [this, &chain](QVector<std::complex<double>> &values) {
            applyFilters(values, m_frequencies, chain.eq, chain.sampleRate);
            applyDelayGainPolarity(values, m_frequencies, chain.dgp);
        });
    m_record = std::move(result.record);
    m_curve = std::move(result.curve);
    notifyCompleted();
}

Pxa::SampledResponse TotalCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse record = m_source->responseOnGrid(grid);
    // readChain() dereferences the input's item, so a missing input is answered with an empty
    // response before it is called.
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
    // Taking the frequencies from the record's own grid lets the same steps serve the deferred
    // spectrum and a caller's grid.
    const QVector<double> frequencies = gridFrequencies(record.grid);
    applyFilters(record.values, frequencies, chain.eq, chain.sampleRate);
    applyDelayGainPolarity(record.values, frequencies, chain.dgp);
}

} // namespace Pxl
