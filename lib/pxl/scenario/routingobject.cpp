#include "pxl/scenario/routingobject.h"

#include "pxl/db/dbstatements.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/routingmodel.h"

#include <QSqlQuery>

namespace Pxl {

RoutingObject::RoutingObject(RoutingModel *model, DevicesModel *devices, const QSqlRecord &row)
    : AbstractPersistentObject(model, row)
    , m_devices(devices)
{
}

DeviceObject *RoutingObject::deviceOfId(int id) const
{
    return m_devices ? m_devices->deviceObjectAt(m_devices->rowOfId(id)) : nullptr;
}

DeviceObject *RoutingObject::outDevice()
{
    return deviceOfId(valueAt(1).toInt());
}

DeviceObject *RoutingObject::inDevice()
{
    return deviceOfId(valueAt(3).toInt());
}

QString RoutingObject::inPortId()
{
    return valueAt(4).toString();
}

QString RoutingObject::outPortId()
{
    return valueAt(2).toString();
}

int RoutingObject::outPortIndex()
{
    DeviceObject *device = outDevice();
    return device ? device->outputPorts().indexOf(outPortId()) : -1;
}

int RoutingObject::inPortIndex()
{
    DeviceObject *device = inDevice();
    return device ? device->inputPorts().indexOf(inPortId()) : -1;
}

QStringList RoutingObject::compatibleOutPorts(DeviceObject *device)
{
    QStringList ports;
    if (!device)
        return ports;
    const int inputClass = inputClassOfPortId(inPortId());
    for (const QString &port : device->outputPorts()) {
        if (isRoutingCompatible(inputClass, portKind(port)))
            ports.append(port);
    }
    return ports;
}

QList<QPair<DeviceObject *, QStringList>> RoutingObject::sourceChoices()
{
    QList<QPair<DeviceObject *, QStringList>> choices;
    if (!m_devices)
        return choices;
    for (DeviceObject *device : m_devices->deviceObjects()) {
        const QStringList ports = compatibleOutPorts(device);
        if (!ports.isEmpty())
            choices.append({device, ports});
    }
    return choices;
}

void RoutingObject::remove()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM routing WHERE id=?;"));
    query.addBindValue(id());
    execQueryOrThrow(query);
}

void RoutingObject::save()
{
    updateRecordById(database(), QStringLiteral("routing"), record(QString()));
}

QSqlRecord RoutingObject::load(const QString &)
{
    return QSqlRecord();
}

QStringList RoutingObject::dependentKeys(const QString &)
{
    return {};
}

void RoutingObject::afterValueSet(const QString &key, const QVariant &value)
{
    if (key != QLatin1String("out_device_id"))
        return;
    const QStringList ports = compatibleOutPorts(deviceOfId(value.toInt()));
    if (ports.contains(outPortId()) || ports.isEmpty())
        return;
    setValue(QStringLiteral("out_port_id"), ports.first());
}

} // namespace Pxl
