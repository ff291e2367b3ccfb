#include "pxa/daglobalbin/daglobalbindeviceblock.h"

#include "pxa/daglobalbin/daglobalbinaddressschemer.h"
#include "pxa/daglobalbin/daglobalbininputblock.h"
#include "pxa/daglobalbin/daglobalbinoutputblock.h"
#include "pxa/image/imagefields.h"

namespace DAGlobalBin {

DeviceBlock::DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}

DeviceBlock::~DeviceBlock() = default;

void DeviceBlock::writeLayout(const AddressSchemer &s)
{
    setU32(4, s.inputsOffset());
    for (quint8 i = 0; i < s.inputCount(); ++i)
        InputBlock(bounds(), s.inputsOffset() + 36u * i).writeLayout(s, i);
    setU32(8, s.outputsOffset());
    setU32(12, s.ampsOffset());
    setU32(0, s.namesOffset());
}

InputBlock DeviceBlock::input(int i) const
{
    return InputBlock(bounds(), inputsAddress() + 36u * quint32(i));
}

OutputBlock DeviceBlock::output(int j) const
{
    return OutputBlock(bounds(), outputsAddress() + 20u * quint32(j));
}

char *DeviceBlock::amp(int k) const
{
    return bounds().data + pointer<Pxa::tAmp>(ampsAddress() + 36u * quint32(k));
}

QString DeviceBlock::ampId(int k) const
{
    (void)amp(k);
    return Pxa::readImageText(*this, ampsAddress() + 36u * quint32(k), Pxa::tAmp::idWidth);
}

void DeviceBlock::setAmpId(int k, const QString &id)
{
    (void)amp(k);
    Pxa::writeImageText(*this, ampsAddress() + 36u * quint32(k), Pxa::tAmp::idWidth, id);
}

quint8 DeviceBlock::ampOpMode(int k) const
{
    return quint8(amp(k)[32]);
}

void DeviceBlock::setAmpOpMode(int k, qint64 mode)
{
    Pxa::StructWrapperBase<Pxa::tAmp>(bounds(), ampsAddress() + 36u * quint32(k)).setU8(32, mode);
}

qint64 DeviceBlock::nameOffset() const
{
    return pointer<tName>(nameAddress());
}

QString DeviceBlock::name() const
{
    return Pxa::readImageText(*this, nameAddress(), tName::size);
}

void DeviceBlock::setName(const QString &name)
{
    Pxa::writeImageText(*this, nameAddress(), tName::size, name);
}

} // namespace DAGlobalBin
