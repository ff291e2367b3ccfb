#include "pxl/scenario/scenariodbmanager.h"

#include "pxa/core/exception.h"
#include "pxl/acoustics/excitationspectra.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/db/readonlysource.h"
#include "pxl/db/sqlhelpers.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/pendingwrites.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariopresetsmodel.h"
#include "pxl/scenario/scenarioroutingmodel.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/scenarioschema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QMetaType>
#include <QPointer>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <exception>

namespace Pxl {

namespace {

QAtomicInt scenarioReadOnlyCounter(0);

// The tables that hold the scenario's objects, in the order their rows are
// deleted (the scenario row stays).
const QStringList &scenarioObjectTables()
{
    static const QStringList tables{
        QStringLiteral("routing"),
        QStringLiteral("listener_object_geometry"),
        QStringLiteral("listener_object_average"),
        QStringLiteral("listener_object"),
        QStringLiteral("line_array_component"),
        QStringLiteral("device_loudspeaker_system"),
        QStringLiteral("device_group_devices"),
        QStringLiteral("auto_eq_biquad"),
        QStringLiteral("auto_eq"),
        QStringLiteral("device"),
        QStringLiteral("dsp"),
        QStringLiteral("preset"),
        QStringLiteral("preset_device_spec_component"),
        QStringLiteral("preset_device_spec"),
    };
    return tables;
}

// How a table of a scenario file is copied into the working database.
struct ScenarioTableCopy
{
    const char *table;
    bool byColumns;
    // Copied only from files of a version above this.
    int aboveVersion;
};

const ScenarioTableCopy scenarioCopyOrder[] = {
    {"listener_object", true, -1000},
    {"listener_object_geometry", false, -1000},
    {"listener_object_average", false, 15},
    {"auto_eq", true, -1000},
    {"auto_eq_biquad", false, 13},
    {"preset_device_spec", false, 11},
    {"preset_device_spec_component", false, 11},
    {"preset", true, -1000},
    {"dsp", true, -1000},
    {"device", false, -1000},
    {"device_loudspeaker_system", true, -1000},
    {"line_array_component", false, -1000},
    {"device_group_devices", false, 10},
    {"routing", false, -1000},
};

void runScenarioStatement(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    query.prepare(statement);
    execQueryOrThrow(query);
}

// The statement that copies a table of the attached file by the columns of
// its version; names come from the schema's fixed column sets.
QString scenarioCopyByColumns(const QString &table, int version)
{
    const QStringList columns = ScenarioSchema::columnsForVersion(table, version);
    if (columns.isEmpty())
        throw Pxa::DbTransactionFailed(QStringLiteral("No columns of %1 for file version %2").arg(table).arg(version));
    const QString list = columns.join(QStringLiteral(", "));
    return QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM loadme.%1;").arg(table, list);
}

} // namespace

// --- handle and guard ---------------------------------------------------------

void ScenarioDbManager::Disposer::operator()(ScenarioDbManager *manager) const
{
    if (!manager)
        return;
    const QString name = manager->connectionName();
    delete manager;
    QSqlDatabase::removeDatabase(name);
}

ScenarioDbManager::TransitionGuard::TransitionGuard(ScenarioDbManager *manager) : m_manager(manager)
{
    if (m_manager)
        ++m_manager->m_transitionDepth;
}

ScenarioDbManager::TransitionGuard::~TransitionGuard()
{
    if (m_manager && --m_manager->m_transitionDepth == 0)
        emit m_manager->transitionFinished();
}

// --- construction -------------------------------------------------------------

ScenarioDbManager::ScenarioDbManager(const QString &connectionName, DCRUniversal *repository,
                                     ScenarioDspLibrary *dspLibrary, ScenarioSpeakerLibrary *speakerLibrary,
                                     QObject *parent)
    : QObject(parent)
    , m_database(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName))
    , m_connectionName(connectionName)
    , m_repository(repository)
    , m_dspLibrary(dspLibrary)
    , m_speakerLibrary(speakerLibrary)
{
    m_pendingWrites = new PendingWrites(m_database, this);
    connect(m_pendingWrites, &PendingWrites::refused, this, &ScenarioDbManager::valueRefused);
}

ScenarioDbManager::~ScenarioDbManager()
{
    const bool open = m_database.isOpen();
    const bool readOnly = m_database.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    if (open && !readOnly)
        writePendingValues();
    // The objects run their statements on the connection: they go first.
    disposeModels();
    delete m_pendingWrites;
    m_pendingWrites = nullptr;
    if (open && !readOnly) {
        QSqlQuery vacuum(m_database);
        vacuum.exec(QStringLiteral("VACUUM;"));
        // The log goes back into the file: a closed working database is an
        // ordinary file that read-only checks open without making siblings.
        vacuum.exec(QStringLiteral("PRAGMA main.journal_mode=TRUNCATE;"));
    }
    m_database.close();
    m_database = QSqlDatabase();
}

void ScenarioDbManager::disposeModels()
{
    delete m_simulation;
    delete m_signalFilter;
    delete m_autoEqs;
    delete m_routing;
    delete m_listenerObjects;
    delete m_devices;
    delete m_presets;
    delete m_deviceSpecs;
    delete m_scenario;
    m_simulation = m_signalFilter = nullptr;
    m_autoEqs = nullptr;
    m_routing = nullptr;
    m_listenerObjects = nullptr;
    m_devices = nullptr;
    m_presets = nullptr;
    m_deviceSpecs = nullptr;
    m_scenario = nullptr;
}

QString ScenarioDbManager::stateDatabasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(QStringLiteral("scenario"));
}

ScenarioDbManager::Handle ScenarioDbManager::openStateDatabase(const ScenarioConfiguration &configuration)
{
    return openStateDatabase(configuration, stateDatabasePath());
}

ScenarioDbManager::Handle ScenarioDbManager::openStateDatabase(const ScenarioConfiguration &configuration,
                                                               const QString &path, const QColor &mainAutoEqColour)
{
    // The installed definitions as the scenario asks them; a library the
    // configuration lacks answers that none is installed.
    Handle manager(new ScenarioDbManager(QStringLiteral("scenario"), configuration.repository(),
                                         configuration.dspLibrary(), configuration.speakerLibraryModel()));
    manager->m_excitationSpectra = configuration.excitationSpectra();
    manager->m_mainAutoEqColour = mainAutoEqColour;
    manager->m_database.setDatabaseName(path);
    // Files are loaded by attaching them read-only through a URI.
    manager->m_database.setConnectOptions(uriConnectOption());
    if (!manager->m_database.open()) {
        // Not fatal: the caller sees NotOpen and treats the state as unreadable.
        qCCritical(lcScenario).noquote() << "Couldn't open application DB." << manager->m_database.lastError().text();
        return manager;
    }
    qCDebug(lcScenario).noquote() << "DB opened:" << manager->m_database.lastError().text() << path;
    try {
        manager->applyPragmas();
        manager->createTables();
        manager->createModels();
        manager->migrate();
        manager->ensureDefaultRows();
        manager->m_loadState = Opened;
        manager->reloadModels();
        manager->updateVirtualMatrixPreset();
        manager->m_loadState = Ready;
        if (manager->m_dspLibrary && manager->m_devices)
            manager->m_dspLibrary->setDevicesModel(manager->m_devices);
    } catch (const Pxa::Exception &e) {
        qCWarning(lcScenario).noquote() << "Failed to make project db:" << e.message();
    }
    return manager;
}

ScenarioDbManager::Handle ScenarioDbManager::openReadOnly(const QString &path, DCRUniversal *repository,
                                                          ScenarioDspLibrary *dspLibrary,
                                                          ScenarioSpeakerLibrary *speakerLibrary,
                                                          std::shared_ptr<const ExcitationSpectra> excitationSpectra)
{
    const int n = scenarioReadOnlyCounter.fetchAndAddOrdered(1);
    Handle manager(new ScenarioDbManager(QStringLiteral("readonly_scenario_%1").arg(n), repository, dspLibrary,
                                         speakerLibrary));
    manager->m_excitationSpectra = std::move(excitationSpectra);
    // Judged without writing anything at the file, not even a log index.
    manager->m_readOnlySource = std::make_unique<ReadOnlySource>(path);
    manager->m_database.setDatabaseName(manager->m_readOnlySource->uri());
    manager->m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;") + uriConnectOption());
    if (!manager->m_readOnlySource->uri().isEmpty())
        manager->m_database.open();
    else
        qCDebug(lcScenario).noquote() << "Failed to make readonly db:" << manager->m_readOnlySource->error();
    manager->m_loadState = Opened;
    try {
        const FileState state = checkFile(manager->m_database);
        if (state == FileState::Ok || state == FileState::Legacy) {
            manager->createModels();
            manager->reloadModels();
            manager->m_loadState = Ready;
        } else if (state == FileState::TooNew) {
            manager->createModels();
            manager->m_reloading = true;
            try {
                manager->m_scenario->reload();
            } catch (...) {
                manager->m_reloading = false;
                throw;
            }
            manager->m_reloading = false;
            emit manager->summaryChanged();
            emit manager->modelsReloaded();
            manager->m_loadState = Ready;
        }
    } catch (const Pxa::Exception &e) {
        qCDebug(lcScenario).noquote() << "Failed to make readonly db:" << e.message();
        manager->m_loadProblem = e.message();
    }
    return manager;
}

ScenarioDbManager::Handle ScenarioDbManager::openReadOnly(const QString &path) const
{
    return openReadOnly(path, m_repository, m_dspLibrary, m_speakerLibrary, m_excitationSpectra);
}

bool ScenarioDbManager::isUsableState(FileState state)
{
    return state == FileState::Ok || state == FileState::Legacy || state == FileState::BrokenPresets;
}

bool ScenarioDbManager::isUsableState(int state)
{
    return isUsableState(static_cast<FileState>(state));
}

ScenarioDbManager::FileState ScenarioDbManager::checkFile(const QSqlDatabase &database)
{
    return ScenarioSchema::checkFile(database);
}

int ScenarioDbManager::riggingSummaryTypeId()
{
    // The rigging summary comes with the scenario objects, which register it
    // with its equality comparator; until then there is no such type.
    return QMetaType::type("Pxl::RiggingSummary");
}

// --- schema -------------------------------------------------------------------

void ScenarioDbManager::applyPragmas()
{
    ScenarioSchema::applyPragmas(m_database);
}

void ScenarioDbManager::createTables()
{
    ScenarioSchema::createTables(m_database);
}

void ScenarioDbManager::migrate()
{
    if (!m_scenario)
        throw Pxa::DbTransactionFailed(QStringLiteral("no scenario row to migrate"));
    ScenarioSchema::migrate(m_database, *m_scenario);
}

void ScenarioDbManager::ensureDefaultRows()
{
    const QByteArray presetXml =
        m_repository ? m_repository->emptyPresetXml(ScenarioSchema::virtualMatrixPresetType) : QByteArray("");
    ScenarioSchema::ensureDefaultRows(m_database, presetXml, m_mainAutoEqColour);
}

int ScenarioDbManager::fileVersion() const
{
    return m_scenario ? ScenarioSchema::fileVersionOf(m_scenario->value(QStringLiteral("file_version"))) : -1;
}

// --- models -------------------------------------------------------------------

void ScenarioDbManager::createModels()
{
    const ScenarioModelRegistry::Makers makers = ScenarioModelRegistry::makers();
    // The spectra handed in when the manager was made come first; the
    // registry's maker serves managers made without them.
    Scenario::SpectrumList spectra;
    if (m_excitationSpectra) {
        spectra.names = m_excitationSpectra->names();
        for (int i = 0; i < m_excitationSpectra->count(); ++i)
            spectra.spectra.push_back(m_excitationSpectra->spectrum(i));
    } else if (makers.spectra) {
        spectra = makers.spectra();
    }
    m_scenario = new Scenario(m_database, spectra, this);
    if (makers.deviceSpecs)
        m_deviceSpecs = makers.deviceSpecs(this);
    if (makers.presets)
        m_presets = makers.presets(m_repository, this);
    if (makers.devices)
        m_devices = makers.devices(this);
    if (makers.listenerObjects)
        m_listenerObjects = makers.listenerObjects(m_scenario, this);
    if (makers.routing)
        m_routing = makers.routing(m_devices, this);
    if (makers.autoEqs)
        m_autoEqs = makers.autoEqs(this);
    if (makers.signalFilter)
        m_signalFilter = makers.signalFilter(this);
    if (makers.simulation)
        m_simulation = makers.simulation(this);
    if (m_devices)
        m_devices->setRoutingAndListenerModels(m_routing, m_listenerObjects);
    if (m_autoEqs)
        m_autoEqs->setSimulation(m_simulation);
    connectModels();
}

void ScenarioDbManager::connectModels()
{
    connect(m_scenario, &Scenario::somethingChanged, this, [this](const QString &column) {
        emit userChange();
        if (column == QLatin1String("name"))
            emit summaryChanged();
    });
    const QList<AbstractPersistentObjectsModel *> plain{m_deviceSpecs, m_presets, m_listenerObjects, m_routing,
                                                       m_autoEqs};
    for (AbstractPersistentObjectsModel *model : plain) {
        if (!model)
            continue;
        connect(model, &QAbstractItemModel::rowsInserted, this, &ScenarioDbManager::userChange);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ScenarioDbManager::userChange);
        connect(model, &QAbstractItemModel::rowsMoved, this, &ScenarioDbManager::userChange);
        connect(model, &AbstractPersistentObjectsModel::objectChanged, this, &ScenarioDbManager::userChange);
    }
    for (AbstractPersistentObjectsModel *model :
         QList<AbstractPersistentObjectsModel *>{m_listenerObjects, m_devices, m_presets}) {
        if (!model)
            continue;
        connect(model, &QAbstractItemModel::rowsInserted, this, &ScenarioDbManager::summaryChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ScenarioDbManager::summaryChanged);
    }
    if (!m_devices)
        return;
    // Speaker groups are views on other devices: adding, removing or
    // changing them alone changes nothing of the stored design.
    DevicesModel *devices = m_devices;
    const auto rangeHasStoredDevice = [devices](int first, int last) {
        for (int row = first; row <= last; ++row) {
            DeviceObject *device = devices->deviceObjectAt(row);
            if (device && device->category() != DeviceObject::SpeakerGroup)
                return true;
        }
        return false;
    };
    connect(devices, &QAbstractItemModel::rowsMoved, this, &ScenarioDbManager::userChange);
    connect(devices, &QAbstractItemModel::rowsInserted, this,
            [this, rangeHasStoredDevice](const QModelIndex &, int first, int last) {
                if (rangeHasStoredDevice(first, last))
                    emit userChange();
            });
    connect(devices, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, rangeHasStoredDevice](const QModelIndex &, int first, int last) {
                if (rangeHasStoredDevice(first, last))
                    emit userChange();
            });
    connect(devices, &AbstractPersistentObjectsModel::objectChanged, this, [this, devices](int row, const QString &) {
        DeviceObject *device = devices->deviceObjectAt(row);
        if (!device || device->category() != DeviceObject::SpeakerGroup)
            emit userChange();
    });
}

void ScenarioDbManager::reloadModels()
{
    resetModels();
    emit summaryChanged();
    emit modelsReloaded();
}

void ScenarioDbManager::resetModels()
{
    // A migration may have changed the tables.
    m_notNullColumns.clear();
    struct ReloadingFlag
    {
        bool &flag;
        explicit ReloadingFlag(bool &f) : flag(f) { flag = true; }
        ~ReloadingFlag() { flag = false; }
    };
    const ReloadingFlag reloading(m_reloading);
    if (m_scenario)
        m_scenario->reload();
    if (m_deviceSpecs && fileVersion() > 11)
        m_deviceSpecs->resetFromDb();
    for (AbstractPersistentObjectsModel *model :
         QList<AbstractPersistentObjectsModel *>{m_presets, m_listenerObjects, m_devices, m_routing, m_autoEqs}) {
        if (model)
            model->resetFromDb();
    }
}

void ScenarioDbManager::updateVirtualMatrixPreset()
{
    if (m_presets)
        m_presets->updateVirtualMatrixPreset();
}

bool ScenarioDbManager::writePendingValues()
{
    for (AbstractPersistentObjectsModel *model : QList<AbstractPersistentObjectsModel *>{
             m_deviceSpecs, m_presets, m_devices, m_listenerObjects, m_routing, m_autoEqs}) {
        if (!model)
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (AbstractPersistentObject *object = model->objectAt(row))
                object->commitPendingEdits();
        }
    }
    return m_pendingWrites->writeAll();
}

bool ScenarioDbManager::columnRefusesNull(const QString &table, const QString &column)
{
    auto it = m_notNullColumns.find(table);
    if (it == m_notNullColumns.end()) {
        QSet<QString> columns;
        // Table names come from the code's models; anything else is no table.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        QSqlQuery query(m_database);
        if (identifier.match(table).hasMatch() && query.exec(QStringLiteral("PRAGMA table_info(%1);").arg(table))) {
            const QSqlRecord record = query.record();
            const int nameField = record.indexOf(QStringLiteral("name"));
            const int notNullField = record.indexOf(QStringLiteral("notnull"));
            while (query.next()) {
                if (query.value(notNullField).toInt() != 0)
                    columns.insert(query.value(nameField).toString());
            }
        }
        it = m_notNullColumns.insert(table, columns);
    }
    return it.value().contains(column);
}

void ScenarioDbManager::reportRefusedValue(const QString &text)
{
    emit valueRefused(text);
}

// --- clear, load, save --------------------------------------------------------

void ScenarioDbManager::deleteScenarioObjectRows()
{
    for (const QString &table : scenarioObjectTables())
        runScenarioStatement(m_database, QStringLiteral("DELETE FROM %1;").arg(table));
}

void ScenarioDbManager::clearProject()
{
    writePendingValues();
    qCDebug(lcScenario) << "clearProject called...";
    if (!m_database.transaction()) {
        qCCritical(lcScenario).noquote() << "Failed clearing DB:" << m_database.lastError().text();
    } else {
        try {
            clearProjectUnguarded();
            if (!m_database.commit()) {
                qCCritical(lcScenario).noquote() << "Failed clearing DB:" << m_database.lastError().text();
                m_database.rollback();
            }
        } catch (const Pxa::DbTransactionFailed &e) {
            qCCritical(lcScenario).noquote() << "Failed clearing DB:" << e.message();
            m_database.rollback();
        } catch (const Pxa::Exception &e) {
            // Called from menu actions: nothing may leave the slot.
            qCCritical(lcScenario).noquote() << "Failed clearing DB:" << e.message();
            m_database.rollback();
        } catch (const std::exception &e) {
            qCCritical(lcScenario).noquote() << "Failed clearing DB:" << e.what();
            m_database.rollback();
        }
    }
    try {
        reloadModels();
    } catch (const Pxa::Exception &e) {
        qCCritical(lcScenario).noquote() << "Failed reloading the scenario:" << e.message();
    }
}

void ScenarioDbManager::clearProjectUnguarded()
{
    deleteScenarioObjectRows();
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral(
        "UPDATE scenario SET file_version = ?, name = 'My System Setup', description = '', temperature = ?, "
        "coherent_threshold = 50, excitation_spectrum = ?, system_input_voltage = 2.45, spectrum_splrange_lo = 60, "
        "spectrum_splrange_hi = 110, mapping_splrange_lo = 70, mapping_splrange_hi = 120, humidity = ?, "
        "air_absorption = 0, file_vendor_id = ?;"));
    query.addBindValue(ScenarioSchema::currentFileVersion);
    query.addBindValue(20.0);
    query.addBindValue(4);
    query.addBindValue(60.0);
    query.addBindValue(4);
    execQueryOrThrow(query);
    ensureDefaultRows();
}

void ScenarioDbManager::copyAttachedFile()
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT file_version FROM loadme.scenario;"));
    execQueryOrThrow(query);
    if (!query.next())
        throw Pxa::DbSelectFailed(QStringLiteral("Failed to read file version."));
    const int version = ScenarioSchema::fileVersionOf(query.value(0));
    const QString stored = query.value(0).toString();
    query.finish();
    if (version < 0)
        throw Pxa::DbTransactionFailed(QStringLiteral("Attempting to load file of unreadable version %1").arg(stored));
    if (version > ScenarioSchema::currentFileVersion)
        throw Pxa::DbTransactionFailed(QStringLiteral("Attempting to load file of version %1, ours is %2")
                                           .arg(stored)
                                           .arg(ScenarioSchema::currentFileVersion));
    for (const ScenarioTableCopy &copy : scenarioCopyOrder) {
        if (version <= copy.aboveVersion)
            continue;
        const QString table = QString::fromLatin1(copy.table);
        runScenarioStatement(m_database, copy.byColumns ? scenarioCopyByColumns(table, version)
                                                        : QStringLiteral("INSERT INTO %1 SELECT * FROM loadme.%1;")
                                                              .arg(table));
    }
    runScenarioStatement(m_database, QStringLiteral("DELETE FROM scenario;"));
    runScenarioStatement(m_database, scenarioCopyByColumns(QStringLiteral("scenario"), version));
    ensureDefaultRows();
    QSqlQuery stamp(m_database);
    stamp.prepare(QStringLiteral("UPDATE scenario SET file_version = ?, file_vendor_id = ?;"));
    stamp.addBindValue(ScenarioSchema::currentFileVersion);
    stamp.addBindValue(4);
    execQueryOrThrow(stamp);
}

bool ScenarioDbManager::loadFromFile(const QString &path)
{
    // Saves run in this thread: none of this file runs now, so a copy that a
    // killed save left beside it is a leftover.
    removeAbandonedSaves(path);
    writePendingValues();
    // Read-only: a load never writes at its source (a missing file is an
    // error, not a new empty file, and no log index is made beside it).
    const ReadOnlySource source(path);
    if (source.uri().isEmpty()) {
        qCCritical(lcScenario).noquote() << "Failed attach:" << source.error();
        return false;
    }
    QSqlQuery attach(m_database);
    // The URI is a bound value: any character of a file name stays part of it.
    attach.prepare(QStringLiteral("ATTACH DATABASE ? AS loadme;"));
    attach.addBindValue(source.uri());
    if (!attach.exec()) {
        qCCritical(lcScenario).noquote() << "Failed attach:" << attach.lastError().text();
        return false;
    }
    bool loaded = false;
    if (!m_database.transaction()) {
        qCWarning(lcScenario).noquote() << "Failed to read project:" << m_database.lastError().text();
    } else {
        try {
            deleteScenarioObjectRows();
            copyAttachedFile();
            // The objects are made from the copied rows before these are
            // committed: a file whose objects cannot be made is a failed
            // load, and the working scenario stays as it was.
            resetModels();
            if (m_database.commit()) {
                loaded = true;
            } else {
                qCWarning(lcScenario).noquote() << m_database.lastError().text();
                m_database.rollback();
            }
        } catch (const Pxa::Exception &e) {
            qCWarning(lcScenario).noquote() << "Failed to read project:" << e.message();
            m_database.rollback();
        } catch (const std::exception &e) {
            qCWarning(lcScenario).noquote() << "Failed to read project:" << e.what();
            m_database.rollback();
        }
    }
    QSqlQuery detach(m_database);
    if (!detach.exec(QStringLiteral("DETACH DATABASE loadme;")))
        qCCritical(lcScenario).noquote() << "Failed to detach db:" << detach.lastError().text();
    try {
        // After a failed load the objects are those of the contents kept.
        if (!loaded)
            resetModels();
        updateVirtualMatrixPreset();
    } catch (const Pxa::Exception &e) {
        qCCritical(lcScenario).noquote() << "Failed reloading the scenario:" << e.message();
    }
    emit summaryChanged();
    emit modelsReloaded();
    return loaded;
}

bool ScenarioDbManager::saveTo(const QString &path, QString *reason)
{
    writePendingValues();
    QList<QPointer<AbstractPersistentObject>> refused;
    for (AbstractPersistentObject *object : m_pendingWrites->takeRefused())
        refused.append(object);
    for (const QPointer<AbstractPersistentObject> &object : qAsConst(refused)) {
        if (!object)
            continue;
        qCWarning(lcScenario).noquote() << "Saving without the refused values of" << object->name();
        try {
            object->restoreStoredValues();
        } catch (const Pxa::Exception &e) {
            qCWarning(lcScenario).noquote() << "The stored values of" << object->name()
                                            << "could not be read again:" << e.message();
        }
    }
    if (m_pendingWrites->scheduledCount() > 0) {
        // Values that wait without having been refused (their write could not
        // even begin): a file without them would be reported as saved.
        qCCritical(lcScenario).noquote() << "Not writing scenario to" << path
                                         << ": pending values could not be written";
        if (reason)
            *reason = tr("The latest changes could not be written into the working scenario.");
        return false;
    }
    qCDebug(lcScenario).noquote() << "Writing scenario to" << path << "...";
    return saveDatabaseAs(m_database, path, reason);
}

// --- checks and summary -------------------------------------------------------

ScenarioDbManager::FileState ScenarioDbManager::checkScenario()
{
    return checkScenario(nullptr);
}

ScenarioDbManager::FileState ScenarioDbManager::checkScenario(QString *problem)
{
    const auto refuse = [problem](FileState state, const QString &why) {
        if (problem)
            *problem = why;
        return state;
    };
    if (!m_database.isOpen()) {
        const QString why = m_readOnlySource && !m_readOnlySource->error().isEmpty()
            ? m_readOnlySource->error()
            : m_database.lastError().text();
        return refuse(FileState::NotOpen, why);
    }
    if (m_loadState != Ready) {
        // The file's own check says more than the failed making of its objects.
        QString fileProblem;
        const FileState fileState = ScenarioSchema::checkFile(m_database, &fileProblem);
        if (fileState != FileState::Ok && fileState != FileState::Legacy)
            return refuse(FileState::Inconsistent, fileProblem);
        return refuse(FileState::Inconsistent,
                      m_loadProblem.isEmpty() ? QStringLiteral("Its objects could not be read.")
                                              : QStringLiteral("Its objects could not be read: %1").arg(m_loadProblem));
    }
    QString fileProblem;
    const FileState fileState = ScenarioSchema::checkFile(m_database, &fileProblem);
    if (fileState != FileState::Ok && fileState != FileState::Legacy)
        return refuse(fileState, fileProblem);
    if (m_devices && (m_devices->hasUnknownDeviceModels() || m_devices->hasUnknownSpeakerSystems())) {
        const QStringList missing = m_devices->missingDefinitions();
        return refuse(FileState::MissingDefinitions,
                      missing.isEmpty() ? QString()
                                        : QStringLiteral("Missing: %1.").arg(missing.join(QStringLiteral(", "))));
    }
    if (m_devices && !m_devices->isConsistent())
        return refuse(FileState::Inconsistent, QStringLiteral("Its devices do not fit together."));
    if (m_listenerObjects && !m_listenerObjects->areListenerAreasValid())
        return refuse(FileState::Inconsistent, QStringLiteral("Its audience areas are invalid."));
    if (m_presets && !m_presets->isVirtualMatrixPresetValid())
        return refuse(FileState::VirtualMatrixInvalid, QStringLiteral("Its virtual matrix preset is invalid."));
    if (m_devices && !m_devices->areAmplifiersValid())
        return refuse(FileState::IncompatibleDefinitions,
                      QStringLiteral("The stored presets of its amplifiers do not fit their installed definitions."));
    if (m_routing) {
        const int routing = m_routing->checkConsistency();
        if (routing == 2)
            return refuse(FileState::Inconsistent, QStringLiteral("Its routing connects channels that do not exist."));
        if (routing == 1)
            return refuse(FileState::RoutingIncomplete, QStringLiteral("Its routing is incomplete."));
    }
    if (m_presets && !m_presets->arePresetsValid())
        return refuse(FileState::BrokenPresets, QStringLiteral("Some presets of its library are broken."));
    return fileState;
}

QString ScenarioDbManager::summaryHtml()
{
    const QString name = m_scenario ? m_scenario->value(QStringLiteral("name")).toString() : QString();
    int speakerSystems = 0;
    int amplifiers = 0;
    if (m_devices) {
        for (int row = 0; row < m_devices->rowCount(); ++row) {
            DeviceObject *device = m_devices->deviceObjectAt(row);
            if (!device)
                continue;
            if (device->category() == DeviceObject::LoudspeakerSystem)
                ++speakerSystems;
            else if (device->category() == DeviceObject::Amplifier)
                ++amplifiers;
        }
    }
    const int areas = m_listenerObjects ? m_listenerObjects->listenerAreaCount() : 0;
    const int presets = m_presets ? m_presets->rowCount() - 1 : 0;
    QStringList counts;
    if (speakerSystems > 0)
        counts << tr("%n&nbsp;Speaker&nbsp;System(s)", "", speakerSystems);
    if (amplifiers > 0)
        counts << tr("%n&nbsp;DSP&nbsp;Amp(s)", "", amplifiers);
    if (areas > 0)
        counts << tr("%n&nbsp;Audience&nbsp;Area(s)", "", areas);
    if (presets > 0)
        counts << tr("%n&nbsp;Preset(s)", "", presets);
    // The name comes from a file: it is text, never markup.
    return QStringLiteral("<h3>") + name.toHtmlEscaped() + QStringLiteral("</h3>")
        + (counts.isEmpty() ? tr("(Empty)") : counts.join(QStringLiteral(", ")));
}

// --- definitions --------------------------------------------------------------

QFuture<ScenarioDbManager::DsdVerifyResult> ScenarioDbManager::verifySpeakerDefinition(const QString &path)
{
    auto out = std::make_shared<QFutureInterface<DsdVerifyResult>>();
    out->reportStarted();
    QFuture<DsdVerifyResult> answer = out->future();
    if (!m_speakerLibrary) {
        DsdVerifyResult none;
        none.state = NoLibraryInstalled;
        out->reportResult(none);
        out->reportFinished();
        return answer;
    }
    const QFuture<ScenarioSpeakerLibrary::VerifyResult> verification = m_speakerLibrary->verifyFile(path);
    auto *watcher = new QFutureWatcher<ScenarioSpeakerLibrary::VerifyResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, out]() {
        watcher->deleteLater();
        QFuture<ScenarioSpeakerLibrary::VerifyResult> done = watcher->future();
        try {
            if (done.isCanceled() || done.resultCount() == 0) {
                // Rethrows an error that the verification stored.
                done.waitForFinished();
                out->reportCanceled();
                out->reportFinished();
                return;
            }
            const ScenarioSpeakerLibrary::VerifyResult verified = done.result();
            DsdVerifyResult result;
            result.state = verified.state;
            result.findings = verified.findings;
            result.problem = verified.problem;
            if (!verified.entries.isEmpty()) {
                result.firstEntryId = verified.entries.first().id;
                result.usedInScenario =
                    m_devices && m_devices->wouldSpeakerUpdateBreakScenario(verified.entries.first());
            }
            out->reportResult(result);
        } catch (const QException &e) {
            out->reportException(e);
        } catch (...) {
            out->reportException(QUnhandledException());
        }
        out->reportFinished();
    });
    watcher->setFuture(verification);
    return answer;
}

ScenarioDbManager::DeviceDefinitionCheck ScenarioDbManager::checkDeviceDefinitionFile(const QString &path)
{
    DeviceDefinitionCheck check;
    if (!m_dspLibrary) {
        check.state = NoLibraryInstalled;
        return check;
    }
    const ScenarioDspLibrary::FileCheck file = m_dspLibrary->checkDefinitionFile(path);
    check.state = file.state;
    check.modelIdString = file.modelIdString;
    check.differs = file.differs;
    check.refusedPreset = file.refusedPreset;
    if (file.differs && m_devices) {
        for (int row = 0; row < m_devices->rowCount() && !check.usedInScenario; ++row) {
            DeviceObject *device = m_devices->deviceObjectAt(row);
            check.usedInScenario = device && device->dspId() >= 0 && device->modelIdString() == file.modelIdString;
        }
    }
    return check;
}

void ScenarioDbManager::listenerObjectRemoved(AbstractPersistentObject *object)
{
    if (m_devices && m_listenerObjects && m_listenerObjects->isListenerArea(object))
        m_devices->listenerAreaRemoved(object);
    if (m_autoEqs)
        m_autoEqs->listenerObjectRemoved(object);
}

void ScenarioDbManager::presetRemoved(AbstractPersistentObject *preset)
{
    if (m_deviceSpecs) {
        try {
            m_deviceSpecs->resetFromDb();
        } catch (const Pxa::Exception &e) {
            qCCritical(lcScenario).noquote() << e.message();
        }
    }
    if (m_devices)
        m_devices->presetRemoved(preset);
}

} // namespace Pxl
