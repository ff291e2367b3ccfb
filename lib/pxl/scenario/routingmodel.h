#pragma once

#include "pxl/scenario/scenarioroutingmodel.h"

namespace Pxl {

class DeviceObject;
class DevicesModel;
class RoutingObject;

// The routing of a scenario: one routing object per row of "routing", with
// the port choices of its editor and the consistency check.
class RoutingModel : public ScenarioRoutingModel
{
    Q_OBJECT
public:
    enum Roles { EditorKindRole = 258, ValueListRole = 259, ValueListDisplayRole = 260 };

    RoutingModel(DevicesModel *devices, ScenarioDbManager *owner);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QString tableName() const override;
    QStringList columns() const override;

    DevicesModel *devicesModel() const { return m_devices; }
    RoutingObject *routingAt(int row) const;
    RoutingObject *routingForInPort(DeviceObject *device, const QString &inPortId) const;
    // Connects two ports ("hilevel") and reloads the model.
    void connectPorts(DeviceObject *outDevice, const QString &outPortId, DeviceObject *inDevice,
                      const QString &inPortId);
    // The statements on the scenario database, inside the caller's
    // transaction; they throw Pxa::DbTransactionFailed and do not reload.
    // A row whose out-port cannot feed its in-port, or that closes a loop
    // through the routed devices, is refused the same way.
    void insertRouting(int outDeviceId, const QString &outPortId, int inDeviceId, const QString &inPortId,
                       const QString &connectionType);
    void insertHilevelRouting(int outDeviceId, const QString &outPortId, int inDeviceId, const QString &inPortId);
    // Removes the connections into the component's in-ports: "component.<n>"
    // and "component.<n>.<element>", never those of another component.
    void removeComponentInputRouting(int inDeviceId, int component);
    void removeInputRouting(int inDeviceId);
    // 0 consistent, 1 repairable gaps, 2 broken.
    int checkRouting();
    int checkConsistency() override { return checkRouting(); }

protected:
    AbstractPersistentObject *createObject(const QSqlRecord &row) override;

private:
    // True when a row from the out-device to the in-device would feed a
    // device's signal back into itself.
    bool closesLoop(int outDeviceId, int inDeviceId);

    DevicesModel *m_devices;
};

} // namespace Pxl
