#pragma once

#include "pxa/image/biquadblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/daxoverbin/daxoverbinrecords.h"

namespace DAXoverBin {

// A band peak limiter (12 bytes): the address of its four biquads, attack and
// release rates, power threshold, status (bit 0 active, bit 1 lookahead) and
// hold time.
class BandPeaklimiterBlock : public Pxa::StructWrapperBase<tBandPeaklimiter>
{
public:
    BandPeaklimiterBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~BandPeaklimiterBlock() override = default;

    void writeLayout(quint32 biquadsAddress) { setU32(0, biquadsAddress); }
    Pxa::BiquadBlock eqBiquad(int i) const { return biquad(i); }

    quint16 attackRate() const { return u16(4); }
    void setAttackRate(qint64 v) { setU16(4, v); }
    quint16 releaseRate() const { return u16(6); }
    void setReleaseRate(qint64 v) { setU16(6, v); }
    quint16 powerThreshold() const { return u16(8); }
    void setPowerThreshold(qint64 v) { setU16(8, v); }
    bool active() const { return bit8(10, 0); }
    void setActive(bool on) { setBit8(10, 0, on); }
    bool lookahead() const { return bit8(10, 1); }
    void setLookahead(bool on) { setBit8(10, 1, on); }
    quint8 holdTime() const { return u8(11); }
    void setHoldTime(qint64 v) { setU8(11, v); }
};

} // namespace DAXoverBin
