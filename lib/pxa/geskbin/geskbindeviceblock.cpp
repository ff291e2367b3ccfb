#include "pxa/geskbin/geskbindeviceblock.h"

#include <QtEndian>
#include <cstring>

#include "pxa/tree/treeerrors.h"
#include "pxa/geskbin/geskbinaddressschemer.h"
#include "pxa/geskbin/geskbininputblock.h"
#include "pxa/geskbin/geskbinoutputblock.h"
#include "pxa/image/imagefields.h"

namespace GeskBin {

DeviceBlock::DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}

DeviceBlock::~DeviceBlock() = default;

void DeviceBlock::writeLayout(const AddressSchemer &s)
{
    setU32(0, s.namesOffset());
    setU32(4, s.inputOffset());
    setU32(8, s.outputsOffset());
    setU32(12, s.spareOffset());
    setU32(16, s.firOffset());
    setU32(20, s.emptyOffset());
    setU32(24, s.beamBlobOffset());
    setU32(28, s.filterSetIdOffset());
    setU32(32, s.componentSpecOffset());
    setU16(40, s.beamBlobLength());
    setU16(48, s.totalTapCount());

    InputBlock in(bounds(), s.inputOffset());
    in.setU32(0, s.inputFirOffset(0));
    in.setU32(4, s.inputEqOffset(0));
    in.setU16(30, s.inputTapCount());

    for (quint8 o = 0; o < s.outputCount(); ++o) {
        OutputBlock out(bounds(), s.outputOffset(o));
        out.setU32(0, s.outputFirOffset(o));
        out.setU32(4, s.outputBiquadsOffset(o));
        out.setU32(8, s.outputFiltersOffset(o));
        out.setU32(12, s.peakLimitersOffset(o));
        out.setU32(16, s.rmsLimitersOffset(o));
        out.setU16(46, s.outputTapCount(o));
        for (int j = 0; j < s.peakCount(); ++j) {
            const int l = o * s.peakCount() + j;
            out.peakLimiter(j).writeLayout(s.peakBiquadsOffset(l), s.peakBiquadCount(l));
        }
        for (int j = 0; j < s.rmsCount(); ++j) {
            const int l = o * s.rmsCount() + j;
            out.rmsLimiter(j).writeLayout(s.rmsBiquadsOffset(l), s.rmsBiquadCount(l));
        }
    }
}

InputBlock DeviceBlock::input() const
{
    return InputBlock(bounds(), inputAddress());
}

OutputBlock DeviceBlock::output(int o) const
{
    return OutputBlock(bounds(), outputsAddress() + 52u * quint32(o));
}

namespace {

// The stored component index of "no component" (-1).
constexpr quint8 NoComponent = 0xFF;

} // namespace

DeviceBlock::ComponentSpec DeviceBlock::componentSpec() const
{
    const char *p = bounds().data + pointer<Pxa::tComponentSpecMini>(componentSpecAddress());
    ComponentSpec spec;
    const int count = quint8(p[67]);
    if (count > Pxa::tComponentSpecMini::maxModelIds)
        throw Pxa::TreeImportFailure(QStringLiteral("Max number of components exceeded: %1 > %2")
                                         .arg(count)
                                         .arg(Pxa::tComponentSpecMini::maxModelIds));
    for (int i = 0; i < count; ++i)
        spec.modelIds.append(qFromLittleEndian<quint16>(p + 2 * i));
    spec.deviceTypeId = qFromLittleEndian<quint16>(p + 64);
    spec.vendorId = quint8(p[66]);
    spec.componentIndex = quint8(p[68]) == NoComponent ? -1 : int(quint8(p[68]));
    return spec;
}

void DeviceBlock::setComponentSpec(const ComponentSpec &spec)
{
    char *p = bounds().data + pointer<Pxa::tComponentSpecMini>(componentSpecAddress());
    const int count = qMin(spec.modelIds.size(), Pxa::tComponentSpecMini::maxModelIds);
    std::memset(p, 0, size_t(Pxa::tComponentSpecMini::size));
    for (int i = 0; i < count; ++i)
        qToLittleEndian<quint16>(spec.modelIds.at(i), p + 2 * i);
    qToLittleEndian<quint16>(spec.deviceTypeId, p + 64);
    p[66] = char(spec.vendorId);
    p[67] = char(count);
    if (count >= 2 && (spec.componentIndex < -1 || spec.componentIndex >= NoComponent))
        throw Pxa::TreeExportFailure(QStringLiteral("Preset does not fit the image: %1 does not fit the component "
                                                    "index at byte 68 of %2")
                                         .arg(spec.componentIndex)
                                         .arg(QLatin1String(Pxa::tComponentSpecMini::name())));
    p[68] = char(count < 2 ? 0 : spec.componentIndex < 0 ? NoComponent : spec.componentIndex);
}

qint64 DeviceBlock::nameOffset() const
{
    return pointer<tName>(nameAddress());
}

qint64 DeviceBlock::crcLength() const
{
    return qBound<qint64>(0, resolve(firAddress()), bounds().size);
}

QString DeviceBlock::name() const
{
    return Pxa::readImageText(*this, nameAddress(), tName::size);
}

void DeviceBlock::setName(const QString &name)
{
    Pxa::writeImageText(*this, nameAddress(), tName::size, name);
}

QString DeviceBlock::filterSetId() const
{
    return Pxa::readImageText(*this, filterSetIdAddress(), tFilterSetId::size);
}

void DeviceBlock::setFilterSetId(const QString &id)
{
    Pxa::writeImageText(*this, filterSetIdAddress(), tFilterSetId::size, id);
}

QString DeviceBlock::beamBlob() const
{
    return beamBlob(beamBlobLength());
}

QString DeviceBlock::beamBlob(quint16 fieldLength) const
{
    if (fieldLength == 0)
        return QString();
    return Pxa::readImageText(*this, beamBlobAddress(), fieldLength);
}

void DeviceBlock::setBeamBlob(const QString &text)
{
    if (beamBlobLength() == 0)
        return;
    Pxa::writeImageText(*this, beamBlobAddress(), beamBlobLength(), text);
}

} // namespace GeskBin
