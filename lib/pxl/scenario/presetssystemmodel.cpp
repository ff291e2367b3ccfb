/*
 * Manages the preset rows of a scenario: it creates their objects, adds or reuses presets, and
 * looks after the virtual matrix preset, which is the row with id 1. New presets go through
 * addPreset(), which stores the device spec and the preset together, while findOrAddPreset() first
 * searches for an equal one under the same name and spec. The matrix functions change the live
 * preset and then call saveVirtualMatrixPreset(), which flushes it to the database in a
 * transaction.
 */
#include "pxl/scenario/presetssystemmodel.h"

#include "pxa/core/exception.h"
#include "pxa/image/presetvalues.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicespecmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/virtualmatrixpresetobject.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Pxl {

namespace {

const Pxa::TIAddr &presetsModelNameAddr()
{
    static const Pxa::TIAddr address = Pxa::TIAddr::fromString(QStringLiteral("/device/name"));
    return address;
}

bool presetsModelSameSpec(PresetObject *object, const PresetDeviceSpec &spec)
{
    DeviceSpecObject *stored = object ? object->deviceSpec() : nullptr;
    // Specs are compared by content, not by id, and the order of components counts. A preset
    // without a stored spec matches none.
    return stored && stored->spec() == spec;
}

} // namespace

PresetsSystemModel::PresetsSystemModel(DCRUniversal *registry, ScenarioDbManager *owner)
    : ScenarioPresetsModel(owner)
    , m_registry(registry)
{
}

int PresetsSystemModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QString PresetsSystemModel::tableName() const
{
    return QStringLiteral("preset");
}

QStringList PresetsSystemModel::columns() const
{
    return {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("xml")};
}

DeviceSpecModel *PresetsSystemModel::deviceSpecModel() const
{
    return owner() ? qobject_cast<DeviceSpecModel *>(owner()->deviceSpecModel()) : nullptr;
}

AbstractPersistentObject *PresetsSystemModel::createObject(const QSqlRecord &row)
{
    // The id alone decides the type of object, so id 1 must stay reserved for the virtual matrix
    // preset.
    if (row.value(0).toInt() == 1)
        return new VirtualMatrixPresetObject(this, row);
    return new PresetObject(this, row);
}

int PresetsSystemModel::addPreset(const Pxa::DPreset &preset, const PresetDeviceSpec &spec)
{
    DeviceSpecModel *specs = deviceSpecModel();
    const auto insert = [&preset, &spec, specs](QSqlQuery &query) {
        if (!specs)
            throw Pxa::DbTransactionFailed(QStringLiteral("no device spec model"));
        // The spec comes first because the preset row refers to its id.
        const int specId = specs->specId(query, spec);
        query.prepare(QStringLiteral(
            "\n\t\t\tINSERT INTO preset(name, xml, device_spec_id)\n\t\t\tVALUES (?, ?, ?);\n\t"));
        query.addBindValue(Pxa::presetDeviceName(preset));
        query.addBindValue(encodeStoredPresetXml(preset));
        query.addBindValue(specId);
        execQueryOrThrow(query);
        // The id is read from the same query right after the preset's insert, as a later insert
        // would replace it.
        return query.lastInsertId().toInt();
    };
    // The specs are reloaded ahead of the presets because the constructor of PresetObject looks up
    // its spec to choose a context. A spec row that was only just added would otherwise not be
    // found. A failed reload is logged and not passed on.
    const auto beforeReload = [specs](int) {
        if (!specs)
            return;
        try {
            specs->resetFromDb();
        } catch (const Pxa::Exception &e) {
            qCCritical(lcScenario).noquote() << e.message();
        }
    };
    return addObject(insert, [](AbstractPersistentObject *) {}, beforeReload);
}

int PresetsSystemModel::addDevicePreset(DeviceObject *device, const QString &name)
{
    Pxa::DPreset *preset = device ? device->activePreset() : nullptr;
    if (!preset)
        return -1;
    // This renames the device's own active preset, not a copy, so the device shows the new name as
    // well. A preset without a name item is stored as it is.
    if (preset->exists(presetsModelNameAddr()))
        preset->setValue(presetsModelNameAddr(), name);
    return addPreset(*preset, device->presetDeviceSpec());
}

int PresetsSystemModel::findOrAddPreset(Pxa::DPreset &preset, const PresetDeviceSpec &spec)
{
    const QString firstName = Pxa::presetDeviceName(preset);
    QString name = firstName;
    QStringList tried;
    PresetObject *found = findPreset(name, spec);
    if (!found)
        return addPreset(preset, spec);
    // Candidates are the first 20 characters of the original name and a number padded to two
    // places: "Main" leads to "Main 1", "Main 2" and later "Main10". Numbers up to 99 thus keep a
    // name within 22 characters.
    const QString prefix = firstName.left(20);
    while (true) {
        // Equal content under the same name and spec means the preset is already stored, so its id
        // is returned and nothing is added.
        if (found->preset() && Pxa::presetsEqualAt(&preset, found->preset(), {Pxa::TIAddr::deviceRoot()}))
            return found->id();
        // Remembering the names tried makes each round move on to a new one, even when the
        // original name looks like a candidate itself. The search ends because the model holds a
        // finite number of presets.
        tried.append(name);
        QString candidate;
        for (int n = 1;; ++n) {
            candidate = prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char(' '));
            if (!tried.contains(candidate))
                break;
        }
        // The caller's preset is renamed in place before the next search, so it is compared, and
        // if need be stored, under the candidate name. It keeps that name after the call.
        preset.setValue(presetsModelNameAddr(), candidate);
        name = candidate;
        found = findPreset(name, spec);
        if (!found)
            return addPreset(preset, spec);
    }
}

QList<PresetObject *> PresetsSystemModel::allPresets() const
{
    QList<PresetObject *> presets;
    for (int row = 0; row < rowCount(); ++row) {
        if (PresetObject *preset = presetObjectAt(row))
            presets.append(preset);
    }
    return presets;
}

QList<PresetObject *> PresetsSystemModel::userPresets() const
{
    QList<PresetObject *> presets;
    for (int row = 0; row < rowCount(); ++row) {
        PresetObject *preset = presetObjectAt(row);
        // The virtual matrix preset is left out by its id, so callers such as validatePresets()
        // deal with device presets only.
        if (preset && preset->id() != 1)
            presets.append(preset);
    }
    return presets;
}

int PresetsSystemModel::userPresetCount() const
{
    // Relies on the row with id 1 being in the model, as that is the one taken off.
    return rowCount() - 1;
}

PresetObject *PresetsSystemModel::presetObjectAt(int row) const
{
    return qobject_cast<PresetObject *>(objectAt(row));
}

PresetObject *PresetsSystemModel::findPreset(const QString &name, const PresetDeviceSpec &spec) const
{
    for (int row = 0; row < rowCount(); ++row) {
        PresetObject *preset = presetObjectAt(row);
        // Names need not be unique across specs: presets of the same name for different devices
        // stand side by side, and the first row that fits both is returned.
        if (preset && preset->name() == name && presetsModelSameSpec(preset, spec))
            return preset;
    }
    return nullptr;
}

bool PresetsSystemModel::validatePresets()
{
    for (PresetObject *preset : userPresets()) {
        // Checking stops at the first invalid preset, so problems in later ones are not logged in
        // the same run.
        if (!preset->isValid())
            return false;
    }
    return true;
}

bool PresetsSystemModel::hasAutoEqs() const
{
    // Kept apart from the count because a missing model and a model without rows mean different
    // things: the latter calls for zero outputs.
    return owner() && owner()->autoEqsModel();
}

int PresetsSystemModel::autoEqCount() const
{
    ScenarioAutoEqsModel *autoEqs = owner() ? owner()->autoEqsModel() : nullptr;
    return autoEqs ? autoEqs->rowCount() : 0;
}

bool PresetsSystemModel::checkVirtualMatrixPreset()
{
    Pxa::DPreset *preset = virtualMatrixPreset();
    if (!preset)
        return false;
    // For files below version 5 the preset merely has to exist, and its structure is not checked.
    if (fileVersion() < 5)
        return true;
    const Pxa::TIAddr input0 = Pxa::TIAddr::fromString(QStringLiteral("/device/input[0]"));
    // The first input must have no "eq" nodes, and there must be one output for each auto-EQ: with
    // three auto-EQs, exactly three outputs pass.
    if (preset->childCount(input0, QStringLiteral("eq")) != 0)
        return false;
    // Without the auto-EQs' model there is nothing to count the outputs by.
    return !hasAutoEqs()
        || preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")) == autoEqCount();
}

void PresetsSystemModel::saveVirtualMatrixPreset()
{
    VirtualMatrixPresetObject *object = virtualMatrixPresetObject();
    if (!object)
        return;
    // Flushing runs inside one transaction, so a failure part of the way is rolled back and the
    // database keeps its former state. Failures are logged and not reported to the caller.
    QSqlDatabase db = database();
    if (!db.transaction()) {
        qCCritical(lcScenario).noquote() << "Failed saving the virtual matrix preset:" << db.lastError().text();
        return;
    }
    try {
        object->flushPending();
    } catch (const Pxa::DbTransactionFailed &e) {
        qCCritical(lcScenario).noquote() << e.message();
        db.rollback();
        return;
    }
    if (!db.commit()) {
        qCCritical(lcScenario).noquote() << "Failed saving the virtual matrix preset:" << db.lastError().text();
        db.rollback();
    }
}

void PresetsSystemModel::fitVirtualMatrixPreset()
{
    Pxa::DPreset *preset = virtualMatrixPreset();
    if (!preset)
        return;
    try {
        // These are the two counts that checkVirtualMatrixPreset() tests. Without an auto-EQ model
        // the outputs are left alone, since the check then accepts any number.
        preset->setChildCount(Pxa::TIAddr::fromString(QStringLiteral("/device/input[0]")), QStringLiteral("eq"), 0);
        if (hasAutoEqs())
            preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), autoEqCount());
    } catch (const Pxa::Exception &e) {
        // Called while a scenario is opened: the check reports the misfit.
        qCWarning(lcScenario).noquote() << "Failed fitting the virtual matrix preset:" << e.message();
    }
    saveVirtualMatrixPreset();
}

void PresetsSystemModel::editVirtualMatrixPreset(const std::function<void(Pxa::DPreset *)> &edit)
{
    Pxa::DPreset *preset = virtualMatrixPreset();
    if (!preset)
        return;
    // The callback works on the live preset and the result is saved as soon as it returns. If it
    // throws, the exception reaches the caller and the save is skipped.
    edit(preset);
    saveVirtualMatrixPreset();
}

VirtualMatrixPresetObject *PresetsSystemModel::virtualMatrixPresetObject() const
{
    // Gives null when there is no row with id 1 or its object is of another type. The functions
    // for the matrix preset test for this and then do nothing or return false.
    return qobject_cast<VirtualMatrixPresetObject *>(objectAt(rowOfId(1)));
}

Pxa::DPreset *PresetsSystemModel::virtualMatrixPreset() const
{
    VirtualMatrixPresetObject *object = virtualMatrixPresetObject();
    return object ? object->preset() : nullptr;
}

} // namespace Pxl
