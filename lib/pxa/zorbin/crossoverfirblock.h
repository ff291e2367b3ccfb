#pragma once

#include "pxa/image/structwrapperbase.h"
#include "pxa/zorbin/zorbinrecords.h"

namespace Pxa {

// One crossover-FIR record (16 bytes): frequencies u16 at 0 and 2,
// characteristics at 4 and 5, orders at 6 and 7, target delay u16 at 8,
// target SPL at 10, smoothing at 11, design algorithm at 12, flags at 13
// (bit 0 active, 1 equalize measurement, 2 use optimizer, 3 low-pass only).
class CrossoverFirBlock : public StructWrapperBase<tCrossoverFir>
{
public:
    CrossoverFirBlock(const ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    CrossoverFirBlock(const ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~CrossoverFirBlock() override = default;

    // n is 0 or 1 (the copy's position among its siblings of the same tag).
    quint16 frequency(int n) const { return u16(2 * n); }
    void setFrequency(int n, qint64 v) { setU16(2 * n, v); }
    quint8 characteristic(int n) const { return u8(4 + n); }
    void setCharacteristic(int n, qint64 v) { setU8(4 + n, v); }
    quint8 order(int n) const { return u8(6 + n); }
    void setOrder(int n, qint64 v) { setU8(6 + n, v); }
    quint16 targetDelay() const { return u16(8); }
    void setTargetDelay(qint64 v) { setU16(8, v); }
    quint8 targetSpl() const { return u8(10); }
    void setTargetSpl(qint64 v) { setU8(10, v); }
    quint8 smoothing() const { return u8(11); }
    void setSmoothing(qint64 v) { setU8(11, v); }
    quint8 algorithmId() const { return u8(12); }
    void setAlgorithmId(qint64 v) { setU8(12, v); }
    bool flag(int bit) const { return bit8(13, bit); }
    void setFlag(int bit, bool on) { setBit8(13, bit, on); }
};

} // namespace Pxa
