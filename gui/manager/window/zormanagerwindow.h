#pragma once

#include <QByteArray>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSharedPointer>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QVector>
#include <memory>

#include "common/dialogs/promptuploaddialogs.h"
#include "manager/window/managerservices.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/overviewmodel.h"
#include "pxl/scenario/scenariodbmanager.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class AbstractControllerWindow;
class AbstractConWindowFactory;
class ManagerDeviceEntry;
class PresetManager;
class DemoDeviceController;
class DeviceLoggingWindow;
class DeviceOverviewModel;
class FirmwareUpdateUIHelper;
class LogFileView;
class SoftwareUpdateNotificationDialog;
class SystemUpdateChecker;
class ManagerDeviceActions;
class ManagerCusConActions;
class ManagerMenus;
class ManagerControllerActions;
class ZorManagerWindowForm;
class ZorDeviceOverviewDelegate;
class DddManagerWindow;
class DsdManagerWindow;
class ZorDeveloperWindow;
class ZorSystemWindow;
class DevTools;
class QModelIndex;

namespace Pxa {
class DeviceIdentity;
class Device;
} // namespace Pxa

namespace Pxl {
class DsdDddFacade;
class XoverPresetMimeData;
class DbManager;
class DeviceManager;
class ScenarioConfiguration;
class SystemConnectedDevicesModel;
class FirmwareRepositoryUniversal;
namespace Cus {
class Manager;
} // namespace Cus
} // namespace Pxl

// The program's main window and the owner of its long-lived services: the
// device manager, the firmware repository, the device overview with its table,
// the update check with its notice, the log viewer and the device logger. It
// lives from start-up until the event loop has ended. The parts with a state
// of their own are objects it owns and wires: the menu bar (ManagerMenus), the
// device table's requests to the controller module (ManagerControllerActions)
// and the custom-controller actions (ManagerCusConActions), each reached
// through its accessor.
class ZorManagerWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Hides offline devices from the device table unless told to show them.
    // The device table's rows: offline devices hidden on request. Devices
    // found in a stream (a hundred answering one discovery one after the
    // other) are shown in batches: those found in one turn of the event loop
    // at once, later ones at most NewRowsPerBatch every NewRowsBatchMs, so
    // that the table is laid out and painted once per batch rather than once
    // per device, and no batch makes the widgets of more than a few rows.
    class DeviceSortFilterModel : public QSortFilterProxyModel
    {
    public:
        static constexpr int NewRowsBatchMs = 100;
        static constexpr int NewRowsPerBatch = 6;

        DeviceSortFilterModel(DeviceOverviewModel *source, QObject *parent);

        void setShowOffline(bool show);
        bool showOffline() const { return m_showOffline; }

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

    private:
        void sourceRowsAboutToBeInserted(int last);
        void showWaitingRows();

        DeviceOverviewModel *m_source;
        bool m_showOffline = true;
        // Source rows from this one on are found but not shown yet.
        int m_firstWaitingRow = 0;
        // Runs from the first row shown in a turn until that turn ends.
        QTimer *m_turnTimer;
        // Runs while rows found now wait for the next batch.
        QTimer *m_batchTimer;
    };

    explicit ZorManagerWindow(const ManagerServices &services, QWidget *parent = nullptr);
    ~ZorManagerWindow() override;

    // "KL " followed by the application name: the title of the manager and its module windows.
    static QString vendorApplicationTitle();

    Pxl::DeviceManager *deviceManager() const { return m_deviceManager; }
    Pxl::FirmwareRepositoryUniversal *firmwareRepository() const { return m_firmwareRepository; }
    DeviceOverviewModel *deviceOverviewModel() const { return m_overviewModel; }
    DeviceSortFilterModel *deviceSortFilterModel() const { return m_sortFilterModel; }
    DemoDeviceController *demoDeviceController() const { return m_demoController; }
    ManagerDeviceActions *deviceActions() const { return m_deviceActions; }
    const ManagerServices &services() const { return m_services; }
    SystemUpdateChecker *updateChecker() const { return m_updateChecker; }
    LogFileView *logFileView() const { return m_logFileView; }
    SoftwareUpdateNotificationDialog *updateNotificationDialog() const { return m_updateDialog; }
    DeviceLoggingWindow *deviceLoggingWindow() const { return m_deviceLoggingWindow; }
    // The modules' start-up markers, reset offers and rescue points.
    StartupState *startupState() const { return m_startupState.get(); }
    // The designer's working project; null when it is not opened or unusable.
    Pxl::DbManager *designerProject() const { return m_designerProject.get(); }
    // The designer's project model over that project; null without one.
    PresetManager *presetManager() const { return m_presetManager; }
    // The designer window once it was opened, else null.
    ZorDeveloperWindow *developerWindow() const { return m_developerWindow.get(); }
    // The scenario tool's window once it was opened, else null.
    ZorSystemWindow *systemWindow() const { return m_systemWindow.get(); }
    // The developer tools; null without the developer flag or a designer project.
    DevTools *devTools() const { return m_devTools; }
    // What every scenario of the run shares; made at construction.
    Pxl::ScenarioConfiguration *scenarioConfiguration() const { return m_scenarioConfiguration; }
    // Why the program cannot go on (a folder of installed definitions that
    // cannot be made); empty when it can. The application tells it and ends.
    QString startFailure() const { return m_startFailure; }
    // The scenario tool's working database; null when it is not opened or
    // unusable (the scenario tool is then not available).
    Pxl::ScenarioDbManager *scenarioState() const { return m_scenario.get(); }
    // The devices found, as the working scenario sees them; null without a
    // working scenario.
    Pxl::SystemConnectedDevicesModel *connectedDevicesModel() const { return m_connectedDevicesModel; }
    // The speaker- and DSP-definition manager windows; null without the
    // installed definition libraries or the scenario tool's working database.
    DsdManagerWindow *dsdManagerWindow() const { return m_dsdManagerWindow; }
    DddManagerWindow *dddManagerWindow() const { return m_dddManagerWindow; }
    // The device's controller window once it was opened, else null.
    AbstractControllerWindow *controllerWindow(const Pxa::Device *device) const;
    // The device table's requests to the controller module, with the
    // controller windows they keep.
    ManagerControllerActions *controllerActions() const { return m_controllerActions; }

    // The speaker presets of a definition file as a preset source: a device
    // definition (".ddd") of a second-generation amplifier or a speaker
    // definition with embedded presets. Null after a box that says why.
    QSharedPointer<Pxl::DsdDddFacade> openPresetSource(const QString &path);
    // Opens a device definition read-only for its presets; null after a box
    // when it cannot be read, its signature does not verify, it names no
    // model or one of its presets holds a value its description refuses.
    // Remembers the path for the next DDD question.
    std::unique_ptr<Pxl::DbManager> openDddFile(const QString &path);
    // The box of a definition refused for a preset: the file and the value.
    void refuseDddPresets(const QString &path, const QString &refused);
    // Asks for a definition file and shows the browser of its speaker presets.
    void browseSpeakerPresetsFromFile();
    // The browser of the installed definitions' speaker presets.
    void browseSpeakerPresetsFromLocalLibrary();

    // True for the paths that openFile takes as a file of a kind it knows:
    // the suffixes "hysd", "hyp", "ddd" and "zorp" in any letter case.
    static bool acceptsDroppedFile(const QString &path);
    // True while any window of a module is visible: a controller window or a
    // monitoring window.
    bool isAnyModuleWindowVisible() const;
    FirmwareUpdateUIHelper *firmwareUpdateHelper() const { return m_firmwareHelper; }
    // The controller module's window factory: the services' one, else the
    // window's own.
    AbstractConWindowFactory *windowFactory() const { return m_windowFactory; }

    // The questions of the uploads; tests replace the runner of the
    // duplicates dialog.
    std::shared_ptr<PxaGui::PromptUploadDialogs> uploadDialogs() const { return m_uploadDialogs; }
    // The lines of the report that refuses a definition for a device; empty
    // when the definition may go onto it. missing receives the missing
    // hardware features.
    static QStringList dddIncompatibilities(const Pxa::DeviceIdentity &ddd, const QString &dddModel,
                                            quint32 requiredFeatures, const Pxa::DeviceIdentity &device,
                                            const QString &deviceModel, quint32 deviceFeatures,
                                            quint32 *missing = nullptr);

    // The text of the about box: the about page with the program's version, the
    // version of the files it reads, the running Qt version and its names.
    static QString aboutText();

    // Custom controllers: the manager of those found on the devices and the
    // model of the "Custom Controllers" table.
    Pxl::Cus::Manager *cusConManager() const { return m_cusConManager; }
    Pxl::Cus::OverviewModel *cusConOverviewModel() const { return m_cusConOverviewModel; }
    // The actions of the custom-controller table and of the creator's menu
    // entries, with the runtime windows and status displays they keep.
    ManagerCusConActions *customControllerActions() const { return m_cusConActions; }
    // The menu bar's menus and the entries they keep.
    ManagerMenus *menus() const { return m_menus; }

public slots:
    // Opens the designer window (made on the first request and kept) and
    // brings it to the front; nothing without a designer project.
    void openDeveloperWindow();
    // Opens the scenario tool's window (made on the first request and kept)
    // and brings it to the front; nothing without a working scenario.
    void openSystemWindow();
    void updateDesignerSummary();
    void updateScenarioSummary();
    void updateDeviceCount();
    // "raise" brings the window to the front; "open:" and a UTF-8 path opens the
    // file when the path is absolute and names an existing regular file.
    void handleApplicationMessage(const QByteArray &message);
    // Opens a file by the suffix of its name: a designer project in the
    // designer window (an existing regular file only), a device definition in
    // the browser of its presets. The other kinds it knows belong to modules
    // that this version does not have (as does a designer project while the
    // designer is not available): they get a "not available" box; any other
    // suffix gets the "Unknown Filetype" box.
    void openFile(const QString &path);
    // Runs the device doctor modally for the device; nothing without a device.
    void openDeviceDoctor(Pxa::Device *device);

    // Uploads onto the device of a row: a definition file the user picks
    // (after the type, identity and feature tests), the designer's project,
    // or crossover presets dropped on the row.
    void uploadDdd(const ManagerDeviceEntry *entry);
    void uploadDeveloperProject(const ManagerDeviceEntry *entry);
    void uploadPresetSelection(const ManagerDeviceEntry *entry, const Pxl::XoverPresetMimeData *data);

    // The help and view actions of the menus.
    void showAbout();
    void showChangelog();
    void showApplicationLog();
    void showDeviceLogger();
    void refreshStyle();
    void openManual();

protected:
    // Closing the window ends the program, after the question while module
    // windows are visible.
    void closeEvent(QCloseEvent *event) override;
    // One local file of a kind openFile knows may be dropped on the window.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The start of the designer's and the scenario tool's working states, and
    // the end of the start, which removes both markers.
    void openDesignerState();
    void createPresetManager();
    // The developer tools and the menu that shows them, with the developer
    // flag and a designer project only.
    void createDevTools();
    void openScenarioState();
    void openModuleState(StartupState::Module module);
    void clearStartupMarkers();
    void showNotAvailable(const QString &title, const QString &text);
    void setUpScalingAndFont();
    void setUpLogo();
    void setUpTables();
    void updateModuleVisibility();
    // The definition managers, made once over the installed definitions and
    // the scenario tool's working database.
    void createDefinitionManagers();
    // The menu bar (ManagerMenus).
    void createMenus();
    void setUpCustomControllers();

    // Declaration order is destruction order's mirror: see the destructor.
    std::unique_ptr<ZorManagerWindowForm> m_ui;
    std::shared_ptr<PxaGui::PromptUploadDialogs> m_uploadDialogs;
    std::unique_ptr<StartupState> m_startupState;
    std::unique_ptr<Pxl::DbManager> m_designerProject;
    PresetManager *m_presetManager = nullptr;
    std::unique_ptr<ZorDeveloperWindow> m_developerWindow;
    std::unique_ptr<ZorSystemWindow> m_systemWindow;
    DevTools *m_devTools = nullptr;
    Pxl::ScenarioDbManager::Handle m_scenario;
    Pxl::ScenarioConfiguration *m_scenarioConfiguration = nullptr;
    Pxl::SystemConnectedDevicesModel *m_connectedDevicesModel = nullptr;
    QString m_startFailure;
    const QVector<double> m_deviceColumnWidths;
    const QVector<double> m_cusConColumnWidths;
    const ManagerServices m_services;
    Pxl::DeviceManager *m_deviceManager = nullptr;
    Pxl::FirmwareRepositoryUniversal *m_firmwareRepository = nullptr;
    DeviceOverviewModel *m_overviewModel = nullptr;
    DeviceSortFilterModel *m_sortFilterModel = nullptr;
    DemoDeviceController *m_demoController = nullptr;
    // The update server's base address from the settings; empty: no update check.
    const QString m_updateAddress;
    SystemUpdateChecker *m_updateChecker = nullptr;
    LogFileView *m_logFileView = nullptr;
    SoftwareUpdateNotificationDialog *m_updateDialog = nullptr;
    QLabel *m_statusLabel = nullptr;
    DeviceLoggingWindow *m_deviceLoggingWindow = nullptr;
    ManagerMenus *m_menus = nullptr;
    ZorDeviceOverviewDelegate *m_cusConDelegate = nullptr;
    ZorDeviceOverviewDelegate *m_deviceDelegate = nullptr;
    ManagerDeviceActions *m_deviceActions = nullptr;
    ManagerControllerActions *m_controllerActions = nullptr;
    FirmwareUpdateUIHelper *m_firmwareHelper = nullptr;
    AbstractConWindowFactory *m_windowFactory = nullptr;
    DsdManagerWindow *m_dsdManagerWindow = nullptr;
    DddManagerWindow *m_dddManagerWindow = nullptr;
    Pxl::Cus::Manager *m_cusConManager = nullptr;
    Pxl::Cus::OverviewModel *m_cusConOverviewModel = nullptr;
    ManagerCusConActions *m_cusConActions = nullptr;
};
