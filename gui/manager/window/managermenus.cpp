#include "manager/window/managermenus.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include "common/modules/abstractconwindowfactory.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "manager/definitions/dddmanagerwindow.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "manager/demodevices/demodevicecontroller.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/logging/logfileview.h"
#include "manager/window/managercusconactions.h"
#include "manager/window/zormanagerwindow.h"
#include "pxl/cuscon/manager.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/scenario/scenarioconfiguration.h"

namespace {

// A menu's entry in the menu bar is shown only while one of its entries is.
void hideMenuWhenEmpty(QMenu *menu)
{
    bool anyVisible = false;
    for (const QAction *action : menu->actions())
        anyVisible = anyVisible || (!action->isSeparator() && action->isVisible());
    menu->menuAction()->setVisible(anyVisible);
}

} // namespace

ManagerMenus::ManagerMenus(ZorManagerWindow *window) : QObject(window), m_window(window) {}

QAction *ManagerMenus::addMenuAction(QMenu *menu, const QString &text, const QString &iconName)
{
    QAction *action = menu->addAction(text);
    if (!iconName.isEmpty())
        action->setIcon(GlobalStyleParams::instance()->icon(iconName, true, QString()));
    return action;
}

void ManagerMenus::build(QPushButton *createButton, bool changelog)
{
    createFileMenu();
    createDevicesMenu(createButton);
    createViewMenu();
    createHelpMenu(changelog);
    hideMenuWhenEmpty(m_devicesMenu);
}

// File: the definition managers, and the speaker presets of a definition file
// or of the installed definitions in the controller module's preset browser.
void ManagerMenus::createFileMenu()
{
    ZorManagerWindow *window = m_window;
    QMenu *fileMenu = window->menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    DsdManagerWindow *dsd = window->dsdManagerWindow();
    QAction *installDsd = addMenuAction(fileMenu, tr("Install Speaker Definition..."), QStringLiteral("plus32"));
    installDsd->setObjectName(QStringLiteral("installSpeakerDefinitionAction"));
    connect(installDsd, &QAction::triggered, window, [window]() {
        if (DsdManagerWindow *manager = window->dsdManagerWindow())
            manager->askAndInstallSpeakerDefinition(window);
    });
    QAction *manageDsd = addMenuAction(fileMenu, tr("Manage Speaker Definitions..."));
    manageDsd->setObjectName(QStringLiteral("manageSpeakerDefinitionsAction"));
    connect(manageDsd, &QAction::triggered, window, [window]() {
        if (DsdManagerWindow *manager = window->dsdManagerWindow())
            manager->showNormal();
    });
    QAction *installDdd = addMenuAction(fileMenu, tr("Install DSP Definition..."), QStringLiteral("plus32"));
    installDdd->setObjectName(QStringLiteral("installDspDefinitionAction"));
    connect(installDdd, &QAction::triggered, window, [window]() {
        if (DddManagerWindow *manager = window->dddManagerWindow())
            manager->askAndInstallDspDefinition(window);
    });
    QAction *manageDdd = addMenuAction(fileMenu, tr("Manage DSP Definitions..."));
    manageDdd->setObjectName(QStringLiteral("manageDspDefinitionsAction"));
    connect(manageDdd, &QAction::triggered, window, [window]() {
        if (DddManagerWindow *manager = window->dddManagerWindow())
            manager->showNormal();
    });
    installDsd->setVisible(dsd != nullptr);
    manageDsd->setVisible(dsd != nullptr);
    // The DSP-definition manager is made but not offered: its two entries
    // stay hidden here, and the scenario tool has no entry for it either.
    installDdd->setVisible(false);
    manageDdd->setVisible(false);
    fileMenu->addSeparator()->setVisible(dsd != nullptr);
    QMenu *browse = fileMenu->addMenu(tr("Browse Speaker Presets..."));
    browse->setObjectName(QStringLiteral("browseSpeakerPresetsMenu"));
    QAction *browseFile = addMenuAction(browse, tr("... from File"));
    browseFile->setObjectName(QStringLiteral("browsePresetsFromFileAction"));
    connect(browseFile, &QAction::triggered, window, &ZorManagerWindow::browseSpeakerPresetsFromFile);
    QAction *browseLibrary = addMenuAction(browse, tr("... from Local Library"));
    browseLibrary->setObjectName(QStringLiteral("browsePresetsFromLibraryAction"));
    connect(browseLibrary, &QAction::triggered, window, &ZorManagerWindow::browseSpeakerPresetsFromLocalLibrary);
    const AbstractConWindowFactory *factory = window->windowFactory();
    const bool browser = factory && factory->providesDialogs();
    browseFile->setVisible(browser);
    browseLibrary->setVisible(browser && !window->scenarioConfiguration()->builtInLibFacade().isNull());
    browse->menuAction()->setVisible(browser);
    hideMenuWhenEmpty(fileMenu);
}

// Devices: firmware for many devices at once, the custom controllers, the
// device logger.
void ManagerMenus::createDevicesMenu(QPushButton *createButton)
{
    ZorManagerWindow *window = m_window;
    FirmwareUpdateUIHelper *firmware = window->firmwareUpdateHelper();
    ManagerCusConActions *cusCons = window->customControllerActions();
    m_devicesMenu = window->menuBar()->addMenu(tr("&Devices"));
    QAction *batchUpdate =
        addMenuAction(m_devicesMenu, tr("Update Firmware on Multiple Devices..."), QStringLiteral("wrench32"));
    batchUpdate->setObjectName(QStringLiteral("batchFirmwareUpdateAction"));
    connect(batchUpdate, &QAction::triggered, firmware, &FirmwareUpdateUIHelper::openBatchUpdate);
    // Without shipped firmware there is nothing to update to.
    batchUpdate->setVisible(!window->firmwareRepository()->isEmpty());
    QAction *batchUpload =
        addMenuAction(m_devicesMenu, tr("Upload Custom Firmware on Multiple Devices..."), QStringLiteral("wrench32"));
    batchUpload->setObjectName(QStringLiteral("batchFirmwareUploadAction"));
    connect(batchUpload, &QAction::triggered, firmware, &FirmwareUpdateUIHelper::openBatchUpload);
    m_devicesMenu->addSeparator();
    QAction *rescan =
        addMenuAction(m_devicesMenu, tr("Force Rescan for Custom Controllers"), QStringLiteral("exchange32"));
    rescan->setObjectName(QStringLiteral("forceCusConRescanAction"));
    connect(rescan, &QAction::triggered, window->cusConManager(), &Pxl::Cus::Manager::forceRescan);
    QMenu *create = m_devicesMenu->addMenu(tr("Create Custom Controller..."));
    create->setObjectName(QStringLiteral("createCusConMenu"));
    QAction *newController = addMenuAction(create, tr("New Controller"));
    newController->setObjectName(QStringLiteral("newCusConAction"));
    connect(newController, &QAction::triggered, cusCons, &ManagerCusConActions::newController);
    QAction *fromFile = addMenuAction(create, tr("Load from File"));
    fromFile->setObjectName(QStringLiteral("loadCusConAction"));
    connect(fromFile, &QAction::triggered, cusCons, &ManagerCusConActions::loadFromFile);
    // The same choice is the drop-down menu of the custom-controller table's
    // create button, which is shown and enabled with the submenu's entry.
    m_createCusConEntry = create->menuAction();
    if (createButton) {
        createButton->setMenu(create);
        QAction *createEntry = m_createCusConEntry;
        auto followEntry = [createButton, createEntry] {
            createButton->setVisible(createEntry->isVisible());
            createButton->setEnabled(createEntry->isEnabled());
        };
        connect(createEntry, &QAction::changed, createButton, followEntry);
        followEntry();
    }
    m_devicesMenu->addSeparator();
    QAction *logger = addMenuAction(m_devicesMenu, tr("Open Device Logger"), QStringLiteral("notepencil32"));
    connect(logger, &QAction::triggered, window, &ZorManagerWindow::showDeviceLogger);
}

// View: a QMenu of the window's own, added to the menu bar.
void ManagerMenus::createViewMenu()
{
    ZorManagerWindow *window = m_window;
    auto *viewMenu = new QMenu(tr("&View"), window);
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    window->menuBar()->addMenu(viewMenu);
    // The scenario tool, as the button of the scenario area opens it; without
    // a working scenario there is nothing to open.
    QAction *openScenario = addMenuAction(viewMenu, tr("Open %1").arg(QStringLiteral("ORV")));
    openScenario->setObjectName(QStringLiteral("openSystemWindowAction"));
    openScenario->setEnabled(window->scenarioState() != nullptr);
    connect(openScenario, &QAction::triggered, window, &ZorManagerWindow::openSystemWindow);
    if (!viewMenu->isEmpty())
        viewMenu->addSeparator();
    QAction *showOffline = addMenuAction(viewMenu, tr("Show Offline Devices"));
    showOffline->setObjectName(QStringLiteral("showOfflineDevicesAction"));
    showOffline->setCheckable(true);
    showOffline->setChecked(true);
    connect(showOffline, &QAction::toggled, window->deviceSortFilterModel(),
            &ZorManagerWindow::DeviceSortFilterModel::setShowOffline);
    if (isLiveStylingEnabled()) {
        viewMenu->addSeparator();
        QAction *refresh = addMenuAction(viewMenu, tr("Refresh Application Style (INCOMPLETE)"));
        connect(refresh, &QAction::triggered, window, &ZorManagerWindow::refreshStyle);
    }
}

// Help: the demo devices, about, change log, manual and the application log.
void ManagerMenus::createHelpMenu(bool changelog)
{
    ZorManagerWindow *window = m_window;
    QMenu *helpMenu = window->menuBar()->addMenu(tr("&Help"));
    // Connected before it is checked, so that the demo flag switches the demo
    // devices on through the entry.
    QAction *demo = addMenuAction(helpMenu, tr("Demo Devices"));
    demo->setObjectName(QStringLiteral("demoDevicesAction"));
    demo->setCheckable(true);
    connect(demo, &QAction::toggled, window->demoDeviceController(), &DemoDeviceController::setDemoDevicesEnabled);
    demo->setChecked(window->services().demo);
    AbstractConWindowFactory *factory = window->windowFactory();
    if (factory && factory->providesDialogs()) {
        QAction *virtualDevices = addMenuAction(helpMenu, tr("Show Virtual Device Manager"));
        connect(virtualDevices, &QAction::triggered, window, [factory] { factory->showDemoDeviceDialog(); });
    }
    helpMenu->addSeparator();
    QAction *about = addMenuAction(
        helpMenu,
        tr("About %1 %2...").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName()));
    connect(about, &QAction::triggered, window, &ZorManagerWindow::showAbout);
    QAction *changes = addMenuAction(helpMenu, tr("View Changelog"));
    connect(changes, &QAction::triggered, window, &ZorManagerWindow::showChangelog);
    // The change log lives on the update server: without its address there is none.
    changes->setVisible(changelog);
    QAction *manual = addMenuAction(helpMenu, tr("Open Manual"));
    connect(manual, &QAction::triggered, window, [window] { window->openManual(); });
    helpMenu->addSeparator();
    QMenu *support = helpMenu->addMenu(tr("Technical Support"));
    QAction *viewLog = addMenuAction(support, tr("View application log"));
    connect(viewLog, &QAction::triggered, window, &ZorManagerWindow::showApplicationLog);
    viewLog->setVisible(window->services().developer);
    QAction *exportLogs = addMenuAction(support, tr("Export application logs..."), QStringLiteral("bag32"));
    connect(exportLogs, &QAction::triggered, window->logFileView(), &LogFileView::exportLogs);
}

void ManagerMenus::addDeveloperMenu(QWidget *devTools)
{
    QMenu *developerMenu = m_window->menuBar()->addMenu(tr("&Developer"));
    developerMenu->setObjectName(QStringLiteral("developerMenu"));
    QAction *show = addMenuAction(developerMenu, tr("Show devtools"));
    show->setObjectName(QStringLiteral("showDevToolsAction"));
    show->setShortcut(QKeySequence(Qt::Key_F12));
    const QPointer<QWidget> tools(devTools);
    connect(show, &QAction::triggered, m_window, [tools] {
        if (tools)
            PxaGui::bringToFront(tools);
    });
}
