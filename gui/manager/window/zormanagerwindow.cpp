#include "manager/window/zormanagerwindow.h"

#include <QSettings>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTextBrowser>

#include "common/modules/abstractcontrollerwindow.h"
#include "common/modules/abstractconwindowfactory.h"
#include "common/prompt/prompter.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/partiallysortableheaderview.h"
#include "controller/window/klconwindowfactory.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "designer/devtools/devtools.h"
#include "designer/window/zordeveloperwindow.h"
#include "manager/actions/managerdeviceactions.h"
#include "manager/window/managercontrolleractions.h"
#include "manager/window/managercusconactions.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/doctor/devicedoctordialog.h"
#include "manager/demodevices/demodevicecontroller.h"
#include "manager/logging/deviceloggingwindow.h"
#include "manager/logging/logfileview.h"
#include "manager/overview/devicemanagertableview.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/overview/zordeviceoverviewdelegate.h"
#include "manager/updates/softwareupdatenotificationdialog.h"
#include "manager/updates/systemupdatechecker.h"
#include "manager/window/windowlogcategories.h"
#include "manager/window/zormanagerwindowform.h"
#include "cuscon/runtime/cuscondetailedstatusdisplay.h"
#include "cuscon/runtime/cusconmainwindow.h"
#include "pxa/core/exception.h"
#include "pxl/core/devicetypes.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/cuscon/manager.h"
#include "pxl/db/dbmanager.h"
#include "pxl/definitions/definitionlibraries.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/sync/syncmanagerbase.h"
#include "scenario/window/zorsystemwindow.h"

using PxaGui::px;

namespace {

// The file kinds that openFile knows, by suffix, with what they are and the
// module that opens them.
struct FileKind
{
    const char *suffix;
    const char *name;
    const char *module;
};

const FileKind FileKinds[] = {
    {"hysd", "Speaker definition", "speaker definition manager"},
    {"hyp", "Scenario project", "scenario tool"},
    {"ddd", "Device definition data", "DDD browser"},
    {"zorp", "Designer project", "preset designer"},
};

const FileKind *fileKindOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const FileKind &kind : FileKinds) {
        if (suffix == QLatin1String(kind.suffix))
            return &kind;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// DeviceSortFilterModel

ZorManagerWindow::DeviceSortFilterModel::DeviceSortFilterModel(DeviceOverviewModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source), m_turnTimer(new QTimer(this)), m_batchTimer(new QTimer(this))
{
    m_turnTimer->setSingleShot(true);
    m_turnTimer->setInterval(0);
    connect(m_turnTimer, &QTimer::timeout, m_batchTimer, QOverload<>::of(&QTimer::start));
    m_batchTimer->setSingleShot(true);
    m_batchTimer->setInterval(NewRowsBatchMs);
    connect(m_batchTimer, &QTimer::timeout, this, &DeviceSortFilterModel::showWaitingRows);
    // Decided before the proxy looks at the new rows.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int, int last) { sourceRowsAboutToBeInserted(last); });
    m_firstWaitingRow = source->rowCount();
    setSourceModel(source);
}

void ZorManagerWindow::DeviceSortFilterModel::sourceRowsAboutToBeInserted(int last)
{
    // The device model only appends rows.
    if (m_batchTimer->isActive())
        return; // shown with the next batch
    m_firstWaitingRow = last + 1;
    if (!m_turnTimer->isActive())
        m_turnTimer->start();
}

void ZorManagerWindow::DeviceSortFilterModel::showWaitingRows()
{
    if (m_firstWaitingRow >= m_source->rowCount())
        return;
    m_firstWaitingRow = qMin(m_firstWaitingRow + NewRowsPerBatch, m_source->rowCount());
    invalidateFilter();
    // The rest, and rows found in the meantime, wait for the next batch.
    m_batchTimer->start();
}

void ZorManagerWindow::DeviceSortFilterModel::setShowOffline(bool show)
{
    m_showOffline = show;
    invalidateFilter();
}

bool ZorManagerWindow::DeviceSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    Q_UNUSED(sourceParent);
    if (sourceRow >= m_firstWaitingRow)
        return false;
    if (m_showOffline)
        return true;
    const Pxa::Device *device = m_source ? m_source->deviceAt(sourceRow) : nullptr;
    return device && device->isOnline();
}

// ---------------------------------------------------------------------------
// ZorManagerWindow

ZorManagerWindow::ZorManagerWindow(const ManagerServices &services, QWidget *parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<ZorManagerWindowForm>()),
      m_uploadDialogs(std::make_shared<PxaGui::PromptUploadDialogs>()),
      m_deviceColumnWidths{0.26, 0.16, 0.14, 0.2, 0.09, 0.09, 0.06},
      m_cusConColumnWidths{0.54, 0.31, 0.09, 0.06},
      m_services(services),
      m_updateAddress(SystemUpdateChecker::configuredAddress())
{
    m_startupState = std::make_unique<StartupState>(
        services.dataFolder.isEmpty() ? StartupState::defaultDataFolder() : services.dataFolder, this);
    // The designer's state opens before any module object exists.
    openDesignerState();

    m_deviceManager = new Pxl::DeviceManager(services.repository, services.interfaceAddress, this, services.devicePort);
    m_firmwareRepository =
        new Pxl::FirmwareRepositoryUniversal(services.firmwareFolder, services.presetLibFolder, this);
    // Shared by every scenario of the run, made before the working scenario opens.
    m_scenarioConfiguration = new Pxl::ScenarioConfiguration(services.repository, m_startupState->dataFolder(),
                                                             QCoreApplication::applicationDirPath(), this);
    m_scenarioConfiguration->setExcitationSpectra(services.excitationSpectra);
    // The installed definitions; a folder of them that cannot be made ends the
    // start (the window is still made whole, the application tells and ends).
    try {
        Pxl::createDefinitionLibraries(*m_scenarioConfiguration);
    } catch (const Pxa::Exception &e) {
        m_startFailure = e.message();
    }
    m_overviewModel = new DeviceOverviewModel(m_deviceManager, services.repository, m_firmwareRepository, this);
    m_overviewModel->setParent(this);
    m_sortFilterModel = new DeviceSortFilterModel(m_overviewModel, this);
    m_firmwareHelper = new FirmwareUpdateUIHelper(m_firmwareRepository, m_deviceManager, m_overviewModel, this);
    m_demoController = new DemoDeviceController(services.repository, m_deviceManager, m_firmwareRepository,
                                                services.demo, this);
    // The custom controllers of the found devices, shared by the custom-controller
    // table and the controller windows.
    m_cusConManager = new Pxl::Cus::Manager(m_deviceManager, this);
    // The controller module: the one the services bring, else the window's own.
    m_windowFactory = services.windowFactory;
    if (!m_windowFactory) {
        auto *factory = new KlConWindowFactory(services.repository, m_scenarioConfiguration->speakerLibrary(),
                                               m_cusConManager, m_firmwareRepository,
                                               m_deviceManager, m_firmwareHelper, this);
        factory->setScenarioConfiguration(m_scenarioConfiguration);
        m_windowFactory = factory;
    }

    // The update check, the log viewer, the update notice, the device count and
    // the device logger, in this order.
    m_updateChecker = new SystemUpdateChecker(QCoreApplication::applicationVersion(), m_updateAddress, this);
    m_logFileView = new LogFileView(this);
    m_updateDialog =
        new SoftwareUpdateNotificationDialog(this, m_updateAddress, QCoreApplication::applicationVersion());
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("deviceCountLabel"));
    m_deviceLoggingWindow = new DeviceLoggingWindow(m_deviceManager, this);

    openScenarioState();
    m_overviewModel->setWindowFactory(m_windowFactory);

    setUpScalingAndFont();
    m_ui->setupUi(this);
    m_ui->leftStack->setFixedHeight(px(120));
    m_ui->rightStack->setFixedHeight(px(120));

    setStyleSheet(loadApplicationStyle(this));
    m_windowFactory->setStyleSheet(styleSheet());
    setWindowTitle(vendorApplicationTitle());
    setUpLogo();

    m_deviceManager->initIpPolling();

    setFixedWidth(px(700));
    setMinimumHeight(px(400));

    setUpTables();

    m_ui->openDeveloperButton->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("box32"), false, QString()));
    statusBar()->addWidget(m_statusLabel);

    createDefinitionManagers();
    createMenus();
    if (m_scenario) {
        connect(m_scenario.get(), &Pxl::ScenarioDbManager::summaryChanged, this,
                &ZorManagerWindow::updateScenarioSummary);
        // One for the whole run: its mapper binds the scenario's devices.
        m_connectedDevicesModel =
            new Pxl::SystemConnectedDevicesModel(m_deviceManager, m_scenario.get(), m_scenarioConfiguration, this);
    }
    createPresetManager();
    createDevTools();
    connect(m_ui->openDeveloperButton, &QPushButton::clicked, this, &ZorManagerWindow::openDeveloperWindow);
    connect(m_ui->zorSystemButton, &QPushButton::clicked, this, &ZorManagerWindow::openSystemWindow);
    updateScenarioSummary();
    updateDesignerSummary();
    updateModuleVisibility();
    updateDeviceCount();
    clearStartupMarkers();

    connect(qApp, &QCoreApplication::aboutToQuit, m_deviceManager, &Pxl::DeviceManager::onAboutToQuit);
    // Without an update address there is nothing to ask.
    if (!m_updateAddress.isEmpty()) {
        connect(m_updateChecker, &SystemUpdateChecker::updateAvailable, this,
                [this](const SystemUpdateChecker::History &history, bool, const QString &) {
                    m_updateDialog->showHistory(history);
                });
        m_updateChecker->check();
    }

    qCDebug(lcManagerWindow).noquote() << "Main window created with flash size" << services.flashSizeMbit
                                       << "MBit and interface"
                                       << (services.interfaceAddress.isNull() ? QStringLiteral("none")
                                                                               : services.interfaceAddress.toString());
}

ZorManagerWindow::~ZorManagerWindow()
{
    // The reverse of construction: nothing that goes later may reach back into
    // a service that has already gone.
    disconnect(m_overviewModel, nullptr, this, nullptr);
    // The designer window and the developer tools work on the project model: they go first.
    m_developerWindow.reset();
    // The scenario tool's window works on the working scenario.
    m_systemWindow.reset();
    delete m_devTools;
    m_devTools = nullptr;
    // The project model writes its working preset into the designer's project.
    delete m_presetManager;
    m_presetManager = nullptr;
    // The mapped devices follow the working scenario's objects.
    delete m_connectedDevicesModel;
    m_connectedDevicesModel = nullptr;
    // The working scenario writes what waits for its write-back as it goes.
    if (m_scenario) {
        disconnect(m_scenario.get(), nullptr, this, nullptr);
        m_scenario.reset();
    }
    // Controller windows work on the devices' sync managers.
    delete m_controllerActions;
    m_controllerActions = nullptr;
    // The runtime windows, status displays and the creator work on the
    // controllers' syncers and ask the custom-controller manager about names:
    // they go before both.
    delete m_cusConActions;
    m_cusConActions = nullptr;
    delete m_cusConOverviewModel;
    m_cusConOverviewModel = nullptr;
    delete m_cusConManager;
    m_cusConManager = nullptr;
    delete m_deviceActions;
    m_deviceActions = nullptr;
    delete m_firmwareHelper;
    m_firmwareHelper = nullptr;
    // The device logger holds demands on devices of the device manager.
    delete m_deviceLoggingWindow;
    m_deviceLoggingWindow = nullptr;
    delete m_ui->centralwidget;
    m_ui.reset();
    delete m_sortFilterModel;
    delete m_overviewModel;
    delete m_firmwareRepository;
    delete m_deviceManager;
    // The demo devices outlive the sync managers that the device manager made for them.
    delete m_demoController;
    m_demoController = nullptr;
}

QString ZorManagerWindow::vendorApplicationTitle()
{
    return QStringLiteral("KL ") + QCoreApplication::applicationName();
}

void ZorManagerWindow::setUpScalingAndFont()
{
    const PxaGui::UiScaler scaler(this);
    Q_UNUSED(scaler);
    QFont font = QApplication::font();
    const int oldPixelSize = font.pixelSize();
    font.setPixelSize(px(12));
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
    setFont(font);
    qCDebug(lcManagerWindow) << "UI layout dimensions:"
                             << "font size (px):" << oldPixelSize << font.pixelSize() << ", logical dpi:" << logicalDpiX()
                             << logicalDpiY() << ", physical dpi:" << physicalDpiX() << physicalDpiY()
                             << ", scale factor:" << PxaGui::UiScaler::scaleFactor();
}

void ZorManagerWindow::setUpLogo()
{
    QLabel *logo = m_ui->logo1;
    logo->setFixedSize(PxaGui::UiScaler::size(QSize(130, 90)));
    QPixmap picture(logo->size());
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/vendor/logo.svg"));
    if (renderer.isValid()) {
        QPainter painter(&picture);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(logo->size())));
    } else {
        qCWarning(lcManagerWindow) << "The vendor logo cannot be read";
    }
    logo->setPixmap(picture);
    m_ui->subtitle1->hide();
    m_ui->openDeveloperButton->setText(tr("System Designer"));
}

void ZorManagerWindow::setUpTables()
{
    // Custom controllers: the table is ready for its model.
    FixedRelativeColumnSizeTableView *cusCons = m_ui->cusconTableView;
    cusCons->setRelativeColumnSizes(m_cusConColumnWidths);
    cusCons->horizontalHeader()->setSectionsClickable(false);
    cusCons->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_ui->cusConCreateButton->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("plus32"), false, QString()));

    // Devices: sorted by their first three columns only.
    DeviceManagerTableView *devices = m_ui->deviceTableView;
    devices->setProperty("hasHeader", true);
    devices->setModel(m_sortFilterModel);
    devices->verticalHeader()->hide();
    auto *header = new PartiallySortableHeaderView({0, 1, 2}, devices);
    devices->setHorizontalHeader(header);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep the order in which their devices were found until a column is chosen.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    devices->setSortingEnabled(true);
    devices->setRelativeColumnSizes(m_deviceColumnWidths);
    // A narrow column ("Controller", "Menu") still shows its title whole.
    devices->keepHeaderTitlesWhole();

    m_cusConDelegate = new ZorDeviceOverviewDelegate(cusCons);
    m_deviceDelegate = new ZorDeviceOverviewDelegate(devices);

    m_deviceActions = new ManagerDeviceActions(m_deviceManager, m_overviewModel, this);
    m_deviceActions->connectSignals(devices);
    m_deviceActions->setFirmwareUpdateHelper(m_firmwareHelper);
    m_controllerActions = new ManagerControllerActions(m_overviewModel, m_firmwareHelper, m_windowFactory, this);
    m_controllerActions->connectSignals();
    connect(m_overviewModel, &DeviceOverviewModel::uploadDddRequested, this, &ZorManagerWindow::uploadDdd);
    connect(m_overviewModel, &DeviceOverviewModel::uploadDeveloperProjectRequested, this,
            &ZorManagerWindow::uploadDeveloperProject);
    connect(m_overviewModel, &DeviceOverviewModel::uploadSelectionRequested, this,
            &ZorManagerWindow::uploadPresetSelection);
    connect(m_overviewModel, &DeviceOverviewModel::deviceDoctorRequested, this,
            [this](const ManagerDeviceEntry *entry) { openDeviceDoctor(entry ? entry->device() : nullptr); });
    connect(m_deviceActions, &ManagerDeviceActions::deviceDoctorRequested, this, &ZorManagerWindow::openDeviceDoctor);
    connect(m_overviewModel, &DeviceOverviewModel::deviceOnlineStateChanged, this,
            &ZorManagerWindow::updateDeviceCount);
    setUpCustomControllers();
}

void ZorManagerWindow::openDeviceDoctor(Pxa::Device *device)
{
    if (!device)
        return;
    DeviceDoctorDialog dialog(device, m_firmwareRepository, this);
    dialog.exec();
}

void ZorManagerWindow::createPresetManager()
{
    if (!m_designerProject)
        return;
    // The working preset's curves and crossover FIRs come from its signal-flow model.
    m_presetManager = new PresetManager(
        m_services.repository, m_designerProject.get(), m_deviceActions ? &m_deviceActions->vendorNames() : nullptr,
        m_services.flashSizeMbit, this,
        [](Pxa::DPreset *preset, Pxl::MeasurementListModel *measurements, QObject *parent) -> Pxl::FirSource * {
            return new Pxl::SignalFlowSim(preset, measurements, parent);
        });
    // The image and flash tools, the boot loaders and the programmer come from
    // the settings; their defaults are beside the program.
    QSettings settings;
    m_presetManager->setFlashTools(Pxl::FlashTools::fromSettings(settings));
    Pxl::PresetListSqlModel *presets = m_designerProject->presetModel();
    connect(presets, &QAbstractItemModel::rowsInserted, this, &ZorManagerWindow::updateDesignerSummary);
    connect(presets, &QAbstractItemModel::rowsRemoved, this, &ZorManagerWindow::updateDesignerSummary);
    connect(presets, &QAbstractItemModel::modelReset, this, &ZorManagerWindow::updateDesignerSummary);
    // The summary names the model: a new model name shows at once.
    if (Pxl::ProjectSettings *projectSettings = m_designerProject->projectSettings()) {
        connect(projectSettings, &Pxa::SqlSingeltonTable::somethingChanged, this, [this](const QString &key) {
            if (key == QLatin1String("model_name"))
                updateDesignerSummary();
        });
    }
    connect(m_presetManager, &PresetManager::deviceTypeChanged, this, [this](Pxa::DeviceTypeId type) {
        m_overviewModel->setProjectDeviceType(type);
        updateDesignerSummary();
    });
    m_overviewModel->setProjectDeviceType(m_presetManager->deviceTypeId());
}

void ZorManagerWindow::updateDesignerSummary()
{
    if (!m_ui)
        return;
    const int type = m_presetManager ? m_presetManager->deviceTypeId() : 0;
    if (type != 0) {
        const Pxl::ProjectSettings *settings = m_designerProject->projectSettings();
        m_ui->developerSummary->setText(
            QStringLiteral("<h3>") + (settings ? settings->modelName().toHtmlEscaped() : QString())
            + QStringLiteral("</h3>")
            + tr("%n Preset(s), based on: %1", nullptr, m_presetManager->presetCount())
                  .arg(Pxl::stringTableText(type).toHtmlEscaped()));
        return;
    }
    m_ui->developerSummary->setText(
        tr("No %1 Designer project is opened so far.").arg(QCoreApplication::applicationName()));
}

void ZorManagerWindow::updateScenarioSummary()
{
    // Without a working scenario the scenario area is not shown.
    if (m_scenario)
        m_ui->zorSystemDescLabel->setText(m_scenario->summaryHtml());
}

void ZorManagerWindow::updateDeviceCount()
{
    const int n = m_overviewModel->rowCount();
    int online = 0;
    for (int row = 0; row < n; ++row) {
        const Pxa::Device *device = m_overviewModel->deviceAt(row);
        online += device && device->isOnline() ? 1 : 0;
    }
    m_statusLabel->setText(tr("%n device(s) (%1 online)", nullptr, n).arg(online));
}

void ZorManagerWindow::updateModuleVisibility()
{
    // The designer area shows the project's summary and the button that opens
    // the designer, or the logo when the designer is not available. The
    // scenario area shows the working scenario's summary and the button that
    // opens the scenario tool, or the empty placeholder when the scenario tool
    // is not available.
    m_ui->leftStack->setCurrentWidget(m_presetManager ? m_ui->developerBox : m_ui->userPlaceholder);
    m_ui->rightStack->setCurrentWidget(m_scenario ? m_ui->zorSystemBox : m_ui->placeholder);
    m_ui->logo2->hide();
    m_ui->subtitle2->hide();
    m_ui->openDeveloperButton->setEnabled(m_presetManager != nullptr);
    m_ui->zorSystemButton->setEnabled(m_scenario != nullptr);
}

// ---------------------------------------------------------------------------
// Messages of later instances and files

namespace {

// Messages of later instances reach up to 64 KiB; the log gets their start.
constexpr int LoggedMessageBytes = 256;
// The longest path the system takes (PATH_MAX), with the "open:" before it.
constexpr int MaxPathBytes = 4096 + 5;

QByteArray loggedMessage(const QByteArray &message)
{
    if (message.size() <= LoggedMessageBytes)
        return message;
    return message.left(LoggedMessageBytes) + "... (" + QByteArray::number(message.size()) + " bytes)";
}

} // namespace

void ZorManagerWindow::handleApplicationMessage(const QByteArray &message)
{
    qCDebug(lcManagerWindow) << "Received application message:" << loggedMessage(message);
    // A NUL byte belongs to no request: a path read up to it would be another file.
    if (message.contains('\0')) {
        qCWarning(lcManagerWindow) << "Message is not understood. Ignoring.";
    } else if (message == "raise") {
        PxaGui::bringToFront(this);
    } else if (message.startsWith("open:")) {
        const QString path = QString::fromUtf8(message.mid(5));
        // Every absolute path is opened, whether or not it names a file: the
        // opening tells the user why one that names none cannot be read. A
        // path longer than any the system takes names nothing at all.
        if (message.size() > MaxPathBytes) {
            // The path is in the line above, shortened; it is not written out again.
            qCWarning(lcManagerWindow).noquote() << "Ignoring the request to open the path above"
                                                 << "- it is longer than any path";
        } else if (QFileInfo(path).isAbsolute()) {
            openFile(path);
        } else {
            qCWarning(lcManagerWindow).noquote() << "Ignoring the request to open" << path
                                                 << "- it is no absolute path";
        }
    } else {
        qCWarning(lcManagerWindow) << "Message is not understood. Ignoring.";
    }
}

bool ZorManagerWindow::acceptsDroppedFile(const QString &path)
{
    return fileKindOf(path) != nullptr;
}

void ZorManagerWindow::openFile(const QString &path)
{
    qCDebug(lcManagerWindow).noquote() << "Opening file" << path;
    activateWindow();
    const FileKind *kind = fileKindOf(path);
    if (!kind) {
        const QFileInfo info(path);
        // Without a suffix there is no kind to name: the file itself is named.
        const QString text = !info.suffix().isEmpty()
            ? tr("%1-files cannot be opened by this application.").arg(info.suffix().toUpper())
            : tr("The file %1 cannot be opened by this application.")
                  .arg(info.fileName().isEmpty() ? QDir::toNativeSeparators(path) : info.fileName());
        PxaGui::Prompter::critical(this, tr("Unknown Filetype"), text);
        return;
    }
    if (QLatin1String(kind->suffix) == QLatin1String("hysd") && m_dsdManagerWindow) {
        raise();
        m_dsdManagerWindow->installSpeakerDefinitionFile(path, this);
        return;
    }
    if (QLatin1String(kind->suffix) == QLatin1String("ddd")) {
        const QSharedPointer<Pxl::DsdDddFacade> source = openPresetSource(path);
        if (source && m_windowFactory)
            m_windowFactory->createDddBrowser(source, this);
        return;
    }
    if (QLatin1String(kind->suffix) == QLatin1String("zorp") && m_presetManager) {
        // A path that names no readable file is told, with its cause, by the designer.
        openDeveloperWindow();
        if (m_developerWindow)
            m_developerWindow->openProjectFile(path);
        return;
    }
    if (QLatin1String(kind->suffix) == QLatin1String("hyp") && m_scenario) {
        openSystemWindow();
        if (m_systemWindow)
            m_systemWindow->openProjectFile(path, false);
        return;
    }
    // The other kinds belong to modules that are not part of this version.
    raise();
    showNotAvailable(tr("%1 Not Available").arg(QLatin1String(kind->name)),
                     tr("The file %1 cannot be opened: the %2 is not part of this version of %3.")
                         .arg(QFileInfo(path).fileName(), QLatin1String(kind->module),
                              QCoreApplication::applicationName()));
}
