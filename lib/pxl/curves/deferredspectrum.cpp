#include "pxl/curves/deferredspectrum.h"

#include "pxl/core/logcategories.h"

#include <exception>

namespace Pxl {

DeferredSpectrum::DeferredSpectrum(const Pxa::FrequencyGrid &grid, Make make) : m_grid(grid), m_make(std::move(make))
{
}

DeferredSpectrum::DeferredSpectrum(const Pxa::SampledResponse &record) : m_grid(record.grid), m_record(record)
{
    std::call_once(m_once, []() {});
    m_evaluated.store(true);
}

const Pxa::SampledResponse &DeferredSpectrum::record() const
{
    std::call_once(m_once, [this]() {
        // Readers are plots and exports in event-loop handlers: a failure
        // gives the empty spectrum on the grid rather than an exception.
        try {
            m_record = m_make();
        } catch (const std::exception &e) {
            qCWarning(lcCurves).noquote() << "A spectrum could not be worked out:" << e.what();
            m_record = Pxa::SampledResponse();
        }
        m_record.grid = m_grid;
        // The inputs are no longer needed once the values are there.
        m_make = Make();
        m_evaluated.store(true);
    });
    return m_record;
}

bool DeferredSpectrum::isEvaluated() const
{
    return m_evaluated.load();
}

} // namespace Pxl
