#pragma once

#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/parallelfilter.h"

#include <memory>
#include <vector>

namespace Pxa {

// A sum of gain/delay/phase filters: one channel's beam-steering processing
// at one frequency, one member per beam.
class MultiGainDelayPhaseFilter : public ParallelFilter
{
public:
    using Member = std::shared_ptr<GainDelayPhaseFilter>;

    explicit MultiGainDelayPhaseFilter(const FrequencyGrid &grid = FrequencyGrid::standard()) : ParallelFilter(grid) {}

    void addMember(Member member);
    const std::vector<Member> &members() const { return m_members; }

private:
    std::vector<Member> m_members;
};

using MultiGainDelayPhaseFilterPtr = std::shared_ptr<MultiGainDelayPhaseFilter>;

} // namespace Pxa
