#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "manager/actions/managerdeviceactions.h"
#include "manager/definitions/dddmanagerwindow.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "manager/demodevices/encodersimulationdialog.h"
#include "manager/devicedialogs/deviceinfodialog.h"
#include "manager/devicedialogs/modelinfodialog.h"
#include "manager/devicedialogs/setpassworddialog.h"
#include "manager/devicedialogs/vendordatadialog.h"
#include "manager/devicedialogs/vendoriddialog.h"
#include "manager/doctor/devicedoctordialog.h"
#include "manager/firmware/batchfwupdatedialog.h"
#include "manager/firmware/batchfwuploaddialog.h"
#include "manager/firmware/firmwareupdatedialog.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/firmware/serialdrivefwudialog.h"
#include "manager/logging/deviceloggingwindow.h"
#include "manager/logging/logfileview.h"
#include "manager/monitoring/monitoringwindows.h"
#include "manager/monitoring/simplemonitoringwindow.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/updates/softwareupdatenotificationdialog.h"
#include "manager/userpresets/userpresetmanagerwindow.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/update/firmwareuploader.h"
#include "pxl/demodevices/bsamockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/registry/dcruniversal.h"
#include "support/conditionwait.h"
#include "support/labelfit.h"
#include "support/managerwindowrig.h"
#include "support/menuentries.h"
#include "support/recordingprompter.h"
#include "support/screenfitrow.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace ManagerScreenFitTest {

namespace {

using HalcyraTest::entryOf;
using HalcyraTest::menuOf;

// What the demo amplifier and a window need to appear; an idle machine needs
// well under a second, a loaded two-core machine several.
constexpr int ManagerScreenFitBudgetMs = 60000;

// The device type of the demo amplifier that demo mode adds.
constexpr int DemoAmpType = 176;

// The shown window of the class among the manager window's children, once
// there is one.
template <typename Window> Window *shownChild(QWidget *parent)
{
    Window *found = nullptr;
    // A time-out leaves found null, which the caller checks.
    (void)HalcyraTest::waitUntil(
        [&] {
            for (Window *window : parent->findChildren<Window *>()) {
                if (window->isVisible())
                    found = window;
            }
            return found != nullptr;
        },
        ManagerScreenFitBudgetMs);
    return found;
}

} // namespace

// The manager window and every window and dialog it opens fit a laptop
// screen of 1366 x 768 at 125 % with their buttons on the screen (and a full
// HD screen at 100 %): each is opened as the user opens it, from the device
// row's menu or the window's menus, for the demo amplifier of a developer's
// manager (or, where opening needs more than a demo device, built with the
// manager's own services).
class TestManagerScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useEmptyTestSettings(QStringLiteral("TestManagerScreenFit"));
        QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
    }

    void windowsFitTheScreen_data()
    {
        HalcyraTest::addWindowScreenRows(
            {"manager window", "device info", "model info", "vendor data", "vendor id", "set PIN", "monitoring",
             "user presets", "device doctor", "encoder simulation", "firmware update", "batch firmware update",
             "batch firmware upload", "removable drive firmware update", "device logger", "application log",
             "software update", "speaker definitions", "DSP definitions"});
    }

    void windowsFitTheScreen()
    {
        QFETCH(QString, window);
        const HalcyraTest::ScreenFitRow row;
        RecordingPrompterGuard prompter;
        // A delivered firmware for the firmware entries.
        QTemporaryDir firmware;
        QFile file(QDir(firmware.path()).filePath(QStringLiteral("fw-01-200-v1.3.0.0.sfwu")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(")QOJ)FWU firmware") > 0);
        file.close();
        ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
        services.firmwareFolder = firmware.path();
        services.developer = true;
        services.demo = true;
        // The definition managers come with the scenario state.
        QTemporaryDir data;
        const bool definitions = window.endsWith(QLatin1String("definitions"));
        if (definitions) {
            services.dataFolder = data.path();
            services.openScenarioState = true;
        }
        ZorManagerWindow manager(services);
        struct Quit
        {
            ZorManagerWindow *manager;
            ~Quit() { manager->deviceManager()->onAboutToQuit(); }
        } quit{&manager};
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manager));
        DeviceOverviewModel *overview = manager.deviceOverviewModel();
        // The demo amplifier's row. The demo projects that another test of
        // this folder lays beside the executable while it runs become demo
        // devices too: their rows do not matter here.
        Pxa::Device *amp = nullptr;
        const auto findAmp = [&] {
            for (int r = 0; r < overview->rowCount() && !amp; ++r) {
                Pxa::Device *device = overview->deviceAt(r);
                if (device && device->deviceTypeId() == DemoAmpType)
                    amp = device;
            }
            return amp != nullptr;
        };
        QVERIFY(HalcyraTest::waitUntil(findAmp, ManagerScreenFitBudgetMs));
        const QString name = window.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
        const auto fromDeviceMenu = [&](ManagerDeviceEntry::ActionIndex which) {
            QAction *action = overview->actionOf(amp, which);
            QVERIFY2(action && action->isVisible(), qPrintable(window));
            QVERIFY(HalcyraTest::waitUntil([action] { return action->isEnabled(); }, ManagerScreenFitBudgetMs));
            action->trigger();
        };
        // The dialogs that the device menu runs modally: checked while they run.
        const auto modalFromDeviceMenu = [&](ManagerDeviceEntry::ActionIndex which, const char *className) {
            bool checked = false;
            QTimer::singleShot(0, &manager, [&] {
                QWidget *modal = nullptr;
                // A time-out leaves modal null, which the check below fails on.
                (void)HalcyraTest::waitUntil([&] { return (modal = QApplication::activeModalWidget()) != nullptr; },
                                             ManagerScreenFitBudgetMs);
                checked = true;
                QVERIFY(modal && modal->inherits(className));
                QVERIFY(QTest::qWaitForWindowExposed(modal));
                row.verifyOnScreen(modal, name, HalcyraTest::Texts::LabelsAndTableTitles);
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            });
            fromDeviceMenu(which);
            QVERIFY(HalcyraTest::waitUntil([&checked] { return checked; }, ManagerScreenFitBudgetMs));
            // Closed when the check failed too.
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        };
        QWidget *shown = nullptr;
        if (window == "manager window") {
            shown = &manager;
        } else if (window == "device info") {
            modalFromDeviceMenu(ManagerDeviceEntry::DeviceInfo, "DeviceInfoDialog");
            return;
        } else if (window == "model info") {
            modalFromDeviceMenu(ManagerDeviceEntry::EditModelInfo, "ModelInfoDialog");
            return;
        } else if (window == "vendor data") {
            modalFromDeviceMenu(ManagerDeviceEntry::SendVendorData, "VendorDataDialog");
            return;
        } else if (window == "vendor id") {
            modalFromDeviceMenu(ManagerDeviceEntry::ChangeVendorId, "VendorIdDialog");
            return;
        } else if (window == "set PIN") {
            modalFromDeviceMenu(ManagerDeviceEntry::SetPin, "Ovu::SetPasswordDialog");
            return;
        } else if (window == "monitoring") {
            // The device row's meter opens it.
            manager.deviceActions()->openMonitoring(amp);
            shown = manager.deviceActions()->monitoringWindows()->window(amp);
        } else if (window == "user presets") {
            fromDeviceMenu(ManagerDeviceEntry::ManageUserPresets);
            shown = shownChild<UserPresetManagerWindow>(&manager);
        } else if (window == "device doctor") {
            // The manager runs it modally; here it is shown as it is built there.
            auto *doctor = new DeviceDoctorDialog(amp, manager.firmwareRepository(), &manager);
            doctor->setAttribute(Qt::WA_DeleteOnClose);
            doctor->show();
            shown = doctor;
        } else if (window == "encoder simulation") {
            Pxl::MockDeviceBuilder builder(m_registry.get());
            builder.setDeviceTypeId(273);
            m_bsa = builder.build();
            auto *bsa = qobject_cast<Pxl::BsaMockDevice *>(m_bsa.get());
            QVERIFY(bsa);
            auto *dialog = new EncoderSimulationDialog(bsa, &manager);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            shown = dialog;
        } else if (window == "firmware update") {
            m_uploader = std::make_unique<Pxa::FirmwareUploader>(QStringLiteral("tftp_tmp"),
                                                                 manager.firmwareRepository());
            m_uploader->identifyFile(file.fileName());
            auto *dialog = new FirmwareUpdateDialog(m_uploader.get(), amp, &manager);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            shown = dialog;
        } else if (window == "batch firmware update" || window == "batch firmware upload") {
            prompter->fileAnswer = file.fileName();
            // The helper runs its dialogs modally: the check runs while it is shown.
            bool checked = false;
            manager.firmwareUpdateHelper()->setDialogRunner([&](QDialog *dialog) {
                dialog->show();
                if (QTest::qWaitForWindowExposed(dialog))
                    row.verifyOnScreen(dialog, name, HalcyraTest::Texts::LabelsAndTableTitles);
                checked = true;
                return int(QDialog::Rejected);
            });
            QAction *entry = entryOf(menuOf(&manager, QStringLiteral("&Devices")),
                                     window == "batch firmware update"
                                         ? QStringLiteral("Update Firmware on Multiple Devices...")
                                         : QStringLiteral("Upload Custom Firmware on Multiple Devices..."));
            QVERIFY(entry);
            entry->trigger();
            QVERIFY(checked);
            return;
        } else if (window == "removable drive firmware update") {
            auto *dialog = new SerialDriveFwuDialog(&manager);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            shown = dialog;
        } else if (window == "device logger") {
            QAction *entry = entryOf(menuOf(&manager, QStringLiteral("&Devices")), QStringLiteral("Open Device Logger"));
            QVERIFY(entry);
            entry->trigger();
            shown = manager.deviceLoggingWindow();
        } else if (window == "application log") {
            QMenu *help = menuOf(&manager, QStringLiteral("&Help"));
            QAction *support = entryOf(help, QStringLiteral("Technical Support"));
            QVERIFY(support && support->menu());
            QAction *entry = entryOf(support->menu(), QStringLiteral("View application log"));
            QVERIFY(entry);
            entry->trigger();
            shown = manager.logFileView();
        } else if (definitions) {
            // File > "Manage Speaker Definitions...", and the entry that would
            // open the DSP definitions (made, but hidden from the menu).
            const QString entry = window == "speaker definitions" ? QStringLiteral("manageSpeakerDefinitionsAction")
                                                                  : QStringLiteral("manageDspDefinitionsAction");
            auto *action = manager.findChild<QAction *>(entry);
            QVERIFY2(action, qPrintable(entry));
            action->trigger();
            if (window == "speaker definitions")
                shown = manager.dsdManagerWindow();
            else
                shown = manager.dddManagerWindow();
        } else if (window == "software update") {
            // Shown when the update check finds a newer version.
            shown = manager.updateNotificationDialog();
            QVERIFY(shown);
            shown->show();
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(shown, qPrintable(window));
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        if (window == "monitoring" && row.scale() == 1.0) {
            // Where the screen has the room, the meters show whole.
            LabelFit::settle(shown);
            auto *meters = shown->findChild<QScrollArea *>(QStringLiteral("metersScrollArea"));
            QVERIFY(meters);
            QCOMPARE(meters->verticalScrollBar()->maximum(), 0);
        }
        row.verifyOnScreen(shown, name, HalcyraTest::Texts::LabelsAndTableTitles);
        if (definitions) {
            // The table's column titles show whole at each scale.
            const QStringList cut = LabelFit::cutTexts(shown);
            VERIFY_NOTHING_CUT(cut);
        }
        if (shown != &manager)
            shown->close();
    }

    void cleanup()
    {
        m_uploader.reset();
        m_bsa.reset();
    }

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<Pxa::MockDevice> m_bsa;
    std::unique_ptr<Pxa::FirmwareUploader> m_uploader;
};

} // namespace ManagerScreenFitTest

using ManagerScreenFitTest::TestManagerScreenFit;

HALCYRA_WIDGET_TEST_MAIN(TestManagerScreenFit)
#include "tst_managerscreenfit.moc"
