#include "pxl/curves/firsourcecurvecalculator.h"

#include "pxa/dsp/spectrumhelpers.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/tiba.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/db/measurementlistmodel.h"

namespace Pxl {

FirSourceCurveCalculator::FirSourceCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset,
                                                   const Pxa::TIAddr &channelAddress,
                                                   MeasurementListModel *measurements)
    : CurveCalculatorBase(FullCurveId::PreFir, 1, lastIndexOf(channelAddress), preset)
    , m_source(source)
    , m_preset(preset)
    , m_channelAddress(channelAddress)
{
    watchedAddresses.append(channelAddress);
    addDependency(source);
    if (measurements)
        connect(measurements, &MeasurementListModel::measurementVoltageChanged, this,
                &FirSourceCurveCalculator::onMeasurementVoltageChanged);
}

void FirSourceCurveCalculator::compute()
{
    Pxa::SampledResponse record = m_source->spectrum();
    applyPreFirEq(record);
    applyMeasurementScale(record);
    m_record = record;
    notifyCompleted();
}

Pxa::SampledResponse FirSourceCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    const Pxa::SampledResponse source = m_source->spectrum();
    Pxa::SampledResponse record;
    record.grid = grid;
    record.values = arma::conv_to<arma::cx_fvec>::from(Pxa::nearestResample(source.values, source.grid, grid));
    applyPreFirEq(record);
    applyMeasurementScale(record);
    return record;
}

void FirSourceCurveCalculator::applyPreFirEq(Pxa::SampledResponse &record) const
{
    if (!m_preset)
        return;
    const Pxa::TIAddr flagAddress = m_channelAddress.child(QStringLiteral("is-eq-pre-fir"));
    const bool preFir = m_preset->exists(flagAddress) ? m_preset->value(flagAddress).toBool() : true;
    if (!preFir)
        return;
    const QList<Pxa::TreeItem *> items =
        m_preset->itemsMatching(Pxa::TIBA{Pxa::TIAddr{m_channelAddress, "eq", Pxa::AnyIndex}});
    applyFilterNodes(record.values, gridFrequencies(record.grid), items, Pxa::sampleRateOf(m_preset));
}

void FirSourceCurveCalculator::applyMeasurementScale(Pxa::SampledResponse &record) const
{
    if (!m_preset)
        return;
    double k = Pxa::dbToGain(amplifierExternalGain(*m_preset, m_channelAddress));
    const int m = m_preset->value(m_channelAddress.child(QStringLiteral("measurement-id"))).toInt();
    if (m != 0) {
        const double volts = m_preset->value(Pxa::TIAddr{"context", "measurement-voltage", m}).toDouble();
        // A measurement without a known drive voltage keeps the gain alone
        // rather than turning the curve into infinities.
        if (volts > 0.0)
            k = 0.7746 / volts * k;
    }
    record.values *= float(k);
}

bool FirSourceCurveCalculator::isRelevantChange(const Pxa::TIAddr &changedAddress) const
{
    return !changedAddress.containsTag(QStringLiteral("speaker-channel-meta"));
}

void FirSourceCurveCalculator::onMeasurementVoltageChanged(int id, double)
{
    if (m_preset && id == m_preset->value(m_channelAddress.child(QStringLiteral("measurement-id"))).toInt())
        relevantChange();
}

} // namespace Pxl
