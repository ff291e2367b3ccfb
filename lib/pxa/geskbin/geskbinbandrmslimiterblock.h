#pragma once

#include <QtGlobal>

#include "pxa/image/bandrmslimiterview.h"
#include "pxa/geskbin/geskbinrecords.h"

namespace GeskBin {

// A band RMS limiter of a GESK image (12 bytes): biquad address, time
// constant, release rate, power threshold, status (bit 0 active) and the
// number of its biquads u8 at 11.
class BandRmslimiterBlock : public Pxa::BandRmsLimiterView<tBandRmslimiter>
{
public:
    using BandRmsLimiterView::BandRmsLimiterView;
    ~BandRmslimiterBlock() override = default;

    void writeLayout(quint32 biquadsAddress, quint8 biquadCount)
    {
        setBiquadAddress(biquadsAddress);
        setU8(11, biquadCount);
    }
    quint8 biquadCount() const { return u8(11); }
};

} // namespace GeskBin
