#pragma once

#include <QtGlobal>

#include "pxa/image/bandpeaklimiterview.h"
#include "pxa/daxoverbin/daxoverbinrecords.h"

namespace DAXoverBin {

// A band peak limiter (12 bytes): the address of its four biquads, attack and
// release rates, power threshold, status (bit 0 active, bit 1 lookahead) and
// hold time u8 at 11.
class BandPeaklimiterBlock : public Pxa::BandPeakLimiterView<tBandPeaklimiter>
{
public:
    using BandPeakLimiterView::BandPeakLimiterView;
    ~BandPeaklimiterBlock() override = default;

    quint8 holdTime() const { return u8(11); }
    void setHoldTime(qint64 v) { setU8(11, v); }
};

} // namespace DAXoverBin
