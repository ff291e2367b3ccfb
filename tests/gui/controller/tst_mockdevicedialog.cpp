/*
 * Drives the mock device dialog as a user would, finding its widgets by object name and clicking
 * or typing into them, then checks what comes out at the other end: the rows of its list model,
 * the signals of the device manager and the data of the built devices. Tests with a manager
 * release it before the dialog goes out of scope, because the devices it was handed belong to the
 * dialog. The firmware test passes no manager and feeds the dialog from a repository folder
 * instead.
 */
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "controller/demodevices/mockdevicedialog.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/identity/devicedata.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/demodevices/mockdevicelistmodel.h"
#include "support/developerpresets.h"
#include "support/firmwarefiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace MockDeviceDialogTest {

using TarnixCon::MockDeviceDialog;

// QtTest runs the private slots as tests: initTestCase() once before the others, and a slot with a
// _data twin once per row of that twin.
class TestMockDeviceDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buildsDevicesThatTheManagerFinds();
    void nameDecidesTheBuildButton_data();
    void nameDecidesTheBuildButton();
    void firmwareVersionComesFromTheRepository();
    void toggleOnlineState();

private:
    // Filled once in initTestCase() and kept for the whole run, since managers, dialogs and
    // builders are handed a plain pointer to its registry.
    std::unique_ptr<DeveloperPresets> m_presets;
};

namespace {

template<typename T>
T *child(QWidget *dialog, const char *name)
{
    // The search covers nested children too and gives null when name or type does not match, so a
    // renamed widget shows up as a null pointer at the caller.
    return dialog->findChild<T *>(QLatin1String(name));
}

// The device manager of a test: loopback, no polling, so that only the
// devices the dialog hands over are known.
std::unique_ptr<Pxl::DeviceManager> quietManager(Pxl::DCRUniversal *registry)
{
    return std::make_unique<Pxl::DeviceManager>(registry, QHostAddress::LocalHost, nullptr, quint16(1));
}

} // namespace

void TestMockDeviceDialog::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestMockDeviceDialog::buildsDevicesThatTheManagerFinds()
{
    Pxl::FirmwareRepositoryUniversal repository{QString(), QString()};
    std::unique_ptr<Pxl::DeviceManager> manager = quietManager(&m_presets->registry());
    MockDeviceDialog withManager(&m_presets->registry(), manager.get(), &repository);
    // The spy has to exist before the clicks, because it records nothing that was emitted earlier.
    QSignalSpy found(manager.get(), &Pxl::DeviceManager::deviceFound);

    QCOMPARE(withManager.windowTitle(), QStringLiteral("Virtual Device Manager"));
    auto *name = child<QLineEdit>(&withManager, "nameEdit");
    auto *build = child<QPushButton>(&withManager, "buildButton");
    // QVERIFY leaves the test on failure, so the pointers below are not dereferenced when a widget
    // is missing.
    QVERIFY(name && build && child<QListView>(&withManager, "deviceListView")
            && child<QPushButton>(&withManager, "toggleOnlineButton"));
    QCOMPARE(name->text(), QStringLiteral("My Tarnix"));
    QVERIFY(build->isEnabled());
    QVERIFY(build->isDefault());

    withManager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&withManager));
    QTest::mouseClick(build, Qt::LeftButton);
    QTest::mouseClick(build, Qt::LeftButton);

    // Two devices of the same name: two rows and two devices in the manager.
    Pxl::MockDeviceListModel *list = withManager.deviceListModel();
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(found.count(), 2);
    Pxa::MockDevice *first = list->deviceAt(0);
    Pxa::MockDevice *second = list->deviceAt(1);
    QVERIFY(first != second);
    // Each recorded emission is a list of its arguments: at(0).at(0) is the first argument of the
    // first signal. Comparing the pointers ties the order of the signals to the order of the rows.
    QCOMPARE(found.at(0).at(0).value<Pxa::Device *>(), first);
    QCOMPARE(found.at(1).at(0).value<Pxa::Device *>(), second);
    QCOMPARE(int(first->deviceData().deviceTypeId()), 176);
    QCOMPARE(int(first->deviceData().vendorId()), 4);
    QCOMPARE(first->deviceData().name(), QStringLiteral("My Tarnix"));
    QVERIFY(manager->syncManager(first));
    QVERIFY(manager->syncManager(second));
    // The row text is compared with displayName(), not with the bare name, which both devices
    // share.
    QCOMPARE(list->index(1).data().toString(), second->displayName());

    // Another name for the next device.
    name->selectAll();
    // The typed text replaces the selection made above; without it the keys would be added to "My
    // Tarnix".
    QTest::keyClicks(name, QStringLiteral("Stage Left"));
    QTest::mouseClick(build, Qt::LeftButton);
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->deviceAt(2)->deviceData().name(), QStringLiteral("Stage Left"));
    SAVE_SCREENSHOT(&withManager, QStringLiteral("controller_virtual_device_manager"));

    // The device manager goes first here: the dialog owns the devices.
    manager.reset();
}

// Each row holds a name to type and whether the build button accepts it. An empty name and one
// ending in a space are refused, while a space inside the name is fine.
void TestMockDeviceDialog::nameDecidesTheBuildButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plain") << QStringLiteral("Amp 1") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("trailing space") << QStringLiteral("Amp ") << false;
    QTest::newRow("31 characters") << QString(31, QLatin1Char('a')) << true;
}

// Types the name key by key, checks the button, then presses Return in the field. Return reaches
// the build button because it is the dialog's default button, so a disabled button must leave the
// list empty.
void TestMockDeviceDialog::nameDecidesTheBuildButton()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    Pxl::FirmwareRepositoryUniversal repository{QString(), QString()};
    std::unique_ptr<Pxl::DeviceManager> manager = quietManager(&m_presets->registry());
    MockDeviceDialog dialog(&m_presets->registry(), manager.get(), &repository);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *edit = child<QLineEdit>(&dialog, "nameEdit");
    auto *build = child<QPushButton>(&dialog, "buildButton");
    edit->setFocus();
    // The field starts out with "My Tarnix", which would otherwise precede the typed name.
    edit->clear();
    QTest::keyClicks(edit, name);
    // Checked before the button, so that a field that drops or cuts typed characters fails here
    // and not as a puzzling button state.
    QCOMPARE(edit->text(), name);
    QCOMPARE(build->isEnabled(), enabled);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(dialog.deviceListModel()->rowCount(), enabled ? 1 : 0);
    if (enabled)
        QCOMPARE(dialog.deviceListModel()->deviceAt(0)->deviceData().name(), name);
    // Locals are destroyed in reverse order, which would take the dialog and its devices away
    // before the manager. The explicit reset turns that around.
    manager.reset();
}

// Writes a firmware file whose name carries the repository's own key for the device, then expects
// a device built by the dialog to report the version in that file name.
void TestMockDeviceDialog::firmwareVersionComesFromTheRepository()
{
    // The repository's firmware key of a type-176 device of vendor 4.
    Pxl::MockDeviceBuilder probe(&m_presets->registry());
    probe.setDeviceTypeId(176);
    probe.setVendorId(4);
    const auto key = Pxl::FirmwareRepositoryUniversal::firmwareKey(probe.deviceData());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The vendor key is written as two hex digits padded with zero, so a key of 4 would read 0x04.
    const QString file = QStringLiteral("amp-0x%1-%2-v1.2.3.4.sfwu")
                             .arg(int(key.vendorKey), 2, 16, QLatin1Char('0'))
                             .arg(key.modelKey);
    QVERIFY(!FirmwareFiles::write(folder.path(), file, FirmwareFiles::fwu(")QAT", "fw")).isEmpty());

    Pxl::FirmwareRepositoryUniversal repository(folder.path(), QString());
    // The repository is asked directly first; if this fails, the file name or folder is at fault
    // and not the dialog.
    QCOMPARE(repository.availableVersion(probe.deviceData()), Pxa::FirmwareVersionNumber(1, 2, 3, 4));
    // Without a manager the dialog still has to build devices and list them.
    MockDeviceDialog dialog(&m_presets->registry(), nullptr, &repository);
    QTest::mouseClick(child<QPushButton>(&dialog, "buildButton"), Qt::LeftButton);
    QCOMPARE(dialog.deviceListModel()->deviceAt(0)->deviceData().firmwareVersion(),
             Pxa::FirmwareVersionNumber(1, 2, 3, 4));

    // No firmware known: the repository's "unknown" answer is taken as it is.
    Pxl::FirmwareRepositoryUniversal empty{QString(), QString()};
    MockDeviceDialog none(&m_presets->registry(), nullptr, &empty);
    QTest::mouseClick(child<QPushButton>(&none, "buildButton"), Qt::LeftButton);
    QCOMPARE(none.deviceListModel()->deviceAt(0)->deviceData().firmwareVersion().toUInt32(), 0xFFFFFFFFu);
}

void TestMockDeviceDialog::toggleOnlineState()
{
    Pxl::FirmwareRepositoryUniversal repository{QString(), QString()};
    std::unique_ptr<Pxl::DeviceManager> manager = quietManager(&m_presets->registry());
    MockDeviceDialog dialog(&m_presets->registry(), manager.get(), &repository);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *build = child<QPushButton>(&dialog, "buildButton");
    auto *toggle = child<QPushButton>(&dialog, "toggleOnlineButton");
    auto *view = child<QListView>(&dialog, "deviceListView");
    QTest::mouseClick(build, Qt::LeftButton);
    QTest::mouseClick(build, Qt::LeftButton);
    Pxa::MockDevice *first = dialog.deviceListModel()->deviceAt(0);
    Pxa::MockDevice *second = dialog.deviceListModel()->deviceAt(1);
    QVERIFY(first->isOnline() && second->isOnline());

    // Nothing selected: nothing changes.
    QTest::ignoreMessage(QtWarningMsg, "What shall I toggle? No device selected.");
    // ignoreMessage() also fails the test if the announced warning never comes, which proves that
    // the click reached the dialog.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(first->isOnline() && second->isOnline());

    // Both spies start after the two builds, so the counts below cover the toggling alone.
    QSignalSpy found(manager.get(), &Pxl::DeviceManager::deviceFound);
    QSignalSpy firstChanged(first, &Pxa::Device::onlineStateChanged);
    // visualRect() gives viewport coordinates, and an item view takes its mouse clicks on the
    // viewport, not on the view itself.
    const QRect row = view->visualRect(dialog.deviceListModel()->index(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!first->isOnline());
    QVERIFY(second->isOnline());
    QCOMPARE(firstChanged.count(), 1);
    // Going offline is reported by the device's own signal; the manager announces no new device.
    QCOMPARE(found.count(), 0);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("controller_virtual_device_manager_offline"));

    // Back online: the manager is handed the device again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(first->isOnline());
    // The row is not clicked again before the second toggle, so this also relies on the selection
    // surviving the state change.
    QCOMPARE(firstChanged.count(), 2);
    QCOMPARE(found.count(), 1);
    QCOMPARE(found.first().first().value<Pxa::Device *>(), first);
    manager.reset();
}

} // namespace MockDeviceDialogTest

using MockDeviceDialogTest::TestMockDeviceDialog;

// The test class is declared in a source file, so its moc output has to be included at the end.
HALCYRA_WIDGET_TEST_MAIN(TestMockDeviceDialog)
#include "tst_mockdevicedialog.moc"
