/*
 * Gives typed access to one biquad record in a device image. Quality, gain and frequency have
 * fields of their own, while the type and the marks share one flag word. The setters for single
 * flags and the type therefore leave the other bits alone, whereas setFlags replaces them all.
 */
#pragma once

#include "pxa/image/structwrapperbase.h"

namespace Pxa {

// One EQ band (12 bytes): quality u32 at 0, flags u16 at 4 (bit 15 valid,
// bit 14 EQ, bit 12 active, bits 8-11 EQ type, bit 0 special), gain u16 at 6,
// frequency u16 at 8.
struct tBiquad
{
    // Counts bytes 10 and 11 too, which have no accessor here.
    static constexpr qint64 size = 12;
    static const char *name() { return "Pxa::tBiquad"; }
};

class BiquadBlock : public StructWrapperBase<tBiquad>
{
public:
    enum Flag : quint16 {
        Valid = 0x8000,
        IsEq = 0x4000,
        Active = 0x1000,
        Special = 0x0001,
    };

    BiquadBlock(const ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    BiquadBlock(const ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~BiquadBlock() override = default;

    quint32 quality() const { return u32(0); }
    void setQuality(qint64 v) { setU32(0, v); }
    quint16 flags() const { return u16(4); }
    void setFlags(quint16 v) { setU16(4, v); }
    quint16 gain() const { return u16(6); }
    void setGain(qint64 v) { setU16(6, v); }
    quint16 frequency() const { return u16(8); }
    void setFrequency(qint64 v) { setU16(8, v); }

    bool isValid() const { return flags() & Valid; }
    bool isEq() const { return flags() & IsEq; }
    // Compares with both bits, since a plain AND would also accept a record that has just one of
    // them.
    bool isValidEq() const { return (flags() & (Valid | IsEq)) == (Valid | IsEq); }
    bool isActive() const { return flags() & Active; }
    bool isSpecial() const { return flags() & Special; }
    // Flags 0xD300 give type 3.
    int eqType() const { return (flags() >> 8) & 0xF; }
    void orEqType(quint32 type) { or16(4, (type & 0xFu) << 8); }
    // Bit 12 is the mask Active (0x1000); the two must agree.
    void setActive(bool on) { setBit16(4, 12, on); }
    void setSpecial(bool on) { setBit16(4, 0, on); }
    void markValidEq() { or16(4, Valid | IsEq); }
};

} // namespace Pxa
