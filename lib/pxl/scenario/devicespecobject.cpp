#include "pxl/scenario/devicespecobject.h"

#include "pxa/identity/modelrecords.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/rqbinpresetcontext.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/dbstatements.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/devicespecmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <stdexcept>

namespace Pxl {

DeviceSpecObject::DeviceSpecObject(DeviceSpecModel *model, const QSqlRecord &row)
    : AbstractPersistentObject(model, row)
    , m_specModel(model)
{
    m_spec.category = row.value(1).toInt();
    m_spec.vendorId = static_cast<quint8>(row.value(2).toInt());
    m_spec.deviceTypeId = row.value(3).toInt();
    m_spec.modelId = static_cast<quint16>(row.value(4).toInt());
    m_spec.systemType = row.value(5).toString();
    m_spec.clusterSetup = row.value(6).toString();
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "SELECT component_type, mount_angle FROM preset_device_spec_component WHERE device_spec_id=? ORDER BY id"));
    query.addBindValue(row.value(0).toInt());
    execQueryOrThrow(query);
    while (query.next())
        m_spec.components.append({query.value(0).toString(), query.value(1).toDouble()});
}

QString DeviceSpecObject::identityText() const
{
    return Pxa::formatDeviceIdentity(m_spec.vendorId, static_cast<uint>(m_spec.deviceTypeId), m_spec.modelId);
}

Pxa::DeviceIdentity deviceSpecIdentity(const PresetDeviceSpec &spec, const ScenarioSpeakerLibrary *speakers)
{
    switch (spec.category) {
    case DeviceObject::Amplifier:
    case DeviceObject::Amplifier2:
        return Pxa::DeviceIdentity(spec.vendorId, spec.deviceTypeId, {spec.modelId});
    case DeviceObject::LoudspeakerSystem: {
        QVector<quint16> models;
        if (speakers) {
            for (const ScenarioSpeakerLibrary::SystemDsp &dsp : speakers->systemDsps(spec))
                models.append(dsp.modelId);
        }
        return Pxa::DeviceIdentity(spec.vendorId, spec.deviceTypeId, models);
    }
    default:
        return Pxa::DeviceIdentity(0xFF, 0, {});
    }
}

Pxa::DeviceIdentity DeviceSpecObject::identity()
{
    return deviceSpecIdentity(m_spec, m_specModel->speakerLibrary());
}

DbManager *DeviceSpecObject::dspDefinition()
{
    ScenarioDspLibrary *library = m_specModel->dspLibrary();
    return library ? library->definition(identityText()) : nullptr;
}

bool DeviceSpecObject::isUsedInScenario()
{
    if (m_spec.deviceTypeId == 0 && m_spec.systemType.isEmpty())
        return false;
    ScenarioDbManager *manager = scenarioDbManager();
    DevicesModel *devices = manager ? manager->devicesModel() : nullptr;
    if (!devices)
        return false;
    for (DeviceObject *device : devices->dspDevices()) {
        if (device->presetDeviceSpec() == m_spec)
            return true;
    }
    return false;
}

int DeviceSpecObject::outputChannelCount()
{
    int count = 0;
    if (ScenarioSpeakerLibrary *library = m_specModel->speakerLibrary()) {
        for (const ScenarioSpeakerLibrary::SystemDsp &dsp : library->systemDsps(m_spec))
            count += dsp.channelCount;
    }
    return count;
}

QString DeviceSpecObject::name()
{
    switch (m_spec.category) {
    case DeviceObject::Amplifier: {
        DbManager *definition = dspDefinition();
        if (definition && definition->projectSettings())
            return projectModelName(definition->projectSettings(), false);
        return QCoreApplication::translate("Pxl::DeviceSpecObject", "Unknown");
    }
    case DeviceObject::LoudspeakerSystem: {
        ScenarioSpeakerLibrary *library = m_specModel->speakerLibrary();
        return library ? library->systemDisplayName(m_spec.systemType) : QStringLiteral("-- unknown --");
    }
    default:
        return QStringLiteral("?");
    }
}

QString DeviceSpecObject::label()
{
    switch (m_spec.category) {
    case DeviceObject::Amplifier: {
        DbManager *definition = dspDefinition();
        if (definition && definition->projectSettings())
            return QStringLiteral("%1 (%2)").arg(projectModelName(definition->projectSettings(), false), identityText());
        return QCoreApplication::translate("Pxl::DeviceSpecObject", "Unknown Amplifier (%1)").arg(identityText());
    }
    case DeviceObject::LoudspeakerSystem: {
        const QString systemName = name();
        ScenarioSpeakerLibrary *library = m_specModel->speakerLibrary();
        const QString setup =
            library ? library->distinguishingSetupName(m_spec.systemType, m_spec.clusterSetup) : QString();
        return setup.isEmpty() ? systemName : QStringLiteral("%1 (%2)").arg(systemName, setup);
    }
    default:
        return QStringLiteral("?");
    }
}

std::unique_ptr<UserPresetContext> DeviceSpecObject::createUserPresetContext(int baseRow)
{
    auto context = std::make_unique<UserPresetContext>();
    DbManager *definition = dspDefinition();
    PresetListSqlModel *presets = definition ? definition->presetModel() : nullptr;
    if (!presets || baseRow < 0 || baseRow >= presets->rowCount()) {
        qCWarning(lcScenario).noquote() << "No base preset" << baseRow << "for" << identityText();
        return context;
    }
    try {
        context->setBasePreset(presets->presetCopyAt(baseRow, true).release());
    } catch (const std::out_of_range &) {
        qCWarning(lcScenario).noquote() << "No base preset" << baseRow << "for" << identityText();
    }
    return context;
}

std::unique_ptr<RqBin::PresetContext> DeviceSpecObject::createPresetContext()
{
    auto context = std::make_unique<RqBin::PresetContext>(m_spec.deviceTypeId);
    QVector<ScenarioSpeakerLibrary::SystemDsp> dsps;
    if (ScenarioSpeakerLibrary *library = m_specModel->speakerLibrary())
        dsps = library->systemDsps(m_spec);
    QVector<int> division;
    for (const ScenarioSpeakerLibrary::SystemDsp &dsp : dsps)
        division.append(dsp.channelCount);
    context->setOutDivision(division);
    if (!dsps.isEmpty() && dsps.first().adcInDbu)
        context->setAdcInDbuOverride(*dsps.first().adcInDbu);
    return context;
}

void DeviceSpecObject::remove()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM preset_device_spec_component WHERE device_spec_id=?"));
    query.addBindValue(id());
    execQueryOrThrow(query);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE id=?;").arg(m_specModel->tableName()));
    query.addBindValue(id());
    execQueryOrThrow(query);
}

void DeviceSpecObject::save()
{
    // Nothing edits a stored profile; a save would be a fault of the program.
    qCCritical(lcScenario) << "save() on immutable DeviceSpecObject";
}

QSqlRecord DeviceSpecObject::load(const QString &table)
{
    if (!table.isEmpty())
        return QSqlRecord();
    return selectRecordById(database(), m_specModel->tableName(), m_specModel->columns(),
                            record(QString()).value(0).toInt());
}

QStringList DeviceSpecObject::dependentKeys(const QString &)
{
    return {};
}

} // namespace Pxl
