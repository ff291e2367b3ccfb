/*
 * Turns the addresses stored in the device record into views and offsets of the image's other
 * parts. writeLayout stores those addresses from the schemer, and the accessors read them back
 * from the image, so they give sensible results only after writeLayout has run or on an image that
 * was loaded complete.
 */
#include "pxa/rqbin/rqbindeviceblock.h"

#include "pxa/image/limiterblock.h"
#include "pxa/rqbin/rqbinaddressschemer.h"
#include "pxa/rqbin/rqbininputblock.h"
#include "pxa/rqbin/rqbinoutputblock.h"

namespace RqBin {

DeviceBlock::DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}

DeviceBlock::~DeviceBlock() = default;

// Fills the device record first, then the addresses in each channel record. The offsets come from
// the schemer, which must have been built for this same image.
void DeviceBlock::writeLayout(const AddressSchemer &s)
{
    setU32(0, s.mountAnglesOffset());
    setU32(4, s.namesOffset());
    setU32(8, s.inputsOffset());
    setU32(12, s.outputsOffset());
    setU32(16, s.beamBlobOffset());
    setU32(20, s.powerLimiterOffset());
    setU32(24, s.hardwareInputsOffset());
    setU8(31, s.beamParameterCount());
    setU8(33, s.hardwareInputCount());
    // One biquad per band limiter; buildTree reads this byte back and passes it on to readOutput.
    setU8(34, 1);
    for (quint8 i = 0; i < s.inputCount(); ++i) {
        InputBlock in(bounds(), s.inputOffset(i));
        in.setU32(4, s.inputEqOffset(i));
        in.setU32(8, s.outputExtraOffset(i));
        in.setU32(12, s.inputFirOffset(i));
    }
    for (quint8 o = 0; o < s.outputCount(); ++o) {
        OutputBlock out(bounds(), s.outputOffset(o));
        out.setU32(0, s.outputNameOffset(o));
        out.setU32(4, s.outputEqOffset(o));
        // Has to be stored before the loop below, because bandLimiterOffset reads this address
        // back from the record.
        out.setU32(8, s.bandLimiterOffset(o));
        out.setU32(12, s.outputFirOffset(o));
        for (int j = 0; j < LimitersPerOutput; ++j) {
            // Limiter j of output o gets the address of its own 12-byte biquad: output 1, limiter
            // 2 uses biquad 4 * 1 + 2 = 6 of that section.
            const qint64 at = out.bandLimiterOffset(j);
            qToLittleEndian<quint32>(s.limiterBiquadOffset(o, j), bounds().data + at);
        }
    }
}

InputBlock DeviceBlock::input(int i) const
{
    // Records are 28 bytes apart, so input 2 starts 56 bytes after the inputs address.
    return InputBlock(bounds(), inputsAddress() + 28u * quint32(i));
}

OutputBlock DeviceBlock::output(int o) const
{
    return OutputBlock(bounds(), outputsAddress() + 32u * quint32(o));
}

qint64 DeviceBlock::hardwareInputOffset(int h) const
{
    return pointer<tHardwareInputRecord>(hardwareInputsAddress() + 8u * quint32(h));
}

qint64 DeviceBlock::powerLimiterOffset() const
{
    return pointer<Pxa::tLimiter>(powerLimiterAddress());
}

QString DeviceBlock::name() const
{
    return Pxa::readImageText(*this, namesAddress(), tName::size);
}

void DeviceBlock::setName(const QString &name)
{
    Pxa::writeImageText(*this, namesAddress(), tName::size, name);
}

QString DeviceBlock::beamBlob() const
{
    return Pxa::readImageText(*this, beamBlobAddress(), tBeamBlob::size);
}

void DeviceBlock::setBeamBlob(const QString &text)
{
    Pxa::writeImageText(*this, beamBlobAddress(), tBeamBlob::size, text);
}

} // namespace RqBin
