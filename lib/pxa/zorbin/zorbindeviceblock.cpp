/*
 * Links the records of an image by address and gives access to them through the device record. On
 * export, writeLayout() stores the schemer's offsets in the address fields; input(), output(),
 * hardwareOutput() and the name methods then find their data through those fields, so they depend
 * on the layout being there first.
 */
#include "pxa/zorbin/zorbindeviceblock.h"

#include "pxa/tree/treeerrors.h"
#include "pxa/zorbin/zorbinaddressschemer.h"

namespace ZorBin {

DeviceBlock::~DeviceBlock() = default;

void DeviceBlock::writeLayout(const AddressSchemer &s)
{
    setU32(4, s.inputsOffset());
    for (quint8 i = 0; i < s.inputCount(); ++i) {
        // The quint32 value selects the constructor that takes an address, not the one that takes
        // an offset.
        InputBlock in(bounds(), quint32(u32(4) + 28u * i));
        in.setEqAddress(s.inputEqOffset(i));
    }
    setU32(8, s.outputsOffset());
    for (quint8 i = 0; i < s.outputCount(); ++i) {
        OutputBlock out(bounds(), quint32(u32(8) + 60u * i));
        out.setU32(4, s.outputEqOffset(i));
        out.setU32(8, s.outputFilterOffset(i));
        out.setU32(12, s.crossoverFirOffset(i));
        // Must be stored before the loop, which reads it back to locate the limiter records.
        out.setU32(16, s.peakLimiterOffset(i));
        for (int j = 0; j < s.peak(); ++j) {
            BandPeaklimiterBlock pk(bounds(), quint32(out.u32(16) + 12u * j));
            // Biquads are numbered across all outputs: with 3 peak limiters per output, limiter 1
            // of output 2 uses biquad 7. The schemer's limit of 256 keeps the index within 8 bits.
            pk.setBiquadAddress(s.peakLimiterBiquadOffset(quint8(i * s.peak() + j)));
        }
        out.setU32(20, s.rmsLimiterOffset(i));
        for (int j = 0; j < s.rms(); ++j) {
            BandRmslimiterBlock rm(bounds(), quint32(out.u32(20) + 12u * j));
            rm.setBiquadAddress(s.rmsLimiterBiquadOffset(quint8(i * s.rms() + j)));
        }
        out.setU32(0, s.firTapsOffset(i));
        out.setU16(54, s.firTapCount(i));
    }
    setU32(12, s.powerLimiterOffset());
    setU32(20, s.hardwareOutputsOffset());
    setU32(0, s.namesOffset());
    setU32(16, s.firOffset());
    setU16(44, s.totalFirTapCount());
}

InputBlock DeviceBlock::input(int i) const
{
    // The address is already resolved, so the 64-bit sum goes to the offset constructor.
    return InputBlock(bounds(), resolve(inputsAddress()) + tInput::size * qint64(i));
}

OutputBlock DeviceBlock::output(int i) const
{
    return OutputBlock(bounds(), resolve(outputsAddress()) + tOutput::size * qint64(i));
}

Pxa::HardwareOutputBlock DeviceBlock::hardwareOutput(int i) const
{
    return Pxa::HardwareOutputBlock(bounds(), resolve(hardwareOutputsAddress()) + Pxa::tHardwareoutput::size * qint64(i));
}

QString DeviceBlock::name() const
{
    const qint64 p = arrayPointer<char>(nameAddress(), NameWidth);
    const char *field = bounds().data + p;
    // The search stops at the field's width, so a missing terminator cannot lead into the data
    // behind it.
    const void *nul = std::memchr(field, 0, NameWidth);
    if (!nul)
        throw Pxa::TreeImportFailure(QStringLiteral("Name misses 0 termination"));
    return QString::fromLatin1(field, int(static_cast<const char *>(nul) - field));
}

qint64 DeviceBlock::nameOffset() const
{
    return checkedPointer(nameAddress(), NameWidth, "char");
}

void DeviceBlock::setName(const QString &name)
{
    const qint64 p = nameOffset();
    const QByteArray latin = name.toLatin1().left(NameWidth - 1);
    char *field = bounds().data + p;
    // Clearing the whole field first removes the rest of a longer old name and leaves the
    // terminator in place.
    std::memset(field, 0, NameWidth);
    std::memcpy(field, latin.constData(), std::size_t(latin.size()));
}

qint64 DeviceBlock::crcLength() const
{
    const qint64 p = resolve(firAddress());
    // An address outside the image is clamped: offset 1200 in an image of 1000 bytes gives 1000.
    return qBound<qint64>(0, p, bounds().size);
}

} // namespace ZorBin
