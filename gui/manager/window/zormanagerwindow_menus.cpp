/*
 * Builds the manager window's menus and carries out what their entries ask for.
 * createDefinitionManagers makes the two definition windows, then createMenus copies their
 * pointers, with the other objects the menus work on, into one ManagerMenus::Parts and connects
 * the menu signals. That order counts: a window made after createMenus would be absent from the
 * parts. The remaining functions answer those signals or help one that does.
 */
#include "manager/window/zormanagerwindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

#include "common/prompt/prompter.h"
#include "common/style/applicationstyle.h"
#include "common/utils/guiutils.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "manager/definitions/dddmanagerwindow.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "manager/logging/deviceloggingwindow.h"
#include "manager/logging/logfileview.h"
#include "manager/updates/softwareupdatenotificationdialog.h"
#include "manager/window/managermenus.h"
#include "manager/window/windowlogcategories.h"
#include "manager/window/zormanagerwindowform.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"

namespace {

// The version of the device definition data files this program reads.
constexpr int DddFileVersion = 8;

} // namespace

// Makes both windows or neither. The scenario state has to be opened before this runs, because
// m_scenario is null when that state could not be used. The windows get its plain pointer;
// m_scenario stays the owner.
void ZorManagerWindow::createDefinitionManagers()
{
    if (m_scenario && m_scenarioConfiguration->speakerDefinitions() && m_scenarioConfiguration->dspDefinitions()) {
        m_dsdManagerWindow = new DsdManagerWindow(m_scenarioConfiguration->speakerDefinitions(), m_scenario.get(), this);
        m_dddManagerWindow = new DddManagerWindow(m_scenarioConfiguration->dspDefinitions(), m_scenario.get(), this);
    }
}

void ZorManagerWindow::createMenus()
{
    ManagerMenus::Parts parts;
    parts.window = this;
    parts.speakerDefinitions = m_dsdManagerWindow;
    parts.dspDefinitions = m_dddManagerWindow;
    parts.windowFactory = m_windowFactory;
    parts.installedPresets = !m_scenarioConfiguration->builtInLibFacade().isNull();
    parts.firmwareHelper = m_firmwareHelper;
    parts.firmwareShipped = !m_firmwareRepository->isEmpty();
    parts.cusConManager = m_cusConManager;
    parts.cusConActions = m_cusConActions;
    // False when no scenario state is open; openSystemWindow tests the same pointer and returns at
    // once then.
    parts.scenarioTool = m_scenario.get() != nullptr;
    parts.demoDevices = m_demoController;
    parts.demo = m_services.demo;
    parts.developer = m_services.developer;
    parts.logFileView = m_logFileView;
    m_menus = new ManagerMenus(parts);
    // Connected before build(), so that a signal sent while the menus are being filled already has
    // its receiver.
    connect(m_menus, &ManagerMenus::browseSpeakerPresetsFromFileRequested, this,
            &ZorManagerWindow::browseSpeakerPresetsFromFile);
    connect(m_menus, &ManagerMenus::browseSpeakerPresetsFromLibraryRequested, this,
            &ZorManagerWindow::browseSpeakerPresetsFromLocalLibrary);
    connect(m_menus, &ManagerMenus::deviceLoggerRequested, this, &ZorManagerWindow::showDeviceLogger);
    connect(m_menus, &ManagerMenus::scenarioToolRequested, this, &ZorManagerWindow::openSystemWindow);
    connect(m_menus, &ManagerMenus::showOfflineDevicesToggled, m_sortFilterModel,
            &DeviceSortFilterModel::setShowOffline);
    connect(m_menus, &ManagerMenus::styleRefreshRequested, this, &ZorManagerWindow::refreshStyle);
    connect(m_menus, &ManagerMenus::aboutRequested, this, &ZorManagerWindow::showAbout);
    connect(m_menus, &ManagerMenus::changelogRequested, this, &ZorManagerWindow::showChangelog);
    connect(m_menus, &ManagerMenus::manualRequested, this, &ZorManagerWindow::openManual);
    connect(m_menus, &ManagerMenus::applicationLogRequested, this, &ZorManagerWindow::showApplicationLog);
    m_menus->build(m_ui->cusConCreateButton, !m_updateAddress.isEmpty());
}

// Fills the HTML page kept in the program's resources. An unreadable page gives an empty string,
// and showAbout then shows its message without text. The five values go to the place markers in
// rising order: with %1 to %5 in the page, %2 becomes "8" and %3 the Qt version found at run time.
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
    // Refreshed first, so that the view does not open on old content.
    m_logFileView->refresh();
    m_logFileView->show();
}

void ZorManagerWindow::showDeviceLogger()
{
    PxaGui::bringToFront(m_deviceLoggingWindow);
}

// The sheet set here also reaches the scenario window if that is created later, since
// openSystemWindow copies this window's sheet.
void ZorManagerWindow::refreshStyle()
{
    // Controller and module windows do not exist yet: the manager window is all
    // there is to restyle.
    setStyleSheet(loadApplicationStyle(this));
    PxaGui::repolishRecursive(this);
}

// The path starts at the program's own folder, not at the working directory: a program in /opt/app
// opens /opt/app/doc/index.htm.
void ZorManagerWindow::openManual()
{
    // Nothing is reported when no program opens it.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/doc/index.htm")));
}
