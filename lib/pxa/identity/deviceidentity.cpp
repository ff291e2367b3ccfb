/*
 * Turns reported device data and data elements into a vendor, a type and a list of model ids, and
 * gives that value a text form and a hash. The model ids come from modelIdOf(), one per element in
 * order; toString() shows an empty list as question marks.
 */
#include "pxa/identity/deviceidentity.h"

#include <QDebug>
#include <QHash>

#include "pxa/core/logcategories.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/modelrecords.h"

namespace Pxa {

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
    // Below type 256 the counts are not compared, and the list is as long as the elements
    // received. On a mismatch the vendor and type set above are still returned.
    if (id.deviceTypeId >= 256 && elements.size() != data.ddeCount()) {
        qCDebug(lcDevice).noquote() << QStringLiteral("DDEs incomplete: %1 claimed, %2 received")
                                  .arg(data.ddeCount())
                                  .arg(elements.size());
        return id;
    }
    id.modelIds.reserve(elements.size());
    for (int component = 0; component < elements.size(); ++component)
        id.modelIds.append(modelIdOf(elements, component));
    return id;
}

QString DeviceIdentity::toString() const
{
    if (modelIds.isEmpty())
        return QStringLiteral("0x??:????:????");
    const uint model = deviceTypeId >= 256 ? 0u : modelIds.first();
    return formatDeviceIdentity(vendor, uint(deviceTypeId), model);
}

uint qHash(const DeviceIdentity &identity, uint seed)
{
    // Hashes the same fields that operator== compares, so equal identities hash alike. Mixing in
    // the running seed makes the order of the model ids count.
    auto combine = [&seed](uint h) { seed ^= h + 0x9e3779b9u + (seed << 6) + (seed >> 2); };
    combine(::qHash(identity.vendor));
    combine(::qHash(identity.deviceTypeId));
    for (quint16 m : identity.modelIds)
        combine(::qHash(m));
    return seed;
}

} // namespace Pxa
