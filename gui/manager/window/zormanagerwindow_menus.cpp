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

namespace {

// The version of the device definition data files this program reads.
constexpr int DddFileVersion = 8;

} // namespace

void ZorManagerWindow::createDefinitionManagers()
{
    if (m_scenario && m_scenarioConfiguration->speakerDefinitions() && m_scenarioConfiguration->dspDefinitions()) {
        m_dsdManagerWindow = new DsdManagerWindow(m_scenarioConfiguration->speakerDefinitions(), m_scenario.get(), this);
        m_dddManagerWindow = new DddManagerWindow(m_scenarioConfiguration->dspDefinitions(), m_scenario.get(), this);
    }
}

void ZorManagerWindow::createMenus()
{
    m_menus = new ManagerMenus(this);
    m_menus->build(m_ui->cusConCreateButton, !m_updateAddress.isEmpty());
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
