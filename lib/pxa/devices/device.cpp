#include "devices/device.h"

#include <QMetaObject>

#include <QDebug>

#include "core/exception.h"
#include "core/logcategories.h"
#include "devices/presetlistsyncer.h"
#include "image/binaryconverter.h"
#include "link/abstractdevicecommandfactory.h"
#include "preset/dpreset.h"
#include "link/devicecommunicator.h"
#include "request/simplecommandrequest.h"
#include "tree/treeitem.h"

namespace Pxa {

namespace {
const int registeredIndex = qRegisterMetaType<PresetInfoList::Index>("Pxa::PresetInfoList::Index");
const int registeredMonitoring = qRegisterMetaType<MonitoringData>("Pxa::MonitoringData");
} // namespace

Device::Device(QObject *parent)
    : QObject(parent)
{
    Q_UNUSED(registeredIndex);
    Q_UNUSED(registeredMonitoring);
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
        .arg(displayName())
        .arg(uniqueId(), 0, 16)
        .arg(deviceTypeId(), 0, 16)
        .arg(firmwareVersion().toString());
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

SimpleCommandRequest *Device::recallPreset(const PresetInfoList::Index &idx, int flags)
{
    auto *request = new SimpleCommandRequest(this, [idx, flags](AbstractDeviceCommandFactory *factory) {
        return QList<DeviceCommand>{factory->recallPreset(idx, static_cast<quint8>(flags))};
    });
    request->setTimeout(2000);
    request->send();
    return request;
}

SubmitPresetRequest *Device::submitPreset(const DPreset *preset, const PresetInfoList::Index &idx)
{
    QVector<QByteArray> images;
    try {
        if (!preset || !binaryConverter || !presetPreprocessor)
            throw Exception(QStringLiteral("no preset converter for this device"));
        images = binaryConverter->binariesFromPreset(*preset, deviceData(), *presetPreprocessor);
    } catch (const std::exception &e) {
        qCWarning(lcDevices).noquote() << toString() << ":" << e.what();
        images.clear();
    }
    return createSubmitPresetRequest(images, idx);
}

SimpleCommandRequest *Device::resetFlash(int flags)
{
    auto *request = new SimpleCommandRequest(this, [flags](AbstractDeviceCommandFactory *factory) {
        return factory->resetFlash(flags);
    });
    request->setTimeout(20000);
    if (flags & 0x04) {
        connect(request, &AbstractRequest::finished, this, &Device::cusConListChangePossible);
        connect(request, &AbstractRequest::failed, this, &Device::cusConListChangePossible);
    } else if (presetListSyncer) {
        PresetListSyncer *syncer = presetListSyncer;
        if (flags & 0x02) {
            connect(request, &AbstractRequest::finished, syncer, &PresetListSyncer::refreshActivePreset);
            connect(request, &AbstractRequest::failed, syncer, &PresetListSyncer::refreshActivePreset);
        } else {
            connect(request, &AbstractRequest::finished, syncer, &PresetListSyncer::refreshAll);
        }
    }
    request->send();
    return request;
}

SimpleCommandRequest *Device::createRebootRequest(bool triggerUpdate)
{
    auto *request = new SimpleCommandRequest(this, [triggerUpdate](AbstractDeviceCommandFactory *factory) {
        return QList<DeviceCommand>{factory->reboot(triggerUpdate)};
    });
    request->retainLocalIp();
    return request;
}

DeviceIdentity deviceIdentityOf(const Device *device)
{
    if (!device)
        return DeviceIdentity();
    return DeviceIdentity::fromDeviceData(device->deviceData(), device->deviceDataExtensions());
}

QVector<quint16> modelIdsOfDevice(const Device *device)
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
