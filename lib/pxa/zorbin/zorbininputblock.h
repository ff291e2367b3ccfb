#pragma once

#include "pxa/image/structwrapperbase.h"
#include "pxa/zorbin/zorbinrecords.h"

namespace ZorBin {

// One input record: first biquad u32 at 0, gain u16 at 20, delay u16 at 22,
// flags u16 at 24 (bit 0 mute, bit 1 phase inversion), input source u8 at 26.
class InputBlock : public Pxa::StructWrapperBase<tInput>
{
public:
    enum StatusBit {
        Mute = 0,
        PhaseInversion = 1,
    };

    InputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    InputBlock(const Pxa::ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~InputBlock() override = default;

    quint32 eqAddress() const { return u32(0); }
    void setEqAddress(qint64 v) { setU32(0, v); }
    quint16 gain() const { return u16(20); }
    void setGain(qint64 v) { setU16(20, v); }
    quint16 delay() const { return u16(22); }
    void setDelay(qint64 v) { setU16(22, v); }
    bool status(StatusBit bit) const { return bit16(24, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(24, bit, on); }
    bool mute() const { return status(Mute); }
    void setMute(bool on) { setStatus(Mute, on); }
    bool phaseInversion() const { return status(PhaseInversion); }
    void setPhaseInversion(bool on) { setStatus(PhaseInversion, on); }
    quint8 inputType() const { return u8(26); }
    void setInputType(qint64 v) { setU8(26, v); }
};

} // namespace ZorBin
