/*
 * Computes a channel's crossover curve by applying the channel's filter items from the preset to
 * the points of a source calculator's curve. The constructor registers the channel address and the
 * source with the base class, whose state machine decides when compute runs. The computation
 * finishes within that call.
 */
#include "pxl/curves/crossovercurvecalculator.h"

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/curvefunctions.h"

namespace Pxl {

CrossoverCurveCalculator::CrossoverCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset,
                                                   const Pxa::TIAddr &channelAddress)
    : CurveCalculatorBase(FullCurveId::Crossover, 1, lastIndexOf(channelAddress), preset)
    , m_source(source)
    , m_preset(preset)
    , m_channelAddress(channelAddress)
{
    watchedAddresses.append(channelAddress);
    addDependency(source);
}

void CrossoverCurveCalculator::compute()
{
    const QList<Pxa::TreeItem *> items =
        m_preset->itemsMatching(Pxa::TIBA{Pxa::TIAddr{m_channelAddress, "filter", Pxa::AnyIndex}});
    CurvePoints points = m_source->curve();
    applyFilterNodes(points.response, points.frequencies, items, Pxa::sampleRateOf(m_preset));
    m_points = points;
    notifyCompleted();
}

bool CrossoverCurveCalculator::isRelevantChange(const Pxa::TIAddr &changedAddress) const
{
    // Changes below this tag leave the result valid; other changes below the channel address
    // invalidate it.
    return !changedAddress.containsTag(QStringLiteral("speaker-channel-meta"));
}

} // namespace Pxl
