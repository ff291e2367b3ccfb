#pragma once

#include "pxa/image/structwrapperbase.h"

namespace Pxa {

// One limiter (bytes 0 to 6; the family gives the stride): attack rate or time
// constant u16 at 0, release rate u16 at 2, power threshold u16 at 4, flags at
// 6 (bit 7 valid, bits 6-5 kind, bit 4 look-ahead, bit 3 active).
struct tLimiter
{
    static constexpr qint64 size = 7;
    static const char *name() { return "Pxa::tLimiter"; }
};

class LimiterBlock : public StructWrapperBase<tLimiter>
{
public:
    enum Kind { OtherLimiter = 1, PeakLimiter = 2, RmsLimiter = 3 };

    LimiterBlock(const ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    LimiterBlock(const ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~LimiterBlock() override = default;

    quint16 attackOrTimeConstant() const { return u16(0); }
    void setAttackOrTimeConstant(qint64 v) { setU16(0, v); }
    quint16 releaseRate() const { return u16(2); }
    void setReleaseRate(qint64 v) { setU16(2, v); }
    quint16 powerThreshold() const { return u16(4); }
    void setPowerThreshold(qint64 v) { setU16(4, v); }

    bool isValid() const { return bit8(6, 7); }
    void markValid() { setBit8(6, 7, true); }
    int kind() const { return (u8(6) >> 5) & 3; }
    void setKind(int kind) { setU8(6, (u8(6) & ~0x60u) | ((quint32(kind) & 3u) << 5)); }
    bool lookahead() const { return bit8(6, 4); }
    void setLookahead(bool on) { setBit8(6, 4, on); }
    bool isActive() const { return bit8(6, 3); }
    void setActive(bool on) { setBit8(6, 3, on); }
};

} // namespace Pxa
