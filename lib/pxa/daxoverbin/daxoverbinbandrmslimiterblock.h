#pragma once

#include "pxa/image/bandrmslimiterview.h"
#include "pxa/daxoverbin/daxoverbinrecords.h"

namespace DAXoverBin {

// A band RMS limiter (12 bytes): the address of its four biquads, time
// constant, release rate, power threshold and status (bit 0 active).
class BandRmslimiterBlock : public Pxa::BandRmsLimiterView<tBandRmslimiter>
{
public:
    using BandRmsLimiterView::BandRmsLimiterView;
    ~BandRmslimiterBlock() override = default;
};

} // namespace DAXoverBin
