// New devices of a scenario: amplifiers of both generations, loudspeaker
// systems with the components of their definition, and copies of devices.
// Each addition writes all its rows in one transaction and routes every new
// input from the virtual matrix's direct output.
#include "pxl/scenario/devicesmodel.h"

#include "pxa/crypto/crcblob.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/core/devicetypes.h"
#include "pxl/scenario/amplifiergenericobject.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/speakergroupobject.h"

#include <QPointer>
#include <QSqlField>
#include <QSqlQuery>

namespace Pxl {

namespace {

// Source port named by the routes written below. They start at device id 1, which isConsistent()
// requires to be the virtual matrix.
const QString kVmDirect = QStringLiteral("vm.direct");

// The tables whose rows a clone copies; no other name reaches a statement.
bool devicesAddIsCopiedTable(const QString &table)
{
    // SQL cannot bind a table name, so the select and insert helpers paste it into the statement
    // text and this list is what limits it. A further table to be cloned has to be added here,
    // otherwise both helpers throw and the clone fails.
    return table == QLatin1String("dsp") || table == QLatin1String("device")
        || table == QLatin1String("device_loudspeaker_system") || table == QLatin1String("line_array_component");
}

// Every column of the rows of a copied table that match the key, in id order.
QVector<QSqlRecord> devicesAddSelectRows(const QSqlDatabase &database, const QString &table, const QString &keyColumn,
                                         int key)
{
    if (!devicesAddIsCopiedTable(table))
        throw Pxa::DbTransactionFailed(QStringLiteral("Table %1 is not copied").arg(table));
    QSqlQuery query(database);
    // Table and key column become part of the text and just the key is bound, so keyColumn has to
    // be a name fixed in the code. The rowid order matters for line_array_component: cloneDevice
    // inserts the copies in this order and takes the position in the list as the component's
    // number in its port ids.
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2=? ORDER BY rowid;").arg(table, keyColumn));
    query.addBindValue(key);
    execQueryOrThrow(query);
    // The rows are read out completely before the function returns, so the caller can insert into
    // the same table without a SELECT still running on it.
    QVector<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    return rows;
}

} // namespace

// The caller's query object is prepared anew here, so whatever it held before is lost. A caller
// that needs the id of an earlier insert has to read it before this call.
int DevicesModel::insertDspRow(QSqlQuery &query, int deviceTypeId, quint32 uniqueId, quint16 modelId, quint8 vendorId,
                               const Pxa::PresetInfoList::Index &presetAddress, const QByteArray &userPreset,
                               std::optional<int> filterState)
{
    query.prepare(QStringLiteral("\n\t\t\t\t  INSERT INTO dsp(device_type_id, active_preset_id,\n\t\t\t\t  unique_id, "
                                 "model_id, vendor_id, user_preset, filter_state)\n\t\t\t\t  VALUES (?, ?, ?, ?, ?, "
                                 "?, ?);\n\t\t\t\t  "));
    query.addBindValue(deviceTypeId);
    // One column holds both the preset index and its "up" flag: index 3 with up set is stored as
    // 3, index 3 without it as 3 + 65536 = 65539. Code that reads active_preset_id has to split it
    // the same way.
    query.addBindValue(int(presetAddress.index) + (presetAddress.up ? 0 : 65536));
    // An id of 0 becomes NULL, so virtual devices do not share a common number. Other ids go
    // through a 64-bit integer because the upper half of the quint32 range would turn negative in
    // an int: 4000000000 stays 4000000000.
    query.addBindValue(uniqueId == 0 ? QVariant(QVariant::LongLong) : QVariant(qlonglong(uniqueId)));
    query.addBindValue(int(modelId));
    query.addBindValue(int(vendorId));
    query.addBindValue(userPreset);
    // Without a filter state the column is NULL, as for the amplifiers. Systems with their own
    // processor pass -1, so the two cases stay distinguishable in the table.
    query.addBindValue(filterState ? QVariant(*filterState) : QVariant(QVariant::Int));
    execQueryOrThrow(query);
    return query.lastInsertId().toInt();
}

void DevicesModel::addDefaultRouting(int deviceId, int deviceTypeId)
{
    // Before setRoutingAndListenerModels() has supplied the routing model, the device is stored
    // without routes and no error is raised. The two routing helpers below behave the same way.
    if (!m_routing)
        return;
    const Pxa::AmplifierCharacteristic hardware(deviceTypeId, 0);
    // The input sources come from the hardware description of the device type, not from the device
    // row, so the type id has to be the one stored in the dsp row. Each source type gives one
    // route, and they share the same source port.
    for (int type : hardware.restrictedInputSources())
        m_routing->insertRouting(1, kVmDirect, deviceId, hardwareInputId(type), QStringLiteral("unknown"));
}

// For inputs that belong to a single component of a system. The port text comes from
// componentIds(), which builds it from the component's number in the system and its input count.
void DevicesModel::insertVmRouting(int deviceId, const QString &port)
{
    if (m_routing)
        m_routing->insertHilevelRouting(1, kVmDirect, deviceId, port);
}

// A system with its own processor is fed as a whole, so this is called once per system, after its
// component rows, and takes the place of the routes per component.
void DevicesModel::insertSystemRouting(int deviceId)
{
    if (m_routing)
        m_routing->insertRouting(1, kVmDirect, deviceId, systemId(), QStringLiteral("unknown"));
}

// The generated flag of a field decides whether its column is written. Callers clear it for
// columns the database should fill itself: a record with id cleared, device_id and component_type
// gives "INSERT INTO line_array_component(device_id, component_type) VALUES(?, ?);".
int DevicesModel::insertRecord(const QSqlDatabase &database, const QSqlRecord &record, const QString &table)
{
    if (!devicesAddIsCopiedTable(table))
        throw Pxa::DbTransactionFailed(QStringLiteral("Table %1 is not copied").arg(table));
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Names, marks and values grow together in one pass, so the n-th mark belongs to the n-th
    // name. The values are later bound in this same order.
    for (int i = 0; i < record.count(); ++i) {
        if (!record.isGenerated(i))
            continue;
        names << record.fieldName(i);
        marks << QStringLiteral("?");
        values << record.value(i);
    }
    QSqlQuery query(database);
    query.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES(%3);")
                      .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const QVariant &value : qAsConst(values))
        query.addBindValue(value);
    qCDebug(lcScenario).noquote() << query.lastQuery();
    execQueryOrThrow(query);
    return query.lastInsertId().toInt();
}

int DevicesModel::addAmplifier2(int deviceTypeId, quint32 uniqueId, quint16 modelId, quint8 vendorId,
                                const QString &name, const Pxa::PresetInfoList::Index &presetAddress)
{
    DCRUniversal *devices = registry();
    if (!devices) {
        qCCritical(lcScenario).noquote() << "Add op failed:" << "no device registry";
        return -1;
    }
    // The preset is built and encoded before addObject starts, so the transaction holds nothing
    // but the inserts.
    const std::unique_ptr<Pxa::DPreset> preset = createDefaultAmp2GlobalPreset(*devices);
    const QByteArray stored = encodeStoredPresetXml(*preset);
    return addObject(
        [&](QSqlQuery &query) {
            // The dsp row goes first because the device row refers to it by id. The same query
            // then serves for the device insert, which is why each new id is taken right after its
            // own statement.
            const int dsp = insertDspRow(query, deviceTypeId, uniqueId, modelId, vendorId, presetAddress, stored);
            query.prepare(QStringLiteral("INSERT INTO device(category, name, dsp_id) VALUES (?, ?, ?);"));
            // Category 4 makes createObject() build a second-generation amplifier for this row;
            // addAmplifier writes 0 for the first generation.
            query.addBindValue(4);
            query.addBindValue(name);
            query.addBindValue(dsp);
            execQueryOrThrow(query);
            const int id = query.lastInsertId().toInt();
            // The routes are written as rows within the same transaction, past the loaded routing
            // objects. The second callback therefore calls reloadRouting() once the object exists.
            addDefaultRouting(id, deviceTypeId);
            return id;
        },
        [this](AbstractPersistentObject *) { reloadRouting(); }, [](int) {});
}

int DevicesModel::addAmplifier(int deviceTypeId, quint32 uniqueId, quint16 modelId, quint8 vendorId,
                               const QString &name, const Pxa::PresetInfoList::Index &presetAddress)
{
    DCRUniversal *devices = registry();
    if (!devices) {
        qCCritical(lcScenario).noquote() << "Add op failed:" << "no device registry";
        return -1;
    }
    // First-generation amplifiers keep their user preset as an encrypted blob with a checksum,
    // unlike the encoding that addAmplifier2 uses. The empty preset is a placeholder until the
    // callback below sets the base preset.
    const QByteArray stored =
        Pxa::encryptCrcBlob(devices->emptyPresetXml(6501), Pxa::CryptoSettings::presetPassPhrase());
    return addObject(
        [&](QSqlQuery &query) {
            const int dsp = insertDspRow(query, deviceTypeId, uniqueId, modelId, vendorId, presetAddress, stored);
            query.prepare(QStringLiteral("INSERT INTO device(category, name, dsp_id) VALUES (0, ?, ?);"));
            query.addBindValue(name);
            query.addBindValue(dsp);
            execQueryOrThrow(query);
            const int id = query.lastInsertId().toInt();
            addDefaultRouting(id, deviceTypeId);
            return id;
        },
        [this, presetAddress](AbstractPersistentObject *object) {
            // The first callback stored the routes as rows, so the routing model has to read them
            // before the new amplifier's inputs show up in it.
            reloadRouting();
            // The empty user preset becomes one based on the definition's preset.
            if (auto *amplifier = qobject_cast<AmplifierGenericObject *>(object))
                amplifier->setActiveBasePreset(presetAddress);
        },
        [](int) {});
}

int DevicesModel::addLoudspeakerSystem(const QString &systemType, const QString &name)
{
    // The empty setup id selects the first setup where the system has setups, and the unique id 0
    // is stored as NULL where the system has a dsp row.
    return addLoudspeakerSystem(systemType, QString(), name, 0);
}

int DevicesModel::addLoudspeakerSystem(const QString &systemType, const QString &clusterSetupId, const QString &name,
                                       quint32 uniqueId)
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    // Without a library the description stays empty, so the test of systemId below covers both
    // that case and an unknown system type.
    const ScenarioSpeakerLibrary::SystemInfo system =
        library ? library->systemInfo(systemType) : ScenarioSpeakerLibrary::SystemInfo();
    if (system.systemId.isEmpty()) {
        qCCritical(lcScenario).noquote() << "Failed to add Speaker System:" << systemType << "is not defined";
        return -1;
    }
    // The scenario's check refuses a system whose own processor is of a type
    // no loudspeaker system carries: such a system is never stored.
    if ((system.category == 3 || system.category == 4) && !isLoudspeakerSystemDspType(system.dspTypeId)) {
        qCCritical(lcScenario).noquote() << "Failed to add Speaker System:" << systemType << "has the DSP type"
                                         << system.dspTypeId << "that no loudspeaker system carries";
        return -1;
    }
    ScenarioAutoEqsModel *autoEqs = owner() ? owner()->autoEqsModel() : nullptr;
    // The new system takes the first auto-EQ of the scenario. A negative id stands for none and is
    // turned into NULL when the system row is written.
    const int autoEqId = autoEqs ? autoEqs->idAt(0) : -1;
    return addObject(
        [&](QSqlQuery &query) {
            return insertLoudspeakerSystem(query, system, clusterSetupId, name, uniqueId, autoEqId);
        },
        [this, system](AbstractPersistentObject *object) {
            reloadRouting();
            // Categories 0 and 3 are the line arrays, stored with is_manual_pinpoint 0, so their
            // pinpoint is now chosen by the object. The component count is tested first because
            // the description of the first component is needed to see whether it has pin points at
            // all.
            auto *created = qobject_cast<LoudspeakerSystemObject *>(object);
            if (created && (system.category == 0 || system.category == 3) && created->componentCount() > 0
                && !created->firstComponentDescription().pinPoints.isEmpty())
                created->selectAutomaticPinpoint();
            // The dsp row was stored with filter state -1, so a beam-steering system selects its
            // filters here. Other systems fail the cast and are left as they are.
            if (auto *beam = qobject_cast<BeamLoudspeakerSystemObject *>(object))
                beam->reselectFilterset(true);
        },
        [](int) {});
}

int DevicesModel::insertLoudspeakerSystem(QSqlQuery &query, const ScenarioSpeakerLibrary::SystemInfo &system,
                                          const QString &clusterSetupId, const QString &name, quint32 uniqueId,
                                          int autoEqId)
{
    // The category decides two things: 3 and 4 have their own processor and need a dsp row, while
    // the layout is a line array for 0 and 3, a cluster setup for 1 and 4, and a single speaker
    // for 2. Category 3, for example, gets a dsp row, a frame with its default components and one
    // system input.
    const int category = system.category;
    // This stays NULL for systems without their own processor. createObject() tells plain from
    // beam-steering systems by it, as both are stored as device category 1.
    QVariant dsp(QVariant::Int);
    if (category == 3 || category == 4) {
        // A system with its own signal processor gets its dsp row first: the
        // default preset of the DSP type's global preset type, not yet
        // filtered (filter state -1).
        DCRUniversal *devices = registry();
        if (!devices)
            throw ScenarioDataInconsistency(QStringLiteral("no device registry"));
        const QByteArray stored = Pxa::encryptCrcBlob(
            devices->emptyPresetXml(globalPresetTypeIdForDeviceType(system.dspTypeId)),
            Pxa::CryptoSettings::presetPassPhrase());
        dsp = insertDspRow(query, system.dspTypeId, uniqueId, 0, quint8(system.vendorId),
                           Pxa::PresetInfoList::Index(0, true, 0), stored, -1);
    }
    query.prepare(QStringLiteral("INSERT INTO device(category, name, dsp_id) VALUES (1, ?, ?);"));
    query.addBindValue(name);
    query.addBindValue(dsp);
    execQueryOrThrow(query);
    // The id has to be read before insertSystemRow prepares the same query again. The system row,
    // the components and the routes all refer to it.
    const int id = query.lastInsertId().toInt();

    // Shared by the three layouts, which differ just in two values: line arrays pass no setup and
    // 0 for the manual pinpoint, clusters pass their setup and single speakers none, both with a
    // NULL pinpoint. A new system starts at x = 0, y = 0, z = 4 with direction and gain 0.
    const auto insertSystemRow = [&](const QVariant &setup, const QVariant &manualPinpoint) {
        query.prepare(QStringLiteral("\n\t\tINSERT INTO device_loudspeaker_system(\n\t\t\t\tdevice_id, system_type, "
                                     "pos_x, pos_y, pos_z, dir_phi, gain, cluster_setup,\n\t\t\t\tis_manual_pinpoint, "
                                     "auto_eq_id)\n\t\tVALUES (?, ?, 0.0, 0.0, 4.0, 0.0, 0.0, ?, ?, ?);\n\t"));
        query.addBindValue(id);
        query.addBindValue(system.systemId);
        query.addBindValue(setup);
        query.addBindValue(manualPinpoint);
        // No auto-EQ is a NULL reference: -1 would refer to no row.
        query.addBindValue(autoEqId < 0 ? QVariant(QVariant::Int) : QVariant(autoEqId));
        execQueryOrThrow(query);
    };
    const QVariant none(QVariant::String);
    switch (category) {
    case 0:
    case 3: {
        // The device row, and for category 3 the dsp row, are already written here. Throwing
        // instead of returning is what makes the whole addition fail, so no device without
        // components remains.
        if (system.availableFrameIds.isEmpty())
            throw ScenarioDataInconsistency(QStringLiteral("LineArray %1 has no frames defined").arg(system.systemId));
        insertSystemRow(none, 0);
        insertLineArray(system.systemId, system.availableFrameIds.first(), id);
        break;
    }
    case 1:
    case 4: {
        if (system.setupIds.isEmpty())
            throw ScenarioDataInconsistency(QStringLiteral("System %1 has no setups defined").arg(system.systemId));
        // The setup asked for, or the first; an unknown id finds no setup.
        QString setup = clusterSetupId.isEmpty() ? system.setupIds.first() : clusterSetupId;
        // With the setups "A" and "B", an empty request gives "A" and a request for "B" gives "B",
        // while "C" is cleared and cluster_setup becomes NULL. The addition goes on in that last
        // case.
        if (!system.setupIds.contains(setup))
            setup.clear();
        insertSystemRow(setup.isEmpty() ? none : QVariant(setup), QVariant(QVariant::Int));
        insertSetupComponentRows(id, system, setup);
        break;
    }
    case 2:
        insertSystemRow(none, QVariant(QVariant::Int));
        insertSingleSpeaker(id, system);
        break;
    default:
        throw ScenarioDataInconsistency(QStringLiteral("SystemCategory %1 unsupported").arg(category));
    }
    Q_UNUSED(uniqueId)
    return id;
}

// Starts with the frame and walks downwards, using each stored type to look up the next one. The
// rows are inserted from top to bottom.
void DevicesModel::insertLineArray(const QString &systemType, const QString &frameId, int deviceId)
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library)
        throw ScenarioDataInconsistency(QStringLiteral("Geometry %1 is not defined").arg(frameId));
    const ScenarioSpeakerLibrary::SystemInfo system = library->systemInfo(systemType);
    const int n = system.defaultComponents;
    std::optional<ComponentGeometry> geometry = library->componentGeometry(frameId);
    // The loop runs n + 1 times because the frame is number 0 and the default components are 1 to
    // n. With two default components it stores three rows and looks for a next type twice.
    for (int i = 0; i <= n; ++i) {
        // This covers the frame in the first pass and the type picked at the end of the previous
        // pass in later ones; the message names the frame in both cases.
        if (!geometry || geometry->id().isEmpty())
            throw ScenarioDataInconsistency(QStringLiteral("Geometry %1 is not defined").arg(frameId));
        const QString type = geometry->id();
        QSqlQuery query(database());
        query.prepare(QStringLiteral("\n\t\tINSERT INTO line_array_component(device_id, component_type, mount_angle, "
                                     "gain, filter_setting)\n\t\tVALUES (?, ?, ?, 0, 0);\n\t"));
        query.addBindValue(deviceId);
        query.addBindValue(type);
        query.addBindValue(0.0);
        execQueryOrThrow(query);
        // Just line arrays without their own processor are routed per component. A component whose
        // info category is not 0 gets no route but still uses up its number i, so port numbers
        // follow the position in the array, frame included.
        if (system.category == 0) {
            const ScenarioSpeakerLibrary::ComponentInfo info = library->componentInfo(type);
            if (info.category == 0) {
                for (const QString &port : componentIds(i, info.inputCount))
                    insertVmRouting(deviceId, port);
            }
        }
        // Leaving before the lookup matters: the lowest component needs nothing below it, and a
        // type that allows no connection underneath would otherwise make a complete array fail.
        if (i == n)
            break;
        QString next;
        // The library's order decides, and the system's own list merely filters it: candidates X,
        // Y, Z with Y and Z available give Y. The frame id stays the same for the whole array,
        // while type moves down.
        for (const QString &candidate : library->componentTypesBelow(systemType, frameId, type)) {
            if (system.availableComponentIds.contains(candidate)) {
                next = candidate;
                break;
            }
        }
        if (next.isEmpty())
            throw ScenarioDataInconsistency(
                QStringLiteral("Geometry %1 has no allowed connection in %2").arg(type, system.systemId));
        geometry = library->componentGeometry(next);
    }
    if (system.category == 3)
        insertSystemRouting(deviceId);
}

void DevicesModel::insertSetupComponents(LoudspeakerSystemObject *system)
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    // Without a system or a library nothing is written and nothing thrown. Otherwise rows are just
    // added: existing components and their routes are not removed here, so the caller has to clear
    // them first when it replaces a setup.
    if (!system || !library)
        return;
    insertSetupComponentRows(system->id(), library->systemInfo(system->systemType()), system->clusterSetupName());
}

void DevicesModel::insertSetupComponentRows(int deviceId, const ScenarioSpeakerLibrary::SystemInfo &system,
                                            const QString &setupId)
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    // Without a library, or when the library lists no elements for the setup, no component row is
    // written, but a system with its own processor still gets its system input below.
    const QVector<ClusterSetupElement> elements =
        library ? library->clusterSetupElements(system.systemId, setupId) : QVector<ClusterSetupElement>();
    int routed = 0;
    for (const ClusterSetupElement &element : elements) {
        QSqlQuery query(database());
        query.prepare(QStringLiteral("\n\t\tINSERT INTO line_array_component(device_id, component_type, mount_angle, "
                                     "gain, filter_setting)\n\t\tVALUES (?, ?, ?, 0, 0);\n\t"));
        query.addBindValue(deviceId);
        query.addBindValue(element.componentId);
        // Components of a setup are stored with a NULL mount angle, in contrast to the 0.0 of line
        // arrays and single speakers.
        query.addBindValue(QVariant(QVariant::Double));
        execQueryOrThrow(query);
        const ScenarioSpeakerLibrary::ComponentInfo info = library->componentInfo(element.componentId);
        if (system.category == 4) {
            ++routed;
        } else if (system.category == 1 && info.category == 0) {
            for (const QString &port : componentIds(routed, info.inputCount))
                insertVmRouting(deviceId, port);
            ++routed;
        }
    }
    if (system.category == 3 || system.category == 4)
        insertSystemRouting(deviceId);
}

void DevicesModel::insertSingleSpeaker(int deviceId, const ScenarioSpeakerLibrary::SystemInfo &system)
{
    if (system.availableComponentIds.isEmpty())
        throw ScenarioDataInconsistency(
            QStringLiteral("SingleSpeaker %1 has no components defined").arg(system.systemId));
    // The first available component is the whole speaker; further ones in the definition are not
    // used.
    const QString type = system.availableComponentIds.first();
    QSqlQuery query(database());
    query.prepare(QStringLiteral("\n\t\tINSERT INTO line_array_component(device_id, component_type, mount_angle, "
                                 "gain, filter_setting)\n\t\tVALUES (?, ?, ?, 0, 0);\n\t"));
    query.addBindValue(deviceId);
    query.addBindValue(type);
    query.addBindValue(0.0);
    execQueryOrThrow(query);
    ScenarioSpeakerLibrary *library = speakerLibrary();
    const ScenarioSpeakerLibrary::ComponentInfo info =
        library ? library->componentInfo(type) : ScenarioSpeakerLibrary::ComponentInfo();
    if (info.category != 0)
        return;
    // The sole component has number 0, so its ports are built with that number, one route for each
    // of its inputs.
    for (const QString &port : componentIds(0, info.inputCount))
        insertVmRouting(deviceId, port);
}

int DevicesModel::cloneDevice(DeviceObject *source)
{
    if (!source || !AbstractPersistentObject::isAlive(source) || source->isRemoved()) {
        qCWarning(lcScenario) << "Clone of a device that is gone refused";
        return -1;
    }
    // What the statements need from the source is taken as plain values up front, so the insert
    // callback works from ids and the database instead of the source object.
    const int sourceId = source->id();
    const int sourceDsp = source->dspId();
    const int sourceType = source->deviceTypeId();
    const QString sourceName = source->name();
    const bool isSystem = source->category() == DeviceObject::LoudspeakerSystem;
    // The components are no rows of this model: their edits waiting for the
    // write-back are written with the copy, so that it copies them.
    QVector<QPointer<LoudspeakerComponentObject>> pendingComponents;
    // Guarded pointers are kept because the callback runs later, inside addObject: a component
    // deleted by then reads as null and is skipped there.
    if (auto *system = qobject_cast<LoudspeakerSystemObject *>(source)) {
        for (LoudspeakerComponentObject *component : system->components())
            pendingComponents.append(component);
    }
    return addObject(
        [&](QSqlQuery &) {
            for (const QPointer<LoudspeakerComponentObject> &component : qAsConst(pendingComponents)) {
                if (component)
                    component->flushPending();
            }
            const QSqlDatabase db = database();
            QVariant dsp(QVariant::Int);
            // A negative dsp id means the source has no dsp row, and the copy then keeps NULL.
            if (sourceDsp >= 0) {
                const QVector<QSqlRecord> rows = devicesAddSelectRows(db, QStringLiteral("dsp"), QStringLiteral("id"),
                                                                      sourceDsp);
                if (!rows.isEmpty()) {
                    QSqlRecord row = rows.first();
                    // Leaving out id lets the database assign a new one. Leaving out unique_id
                    // keeps the copy from claiming the same real device as the source; the presets
                    // and other columns are copied unchanged.
                    row.setGenerated(QStringLiteral("id"), false);
                    row.setGenerated(QStringLiteral("unique_id"), false);
                    dsp = insertRecord(db, row, QStringLiteral("dsp"));
                }
            }
            const QVector<QSqlRecord> devices =
                devicesAddSelectRows(db, QStringLiteral("device"), QStringLiteral("id"), sourceId);
            if (devices.isEmpty())
                throw ScenarioDataInconsistency(QStringLiteral("Device %1 has no row").arg(sourceId));
            QSqlRecord device = devices.first();
            // These fields are addressed by their position in SELECT *: 0 is the id, left to the
            // database, 2 the name and 3 the dsp reference. A change in the column order of the
            // device table would make them hit other columns.
            device.setGenerated(0, false);
            device.setValue(2, QStringLiteral("Clone of \"%1\"").arg(sourceName));
            // The copied record still holds the source's dsp id, so it has to be replaced, with
            // NULL too when there is no copy. Two devices on one dsp row make isConsistent()
            // return false.
            device.setValue(3, dsp);
            const int id = insertRecord(db, device, tableName());
            // Devices other than loudspeaker systems have no further rows to copy. Their inputs
            // get the default routes of the device type, not the routes of the source.
            if (!isSystem) {
                addDefaultRouting(id, sourceType);
                return id;
            }
            QString systemType;
            for (QSqlRecord ls : devicesAddSelectRows(db, QStringLiteral("device_loudspeaker_system"),
                                                      QStringLiteral("device_id"), sourceId)) {
                // The type is picked up here because it decides below how the copy is routed. The
                // height, direction, gain and setup stay those of the source.
                systemType = ls.value(QStringLiteral("system_type")).toString();
                ls.setValue(QStringLiteral("device_id"), id);
                ls.setValue(QStringLiteral("pos_x"), 0.0);
                ls.setValue(QStringLiteral("pos_y"), 0.0);
                insertRecord(db, ls, QStringLiteral("device_loudspeaker_system"));
            }
            ScenarioSpeakerLibrary *library = speakerLibrary();
            // Without a library the category falls back to 0, so ownProcessor is false. The
            // components are then still copied but, as their input counts are unknown, not routed.
            const int category = library ? library->systemCategory(systemType) : 0;
            const bool ownProcessor = category == 3 || category == 4;
            const QVector<QSqlRecord> components = devicesAddSelectRows(
                db, QStringLiteral("line_array_component"), QStringLiteral("device_id"), sourceId);
            for (int i = 0; i < components.size(); ++i) {
                QSqlRecord component = components[i];
                // The copied component gets an id of its own and is attached to the new device;
                // its type, mount angle, gain and filter setting come along unchanged.
                component.setGenerated(QStringLiteral("id"), false);
                component.setValue(QStringLiteral("device_id"), id);
                insertRecord(db, component, QStringLiteral("line_array_component"));
                if (ownProcessor || !library)
                    continue;
                const ScenarioSpeakerLibrary::ComponentInfo info =
                    library->componentInfo(component.value(QStringLiteral("component_type")).toString());
                if (info.category != 0)
                    continue;
                for (const QString &port : componentIds(i, info.inputCount))
                    insertVmRouting(id, port);
            }
            // The source's routes are not read anywhere in the clone: a system with its own
            // processor gets a fresh system input, other systems got their component routes in the
            // loop above.
            if (ownProcessor)
                insertSystemRouting(id);
            return id;
        },
        [this](AbstractPersistentObject *) { reloadRouting(); }, [](int) {});
}

} // namespace Pxl
