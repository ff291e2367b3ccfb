/*
 * Gives typed access to one output's fixed-size record inside a bounded image and leads on to what
 * hangs off it: FIR taps, biquads, filters and band limiters. The record stores their image
 * addresses and the accessors follow those, so the layout must be written before they are used.
 * Scalars sit at fixed byte offsets, flags share the word at 48, and each view returned is built
 * on the same image bounds.
 */
#pragma once

#include <QVector>

#include "pxa/tree/treeerrors.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/filterblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/geskbin/geskbinbandpeaklimiterblock.h"
#include "pxa/geskbin/geskbinbandrmslimiterblock.h"
#include "pxa/geskbin/geskbinrecords.h"
#include "pxa/image/imagefields.h"

namespace GeskBin {

// One output record of a GESK image (52 bytes at 152 + 52 o).
class OutputBlock : public Pxa::StructWrapperBase<tOutput>
{
public:
    enum StatusBit {
        Mute = 0,
        PhaseInversion = 1,
        IgnoredByPowerLimiter = 2,
    };

    OutputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~OutputBlock() override = default;

    // The addresses and the tap count have getters but no setters here, because the layout fixes
    // them through DeviceBlock::writeLayout.
    quint32 firAddress() const { return u32(0); }
    quint32 biquadsAddress() const { return u32(4); }
    quint32 filtersAddress() const { return u32(8); }
    quint32 peakLimitersAddress() const { return u32(12); }
    quint32 rmsLimitersAddress() const { return u32(16); }
    quint16 firCrc() const { return u16(32); }
    void setFirCrc(qint64 v) { setU16(32, v); }
    quint16 gain() const { return u16(34); }
    void setGain(qint64 v) { setU16(34, v); }
    quint16 delay() const { return u16(36); }
    void setDelay(qint64 v) { setU16(36, v); }
    quint16 impedance() const { return u16(38); }
    void setImpedance(qint64 v) { setU16(38, v); }
    quint16 maxV() const { return u16(40); }
    void setMaxV(qint64 v) { setU16(40, v); }
    quint16 maxW() const { return u16(42); }
    void setMaxW(qint64 v) { setU16(42, v); }
    quint16 extGain() const { return u16(44); }
    void setExtGain(qint64 v) { setU16(44, v); }
    quint16 tapCount() const { return u16(46); }
    bool status(StatusBit bit) const { return bit16(48, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(48, bit, on); }
    quint8 inputType() const { return u8(50); }
    void setInputType(qint64 v) { setU8(50, v); }

    Pxa::BiquadBlock biquadSlot(int k) const { return biquadAt(biquadsAddress(), k); }
    // Filter records are 8 bytes apart, so filter(2) starts 16 bytes after filtersAddress(). The
    // caller keeps k within the number of records laid out.
    Pxa::FilterBlock filter(int k) const { return Pxa::FilterBlock(bounds(), filtersAddress() + 8u * quint32(k)); }
    BandPeaklimiterBlock peakLimiter(int j) const
    {
        // Limiter records of both kinds are 12 bytes apart: index 3 lies 36 bytes after the first.
        return BandPeaklimiterBlock(bounds(), peakLimitersAddress() + 12u * quint32(j));
    }
    BandRmslimiterBlock rmsLimiter(int j) const
    {
        return BandRmslimiterBlock(bounds(), rmsLimitersAddress() + 12u * quint32(j));
    }
    // These are the stored words, still scrambled, and their number comes from the record's tap
    // count.
    QVector<quint32> firWords() const { return Pxa::readImageWords(*this, firAddress(), tapCount()); }
    // Refuses more words than the record's tap count (they would overwrite
    // the next taps) with Pxa::TreeExportFailure.
    void setFirWords(const QVector<quint32> &words)
    {
        if (words.size() > tapCount())
            throw Pxa::TreeExportFailure(QStringLiteral("Preset does not fit the image: %1 FIR taps, at most %2 possible")
                                             .arg(words.size())
                                             .arg(tapCount()));
        Pxa::writeImageWords(*this, firAddress(), words);
    }
};

} // namespace GeskBin
