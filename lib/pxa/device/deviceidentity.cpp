#include "deviceidentity.h"

#include <QDebug>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "device/devicedata.h"

namespace Pxa {

namespace {

constexpr int ModelInfoType = 4;
constexpr int ModelInfoSize = 50;
constexpr int ModelIdAt = 26;

// Walks the records of one component's data element (type byte, length byte
// with the header included, payload) for its model-information record. The
// walk stops at a record of length 0 and at a model-information record that
// runs past the element's end; a later model-information record overwrites
// an earlier one.
quint16 modelIdOf(const QByteArray &element)
{
    const qint64 size = element.size();
    const char *data = element.constData();
    unsigned char record[ModelInfoSize] = {};
    qint64 firstLength = -1;
    qint64 offset = 0;
    while (offset < size - 2) {
        const int type = quint8(data[offset]);
        const qint64 length = quint8(data[offset + 1]);
        if (type == ModelInfoType) {
            const bool fits = offset + length <= size;
            if (firstLength < 0)
                firstLength = fits ? length : 0;
            if (!fits)
                break;
            std::memcpy(record, data + offset, size_t(std::min<qint64>(length, ModelInfoSize)));
        }
        if (length == 0)
            break;
        offset += length;
    }
    if (firstLength <= 0)
        return DeviceIdentity::NoModel;
    return qFromLittleEndian<quint16>(record + ModelIdAt);
}

} // namespace

DeviceIdentity::DeviceIdentity(quint8 vendor, int deviceTypeId, const QVector<quint16> &modelIds)
    : vendor(vendor), deviceTypeId(deviceTypeId), modelIds(modelIds)
{
}

DeviceIdentity DeviceIdentity::fromDeviceData(const DeviceData &data, const QVector<QByteArray> &elements)
{
    DeviceIdentity id;
    if (!data.isValid())
        return id;
    id.vendor = data.vendorId();
    id.deviceTypeId = data.deviceTypeId();
    if (id.deviceTypeId >= 256 && elements.size() != data.ddeCount()) {
        qDebug().noquote() << QStringLiteral("DDEs incomplete: %1 claimed, %2 received")
                                  .arg(data.ddeCount())
                                  .arg(elements.size());
        return id;
    }
    id.modelIds.reserve(elements.size());
    for (const QByteArray &e : elements)
        id.modelIds.append(modelIdOf(e));
    return id;
}

QString DeviceIdentity::toString() const
{
    if (modelIds.isEmpty())
        return QStringLiteral("0x??:????:????");
    const uint model = deviceTypeId >= 256 ? 0u : modelIds.first();
    return QStringLiteral("0x%1:%2:%3")
        .arg(uint(vendor), 2, 16, QLatin1Char('0'))
        .arg(uint(deviceTypeId), 4, 16, QLatin1Char('0'))
        .arg(model, 4, 16, QLatin1Char('0'));
}

uint qHash(const DeviceIdentity &identity, uint seed)
{
    auto combine = [&seed](uint h) { seed ^= h + 0x9e3779b9u + (seed << 6) + (seed >> 2); };
    combine(::qHash(identity.vendor));
    combine(::qHash(identity.deviceTypeId));
    for (quint16 m : identity.modelIds)
        combine(::qHash(m));
    return seed;
}

} // namespace Pxa
