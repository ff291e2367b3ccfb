#include "cusconvaluecodec.h"

#include <QDebug>
#include <limits>

#include "core/bytereader.h"
#include "core/exception.h"
#include "tree/presetdescription.h"
#include "tree/treeitem.h"
#include "tree/treeitemdescription.h"

namespace Pxa {

namespace {

constexpr quint16 BiquadValid = 0x8000;
constexpr quint16 BiquadIsEq = 0x4000;
constexpr quint16 BiquadActive = 0x1000;

const TreeItemDescription &itemOf(const PresetDescription &description, const char *tag)
{
    const TreeItemDescription *d = description.itemDescription(QLatin1String(tag));
    if (!d)
        throw IllegalCusConValue(QStringLiteral("No item description for %1").arg(QLatin1String(tag)));
    return *d;
}

// The binary value of a value, refused when it does not fit its field.
qint64 binaryIn(const TreeItemDescription &d, const QVariant &value, qint64 min, qint64 max)
{
    const qint64 b = d.binaryValueFromVariant(value);
    if (b < min || b > max)
        throw IllegalItemData(value, d.xmlTag());
    return b;
}

quint16 binaryU16(const TreeItemDescription &d, const QVariant &value)
{
    return quint16(binaryIn(d, value, 0, 0xFFFF));
}

void writeBiquad(ByteWriter &w, const CusConEqValue &band, const PresetDescription &description)
{
    const quint32 quality = quint32(binaryIn(itemOf(description, "quality"), band.quality, 0,
                                             std::numeric_limits<qint32>::max()));
    const quint16 type = quint16(binaryIn(itemOf(description, "eqtype"), band.eqType, 0, 15));
    const quint16 gain = binaryU16(itemOf(description, "gain"), band.gain);
    const quint16 frequency = binaryU16(itemOf(description, "frequency"), band.frequency);
    const quint16 flags = BiquadValid | BiquadIsEq | (band.active ? BiquadActive : 0) | quint16(type << 8);
    w.u32(quality).u16(flags).u16(gain).u16(frequency).u16(0);
}

// Throws IllegalCusConValue for a record that is not a valid EQ.
CusConEqValue readBiquad(ByteReader &r, const PresetDescription &description)
{
    const quint32 quality = r.u32();
    const quint16 flags = r.u16();
    const quint16 gain = r.u16();
    const quint16 frequency = r.u16();
    r.skip(2);
    if ((flags & (BiquadValid | BiquadIsEq)) != (BiquadValid | BiquadIsEq))
        throw IllegalCusConValue(QStringLiteral("tBiquad invalid"));
    const int type = (flags >> 8) & 0xF;
    const TreeItemDescription &typeItem = itemOf(description, "eqtype");
    if (typeItem.isEnum() && type >= typeItem.valueList().size())
        throw IllegalCusConValue(QStringLiteral("Unsupported EqType %1").arg(type));
    CusConEqValue band;
    band.eqType = type;
    band.quality = itemOf(description, "quality").variantFromBinaryValue(int(quality)).toDouble();
    band.gain = itemOf(description, "gain").variantFromBinaryValue(gain).toDouble();
    band.frequency = itemOf(description, "frequency").variantFromBinaryValue(frequency).toDouble();
    band.active = flags & BiquadActive;
    return band;
}

// Decodes one payload whose length was checked against its type.
std::optional<QVariant> decodePayload(const QByteArray &payload, CusConCtlType type,
                                      const PresetDescription &description)
{
    ByteReader r(payload);
    switch (type) {
    case CusConCtlType::Gain: {
        const bool mute = r.u8() != 0;
        const double gain = itemOf(description, "gain").variantFromBinaryValue(r.u16()).toDouble();
        return QVariant::fromValue(CusConGainValue(mute, gain));
    }
    case CusConCtlType::Delay:
        return itemOf(description, "delay192").variantFromBinaryValue(r.i32());
    case CusConCtlType::Mute:
        return QVariant::fromValue(CusConMuteValue(r.u8()));
    case CusConCtlType::EqParametric: {
        const auto bands = CusConValueCodec::eqBandsFromBinary(payload, payload.size() / CusConValueCodec::BiquadSize,
                                                               description);
        if (!bands)
            return std::nullopt;
        return QVariant::fromValue(*bands);
    }
    default:
        return QVariant();
    }
}

// Whether a payload length suits the type; logs why not.
bool lengthSuits(CusConCtlType type, int length)
{
    switch (type) {
    case CusConCtlType::Gain:
        if (length == 3)
            return true;
        qDebug() << "Unsupported gain format of" << length << "bytes";
        return false;
    case CusConCtlType::Delay:
        if (length == 4)
            return true;
        qDebug() << "Unsupported" << "delay192" << "format of" << length << "bytes";
        return false;
    case CusConCtlType::Mute:
        if (length == 1)
            return true;
        qDebug() << "Unsupported mute-format:" << length << "bytes";
        return false;
    case CusConCtlType::EqParametric:
        if (length % CusConValueCodec::BiquadSize == 0)
            return true;
        qDebug() << "Unsupported EQ format of" << length << "bytes";
        return false;
    default:
        return true;
    }
}

bool isDecodedType(CusConCtlType type)
{
    return type == CusConCtlType::Gain || type == CusConCtlType::Delay || type == CusConCtlType::Mute
        || type == CusConCtlType::EqParametric;
}

} // namespace

void registerCusConValueTypes()
{
    qRegisterMetaType<CusConGainValue>();
    qRegisterMetaType<CusConMuteValue>("Pxa::CusConMuteValue");
    qRegisterMetaType<CusConEqValue>("Pxa::CusConEqValue");
    qRegisterMetaType<CusConEqValues>("Pxa::CusConEqValues");
}

QByteArray CusConValueCodec::eqBandsToBinary(const CusConEqValues &bands, const PresetDescription &description)
{
    ByteWriter w;
    for (const CusConEqValue &band : bands)
        writeBiquad(w, band, description);
    return w.data();
}

std::optional<CusConEqValues> CusConValueCodec::eqBandsFromBinary(const QByteArray &bytes, int bandCount,
                                                                  const PresetDescription &description)
{
    if (bandCount < 0 || qint64(bandCount) * BiquadSize > bytes.size())
        return std::nullopt;
    ByteReader r(bytes);
    CusConEqValues bands;
    try {
        for (int i = 0; i < bandCount; ++i)
            bands.append(readBiquad(r, description));
    } catch (const IllegalCusConValue &e) {
        qDebug().noquote() << "Failed reading CusConEqValue:" << QString::fromUtf8(e.what());
        return std::nullopt;
    }
    return bands;
}

QByteArray CusConValueCodec::ctlValuePayload(const CusConCtlValue &value, const PresetDescription &description)
{
    ByteWriter w;
    switch (CusConCtlType(value.type)) {
    case CusConCtlType::Gain: {
        const CusConGainValue gain = value.value.canConvert<CusConGainValue>()
            ? value.value.value<CusConGainValue>()
            : CusConGainValue(false, 0.0);
        w.u8(gain.first ? 1 : 0).u16(binaryU16(itemOf(description, "gain"), gain.second));
        break;
    }
    case CusConCtlType::Delay:
        w.i32(itemOf(description, "delay192").binaryValueFromVariant(value.value));
        break;
    case CusConCtlType::Mute:
        w.u8(value.value.canConvert<CusConMuteValue>() ? quint8(value.value.value<CusConMuteValue>()) : 0);
        break;
    case CusConCtlType::EqParametric: {
        const CusConEqValues bands = value.value.value<CusConEqValues>();
        if (bands.size() > MaxEqBands)
            throw IllegalCusConValue(
                QStringLiteral("EQ of %1 bands, at most %2 possible").arg(bands.size()).arg(MaxEqBands));
        w.bytes(eqBandsToBinary(bands, description));
        break;
    }
    default:
        break;
    }
    return w.data();
}

QByteArray CusConValueCodec::ctlValuesToBinary(const QList<CusConCtlValue> &values,
                                               const PresetDescription &description)
{
    ByteWriter w;
    for (const CusConCtlValue &value : values) {
        const QByteArray payload = ctlValuePayload(value, description);
        w.u8(value.type).u8(value.isBypass ? 1 : 0).u8(quint8(payload.size())).bytes(payload);
    }
    return w.data();
}

QByteArray CusConValueCodec::cusConValuesToBinary(const CusConValues &values, const PresetDescription &description)
{
    ByteWriter w;
    w.u16(quint16(1 | (values.isBypass ? 2 : 0)));
    w.bytes(ctlValuesToBinary(values.ctlValues, description));
    return w.data();
}

std::optional<QList<CusConCtlValue>> CusConValueCodec::ctlValuesFromBinary(const QByteArray &bytes,
                                                                           const PresetDescription &description)
{
    QList<CusConCtlValue> values;
    ByteReader r(bytes);
    while (r.remaining() >= 3) {
        CusConCtlValue value;
        value.type = r.u8();
        value.isBypass = r.u8() & 1;
        const int length = r.u8();
        if (length > r.remaining()) {
            qDebug() << "Received bogus length in TLV:" << length << ", but only" << r.remaining() << "bytes left";
            return std::nullopt;
        }
        const QByteArray payload = r.bytes(length);
        const CusConCtlType type = CusConCtlType(value.type);
        if (!lengthSuits(type, length))
            return std::nullopt;
        if (isDecodedType(type)) {
            const std::optional<QVariant> decoded = decodePayload(payload, type, description);
            if (!decoded)
                return std::nullopt;
            value.value = *decoded;
        }
        values.append(value);
    }
    return values;
}

std::optional<QVariant> CusConValueCodec::ctlValueFromPayload(const QByteArray &payload, quint8 type,
                                                              const PresetDescription &description)
{
    const CusConCtlType t = CusConCtlType(type);
    if (!isDecodedType(t) || !lengthSuits(t, payload.size()))
        return std::nullopt;
    return decodePayload(payload, t, description);
}

std::optional<CusConValues> CusConValueCodec::cusConValuesFromBinary(const QByteArray &bytes,
                                                                     const PresetDescription &description)
{
    if (bytes.size() < 2)
        return std::nullopt;
    ByteReader r(bytes);
    const quint16 flags = r.u16();
    if (!(flags & 1) || (flags & ~quint16(3)))
        return std::nullopt;
    const auto ctlValues = ctlValuesFromBinary(bytes.mid(2), description);
    if (!ctlValues)
        return std::nullopt;
    CusConValues values;
    values.isBypass = flags & 2;
    values.ctlValues = *ctlValues;
    return values;
}

bool writeCusConEqBand(const CusConEqValues &bands, int index, TreeItem *eq)
{
    if (!eq || index < 0 || index >= bands.size())
        return false;
    const CusConEqValue &band = bands.at(index);
    eq->setChildValue(QStringLiteral("frequency"), band.frequency);
    eq->setChildValue(QStringLiteral("eqtype"), band.eqType);
    eq->setChildValue(QStringLiteral("quality"), band.quality);
    eq->setChildValue(QStringLiteral("gain"), band.gain);
    eq->setChildValue(QStringLiteral("active"), band.active);
    return true;
}

} // namespace Pxa
