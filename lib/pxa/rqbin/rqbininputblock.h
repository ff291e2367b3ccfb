/*
 * Gives typed access to one input record and to the data it points to. Plain values sit in the
 * record at fixed byte offsets, while EQs, limiters and FIR taps lie elsewhere and are found
 * through the addresses at bytes 4, 8 and 12. Those addresses must be in the image before the
 * accessors that follow them are used.
 */
#pragma once

#include <QVector>

#include "pxa/image/biquadblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/image/limiterblock.h"
#include "pxa/rqbin/rqbinrecords.h"

namespace RqBin {

// One input record of an RQ image (28 bytes).
class InputBlock : public Pxa::StructWrapperBase<tInput>
{
public:
    // Bit numbers in the 16-bit status word at byte 20. Present marks a record as used; buildTree
    // passes over records without it.
    enum StatusBit {
        PilotActive = 0,
        Attenuate = 10,
        Highpass = 11,
        PhantomPower = 12,
        Mute = 13,
        PhaseInversion = 14,
        Present = 15,
    };

    InputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~InputBlock() override = default;

    quint16 pilotFrequency() const { return u16(0); }
    void setPilotFrequency(qint64 v) { setU16(0, v); }
    quint8 pilotThreshold() const { return u8(2); }
    void setPilotThreshold(qint64 v) { setU8(2, v); }
    quint32 eqAddress() const { return u32(4); }
    quint32 limitersAddress() const { return u32(8); }
    quint32 firAddress() const { return u32(12); }
    quint16 gain() const { return u16(16); }
    void setGain(qint64 v) { setU16(16, v); }
    quint16 delay() const { return u16(18); }
    void setDelay(qint64 v) { setU16(18, v); }
    bool status(StatusBit bit) const { return bit16(20, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(20, bit, on); }

    // Slot k counts from this input's own EQ base, and writeInput starts behind the slots counted
    // by filterBiquadCount.
    Pxa::BiquadBlock eq(int k) const { return biquadAt(eqAddress(), k); }
    // Offset of limiter record k (8 bytes apart from the limiter base), bound-tested.
    qint64 limiterOffset(int k) const { return pointer<Pxa::tLimiter>(limitersAddress() + 8u * quint32(k)); }
    // The number of taps is fixed by InputFirTaps and is not stored in the record.
    QVector<float> firTaps() const { return Pxa::readImageTaps(*this, firAddress(), InputFirTaps); }
    void setFirTaps(const QVector<float> &taps) { Pxa::writeImageTaps(*this, firAddress(), InputFirTaps, taps); }
};

} // namespace RqBin
