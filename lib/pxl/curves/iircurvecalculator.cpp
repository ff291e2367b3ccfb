/*
 * Computes the response of a channel's own filter nodes straight from the preset, with no source
 * calculator to wait for. compute() stores it at the plot frequencies, while responseOnGrid()
 * works it out anew on the caller's grid from the preset's present values. The mode becomes the
 * type of the id, and that type picks the nodes in both.
 */
#include "pxl/curves/iircurvecalculator.h"

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxl/curves/curvefunctions.h"

namespace Pxl {

IirCurveCalculator::IirCurveCalculator(const QVector<double> &frequencies, Pxa::DPreset *preset,
                                       const Pxa::TIAddr &channelAddress, int mode)
    : CurveCalculatorBase(mode, sideOf(channelAddress), lastIndexOf(channelAddress), preset)
    , m_frequencies(frequencies)
    , m_preset(preset)
    , m_channelAddress(channelAddress)
{
    watchedAddresses.append(channelAddress);
}

void IirCurveCalculator::compute()
{
    CurvePoints points;
    points.frequencies = m_frequencies;
    points.response = iirNodesResponse(m_frequencies, m_preset->item(m_channelAddress), id().type(),
                                       Pxa::sampleRateOf(m_preset));
    m_points = points;
    notifyCompleted();
}

Pxa::SampledResponse IirCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse out;
    out.grid = grid;
    // A channel that is gone gives a record with its grid set but no values.
    const Pxa::TreeItem *node = m_preset->findItem(m_channelAddress);
    if (!node)
        return out;
    out.values = iirNodesResponseF(gridFrequencies(grid), node, id().type(), Pxa::sampleRateOf(m_preset));
    return out;
}

} // namespace Pxl
