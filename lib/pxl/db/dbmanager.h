#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <memory>

#include "pxa/identity/deviceidentity.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxl/db/abstractpresetdb.h"
#include "pxl/rules/vendornames.h"

namespace Pxa {
class DeviceConfigRepo;
class PresetDescription;
}

namespace Pxl {

class BinaryPresetListSqlModel;
class DCRUniversal;
class DemoDeviceSingletonTable;
class MeasurementListModel;
class PresetContextDbMan;
class PresetListSqlModel;
class ProjectSettings;

// A project or device definition file described without keeping it open.
struct ProjectSummary
{
    int fileState = 4;
    quint8 vendor = 255;
    int deviceTypeId = 0;
    quint16 modelId = 0xFFFF;
    int fileVersion = -2;
    QString modelName;
    int presetCount = 0;

    Pxa::DeviceIdentity identity() const { return Pxa::DeviceIdentity(vendor, deviceTypeId, {modelId}); }
};

// The preset designer's project database: the working project "project" in
// the per-user application data, read-only opened project and device
// definition files, and the export of device definition files. Owns the
// connection and the objects that present its tables.
//
// A project file of the user is never edited in place: loading copies it into
// the working project, saving writes the whole working project into a new
// file that then takes the target's place in one step.
class DbManager : public QObject, public AbstractPresetDb
{
    Q_OBJECT
public:
    // File states of checkFile() and fileState(); 0 and 1 are usable.
    enum FileState {
        Okay = 0,
        OldOrDemoVersion = 1,
        NotReadable = 2,
        InvalidPresets = 3,
        CannotBeOpened = 4,
        NewerVersion = 5
    };
    static constexpr int CurrentFileVersion = 8;

    // Adds the connection (not yet opened); creates no models.
    DbManager(const QString &connectionName, DCRUniversal *repository, const VendorNameMap *contextSource,
              QObject *parent = nullptr);
    // Over a connection that is open already (its name stays the caller's):
    // the settings and measurement list of a project, without preset models.
    DbManager(const QSqlDatabase &database, const VendorNameMap *contextSource, QObject *parent = nullptr);
    ~DbManager() override;

    // The working project's manager. A file that cannot be opened or read
    // gives a manager whose fileState() is not 0; callers discard it.
    static std::unique_ptr<DbManager> createWorkingProject(DCRUniversal *repository,
                                                           const VendorNameMap *contextSource);
    static std::unique_ptr<DbManager> createWorkingProject(DCRUniversal *repository,
                                                           const VendorNameMap *contextSource, const QString &path);
    // A read-only manager of a project or definition file; its models exist
    // only when the file's state is 0 or 1 (state 5: the settings alone).
    static std::unique_ptr<DbManager> openReadOnly(DCRUniversal *repository, const QString &path);
    static ProjectSummary readProjectSummary(DCRUniversal *repository, const QString &path);
    static int checkFile(const QSqlDatabase &database);
    static QString fileStateText(int state);
    // The absolute path of the working project; its folder is made when missing.
    static QString workingProjectPath();

    int fileState() const;
    // The first preset of a file from outside that its description refuses
    // (PresetListSqlModel::firstRefusedRow), also when such a preset left the
    // file unusable (InvalidPresets); empty when every preset fits or the
    // file's presets cannot be looked at.
    QString firstRefusedPreset() const;
    int fileVersion() const;
    // Replaces the working project's contents by those of a project file. On
    // failure the working project keeps its former contents.
    bool loadProject(const QString &path);
    // Writes the working project into the file (never half-written).
    bool saveTo(const QString &path, QString *reason = nullptr);
    // Empties the project; false when its transaction failed (nothing changed).
    bool resetProject();
    void reloadModels();
    void setDeviceConfiguration(const QJsonObject &configuration);
    void setDeviceTypeId(int deviceTypeId);
    void applyDeviceConfiguration();
    Pxa::PresetDescription *globalPresetDescription() const;

    // Writes a device definition file: 0 written, 1 written but the target
    // could not be replaced (the new content waits beside it), 2 failed;
    // *reason (when given) says why it was not 0.
    int exportDdd(const QString &path, bool withBinaryPresets, bool withPresets, QString *reason = nullptr);
    // The 28-byte SHA-224 signature over identity, version data, the
    // signature constant and the contents.
    QByteArray signature(const BinaryPresetListSqlModel *binaryModel, bool withPresets) const;
    bool isSignatureValid() const;

    QSharedPointer<PresetContextDbMan> presetContext() const { return m_context; }
    QString databaseName() const { return m_database.databaseName(); }
    QString connectionName() const { return m_database.connectionName(); }
    QSqlDatabase database() const { return m_database; }
    MeasurementListModel *measurementModel() const { return m_measurements; }
    MeasurementListModel *extraMeasurementModel() const { return m_extraMeasurements; }
    DCRUniversal *repository() const { return m_repository; }
    const Pxa::AmplifierCharacteristic &ampHardware() const { return m_characteristic; }
    // The device type of the project; 0 without settings.
    int deviceTypeId() const override;

    // The preset store.
    DemoDeviceSingletonTable *demoDevices() const override { return m_demoDevices; }
    ProjectSettings *projectSettings() const override { return m_settings; }
    PresetListSqlModel *presetModel() const override { return m_presets; }
    bool hasBinaryPresets() const override;
    std::unique_ptr<BinaryPresetListSqlModel> binaryPresetModel() const override;

    // The older form of the store, read by the crossover preset lists.
    const Pxa::DPreset *presetAt(int row) const override;
    bool hasProjectSettings() const override { return m_settings != nullptr; }
    QString modelName() const override;

private:
    static void createTables(const QSqlDatabase &database, bool *ok = nullptr, QString *firstError = nullptr);
    void createObjects();
    void refreshObjects();
    bool migrate();
    bool copyFromLoadme();
    bool ensureDemoDevice();
    bool resetContents();

    QSqlDatabase m_database;
    bool m_ownsConnection = true;
    DemoDeviceSingletonTable *m_demoDevices = nullptr;
    ProjectSettings *m_settings = nullptr;
    PresetListSqlModel *m_presets = nullptr;
    MeasurementListModel *m_measurements = nullptr;
    MeasurementListModel *m_extraMeasurements = nullptr;
    Pxa::AmplifierCharacteristic m_characteristic;
    DCRUniversal *m_repository = nullptr;
    QSharedPointer<PresetContextDbMan> m_context;
};

// The model id a project starts with for its vendor: 0xFFFF (no model) for
// vendors 255 (none) and 1, 1 for every other vendor.
int defaultModelIdForVendor(int vendorId);

// The display name of a project's model: the model name, else the device
// type's registered name, else the identity text (withIdentity) or "unknown";
// "?" without settings or model columns.
QString projectModelName(const ProjectSettings *settings, bool withIdentity);

} // namespace Pxl
