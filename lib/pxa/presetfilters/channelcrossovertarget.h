#pragma once

#include "pxa/dsp/crossovertarget.h"
#include "pxa/dsp/filter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"

#include <QPointer>
#include <memory>

namespace Pxa {

// The reference response of a crossover channel for the FIR design: the
// channel's own filter, whose magnitude is moved along its own phase where an
// overlapping partner above or below shares the band, so that the pair's
// magnitudes approach their crossover target by the given weight. Built on the
// GUI thread; evaluated read-only from any thread.
class ChannelCrossoverTarget : public CrossoverTarget
{
public:
    // address: the channel's crossover node.
    ChannelCrossoverTarget(DPreset *preset, const TIAddr &address);

    void setUpperPartner(const TIAddr &partnerAddress, double weight);
    void setLowerPartner(const TIAddr &partnerAddress, double weight);

    // 0 when the result is not a number.
    std::complex<double> response(double omega) const override;
    // The same on the steps, the filters evaluated on them.
    void responseOnSteps(double angularStep, std::size_t count, std::complex<double> *out) const override;

    const FilterPtr &ownFilter() const { return m_ownFilter; }

private:
    QPointer<DPreset> m_preset;
    TIAddr m_channelAddress;
    FilterPtr m_ownFilter;
    FilterPtr m_upperFilter;
    FilterPtr m_lowerFilter;
    FilterPtr m_upperTarget;
    FilterPtr m_lowerTarget;
    double m_upperWeight = -1.0;
    double m_lowerWeight = -1.0;
};

} // namespace Pxa
