#pragma once

#include "pxa/image/biquadblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/geskbin/geskbinrecords.h"

namespace GeskBin {

// A band peak limiter of a GESK image (12 bytes): biquad address, power
// threshold, status (bit 0 active) and the number of its biquads.
class BandPeaklimiterBlock : public Pxa::StructWrapperBase<tBandPeaklimiter>
{
public:
    BandPeaklimiterBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~BandPeaklimiterBlock() override = default;

    void writeLayout(quint32 biquadsAddress, quint8 biquadCount)
    {
        setU32(0, biquadsAddress);
        setU8(11, biquadCount);
    }
    Pxa::BiquadBlock eqBiquad(int m) const { return biquad(m); }
    quint16 powerThreshold() const { return u16(8); }
    void setPowerThreshold(qint64 v) { setU16(8, v); }
    bool active() const { return bit8(10, 0); }
    void setActive(bool on) { setBit8(10, 0, on); }
    quint8 biquadCount() const { return u8(11); }
};

} // namespace GeskBin
