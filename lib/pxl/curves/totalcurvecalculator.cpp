#include "pxl/curves/totalcurvecalculator.h"

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/curvefunctions.h"

namespace Pxl {

TotalCurveCalculator::TotalCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset,
                                           const Pxa::TIAddr &inputAddress)
    : CurveCalculatorBase(FullCurveId::Net, 0, lastIndexOf(inputAddress), preset)
    , m_source(source)
    , m_preset(preset)
    , m_inputAddress(inputAddress)
{
    watchedAddresses.append(inputAddress);
    addDependency(source);
}

void TotalCurveCalculator::compute()
{
    Pxa::SampledResponse record = m_source->spectrum();
    applyInputChain(record);
    m_record = record;
    notifyCompleted();
}

Pxa::SampledResponse TotalCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse record = m_source->responseOnGrid(grid);
    if (!m_preset->findItem(m_inputAddress))
        return Pxa::SampledResponse();
    applyInputChain(record);
    return record;
}

void TotalCurveCalculator::applyInputChain(Pxa::SampledResponse &record) const
{
    const Pxa::TreeItem *input = m_preset->item(m_inputAddress);
    const double fs = Pxa::sampleRateOf(m_preset);
    const QVector<double> frequencies = gridFrequencies(record.grid);
    applyFilterNodes(record.values, frequencies, input->children(QStringLiteral("eq")), fs);
    applyChannelDelayGainPolarity(record.values, frequencies, input, fs);
}

} // namespace Pxl
