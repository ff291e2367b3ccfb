#include <QAction>
#include <QTabWidget>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#include "controller/window/controllerwindow.h"
#include "controller/window/klconwindowfactory.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/window/zormanagerwindow.h"
#include "pxl/acoustics/excitationspectra.h"
#include "support/managerwindowrig.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

// The program's main window as start-up makes it, from the services of a
// normal run: it brings the controller module along and opens the controller
// window of a second-generation amplifier from its row of the device table.
class TestControllerModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void applicationServicesOpenControllerWindows();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
};

void TestControllerModule::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("HalcyraControllerModuleTest"));
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestControllerModule::applicationServicesOpenControllerWindows()
{
    ManagerServices services =
        ManagerServices::forApplication(m_registry.get(), 16, QHostAddress(QHostAddress::LocalHost));
    QVERIFY(!services.windowFactory);
    // The built-in programme-signal spectra, read once for every scenario.
    QVERIFY(services.excitationSpectra);
    QCOMPARE(services.excitationSpectra->count(), 5);
    // Nothing answers here: the run stays on this machine.
    services.devicePort = m_silentPort->localPort();
    ZorManagerWindow window(services);
    QVERIFY(dynamic_cast<KlConWindowFactory *>(window.windowFactory()));
    window.show();

    std::vector<std::unique_ptr<Pxa::MockDevice>> devices;
    Pxa::MockDevice *amp = addDemoDevice(m_registry.get(), window.deviceManager(), devices, 176,
                                              QStringLiteral("Front Fill"));
    Pxa::MockDevice *speaker = addDemoDevice(m_registry.get(), window.deviceManager(), devices, 273,
                                                  QStringLiteral("Column"));
    QAction *controller = window.deviceOverviewModel()->actionOf(amp, ManagerDeviceEntry::Controller);
    QTRY_VERIFY(controller->isEnabled());
    QVERIFY(!window.deviceOverviewModel()->actionOf(speaker, ManagerDeviceEntry::Controller)->isEnabled());
    controller->trigger();
    auto *opened = qobject_cast<TarnixCon::ControllerWindow *>(window.controllerWindow(amp));
    QVERIFY(opened);
    QVERIFY(opened->isVisible());
    QVERIFY(opened->windowTitle().startsWith(QStringLiteral("Front Fill")));
    QCOMPARE(opened->tabWidget()->tabText(0), QStringLiteral("Dashboard"));

    window.deviceManager()->onAboutToQuit();
}

HALCYRA_WIDGET_TEST_MAIN(TestControllerModule)
#include "tst_controllermodule.moc"
