#include "pxl/db/dbmanager.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <exception>
#include <limits>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/demodevicesingletontable.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/db/presetcontextdbman.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/db/sqlhelpers.h"
#include "pxl/registry/dcruniversal.h"

namespace Pxl {

namespace {

const char *const projectTableStatements[] = {
    "CREATE TABLE IF NOT EXISTS presets (id INTEGER PRIMARY KEY, name TEXT NOT NULL, xml TEXT NOT NULL, "
    "pos INTEGER)",
    "CREATE TABLE IF NOT EXISTS measurements (id INTEGER PRIMARY KEY, name TEXT NOT NULL, spk BLOB NOT NULL, "
    "offset_ms REAL NOT NULL, measurement_voltage REAL NOT NULL DEFAULT 2.83)",
    "CREATE TABLE IF NOT EXISTS extra_measurements (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
    "spk BLOB NOT NULL, offset_ms REAL NOT NULL, measurement_voltage REAL NOT NULL DEFAULT 2.83)",
    "CREATE TABLE IF NOT EXISTS project_settings (id INTEGER PRIMARY KEY, file_version INTEGER NOT NULL, "
    "device_type_id INTEGER NOT NULL, spl_range_lo REAL NOT NULL, spl_range_hi REAL NOT NULL, "
    "group_delay_range_lo REAL NOT NULL, group_delay_range_hi REAL NOT NULL, device_configuration TEXT, "
    "model_id INTEGER NOT NULL DEFAULT 1, model_name TEXT NOT NULL DEFAULT '', "
    "vendor_id INTEGER NOT NULL DEFAULT 255, revision INTEGER NOT NULL DEFAULT 0, "
    "is_standalone INTEGER NOT NULL DEFAULT 1, required_hw_features INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS demo_devices (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
    "has_analog2 INTEGER NOT NULL, has_aes INTEGER NOT NULL, has_dante INTEGER NOT NULL)",
};

QAtomicInt readOnlyCounter(0);

// A statement whose failure only matters to the caller's bookkeeping.
bool dbRun(QSqlQuery &query, const QString &statement)
{
    return query.exec(statement);
}

QString dbErrorOf(const QSqlQuery &query)
{
    return query.lastError().text();
}

// Commits, or rolls back and reports what failed.
bool dbCommitOrRollBack(QSqlDatabase &database, const char *what)
{
    if (database.commit())
        return true;
    qCWarning(lcDb).noquote() << what << database.lastError().text();
    database.rollback();
    return false;
}

quint8 dbClampedVendor(const ProjectSettings *settings)
{
    return vendorIdFromSettings(settings);
}

} // namespace

DbManager::DbManager(const QString &connectionName, DCRUniversal *repository, const VendorNameMap *contextSource,
                     QObject *parent)
    : QObject(parent)
    , m_database(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName))
    , m_characteristic(128, 0)
    , m_repository(repository)
    , m_context(QSharedPointer<PresetContextDbMan>::create(contextSource, this))
{
}

DbManager::DbManager(const QSqlDatabase &database, const VendorNameMap *contextSource, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_ownsConnection(false)
    , m_context(QSharedPointer<PresetContextDbMan>::create(contextSource, this))
{
    m_settings = new ProjectSettings(m_database, this);
    m_measurements = new MeasurementListModel(QStringLiteral("measurements"), m_database, this);
    m_context->connectSettings(m_settings);
    m_characteristic = Pxa::AmplifierCharacteristic(deviceTypeId(), 0);
}

DbManager::~DbManager()
{
    // The models run their queries on the connection: they go first.
    delete m_presets;
    delete m_measurements;
    delete m_extraMeasurements;
    delete m_settings;
    delete m_demoDevices;
    m_presets = nullptr;
    m_measurements = m_extraMeasurements = nullptr;
    m_settings = nullptr;
    m_demoDevices = nullptr;
    if (!m_ownsConnection)
        return;
    const QString name = m_database.connectionName();
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

QString DbManager::workingProjectPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(QStringLiteral("project"));
}

void DbManager::createTables(const QSqlDatabase &database, bool *ok, QString *firstError)
{
    QSqlQuery query(database);
    bool all = true;
    for (const char *statement : projectTableStatements) {
        const bool done = query.exec(QString::fromLatin1(statement));
        // The first failure is the cause; later ones follow from it.
        if (!done && all && firstError)
            *firstError = query.lastError().databaseText();
        all = done && all;
    }
    if (ok)
        *ok = all;
}

std::unique_ptr<DbManager> DbManager::createWorkingProject(DCRUniversal *repository,
                                                          const VendorNameMap *contextSource)
{
    return createWorkingProject(repository, contextSource, workingProjectPath());
}

std::unique_ptr<DbManager> DbManager::createWorkingProject(DCRUniversal *repository,
                                                          const VendorNameMap *contextSource, const QString &path)
{
    auto manager = std::make_unique<DbManager>(QStringLiteral("working_project"), repository, contextSource);
    QDir().mkpath(QFileInfo(path).absolutePath());
    manager->m_database.setDatabaseName(path);
    // Projects are loaded by attaching them read-only through a URI.
    manager->m_database.setConnectOptions(uriConnectOption());
    if (!manager->m_database.open()) {
        qCCritical(lcDb).noquote() << "Failed to open the working project" << path << ":"
                                   << manager->m_database.lastError().text();
        return manager;
    }
    createTables(manager->m_database);
    // A file that is no project (or not even SQLite) fails here: the manager
    // then stays without objects and its state tells the caller.
    const int state = checkFile(manager->m_database);
    if (state != Okay && state != OldOrDemoVersion)
        return manager;
    try {
        QSqlQuery query(manager->m_database);
        if (isTableEmpty(query, QStringLiteral("project_settings"))) {
            // The amplitude axis of a new project spans 70 to 130 dB, so that
            // the curves of a default preset (about 120 dB) lie inside it.
            query.prepare(QStringLiteral(
                "INSERT INTO project_settings VALUES (1, ?, 0, 70, 130, 0, 10, '', 0, ?, ?, 0, 1, 0);"));
            query.addBindValue(CurrentFileVersion);
            query.addBindValue(QString(QLatin1String("")));
            query.addBindValue(255);
            if (!query.exec())
                qCCritical(lcDb).noquote() << "Failed inserting project settings:" << dbErrorOf(query);
        }
        manager->ensureDemoDevice();
        manager->createObjects();
        manager->migrate();
        manager->refreshObjects();
    } catch (const std::exception &e) {
        qCCritical(lcDb).noquote() << "The working project cannot be used:" << e.what();
    }
    return manager;
}

bool DbManager::ensureDemoDevice()
{
    QSqlQuery query(m_database);
    if (!isTableEmpty(query, QStringLiteral("demo_devices")))
        return true;
    if (query.exec(QStringLiteral("INSERT INTO demo_devices VALUES (1, 'DEMO', 1, 1, 1)")))
        return true;
    qCCritical(lcDb).noquote() << "Failed inserting demo devices:" << dbErrorOf(query);
    return false;
}

void DbManager::createObjects()
{
    m_settings = new ProjectSettings(m_database, this);
    m_demoDevices = new DemoDeviceSingletonTable(m_database, this);
    m_presets = new PresetListSqlModel(QStringLiteral("presets"), m_repository, m_context, this, m_database);
    m_presets->setEditStrategy(QSqlTableModel::OnFieldChange);
    m_measurements = new DefaultFlatMeasurementListModel(QStringLiteral("measurements"), m_database, this);
    m_extraMeasurements = new MeasurementListModel(QStringLiteral("extra_measurements"), m_database, this);
    m_context->connectSettings(m_settings);
}

void DbManager::refreshObjects()
{
    if (m_measurements)
        m_measurements->refresh();
    applyDeviceConfiguration();
    if (m_extraMeasurements)
        m_extraMeasurements->refresh();
    if (m_presets)
        m_presets->select();
    if (m_demoDevices)
        m_demoDevices->clearCache();
}

bool DbManager::migrate()
{
    if (!m_settings)
        return false;
    const int version = fileVersion();
    if (version >= CurrentFileVersion)
        return true;
    if (version < -1) {
        qCWarning(lcDb).noquote() << "Can't migrate project from file version" << version;
        return false;
    }
    qCDebug(lcDb).noquote() << "Migrating FileVersion" << version << "to" << CurrentFileVersion << "...";
    if (!m_database.transaction()) {
        qCWarning(lcDb).noquote() << "File upgrade failed:" << m_database.lastError().text();
        return false;
    }
    QSqlQuery query(m_database);
    // Each step falls through to the next; an ALTER of a column that exists
    // fails harmlessly.
    switch (version) {
    case -1:
        qCWarning(lcDb).noquote() << "Trying schema update for zorp generated by demo version...";
        Q_FALLTHROUGH();
    case 0:
        dbRun(query, QStringLiteral("ALTER TABLE presets ADD COLUMN pos INTEGER;"));
        dbRun(query, QStringLiteral("UPDATE presets SET pos=id;"));
        Q_FALLTHROUGH();
    case 1:
        dbRun(query, QStringLiteral("ALTER TABLE project_settings ADD COLUMN device_configuration TEXT;"));
        Q_FALLTHROUGH();
    case 2:
        dbRun(query, QStringLiteral("ALTER TABLE measurements ADD COLUMN measurement_voltage REAL NOT NULL "
                                  "DEFAULT 2.83;"));
        dbRun(query, QStringLiteral("ALTER TABLE extra_measurements ADD COLUMN measurement_voltage REAL NOT NULL "
                                  "DEFAULT 2.83;"));
        Q_FALLTHROUGH();
    case 3:
        dbRun(query, QStringLiteral("ALTER TABLE project_settings ADD COLUMN model_id INTEGER NOT NULL DEFAULT 1;"));
        dbRun(query, QStringLiteral("ALTER TABLE project_settings ADD COLUMN model_name TEXT NOT NULL DEFAULT '';"));
        dbRun(query,
            QStringLiteral("ALTER TABLE project_settings ADD COLUMN vendor_id INTEGER NOT NULL DEFAULT 255;"));
        // Such files name no model, as loading them says too.
        dbRun(query, QStringLiteral("UPDATE project_settings SET model_id = 0xffff;"));
        Q_FALLTHROUGH();
    case 4:
    case 5:
        dbRun(query, QStringLiteral("ALTER TABLE project_settings ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;"));
        dbRun(query,
            QStringLiteral("ALTER TABLE project_settings ADD COLUMN is_standalone INTEGER NOT NULL DEFAULT 1;"));
        Q_FALLTHROUGH();
    case 6:
        dbRun(query, QStringLiteral("ALTER TABLE project_settings ADD COLUMN required_hw_features INTEGER NOT NULL "
                                  "DEFAULT 0;"));
        break;
    default:
        break;
    }
    const bool versionWritten = dbRun(query, QStringLiteral("UPDATE project_settings SET file_version = %1;")
                                               .arg(CurrentFileVersion));
    bool ok = versionWritten;
    if (!versionWritten) {
        qCWarning(lcDb).noquote() << "File upgrade failed:" << dbErrorOf(query);
        m_database.rollback();
    } else {
        ok = dbCommitOrRollBack(m_database, "File upgrade failed:");
    }
    // The table may have new columns now (or, rolled back, the old ones again).
    m_settings->rescanColumns();
    if (m_presets)
        m_presets->resetTable();
    return ok;
}

int DbManager::checkFile(const QSqlDatabase &database)
{
    if (!database.isOpen())
        return CannotBeOpened;
    QSqlQuery query(database);
    QSet<QString> missing{QStringLiteral("presets"), QStringLiteral("measurements"),
                          QStringLiteral("extra_measurements"), QStringLiteral("project_settings")};
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        qCDebug(lcDb).noquote() << "Not a readable database:" << dbErrorOf(query);
        return NotReadable;
    }
    while (query.next())
        missing.remove(query.value(0).toString());
    if (!missing.isEmpty()) {
        qCDebug(lcDb) << "Missing tables:" << missing;
        return NotReadable;
    }
    qint64 version = 0;
    if (query.exec(QStringLiteral("SELECT file_version FROM project_settings;")) && query.next()) {
        const std::optional<qint64> stored = storedInteger(query.value(0));
        if (!stored) {
            qCDebug(lcDb).noquote() << "Unknown file version (not an integer)" << query.value(0).toString();
            return NotReadable;
        }
        version = *stored;
    }
    if (version > CurrentFileVersion) {
        qCDebug(lcDb) << "Unsupported file version" << version;
        return NewerVersion;
    }
    if (version == -1)
        return OldOrDemoVersion;
    if (version < -1) {
        qCDebug(lcDb) << "Unknown file version" << version;
        return NotReadable;
    }
    return Okay;
}

QString DbManager::fileStateText(int state)
{
    switch (state) {
    case Okay:
        return tr("Okay");
    case OldOrDemoVersion:
        return tr("Project from very old / demo version");
    case NotReadable:
        return tr("Not readable");
    case InvalidPresets:
        return tr("Project contains invalid presets");
    case CannotBeOpened:
        return tr("Project cannot be opened");
    case NewerVersion:
        return tr("Project from newer application version");
    default:
        return QString();
    }
}

QString DbManager::firstRefusedPreset() const
{
    const int state = fileState();
    if ((state != Okay && state != InvalidPresets) || !m_presets)
        return QString();
    return m_presets->firstRefusedRow();
}

int DbManager::fileState() const
{
    const int state = checkFile(m_database);
    if ((state == Okay || state == OldOrDemoVersion) && !m_settings)
        return NotReadable;
    if ((state == Okay || state == OldOrDemoVersion) && m_presets && !m_presets->noParseFailures())
        return InvalidPresets;
    return state;
}

int DbManager::fileVersion() const
{
    if (!m_settings)
        return -2;
    // An integer value read as 64 bits; beyond int it is too new or unknown
    // either way. Anything else is no version (-2).
    const std::optional<qint64> version = storedInteger(m_settings->value(QStringLiteral("file_version")));
    if (!version)
        return -2;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), *version, std::numeric_limits<int>::max()));
}

std::unique_ptr<DbManager> DbManager::openReadOnly(DCRUniversal *repository, const QString &path)
{
    const QString connection = QStringLiteral("readonly_db_%1").arg(readOnlyCounter.fetchAndAddOrdered(1));
    auto manager = std::make_unique<DbManager>(connection, repository, nullptr);
    manager->m_database.setDatabaseName(path);
    manager->m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!manager->m_database.open())
        return manager;
    const int state = checkFile(manager->m_database);
    if (state == Okay || state == OldOrDemoVersion) {
        manager->createObjects();
        manager->refreshObjects();
    } else if (state == NewerVersion) {
        manager->m_settings = new ProjectSettings(manager->m_database, manager.get());
    }
    return manager;
}

ProjectSummary DbManager::readProjectSummary(DCRUniversal *repository, const QString &path)
{
    ProjectSummary summary;
    const std::unique_ptr<DbManager> manager = openReadOnly(repository, path);
    const ProjectSettings *settings = manager->projectSettings();
    summary.vendor = dbClampedVendor(settings);
    summary.deviceTypeId = settings ? settings->deviceTypeId() : 0;
    summary.modelId = settings ? quint16(settings->modelId()) : quint16(0xFFFF);
    summary.modelName = projectModelName(settings, true);
    summary.presetCount = manager->presetModel() ? manager->presetModel()->rowCount() : 0;
    summary.fileState = manager->fileState();
    summary.fileVersion = manager->fileVersion();
    return summary;
}

bool DbManager::loadProject(const QString &path)
{
    QSqlQuery query(m_database);
    // Read-only: a load never writes at its source (a missing file is an
    // error, not a new empty file). The URI is a bound value: any character
    // of a file name stays part of it.
    query.prepare(QStringLiteral("ATTACH DATABASE ? AS loadme;"));
    query.addBindValue(readOnlyDatabaseUri(path));
    if (!query.exec()) {
        qCCritical(lcDb).noquote() << "Failed attach:" << dbErrorOf(query);
        return false;
    }
    bool ok = m_database.transaction();
    if (ok) {
        ok = resetContents() && copyFromLoadme();
        if (ok)
            ok = dbCommitOrRollBack(m_database, "Failed to load project:");
        else
            m_database.rollback();
    } else {
        qCCritical(lcDb).noquote() << "Failed to load project:" << m_database.lastError().text();
    }
    if (m_settings) {
        m_settings->clearCache();
        m_settings->rescanColumns();
    }
    if (m_demoDevices)
        m_demoDevices->clearCache();
    if (!query.exec(QStringLiteral("DETACH DATABASE loadme;")))
        qCCritical(lcDb).noquote() << "Failed to detach db:" << dbErrorOf(query);
    return ok;
}

bool DbManager::copyFromLoadme()
{
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("SELECT file_version FROM loadme.project_settings;")) || !query.next()) {
        qCWarning(lcDb).noquote() << "Failed to read file version.";
        return false;
    }
    const std::optional<qint64> storedVersion = storedInteger(query.value(0));
    // -1 is a project of a demo version, which the upgrade takes.
    if (!storedVersion || *storedVersion < -1) {
        qCWarning(lcDb).noquote() << "Failed to read file version.";
        return false;
    }
    const qint64 version = *storedVersion;
    if (version > CurrentFileVersion) {
        qCCritical(lcDb).noquote() << "Attempting to load file of version" << version << ", ours is"
                                   << CurrentFileVersion;
        return false;
    }
    const QString measurementsFrom =
        version < 3 ? QStringLiteral("INSERT INTO %1(id, name, spk, offset_ms) SELECT * FROM loadme.%1;")
                    : QStringLiteral("INSERT INTO %1 SELECT * FROM loadme.%1;");
    if (!query.exec(measurementsFrom.arg(QStringLiteral("measurements")))) {
        qCWarning(lcDb).noquote() << "Failed insert meas:" << dbErrorOf(query);
        return false;
    }
    if (!query.exec(measurementsFrom.arg(QStringLiteral("extra_measurements")))) {
        qCCritical(lcDb).noquote() << "Failed to insert extra_meas:" << dbErrorOf(query);
        return false;
    }
    const bool presetsOk =
        version < 1 ? query.exec(QStringLiteral("INSERT INTO presets(id, name, xml) SELECT * FROM loadme.presets;"))
                          && query.exec(QStringLiteral("UPDATE presets SET pos=id;"))
                    : query.exec(QStringLiteral("INSERT INTO presets SELECT * FROM loadme.presets;"));
    if (!presetsOk) {
        qCWarning(lcDb).noquote() << "Failed insert preset:" << dbErrorOf(query);
        return false;
    }
    if (version >= 5) {
        if (!query.exec(QStringLiteral("DELETE FROM demo_devices;"))
            || !query.exec(QStringLiteral("INSERT INTO demo_devices SELECT * FROM loadme.demo_devices;"))) {
            qCWarning(lcDb).noquote() << "Failed updating demo_devices:" << dbErrorOf(query);
            return false;
        }
    }
    QStringList columns{QStringLiteral("id"),           QStringLiteral("file_version"),
                        QStringLiteral("device_type_id"), QStringLiteral("spl_range_lo"),
                        QStringLiteral("spl_range_hi"), QStringLiteral("group_delay_range_lo"),
                        QStringLiteral("group_delay_range_hi")};
    if (version >= 2)
        columns << QStringLiteral("device_configuration");
    if (version >= 4)
        columns << QStringLiteral("model_id") << QStringLiteral("model_name") << QStringLiteral("vendor_id");
    if (version >= 6)
        columns << QStringLiteral("revision") << QStringLiteral("is_standalone");
    if (version >= 7)
        columns << QStringLiteral("required_hw_features");
    bool settingsOk =
        query.exec(QStringLiteral("DELETE FROM project_settings;"))
        && query.exec(QStringLiteral(" INSERT INTO project_settings(%1) SELECT * FROM loadme.project_settings; ")
                          .arg(columns.join(QLatin1Char(','))));
    if (settingsOk && version < 4)
        settingsOk = query.exec(QStringLiteral("UPDATE project_settings SET model_id = 0xffff;"));
    if (settingsOk)
        settingsOk = query.exec(QStringLiteral("UPDATE project_settings SET file_version = %1;")
                                    .arg(CurrentFileVersion));
    if (!settingsOk) {
        qCWarning(lcDb).noquote() << "Failed updating project settings:" << dbErrorOf(query);
        return false;
    }
    return true;
}

bool DbManager::resetContents()
{
    QSqlQuery query(m_database);
    for (const char *table : {"presets", "measurements", "extra_measurements", "demo_devices"})
        query.exec(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
    int vendor = 255;
    if (m_settings) {
        m_settings->clearCache();
        vendor = dbClampedVendor(m_settings);
    }
    query.prepare(QStringLiteral(
        "UPDATE project_settings SET model_name=?, model_id=?, revision=0, is_standalone=1;"));
    query.addBindValue(QString(QLatin1String("")));
    query.addBindValue(defaultModelIdForVendor(vendor));
    if (!query.exec())
        qCWarning(lcDb).noquote() << "Failed resetting project settings:" << dbErrorOf(query);
    try {
        return ensureDemoDevice();
    } catch (const std::exception &e) {
        qCWarning(lcDb).noquote() << "Failed resetting the demo device:" << e.what();
        return false;
    }
}

bool DbManager::resetProject()
{
    if (!m_database.transaction()) {
        qCWarning(lcDb).noquote() << "Failed to reset project:" << m_database.lastError().text();
        return false;
    }
    bool ok = resetContents();
    if (ok)
        ok = dbCommitOrRollBack(m_database, "Failed to reset project:");
    else
        m_database.rollback();
    if (m_settings)
        m_settings->clearCache();
    if (m_demoDevices)
        m_demoDevices->clearCache();
    return ok;
}

void DbManager::reloadModels()
{
    refreshObjects();
}

bool DbManager::saveTo(const QString &path, QString *reason)
{
    qCDebug(lcDb).noquote() << "Writing project to" << path << "...";
    return saveDatabaseAs(m_database, path, reason);
}

int DbManager::deviceTypeId() const
{
    return m_settings ? m_settings->deviceTypeId() : 0;
}

QString DbManager::modelName() const
{
    return m_settings ? m_settings->modelName() : QString();
}

const Pxa::DPreset *DbManager::presetAt(int row) const
{
    if (!m_presets || row < 0 || row >= m_presets->rowCount())
        return nullptr;
    return m_presets->presetAt(row);
}

bool DbManager::hasBinaryPresets() const
{
    return m_database.isOpen() && m_database.tables().contains(QStringLiteral("binary_presets"));
}

std::unique_ptr<BinaryPresetListSqlModel> DbManager::binaryPresetModel() const
{
    if (!hasBinaryPresets())
        return nullptr;
    return std::make_unique<BinaryPresetListSqlModel>(m_database);
}

void DbManager::setDeviceConfiguration(const QJsonObject &configuration)
{
    if (m_settings)
        m_settings->setDeviceConfiguration(configuration);
    applyDeviceConfiguration();
}

void DbManager::setDeviceTypeId(int deviceTypeId)
{
    if (m_settings)
        m_settings->setValue(QStringLiteral("device_type_id"), deviceTypeId);
    applyDeviceConfiguration();
}

void DbManager::applyDeviceConfiguration()
{
    const QJsonObject configuration = m_settings ? m_settings->deviceConfiguration() : QJsonObject();
    m_characteristic =
        Pxa::AmplifierCharacteristic(deviceTypeId(), configuration.value(QStringLiteral("bridging_mode")).toInt());
    m_context->notifyHardwareChanged();
}

Pxa::PresetDescription *DbManager::globalPresetDescription() const
{
    return m_repository ? m_repository->globalPresetDescriptionForDeviceType(deviceTypeId()) : nullptr;
}

int defaultModelIdForVendor(int vendorId)
{
    return vendorId == 255 || vendorId == 1 ? 0xFFFF : 1;
}

QString projectModelName(const ProjectSettings *settings, bool withIdentity)
{
    if (!settings || !settings->hasModelColumns())
        return QStringLiteral("?");
    const QString name = settings->modelName();
    if (!name.isEmpty())
        return name;
    const QString typeName = deviceTypeName(settings->deviceTypeId());
    if (!typeName.isEmpty())
        return typeName;
    if (!withIdentity)
        return DbManager::tr("unknown");
    return Pxa::DeviceIdentity(vendorIdFromSettings(settings), settings->deviceTypeId(),
                               {quint16(settings->modelId())})
        .toString();
}

} // namespace Pxl
