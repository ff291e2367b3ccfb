/*
 * Builds the manager window's menu bar from the objects and flags in m_parts. build() adds File,
 * Devices, View and Help in that order, and addDeveloperMenu() adds one more menu on request. Some
 * entries call a helper object directly, while others only emit a signal of this class and leave
 * the work to whoever is connected. Which entries are shown or enabled is decided while the menus
 * are built. The custom-controller submenu is also the drop-down menu of the table's create
 * button, which follows the state of the submenu's entry.
 */
#include "manager/window/managermenus.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include "common/modules/abstractconwindowfactory.h"
#include "common/style/stylingfiles.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "manager/definitions/dddmanagerwindow.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "manager/demodevices/demodevicecontroller.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/logging/logfileview.h"
#include "manager/window/managercusconactions.h"
#include "pxl/cuscon/manager.h"

namespace {

// A menu's entry in the menu bar is shown only while one of its entries is.
void hideMenuWhenEmpty(QMenu *menu)
{
    // Separators do not count, so a menu left with nothing but separators is hidden, and so is an
    // empty one. The test is made once and does not follow later changes: call it after the
    // visibility of the entries has been set.
    bool anyVisible = false;
    for (const QAction *action : menu->actions())
        anyVisible = anyVisible || (!action->isSeparator() && action->isVisible());
    menu->menuAction()->setVisible(anyVisible);
}

} // namespace

ManagerMenus::ManagerMenus(const Parts &parts) : QObject(parts.window), m_parts(parts) {}

// The menu owns the new action. An empty icon name leaves the entry without an icon and skips the
// icon lookup.
QAction *ManagerMenus::addMenuAction(QMenu *menu, const QString &text, const QString &iconName)
{
    QAction *action = menu->addAction(text);
    if (!iconName.isEmpty())
        action->setIcon(GlobalStyleParams::instance()->icon(iconName, true, QString()));
    return action;
}

void ManagerMenus::build(QPushButton *createButton, bool changelog)
{
    // The order of these calls is the order of the menus in the bar.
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
    QMainWindow *window = m_parts.window;
    QMenu *fileMenu = window->menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    // Guarded pointers serve two purposes: a manager that was not supplied is null and hides its
    // entries below, and one deleted while the window lives turns its handler into a no-op.
    const QPointer<DsdManagerWindow> dsd(m_parts.speakerDefinitions);
    const QPointer<DddManagerWindow> ddd(m_parts.dspDefinitions);
    QAction *installDsd = addMenuAction(fileMenu, tr("Install Speaker Definition..."), QStringLiteral("plus32"));
    installDsd->setObjectName(QStringLiteral("installSpeakerDefinitionAction"));
    // The window is the context object of the connection, so the handler and the window pointer it
    // captured are dropped when the window goes.
    connect(installDsd, &QAction::triggered, window, [window, dsd]() {
        if (dsd)
            dsd->askAndInstallSpeakerDefinition(window);
    });
    QAction *manageDsd = addMenuAction(fileMenu, tr("Manage Speaker Definitions..."));
    manageDsd->setObjectName(QStringLiteral("manageSpeakerDefinitionsAction"));
    connect(manageDsd, &QAction::triggered, window, [dsd]() {
        if (dsd)
            dsd->showNormal();
    });
    QAction *installDdd = addMenuAction(fileMenu, tr("Install DSP Definition..."), QStringLiteral("plus32"));
    installDdd->setObjectName(QStringLiteral("installDspDefinitionAction"));
    connect(installDdd, &QAction::triggered, window, [window, ddd]() {
        if (ddd)
            ddd->askAndInstallDspDefinition(window);
    });
    QAction *manageDdd = addMenuAction(fileMenu, tr("Manage DSP Definitions..."));
    manageDdd->setObjectName(QStringLiteral("manageDspDefinitionsAction"));
    connect(manageDdd, &QAction::triggered, window, [ddd]() {
        if (ddd)
            ddd->showNormal();
    });
    // Read once, while the menu is built. If the manager goes later the entries stay visible and
    // do nothing.
    installDsd->setVisible(!dsd.isNull());
    manageDsd->setVisible(!dsd.isNull());
    // The DSP-definition manager is made but not offered: its two entries
    // stay hidden here, and the scenario tool has no entry for it either.
    installDdd->setVisible(false);
    manageDdd->setVisible(false);
    // The separator follows the speaker entries: with them hidden, the menu would otherwise begin
    // with a line.
    fileMenu->addSeparator()->setVisible(!dsd.isNull());
    QMenu *browse = fileMenu->addMenu(tr("Browse Speaker Presets..."));
    browse->setObjectName(QStringLiteral("browseSpeakerPresetsMenu"));
    QAction *browseFile = addMenuAction(browse, tr("... from File"));
    browseFile->setObjectName(QStringLiteral("browsePresetsFromFileAction"));
    connect(browseFile, &QAction::triggered, this, &ManagerMenus::browseSpeakerPresetsFromFileRequested);
    QAction *browseLibrary = addMenuAction(browse, tr("... from Local Library"));
    browseLibrary->setObjectName(QStringLiteral("browsePresetsFromLibraryAction"));
    connect(browseLibrary, &QAction::triggered, this, &ManagerMenus::browseSpeakerPresetsFromLibraryRequested);
    const AbstractConWindowFactory *factory = m_parts.windowFactory;
    // Both preset entries need a window factory that provides dialogs; the library entry also
    // needs installed presets. With a factory but no installed presets, the submenu offers only
    // the file entry.
    const bool browser = factory && factory->providesDialogs();
    browseFile->setVisible(browser);
    browseLibrary->setVisible(browser && m_parts.installedPresets);
    browse->menuAction()->setVisible(browser);
    // Without a speaker definition manager and without a dialog factory, all entries and the
    // submenu are hidden by now, so File itself leaves the menu bar.
    hideMenuWhenEmpty(fileMenu);
}

// Devices: firmware for many devices at once, the custom controllers, the
// device logger.
void ManagerMenus::createDevicesMenu(QPushButton *createButton)
{
    // The firmware helper, the custom-controller actions and the custom-controller manager are
    // connected as receivers without a null test. They must exist before the menus are built, as
    // connecting to a null receiver makes no connection.
    FirmwareUpdateUIHelper *firmware = m_parts.firmwareHelper;
    ManagerCusConActions *cusCons = m_parts.cusConActions;
    m_devicesMenu = m_parts.window->menuBar()->addMenu(tr("&Devices"));
    QAction *batchUpdate =
        addMenuAction(m_devicesMenu, tr("Update Firmware on Multiple Devices..."), QStringLiteral("wrench32"));
    batchUpdate->setObjectName(QStringLiteral("batchFirmwareUpdateAction"));
    connect(batchUpdate, &QAction::triggered, firmware, &FirmwareUpdateUIHelper::openBatchUpdate);
    // Without shipped firmware there is nothing to update to.
    batchUpdate->setVisible(m_parts.firmwareShipped);
    QAction *batchUpload =
        addMenuAction(m_devicesMenu, tr("Upload Custom Firmware on Multiple Devices..."), QStringLiteral("wrench32"));
    batchUpload->setObjectName(QStringLiteral("batchFirmwareUploadAction"));
    connect(batchUpload, &QAction::triggered, firmware, &FirmwareUpdateUIHelper::openBatchUpload);
    m_devicesMenu->addSeparator();
    QAction *rescan =
        addMenuAction(m_devicesMenu, tr("Force Rescan for Custom Controllers"), QStringLiteral("exchange32"));
    rescan->setObjectName(QStringLiteral("forceCusConRescanAction"));
    connect(rescan, &QAction::triggered, m_parts.cusConManager, &Pxl::Cus::Manager::forceRescan);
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
        // QPushButton does not take ownership of the menu: it stays a child of the Devices menu,
        // and both places show the same entries.
        createButton->setMenu(create);
        QAction *createEntry = m_createCusConEntry;
        auto followEntry = [createButton, createEntry] {
            createButton->setVisible(createEntry->isVisible());
            createButton->setEnabled(createEntry->isEnabled());
        };
        // The button is the context object, so the connection and the captured pointers are
        // dropped with it. Later code needs to change only the submenu's entry; the button
        // follows.
        connect(createEntry, &QAction::changed, createButton, followEntry);
        // The changed signal reports only later changes, so the button's first state is set by a
        // direct call.
        followEntry();
    }
    m_devicesMenu->addSeparator();
    QAction *logger = addMenuAction(m_devicesMenu, tr("Open Device Logger"), QStringLiteral("notepencil32"));
    connect(logger, &QAction::triggered, this, &ManagerMenus::deviceLoggerRequested);
}

// View: a QMenu of the window's own, added to the menu bar.
void ManagerMenus::createViewMenu()
{
    QMainWindow *window = m_parts.window;
    // Adding an existing menu to a menu bar does not hand over ownership, so the window is given
    // as parent and deletes it.
    auto *viewMenu = new QMenu(tr("&View"), window);
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    window->menuBar()->addMenu(viewMenu);
    // The scenario tool, as the button of the scenario area opens it; without
    // a working scenario there is nothing to open.
    QAction *openScenario = addMenuAction(viewMenu, tr("Open %1").arg(QStringLiteral("ORV")));
    openScenario->setObjectName(QStringLiteral("openSystemWindowAction"));
    // Disabled, not hidden: the entry stays visible without a working scenario. The flag is read
    // once, when the menu is built.
    openScenario->setEnabled(m_parts.scenarioTool);
    connect(openScenario, &QAction::triggered, this, &ManagerMenus::scenarioToolRequested);
    if (!viewMenu->isEmpty())
        viewMenu->addSeparator();
    QAction *showOffline = addMenuAction(viewMenu, tr("Show Offline Devices"));
    showOffline->setObjectName(QStringLiteral("showOfflineDevicesAction"));
    showOffline->setCheckable(true);
    // Checked before the connection is made, so this first state sends no signal. Receivers have
    // to start out showing offline devices and hear only of later switches.
    showOffline->setChecked(true);
    connect(showOffline, &QAction::toggled, this, &ManagerMenus::showOfflineDevicesToggled);
    // The refresh entry and its separator are made only when live styling is enabled at build
    // time; otherwise they do not exist at all.
    if (isLiveStylingEnabled()) {
        viewMenu->addSeparator();
        QAction *refresh = addMenuAction(viewMenu, tr("Refresh Application Style (INCOMPLETE)"));
        connect(refresh, &QAction::triggered, this, &ManagerMenus::styleRefreshRequested);
    }
}

// Help: the demo devices, about, change log, manual and the application log.
void ManagerMenus::createHelpMenu(bool changelog)
{
    QMainWindow *window = m_parts.window;
    QMenu *helpMenu = window->menuBar()->addMenu(tr("&Help"));
    // Connected before it is checked, so that the demo flag switches the demo
    // devices on through the entry.
    QAction *demo = addMenuAction(helpMenu, tr("Demo Devices"));
    demo->setObjectName(QStringLiteral("demoDevicesAction"));
    demo->setCheckable(true);
    connect(demo, &QAction::toggled, m_parts.demoDevices, &DemoDeviceController::setDemoDevicesEnabled);
    // A new entry is unchecked, so true emits toggled once and enables the demo devices during the
    // build, while false changes nothing and emits nothing. The demo device controller must
    // therefore be ready to work by now.
    demo->setChecked(m_parts.demo);
    AbstractConWindowFactory *factory = m_parts.windowFactory;
    // Without a dialog factory this entry is not made at all. The handler keeps the plain factory
    // pointer, so the factory has to live as long as the entry can be triggered.
    if (factory && factory->providesDialogs()) {
        QAction *virtualDevices = addMenuAction(helpMenu, tr("Show Virtual Device Manager"));
        connect(virtualDevices, &QAction::triggered, window, [factory] { factory->showDemoDeviceDialog(); });
    }
    helpMenu->addSeparator();
    // The organization and application names are read here, once. They have to be set before the
    // menus are built, or the text is put together from whatever they hold at that moment.
    QAction *about = addMenuAction(
        helpMenu,
        tr("About %1 %2...").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName()));
    connect(about, &QAction::triggered, this, &ManagerMenus::aboutRequested);
    QAction *changes = addMenuAction(helpMenu, tr("View Changelog"));
    connect(changes, &QAction::triggered, this, &ManagerMenus::changelogRequested);
    // The change log lives on the update server: without its address there is none.
    changes->setVisible(changelog);
    QAction *manual = addMenuAction(helpMenu, tr("Open Manual"));
    connect(manual, &QAction::triggered, this, &ManagerMenus::manualRequested);
    helpMenu->addSeparator();
    QMenu *support = helpMenu->addMenu(tr("Technical Support"));
    QAction *viewLog = addMenuAction(support, tr("View application log"));
    connect(viewLog, &QAction::triggered, this, &ManagerMenus::applicationLogRequested);
    // Viewing the log is for developer mode only. The export entry below has no such condition, so
    // the support submenu is never without a visible entry.
    viewLog->setVisible(m_parts.developer);
    QAction *exportLogs = addMenuAction(support, tr("Export application logs..."), QStringLiteral("bag32"));
    connect(exportLogs, &QAction::triggered, m_parts.logFileView, &LogFileView::exportLogs);
}

// Not part of build(): the caller decides whether this menu exists. Called after build(), it
// stands to the right of Help.
void ManagerMenus::addDeveloperMenu(QWidget *devTools)
{
    QMenu *developerMenu = m_parts.window->menuBar()->addMenu(tr("&Developer"));
    developerMenu->setObjectName(QStringLiteral("developerMenu"));
    QAction *show = addMenuAction(developerMenu, tr("Show devtools"));
    show->setObjectName(QStringLiteral("showDevToolsAction"));
    // The action belongs to a menu in the window's menu bar, so F12 works while the window is
    // active, without opening the menu.
    show->setShortcut(QKeySequence(Qt::Key_F12));
    // The tools widget is not owned here and may go before the window. The guarded pointer then
    // turns null, and the entry and its shortcut do nothing.
    const QPointer<QWidget> tools(devTools);
    connect(show, &QAction::triggered, m_parts.window, [tools] {
        if (tools)
            PxaGui::bringToFront(tools);
    });
}
