#pragma once

#include "pxa/image/structwrapperbase.h"
#include "pxa/daglobalbin/daglobalbinrecords.h"

namespace DAGlobalBin {

// One output record of a global preset image (20 bytes); it holds no addresses.
class OutputBlock : public Pxa::StructWrapperBase<tOutput>
{
public:
    enum StatusBit {
        Mute = 0,
        Solo = 1,
    };

    OutputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~OutputBlock() override = default;

    bool status(StatusBit bit) const { return bit16(12, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(12, bit, on); }
    quint8 inputRef() const { return u8(14); }
    void setInputRef(qint64 v) { setU8(14, v); }
    quint8 speakerComponentChannelId() const { return u8(15); }
    void setSpeakerComponentChannelId(qint64 v) { setU8(15, v); }
    quint8 ampRef() const { return u8(16); }
    void setAmpRef(qint64 v) { setU8(16, v); }
    quint8 ampChannel() const { return u8(17); }
    void setAmpChannel(qint64 v) { setU8(17, v); }
};

} // namespace DAGlobalBin
