#pragma once

#include "pxa/image/biquadblock.h"
#include "pxa/zorbin/zorbinrecords.h"

namespace ZorBin {

// One peak limiter of an output: its biquad's address u32 at 0, attack u16 at
// 4, release u16 at 6, power threshold u16 at 8, flags at 10 (bit 0 active,
// bit 1 look-ahead).
class BandPeaklimiterBlock : public Pxa::StructWrapperBase<tBandPeaklimiter>
{
public:
    BandPeaklimiterBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    BandPeaklimiterBlock(const Pxa::ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~BandPeaklimiterBlock() override = default;

    quint32 biquadAddress() const { return u32(0); }
    void setBiquadAddress(qint64 v) { setU32(0, v); }
    Pxa::BiquadBlock biquad() const { return Pxa::ImageView::biquad(0); }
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
};

} // namespace ZorBin
