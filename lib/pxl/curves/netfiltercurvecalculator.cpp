/*
 * Multiplies the source's response by the filters, gain and polarity on the way from one input to
 * one output. compute() does this at the source's curve points and keeps the result, while
 * responseOnGrid() does it on the caller's grid and keeps nothing. Both take their nodes from
 * pathItems(), so the two results cover the same filters.
 */
#include "pxl/curves/netfiltercurvecalculator.h"

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/curvefunctions.h"

#include <stdexcept>

namespace Pxl {

NetFilterCurveCalculator::NetFilterCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset,
                                                   const Pxa::TIAddr &outputAddress, const Pxa::TIAddr &inputAddress)
    : CurveCalculatorBase(FullCurveId::NetFilter, 1, lastIndexOf(outputAddress), preset)
    , m_source(source)
    , m_preset(preset)
    , m_outputAddress(outputAddress)
    , m_inputAddress(inputAddress)
{
    watchedAddresses.append(outputAddress);
    watchedAddresses.append(inputAddress);
    addDependency(source);
}

// Collected anew for each use, because the list holds plain pointers into the preset's tree.
QList<Pxa::TreeItem *> NetFilterCurveCalculator::pathItems(const Pxa::TreeItem *output,
                                                           const Pxa::TreeItem *input) const
{
    return output->children(QStringLiteral("filter")) + output->children(QStringLiteral("eq"))
           + input->children(QStringLiteral("eq"));
}

void NetFilterCurveCalculator::compute()
{
    const Pxa::TreeItem *output = m_preset->item(m_outputAddress);
    const Pxa::TreeItem *input = m_preset->item(m_inputAddress);
    CurvePoints points = m_source->curve();
    applyFilterNodes(points.response, points.frequencies, pathItems(output, input), Pxa::sampleRateOf(m_preset));
    // Gain and polarity come from the output alone; the input adds just its EQ.
    applyGainAndPolarity(points.response, output);
    m_points = points;
    notifyCompleted();
}

Pxa::SampledResponse NetFilterCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse record = m_source->responseOnGrid(grid);
    const Pxa::TreeItem *output = m_preset->findItem(m_outputAddress);
    const Pxa::TreeItem *input = m_preset->findItem(m_inputAddress);
    if (!output || !input)
        return Pxa::SampledResponse();
    // An exception may come after some filters have been applied, so the half-filtered record is
    // dropped for an empty one.
    try {
        applyFilterNodes(record.values, gridFrequencies(grid), pathItems(output, input), Pxa::sampleRateOf(m_preset));
        applyGainAndPolarity(record.values, output);
    } catch (const std::exception &) {
        return Pxa::SampledResponse();
    }
    return record;
}

} // namespace Pxl
