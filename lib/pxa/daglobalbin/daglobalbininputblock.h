#pragma once

#include <QString>

#include "pxa/image/biquadblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/daglobalbin/daglobalbinrecords.h"

namespace DAGlobalBin {

class AddressSchemer;

// One input record of a global preset image (36 bytes at 100 + 36 i).
class InputBlock : public Pxa::StructWrapperBase<tInput>
{
public:
    enum StatusBit {
        Present = 0,
        Mute = 1,
        Solo = 2,
        BypassDelay = 3,
        BypassEq = 4,
        PhaseInversion = 5,
        Taken = 6,
    };

    InputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~InputBlock() override;

    // The addresses of input i's name, reference and EQ slots.
    void writeLayout(const AddressSchemer &schemer, quint8 i);

    quint32 nameAddress() const { return u32(0); }
    quint32 speakerPresetRefAddress() const { return u32(4); }
    quint32 eqAddress() const { return u32(8); }
    quint32 colour() const { return u32(12); }
    void setColour(qint64 v) { setU32(12, v); }
    quint32 delay192() const { return u32(16); }
    void setDelay192(qint64 v) { setU32(16, v); }
    quint16 gain() const { return u16(28); }
    void setGain(qint64 v) { setU16(28, v); }
    bool status(StatusBit bit) const { return bit16(30, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(30, bit, on); }
    quint8 inputType() const { return u8(32); }
    void setInputType(qint64 v) { setU8(32, v); }

    // The 52-byte reference, bound-tested.
    char *speakerPresetRef() const;
    Pxa::BiquadBlock biquad(int e) const { return biquadAt(eqAddress(), e); }
    QString name() const;
    void setName(const QString &name);
};

} // namespace DAGlobalBin
