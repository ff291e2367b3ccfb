#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

#include "pxa/core/ownedtemporarydir.h"
#include "pxa/identity/devicetypeid.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/designer/flashtools.h"
#include "pxl/designer/designerpresetaddr.h"
#include "pxl/rules/vendornames.h"

class QProcess;

namespace Pxa {
class DeviceConfigRepo;
class DPreset;
} // namespace Pxa

namespace Pxl {
class DbManager;
class DefaultPresets;
class FirSource;
class MeasurementListModel;
class PresetListSqlModel;
class PresetRepairReport;
} // namespace Pxl

namespace Pxa {
class QuietTimer;
}

// The preset designer's model of the open project. It owns the working preset
// (the one preset being edited), knows the row of the project's preset list
// it belongs to, tracks whether it holds edits not yet in the database, and
// decides when they are written: every operation that could lose or bypass
// unsaved edits runs through saveWorkingPresetThen(), which waits for the FIR
// computations of the working preset and stores their taps first. It also
// carries the project-wide operations (clear, load, device type, repair,
// import, device definition export, flash images).
//
// GUI thread only. Of the callbacks given to one call exactly one runs, once.
class PresetManager : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    // Makes the source of the working preset's FIR computations, as a child
    // of parent; the default source is always complete and holds no FIR.
    using FirSourceFactory =
        std::function<Pxl::FirSource *(Pxa::DPreset *preset, Pxl::MeasurementListModel *measurements, QObject *parent)>;

    PresetManager(const Pxa::DeviceConfigRepo *repository, Pxl::DbManager *database,
                  const Pxl::VendorNameMap *vendorNames, int flashSizeMbit, QObject *parent = nullptr,
                  const FirSourceFactory &firSourceFactory = FirSourceFactory());
    ~PresetManager() override;

    // Queries.
    int deviceTypeId() const;
    int presetTypeId() const;
    bool canConvertToDeviceType(int deviceTypeId) const;
    int presetCount() const;
    std::unique_ptr<Pxa::DPreset> presetCopyAt(int row, bool withName) const;
    QString workingPresetName() const;
    Pxa::DPreset *workingPreset() const { return m_workingPreset.get(); }
    Zor::DesignerPresetAddr workingPresetAddr() const { return m_workingPresetAddr; }
    bool isWorkingPresetDirty() const { return m_workingPresetDirty; }
    bool isWritePending() const { return m_writePending; }
    Pxl::MeasurementListModel *measurementModel() const;
    const Pxa::AmplifierCharacteristic &ampHardware() const;
    Pxl::FirSource *signalFlow() const { return m_signalFlow; }
    Pxl::DbManager *database() const { return m_database; }
    const Pxa::DeviceConfigRepo *repository() const { return m_repository; }
    Pxl::PresetListSqlModel *presetList() const { return m_presetList; }
    int flashSizeMbit() const { return m_flashSizeMbit; }

    // The working preset.
    void setWorkingPresetAddr(const Zor::DesignerPresetAddr &addr, bool omitLoading = false);
    // Runs the action once the working preset is in the database: at once when
    // there is nothing to write, else after the write (which may wait for the
    // FIR computations). When the write fails, onFailed runs instead.
    void saveWorkingPresetThen(const Action &action, const Action &onFailed = Action());
    // A copy with the computed FIRs stored and device/name set to the row's name.
    std::unique_ptr<Pxa::DPreset> workingPresetCopy();
    void resetWorkingPreset();

    // The preset list.
    void removePreset(int row);
    void movePreset(int rowA, int rowB);

    // The project.
    void clearProject();
    bool loadProject(const QString &path);
    // Whether stored presets were repaired; repairs (when given) learns what
    // changed and why, and which repairs could not be stored.
    bool finishProjectLoad(Pxl::PresetRepairReport *repairs = nullptr);
    void saveProjectAs(const QString &path, const Action &onSaved, const Action &onFailed);
    // The same; onFailed learns why the project could not be written.
    void saveProjectAs(const QString &path, const Action &onSaved, const std::function<void(const QString &)> &onFailed);
    // Writes the project as a device definition; onDone gets the result of
    // DbManager::exportDdd and, when it is not 0, the reason.
    void exportDdd(const QString &path, const std::function<void(int, const QString &)> &onDone);
    // Imports the presets with the measurements they use; the names of the
    // presets that could not be read or hold a number outside its range (and
    // were left out). causes (when given) gets one line per such preset:
    // its name, ": " and why; repairs (when given) what the repair of the
    // imported presets changed. An import that added presets changes the
    // project (projectSmudged).
    QStringList importPresets(Pxl::DbManager *sourceDatabase, const QSet<int> &presetIds,
                              QStringList *causes = nullptr, Pxl::PresetRepairReport *repairs = nullptr);
    void findUnusedMeasurements(const std::function<void(QList<int>)> &onFound);
    void switchDeviceType(int deviceTypeId);
    void applyDeviceConfiguration(const QJsonObject &json);
    void applyDeviceTypeDefaults();
    void adaptPresetsToDeviceType();
    // Repairs the stored presets' refused values (a preset of an older
    // version) and what does not fit the project's amplifier (its mode, its
    // device type, its channels' gains); whether any preset was repaired.
    // The working preset shows what its row holds afterwards: reloaded from
    // a repaired row, or (holding edits not yet written) repaired itself.
    // repairs (when given) learns what changed and why, and which repairs
    // could not be stored (those presets stay as they are stored).
    bool repairStoredPresets(Pxl::PresetRepairReport *repairs = nullptr);

    // Exports of the working preset; false when a file could not be written
    // (or the preset not converted), with *error (when given) naming the
    // file and the reason. A failed export leaves its files as they were.
    bool exportPresetBinary(const QString &path, QString *error = nullptr);
    bool exportPresetXml(const QString &path, QString *error = nullptr);

    // Flash images and flashing.
    void setFlashTools(const Pxl::FlashTools &tools) { m_flashTools = tools; }
    const Pxl::FlashTools &flashTools() const { return m_flashTools; }
    // How long the image tool may run, 30000 ms unless tests shorten it.
    void setImageToolTimeoutMs(int ms) { m_imageToolTimeoutMs = ms; }
    void exportProjectToBinary(const QString &path, int hardwareVersion, const Action &onDone,
                               const std::function<void(QString)> &onFailed);
    void flashProject(int hardwareVersion);
    void cancelFlash();

    // The quit write: stores a dirty working preset into its row.
    void writeOnQuit();

    // How long the edits of the working preset must pause before they are
    // kept in the working project (so that a crash does not lose them).
    static constexpr int keepEditsQuietMs = 1000;
    static constexpr int keepEditsLongestWaitMs = 10000;
    // Whether edits wait for that write.
    bool isKeepingEditsPending() const;

signals:
    void deviceTypeChanged(Pxa::DeviceTypeId deviceTypeId);
    void currentVendoIdChanged();
    void workingPresetAddrChanged(const Zor::DesignerPresetAddr &addr);
    void projectSmudged();
    void projectLoaded();
    void projectStateChanged();
    void logOutputAvailable(const QString &text);
    void flashProjectFinished(int exitCode);
    void savingPreset(const QString &name);
    void finishedSavingPreset();
    void downloadingPreset(const QString &name);
    void finishedDownloadingPreset(bool ok);
    void finishedImportingPresets();
    // A write of the working preset failed; the edits stay, the queued
    // actions were dropped. The text names the database's error.
    void workingPresetWriteFailed(const QString &message);

private:
    struct PendingAction
    {
        Action action;
        Action onFailed;
    };

    void onStructureChanged();
    void onValueChanged(const Pxa::TIAddr &address);
    void markDirty();
    void refreshWorkingRowValidity();
    void onAllFirsCompleted();
    void writeWorkingPreset();
    void storeComputedFirs(Pxa::DPreset *preset);
    // Keeps the working preset's edits in its row of the working project
    // without storing computed FIRs and without counting as the write of
    // the edits: the dirty flag stays, so Save still stores and writes.
    void keepEdits();
    void loadWorkingPreset();
    std::unique_ptr<Pxa::DPreset> makeDefaultPreset() const;
    void addUnnamedPreset();
    // Re-evaluates and repairs the stored presets, unless one of them has
    // another preset type than the project's (pti).
    void adaptStoredPresets(int dti, int pti);
    void runFlashTool(const QString &imagePath);
    QString buildFlashImage(const QString &path, int hardwareVersion);

    const Pxa::DeviceConfigRepo *m_repository;
    Pxl::DbManager *m_database;
    Pxl::PresetListSqlModel *m_presetList;
    Pxl::FirSource *m_signalFlow = nullptr;
    const Pxl::VendorNameMap *m_vendorNames;
    std::unique_ptr<Pxl::DefaultPresets> m_defaultPresets;
    std::unique_ptr<Pxa::DPreset> m_workingPreset;
    QPointer<QProcess> m_flashProcess;
    Pxa::OwnedTemporaryDir m_tempDir;
    Zor::DesignerPresetAddr m_workingPresetAddr = Zor::noDesignerPresetAddr();
    bool m_workingPresetDirty = false;
    bool m_writePending = false;
    bool m_writing = false;
    QList<PendingAction> m_pendingActions;
    int m_flashSizeMbit;
    bool m_adapting = false;
    Pxa::QuietTimer *m_keepEditsTimer = nullptr;
    Pxl::FlashTools m_flashTools = Pxl::FlashTools::besideProgram();
    int m_imageToolTimeoutMs = 30000;
};

// The non-zero "measurement-id" values of every output of the preset.
QSet<int> usedMeasurementIds(const Pxa::DPreset &preset);
