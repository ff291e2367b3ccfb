/*
 * Turns the measurement an output names into a spectrum whose grid carries the travel time of the
 * sound to the microphone. It has no source calculator: two watched preset values and the
 * measurement list feed it, and each run publishes a new shared record.
 */
#include "pxl/curves/measurementcurvecalculator.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/db/measurementlistmodel.h"

namespace Pxl {

MeasurementCurveCalculator::MeasurementCurveCalculator(const MeasurementListModel *provider, Pxa::DPreset *preset,
                                                       const Pxa::TIAddr &measurementIdAddress,
                                                       const Pxa::TIAddr &distanceAddress)
    : CurveCalculatorBase(FullCurveId::Measurement, 1, lastIndexOf(measurementIdAddress.parent()), preset)
    , m_provider(provider)
    , m_preset(preset)
    , m_idAddress(measurementIdAddress)
    , m_distanceAddress(distanceAddress)
{
    // spectrum() dereferences m_record, so it has to point to an empty record before the first
    // compute().
    clearResult();
    watchedAddresses.append(measurementIdAddress);
    watchedAddresses.append(distanceAddress);
}

void MeasurementCurveCalculator::compute()
{
    const int id = m_preset->item(m_idAddress)->value().toInt();
    Pxa::SampledResponse record = m_provider ? m_provider->measurement(id) : Pxa::SampledResponse();
    if (id != 0) {
        const double distance = m_preset->item(m_distanceAddress)->value().toDouble();
        const double tau = distance / SpeedOfSound20C;
        Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::withPoints(record.grid.sampleRate, record.grid.pointCount);
        // At a distance of 1 m, tau is 1 / 343.2146 s and the delay about 2.914 ms; the values
        // themselves stay as measured.
        grid.delayMs = tau * 1000.0;
        record.grid = grid;
    }
    m_record = std::make_shared<const DeferredSpectrum>(record);
    notifyCompleted();
}

void MeasurementCurveCalculator::clearResult()
{
    m_record = std::make_shared<const DeferredSpectrum>(Pxa::SampledResponse());
}

} // namespace Pxl
