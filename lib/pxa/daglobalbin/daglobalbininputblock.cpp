#include "pxa/daglobalbin/daglobalbininputblock.h"

#include "pxa/daglobalbin/daglobalbinaddressschemer.h"
#include "pxa/image/imagefields.h"

namespace DAGlobalBin {

InputBlock::~InputBlock() = default;

void InputBlock::writeLayout(const AddressSchemer &s, quint8 i)
{
    setU32(4, s.speakerPresetRefOffset(i));
    setU32(8, s.inputEqOffset(i));
    setU32(0, s.channelNameOffset(i));
}

char *InputBlock::speakerPresetRef() const
{
    return bounds().data + pointer<Pxa::tSpeakerPresetRef>(speakerPresetRefAddress());
}

QString InputBlock::name() const
{
    return Pxa::readImageText(*this, nameAddress(), tName::size);
}

void InputBlock::setName(const QString &name)
{
    Pxa::writeImageText(*this, nameAddress(), tName::size, name);
}

} // namespace DAGlobalBin
