#include "manager/window/zormanagerwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSqlDatabase>
#include <QUrl>

#include "common/modules/abstractconwindowfactory.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "manager/window/managercusconactions.h"
#include "designer/devtools/devtools.h"
#include "designer/window/zordeveloperwindow.h"
#include "manager/actions/managerdeviceactions.h"
#include "manager/monitoring/monitoringwindows.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/window/managercontrolleractions.h"
#include "manager/window/managermenus.h"
#include "manager/window/startupstate.h"
#include "manager/window/windowlogcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/db/dbmanager.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/slipdataexchanger.h"
#include "pxl/devicemanager/devicemanager.h"
#include "scenario/window/zorsystemwindow.h"


// ---------------------------------------------------------------------------
// Start-up state

namespace {

// Whether the file at the path is a scenario database of a version above the
// one this program writes, judged without writing it.
bool scenarioStateIsOfANewerVersion(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    // The file check alone, on a read-only connection of its own.
    const QString connection = QStringLiteral("startup_scenario_check");
    bool newer = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (database.open())
            newer = Pxl::ScenarioDbManager::checkFile(database) == Pxl::FileState::TooNew;
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return newer;
}

} // namespace

void ZorManagerWindow::openDesignerState()
{
    openModuleState(StartupState::Module::Designer);
}

void ZorManagerWindow::openScenarioState()
{
    openModuleState(StartupState::Module::Scenario);
}

void ZorManagerWindow::openModuleState(StartupState::Module module)
{
    const ManagerServices::ModuleStates &states = m_services.moduleStates;
    const QString path = m_startupState->stateFilePath(module);
    if (module == StartupState::Module::Designer && !states.open && m_services.openDesignerProject) {
        // The designer's working project: a file this version cannot use is
        // released and moved into a rescue point, and a fresh one is made.
        const StartupState::Opener openProject = [this, path] {
            m_designerProject = Pxl::DbManager::createWorkingProject(m_services.repository, nullptr, path);
            return m_designerProject->fileState();
        };
        const StartupState::Releaser releaseProject = [this] { m_designerProject.reset(); };
        m_startupState->openState(module, openProject, releaseProject);
        if (m_designerProject && m_designerProject->fileState() != Pxl::DbManager::Okay)
            m_designerProject.reset();
        return;
    }
    if (module == StartupState::Module::Scenario && !states.open && m_services.openScenarioState) {
        // The scenario tool's working database: one that cannot be used is
        // released and moved into a rescue point, and a fresh one is made.
        const QColor mainAutoEqColour = GlobalStyleParams::instance()->primaryCurveColour();
        const StartupState::Opener openScenario = [this, path, mainAutoEqColour] {
            // Opening a database makes missing tables and rows: a state of a
            // newer version is judged read-only first, so that it goes into
            // its rescue point as that version left it.
            if (scenarioStateIsOfANewerVersion(path))
                return int(Pxl::FileState::TooNew);
            m_scenario = Pxl::ScenarioDbManager::openStateDatabase(*m_scenarioConfiguration, path, mainAutoEqColour);
            return m_scenario ? int(m_scenario->checkScenario()) : -1;
        };
        const StartupState::Releaser releaseScenario = [this] { m_scenario.reset(); };
        m_startupState->openState(module, openScenario, releaseScenario);
        if (m_scenario && !Pxl::ScenarioDbManager::isUsableState(m_scenario->checkScenario()))
            m_scenario.reset();
        return;
    }
    // Without a module that opens the state there is nothing to read; the
    // marker and the reset offer still run.
    const StartupState::Opener open = [&states, module, path] { return states.open ? states.open(module, path) : 0; };
    const StartupState::Releaser release = [&states, module] {
        if (states.release)
            states.release(module);
    };
    m_startupState->openState(module, open, release);
}

void ZorManagerWindow::clearStartupMarkers()
{
    m_startupState->removeMarker(StartupState::Module::Designer);
    m_startupState->removeMarker(StartupState::Module::Scenario);
}

void ZorManagerWindow::openDeveloperWindow()
{
    if (!m_presetManager)
        return;
    if (!m_developerWindow) {
        qCDebug(lcManagerWindow) << "Start Module::Developer";
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The window removes the marker once its first curves are complete.
        m_startupState->writeMarker(StartupState::Module::Designer);
        m_developerWindow = std::make_unique<ZorDeveloperWindow>(m_services.repository, m_designerProject.get(),
                                                                 m_presetManager, this, nullptr,
                                                                 m_startupState->dataFolder());
        QGuiApplication::restoreOverrideCursor();
    }
    PxaGui::bringToFront(m_developerWindow.get());
}

void ZorManagerWindow::openSystemWindow()
{
    if (!m_scenario)
        return;
    if (!m_systemWindow) {
        qCDebug(lcManagerWindow) << "Start Module::System";
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A start that does not end leaves the marker for the next start's offer.
        m_startupState->writeMarker(StartupState::Module::Scenario);
        ScenarioWindowServices services;
        services.scenario = m_scenario.get();
        services.configuration = m_scenarioConfiguration;
        services.connectedDevices = m_connectedDevicesModel;
        services.controllerWindows = m_windowFactory;
        services.developer = m_services.developer;
        services.rescueFolder = m_startupState->rescueFolder();
        services.managerTitle = vendorApplicationTitle();
        services.showManager = [this] { PxaGui::bringToFront(this); };
        if (m_dsdManagerWindow) {
            QPointer<DsdManagerWindow> dsd = m_dsdManagerWindow;
            services.installSpeakerDefinition = [dsd](QWidget *parent) {
                if (dsd)
                    dsd->askAndInstallSpeakerDefinition(parent);
            };
            services.installSpeakerDefinitionFile = [dsd](const QString &path, QWidget *parent) {
                if (dsd)
                    dsd->installSpeakerDefinitionFile(path, parent);
            };
            services.manageSpeakerDefinitions = [dsd] {
                if (dsd)
                    dsd->showNormal();
            };
        }
        m_systemWindow = std::make_unique<ZorSystemWindow>(services, ScenarioWindowParts::standard());
        m_systemWindow->setStyleSheet(styleSheet());
        if (m_deviceActions)
            connect(m_systemWindow.get(), &ZorSystemWindow::upmRequestedForDevice, m_deviceActions,
                    &ManagerDeviceActions::openUserPresetManager);
        connect(m_systemWindow.get(), &ZorSystemWindow::deviceDoctorRequested, this,
                &ZorManagerWindow::openDeviceDoctor);
        m_startupState->removeMarker(StartupState::Module::Scenario);
        QGuiApplication::restoreOverrideCursor();
    }
    PxaGui::bringToFront(m_systemWindow.get());
}

void ZorManagerWindow::createDevTools()
{
    if (!m_services.developer || !m_presetManager)
        return;
    m_devTools = new DevTools(m_deviceManager->slipExchanger(), m_deviceManager->ipExchanger(), m_presetManager,
                              m_overviewModel, this);
    m_devTools->setWindowFlags(Qt::Window);
    m_menus->addDeveloperMenu(m_devTools);
}

void ZorManagerWindow::showNotAvailable(const QString &title, const QString &text)
{
    PxaGui::Prompter::instance().message(this, QMessageBox::Information, title, text, QMessageBox::Ok,
                                         QMessageBox::Ok);
}

void ZorManagerWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    const QList<QUrl> urls = data->urls();
    if (urls.size() == 1 && urls.first().isLocalFile() && acceptsDroppedFile(urls.first().toLocalFile()))
        event->acceptProposedAction();
}

void ZorManagerWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.isEmpty())
        return;
    const QString path = urls.first().toLocalFile();
    qCDebug(lcManagerWindow).noquote() << "Dropped on Manager:" << path;
    event->acceptProposedAction();
    openFile(path);
}

// ---------------------------------------------------------------------------
// Closing

bool ZorManagerWindow::isAnyModuleWindowVisible() const
{
    // The one place that knows the module windows the manager keeps. The
    // user preset manager windows, the custom-controller creator and its
    // runtime windows join here when the program has them.
    if (m_developerWindow && m_developerWindow->isVisible())
        return true;
    if (m_systemWindow && m_systemWindow->isVisible())
        return true;
    if (m_controllerActions && m_controllerActions->isAnyWindowVisible())
        return true;
    const MonitoringWindows *monitoring = m_deviceActions ? m_deviceActions->monitoringWindows() : nullptr;
    return monitoring && monitoring->isAnyVisible();
}

void ZorManagerWindow::closeEvent(QCloseEvent *event)
{
    // The custom-controller creator decides first: its veto ends the closing
    // before any question.
    CusConCreatorWindow *creator = m_cusConActions ? m_cusConActions->creator() : nullptr;
    if (creator && !creator->canClose()) {
        event->ignore();
        return;
    }

    if (isAnyModuleWindowVisible()) {
        const QString application = QGuiApplication::applicationDisplayName();
        const bool close = PxaGui::Prompter::instance().confirm(
            this, QMessageBox::Question,
            tr("Close %1 %2?").arg(QCoreApplication::organizationName(), application),
            tr("Close %1 software? Any controlled devices stay in operation.").arg(application),
            tr("Close Software"));
        if (!close) {
            event->ignore();
            return;
        }
    }
    // Devices are told nothing: they keep running.
    QCoreApplication::quit();
    event->accept();
}

// ---------------------------------------------------------------------------
// Controller windows

AbstractControllerWindow *ZorManagerWindow::controllerWindow(const Pxa::Device *device) const
{
    return m_controllerActions ? m_controllerActions->controllerWindow(device) : nullptr;
}
