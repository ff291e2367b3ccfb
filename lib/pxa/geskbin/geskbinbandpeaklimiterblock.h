#pragma once

#include <QtGlobal>

#include "pxa/image/bandlimiterview.h"
#include "pxa/geskbin/geskbinrecords.h"

namespace GeskBin {

// A band peak limiter of a GESK image (12 bytes): biquad address, power
// threshold, status (bit 0 active) and the number of its biquads u8 at 11;
// bytes 4 to 7 stay 0.
class BandPeaklimiterBlock : public Pxa::BandLimiterView<tBandPeaklimiter>
{
public:
    using BandLimiterView::BandLimiterView;
    ~BandPeaklimiterBlock() override = default;

    void writeLayout(quint32 biquadsAddress, quint8 biquadCount)
    {
        setBiquadAddress(biquadsAddress);
        setU8(11, biquadCount);
    }
    quint8 biquadCount() const { return u8(11); }
};

} // namespace GeskBin
