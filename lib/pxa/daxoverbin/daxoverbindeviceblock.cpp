/*
 * Reads and writes the device record and what it points to: the name, the speaker metadata and the
 * outputs. The accessors here follow addresses kept in the record itself, so writeLayout must have
 * stored them before a new image is filled. Multi-byte values are little-endian.
 */
#include "pxa/daxoverbin/daxoverbindeviceblock.h"

#include <QtEndian>
#include <cstring>

#include "pxa/tree/treeerrors.h"
#include "pxa/daxoverbin/daxoverbinaddressschemer.h"
#include "pxa/daxoverbin/daxoverbinoutputblock.h"
#include "pxa/image/imagefields.h"

namespace DAXoverBin {

namespace {

const Pxa::tSpeakerMeta::Field &metaField(const char *tag)
{
    // A linear search is enough for the seven text fields; an unknown tag throws instead of
    // returning a default.
    for (const Pxa::tSpeakerMeta::Field &f : Pxa::tSpeakerMeta::textFields) {
        if (std::strcmp(f.tag, tag) == 0)
            return f;
    }
    throw Pxa::TreeItemAddressError(QLatin1String(tag), QStringLiteral("not a speaker metadata field"));
}

} // namespace

DeviceBlock::DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}

DeviceBlock::~DeviceBlock() = default;

void DeviceBlock::writeLayout(const AddressSchemer &s)
{
    setU32(4, s.speakerMetaOffset());
    setU32(8, s.outputsOffset());
    for (quint8 i = 0; i < s.outputCount(); ++i)
        OutputBlock(bounds(), s.outputsOffset() + 52u * i).writeLayout(s, i);
    setU32(0, s.namesOffset());
    setU32(12, s.firOffset());
    setU16(32, s.totalFirTapCount());
}

OutputBlock DeviceBlock::output(int i) const
{
    return OutputBlock(bounds(), outputsAddress() + 52u * quint32(i));
}

char *DeviceBlock::speakerMeta() const
{
    return bounds().data + pointer<Pxa::tSpeakerMeta>(speakerMetaAddress());
}

QString DeviceBlock::speakerMetaText(const char *tag) const
{
    // The discarded speakerMeta() call tests the whole 408-byte record, not just the one field,
    // before any text is read.
    const Pxa::tSpeakerMeta::Field &f = metaField(tag);
    (void)speakerMeta();
    return Pxa::readImageText(*this, speakerMetaAddress() + quint32(f.offset), f.width);
}

void DeviceBlock::setSpeakerMetaText(const char *tag, const QString &text)
{
    const Pxa::tSpeakerMeta::Field &f = metaField(tag);
    (void)speakerMeta();
    Pxa::writeImageText(*this, speakerMetaAddress() + quint32(f.offset), f.width, text);
}

quint16 DeviceBlock::nominalBand(int k) const
{
    // Only the lowest bit of k counts, so the offset is 0 or 2 and stays clear of the texts from 4
    // on; k = 3 reads band 1.
    return qFromLittleEndian<quint16>(speakerMeta() + 2 * (k & 1));
}

void DeviceBlock::setNominalBand(int k, qint64 v)
{
    // A temporary wrapper on the metadata makes the offset count from there, not from the device
    // record.
    Pxa::StructWrapperBase<Pxa::tSpeakerMeta>(bounds(), speakerMetaAddress()).setU16(2 * (k & 1), v);
}

qint64 DeviceBlock::nameOffset() const
{
    return pointer<tName>(nameAddress());
}

qint64 DeviceBlock::crcLength() const
{
    // The clamp keeps the length within the image even if the stored FIR address resolves outside
    // it.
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

} // namespace DAXoverBin
