#include "pxl/scenario/devicespecmodel.h"

#include "pxl/db/dbstatements.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/scenariodbmanager.h"

#include <QSqlQuery>

namespace Pxl {

DeviceSpecModel::DeviceSpecModel(ScenarioDbManager *owner) : AbstractPersistentObjectsModel(owner) {}

int DeviceSpecModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

QString DeviceSpecModel::tableName() const
{
    return QStringLiteral("preset_device_spec");
}

QStringList DeviceSpecModel::columns() const
{
    return {QStringLiteral("id"),       QStringLiteral("category"),    QStringLiteral("vendor_id"),
            QStringLiteral("device_type_id"), QStringLiteral("model_id"), QStringLiteral("system_type"),
            QStringLiteral("cluster_setup")};
}

int DeviceSpecModel::specId(QSqlQuery &query, const PresetDeviceSpec &spec)
{
    for (DeviceSpecObject *object : specObjects()) {
        if (object->spec() == spec)
            return object->id();
    }
    query.prepare(QStringLiteral("INSERT INTO preset_device_spec(category, vendor_id, device_type_id, model_id, "
                                 "system_type, cluster_setup) VALUES (?, ?, ?, ?, ?, ?)"));
    query.addBindValue(spec.category);
    query.addBindValue(static_cast<uint>(spec.vendorId));
    query.addBindValue(spec.deviceTypeId);
    query.addBindValue(static_cast<uint>(spec.modelId));
    query.addBindValue(spec.systemType);
    query.addBindValue(spec.clusterSetup);
    execQueryOrThrow(query);
    const int id = query.lastInsertId().toInt();
    for (const PresetDeviceSpec::Component &component : spec.components) {
        query.prepare(QStringLiteral(
            "INSERT INTO preset_device_spec_component(device_spec_id, component_type, mount_angle) VALUES (?, ?, ?)"));
        query.addBindValue(id);
        query.addBindValue(component.componentType);
        query.addBindValue(component.mountAngle);
        execQueryOrThrow(query);
    }
    return id;
}

QList<DeviceSpecObject *> DeviceSpecModel::specObjects() const
{
    QList<DeviceSpecObject *> objects;
    for (int row = 0; row < rowCount(); ++row) {
        if (DeviceSpecObject *object = specAt(row))
            objects.append(object);
    }
    return objects;
}

DeviceSpecObject *DeviceSpecModel::specAt(int row) const
{
    return qobject_cast<DeviceSpecObject *>(objectAt(row));
}

ScenarioDspLibrary *DeviceSpecModel::dspLibrary() const
{
    return owner() ? owner()->dspLibrary() : nullptr;
}

ScenarioSpeakerLibrary *DeviceSpecModel::speakerLibrary() const
{
    return owner() ? owner()->speakerLibrary() : nullptr;
}

AbstractPersistentObject *DeviceSpecModel::createObject(const QSqlRecord &row)
{
    return new DeviceSpecObject(this, row);
}

} // namespace Pxl
