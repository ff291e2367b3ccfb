#include "pxl/scenario/loudspeakercomponentobject.h"

#include "pxl/db/dbstatements.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

LoudspeakerComponentObject::LoudspeakerComponentObject(LoudspeakerSystemObject *owner, const QSqlRecord &row)
    : AbstractPersistentObject(owner ? owner->devicesModel() : nullptr, row)
    , m_owner(owner)
{
    // The system owns its components; they are no rows of the model.
    setParent(owner);
}

const QStringList &LoudspeakerComponentObject::componentColumns()
{
    static const QStringList columns{QStringLiteral("id"), QStringLiteral("component_type"),
                                     QStringLiteral("mount_angle"), QStringLiteral("gain"),
                                     QStringLiteral("filter_setting")};
    return columns;
}

QString LoudspeakerComponentObject::componentType()
{
    return valueAt(1).toString();
}

int LoudspeakerComponentObject::category()
{
    DevicesModel *devices = m_owner ? m_owner->devicesModel() : nullptr;
    ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
    return library ? library->componentInfo(componentType()).category : 2;
}

double LoudspeakerComponentObject::mountAngle()
{
    return valueAt(2).toDouble();
}

double LoudspeakerComponentObject::gain()
{
    return valueAt(3).toDouble();
}

int LoudspeakerComponentObject::filterSetting()
{
    return valueAt(4).toInt();
}

QStringList LoudspeakerComponentObject::portIds(int index)
{
    DevicesModel *devices = m_owner ? m_owner->devicesModel() : nullptr;
    ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
    if (!library)
        return {};
    const ScenarioSpeakerLibrary::ComponentInfo info = library->componentInfo(componentType());
    if (info.category != 0)
        return {};
    return componentIds(index, info.inputCount);
}

void LoudspeakerComponentObject::remove() {}

void LoudspeakerComponentObject::save()
{
    updateRecordById(database(), QStringLiteral("line_array_component"), record(QString()));
}

QSqlRecord LoudspeakerComponentObject::load(const QString &)
{
    return QSqlRecord();
}

QStringList LoudspeakerComponentObject::dependentKeys(const QString &)
{
    return {};
}

void LoudspeakerComponentObject::beforeValueSet(const QString &key, const QVariant &)
{
    // A new type starts with its first filter setting.
    if (key == QLatin1String("component_type"))
        setValue(QStringLiteral("filter_setting"), 0);
}

} // namespace Pxl
