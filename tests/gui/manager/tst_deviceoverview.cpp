/*
 * Tests the table model that lists the devices of a DeviceManager, first on its own and then
 * inside a shown table view. A test adds mock devices with addDevice(), which hands them to the
 * manager, and checks the rows, roles, flags, QActions and signals that the model derives from
 * them. init() gives each test function, and each data row of a data-driven one, a fresh manager
 * and an empty model, while the registry is built once and shared. The last two tests attach a
 * view and a delegate, so they need a window that really gets painted and an event loop that runs.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

#include "common/style/applicationiconprovider.h"
#include "common/styleparams/globalstyleparams.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/devicemanagertableview.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/overview/zordeviceoverviewdelegate.h"
#include "common/indicators/actionpushbutton.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using namespace Pxl;

namespace {

struct DeviceSpec
{
    quint16 type;
    quint8 fw[4];
    quint8 vendor;
};

} // namespace

// Test data columns travel through the meta-type system. The shown, hidden and disabled columns
// hold lists of action ids of this type.
Q_DECLARE_METATYPE(QList<int>)

class TestDeviceOverview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsFollowDevicesComingAndGoing();
    void headersAndCellKinds_data();
    void headersAndCellKinds();
    void offlineDeviceKeepsTextsButDisablesCells();
    void actionsFollowDeviceState_data();
    void actionsFollowDeviceState();
    void designerProjectUploadFollowsProjectType_data();
    void designerProjectUploadFollowsProjectType();
    void menuActionsEmitTheirSignals();
    void deviceNamesAreEscapedInRichText();
    void shownTableCarriesTheRowControls();
    void movingTheCurrentCellClosesTheValueList();

private:
    // The returned pointer does not own the device: m_devices does, until cleanup(). fw needs at
    // least four elements, since it is read by index without a check.
    Pxa::MockDevice *addDevice(quint16 type, const QVector<int> &fw = {1, 0, 4, 0}, quint8 vendor = 1,
                               const QString &name = QString());

    // Built once in initTestCase() and left alone by cleanup(). Managers, models and device
    // builders all get a raw pointer to it.
    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<DeviceManager> m_manager;
    std::unique_ptr<DeviceOverviewModel> m_model;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
};

void TestDeviceOverview::initTestCase()
{
    // Signal spies store arguments as QVariant, so the pointer types in the spied signals are
    // registered before a test creates a spy.
    registerMetaTypes();
    qRegisterMetaType<Pxa::Device *>();
    qRegisterMetaType<const ManagerDeviceEntry *>();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDeviceOverview::init()
{
    // A device port that nothing listens on: the manager sends nothing here,
    // its demo devices need no link.
    QUdpSocket probe;
    // Binding to port 0 makes the system pick a free port, which localPort() then reports, so no
    // fixed number can clash with another program. If the bind fails, QVERIFY leaves init() with
    // m_manager still null.
    QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_manager = std::make_unique<DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, probe.localPort());
    // The model takes the manager as a raw pointer, so the manager has to be created first.
    m_model = std::make_unique<DeviceOverviewModel>(m_manager.get(), m_registry.get(), nullptr, nullptr);
}

void TestDeviceOverview::cleanup()
{
    // Teardown runs against the direction of the raw pointers: the model was given the manager,
    // and the manager was given the devices. Clearing m_devices earlier would leave the manager
    // with dangling pointers.
    m_model.reset();
    // The manager is null here if init() stopped before creating it.
    if (m_manager)
        m_manager->onAboutToQuit();
    m_manager.reset();
    m_devices.clear();
}

Pxa::MockDevice *TestDeviceOverview::addDevice(quint16 type, const QVector<int> &fw, quint8 vendor,
                                               const QString &name)
{
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(type);
    builder.setFirmwareVersion(quint8(fw[0]), quint8(fw[1]), quint8(fw[2]), quint8(fw[3]));
    builder.setVendorId(vendor);
    // An empty name leaves the builder's own default in place.
    if (!name.isEmpty())
        builder.setName(name);
    // When the vector grows it moves the unique_ptrs, not the devices, so pointers returned by
    // earlier calls stay valid.
    m_devices.push_back(builder.build());
    Pxa::MockDevice *device = m_devices.back().get();
    // The row appears during this call: tests read rowCount() and index() straight afterwards
    // without running the event loop.
    m_manager->addDevice(device);
    return device;
}

void TestDeviceOverview::rowsFollowDevicesComingAndGoing()
{
    // Checks the model's consistency whenever it signals a change during this test, and reports a
    // violation as a test failure.
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy online(m_model.get(), &DeviceOverviewModel::deviceOnlineStateChanged);
    Pxa::MockDevice *amp2 = addDevice(176, {0, 104, 3, 10});
    Pxa::MockDevice *zor = addDevice(128);
    // Type 64 has no sync manager: it is listed all the same.
    Pxa::MockDevice *other = addDevice(64);
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_model->rowOf(amp2), 0);
    QCOMPARE(m_model->rowOf(zor), 1);
    QCOMPARE(m_model->deviceAt(2), other);
    // One signal per added device. The running total below is 3 after adding, 5 after going
    // offline and back, and 6 after adding zor a second time.
    QCOMPARE(online.count(), 3);

    // Offline and back: the row stays where it is.
    zor->setOnline(false);
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_model->index(1, 2).data().toString(), QStringLiteral("Offline"));
    zor->setOnline(true);
    QCOMPARE(m_model->index(1, 2).data().toString(), QStringLiteral("Virtual"));
    QCOMPARE(online.count(), 5);

    // Found again: refreshed in place, and still reported.
    m_manager->addDevice(zor);
    // Adding a pointer that is already listed must not create a second row.
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(online.count(), 6);
    QCOMPARE(online.last().first().value<Pxa::Device *>(), static_cast<Pxa::Device *>(zor));

    // A burst of changes of two rows is announced once per row, covering the
    // cells that changed, with the data current at once.
    QTest::qWait(100); // what the lines above changed is announced
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    // Fifteen calls in total, after which zor is online and amp2 is offline.
    for (int i = 0; i < 5; ++i) {
        zor->setOnline(false);
        amp2->setOnline(false);
        zor->setOnline(true);
    }
    QCOMPARE(m_model->index(0, 2).data().toString(), QStringLiteral("Offline"));
    // data() already returns the new state, but dataChanged is held back until the event loop
    // runs, and nothing since the loop has run it.
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), 2);
    // QTRY_COMPARE stops as soon as the count reaches 2. The extra wait would catch a third, late
    // signal.
    QTest::qWait(100);
    QCOMPARE(changed.count(), 2);
    // The set makes the check independent of the order of the signals, and shows that they concern
    // different rows: two signals for row 0 would leave just {0}.
    QSet<int> rows;
    for (const QList<QVariant> &c : changed) {
        const QModelIndex from = c.at(0).toModelIndex();
        const QModelIndex to = c.at(1).toModelIndex();
        QCOMPARE(from.row(), to.row());
        // Each signal has to span the full row, from column 0 to the last one, although only the
        // online state was changed.
        QCOMPARE(from.column(), 0);
        QCOMPARE(to.column(), m_model->columnCount() - 1);
        rows.insert(from.row());
    }
    QCOMPARE(rows, (QSet<int>{0, 1}));
}

void TestDeviceOverview::headersAndCellKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("inputKind");
    QTest::newRow("zor amplifier: input list") << 128 << "valuelist";
    QTest::newRow("dsp amplifier: input button") << 176 << "button";
    QTest::newRow("beam steering: input button") << 273 << "button";
}

// Only the kind of the Input cell varies with the device type; the headers and the other kinds are
// expected to be the same for each data row.
void TestDeviceOverview::headersAndCellKinds()
{
    QFETCH(int, type);
    QFETCH(QString, inputKind);
    const QStringList headers{"Name", "Type", "Connection", "Current Preset", "Input", "Controller", "Menu"};
    QCOMPARE(m_model->columnCount(), headers.size());
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(m_model->headerData(c, Qt::Horizontal).toString(), headers.at(c));

    Pxa::MockDevice *device = addDevice(quint16(type), {1, 0, 4, 0}, 1, QStringLiteral("Stage Left"));
    // Same order as the headers, so inputKind stands at index 4, the Input column.
    const QStringList kinds{"warning", "", "connection", "valuelist", inputKind, "button", "menu"};
    for (int c = 0; c < kinds.size(); ++c)
        QCOMPARE(m_model->index(0, c).data(DeviceOverviewModel::CellKindRole).toString(), kinds.at(c));
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("Stage Left"));
    QCOMPARE(m_model->index(0, 2).data().toString(), QStringLiteral("Virtual"));
    QVERIFY(!m_model->index(0, 1).data().toString().isEmpty());
    QCOMPARE(m_model->index(0, 0).data(DeviceOverviewModel::ConnectionInfoRole).value<Pxa::ConnectionInfo>().isIp(),
             false);
    QCOMPARE(m_model->index(0, 0).data(DeviceOverviewModel::BusyRole).toBool(), false);

    // The menu: 25 actions in their fixed order, the Reset submenu in its place.
    const auto menu = m_model->index(0, 6).data(DeviceOverviewModel::ChoicesRole).value<QList<QAction *>>();
    // Separators count as entries. QCOMPARE returns on a mismatch, so the fixed positions up to 24
    // below cannot run past the end of the list.
    QCOMPARE(menu.size(), 25);
    QCOMPARE(menu.at(0)->text(), QStringLiteral("Device/Network Settings..."));
    QVERIFY(menu.at(7)->isSeparator());
    QVERIFY(menu.at(15)->isSeparator());
    QCOMPARE(menu.at(20)->text(), QStringLiteral("Reset"));
    QStringList resetTexts;
    for (QAction *a : menu.at(20)->menu()->actions())
        resetTexts << a->text();
    QCOMPARE(resetTexts, (QStringList{"Reset Audio State", "Erase All Custom Controllers", "Reset Flash", "Erase Flash",
                                      "Reset Device to Generic"}));
    QCOMPARE(menu.at(24)->text(), QStringLiteral("Edit Model Info..."));
    // The button cell must hand out the same QAction object that actionOf() returns, not a copy
    // with the same text.
    QCOMPARE(m_model->index(0, 5).data(DeviceOverviewModel::ChoicesRole).value<QObject *>(),
             m_model->actionOf(device, ManagerDeviceEntry::Controller));
}

void TestDeviceOverview::offlineDeviceKeepsTextsButDisablesCells()
{
    Pxa::MockDevice *device = addDevice(128, {1, 0, 4, 0}, 1, QStringLiteral("Sub 1"));
    // Checked while online, so that the missing flags further down can only come from going
    // offline.
    QVERIFY(m_model->flags(m_model->index(0, 6)) & Qt::ItemIsEnabled);
    QVERIFY(m_model->flags(m_model->index(0, 0)) & Qt::ItemIsDropEnabled);
    device->setOnline(false);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        QVERIFY2(!(m_model->flags(m_model->index(0, c)) & Qt::ItemIsEnabled), qPrintable(QString::number(c)));
        QVERIFY(!(m_model->flags(m_model->index(0, c)) & Qt::ItemIsDropEnabled));
    }
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("Sub 1"));
    // The editable flag stays. Qt's item views open an editor only on a cell that is both editable
    // and enabled, so losing the enabled flag is enough to block editing.
    QVERIFY(m_model->flags(m_model->index(0, 3)) & Qt::ItemIsEditable);
    // Going offline affects actions in two ways: EraseFlash is checked for being disabled,
    // SendVendorData for being hidden.
    QVERIFY(!m_model->actionOf(device, ManagerDeviceEntry::EraseFlash)->isEnabled());
    QVERIFY(!m_model->actionOf(device, ManagerDeviceEntry::SendVendorData)->isVisible());
}

// Each row lists only the actions that matter for its case; an action missing from all three lists
// is not checked. The ids are ManagerDeviceEntry enumerators stored as int.
void TestDeviceOverview::actionsFollowDeviceState_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<int>>("firmware");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QList<int>>("disabled");

    using E = ManagerDeviceEntry;
    // UploadDesignerProject is in both the shown and the disabled list: it stays visible but
    // cannot be used, and its text gives the reason.
    QTest::newRow("unknown firmware")
        << 176 << QVector<int>{0, 0, 0, 0} << QList<int>{E::UploadDesignerProject, E::ForceResync}
        << QList<int>{E::UpdateFirmware, E::UploadCustomFirmware, E::UpdatePresetLib, E::UploadDdd, E::Controller,
                      E::ResetFlash, E::ResetAudioState, E::EraseCustomControllers, E::ManageUserPresets, E::Monitor,
                      E::ReturnToEncoderSetting, E::RestoreConsistency}
        << QList<int>{E::UploadDesignerProject, E::Reboot};
    QTest::newRow("no pin below 0.104.3.10")
        << 176 << QVector<int>{0, 104, 3, 9} << QList<int>{E::Identify, E::ResetAudioState}
        << QList<int>{E::SetPin, E::RemovePin, E::LockScreen, E::EncoderSimulation} << QList<int>{};
    QTest::newRow("pin from 0.104.3.10")
        << 176 << QVector<int>{0, 104, 3, 10} << QList<int>{E::SetPin, E::LockScreen}
        << QList<int>{E::RemovePin} << QList<int>{E::SwitchToFirmwareUpload};
    QTest::newRow("zor amplifier")
        << 128 << QVector<int>{1, 0, 4, 0} << QList<int>{E::ResetToGeneric, E::EraseFlash}
        << QList<int>{E::Identify, E::SetPin, E::ResetFlash, E::Reboot} << QList<int>{};
    QTest::newRow("beam steering simulation")
        << 273 << QVector<int>{1, 0, 4, 0} << QList<int>{E::EncoderSimulation, E::Identify, E::Monitor, E::ResetFlash}
        << QList<int>{E::ResetToGeneric} << QList<int>{};
}

void TestDeviceOverview::actionsFollowDeviceState()
{
    QFETCH(int, type);
    QFETCH(QVector<int>, firmware);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, hidden);
    QFETCH(QList<int>, disabled);
    Pxa::MockDevice *device = addDevice(quint16(type), firmware);
    // On failure the message is the numeric id of the action, which is its enumerator value.
    for (int i : shown)
        QVERIFY2(m_model->actionOf(device, i)->isVisible(), qPrintable(QString::number(i)));
    for (int i : hidden)
        QVERIFY2(!m_model->actionOf(device, i)->isVisible(), qPrintable(QString::number(i)));
    for (int i : disabled)
        QVERIFY2(!m_model->actionOf(device, i)->isEnabled(), qPrintable(QString::number(i)));
    // The role and the action must agree in every data row, whichever value they have.
    QCOMPARE(m_model->index(0, 0).data(DeviceOverviewModel::CustomFirmwareUploadVisibleRole).toBool(),
             m_model->actionOf(device, ManagerDeviceEntry::UploadCustomFirmware)->isVisible());
    if (firmware == QVector<int>{0, 0, 0, 0}) {
        QCOMPARE(m_model->actionOf(device, ManagerDeviceEntry::UploadDesignerProject)->text(),
                 QStringLiteral("Upload Project Blocked (HW incompatible)"));
        QCOMPARE(m_model->actionOf(device, ManagerDeviceEntry::UploadDesignerProject)->statusTip(),
                 QStringLiteral("Device hardware is incompatible with this software version."));
    }
    if (type == 176 && firmware.at(1) == 104 && firmware.at(3) == 10) {
        QCOMPARE(m_model->actionOf(device, ManagerDeviceEntry::SetPin)->text(), QStringLiteral("Set Device PIN..."));
        QCOMPARE(m_model->actionOf(device, ManagerDeviceEntry::LockScreen)->text(), QStringLiteral("Lock Device UI"));
    }
}

// Types need not be equal to be accepted: a 135 project fits a 128 device and a 129 project fits a
// 135 device, while 176 on 128 is blocked.
void TestDeviceOverview::designerProjectUploadFollowsProjectType_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("projectType");
    QTest::addColumn<QString>("text");
    QTest::newRow("same type") << 128 << 128 << "Upload Designer Project";
    QTest::newRow("135 project on a zor amplifier") << 128 << 135 << "Upload Designer Project";
    QTest::newRow("zor project on a 135 device") << 135 << 129 << "Upload Designer Project";
    QTest::newRow("other type") << 128 << 176 << "Upload Project Blocked (type incompatible)";
}

void TestDeviceOverview::designerProjectUploadFollowsProjectType()
{
    QFETCH(int, deviceType);
    QFETCH(int, projectType);
    QFETCH(QString, text);
    Pxa::MockDevice *device = addDevice(quint16(deviceType));
    // The type is set after the device was added, so the model has to update the actions of rows
    // that already exist.
    m_model->setProjectDeviceType(projectType);
    QAction *upload = m_model->actionOf(device, ManagerDeviceEntry::UploadDesignerProject);
    QCOMPARE(upload->text(), text);
    // The status tip is filled exactly when the upload is blocked.
    QCOMPARE(upload->statusTip().isEmpty(), text == QLatin1String("Upload Designer Project"));
}

void TestDeviceOverview::menuActionsEmitTheirSignals()
{
    // Type 273 shows both Identify and ResetFlash, which type 128 hides.
    Pxa::MockDevice *device = addDevice(273);
    const ManagerDeviceEntry *entry = m_model->entryAt(0);
    QSignalSpy identify(m_model.get(), &DeviceOverviewModel::sendIdentifyRequested);
    QSignalSpy erase(m_model.get(), &DeviceOverviewModel::eraseFlashRequested);
    QSignalSpy controller(m_model.get(), &DeviceOverviewModel::toggleControllerRequested);
    m_model->actionOf(device, ManagerDeviceEntry::Identify)->trigger();
    // ResetFlash and EraseFlash share the signal eraseFlashRequested and differ in its second
    // argument: true for ResetFlash, false for EraseFlash. The order of these two calls decides
    // which one is at(0) below.
    m_model->actionOf(device, ManagerDeviceEntry::ResetFlash)->trigger();
    m_model->actionOf(device, ManagerDeviceEntry::EraseFlash)->trigger();
    // Checking the action is enough to emit the signal, with the new checked state as its second
    // argument.
    m_model->actionOf(device, ManagerDeviceEntry::Controller)->setChecked(true);
    QCOMPARE(identify.count(), 1);
    QCOMPARE(identify.at(0).at(0).value<const ManagerDeviceEntry *>(), entry);
    QCOMPARE(erase.count(), 2);
    QCOMPARE(erase.at(0).at(1).toBool(), true);
    QCOMPARE(erase.at(1).at(1).toBool(), false);
    QCOMPARE(controller.count(), 1);
    QCOMPARE(controller.at(0).at(1).toBool(), true);
}

void TestDeviceOverview::deviceNamesAreEscapedInRichText()
{
    addDevice(128, {1, 0, 4, 0}, 1, QStringLiteral("<b>Amp</b>&1"));
    const QString tip = m_model->index(0, 0).data(Qt::ToolTipRole).toString();
    // The tooltip is HTML, so the name <b>Amp</b>&1 has to arrive with its angle brackets and
    // ampersand as entities, or it would be read as markup.
    QVERIFY2(tip.startsWith(QStringLiteral("<h3>&lt;b&gt;Amp&lt;/b&gt;&amp;1</h3>")), qPrintable(tip));
    // The display text is plain and must keep the name as it was given; escaping it too would show
    // the entities to the user.
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("<b>Amp</b>&1"));
}

void TestDeviceOverview::shownTableCarriesTheRowControls()
{
    // The view is local, so it is gone before cleanup() destroys the model it shows.
    DeviceManagerTableView view;
    view.setObjectName(QStringLiteral("deviceTableView"));
    view.setModel(m_model.get());
    // Passing the view is all the wiring done here; there is no setItemDelegate() call in the
    // test.
    new ZorDeviceOverviewDelegate(&view);
    Pxa::MockDevice *amp2 = addDevice(176, {0, 104, 3, 10}, 1, QStringLiteral("FOH Left"));
    addDevice(128, {1, 0, 4, 0}, 1, QStringLiteral("Monitor Amp"));
    Pxa::MockDevice *bsa = addDevice(273, {1, 0, 4, 0}, 1, QStringLiteral("Column 3"));
    view.resize(900, 200);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Buttons are made on the first paint and carry the row's actions.
    QTRY_VERIFY(view.indexWidget(m_model->index(2, 6)));
    auto *controller = qobject_cast<ActionPushButton *>(view.indexWidget(m_model->index(0, 5)));
    QVERIFY(controller);
    QCOMPARE(controller->action(), m_model->actionOf(amp2, ManagerDeviceEntry::Controller));
    auto *configure = qobject_cast<ActionPushButton *>(view.indexWidget(m_model->index(2, 4)));
    QVERIFY(configure);
    QCOMPARE(configure->action(), m_model->actionOf(bsa, ManagerDeviceEntry::ConfigureInput));
    auto *gear = qobject_cast<QPushButton *>(view.indexWidget(m_model->index(2, 6)));
    // The menu is checked together with the button because the next lines dereference both.
    QVERIFY(gear && gear->menu());
    QCOMPARE(gear->menu()->actions().size(), 25);
    QVERIFY(gear->menu()->actions().contains(m_model->actionOf(bsa, ManagerDeviceEntry::EncoderSimulation)));
    QVERIFY(gear->isEnabled());
    // The busy animation exists but shows only while the connection is busy.
    QWidget *busy = view.indexWidget(m_model->index(1, 2));
    QVERIFY(busy);
    QVERIFY(!busy->isVisible());
    SAVE_SCREENSHOT(&view, QStringLiteral("deviceoverview_three_devices"));

    // The user triggers an entry of the gear menu.
    QSignalSpy identify(m_model.get(), &DeviceOverviewModel::sendIdentifyRequested);
    // The menu holds the model's own actions, so triggering entry 1 in the view has to come out as
    // a signal of the model.
    gear->menu()->actions().at(1)->trigger();
    QCOMPARE(identify.count(), 1);

    // Offline: the row's buttons are disabled at the next paint.
    bsa->setOnline(false);
    QTRY_VERIFY(!gear->isEnabled());
    QTRY_VERIFY(!configure->isEnabled());
    // The button is updated in place: a change of state must not replace the widget in the cell.
    QCOMPARE(view.indexWidget(m_model->index(2, 6)), gear);
    SAVE_SCREENSHOT(&view, QStringLiteral("deviceoverview_one_offline"));
}

void TestDeviceOverview::movingTheCurrentCellClosesTheValueList()
{
    DeviceManagerTableView view;
    view.setModel(m_model.get());
    new ZorDeviceOverviewDelegate(&view);
    // For type 128 the Input cell is a value list, so editing it brings up a combo box rather than
    // a button.
    addDevice(128, {1, 0, 4, 0}, 1, QStringLiteral("Sub Amp"));
    const QModelIndex input = m_model->index(0, DeviceOverviewModel::InputColumn);
    const QStringList choices = input.data(DeviceOverviewModel::ChoicesRole).toStringList();
    // With an empty list, the comparison with the combo box count below would prove little.
    QVERIFY(!choices.isEmpty());
    view.resize(900, 120);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(input);
    view.edit(input);
    // The editor is expected to exist as soon as edit() returns, so there is no wait here.
    QComboBox *combo = view.findChild<QComboBox *>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), choices.size());
    // hidePopup() closes the drop-down list, not the combo box itself.
    combo->hidePopup();
    SAVE_SCREENSHOT(&view, QStringLiteral("deviceoverview_input_list_open"));
    // The view may delete the editor once it closes. The QPointer then becomes null, where the raw
    // pointer would dangle.
    const QPointer<QComboBox> guard(combo);
    view.setCurrentIndex(m_model->index(0, 0));
    // Either outcome counts as closed: the editor was deleted, or it still exists but is hidden.
    QTRY_VERIFY(!guard || !guard->isVisible());
}

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
HALCYRA_WIDGET_TEST_MAIN(TestDeviceOverview)
#include "tst_deviceoverview.moc"
