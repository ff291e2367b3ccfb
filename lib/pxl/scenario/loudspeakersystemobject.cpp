#include "pxl/scenario/loudspeakersystemobject.h"

#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

#include <QSqlQuery>
#include <QtMath>

#include <stdexcept>

namespace Pxl {

LoudspeakerSystemObject::LoudspeakerSystemObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row)
    : DeviceObject(model, row)
{
    DevicesModel *devices = devicesModel();
    // A model that reads all its rows works the flags out once at the end.
    if (!devices || !devices->isResetting())
        m_effectivelyMuted = computeEffectivelyMuted();
    if (model) {
        connect(model, &AbstractPersistentObjectsModel::objectChanged, this, [this](int, const QString &key) {
            if (key != QLatin1String("ls.is_mute") && key != QLatin1String("ls.is_solo"))
                return;
            const bool muted = computeEffectivelyMuted();
            if (muted == m_effectivelyMuted)
                return;
            m_effectivelyMuted = muted;
            emit somethingChanged(QStringLiteral("calc.is_eff_mute"));
        });
    }
}

LoudspeakerSystemObject::~LoudspeakerSystemObject() = default;

QStringList LoudspeakerSystemObject::lsColumns(int fileVersion)
{
    QStringList columns{QStringLiteral("device_id"), QStringLiteral("system_type"), QStringLiteral("pos_x"),
                        QStringLiteral("pos_y"),     QStringLiteral("pos_z"),       QStringLiteral("dir_phi"),
                        QStringLiteral("gain"),      QStringLiteral("is_manual_pinpoint"),
                        QStringLiteral("pinpoint"),  QStringLiteral("cluster_setup")};
    if (fileVersion >= 1)
        columns << QStringLiteral("is_mute");
    if (fileVersion >= 5)
        columns << QStringLiteral("auto_eq_id");
    if (fileVersion >= 9)
        columns << QStringLiteral("is_solo");
    return columns;
}

bool LoudspeakerSystemObject::isPositionKey(const QString &key)
{
    return key == QLatin1String("ls.pos_x") || key == QLatin1String("ls.pos_y") || key == QLatin1String("ls.pos_z")
        || key == QLatin1String("ls.dir_phi");
}

QVector3D LoudspeakerSystemObject::position()
{
    return QVector3D(value(QStringLiteral("ls.pos_x")).toFloat(), value(QStringLiteral("ls.pos_y")).toFloat(),
                     value(QStringLiteral("ls.pos_z")).toFloat());
}

double LoudspeakerSystemObject::dirPhi()
{
    return double(value(QStringLiteral("ls.dir_phi")).toFloat());
}

QLineF LoudspeakerSystemObject::directionLine(double length)
{
    const QVector3D p = position();
    const double phi = dirPhi() * 0.017453292519943295;
    return QLineF(p.x(), p.y(), p.x() + length * std::cos(phi), p.y() - length * std::sin(phi));
}

QMatrix4x4 LoudspeakerSystemObject::transform()
{
    QMatrix4x4 matrix;
    matrix.translate(position());
    matrix.rotate(float(dirPhi()), 0.0f, 0.0f, 1.0f);
    return matrix;
}

double LoudspeakerSystemObject::gain()
{
    return value(QStringLiteral("ls.gain")).toDouble();
}

QString LoudspeakerSystemObject::systemType()
{
    return value(QStringLiteral("ls.system_type")).toString();
}

QString LoudspeakerSystemObject::clusterSetupName()
{
    return value(QStringLiteral("ls.cluster_setup")).toString();
}

int LoudspeakerSystemObject::pinpoint()
{
    return value(QStringLiteral("ls.pinpoint")).toInt();
}

bool LoudspeakerSystemObject::isSolo()
{
    return value(QStringLiteral("ls.is_solo")).toBool();
}

bool LoudspeakerSystemObject::isMute()
{
    return value(QStringLiteral("ls.is_mute")).toBool();
}

int LoudspeakerSystemObject::autoEqId()
{
    return value(QStringLiteral("ls.auto_eq_id")).toInt();
}

int LoudspeakerSystemObject::autoEqRow()
{
    ScenarioDbManager *manager = scenarioDbManager();
    ScenarioAutoEqsModel *autoEqs = manager ? manager->autoEqsModel() : nullptr;
    const QVariant stored = value(QStringLiteral("ls.auto_eq_id"));
    if (!autoEqs || !stored.isValid() || stored.isNull())
        return -1;
    return autoEqs->rowOfId(stored.toInt());
}

int LoudspeakerSystemObject::systemCategory()
{
    DevicesModel *devices = devicesModel();
    ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
    return library ? library->systemCategory(systemType()) : 0;
}

bool LoudspeakerSystemObject::isSystemCategory3Or4()
{
    const int category = systemCategory();
    return category == 3 || category == 4;
}

void LoudspeakerSystemObject::refreshComponents()
{
    if (m_componentsLoaded)
        return;
    for (LoudspeakerComponentObject *component : qAsConst(m_components))
        component->deleteLater();
    m_components.clear();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("\n\t\t\tSELECT %1\n\t\t\tFROM line_array_component\n\t\t\tWHERE device_id=?\n\t\t\t"
                                 "ORDER BY id;\n\t")
                      .arg(LoudspeakerComponentObject::componentColumns().join(QStringLiteral(", "))));
    query.addBindValue(id());
    if (query.exec()) {
        while (query.next())
            addComponentObject(query.record());
    } else {
        qCWarning(lcScenario).noquote() << "Failed reading the components of" << name();
    }
    m_componentsLoaded = true;
}

LoudspeakerComponentObject *LoudspeakerSystemObject::addComponentObject(const QSqlRecord &row)
{
    auto *component = new LoudspeakerComponentObject(this, row);
    const int index = m_components.size();
    connect(component, &AbstractPersistentObject::somethingChanged, this,
            [this, index](const QString &key) { emit somethingChangedOnComponent(key, index); });
    m_components.append(component);
    return component;
}

const QVector<LoudspeakerComponentObject *> &LoudspeakerSystemObject::components()
{
    refreshComponents();
    return m_components;
}

int LoudspeakerSystemObject::componentCount()
{
    refreshComponents();
    return m_components.size();
}

LoudspeakerComponentObject *LoudspeakerSystemObject::componentAt(int index)
{
    refreshComponents();
    if (index < 0 || index >= m_components.size())
        throw std::out_of_range("component index past the end");
    return m_components[index];
}

int LoudspeakerSystemObject::componentIndex(LoudspeakerComponentObject *component)
{
    return m_components.indexOf(component);
}

bool LoudspeakerSystemObject::computeEffectivelyMuted()
{
    if (isMute())
        return true;
    if (isSolo())
        return false;
    DevicesModel *devices = devicesModel();
    if (!devices)
        return false;
    for (DeviceObject *device : devices->deviceObjects()) {
        auto *system = qobject_cast<LoudspeakerSystemObject *>(device);
        if (system && system->isSolo())
            return true;
    }
    return false;
}

bool LoudspeakerSystemObject::isEffectivelyMuted()
{
    return m_effectivelyMuted;
}

bool LoudspeakerSystemObject::isConsistent()
{
    const int category = systemCategory();
    if (category == 3 || category == 4) {
        const int type = deviceTypeId();
        const int filter = storedFilterState();
        if (dspId() < 0 || (type != 257 && type != 1025 && type != 273) || filter < -1 || filter > 3)
            return false;
    }
    switch (category) {
    case 0:
    case 2:
    case 3:
        return true;
    case 1:
    case 4: {
        DevicesModel *devices = devicesModel();
        ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
        const std::optional<QStringList> setup =
            library ? library->clusterSetupComponents(systemType(), clusterSetupName()) : std::nullopt;
        if (!setup || setup->size() != componentCount())
            return false;
        for (int i = 0; i < setup->size(); ++i) {
            if (setup->at(i) != m_components[i]->componentType())
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

PresetDeviceSpec LoudspeakerSystemObject::presetDeviceSpec()
{
    PresetDeviceSpec spec = DeviceObject::presetDeviceSpec();
    spec.systemType = systemType();
    spec.clusterSetup = clusterSetupName();
    for (LoudspeakerComponentObject *component : components())
        spec.components.append({component->componentType(), component->mountAngle()});
    return spec;
}

QStringList LoudspeakerSystemObject::inputPorts()
{
    if (isSystemCategory3Or4())
        return {systemId()};
    QStringList ports;
    const QVector<LoudspeakerComponentObject *> &list = components();
    for (int i = 0; i < list.size(); ++i)
        ports << list[i]->portIds(i);
    return ports;
}

QIcon LoudspeakerSystemObject::icon()
{
    QIcon icon;
    if (isEffectivelyMuted()) {
        icon.addFile(QStringLiteral(":/systemspeaker-mute.png"));
        icon.addFile(QStringLiteral(":/systemspeaker-mute-active.png"), QSize(), QIcon::Active, QIcon::Off);
    } else {
        icon.addFile(QStringLiteral(":/systemspeaker.png"));
        icon.addFile(QStringLiteral(":/systemspeaker-active.png"), QSize(), QIcon::Active, QIcon::Off);
    }
    return icon;
}

void LoudspeakerSystemObject::remove()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM device_loudspeaker_system WHERE device_id=?;"));
    query.addBindValue(id());
    execQueryOrThrow(query);
    query.prepare(QStringLiteral("DELETE FROM line_array_component WHERE device_id=?;"));
    query.addBindValue(id());
    execQueryOrThrow(query);
    DeviceObject::remove();
}

void LoudspeakerSystemObject::save()
{
    const QSqlRecord &ls = record(QStringLiteral("ls"));
    if (!ls.isEmpty())
        updateRecordById(database(), QStringLiteral("device_loudspeaker_system"), ls);
    DeviceObject::save();
}

QSqlRecord LoudspeakerSystemObject::load(const QString &table)
{
    if (table == QLatin1String("ls"))
        return selectRecordById(database(), QStringLiteral("device_loudspeaker_system"),
                                lsColumns(model() ? model()->fileVersion() : 0), id());
    return DeviceObject::load(table);
}

QVariant LoudspeakerSystemObject::calcValue(const QString &name)
{
    if (name == QLatin1String("system_type"))
        return systemType();
    if (name == QLatin1String("n_components_wo_baseframe"))
        return componentCount() - 1;
    if (name == QLatin1String("is_eff_mute"))
        return m_effectivelyMuted;
    if (name == QLatin1String("system_type_name")) {
        DevicesModel *devices = devicesModel();
        ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
        return library ? library->systemDisplayName(systemType()) : QStringLiteral("-- unknown --");
    }
    return DeviceObject::calcValue(name);
}

} // namespace Pxl
