/*
 * Gives typed access to one output record and to the data it points to. Levels, delay and load
 * values sit in the record itself, while the name, EQs, band limiters and FIR taps are reached
 * through the four addresses in its first 16 bytes. Those addresses must be in the image before
 * the accessors that follow them are used.
 */
#pragma once

#include <QString>
#include <QVector>

#include "pxa/image/biquadblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/rqbin/rqbinrecords.h"

namespace RqBin {

// One output record of an RQ image (32 bytes).
class OutputBlock : public Pxa::StructWrapperBase<tOutput>
{
public:
    // Bit numbers in the 16-bit status word at byte 28. Present marks a record as used; buildTree
    // passes over records without it.
    enum StatusBit {
        IgnoredByPowerLimiter = 12,
        Mute = 13,
        PhaseInversion = 14,
        Present = 15,
    };

    OutputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~OutputBlock() override = default;

    quint32 nameAddress() const { return u32(0); }
    quint32 eqAddress() const { return u32(4); }
    quint32 bandLimitersAddress() const { return u32(8); }
    quint32 firAddress() const { return u32(12); }
    quint16 gain() const { return u16(16); }
    void setGain(qint64 v) { setU16(16, v); }
    quint16 delay() const { return u16(18); }
    void setDelay(qint64 v) { setU16(18, v); }
    quint16 extGain() const { return u16(20); }
    void setExtGain(qint64 v) { setU16(20, v); }
    quint16 maxV() const { return u16(22); }
    void setMaxV(qint64 v) { setU16(22, v); }
    quint16 impedance() const { return u16(24); }
    void setImpedance(qint64 v) { setU16(24, v); }
    quint16 maxW() const { return u16(26); }
    void setMaxW(qint64 v) { setU16(26, v); }
    bool status(StatusBit bit) const { return bit16(28, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(28, bit, on); }

    // Slot k counts from this output's own EQ base, which is read from the record on each call.
    Pxa::BiquadBlock eq(int k) const { return biquadAt(eqAddress(), k); }
    // Offset of band-limiter record j (12 bytes each), bound-tested.
    qint64 bandLimiterOffset(int j) const
    {
        // Record 3 starts 36 bytes after the band limiter address.
        return pointer<tBandLimiter>(bandLimitersAddress() + 12u * quint32(j));
    }
    QVector<float> firTaps() const { return Pxa::readImageTaps(*this, firAddress(), OutputFirTaps); }
    void setFirTaps(const QVector<float> &taps) { Pxa::writeImageTaps(*this, firAddress(), OutputFirTaps, taps); }
    // The record holds the address of the name, not its text, so both name methods work on the
    // names section.
    QString name() const { return Pxa::readImageText(*this, nameAddress(), tName::size); }
    void setName(const QString &name) { Pxa::writeImageText(*this, nameAddress(), tName::size, name); }
};

} // namespace RqBin
