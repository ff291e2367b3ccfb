#pragma once

#include "pxa/image/biquadblock.h"
#include "pxa/image/bandpeaklimiterview.h"
#include "pxa/zorbin/zorbinrecords.h"

namespace ZorBin {

// One peak limiter of an output: its biquad's address u32 at 0, attack u16 at
// 4, release u16 at 6, power threshold u16 at 8, flags at 10 (bit 0 active,
// bit 1 look-ahead).
class BandPeaklimiterBlock : public Pxa::BandPeakLimiterView<tBandPeaklimiter>
{
public:
    using BandPeakLimiterView::BandPeakLimiterView;
    ~BandPeaklimiterBlock() override = default;

    // The limiter's one biquad.
    Pxa::BiquadBlock biquad() const { return eqBiquad(0); }
};

} // namespace ZorBin
