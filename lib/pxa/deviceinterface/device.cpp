#include "pxa/deviceinterface/device.h"
#include "pxa/core/metatypes.h"

#include <QMetaObject>

#include <QDebug>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/devicecommunicator.h"
#include "pxa/tree/treeitem.h"

namespace Pxa {

Device::Device(QObject *parent)
    : QObject(parent)
{
    registerMetaTypes();
}

Device::~Device() = default;

QString Device::displayName() const
{
    return deviceData().name();
}

quint32 Device::uniqueId() const
{
    return 0xFFFFFFFFu;
}

void Device::onAncillaryNotification(const AbstractHeaderPtr &header)
{
    Q_UNUSED(header);
}

bool Device::isOnline() const
{
    const QBitArray states = onlineStates();
    return states.count(true) == states.size();
}

QString Device::toString() const
{
    return QStringLiteral("\"%1\" (uid=0x%2, dti=0x%3, fw=%4)")
        .arg(displayName(), QString::number(uniqueId(), 16), QString::number(deviceTypeId(), 16),
             firmwareVersion().toString());
}

DeviceTypeId Device::deviceTypeId() const
{
    return deviceData().deviceTypeId();
}

FirmwareVersionNumber Device::firmwareVersion() const
{
    return deviceData().firmwareVersion();
}

QHostAddress Device::ipAddress() const
{
    return connectionInfo().address;
}

void Device::lockIp()
{
    if (auto *c = qobject_cast<DeviceCommunicator *>(communicator()))
        c->lockIp(ipAddress());
}

void Device::unlockIp()
{
    if (auto *c = qobject_cast<DeviceCommunicator *>(communicator()))
        c->unlockIp(ipAddress());
}

DeviceIdentity deviceIdentityOf(const Device *device)
{
    if (!device)
        return DeviceIdentity();
    return DeviceIdentity::fromDeviceData(device->deviceData(), device->deviceDataExtensions());
}

QVector<quint16> deviceModelIds(const Device *device)
{
    return deviceIdentityOf(device).modelIds;
}

QString deviceIdentityText(const Device *device)
{
    return deviceIdentityOf(device).toString();
}

DeviceIdentity identityFromItem(const TreeItem *item)
{
    if (!item)
        return DeviceIdentity();
    DeviceIdentity identity;
    identity.vendor = static_cast<quint8>(item->childValue(QStringLiteral("vendor-id")).toInt());
    identity.deviceTypeId = item->childValue(QStringLiteral("device-type-id")).toInt();
    for (const TreeItem *model : item->children(QStringLiteral("model-id")))
        identity.modelIds.append(static_cast<quint16>(model->value().toUInt()));
    return identity;
}

void writeIdentityToItem(const DeviceIdentity &identity, TreeItem *item)
{
    if (!item)
        return;
    item->setChildValue(QStringLiteral("vendor-id"), int(identity.vendor));
    item->setChildValue(QStringLiteral("device-type-id"), identity.deviceTypeId);
    item->setChildCount(QStringLiteral("model-id"), identity.modelIds.size());
    const QList<TreeItem *> models = item->children(QStringLiteral("model-id"));
    for (int i = 0; i < models.size() && i < identity.modelIds.size(); ++i)
        models.at(i)->setValue(int(identity.modelIds.at(i)));
}

} // namespace Pxa
