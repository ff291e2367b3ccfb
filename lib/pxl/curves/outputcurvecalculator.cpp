#include "pxl/curves/outputcurvecalculator.h"

#include "pxa/core/exception.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/curvefunctions.h"

#include <cmath>
#include <stdexcept>

namespace Pxl {

OutputCurveCalculator::OutputCurveCalculator(const CurveCalculatorPtr &source, const CurveCalculatorPtr &fir,
                                             Pxa::DPreset *preset, const Pxa::TIAddr &outputAddress)
    : CurveCalculatorBase(FullCurveId::Net, 1, lastIndexOf(outputAddress), preset)
    , m_source(source)
    , m_fir(fir)
    , m_preset(preset)
    , m_outputAddress(outputAddress)
{
    watchedAddresses.append(outputAddress);
    addDependency(source);
    addDependency(fir);
}

void OutputCurveCalculator::compute()
{
    Pxa::SampledResponse record = m_source->spectrum();
    applyOutputChain(record);
    m_record = record;
    notifyCompleted();
}

Pxa::SampledResponse OutputCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse record = m_source->responseOnGrid(grid);
    try {
        applyOutputChain(record);
    } catch (const std::exception &) {
        return Pxa::SampledResponse();
    }
    return record;
}

void OutputCurveCalculator::applyOutputChain(Pxa::SampledResponse &record) const
{
    const Pxa::TreeItem *node = m_preset->findItem(m_outputAddress);
    if (!node)
        throw std::runtime_error("the output does not exist");
    const double fs = Pxa::sampleRateOf(m_preset);
    const QList<Pxa::TreeItem *> filters = node->children(QStringLiteral("filter"));
    const QVector<double> frequencies = gridFrequencies(record.grid);
    const int n = std::min<int>(int(record.values.n_elem), frequencies.size());

    if (node->hasChild(QStringLiteral("mute")) && node->childValue(QStringLiteral("mute")).toBool()) {
        record.values.zeros();
    } else {
        const Pxa::FirFilter *fir = m_fir->firFilter();
        if (!fir)
            throw std::runtime_error("the output's FIR filter is missing");
        const double firNyquist = fir->grid().sampleRate * 0.5;
        int cut = 0;
        while (cut < n && frequencies[cut] <= firNyquist)
            ++cut;
        applyFilterNodes(record.values, frequencies, filters, fs, cut);
        const double ratio = record.grid.angularStep / fir->grid().angularStep;
        const double r = std::round(ratio);
        const bool aligned = std::abs(ratio - r) * 1e12 <= std::min(std::abs(r), std::abs(ratio));
        for (int k = 0; k < cut; ++k) {
            const double omega = 2.0 * M_PI * frequencies[k];
            record.values[k] *= std::complex<float>(aligned ? fir->response(omega) : fir->responseAt(omega));
        }
        applyChannelDelayGainPolarity(record.values, frequencies, node, fs, cut);
    }
    if (node->hasChild(QStringLiteral("is-eq-pre-fir")) && !node->childValue(QStringLiteral("is-eq-pre-fir")).toBool())
        applyFilterNodes(record.values, frequencies, node->children(QStringLiteral("eq")), fs);
}

bool OutputCurveCalculator::isRelevantChange(const Pxa::TIAddr &changedAddress) const
{
    return !changedAddress.containsTag(QStringLiteral("speaker-channel-meta"));
}

} // namespace Pxl
