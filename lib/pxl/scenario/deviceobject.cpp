/*
 * Gives scenario devices their common behaviour over two database rows: the device row, and a dsp
 * row whose id sits in the device row's fourth column. The typed getters read through record(),
 * and load() fetches those rows with the columns that the file version has. The flag
 * m_presetModified tells whether the working preset has left the local one; it is renewed around
 * preset changes and read back through calcValue(). Removal runs in two steps: remove() rewires
 * the routing and deletes the rows, then afterRemoved() makes the routing model read its table
 * again.
 */
#include "pxl/scenario/deviceobject.h"

#include "pxa/identity/modelrecords.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariopresetsmodel.h"
#include "pxl/scenario/scenarioroutingmodel.h"
#include "pxl/scenario/scenarioschema.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

#include <QSqlQuery>

namespace Pxl {

namespace {

const QString deviceObjectDspUserPreset = QStringLiteral("dsp.user_preset");
const QString deviceObjectDspLocalPreset = QStringLiteral("dsp.local_preset_id");

// Binds the values to the question marks in list order, so the list must follow the statement's
// text. A failing statement throws, and the removal statements after it do not run.
void runDeviceRemovalStatement(const QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    execQueryOrThrow(query);
}

} // namespace

DeviceObject::DeviceObject(AbstractPersistentObjectsModel *model, const QSqlRecord &ownRow)
    : AbstractPersistentObject(model, ownRow)
{
    // Each stored key lists the calculated values that follow from it, and dependentKeys() hands
    // that list out. The effective filter state depends on two stored keys and so appears under
    // both.
    m_dependents.insert(QStringLiteral("dsp.device_type_id"), {QStringLiteral("calc.device_type")});
    m_dependents.insert(QStringLiteral("dsp.filter_state"), {QStringLiteral("calc.filter_state_eff")});
    m_dependents.insert(deviceObjectDspUserPreset, {QStringLiteral("calc.filter_state_eff")});
}

const QStringList &DeviceObject::deviceColumns()
{
    // The order is fixed: load() takes the id from position 0, and category(), name() and dspId()
    // read positions 1, 2 and 3.
    static const QStringList columns{QStringLiteral("id"), QStringLiteral("category"), QStringLiteral("name"),
                                     QStringLiteral("dsp_id")};
    return columns;
}

QStringList DeviceObject::dspColumns(int fileVersion)
{
    // Columns may only be appended, in the order of the DspColumn enum, because dspValueAt() reads
    // by position. Version 5, for example, gives 4 + 3 + 2 = 9 columns, ending with user_input at
    // position 8.
    QStringList columns{QStringLiteral("id"), QStringLiteral("device_type_id"), QStringLiteral("active_preset_id"),
                        QStringLiteral("unique_id")};
    if (fileVersion >= 2)
        columns << QStringLiteral("model_id") << QStringLiteral("vendor_id") << QStringLiteral("user_preset");
    if (fileVersion >= 4)
        columns << QStringLiteral("master_gain") << QStringLiteral("user_input");
    if (fileVersion >= 7)
        columns << QStringLiteral("filter_state");
    if (fileVersion >= 12)
        columns << QStringLiteral("local_preset_id");
    return columns;
}

QList<DeviceObject::Warning> DeviceObject::warnings() const
{
    return {};
}

DevicesModel *DeviceObject::devicesModel() const
{
    return qobject_cast<DevicesModel *>(model());
}

int DeviceObject::category()
{
    return valueAt(1).toInt();
}

QString DeviceObject::name()
{
    return valueAt(2).toString();
}

int DeviceObject::dspId()
{
    const QVariant dsp = valueAt(3);
    // Ids are not negative, so -1 can stand for "no DSP"; the other methods test for it with
    // dspId() < 0.
    return dsp.isNull() ? -1 : dsp.toInt();
}

QVariant DeviceObject::dspValueAt(int position)
{
    if (dspId() < 0)
        return QVariant();
    return record(QStringLiteral("dsp")).value(position);
}

QVariant DeviceObject::dspValue(const QString &column)
{
    if (dspId() < 0)
        return QVariant();
    return record(QStringLiteral("dsp")).value(column);
}

int DeviceObject::deviceTypeId()
{
    return dspValue(QStringLiteral("device_type_id")).toInt();
}

double DeviceObject::masterGain()
{
    return dspValue(QStringLiteral("master_gain")).toDouble();
}

int DeviceObject::userInput()
{
    const QVariant stored = dspValue(QStringLiteral("user_input"));
    // The value is invalid when the file is older than version 4 and has no such column, and null
    // when the column is there but empty. Both read as 0, as does an illegal value such as 256
    // after its warning.
    if (!stored.isValid() || stored.isNull())
        return 0;
    const int input = stored.toInt();
    if (input < 0 || input > 255) {
        qCWarning(lcScenario).noquote() << "Ignoring illegal UserInput" << input << "in" << name();
        return 0;
    }
    return input;
}

std::optional<quint32> DeviceObject::uniqueId()
{
    const QVariant stored = dspValue(QStringLiteral("unique_id"));
    // A device without a stored id stays distinguishable from one whose id is 0, which a plain
    // number could not express.
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    return stored.toUInt();
}

int DeviceObject::storedFilterState()
{
    const QVariant stored = dspValue(QStringLiteral("filter_state"));
    // Files below version 7 have no filter_state column; their invalid value reads as Off, just
    // like NULL.
    return stored.isValid() && !stored.isNull() ? stored.toInt() : Off;
}

void DeviceObject::setFilterState(int state)
{
    setValue(QStringLiteral("dsp.filter_state"), state);
}

QString DeviceObject::modelIdString()
{
    // deviceMatchesObject() treats exactly this text as unknown, so an object without a DSP
    // matches no network device.
    if (dspId() < 0)
        return QStringLiteral("0x??:????:????");
    return Pxa::formatDeviceIdentity(dspValue(QStringLiteral("vendor_id")).toUInt(), dspValue(QStringLiteral("device_type_id")).toUInt(),
                                     dspValue(QStringLiteral("model_id")).toUInt());
}

QVector<quint16> DeviceObject::requiredModelIds()
{
    return {};
}

PresetObject *DeviceObject::localPreset()
{
    const QVariant stored = dspValue(QStringLiteral("local_preset_id"));
    // The column exists from file version 12 on; in older files the value is invalid and there is
    // no local preset.
    if (!stored.isValid() || stored.isNull())
        return nullptr;
    ScenarioDbManager *manager = scenarioDbManager();
    ScenarioPresetsModel *presets = manager ? manager->presetsModel() : nullptr;
    if (!presets)
        return nullptr;
    // The stored number is a row id and not a model row, so it is translated first. The cast
    // yields null when the object found is not a PresetObject.
    return qobject_cast<PresetObject *>(presets->objectAt(presets->rowOfId(stored.toInt())));
}

void DeviceObject::setLocalPreset(PresetObject *preset)
{
    if (!preset)
        return;
    Pxa::DPreset *working = activePreset();
    // The check comes before anything is written, so a refused preset leaves both the working
    // preset and the stored id as they were.
    const QString problem = verifyPreset(preset->preset());
    if (!problem.isEmpty())
        throw PresetVerificationError(problem);
    if (working && preset->preset())
        working->copyFrom(*preset->preset(), true);
    // For this key beforeValueSet() clears the modified flag, so the copy into the working preset
    // has to be done by now. onPresetApplied() follows last and finds both the content and the id
    // in place.
    setValue(deviceObjectDspLocalPreset, preset->id());
    onPresetApplied();
}

void DeviceObject::onPresetRemoved(AbstractPersistentObject *preset)
{
    if (!preset || dspId() < 0)
        return;
    const QVariant stored = dspValue(QStringLiteral("local_preset_id"));
    // A null QVariant of type int is bound as SQL NULL, so localPreset() finds no reference
    // afterwards. Devices that hold another preset's id are left alone.
    if (stored.isValid() && !stored.isNull() && stored.toInt() == preset->id())
        setValue(deviceObjectDspLocalPreset, QVariant(QVariant::Int));
}

bool DeviceObject::computePresetModified()
{
    Pxa::DPreset *working = activePreset();
    PresetObject *local = localPreset();
    // With no working preset, no local preset or an empty one there is nothing to be equal to,
    // which counts as modified.
    if (!working || !local || !local->preset())
        return true;
    return !Pxa::presetsEqualAt(working, local->preset(), {Pxa::TIAddr::deviceRoot()});
}

void DeviceObject::refreshPresetModified()
{
    const bool modified = computePresetModified();
    // The signal goes out only when the flag flips, so this may be called after any edit without
    // flooding the listeners.
    if (modified == m_presetModified)
        return;
    m_presetModified = modified;
    emit somethingChanged(QStringLiteral("calc.is_preset_modified"));
}

Pxa::DeviceIdentity DeviceObject::deviceSpec()
{
    // presetDeviceSpec() is virtual, so a subclass decides the category and ids that are used
    // here.
    const PresetDeviceSpec spec = presetDeviceSpec();
    switch (spec.category) {
    case Amplifier:
    case Amplifier2:
        return Pxa::DeviceIdentity(spec.vendorId, spec.deviceTypeId, {spec.modelId});
    case LoudspeakerSystem: {
        QVector<quint16> models;
        ScenarioDbManager *manager = scenarioDbManager();
        if (ScenarioSpeakerLibrary *library = manager ? manager->speakerLibrary() : nullptr) {
            // A loudspeaker system can hold several DSPs, and the identity carries one model id
            // for each, in the library's order. Without a library the list stays empty.
            for (const ScenarioSpeakerLibrary::SystemDsp &dsp : library->systemDsps(spec))
                models.append(dsp.modelId);
        }
        return Pxa::DeviceIdentity(spec.vendorId, spec.deviceTypeId, models);
    }
    default:
        // The vendor id 0xFF with type 0 and no models is the same neutral value that
        // presetDeviceSpec() gives to an object without a DSP.
        return Pxa::DeviceIdentity(0xFF, 0, {});
    }
}

int DeviceObject::filterState()
{
    return storedFilterState();
}

PresetDeviceSpec DeviceObject::presetDeviceSpec()
{
    PresetDeviceSpec spec;
    spec.category = category();
    spec.vendorId = 0xFF;
    spec.deviceTypeId = 0;
    spec.modelId = 0;
    if (dspId() < 0)
        return spec;
    // The columns are wider than the identity's fields: the vendor id is cut to 8 bits and the
    // model id to 16.
    spec.vendorId = static_cast<quint8>(dspValue(QStringLiteral("vendor_id")).toUInt());
    spec.deviceTypeId = dspValue(QStringLiteral("device_type_id")).toInt();
    spec.modelId = static_cast<quint16>(dspValue(QStringLiteral("model_id")).toUInt());
    return spec;
}

QStringList DeviceObject::outputPorts()
{
    return {};
}

QStringList DeviceObject::inputPorts()
{
    return {};
}

QIcon DeviceObject::icon()
{
    return QIcon();
}

bool DeviceObject::isPhysicalDevice()
{
    return false;
}

bool DeviceObject::isPresetEditable()
{
    return true;
}

bool DeviceObject::hasBeamConfiguration()
{
    return false;
}

Pxa::DPreset *DeviceObject::activePreset()
{
    return nullptr;
}

QString DeviceObject::verifyPreset(Pxa::DPreset *)
{
    return QString();
}

void DeviceObject::onPresetApplied() {}

void DeviceObject::remove()
{
    // Both ids are read before the first DELETE, because the link to the dsp row is stored only in
    // the device row that is about to go.
    const int dsp = dspId();
    const int own = id();
    const QSqlDatabase db = database();
    runDeviceRemovalStatement(db, QStringLiteral("DELETE FROM routing WHERE in_device_id=?;"), {own});
    // Connections that this device fed are kept and moved to device 1, the virtual matrix, at its
    // port "vm.direct", so the receiving inputs keep a source. Connections into this device were
    // deleted above, so a row from the device to itself is already gone here.
    runDeviceRemovalStatement(db,
                              QStringLiteral("\n\t\t\tUPDATE routing\n\t\t\tSET out_device_id = ?,\n\t\t\t\tout_port_id = "
                                             "?\n\t\t\tWHERE out_device_id=?;\n\t"),
                              {1, QStringLiteral("vm.direct"), own});
    runDeviceRemovalStatement(db, QStringLiteral("DELETE FROM device_group_devices WHERE member_id=?;"), {own});
    runDeviceRemovalStatement(db, QStringLiteral("DELETE FROM device WHERE id=?;"), {own});
    // The dsp row goes last, after the device row that refers to it. Each device owns its dsp row
    // alone, which DevicesModel::isConsistent() checks.
    if (dsp >= 0)
        runDeviceRemovalStatement(db, QStringLiteral("DELETE FROM dsp WHERE id=?;"), {dsp});
}

void DeviceObject::save()
{
    updateRecordById(database(), QStringLiteral("device"), record(QString()));
    if (dspId() >= 0) {
        // An empty record means that no dsp row could be read, so there is nothing to write back.
        const QSqlRecord &dsp = record(QStringLiteral("dsp"));
        if (!dsp.isEmpty())
            updateRecordById(database(), QStringLiteral("dsp"), dsp);
    }
}

QSqlRecord DeviceObject::load(const QString &table)
{
    if (table.isEmpty())
        return selectRecordById(database(), QStringLiteral("device"), deviceColumns(),
                                record(QString()).value(0).toInt());
    if (table == QLatin1String("dsp")) {
        const int dsp = dspId();
        if (dsp < 0)
            return QSqlRecord();
        // A negative version stands for an object without a model as well as for a file whose
        // version is unknown. In both cases the current version's column list is taken and then
        // cut down to what the table has.
        const int version = model() ? model()->fileVersion() : -1;
        QStringList columns = dspColumns(version >= 0 ? version : ScenarioSchema::currentFileVersion);
        if (version < 0) {
            // Without a scenario row the layout is not known: the columns the
            // table has (the typed accessors read by name).
            const QSqlRecord table = database().record(QStringLiteral("dsp"));
            QStringList present;
            // Walking the wanted columns, and not the table's, keeps the DspColumn order, though a
            // column that is absent moves the later ones forward.
            for (const QString &column : qAsConst(columns)) {
                if (table.contains(column))
                    present << column;
            }
            columns = present;
        }
        return selectRecordById(database(), QStringLiteral("dsp"), columns, dsp);
    }
    return QSqlRecord();
}

QStringList DeviceObject::dependentKeys(const QString &key)
{
    return m_dependents.value(key);
}

void DeviceObject::beforeValueSet(const QString &key, const QVariant &value)
{
    if (key == deviceObjectDspUserPreset) {
        // The comparison runs while the old value is still stored, and a change of the flag is
        // announced at once, since the flag is not itself a stored key.
        const bool modified = computePresetModified();
        if (modified != m_presetModified) {
            m_presetModified = modified;
            emit somethingChanged(QStringLiteral("calc.is_preset_modified"));
        }
    } else if (key == deviceObjectDspLocalPreset) {
        qCDebug(lcScenario) << "Setting" << key << "to" << value;
        m_presetModified = false;
    }
}

void DeviceObject::afterRemoved()
{
    ScenarioDbManager *manager = scenarioDbManager();
    // remove() changed the routing table by direct SQL, so the routing model still holds the old
    // rows until it reads them again. A failure is only logged, because the device is already gone
    // and the removal cannot be taken back here.
    if (ScenarioRoutingModel *routing = manager ? manager->routingModel() : nullptr) {
        try {
            routing->resetFromDb();
        } catch (const Pxa::Exception &e) {
            qCCritical(lcScenario).noquote() << e.message();
        }
    }
}

QVariant DeviceObject::calcValue(const QString &name)
{
    // The name arrives without the "calc." prefix that the keys in signals and in m_dependents
    // carry.
    if (name == QLatin1String("is_preset_modified"))
        return m_presetModified;
    if (name == QLatin1String("filter_state_eff"))
        return filterState();
    return AbstractPersistentObject::calcValue(name);
}

} // namespace Pxl
