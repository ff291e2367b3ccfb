#pragma once

#include "pxa/image/biquadblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/geskbin/geskbinrecords.h"

namespace GeskBin {

// A band RMS limiter of a GESK image (12 bytes): biquad address, time
// constant, release rate, power threshold, status (bit 0 active) and the
// number of its biquads.
class BandRmslimiterBlock : public Pxa::StructWrapperBase<tBandRmslimiter>
{
public:
    BandRmslimiterBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~BandRmslimiterBlock() override = default;

    void writeLayout(quint32 biquadsAddress, quint8 biquadCount)
    {
        setU32(0, biquadsAddress);
        setU8(11, biquadCount);
    }
    Pxa::BiquadBlock eqBiquad(int m) const { return biquad(m); }
    quint16 timeConstant() const { return u16(4); }
    void setTimeConstant(qint64 v) { setU16(4, v); }
    quint16 releaseRate() const { return u16(6); }
    void setReleaseRate(qint64 v) { setU16(6, v); }
    quint16 powerThreshold() const { return u16(8); }
    void setPowerThreshold(qint64 v) { setU16(8, v); }
    bool active() const { return bit8(10, 0); }
    void setActive(bool on) { setBit8(10, 0, on); }
    quint8 biquadCount() const { return u8(11); }
};

} // namespace GeskBin
