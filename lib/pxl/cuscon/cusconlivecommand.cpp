#include "pxl/cuscon/cusconlivecommand.h"

#include <QtEndian>

#include "pxa/converter/binaryconverter.h"
#include "pxa/cuscon/cusconerrors.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxl/core/logcategories.h"

namespace Pxl {
namespace Cus {

namespace {
constexpr int IdWidth = 23;
constexpr quint8 BypassMark = 0xFF;
} // namespace

QByteArray cusConLiveRecord(quint8 flags, const QByteArray &id, quint8 ctlIndex, quint8 ctlType)
{
    QByteArray record(CusConLiveRecordSize, '\0');
    record[0] = char(flags);
    for (int i = 0; i < IdWidth && i < id.size(); ++i)
        record[2 + i] = id.at(i);
    record[25] = char(ctlIndex);
    record[26] = char(ctlType);
    return record;
}

QByteArray cusConLivePayload(const QByteArray &id, int ctlIndex, const Pxa::CusConValues &values,
                             const Pxa::BinaryConverter *converter)
{
    if (ctlIndex == -1)
        return cusConLiveRecord(0x02, id, BypassMark, BypassMark) + QByteArray(1, values.isBypass ? '\x01' : '\x00');
    if (!converter)
        throw Pxa::IllegalCusConValue(QStringLiteral("No binary converter for the value of control %1").arg(ctlIndex));
    const Pxa::CusConCtlValue &value = values.ctlValues.at(ctlIndex);
    // Encoded first: a value the converter refuses builds no record.
    const QByteArray bytes = converter->ctlValuePayload(value);
    return cusConLiveRecord(value.isBypass ? 0x01 : 0x00, id, quint8(ctlIndex), value.type) + bytes;
}

QByteArray cusConTestPayload(const QByteArray &id, Pxa::CusConCtlType type)
{
    QByteArray bytes;
    switch (type) {
    case Pxa::Gain:
        bytes = QByteArray::fromRawData("\x00\x42\x00", 3);
        break;
    case Pxa::Delay: {
        char word[4];
        qToLittleEndian<qint32>(666, word);
        bytes = QByteArray(word, 4);
        break;
    }
    case Pxa::Mute:
        bytes = QByteArray(1, '\x01');
        break;
    default:
        break;
    }
    return cusConLiveRecord(0x00, id, 0, quint8(type)) + bytes;
}

QList<Pxa::DeviceCommand> cusConLiveCommands(Pxa::AbstractDeviceCommandFactory *factory, const QByteArray &payload,
                                             bool live)
{
    auto *v2 = dynamic_cast<Pxa::V2DeviceCommandFactory *>(factory);
    if (!v2) {
        qCWarning(lcCusCon).noquote() << "Custom-controller commands need protocol version 2";
        return {};
    }
    Pxa::BasicHeader header;
    header.setType(CusConLiveMessageType);
    if (live) {
        header.setFlag(Pxa::BasicHeader::EXP);
        header.setComponent(0xFF);
    }
    header.appendPayload(payload);
    return {v2->makeCommand(header)};
}

} // namespace Cus
} // namespace Pxl
