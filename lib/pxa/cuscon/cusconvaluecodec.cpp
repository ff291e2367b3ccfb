#include "pxa/cuscon/cusconvaluecodec.h"

#include <QDebug>
#include <algorithm>

#include "pxa/core/bytereader.h"
#include "pxa/cuscon/cusconerrors.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

const TreeItemDescription &itemOf(const DeviceConfigRepo &repository, int presetTypeId, const char *tag)
{
    const PresetDescription *description = repository.presetDescriptionForPti(presetTypeId);
    const TreeItemDescription *d = description ? description->itemDescription(QLatin1String(tag)) : nullptr;
    if (!d)
        throw IllegalCusConValue(
            QStringLiteral("No item %1 in preset type %2").arg(QLatin1String(tag)).arg(presetTypeId));
    return *d;
}

// The binary value of a value, refused when it does not fit its field.
quint16 binaryU16(const TreeItemDescription &d, const QVariant &value)
{
    const int b = d.binaryValueFromVariant(value);
    if (b < 0 || b > 0xFFFF)
        throw IllegalItemData(value, d.xmlTag());
    return quint16(b);
}

// Whether a payload length suits the type; logs why not.
bool lengthSuits(CusConCtlType type, int length)
{
    switch (type) {
    case Gain:
        if (length == 3)
            return true;
        qCDebug(lcImage2) << "Unsupported gain format of" << length << "bytes";
        return false;
    case Delay:
        if (length == 4)
            return true;
        qCDebug(lcImage2) << "Unsupported" << "delay192" << "format of" << length << "bytes";
        return false;
    case Mute:
        if (length == 1)
            return true;
        qCDebug(lcImage2) << "Unsupported mute-format:" << length << "bytes";
        return false;
    case EqParametric:
        if (length % CusConValueCodec::BiquadSize == 0)
            return true;
        qCDebug(lcImage2) << "Unsupported EQ format of" << length << "bytes";
        return false;
    default:
        return true;
    }
}

bool isDecodedType(CusConCtlType type)
{
    return type == Gain || type == Delay || type == Mute || type == EqParametric;
}

// Decodes one payload whose length was checked against its type.
std::optional<QVariant> decodePayload(const QByteArray &payload, CusConCtlType type,
                                      const DeviceConfigRepo &repository, int presetTypeId)
{
    ByteReader r(payload);
    switch (type) {
    case Gain: {
        const bool mute = r.u8() != 0;
        const double gain = itemOf(repository, presetTypeId, "gain").variantFromBinaryValue(r.u16()).toDouble();
        return QVariant::fromValue(CusConGainValue(mute, gain));
    }
    case Delay:
        return itemOf(repository, presetTypeId, "delay192").variantFromBinaryValue(r.i32());
    case Mute:
        return QVariant::fromValue(CusConMuteValue(r.u8()));
    case EqParametric: {
        const auto bands = CusConValueCodec::eqBandsFromBinary(payload, payload.size() / CusConValueCodec::BiquadSize,
                                                               repository);
        if (!bands)
            return std::nullopt;
        return QVariant::fromValue(*bands);
    }
    default:
        return QVariant();
    }
}

} // namespace

QByteArray CusConValueCodec::eqBandsToBinary(const CusConEqValue &bands, const DeviceConfigRepo &repository)
{
    QByteArray bytes;
    for (const CusConEqRecord &record : cusConEqToBinary(bands, repository))
        bytes.append(reinterpret_cast<const char *>(record.data()), int(record.size()));
    return bytes;
}

std::optional<CusConEqValue> CusConValueCodec::eqBandsFromBinary(const QByteArray &bytes, int bandCount,
                                                                 const DeviceConfigRepo &repository)
{
    if (bandCount < 0 || qint64(bandCount) * BiquadSize > bytes.size())
        return std::nullopt;
    std::vector<CusConEqRecord> records(static_cast<size_t>(bandCount));
    for (int i = 0; i < bandCount; ++i)
        std::copy_n(bytes.constData() + BiquadSize * i, BiquadSize, reinterpret_cast<char *>(records[size_t(i)].data()));
    try {
        return cusConEqFromBinary(records, repository);
    } catch (const IllegalCusConValue &e) {
        qCDebug(lcImage2).noquote() << "Failed reading CusConEqValue:" << QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

QByteArray CusConValueCodec::ctlValuePayload(const CusConCtlValue &value, const DeviceConfigRepo &repository)
{
    const int pti = ValuePresetTypeId;
    ByteWriter w;
    switch (CusConCtlType(value.type)) {
    case Gain: {
        const CusConGainValue gain = value.value.canConvert<CusConGainValue>()
            ? value.value.value<CusConGainValue>()
            : CusConGainValue(false, 0.0);
        w.u8(gain.first ? 1 : 0).u16(binaryU16(itemOf(repository, pti, "gain"), gain.second));
        break;
    }
    case Delay:
        w.i32(itemOf(repository, pti, "delay192").binaryValueFromVariant(value.value));
        break;
    case Mute:
        w.u8(value.value.canConvert<CusConMuteValue>() ? quint8(value.value.value<CusConMuteValue>()) : 0);
        break;
    case EqParametric: {
        const CusConEqValue bands = value.value.value<CusConEqValue>();
        if (bands.bandCount() > MaxEqBands)
            throw IllegalCusConValue(
                QStringLiteral("EQ of %1 bands, at most %2 possible").arg(bands.bandCount()).arg(MaxEqBands));
        w.bytes(eqBandsToBinary(bands, repository));
        break;
    }
    default:
        break;
    }
    return w.data();
}

QByteArray CusConValueCodec::ctlValuesToBinary(const QList<CusConCtlValue> &values,
                                               const DeviceConfigRepo &repository)
{
    ByteWriter w;
    for (const CusConCtlValue &value : values) {
        const QByteArray payload = ctlValuePayload(value, repository);
        w.u8(value.type).u8(value.isBypass ? 1 : 0).u8(quint8(payload.size())).bytes(payload);
    }
    return w.data();
}

QByteArray CusConValueCodec::cusConValuesToBinary(const CusConValues &values, const DeviceConfigRepo &repository)
{
    ByteWriter w;
    w.u16(quint16(1 | (values.isBypass ? 2 : 0)));
    w.bytes(ctlValuesToBinary(values.ctlValues, repository));
    return w.data();
}

std::optional<QList<CusConCtlValue>> CusConValueCodec::ctlValuesFromBinary(const QByteArray &bytes,
                                                                           const DeviceConfigRepo &repository)
{
    QList<CusConCtlValue> values;
    ByteReader r(bytes);
    while (r.remaining() >= 3) {
        CusConCtlValue value;
        value.type = r.u8();
        value.isBypass = r.u8() & 1;
        const int length = r.u8();
        if (length > r.remaining()) {
            qCDebug(lcImage2) << "Received bogus length in TLV:" << length << ", but only" << r.remaining() << "bytes left";
            return std::nullopt;
        }
        const QByteArray payload = r.bytes(length);
        const CusConCtlType type = CusConCtlType(value.type);
        if (!lengthSuits(type, length))
            return std::nullopt;
        if (isDecodedType(type)) {
            const std::optional<QVariant> decoded = decodePayload(payload, type, repository, ValuePresetTypeId);
            if (!decoded)
                return std::nullopt;
            value.value = *decoded;
        }
        values.append(value);
    }
    return values;
}

std::optional<QVariant> CusConValueCodec::ctlValueFromPayload(const QByteArray &payload, quint8 type,
                                                              const DeviceConfigRepo &repository, int presetTypeId)
{
    const CusConCtlType t = CusConCtlType(type);
    if (!isDecodedType(t) || !lengthSuits(t, payload.size()))
        return std::nullopt;
    return decodePayload(payload, t, repository, presetTypeId);
}

std::optional<CusConValues> CusConValueCodec::cusConValuesFromBinary(const QByteArray &bytes,
                                                                     const DeviceConfigRepo &repository)
{
    if (bytes.size() < 2)
        return std::nullopt;
    ByteReader r(bytes);
    const quint16 flags = r.u16();
    if (!(flags & 1) || (flags & ~quint16(3)))
        return std::nullopt;
    const auto ctlValues = ctlValuesFromBinary(bytes.mid(2), repository);
    if (!ctlValues)
        return std::nullopt;
    CusConValues values;
    values.isBypass = flags & 2;
    values.ctlValues = *ctlValues;
    return values;
}

bool writeCusConEqBand(const CusConEqValue &bands, int index, TreeItem *eq)
{
    if (!eq || index < 0 || index >= bands.bandCount())
        return false;
    const EqBand &band = bands.bands().at(size_t(index));
    eq->setChildValue(QStringLiteral("frequency"), band.frequency);
    eq->setChildValue(QStringLiteral("eqtype"), band.eqType);
    eq->setChildValue(QStringLiteral("quality"), band.quality);
    eq->setChildValue(QStringLiteral("gain"), band.gain);
    eq->setChildValue(QStringLiteral("active"), band.active);
    return true;
}

} // namespace Pxa
