#pragma once

#include "pxa/dsp/frequencygrid.h"
#include "pxa/dsp/sampledresponse.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Pxl {

// A calculator's spectrum as fixed by one computation: its grid is known at
// once, its values are worked out from plain copies of that computation's
// inputs the first time somebody reads them, and kept. A later computation
// makes a new one, so a reader always sees the values of one computation.
class DeferredSpectrum
{
public:
    using Make = std::function<Pxa::SampledResponse()>;

    // make must return values on grid and touch nothing but what it holds.
    DeferredSpectrum(const Pxa::FrequencyGrid &grid, Make make);
    // A spectrum whose values are already there.
    explicit DeferredSpectrum(const Pxa::SampledResponse &record);

    const Pxa::FrequencyGrid &grid() const { return m_grid; }
    // The values, computed on the first call (from any thread, once).
    const Pxa::SampledResponse &record() const;
    bool isEvaluated() const;

private:
    Pxa::FrequencyGrid m_grid;
    mutable Make m_make;
    mutable Pxa::SampledResponse m_record;
    mutable std::once_flag m_once;
    mutable std::atomic<bool> m_evaluated{false};
};

using DeferredSpectrumPtr = std::shared_ptr<const DeferredSpectrum>;

} // namespace Pxl
