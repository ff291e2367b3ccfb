#pragma once

#include <QVector>

#include "pxa/tree/treeerrors.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/geskbin/geskbinrecords.h"
#include "pxa/image/imagefields.h"

namespace GeskBin {

// The input record of a GESK image (36 bytes at 116).
class InputBlock : public Pxa::StructWrapperBase<tInput>
{
public:
    enum StatusBit {
        Mute = 0,
        PhaseInversion = 1,
    };

    InputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~InputBlock() override = default;

    quint32 firAddress() const { return u32(0); }
    quint32 eqAddress() const { return u32(4); }
    quint16 firCrc() const { return u16(24); }
    void setFirCrc(qint64 v) { setU16(24, v); }
    quint16 gain() const { return u16(26); }
    void setGain(qint64 v) { setU16(26, v); }
    quint16 delay() const { return u16(28); }
    void setDelay(qint64 v) { setU16(28, v); }
    quint16 tapCount() const { return u16(30); }
    bool status(StatusBit bit) const { return bit16(32, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(32, bit, on); }
    quint8 inputType() const { return u8(34); }
    void setInputType(qint64 v) { setU8(34, v); }

    Pxa::BiquadBlock eq(int k) const { return biquadAt(eqAddress(), k); }
    // The stored (scrambled) words of the record's tap count.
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
