#pragma once

#include "pxa/image/biquadblock.h"
#include "pxa/image/bandrmslimiterview.h"
#include "pxa/zorbin/zorbinrecords.h"

namespace ZorBin {

// One RMS limiter of an output: its biquad's address u32 at 0, time constant
// u16 at 4, release u16 at 6, power threshold u16 at 8, flags at 10 (bit 0
// active).
class BandRmslimiterBlock : public Pxa::BandRmsLimiterView<tBandRmslimiter>
{
public:
    using BandRmsLimiterView::BandRmsLimiterView;
    ~BandRmslimiterBlock() override = default;

    // The limiter's one biquad.
    Pxa::BiquadBlock biquad() const { return eqBiquad(0); }
};

} // namespace ZorBin
