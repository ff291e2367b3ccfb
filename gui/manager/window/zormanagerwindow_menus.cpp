#include "manager/window/zormanagerwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>

#include "common/modules/abstractconwindowfactory.h"
#include "common/prompt/prompter.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "manager/definitions/dddmanagerwindow.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "manager/demodevices/demodevicecontroller.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/logging/deviceloggingwindow.h"
#include "manager/logging/logfileview.h"
#include "manager/updates/softwareupdatenotificationdialog.h"
#include "manager/updates/systemupdatechecker.h"
#include "manager/window/windowlogcategories.h"
#include "manager/window/zormanagerwindowform.h"
#include "pxl/cuscon/manager.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"

namespace {

// The version of the device definition data files this program reads.
constexpr int DddFileVersion = 8;

// A menu's entry in the menu bar is shown only while one of its entries is.
void hideMenuWhenEmpty(QMenu *menu)
{
    bool anyVisible = false;
    for (const QAction *action : menu->actions())
        anyVisible = anyVisible || (!action->isSeparator() && action->isVisible());
    menu->menuAction()->setVisible(anyVisible);
}

} // namespace

QAction *ZorManagerWindow::addMenuAction(QMenu *menu, const QString &text, const QString &iconName)
{
    QAction *action = menu->addAction(text);
    if (!iconName.isEmpty())
        action->setIcon(GlobalStyleParams::instance()->icon(iconName, true, QString()));
    return action;
}

void ZorManagerWindow::createMenus()
{
    // Entries whose services the program does not have (the definition
    // managers, the scenario tool, the developer tools) are not offered; a
    // menu without any entry is left out.
    createFileMenu();
    createDevicesMenu();
    createViewMenu();
    createHelpMenu();
    hideMenuWhenEmpty(m_devicesMenu);
}

// File: the definition managers, and the speaker presets of a definition file
// or of the installed definitions in the controller module's preset browser.
void ZorManagerWindow::createFileMenu()
{
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    // The definition managers, made once over the installed definitions and
    // the scenario tool's working database.
    if (m_scenario && m_scenarioConfiguration->speakerDefinitions() && m_scenarioConfiguration->dspDefinitions()) {
        m_dsdManagerWindow = new DsdManagerWindow(m_scenarioConfiguration->speakerDefinitions(), m_scenario.get(), this);
        m_dddManagerWindow = new DddManagerWindow(m_scenarioConfiguration->dspDefinitions(), m_scenario.get(), this);
    }
    QAction *installDsd = addMenuAction(fileMenu, tr("Install Speaker Definition..."), QStringLiteral("plus32"));
    installDsd->setObjectName(QStringLiteral("installSpeakerDefinitionAction"));
    connect(installDsd, &QAction::triggered, this, [this]() {
        if (m_dsdManagerWindow)
            m_dsdManagerWindow->askAndInstallSpeakerDefinition(this);
    });
    QAction *manageDsd = addMenuAction(fileMenu, tr("Manage Speaker Definitions..."));
    manageDsd->setObjectName(QStringLiteral("manageSpeakerDefinitionsAction"));
    connect(manageDsd, &QAction::triggered, this, [this]() {
        if (m_dsdManagerWindow)
            m_dsdManagerWindow->showNormal();
    });
    QAction *installDdd = addMenuAction(fileMenu, tr("Install DSP Definition..."), QStringLiteral("plus32"));
    installDdd->setObjectName(QStringLiteral("installDspDefinitionAction"));
    connect(installDdd, &QAction::triggered, this, [this]() {
        if (m_dddManagerWindow)
            m_dddManagerWindow->askAndInstallDspDefinition(this);
    });
    QAction *manageDdd = addMenuAction(fileMenu, tr("Manage DSP Definitions..."));
    manageDdd->setObjectName(QStringLiteral("manageDspDefinitionsAction"));
    connect(manageDdd, &QAction::triggered, this, [this]() {
        if (m_dddManagerWindow)
            m_dddManagerWindow->showNormal();
    });
    installDsd->setVisible(m_dsdManagerWindow != nullptr);
    manageDsd->setVisible(m_dsdManagerWindow != nullptr);
    // The DSP-definition manager is made but not offered: its two entries
    // stay hidden here, and the scenario tool has no entry for it either.
    installDdd->setVisible(false);
    manageDdd->setVisible(false);
    fileMenu->addSeparator()->setVisible(m_dsdManagerWindow != nullptr);
    QMenu *browse = fileMenu->addMenu(tr("Browse Speaker Presets..."));
    browse->setObjectName(QStringLiteral("browseSpeakerPresetsMenu"));
    QAction *browseFile = addMenuAction(browse, tr("... from File"));
    browseFile->setObjectName(QStringLiteral("browsePresetsFromFileAction"));
    connect(browseFile, &QAction::triggered, this, &ZorManagerWindow::browseSpeakerPresetsFromFile);
    QAction *browseLibrary = addMenuAction(browse, tr("... from Local Library"));
    browseLibrary->setObjectName(QStringLiteral("browsePresetsFromLibraryAction"));
    connect(browseLibrary, &QAction::triggered, this, &ZorManagerWindow::browseSpeakerPresetsFromLocalLibrary);
    const bool browser = m_windowFactory && m_windowFactory->providesDialogs();
    browseFile->setVisible(browser);
    browseLibrary->setVisible(browser && !m_scenarioConfiguration->builtInLibFacade().isNull());
    browse->menuAction()->setVisible(browser);
    hideMenuWhenEmpty(fileMenu);
}

// Devices: firmware for many devices at once, the custom controllers, the
// device logger.
void ZorManagerWindow::createDevicesMenu()
{
    m_devicesMenu = menuBar()->addMenu(tr("&Devices"));
    QAction *batchUpdate =
        addMenuAction(m_devicesMenu, tr("Update Firmware on Multiple Devices..."), QStringLiteral("wrench32"));
    batchUpdate->setObjectName(QStringLiteral("batchFirmwareUpdateAction"));
    connect(batchUpdate, &QAction::triggered, m_firmwareHelper, &FirmwareUpdateUIHelper::openBatchUpdate);
    // Without shipped firmware there is nothing to update to.
    batchUpdate->setVisible(!m_firmwareRepository->isEmpty());
    QAction *batchUpload =
        addMenuAction(m_devicesMenu, tr("Upload Custom Firmware on Multiple Devices..."), QStringLiteral("wrench32"));
    batchUpload->setObjectName(QStringLiteral("batchFirmwareUploadAction"));
    connect(batchUpload, &QAction::triggered, m_firmwareHelper, &FirmwareUpdateUIHelper::openBatchUpload);
    m_devicesMenu->addSeparator();
    QAction *rescan =
        addMenuAction(m_devicesMenu, tr("Force Rescan for Custom Controllers"), QStringLiteral("exchange32"));
    rescan->setObjectName(QStringLiteral("forceCusConRescanAction"));
    connect(rescan, &QAction::triggered, m_cusConManager, &Pxl::Cus::Manager::forceRescan);
    QMenu *create = m_devicesMenu->addMenu(tr("Create Custom Controller..."));
    create->setObjectName(QStringLiteral("createCusConMenu"));
    QAction *newController = addMenuAction(create, tr("New Controller"));
    newController->setObjectName(QStringLiteral("newCusConAction"));
    connect(newController, &QAction::triggered, this, &ZorManagerWindow::newCustomController);
    QAction *fromFile = addMenuAction(create, tr("Load from File"));
    fromFile->setObjectName(QStringLiteral("loadCusConAction"));
    connect(fromFile, &QAction::triggered, this, &ZorManagerWindow::loadCustomControllerFromFile);
    // The same choice is the drop-down menu of the custom-controller table's
    // create button, which is shown and enabled with the submenu's entry.
    QPushButton *createButton = m_ui->cusConCreateButton;
    createButton->setMenu(create);
    QAction *createEntry = create->menuAction();
    auto followEntry = [createButton, createEntry] {
        createButton->setVisible(createEntry->isVisible());
        createButton->setEnabled(createEntry->isEnabled());
    };
    connect(createEntry, &QAction::changed, createButton, followEntry);
    followEntry();
    m_devicesMenu->addSeparator();
    QAction *logger = addMenuAction(m_devicesMenu, tr("Open Device Logger"), QStringLiteral("notepencil32"));
    connect(logger, &QAction::triggered, this, &ZorManagerWindow::showDeviceLogger);
}

// View: a QMenu of the window's own, added to the menu bar.
void ZorManagerWindow::createViewMenu()
{
    auto *viewMenu = new QMenu(tr("&View"), this);
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    menuBar()->addMenu(viewMenu);
    // The scenario tool, as the button of the scenario area opens it; without
    // a working scenario there is nothing to open.
    QAction *openScenario = addMenuAction(viewMenu, tr("Open %1").arg(QStringLiteral("ORV")));
    openScenario->setObjectName(QStringLiteral("openSystemWindowAction"));
    openScenario->setEnabled(m_scenario != nullptr);
    connect(openScenario, &QAction::triggered, this, &ZorManagerWindow::openSystemWindow);
    if (!viewMenu->isEmpty())
        viewMenu->addSeparator();
    QAction *showOffline = addMenuAction(viewMenu, tr("Show Offline Devices"));
    showOffline->setObjectName(QStringLiteral("showOfflineDevicesAction"));
    showOffline->setCheckable(true);
    showOffline->setChecked(true);
    connect(showOffline, &QAction::toggled, m_sortFilterModel, &DeviceSortFilterModel::setShowOffline);
    if (isLiveStylingEnabled()) {
        viewMenu->addSeparator();
        QAction *refresh = addMenuAction(viewMenu, tr("Refresh Application Style (INCOMPLETE)"));
        connect(refresh, &QAction::triggered, this, &ZorManagerWindow::refreshStyle);
    }
}

// Help: the demo devices, about, change log, manual and the application log.
void ZorManagerWindow::createHelpMenu()
{
    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    // Connected before it is checked, so that the demo flag switches the demo
    // devices on through the entry.
    QAction *demo = addMenuAction(helpMenu, tr("Demo Devices"));
    demo->setObjectName(QStringLiteral("demoDevicesAction"));
    demo->setCheckable(true);
    connect(demo, &QAction::toggled, m_demoController, &DemoDeviceController::setDemoDevicesEnabled);
    demo->setChecked(m_services.demo);
    AbstractConWindowFactory *factory = m_windowFactory;
    if (factory && factory->providesDialogs()) {
        QAction *virtualDevices = addMenuAction(helpMenu, tr("Show Virtual Device Manager"));
        connect(virtualDevices, &QAction::triggered, this, [factory] { factory->showDemoDeviceDialog(); });
    }
    helpMenu->addSeparator();
    QAction *about = addMenuAction(
        helpMenu,
        tr("About %1 %2...").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName()));
    connect(about, &QAction::triggered, this, &ZorManagerWindow::showAbout);
    QAction *changelog = addMenuAction(helpMenu, tr("View Changelog"));
    connect(changelog, &QAction::triggered, this, &ZorManagerWindow::showChangelog);
    // The change log lives on the update server: without its address there is none.
    changelog->setVisible(!m_updateAddress.isEmpty());
    QAction *manual = addMenuAction(helpMenu, tr("Open Manual"));
    connect(manual, &QAction::triggered, this, [this] { openManual(); });
    helpMenu->addSeparator();
    QMenu *support = helpMenu->addMenu(tr("Technical Support"));
    QAction *viewLog = addMenuAction(support, tr("View application log"));
    connect(viewLog, &QAction::triggered, this, &ZorManagerWindow::showApplicationLog);
    viewLog->setVisible(m_services.developer);
    QAction *exportLogs = addMenuAction(support, tr("Export application logs..."), QStringLiteral("bag32"));
    connect(exportLogs, &QAction::triggered, m_logFileView, &LogFileView::exportLogs);
}

QString ZorManagerWindow::aboutText()
{
    QFile file(QStringLiteral(":/about.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcManagerWindow) << "The about text cannot be read";
        return QString();
    }
    // In one pass, so that a value holding "%n" is never filled in again.
    return QString::fromUtf8(file.readAll())
        .arg(QCoreApplication::applicationVersion(), QString::number(DddFileVersion),
             QString::fromLatin1(qVersion()), QCoreApplication::organizationName(),
             QCoreApplication::applicationName());
}

void ZorManagerWindow::showAbout()
{
    PxaGui::Prompter::instance().message(
        this, QMessageBox::NoIcon,
        tr("About %1 %2").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName()), aboutText(),
        QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
}

void ZorManagerWindow::showChangelog()
{
    m_updateDialog->viewCompleteChangelog();
}

void ZorManagerWindow::showApplicationLog()
{
    qCDebug(lcManagerWindow) << "Showing log...";
    m_logFileView->refresh();
    m_logFileView->show();
}

void ZorManagerWindow::showDeviceLogger()
{
    PxaGui::bringToFront(m_deviceLoggingWindow);
}

void ZorManagerWindow::refreshStyle()
{
    // Controller and module windows do not exist yet: the manager window is all
    // there is to restyle.
    setStyleSheet(loadApplicationStyle(this));
    PxaGui::repolishRecursive(this);
}

void ZorManagerWindow::openManual()
{
    // Nothing is reported when no program opens it.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/doc/index.htm")));
}
