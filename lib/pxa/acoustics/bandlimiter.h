#pragma once

#include "pxa/dsp/filter.h"
#include "pxa/dsp/frequencygrid.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Pxa {

// One limiter of a DSP output: its limit as a squared peak voltage and the
// filter that weights the limiter's band.
struct BandLimiter
{
    // The band filter's power (squared magnitude) at the points of a grid,
    // computed at the first ask and kept for the next asks of the same filter
    // on a grid of the same points: the limiting levels of a build ask for
    // every limiter on every path through it. Another filter (another object
    // assigned to bandFilter) or a grid of other points computes it again;
    // filters are read-only once built (Filter), so a limiter whose band
    // changes is given another filter. Asks may come from several threads at
    // once; a copy of the limiter copies what is kept.
    class KeptPower
    {
    public:
        KeptPower() = default;
        KeptPower(const KeptPower &other);
        KeptPower &operator=(const KeptPower &other);

        std::shared_ptr<const std::vector<float>> of(const FilterPtr &filter, const FrequencyGrid &grid) const;
        // How many times a power was computed (not taken from what is kept).
        int computations() const;

    private:
        mutable std::mutex m_mutex;
        // The filter is held while its power is kept, so that no other
        // filter takes its address meanwhile.
        mutable FilterPtr m_filter;
        mutable std::uint32_t m_points = 0;
        mutable double m_step = 0.0;
        mutable std::shared_ptr<const std::vector<float>> m_power;
        mutable int m_computations = 0;
    };

    bool active = false;
    double thresholdV2 = 0.0;
    FilterPtr bandFilter;
    KeptPower keptPower{};

    // The band filter's power at the grid's points (see KeptPower).
    std::shared_ptr<const std::vector<float>> bandPowerOn(const FrequencyGrid &grid) const
    {
        return keptPower.of(bandFilter, grid);
    }
};

} // namespace Pxa
