#pragma once

#include "pxa/image/structwrapperbase.h"

namespace Pxa {

// One band limiter (12 bytes): address of its biquad array u32 at 0, attack
// rate (kind 2) or time constant (kind 3) u16 at 4, release rate u16 at 6,
// power threshold u16 at 8, flags at 10 (bit 7 valid, bits 6-5 kind, bit 4
// look-ahead, bit 3 active). The biquad count is the family's.
struct tBandLimiter
{
    static constexpr qint64 size = 12;
    static const char *name() { return "Pxa::tBandLimiter"; }
};

class BandLimiterBlock : public StructWrapperBase<tBandLimiter>
{
public:
    enum Kind { BandPeakLimiter = 2, BandRmsLimiter = 3 };

    BandLimiterBlock(const ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    BandLimiterBlock(const ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~BandLimiterBlock() override = default;

    quint32 biquadAddress() const { return u32(0); }
    void setBiquadAddress(qint64 v) { setU32(0, v); }
    quint16 attackOrTimeConstant() const { return u16(4); }
    void setAttackOrTimeConstant(qint64 v) { setU16(4, v); }
    quint16 releaseRate() const { return u16(6); }
    void setReleaseRate(qint64 v) { setU16(6, v); }
    quint16 powerThreshold() const { return u16(8); }
    void setPowerThreshold(qint64 v) { setU16(8, v); }

    bool isValid() const { return bit8(10, 7); }
    void markValid() { setBit8(10, 7, true); }
    int kind() const { return (u8(10) >> 5) & 3; }
    void setKind(int kind) { setU8(10, (u8(10) & ~0x60u) | ((quint32(kind) & 3u) << 5)); }
    bool lookahead() const { return bit8(10, 4); }
    void setLookahead(bool on) { setBit8(10, 4, on); }
    bool isActive() const { return bit8(10, 3); }
    void setActive(bool on) { setBit8(10, 3, on); }
};

} // namespace Pxa
