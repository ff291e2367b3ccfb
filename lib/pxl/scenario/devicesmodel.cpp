/*
 * Keeps the scenario's devices as a flat table model and turns each row into an object of the
 * class that fits its category. Signals from loudspeaker systems and the virtual matrix are passed
 * on as objectChanged with a prefixed key, while changes of listener areas and speaker definitions
 * travel the other way, to the beam-steering systems. The database manager supplies the libraries
 * and the presets model; the routing and listener models are handed in later through
 * setRoutingAndListenerModels(), and calls that need the routing do nothing before that. The
 * remaining queries walk the objects to tell which definitions are in use or absent and whether
 * the scenario is consistent.
 */
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/logcategories.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "pxl/scenario/virtualmatrixobject.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QSqlQuery>

namespace Pxl {

DevicesModel::DevicesModel(ScenarioDbManager *owner) : AbstractPersistentObjectsModel(owner)
{
    // The flag goes up before the rows are replaced and comes down in afterReset(), which then
    // settles the mute states of all systems in one pass.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this]() { m_resetting = true; });
    // A replaced speaker definition reaches the beam-steering systems.
    if (ScenarioSpeakerLibrary *library = speakerLibrary())
        library->connectDefinitionReplaced(this, [this](const QString &dsdId) { onDsdChanged(dsdId); });
}

int DevicesModel::columnCount(const QModelIndex &parent) const
{
    // The four columns are those of DeviceObject::deviceColumns(). A valid parent has none, since
    // a table has no child items.
    return parent.isValid() ? 0 : 4;
}

QString DevicesModel::tableName() const
{
    return QStringLiteral("device");
}

QStringList DevicesModel::columns() const
{
    return DeviceObject::deviceColumns();
}

DCRUniversal *DevicesModel::registry() const
{
    // A model without an owner is allowed; this and the following accessors then return null, and
    // their callers test for it.
    return owner() ? owner()->repository() : nullptr;
}

ScenarioDspLibrary *DevicesModel::dspLibrary() const
{
    return owner() ? owner()->dspLibrary() : nullptr;
}

ScenarioSpeakerLibrary *DevicesModel::speakerLibrary() const
{
    return owner() ? owner()->speakerLibrary() : nullptr;
}

PresetsSystemModel *DevicesModel::presetsModel() const
{
    // The manager returns a more general presets model, so the result is also null when that model
    // is of another kind.
    return owner() ? qobject_cast<PresetsSystemModel *>(owner()->presetsModel()) : nullptr;
}

AbstractPersistentObject *DevicesModel::createObject(const QSqlRecord &row)
{
    // Position 1 is the category column of deviceColumns(), read from the raw row because no
    // object exists yet.
    const int category = row.value(1).toInt();
    switch (category) {
    case DeviceObject::Amplifier:
        return new AmplifierObject(this, row);
    case DeviceObject::Amplifier2:
        return new Amplifier2Object(this, row);
    case DeviceObject::VirtualMatrix: {
        auto *matrix = new VirtualMatrixObject(this, row);
        connectDeviceObject(matrix);
        return matrix;
    }
    case DeviceObject::LoudspeakerSystem: {
        // Both kinds share one category, and the dsp_id column (position 3) tells them apart: NULL
        // gives a plain loudspeaker system, any id gives a beam-steering one.
        LoudspeakerSystemObject *system = row.isNull(3) ? new LoudspeakerSystemObject(this, row)
                                                        : new BeamLoudspeakerSystemObject(this, row);
        connectDeviceObject(system);
        return system;
    }
    case DeviceObject::SpeakerGroup:
        return new SpeakerGroupObject(this, row);
    default:
        // An unknown category stops the loading with an exception, as no class could represent the
        // row.
        throw ScenarioDataInconsistency(QStringLiteral("Unknown device category %1").arg(category));
    }
}

void DevicesModel::connectDeviceObject(DeviceObject *device)
{
    // The lambdas capture the id and not the row, because rows shift when devices are added or
    // removed. The row is looked up when the signal arrives, and a signal from a device no longer
    // in the model is dropped.
    const int id = device->id();
    if (auto *system = qobject_cast<LoudspeakerSystemObject *>(device)) {
        connect(system, &LoudspeakerSystemObject::somethingChangedOnComponent, this,
                [this, id](const QString &key, int index) {
                    const int row = rowOfId(id);
                    // The key names the component as well as the value: index 2 with the key
                    // "name" is reported as "comp.2.name".
                    if (row >= 0)
                        emit objectChanged(row, QStringLiteral("comp.%1.%2").arg(index).arg(key));
                });
    } else if (auto *matrix = qobject_cast<VirtualMatrixObject *>(device)) {
        connect(matrix, &VirtualMatrixObject::somethingChangedOnPreset, this, [this, id](const QString &key) {
            const int row = rowOfId(id);
            if (row >= 0)
                emit objectChanged(row, QStringLiteral("preset.%1").arg(key));
        });
    }
}

void DevicesModel::afterReset()
{
    // One pass over the systems instead of one per system as they are made.
    m_resetting = false;
    const QList<LoudspeakerSystemObject *> systems = loudspeakerSystems();
    // Whether any system is solo must be known before the first mute state is set, hence two
    // loops.
    bool anySolo = false;
    for (LoudspeakerSystemObject *system : systems)
        anySolo = anySolo || system->isSolo();
    // A system is silent when it is muted itself, or when another one is solo and it is not. With
    // A solo, B plain and C both solo and muted, A plays while B and C are silent.
    for (LoudspeakerSystemObject *system : systems)
        system->setEffectivelyMuted(system->isMute() || (!system->isSolo() && anySolo));
    // The groups come after the systems, when their members exist and carry their final mute
    // state.
    for (SpeakerGroupObject *group : speakerGroups())
        group->reconnectMembers();
}

QVariant DevicesModel::data(const QModelIndex &index, int role) const
{
    if (role == DeviceObjectRole)
        return QVariant::fromValue(deviceObjectAt(index.row()));
    if (role == Qt::DecorationRole) {
        DeviceObject *device = deviceObjectAt(index.row());
        // Only the name column (2) shows an icon; the other columns return an empty value here
        // instead of asking the base class.
        if (!device || index.column() != 2)
            return QVariant();
        // QIcon may return a pixmap smaller than asked for. It is drawn in the middle of a
        // transparent 18 by 18 square so that the names line up: an icon of 18 by 12 starts at y =
        // (18 - 12) / 2 = 3.
        const QPixmap icon = device->icon().pixmap(18, 18, QIcon::Normal, QIcon::On);
        QPixmap centred(18, 18);
        centred.fill(Qt::transparent);
        QPainter painter(&centred);
        painter.drawPixmap((18 - icon.width()) / 2, (18 - icon.height()) / 2, icon);
        return centred;
    }
    return AbstractPersistentObjectsModel::data(index, role);
}

DeviceObject *DevicesModel::deviceObjectAt(int row) const
{
    return qobject_cast<DeviceObject *>(objectAt(row));
}

QList<DeviceObject *> DevicesModel::deviceObjects() const
{
    QList<DeviceObject *> devices;
    for (int row = 0; row < rowCount(); ++row) {
        // Rows whose object is not a DeviceObject are skipped, so a position in the list need not
        // equal the model row.
        if (DeviceObject *device = deviceObjectAt(row))
            devices.append(device);
    }
    return devices;
}

QList<DeviceObject *> DevicesModel::dspDevices() const
{
    QList<DeviceObject *> devices;
    for (DeviceObject *device : deviceObjects()) {
        // dspId() is -1 for a device without a DSP, while 0 counts as a real id.
        if (device->dspId() >= 0)
            devices.append(device);
    }
    return devices;
}

QList<AmplifierObject *> DevicesModel::amplifierObjects() const
{
    QList<AmplifierObject *> amplifiers;
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *amplifier = qobject_cast<AmplifierObject *>(objectAt(row)))
            amplifiers.append(amplifier);
    }
    return amplifiers;
}

QList<Amplifier2Object *> DevicesModel::amplifier2Objects() const
{
    QList<Amplifier2Object *> amplifiers;
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *amplifier = qobject_cast<Amplifier2Object *>(objectAt(row)))
            amplifiers.append(amplifier);
    }
    return amplifiers;
}

QList<LoudspeakerSystemObject *> DevicesModel::loudspeakerSystems() const
{
    QList<LoudspeakerSystemObject *> systems;
    for (int row = 0; row < rowCount(); ++row) {
        // The class decides and not the category, so beam-steering systems are part of this list
        // too.
        if (auto *system = qobject_cast<LoudspeakerSystemObject *>(objectAt(row)))
            systems.append(system);
    }
    return systems;
}

int DevicesModel::loudspeakerSystemCount() const
{
    return loudspeakerSystems().size();
}

bool DevicesModel::usesComponentType(const QString &componentType) const
{
    for (LoudspeakerSystemObject *system : loudspeakerSystems()) {
        for (LoudspeakerComponentObject *component : system->components()) {
            if (component->componentType() == componentType)
                return true;
        }
    }
    return false;
}

bool DevicesModel::usesSystemType(const QString &systemType) const
{
    for (LoudspeakerSystemObject *system : loudspeakerSystems()) {
        if (system->systemType() == systemType)
            return true;
    }
    return false;
}

void DevicesModel::removeComponentRouting(DeviceObject *system, int component)
{
    // Nothing happens until a routing model has been set, or when the caller has no system.
    if (m_routing && system)
        m_routing->removeComponentInputRouting(system->id(), component);
}

VirtualMatrixObject *DevicesModel::virtualMatrix() const
{
    // The virtual matrix has the fixed id 1, which isConsistent() insists on and to which
    // DeviceObject::remove() moves orphaned connections. The cast gives null when that row holds
    // another kind of device.
    return qobject_cast<VirtualMatrixObject *>(objectAt(rowOfId(1)));
}

int DevicesModel::amplifierCount() const
{
    return amplifierObjects().size();
}

void DevicesModel::setRoutingAndListenerModels(AbstractPersistentObjectsModel *routing,
                                               AbstractPersistentObjectsModel *listenerObjects)
{
    // A model of another kind leaves this null, and the routing methods then do nothing.
    m_routing = qobject_cast<RoutingModel *>(routing);
    // The former listener model is disconnected before the pointer is replaced. Otherwise its
    // changes would still arrive here, and setting the same model twice would deliver each change
    // twice.
    if (m_listenerObjects)
        disconnect(m_listenerObjects, &AbstractPersistentObjectsModel::objectChanged, this,
                   &DevicesModel::onListenerObjectChanged);
    m_listenerObjects = listenerObjects;
    if (m_listenerObjects)
        connect(m_listenerObjects, &AbstractPersistentObjectsModel::objectChanged, this,
                &DevicesModel::onListenerObjectChanged);
}

QList<BeamLoudspeakerSystemObject *> DevicesModel::beamSystems() const
{
    QList<BeamLoudspeakerSystemObject *> list;
    for (DeviceObject *device : deviceObjects()) {
        if (auto *system = qobject_cast<BeamLoudspeakerSystemObject *>(device))
            list.append(system);
    }
    return list;
}

QList<SpeakerGroupObject *> DevicesModel::speakerGroups() const
{
    QList<SpeakerGroupObject *> list;
    for (DeviceObject *device : deviceObjects()) {
        if (auto *group = qobject_cast<SpeakerGroupObject *>(device))
            list.append(group);
    }
    return list;
}

SpeakerGroupObject *DevicesModel::selectionGroup()
{
    const QList<SpeakerGroupObject *> groups = speakerGroups();
    // The first group in row order serves as the selection; a new one is made only when the
    // scenario has none.
    if (!groups.isEmpty())
        return groups.first();
    // Category 3 is DeviceObject::SpeakerGroup, and a group has no DSP. The inserted row's id is
    // what addObject() receives from the first function; the other two have nothing to do for a
    // group.
    const int id = addObject(
        [](QSqlQuery &query) {
            query.prepare(QStringLiteral("INSERT INTO device(category, name, dsp_id) VALUES (3, ?, NULL);"));
            // The name is translated once, on insertion, and stored as text, so it does not follow
            // a later change of language.
            query.addBindValue(QCoreApplication::translate("Pxl::DevicesModel", "Selection"));
            execQueryOrThrow(query);
            return query.lastInsertId().toInt();
        },
        [](AbstractPersistentObject *) {}, [](int) {});
    // A negative id means that no row was added, and the caller gets null.
    return id < 0 ? nullptr : qobject_cast<SpeakerGroupObject *>(deviceObjectAt(rowOfId(id)));
}

void DevicesModel::dropSelection()
{
    const QList<SpeakerGroupObject *> groups = speakerGroups();
    // The object may already be on its way out, so it is tested for being alive before its removal
    // is started.
    if (groups.isEmpty() || !AbstractPersistentObject::isAlive(groups.first()))
        return;
    qCDebug(lcScenario) << "Dropping Selection:" << groups.first()->id();
    groups.first()->removeFromDb();
}

void DevicesModel::onListenerObjectChanged(int row, const QString &key)
{
    auto *listeners = qobject_cast<ScenarioListenerModel *>(m_listenerObjects);
    AbstractPersistentObject *object = listeners ? listeners->objectAt(row) : nullptr;
    // A null listeners pointer makes object null as well, so the second test never runs on a null
    // model. Listener objects that are not areas do not concern the beams.
    if (!object || !listeners->isListenerArea(object))
        return;
    // These keys do not change what a beam is aimed at, so the beam systems are not told about
    // them.
    if (key == QLatin1String("colour") || key == QLatin1String("name") || key == QLatin1String("is_computed"))
        return;
    notifyBeamsOfArea(object);
}

void DevicesModel::notifyBeamsOfArea(AbstractPersistentObject *area)
{
    // Each beam system gets the area, whether it uses it or not, and the choice is left to the
    // system.
    for (BeamLoudspeakerSystemObject *system : beamSystems())
        system->onListenerObjectChanged(area);
}

void DevicesModel::onDsdChanged(const QString &dsdId)
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library)
        return;
    // The entry is read after the replacement, so the ids are those of the definition now
    // installed. The set is turned into a list because the systems expect one.
    const ScenarioSpeakerLibrary::Entry entry = library->installedEntry(dsdId);
    const QStringList componentIds(entry.componentIds.cbegin(), entry.componentIds.cend());
    for (BeamLoudspeakerSystemObject *system : beamSystems())
        system->onSpeakerDefinitionsChanged(componentIds);
}

bool DevicesModel::usesDspModel(const QString &modelIdText) const
{
    for (DeviceObject *device : deviceObjects()) {
        // modelIdString() is virtual, so each kind of device is compared by the text it reports
        // for itself.
        if (device->modelIdString() == modelIdText)
            return true;
    }
    return false;
}

bool DevicesModel::usesDsd(const QString &dsdId) const
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    // An entry with an empty id is the library's answer for a definition that is not installed,
    // and such a definition cannot be in use.
    if (!library || library->installedEntry(dsdId).id.isEmpty())
        return false;
    // Only the speaker presets on the inputs of Amplifier2Object devices are examined here.
    // Loudspeaker systems are covered by usesSystemType() and usesComponentType().
    for (Amplifier2Object *amplifier : amplifier2Objects()) {
        Pxa::DPreset *preset = amplifier->activePreset();
        if (!preset)
            continue;
        for (const Pxa::XoverPresetInfoList::Key &key : amplifier2InputSpeakerPresetKeys(*preset)) {
            if (library->definitionListsSpeakerPreset(dsdId, key))
                return true;
        }
    }
    return false;
}

bool DevicesModel::hasAmplifierWithoutDefinition() const
{
    for (AmplifierObject *amplifier : amplifierObjects()) {
        // An amplifier without a DSP needs no device definition and does not count.
        if (amplifier->dspId() >= 0 && !amplifier->dspDefinition())
            return true;
    }
    return false;
}

bool DevicesModel::usesUndefinedDefinitions() const
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    // Without a library the installed sets are empty, so the first loudspeaker system already
    // counts as undefined.
    const ScenarioSpeakerLibrary::InstalledIds installed =
        library ? library->installedIds() : ScenarioSpeakerLibrary::InstalledIds();
    for (LoudspeakerSystemObject *system : loudspeakerSystems()) {
        if (!installed.systemIds.contains(system->systemType()))
            return true;
        for (LoudspeakerComponentObject *component : system->components()) {
            const QString type = component->componentType();
            // A component's type may be defined either as a speaker component or as a frame; it is
            // undefined only when neither set has it.
            if (!installed.componentIds.contains(type) && !installed.frameIds.contains(type))
                return true;
        }
    }
    for (Amplifier2Object *amplifier : amplifier2Objects()) {
        Pxa::DPreset *preset = amplifier->activePreset();
        if (!preset)
            continue;
        const QVector<Pxa::XoverPresetInfoList::Key> keys = amplifier2InputSpeakerPresetKeys(*preset);
        // Without a library an amplifier passes only when its preset names no speaker preset at
        // all.
        if (!(library ? library->containsAllSpeakerPresets(keys) : keys.isEmpty()))
            return true;
    }
    return false;
}

QStringList DevicesModel::missingDefinitions() const
{
    // The tests match those of hasAmplifierWithoutDefinition() and usesUndefinedDefinitions() and
    // must change together with them, or the list would disagree with their answers. A type used
    // by two components is listed twice, once for each use.
    QStringList missing;
    for (AmplifierObject *amplifier : amplifierObjects()) {
        if (amplifier->dspId() >= 0 && !amplifier->dspDefinition())
            missing << QStringLiteral("the device definition of \"%1\"").arg(amplifier->name());
    }
    ScenarioSpeakerLibrary *library = speakerLibrary();
    const ScenarioSpeakerLibrary::InstalledIds installed =
        library ? library->installedIds() : ScenarioSpeakerLibrary::InstalledIds();
    for (LoudspeakerSystemObject *system : loudspeakerSystems()) {
        if (!installed.systemIds.contains(system->systemType()))
            missing << QStringLiteral("the speaker system \"%1\" of \"%2\"").arg(system->systemType(), system->name());
        for (LoudspeakerComponentObject *component : system->components()) {
            const QString type = component->componentType();
            if (!installed.componentIds.contains(type) && !installed.frameIds.contains(type))
                missing << QStringLiteral("the speaker component \"%1\" of \"%2\"").arg(type, system->name());
        }
    }
    for (Amplifier2Object *amplifier : amplifier2Objects()) {
        Pxa::DPreset *preset = amplifier->activePreset();
        if (!preset)
            continue;
        for (const Pxa::XoverPresetInfoList::Key &key : amplifier2InputSpeakerPresetKeys(*preset)) {
            // The presets are asked for one at a time, so that the text can name the one that is
            // absent.
            if (!(library ? library->containsAllSpeakerPresets({key}) : false))
                missing << QStringLiteral("the speaker preset \"%1\" of \"%2\"").arg(key.presetId, amplifier->name());
        }
    }
    return missing;
}

bool DevicesModel::arePresetsValid() const
{
    for (AmplifierObject *amplifier : amplifierObjects()) {
        if (!amplifier->isPresetValid())
            return false;
    }
    return true;
}

int DevicesModel::checkDsdUpdate(const ScenarioSpeakerLibrary::Entry &entry) const
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    // Without a library the new entry is compared with itself, which finds no difference and ends
    // in 0.
    const ScenarioSpeakerLibrary::Entry installed = library ? library->installedEntry(entry.id) : entry;
    // A definition that is not installed yet takes nothing away from the scenario.
    if (installed.id.isEmpty())
        return 0;
    // What remains are the ids that the update would drop: installed {A, B} against a new {B, C}
    // leaves {A}. The added C is harmless and is not reported. subtract() changes its set in
    // place, so it works on a copy.
    const QSet<QString> systems = QSet<QString>(installed.systemIds).subtract(entry.systemIds);
    const QSet<QString> components = QSet<QString>(installed.componentIds).subtract(entry.componentIds);
    const QSet<QString> frames = QSet<QString>(installed.frameIds).subtract(entry.frameIds);
    // Components of both versions whose number of inputs differs: a system
    // routed through its components' in-ports would get other in-ports, and
    // its routing rows would no longer reach them.
    QSet<QString> rerouted;
    for (auto it = entry.componentInputCounts.cbegin(); it != entry.componentInputCounts.cend(); ++it) {
        // Only components known to both versions are compared; one that disappears is already in
        // the components set. A change from 1 input to 2 marks the component, an equal count does
        // not.
        const auto old = installed.componentInputCounts.constFind(it.key());
        if (old != installed.componentInputCounts.cend() && old.value() != it.value())
            rerouted.insert(it.key());
    }
    // When the update neither drops an id nor changes an input count, the devices need not be
    // searched.
    if (systems.isEmpty() && components.isEmpty() && frames.isEmpty() && rerouted.isEmpty())
        return 0;
    if (!systems.isEmpty() || !components.isEmpty() || !frames.isEmpty())
        qCDebug(lcScenario) << "DSD update removes systemIds:" << systems << ", componentIds:" << components
                            << ", frameIds:" << frames;
    if (!rerouted.isEmpty())
        qCDebug(lcScenario) << "DSD update changes the inputs of componentIds:" << rerouted;
    for (LoudspeakerSystemObject *system : loudspeakerSystems()) {
        // One affected system is enough for the answer 2, so the search stops at the first. The
        // result is 0 when the scenario uses none of the changed ids.
        if (systems.contains(system->systemType()))
            return 2;
        // The in-port of a system of category 3 or 4 is the system's own.
        const bool routedByComponent = !system->isSystemCategory3Or4();
        for (LoudspeakerComponentObject *component : system->components()) {
            const QString type = component->componentType();
            // A dropped component or frame counts for any system that contains it, a changed
            // number of inputs only for a system routed by component.
            if (components.contains(type) || frames.contains(type) || (routedByComponent && rerouted.contains(type)))
                return 2;
        }
    }
    return 0;
}

void DevicesModel::reloadRouting()
{
    if (!m_routing)
        return;
    try {
        m_routing->reload();
    } catch (const Pxa::Exception &e) {
        // The error ends here as a log entry, so callers get no exception of this kind and no sign
        // of the failure.
        qCCritical(lcScenario).noquote() << e.message();
    }
}

void DevicesModel::removeDeviceRouting(DeviceObject *device)
{
    if (m_routing && device)
        m_routing->removeInputRouting(device->id());
}

void DevicesModel::onPresetRemoved(AbstractPersistentObject *preset)
{
    // Only devices with a DSP have a local preset id to forget. Each one compares the removed
    // preset with its own and ignores a foreign one.
    for (DeviceObject *device : dspDevices())
        device->onPresetRemoved(preset);
}

bool DevicesModel::isConsistent()
{
    bool virtualMatrixFound = false;
    QSet<int> dsps;
    for (int row = 0; row < rowCount(); ++row) {
        DeviceObject *device = deviceObjectAt(row);
        if (!device)
            continue;
        // Only the device with id 1 decides this; a virtual matrix under another id does not
        // satisfy the check.
        if (device->id() == 1)
            virtualMatrixFound = device->category() == DeviceObject::VirtualMatrix;
        const int dsp = device->dspId();
        if (dsp < 0)
            continue;
        // Two devices must not share a dsp row: removing one would delete the row that the other
        // still reads.
        if (dsps.contains(dsp))
            return false;
        dsps.insert(dsp);
    }
    if (!virtualMatrixFound)
        return false;
    // A loudspeaker system that does not fit its definition is one object:
    // it carries a warning of its own, and the rest of the scenario stays
    // readable.
    for (LoudspeakerSystemObject *system : loudspeakerSystems()) {
        if (!system->isConsistent())
            qCWarning(lcScenario).noquote() << "Loudspeaker system" << system->name() << "(" << system->id()
                                            << ") does not fit its speaker definition";
    }
    return true;
}

void DevicesModel::listenerAreaRemoved(AbstractPersistentObject *area)
{
    // A removed area is announced in the same way as a changed one, so a beam system has to tell
    // the two apart by itself.
    notifyBeamsOfArea(area);
}

} // namespace Pxl
