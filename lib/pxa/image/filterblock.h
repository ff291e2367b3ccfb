#pragma once

#include "pxa/image/structwrapperbase.h"

namespace Pxa {

// One crossover filter (8 bytes): frequency u16 at 0, maximum order u8 at 2,
// filter type at 4, characteristic at 5, order at 6, flags at 7 (bit 0 active,
// bit 1 valid, bit 2 special).
struct tFilter
{
    static constexpr qint64 size = 8;
    static const char *name() { return "Pxa::tFilter"; }
};

class FilterBlock : public StructWrapperBase<tFilter>
{
public:
    FilterBlock(const ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    FilterBlock(const ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~FilterBlock() override = default;

    quint16 frequency() const { return u16(0); }
    void setFrequency(qint64 v) { setU16(0, v); }
    quint8 maxOrder() const { return u8(2); }
    void setMaxOrder(qint64 v) { setU8(2, v); }
    quint8 filterType() const { return u8(4); }
    void setFilterType(qint64 v) { setU8(4, v); }
    quint8 characteristic() const { return u8(5); }
    void setCharacteristic(qint64 v) { setU8(5, v); }
    quint8 order() const { return u8(6); }
    void setOrder(qint64 v) { setU8(6, v); }

    bool isActive() const { return bit8(7, 0); }
    void setActive(bool on) { setBit8(7, 0, on); }
    bool isValid() const { return bit8(7, 1); }
    void markValid() { setBit8(7, 1, true); }
    bool isSpecial() const { return bit8(7, 2); }
    void setSpecial(bool on) { setBit8(7, 2, on); }
};

} // namespace Pxa
