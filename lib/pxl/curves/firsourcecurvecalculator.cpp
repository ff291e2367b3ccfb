/*
 * Works out the response at the FIR input from the source's spectrum, the EQ placed before the FIR
 * and a level factor. compute publishes it as a DeferredSpectrum, whose values wait until somebody
 * reads them, and also fills a curve if display frequencies were given. responseOnGrid repeats the
 * same steps directly for a requested grid.
 */
#include "pxl/curves/firsourcecurvecalculator.h"

#include "pxa/dsp/spectrumhelpers.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/tiba.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/db/measurementlistmodel.h"

namespace Pxl {

// Without frequencies compute makes no curve and does not force the source's values to be worked
// out.
FirSourceCurveCalculator::FirSourceCurveCalculator(const CurveCalculatorPtr &source, Pxa::DPreset *preset,
                                                   const Pxa::TIAddr &channelAddress,
                                                   MeasurementListModel *measurements)
    : FirSourceCurveCalculator(source, QVector<double>(), preset, channelAddress, measurements)
{
}

FirSourceCurveCalculator::FirSourceCurveCalculator(const CurveCalculatorPtr &source,
                                                   const QVector<double> &frequencies, Pxa::DPreset *preset,
                                                   const Pxa::TIAddr &channelAddress,
                                                   MeasurementListModel *measurements)
    : CurveCalculatorBase(FullCurveId::PreFir, 1, lastIndexOf(channelAddress), preset)
    , m_source(source)
    , m_frequencies(frequencies)
    , m_preset(preset)
    , m_channelAddress(channelAddress)
{
    // Makes m_record a valid, empty spectrum before the first computation.
    clearResult();
    watchedAddresses.append(channelAddress);
    addDependency(source);
    if (measurements)
        connect(measurements, &MeasurementListModel::measurementVoltageChanged, this,
                &FirSourceCurveCalculator::onMeasurementVoltageChanged);
}

void FirSourceCurveCalculator::clearResult()
{
    m_record = std::make_shared<const DeferredSpectrum>(Pxa::SampledResponse());
    m_curve = CurvePoints();
}

void FirSourceCurveCalculator::compute()
{
    const DeferredSpectrumPtr measured = m_source->deferredSpectrum();
    const FilterList eq = preFirEqFilters();
    const double k = measurementScale();
    const double fs = Pxa::sampleRateOf(m_preset);
    // May run much later and on a pool thread, so it holds copies of the filters and numbers and
    // does not touch the preset or this object. The shared pointer keeps the source's spectrum
    // alive until then.
    m_record = std::make_shared<const DeferredSpectrum>(measured->grid(), [measured, eq, k, fs]() {
        Pxa::SampledResponse record = measured->record();
        applyFilters(record.values, gridFrequencies(record.grid), eq, fs);
        record.values *= float(k);
        return record;
    });

    m_curve = CurvePoints();
    if (!m_frequencies.isEmpty()) {
        // A DeferredSpectrum keeps its values once computed, so the same pointer means the same
        // measurement. An EQ or gain edit then reuses the sampled values and repeats just the
        // filters and the scaling.
        if (m_measuredOf != measured) {
            m_measuredAtFrequencies = spectrumAtFrequencies(measured->record(), m_frequencies);
            m_measuredOf = measured;
        }
        m_curve.frequencies = m_frequencies;
        m_curve.response = m_measuredAtFrequencies;
        applyFilters(m_curve.response, m_frequencies, eq, fs);
        for (std::complex<double> &v : m_curve.response)
            v *= k;
    }
    notifyCompleted();
}

// Reads the EQ and the scale from the preset at the time of the call, not from the last
// computation.
Pxa::SampledResponse FirSourceCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    const Pxa::SampledResponse source = m_source->spectrum();
    Pxa::SampledResponse record;
    record.grid = grid;
    record.values = arma::conv_to<arma::cx_fvec>::from(Pxa::nearestResample(source.values, source.grid, grid));
    applyFilters(record.values, gridFrequencies(record.grid), preFirEqFilters(), Pxa::sampleRateOf(m_preset));
    record.values *= float(measurementScale());
    return record;
}

FilterList FirSourceCurveCalculator::preFirEqFilters() const
{
    if (!m_preset)
        return FilterList();
    const Pxa::TIAddr flagAddress = m_channelAddress.child(QStringLiteral("is-eq-pre-fir"));
    // A channel without the flag counts as having its EQ before the FIR.
    const bool preFir = m_preset->exists(flagAddress) ? m_preset->value(flagAddress).toBool() : true;
    if (!preFir)
        return FilterList();
    const QList<Pxa::TreeItem *> items =
        m_preset->itemsMatching(Pxa::TIBA{Pxa::TIAddr{m_channelAddress, "eq", Pxa::AnyIndex}});
    return activeFilterNodes(items, Pxa::sampleRateOf(m_preset));
}

// Combines the external gain with the drive voltage of the channel's measurement; id 0 leaves the
// gain alone. A gain factor of 2 and a measurement at 2 V give 0.7746 / 2 * 2 = 0.7746.
double FirSourceCurveCalculator::measurementScale() const
{
    if (!m_preset)
        return 1.0;
    double k = Pxa::dbToGain(amplifierExternalGain(*m_preset, m_channelAddress));
    const int m = m_preset->value(m_channelAddress.child(QStringLiteral("measurement-id"))).toInt();
    if (m != 0) {
        const double volts = m_preset->value(Pxa::TIAddr{"context", "measurement-voltage", m}).toDouble();
        // A measurement without a known drive voltage keeps the gain alone
        // rather than turning the curve into infinities.
        if (volts > 0.0)
            k = 0.7746 / volts * k;
    }
    return k;
}

// Excludes one branch and accepts the rest, so new settings below the channel trigger a
// computation by default.
bool FirSourceCurveCalculator::isRelevantChange(const Pxa::TIAddr &changedAddress) const
{
    return !changedAddress.containsTag(QStringLiteral("speaker-channel-meta"));
}

// The voltage passed along is ignored: measurementScale reads it from the preset, which must hold
// the new value when the computation runs.
void FirSourceCurveCalculator::onMeasurementVoltageChanged(int id, double)
{
    if (m_preset && id == m_preset->value(m_channelAddress.child(QStringLiteral("measurement-id"))).toInt())
        relevantChange();
}

} // namespace Pxl
