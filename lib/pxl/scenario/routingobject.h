#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

#include "pxl/scenario/abstractpersistentobject.h"

namespace Pxl {

class DeviceObject;
class DevicesModel;
class RoutingModel;

// One connection of a scenario's routing (a row of "routing"): from an
// output port of one device to an input port of another.
class RoutingObject : public AbstractPersistentObject
{
    Q_OBJECT
public:
    RoutingObject(RoutingModel *model, DevicesModel *devices, const QSqlRecord &row);

    DeviceObject *outDevice();
    DeviceObject *inDevice();
    QString inPortId();
    QString outPortId();
    // Position of the port among its device's ports; -1 when absent.
    int outPortIndex();
    int inPortIndex();
    // The device's out-ports that may feed this row's in-port, in its order.
    QStringList compatibleOutPorts(DeviceObject *device);
    // Every device with compatible out-ports, with them, in model order.
    QList<QPair<DeviceObject *, QStringList>> sourceChoices();

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
    void afterValueSet(const QString &key, const QVariant &value) override;

private:
    DeviceObject *deviceOfId(int id) const;

    DevicesModel *m_devices;
};

} // namespace Pxl
