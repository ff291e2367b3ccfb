#pragma once

#include "pxa/image/biquadblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/daxoverbin/daxoverbinrecords.h"

namespace DAXoverBin {

// A band RMS limiter (12 bytes): the address of its four biquads, time
// constant, release rate, power threshold and status (bit 0 active).
class BandRmslimiterBlock : public Pxa::StructWrapperBase<tBandRmslimiter>
{
public:
    BandRmslimiterBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~BandRmslimiterBlock() override = default;

    void writeLayout(quint32 biquadsAddress) { setU32(0, biquadsAddress); }
    Pxa::BiquadBlock eqBiquad(int i) const { return biquad(i); }

    quint16 timeConstant() const { return u16(4); }
    void setTimeConstant(qint64 v) { setU16(4, v); }
    quint16 releaseRate() const { return u16(6); }
    void setReleaseRate(qint64 v) { setU16(6, v); }
    quint16 powerThreshold() const { return u16(8); }
    void setPowerThreshold(qint64 v) { setU16(8, v); }
    bool active() const { return bit8(10, 0); }
    void setActive(bool on) { setBit8(10, 0, on); }
};

} // namespace DAXoverBin
