#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QImage>
#include <QUdpSocket>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/indicators/ledindicator.h"
#include "common/meters/levelmeter.h"
#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"
#include "common/views/userpresettableview.h"
#include "controller/cusconn/pcglassoverlay.h"
#include "controller/dashboard/emptypresetoverlay.h"
#include "controller/dashboard/tabmain.h"
#include "controller/meters/logicalchanneloutputmeterwidget.h"
#include "controller/outputgrid/outputmetergridwidget.h"
#include "controller/strip/logicalchannelcontrol.h"
#include "controller/finder/xoverpresetfinder.h"
#include "controller/inputsettings/inputsettingsdialog.h"
#include "controller/finder/xoverpresetfinderdevice.h"
#include "controller/toolbar/toolbar.h"
#include "controller/window/controllerwindow.h"
#include "controller/wizard/addchannelwizarddirect.h"
#include "manager/actions/managerdeviceactions.h"
#include "manager/demodevices/demodevicecontroller.h"
#include "manager/demodevices/encodersimulationdialog.h"
#include "common/plots/scalelevelmeter.h"
#include "manager/monitoring/devicemeterwidget.h"
#include "manager/monitoring/monitoringwindows.h"
#include "manager/monitoring/simplemonitoringwindow.h"
#include "manager/overview/devicemanagertableview.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/userpresets/userpresetmanagerwindow.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/link/linktiming.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/libraries/userpresetlistmodel.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/bsamockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/demodevices/zormockdevice.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/sync/syncmanagerbase.h"
#include "support/linktimingguard.h"
#include "support/labelfit.h"
#include "support/managerwindowrig.h"
#include "support/popupmenus.h"
#include "support/projectfiles.h"
#include "support/recordingprompter.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Index = Pxa::PresetInfoList::Index;
using Pxl::AbstractSyncManager;

namespace {

QStringList demoListedNames(const Pxa::PresetListSyncer *syncer)
{
    QStringList list;
    for (const auto &entry : syncer->presetList().entries())
        list << entry.name;
    return list;
}

// The name editor open in the view.
QLineEdit *demoOpenEditor(QAbstractItemView *view)
{
    for (QLineEdit *editor : view->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

QStringList demoComboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList demoListLabels(const QListView *list)
{
    QStringList labels;
    const QAbstractItemModel *model = list->model();
    for (int r = 0; model && r < model->rowCount(list->rootIndex()); ++r)
        labels << model->index(r, 0, list->rootIndex()).data(Pxl::XoverPresetListModel::LabelRole).toString();
    return labels;
}

QAction *helpEntry(QMainWindow *window, const QString &text)
{
    for (QAction *menu : window->menuBar()->actions()) {
        if (menu->text() != QStringLiteral("&Help") || !menu->menu())
            continue;
        for (QAction *entry : menu->menu()->actions())
            if (entry->text() == text)
                return entry;
    }
    return nullptr;
}

// The custom-controller files of the demo folder beside the program, removed again at the end.
class DemoFolder
{
public:
    DemoFolder() : m_path(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("demo-projects")))
    {
        m_created = QDir().mkpath(m_path) && DemoDeviceController::demoFolder() == m_path;
    }
    ~DemoFolder() { QDir(m_path).removeRecursively(); }
    bool isReady() const { return m_created; }
    QString filePath(const QString &name) const { return QDir(m_path).filePath(name); }

private:
    QString m_path;
    bool m_created = false;
};

// A custom controller with one gain control on each of the devices.
Pxa::CusConDefinition gainController(const QString &name, const QList<quint32> &devices)
{
    Pxa::CusConDefinition definition(name, QColor(Qt::blue));
    Pxa::CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    for (quint32 id : devices)
        gain.connections.append({id, Pxa::TIAddr{"device", "input", 0}});
    definition.addControl(gain);
    return definition;
}

QStringList storedControllers(const Pxa::MockDevice *device)
{
    QStringList names;
    if (const auto *amp = qobject_cast<const Pxl::Amp2MockDevice *>(device))
        for (const auto &entry : amp->cusCons().entries())
            names << entry.second.first.displayName();
    return names;
}

} // namespace

// Demo mode: the demo-device controller on its own, the manager window with
// demo devices switched on by the start-up flag or the Help menu, the demo
// amplifier operated like a found device, and the encoder setting of a
// demo beam-steering amplifier.
class TestDemoMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controllerBuildsTheDemoAmplifier();
    void switchingRegistersOnceAndFollowsOnline();
    void customControllersOnlyWithTheSwitch_data();
    void customControllersOnlyWithTheSwitch();
    void demoProjectsBecomeZorDevices();
    void demoFlagStartsTheManagerWithTheDemoAmplifier();
    void helpEntrySwitchesDemoMode();
    void demoAmplifierIsOperatedLikeAFoundDevice();
    void demoAmplifierStartsWithItsPresets();
    void keyboardOpensTheController_data();
    void keyboardOpensTheController();
    void keyboardUsesTheRowsButtons_data();
    void keyboardUsesTheRowsButtons();
    void configureButtonShowsItsText_data();
    void configureButtonShowsItsText();
    void configureOpensTheInputSettings_data();
    void configureOpensTheInputSettings();
    void demoPresetsHoldTheirChannels_data();
    void demoPresetsHoldTheirChannels();
    void demoControllerFitsTheScreen_data();
    void demoControllerFitsTheScreen();
    void demoMetersFollowThePreset_data();
    void demoMetersFollowThePreset();
    void afterEraseFlashTheControllerOffersWhatIsLeft();
    void zorDemoDeviceShowsItsControllerButtonDisabled();
    void encoderDialogShowsAndSetsThePosition_data();
    void encoderDialogShowsAndSetsThePosition();
    void encoderEntryOpensTheDialogForDemoBeamSteering();

private:
    std::unique_ptr<ZorManagerWindow> makeWindow(bool demo);
    Pxa::Device *waitForDemoAmplifier();
    // A demo-mode manager window, shown and active, once its demo amplifier
    // is there; null when one of the steps fails.
    Pxa::Device *showActiveDemoManager();
    // Moves the focus along the table's row with the right arrow, from where
    // it is, until the cell's button has it; false when it never does.
    static bool arrowTo(const QTableView *table, const QWidget *button);
    // The demo amplifier's controller window, opened from its row's button.
    TarnixCon::ControllerWindow *openDemoController(Pxa::Device *amp);
    // Recalls one of the demo amplifier's presets from the controller's preset
    // selector and waits until its channels are shown; false when they are not.
    bool recallDemoPreset(TarnixCon::ControllerWindow *controller, const QString &preset, int channels);
    // The demo amplifier's controller, opened from a new demo-mode manager,
    // with the device preset recalled; null when one of the steps fails.
    TarnixCon::ControllerWindow *demoControllerWith(const QString &preset, int channels);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<ZorManagerWindow> m_window;
    std::unique_ptr<Pxl::DeviceManager> m_manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
};

void TestDemoMode::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestDemoMode::init()
{
    PxaGui::UiScaler::setScaleFactor(1.0);
}

void TestDemoMode::cleanup()
{
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    if (m_manager)
        m_manager->onAboutToQuit();
    m_manager.reset();
    m_devices.clear();
}

std::unique_ptr<ZorManagerWindow> TestDemoMode::makeWindow(bool demo)
{
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.demo = demo;
    return std::make_unique<ZorManagerWindow>(services);
}

Pxa::Device *TestDemoMode::waitForDemoAmplifier()
{
    DeviceOverviewModel *model = m_window->deviceOverviewModel();
    if (!QTest::qWaitFor([&] { return model->rowCount() == 1; }, 5000))
        return nullptr;
    Pxa::Device *device = model->deviceAt(0);
    Pxl::SyncManagerBase *sync = m_window->deviceManager()->syncManager(device);
    if (!sync || !QTest::qWaitFor([&] { return sync->combinedSyncState() == AbstractSyncManager::InSync; }, 10000))
        return nullptr;
    return device;
}

void TestDemoMode::controllerBuildsTheDemoAmplifier()
{
    m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress(QHostAddress::LocalHost), nullptr,
                                                     m_silentPort->localPort());
    Pxl::FirmwareRepositoryUniversal repository(QStringLiteral(":/vendor/firmware"), QString());
    QSignalSpy found(m_manager.get(), &Pxl::DeviceManager::deviceFound);
    DemoDeviceController controller(m_registry.get(), m_manager.get(), &repository, false);

    QCOMPARE(int(controller.devices().size()), 1);
    Pxa::MockDevice *amp = controller.devices().front();
    QVERIFY(qobject_cast<Pxl::Amp2MockDevice *>(amp));
    QCOMPARE(amp->deviceData().name(), QStringLiteral("DEMO Amp"));
    QCOMPARE(int(amp->deviceData().deviceTypeId()), 176);
    QCOMPARE(int(amp->deviceData().vendorId()), 4);
    // The firmware the repository offers for it; none ships here, so every part is unknown.
    QCOMPARE(repository.availableVersion(amp->deviceData()), Pxa::FirmwareVersionNumber(-1, -1, -1, -1));
    QCOMPARE(amp->deviceData().firmwareVersion().toUInt32(), 0xFFFFFFFFu);
    // Built, but not yet handed to the device manager.
    QVERIFY(amp->isOnline());
    QCOMPARE(found.count(), 0);
    QVERIFY(!m_manager->syncManager(amp));
}

void TestDemoMode::switchingRegistersOnceAndFollowsOnline()
{
    m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress(QHostAddress::LocalHost), nullptr,
                                                     m_silentPort->localPort());
    QSignalSpy found(m_manager.get(), &Pxl::DeviceManager::deviceFound);
    DemoDeviceController controller(m_registry.get(), m_manager.get(), nullptr, false);
    Pxa::MockDevice *amp = controller.devices().front();

    // A first switch off only takes the devices offline.
    controller.setDemoDevicesEnabled(false);
    QVERIFY(!amp->isOnline());
    QCOMPARE(found.count(), 0);

    controller.setDemoDevicesEnabled(true);
    QVERIFY(amp->isOnline());
    QCOMPARE(found.count(), 1);
    QCOMPARE(found.at(0).at(0).value<Pxa::Device *>(), amp);
    Pxl::SyncManagerBase *sync = m_manager->syncManager(amp);
    QVERIFY(sync);
    QTRY_COMPARE_WITH_TIMEOUT(sync->combinedSyncState(), AbstractSyncManager::InSync, 10000);

    controller.setDemoDevicesEnabled(false);
    QVERIFY(!amp->isOnline());
    QCOMPARE(m_manager->syncManager(amp), sync);
    controller.setDemoDevicesEnabled(true);
    QVERIFY(amp->isOnline());
    QCOMPARE(found.count(), 1);
}

void TestDemoMode::customControllersOnlyWithTheSwitch_data()
{
    QTest::addColumn<bool>("demoSwitch");
    QTest::newRow("switch") << true;
    QTest::newRow("no switch") << false;
}

void TestDemoMode::customControllersOnlyWithTheSwitch()
{
    QFETCH(bool, demoSwitch);
    DemoFolder folder;
    QVERIFY(folder.isReady());
    // The demo amplifier takes the next demo device id.
    const quint32 nextId = Pxl::MockDeviceBuilder::takeUniqueId() + 1;
    Pxl::Cus::saveCusConFile(gainController(QStringLiteral("Front Fill"), {nextId}), nullptr,
                             folder.filePath(QStringLiteral("a_front.cuscon")));
    Pxl::Cus::saveCusConFile(gainController(QStringLiteral("Elsewhere"), {nextId + 100}), nullptr,
                             folder.filePath(QStringLiteral("b_elsewhere.cuscon")));
    // Not a custom-controller file name.
    Pxl::Cus::saveCusConFile(gainController(QStringLiteral("Other Name"), {nextId}), nullptr,
                             folder.filePath(QStringLiteral("c_other.hycd")));

    DemoDeviceController controller(m_registry.get(), nullptr, nullptr, demoSwitch);
    Pxa::MockDevice *amp = controller.devices().front();
    QCOMPARE(amp->uniqueId(), nextId);
    if (demoSwitch) {
        QTRY_COMPARE_WITH_TIMEOUT(storedControllers(amp), QStringList{QStringLiteral("Front Fill")}, 20000);
    } else {
        // What would have been sent arrives within a few response delays; nothing does.
        QTest::qWait(0);
        QVERIFY(!QTest::qWaitFor([&] { return !storedControllers(amp).isEmpty(); }, 3000));
    }
}

// With the switch, every usable designer project or definition file of the
// folder becomes a demo ZOR device, in name order, before the demo
// amplifier; broken and too old files are logged and skipped.
void TestDemoMode::demoProjectsBecomeZorDevices()
{
    DemoFolder folder;
    QVERIFY(folder.isReady());
    QVERIFY(ProjectFiles::makeProjectFile(folder.filePath("c_third.ddd"), 8));
    QVERIFY(ProjectFiles::makeProjectFile(folder.filePath("a_first.zorp"), 8));
    QVERIFY(ProjectFiles::makeProjectFile(folder.filePath("b_old.zorp"), 4));
    QFile broken(folder.filePath("d_broken.zorp"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("no project at all");
    broken.close();

    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable(QStringLiteral("File version of %1 too old for Demo Device creation, version= 4")
                                        .arg(folder.filePath("b_old.zorp"))));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Project file used for Demo Device %1 is broken, code 2")
                                                       .arg(folder.filePath("d_broken.zorp"))));
    const quint32 nextId = Pxl::MockDeviceBuilder::takeUniqueId() + 1;
    DemoDeviceController controller(m_registry.get(), nullptr, nullptr, true);
    const std::vector<Pxa::MockDevice *> devices = controller.devices();
    QCOMPARE(int(devices.size()), 3);
    QVERIFY(qobject_cast<Pxl::ZorMockDevice *>(devices[0]));
    QVERIFY(qobject_cast<Pxl::ZorMockDevice *>(devices[1]));
    QCOMPARE(devices[0]->uniqueId(), nextId);
    QCOMPARE(devices[1]->uniqueId(), nextId + 1);
    QCOMPARE(int(devices[0]->deviceTypeId()), 141);
    QCOMPARE(devices[0]->displayName(), QStringLiteral("Fixture Demo"));
    QCOMPARE(devices[2]->displayName(), QStringLiteral("DEMO Amp"));

    // Without the switch no project is read.
    DemoDeviceController plain(m_registry.get(), nullptr, nullptr, false);
    QCOMPARE(int(plain.devices().size()), 1);
}

void TestDemoMode::demoFlagStartsTheManagerWithTheDemoAmplifier()
{
    m_window = makeWindow(true);
    QAction *demo = helpEntry(m_window.get(), QStringLiteral("Demo Devices"));
    QVERIFY(demo);
    QVERIFY(demo->isCheckable());
    QVERIFY(demo->isChecked());
    Pxa::Device *amp = waitForDemoAmplifier();
    QVERIFY(amp);
    QCOMPARE(m_window->demoDeviceController()->parent(), m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    const QAbstractItemModel *model = table->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("DEMO Amp"));
    QTRY_VERIFY(!model->index(0, 1).data().toString().isEmpty());
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("demomode_manager_window"));
}

void TestDemoMode::helpEntrySwitchesDemoMode()
{
    m_window = makeWindow(false);
    QAction *demo = helpEntry(m_window.get(), QStringLiteral("Demo Devices"));
    QVERIFY(demo);
    QVERIFY(!demo->isChecked());
    DeviceOverviewModel *overview = m_window->deviceOverviewModel();
    QCOMPARE(overview->rowCount(), 0);

    demo->trigger();
    Pxa::Device *amp = waitForDemoAmplifier();
    QVERIFY(amp);
    QVERIFY(amp->isOnline());

    // Off: the row stays with its device offline; on again: the same row comes back online.
    demo->trigger();
    QVERIFY(!amp->isOnline());
    QCOMPARE(overview->rowCount(), 1);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("demomode_switched_off"));
    demo->trigger();
    QVERIFY(amp->isOnline());
    QCOMPARE(overview->rowCount(), 1);
    QCOMPARE(overview->deviceAt(0), amp);
}

void TestDemoMode::demoAmplifierIsOperatedLikeAFoundDevice()
{
    // The monitoring the window demands starts with the next connection
    // pulse: pulses as often as the records come instead of every three seconds.
    Pxa::LinkTiming timing = Pxa::LinkTiming::defaults();
    timing.pulsePeriodMs = timing.monitoringPeriodMs;
    const LinkTimingGuard pulses(timing);
    m_window = makeWindow(true);
    Pxa::Device *amp = waitForDemoAmplifier();
    QVERIFY(amp);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    DeviceOverviewModel *overview = m_window->deviceOverviewModel();

    // The user preset window from the device's menu; a second request brings the same window.
    QAction *manage = overview->actionOf(amp, ManagerDeviceEntry::ManageUserPresets);
    QVERIFY(manage->isVisible() && manage->isEnabled());
    manage->trigger();
    UserPresetManagerWindow *presets = m_window->deviceActions()->userPresetManagerWindow(amp);
    QVERIFY(presets);
    QCOMPARE(presets->parentWidget(), m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(presets));
    presets->close();
    manage->trigger();
    QCOMPARE(m_window->deviceActions()->userPresetManagerWindow(amp), presets);
    QVERIFY(presets->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(presets));

    // Two new presets from the current device state, then a rename.
    auto *button = presets->findChild<QPushButton *>(QStringLiteral("newPresetButton"));
    auto *table = presets->findChild<UserPresetTableView *>(QStringLiteral("userPresetTable"));
    for (const QString &name : {QStringLiteral("Speech"), QStringLiteral("Music")}) {
        QTest::mouseClick(button, Qt::LeftButton);
        auto *editor = demoOpenEditor(table);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(demoListedNames(amp->presetListSyncer).contains(name), 5000);
    }
    Pxl::UserPresetListModel *model = m_window->deviceManager()->userPresetListModel(amp);
    // Beside the presets the demo amplifier brings along.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 5, 5000);
    const int speech = demoListedNames(amp->presetListSyncer).indexOf(QStringLiteral("Speech"));
    QVERIFY(model->setData(model->index(speech, Pxl::UserPresetListModel::MenuColumn),
                           Pxl::UserPresetListModel::RenameAction, Pxl::RunRowCommandRole));
    auto *editor = demoOpenEditor(table);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Talk"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(demoListedNames(amp->presetListSyncer).contains(QStringLiteral("Talk")), 5000);
    QVERIFY(!demoListedNames(amp->presetListSyncer).contains(QStringLiteral("Speech")));
    SAVE_SCREENSHOT(presets, QStringLiteral("demomode_user_presets"));

    // Recall "Music" from the device table's preset cell.
    auto *devices = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    const QModelIndex cell = devices->model()->index(0, DeviceOverviewModel::PresetColumn);
    QTRY_VERIFY_WITH_TIMEOUT(devices->model()
                                 ->data(cell, DeviceOverviewModel::ChoicesRole)
                                 .toStringList()
                                 .contains(QStringLiteral("Music")),
                             5000);
    const int music =
        devices->model()->data(cell, DeviceOverviewModel::ChoicesRole).toStringList().indexOf(QStringLiteral("Music"));
    const Index musicIndex = amp->presetListSyncer->presetList().indexAt(
        demoListedNames(amp->presetListSyncer).indexOf(QStringLiteral("Music")));
    devices->setCurrentIndex(cell);
    devices->edit(cell);
    auto *combo = devices->findChild<QComboBox *>();
    QVERIFY(combo);
    combo->setCurrentIndex(music);
    QTRY_COMPARE_WITH_TIMEOUT(amp->presetListSyncer->activeIdx().value_or(Index()), musicIndex, 5000);

    // The monitoring window asks the demo amplifier for its monitoring stream, which then flows.
    QSignalSpy records(amp, &Pxa::Device::receivedMonitoringData);
    m_window->deviceActions()->openMonitoring(amp);
    SimpleMonitoringWindow *monitoring = m_window->deviceActions()->monitoringWindows()->window(amp);
    QVERIFY(monitoring);
    QCOMPARE(monitoring->parentWidget(), m_window.get());
    QVERIFY(QTest::qWaitForWindowExposed(monitoring));
    QVERIFY(monitoring->findChild<DeviceMeterWidget *>());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->deviceManager()->syncManager(amp)->monitoringPeriod() > 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(records.count() >= 3, 10000);
    // Its meters follow the stream instead of resting at the bottom.
    auto *meters = monitoring->findChild<DeviceMeterWidget *>();
    QTRY_VERIFY_WITH_TIMEOUT(meters->inputMeter()->currentLevel() > -60.0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(meters->outputMeters().at(0)->currentLevel() > -60.0, 5000);
    SAVE_SCREENSHOT(monitoring, QStringLiteral("demomode_monitoring"));
}

// The demo amplifier starts as a real one does: a preset runs, its device
// presets and its preset library are there, and nothing is reported missing.
void TestDemoMode::demoAmplifierStartsWithItsPresets()
{
    RecordingPrompterGuard prompter;
    m_window = makeWindow(true);
    Pxa::Device *amp = waitForDemoAmplifier();
    QVERIFY(amp);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    DeviceOverviewModel *overview = m_window->deviceOverviewModel();
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    const QAbstractItemModel *rows = table->model();
    QTRY_COMPARE_WITH_TIMEOUT(rows->index(0, DeviceOverviewModel::PresetColumn).data().toString(),
                              QStringLiteral("Background"), 10000);
    QCOMPARE(rows->index(0, DeviceOverviewModel::PresetColumn).data(DeviceOverviewModel::ChoicesRole).toStringList(),
             (QStringList{"Conference", "Background", "Live Band"}));
    QCOMPARE(rows->index(0, 0).data(DeviceOverviewModel::PresetLibraryProblemRole).toString(), QString());
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("demomode_started_with_presets"));

    // The controller window from the row's button.
    QAction *toggle = overview->actionOf(amp, ManagerDeviceEntry::Controller);
    QTRY_VERIFY_WITH_TIMEOUT(toggle->isEnabled(), 10000);
    auto *button = qobject_cast<QPushButton *>(table->indexWidget(rows->index(0, DeviceOverviewModel::ControllerColumn)));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    auto *controller = qobject_cast<TarnixCon::ControllerWindow *>(m_window->controllerWindow(amp));
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 10000);
    auto *selector = controller->toolbar()->findChild<QComboBox *>(QStringLiteral("presetSelector"));
    QVERIFY(selector);
    QTRY_COMPARE_WITH_TIMEOUT(demoComboItems(selector), (QStringList{"Conference", "Background", "Live Band"}), 10000);
    QCOMPARE(selector->currentText(), QStringLiteral("Background"));
    SAVE_SCREENSHOT(controller, QStringLiteral("demomode_controller"));

    // A recall from the list runs the other preset.
    prompter->answer = QMessageBox::Ok;
    selector->setCurrentIndex(0);
    QTRY_COMPARE_WITH_TIMEOUT(amp->presetListSyncer->activeIdx().value_or(Index()), Index(1, true, 0), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rows->index(0, DeviceOverviewModel::PresetColumn).data().toString(),
                              QStringLiteral("Conference"), 10000);
    QTRY_COMPARE(selector->currentText(), QStringLiteral("Conference"));

    // The add-channel wizard offers the speaker presets of the device's library.
    QTest::mouseClick(controller->addChannelButton(), Qt::LeftButton);
    QPointer<TarnixCon::AddChannelWizardDirect> wizard = controller->findChild<TarnixCon::AddChannelWizardDirect *>();
    QVERIFY(wizard);
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    QVERIFY(wizard->finder());
    QTRY_COMPARE(demoListLabels(wizard->finder()->ui().listProdLine), QStringList{QStringLiteral("Demo Line")});
    SAVE_SCREENSHOT(wizard.data(), QStringLiteral("demomode_add_channel"));
    wizard->reject();
    QVERIFY(prompter->boxes.isEmpty());
}

// The device table works without a mouse: Tab brings the focus to it with a
// current cell, the arrows move that cell to the row's Controller button,
// which takes the focus, and the key opens the controller window.
void TestDemoMode::keyboardOpensTheController_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestDemoMode::keyboardOpensTheController()
{
    QFETCH(int, key);
    RecordingPrompterGuard prompter;
    Pxa::Device *amp = showActiveDemoManager();
    QVERIFY(amp);
    QAction *toggle = m_window->deviceOverviewModel()->actionOf(amp, ManagerDeviceEntry::Controller);
    QTRY_VERIFY_WITH_TIMEOUT(toggle->isEnabled(), 10000);
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    QVERIFY(table);

    // Tab through the window's controls until the table has the focus.
    for (int presses = 0; presses < 60 && !table->hasFocus(); ++presses) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_window.get(), Qt::Key_Tab);
    }
    QVERIFY(table->hasFocus());
    QVERIFY(table->currentIndex().isValid());
    QCOMPARE(table->currentIndex().row(), 0);

    // The arrows move the current cell along the row, its buttons taking
    // the focus, to the Controller button.
    auto *button = qobject_cast<QPushButton *>(
        table->indexWidget(table->model()->index(0, DeviceOverviewModel::ControllerColumn)));
    QVERIFY(button);
    QVERIFY(arrowTo(table, button));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("demomode_keyboard_controller_cell"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    auto *controller = qobject_cast<TarnixCon::ControllerWindow *>(m_window->controllerWindow(amp));
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
}

// The other buttons of the device's row work the same way: the arrows bring
// the focus from the current cell to "Configure" or to the menu button, and
// Return, Enter or Space opens the input settings or the device's menu.
void TestDemoMode::keyboardUsesTheRowsButtons_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    const struct
    {
        const char *name;
        int column;
    } buttons[] = {{"Configure", DeviceOverviewModel::InputColumn}, {"menu", DeviceOverviewModel::MenuColumn}};
    const struct
    {
        const char *name;
        int key;
    } keys[] = {{"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
    for (const auto &button : buttons) {
        for (const auto &key : keys)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(button.name), QLatin1String(key.name))))
                << button.column << key.key;
    }
}

void TestDemoMode::keyboardUsesTheRowsButtons()
{
    QFETCH(int, column);
    QFETCH(int, key);
    RecordingPrompterGuard prompter;
    Pxa::Device *amp = showActiveDemoManager();
    QVERIFY(amp);
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    QVERIFY(table);
    QTRY_VERIFY(table->indexWidget(table->model()->index(0, column)));
    auto *button = qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(0, column)));
    QVERIFY(button);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 10000);

    table->setFocus(Qt::TabFocusReason);
    QVERIFY(table->currentIndex().isValid());
    QVERIFY(arrowTo(table, button));

    if (column == DeviceOverviewModel::MenuColumn) {
        // The menu runs modally: its entries are read and it is closed from
        // within.
        QStringList entries;
        QTimer::singleShot(0, this, [&] {
            QWidget *popup = nullptr;
            // A time-out leaves popup null, which the check below fails on.
            (void)QTest::qWaitFor([&] { return (popup = QApplication::activePopupWidget()) != nullptr; }, 10000);
            if (auto *menu = qobject_cast<QMenu *>(popup)) {
                for (const QAction *action : menu->actions()) {
                    if (!action->isSeparator())
                        entries << action->text();
                }
                menu->close();
            }
        });
        QTest::keyClick(button, Qt::Key(key));
        QVERIFY2(entries.contains(QStringLiteral("Reset")), qPrintable(entries.join(QStringLiteral(", "))));
        return;
    }
    QTest::keyClick(button, Qt::Key(key));
    auto *dialog = m_window->findChild<TarnixCon::InputSettingsDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QPointer<TarnixCon::InputSettingsDialog> guard(dialog);
    dialog->reject();
    QTRY_VERIFY(!guard);
}

void TestDemoMode::configureButtonShowsItsText_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("125 %") << 1.25;
    QTest::newRow("200 %") << 2.0;
}

// The device table's Input column is wide enough, and its rows high enough,
// for its "Configure" button.
void TestDemoMode::configureButtonShowsItsText()
{
    QFETCH(double, scale);
    PxaGui::UiScaler::setScaleFactor(scale);
    m_window = makeWindow(true);
    m_window->resize(1000, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    QTRY_COMPARE(table->model()->rowCount(), 1);
    const QModelIndex cell = table->model()->index(0, DeviceOverviewModel::InputColumn);
    QTRY_VERIFY(table->indexWidget(cell));
    auto *button = qobject_cast<QPushButton *>(table->indexWidget(cell));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Configure"));
    QTRY_VERIFY2(button->width() >= button->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(button->width()).arg(button->sizeHint().width())));
    QVERIFY(table->columnWidth(DeviceOverviewModel::InputColumn) >= button->sizeHint().width());
    // The row is as high as the button needs for its text.
    QTRY_VERIFY2(button->height() >= button->sizeHint().height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(button->height()).arg(button->sizeHint().height())));
    QVERIFY(table->rowHeight(0) >= button->sizeHint().height());
    // The columns still fill the table.
    int total = 0;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        total += table->columnWidth(c);
    QCOMPARE(total, table->viewport()->width());
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("demomode_configure_button_%1").arg(int(scale * 100)));
}

void TestDemoMode::configureOpensTheInputSettings_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("gesture");
    for (const bool demo : {true, false}) {
        for (const char *gesture : {"click", "double click", "press and hold", "keyboard"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                QLatin1String(demo ? "DEMO Amp" : "demo amplifier"), QLatin1String(gesture))))
                << demo << QString::fromLatin1(gesture);
    }
}

// "Configure" in the Input column opens the amplifier's input settings over
// the manager at the first click; a double click opens one dialog (the
// second click meets the manager blocked by it), and a press held down opens
// it when the button is let go.
void TestDemoMode::configureOpensTheInputSettings()
{
    QFETCH(bool, demo);
    QFETCH(QString, gesture);
    m_window = makeWindow(demo);
    if (!demo)
        addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, 176, QStringLiteral("Amp"));
    Pxa::Device *amp = waitForDemoAmplifier();
    QVERIFY(amp);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    const QModelIndex cell = table->model()->index(0, DeviceOverviewModel::InputColumn);
    QTRY_VERIFY(table->indexWidget(cell));
    auto *button = qobject_cast<QPushButton *>(table->indexWidget(cell));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Configure"));
    QTRY_VERIFY(button->isEnabled());
    QVERIFY(!m_window->findChild<TarnixCon::InputSettingsDialog *>());

    // Through the manager's window, as the desktop delivers the mouse, at
    // the middle of the cell once the button is drawn there.
    const QPoint cellCentre = table->visualRect(cell).center();
    QTRY_COMPARE(table->viewport()->childAt(cellCentre), button);
    QWindow *window = m_window->windowHandle();
    const QPoint centre = table->viewport()->mapTo(m_window.get(), cellCentre);
    if (gesture == QLatin1String("keyboard")) {
        // From the table's tabs, Tab by Tab as a user goes, then Space.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tableTabs"));
        QVERIFY(tabs);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QStringList passed;
        for (int i = 0; i < 40 && QApplication::focusWidget() != button; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            passed << QStringLiteral("%1 \"%2\"").arg(QLatin1String(focus->metaObject()->className()), focus->objectName());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QVERIFY2(QApplication::focusWidget() == button, qPrintable(passed.join(QStringLiteral(", "))));
        QTest::keyClick(button, Qt::Key_Space);
    } else if (gesture == QLatin1String("double click")) {
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    } else if (gesture == QLatin1String("press and hold")) {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(button->isDown());
        QVERIFY(!m_window->findChild<TarnixCon::InputSettingsDialog *>());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre);
    } else {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    }
    QCOMPARE(m_window->findChildren<TarnixCon::InputSettingsDialog *>().size(), 1);
    auto *dialog = m_window->findChild<TarnixCon::InputSettingsDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), m_window.get());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The dialog works on its own copy of the amplifier's preset.
    QTRY_VERIFY(dialog->workingPreset());
    if (gesture == QLatin1String("click"))
        SAVE_SCREENSHOT(dialog, QStringLiteral("demomode_input_settings_%1").arg(demo ? "demo_amp" : "added_demo_amplifier"));
    QPointer<TarnixCon::InputSettingsDialog> guard(dialog);
    dialog->reject();
    QTRY_VERIFY(!guard);
}

Pxa::Device *TestDemoMode::showActiveDemoManager()
{
    m_window = makeWindow(true);
    Pxa::Device *amp = waitForDemoAmplifier();
    if (!amp)
        return nullptr;
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    QApplication::setActiveWindow(m_window.get());
    return QTest::qWaitForWindowActive(m_window.get()) ? amp : nullptr;
}

bool TestDemoMode::arrowTo(const QTableView *table, const QWidget *button)
{
    for (int presses = 0; presses < table->model()->columnCount() && QApplication::focusWidget() != button; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    return button->hasFocus();
}

TarnixCon::ControllerWindow *TestDemoMode::openDemoController(Pxa::Device *amp)
{
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    QAction *toggle = m_window->deviceOverviewModel()->actionOf(amp, ManagerDeviceEntry::Controller);
    if (!QTest::qWaitFor([&] { return toggle->isEnabled(); }, 10000))
        return nullptr;
    auto *button = qobject_cast<QPushButton *>(
        table->indexWidget(table->model()->index(0, DeviceOverviewModel::ControllerColumn)));
    if (!button)
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    auto *controller = qobject_cast<TarnixCon::ControllerWindow *>(m_window->controllerWindow(amp));
    if (!controller || !QTest::qWaitForWindowExposed(controller)
        || !QTest::qWaitFor([&] { return !controller->glassOverlay()->isVisible(); }, 10000))
        return nullptr;
    return controller;
}

bool TestDemoMode::recallDemoPreset(TarnixCon::ControllerWindow *controller, const QString &preset, int channels)
{
    auto *selector = controller->toolbar()->findChild<QComboBox *>(QStringLiteral("presetSelector"));
    if (!QTest::qWaitFor([&] { return selector->findText(preset) >= 0; }, 10000))
        return false;
    if (selector->currentText() != preset) {
        selector->setCurrentIndex(selector->findText(preset));
        const QModelIndex row = m_window->deviceOverviewModel()->index(0, DeviceOverviewModel::PresetColumn);
        if (!QTest::qWaitFor([&] { return row.data(Qt::EditRole).toString() == preset; }, 10000))
            return false;
    }
    QTabWidget *tabs = controller->tabWidget();
    if (!QTest::qWaitFor([&] { return tabs->count() == channels + 1
                                      && controller->dashboard()->strips().size() == channels; },
                         10000))
        return false;
    // The strips show once the event loop has turned, as the user sees them.
    const QList<TarnixCon::LogicalChannelControl *> strips = controller->dashboard()->strips();
    return std::all_of(strips.cbegin(), strips.cend(), [](TarnixCon::LogicalChannelControl *strip) {
        return QTest::qWaitFor([strip] { return strip->isVisible() && strip->width() > 0; }, 10000);
    });
}

TarnixCon::ControllerWindow *TestDemoMode::demoControllerWith(const QString &preset, int channels)
{
    m_window = makeWindow(true);
    Pxa::Device *amp = waitForDemoAmplifier();
    TarnixCon::ControllerWindow *controller = amp ? openDemoController(amp) : nullptr;
    return controller && recallDemoPreset(controller, preset, channels) ? controller : nullptr;
}

void TestDemoMode::demoControllerFitsTheScreen_data()
{
    HalcyraTest::addScreenFitRows();
}

// The demo amplifier's controller as the user opens it from the manager, on
// the screens of its users: its dashboard and its channel page (a channel
// with its speaker preset) lie within the window, which grows within the
// screen as far as the page needs; no page scrolls sideways and every text
// of the page, its corner buttons and its lists shows whole.
void TestDemoMode::demoControllerFitsTheScreen()
{
    const HalcyraTest::ScreenFitRow row;
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::Ok;
    TarnixCon::ControllerWindow *controller = demoControllerWith(QStringLiteral("Live Band"), 2);
    QVERIFY(controller);
    QTabWidget *tabs = controller->tabWidget();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        QCOMPARE(tabs->currentIndex(), i);
        LabelFit::settle(controller);
        const QString page = i == 0 ? QStringLiteral("dashboard") : QStringLiteral("channel");
        auto *area = controller->findChild<QScrollArea *>(QStringLiteral("centralScrollArea"));
        QVERIFY(area);
        QTRY_VERIFY2(!area->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("the %1 page scrolls sideways: %2 px in %3 px")
                                    .arg(page)
                                    .arg(area->widget()->width())
                                    .arg(area->viewport()->width())));
        row.verifyFits(controller, QStringLiteral("democontroller_") + page, 200, LabelFit::cutControls(controller));
    }
}

void TestDemoMode::demoPresetsHoldTheirChannels_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("speakerPresets");
    QTest::addColumn<QList<int>>("inputTypes");
    // Each channel takes the first free outputs its speaker preset fits: a
    // two-way preset outputs 1 and 2, a one-way preset the next free one.
    // Each is fed by an input (A1 3, A2 4, A1+2 5), none asks to select one.
    QTest::newRow("Conference") << "Conference" << QStringList{"1/2: Speech"} << QStringList{"DL12-FILL"}
                                << QList<int>{3};
    QTest::newRow("Background") << "Background" << QStringList{"1/2: Lounge"} << QStringList{"DL12-STD"}
                                << QList<int>{5};
    QTest::newRow("Live Band") << "Live Band" << QStringList{"1/2: Tops", "3: Sub"}
                               << QStringList{"DL12-STD", "DL18S-STD"} << QList<int>{3, 4};
}

// The demo amplifier's device presets are installations: recalling one shows
// its channels, each with its speaker preset, on the dashboard and in tabs.
void TestDemoMode::demoPresetsHoldTheirChannels()
{
    QFETCH(QString, preset);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, speakerPresets);
    QFETCH(QList<int>, inputTypes);
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::Ok;
    TarnixCon::ControllerWindow *controller = demoControllerWith(preset, captions.size());
    QVERIFY(controller);
    Pxa::Device *amp = m_window->deviceOverviewModel()->deviceAt(0);
    QTabWidget *tabs = controller->tabWidget();
    auto shown = [tabs] {
        QStringList texts;
        for (int t = 1; t < tabs->count(); ++t)
            texts << tabs->tabText(t);
        return texts;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), captions, 10000);
    QVERIFY(!controller->dashboard()->emptyOverlay()->isActive());
    QStringList used;
    const auto *sync = qobject_cast<Pxl::SyncManagerAmp2 *>(m_window->deviceManager()->syncManager(amp));
    QVERIFY(sync);
    for (int c = 0; c < captions.size(); ++c)
        used << sync->livePreset()
                    ->value(Pxa::TIAddr{"device", "input", c, "speaker-preset-ref", "preset-id"})
                    .toString();
    QCOMPARE(used, speakerPresets);
    QList<int> types;
    for (int c = 0; c < captions.size(); ++c)
        types << sync->livePreset()->value(Pxa::TIAddr{"device", "input", c, "inputtype"}).toInt();
    QCOMPARE(types, inputTypes);
    for (TarnixCon::LogicalChannelControl *strip : controller->dashboard()->strips()) {
        auto *in = strip->findChild<QLabel *>(QStringLiteral("inLabel"));
        QVERIFY(in);
        QCOMPARE(in->text(), QStringLiteral("IN"));
    }
    // Outputs stay free for another channel.
    QVERIFY(controller->addChannelButton()->isEnabled());
    SAVE_SCREENSHOT(controller, QStringLiteral("demomode_preset_%1").arg(preset.toLower().replace(' ', '_')));
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

void TestDemoMode::demoMetersFollowThePreset_data()
{
    QTest::addColumn<QString>("typedGain");
    QTest::addColumn<bool>("muteTops");
    // As the preset holds them; Tops lowered; Tops raised so far that its
    // limiter holds it at full scale most of the time; Tops muted.
    QTest::newRow("at rest") << QString() << false;
    QTest::newRow("Tops at -20 dB") << QStringLiteral("-20") << false;
    QTest::newRow("Tops at +20 dB") << QStringLiteral("20") << false;
    QTest::newRow("Tops muted") << QString() << true;
}

// The output meters of Live Band's strips show what the preset routes to
// each output: the level of the input its channel takes, raised by the
// input section's and the channel's gain the user typed, held at full scale
// by the limiter (which lights PEAK and shows its reduction), silent when
// muted. The meters' clock is frozen, so each shows the highest level of the
// records since it was emptied; that lies between the lowest and the highest
// level worked out here from the records' input levels.
void TestDemoMode::demoMetersFollowThePreset()
{
    QFETCH(QString, typedGain);
    QFETCH(bool, muteTops);
    // The monitoring the meters demand starts with the next connection pulse:
    // pulses as often as the records come instead of every three seconds.
    Pxa::LinkTiming timing = Pxa::LinkTiming::defaults();
    timing.pulsePeriodMs = timing.monitoringPeriodMs;
    const LinkTimingGuard pulses(timing);
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::Ok;
    m_window = makeWindow(true);
    Pxa::Device *amp = waitForDemoAmplifier();
    QVERIFY(amp);
    auto *device = qobject_cast<Pxl::Amp2MockDevice *>(amp);
    QVERIFY(device);
    TarnixCon::ControllerWindow *controller = openDemoController(amp);
    QVERIFY(controller);
    QVERIFY(recallDemoPreset(controller, QStringLiteral("Live Band"), 2));
    const QList<TarnixCon::LogicalChannelControl *> strips = controller->dashboard()->strips();
    TarnixCon::LogicalChannelControl *tops = strips.at(0);
    QCOMPARE(tops->channelAddress(), (Pxa::TIAddr{"device", "input", 0}));
    const Pxa::TIAddr topsGain{"device", "input", 0, "gain"};
    if (!typedGain.isEmpty()) {
        auto *gainBox = tops->findChild<QDoubleSpinBox *>(QStringLiteral("gainBox"));
        QVERIFY(gainBox);
        gainBox->setFocus();
        gainBox->selectAll();
        QTest::keyClicks(gainBox, typedGain);
        QTest::keyClick(gainBox, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(device->livePreset()->value(topsGain).toDouble(), typedGain.toDouble(), 10000);
    }
    if (muteTops) {
        QTest::mouseClick(tops->findChild<QPushButton *>(QStringLiteral("muteButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(device->livePreset()->value(Pxa::TIAddr{"device", "output", 0, "mute"}).toBool()
                                     && device->livePreset()->value(Pxa::TIAddr{"device", "output", 1, "mute"}).toBool(),
                                 10000);
    }

    // The device holds what the user set: the meters start empty from here.
    qint64 now = 1000000;
    LevelMeter::setClock([&now] { return now; });
    struct ClockGuard
    {
        ~ClockGuard() { LevelMeter::setClock(nullptr); }
    } restoreClock;
    QSignalSpy records(amp, &Pxa::Device::receivedMonitoringData);
    now += 100000;
    QTRY_VERIFY_WITH_TIMEOUT(records.count() >= 5, 10000);

    // Each shown output's level before its limiter, in dB, per record: the
    // channel's input type picks A1 (the first input meter), A2 (the second)
    // or their sum; the analog section's gain and the channel's gain add.
    const Pxa::DPreset *preset = device->livePreset();
    const double analogDb = preset->value(Pxa::TIAddr{"device", "analog-gain"}).toDouble();
    int checked = 0;
    for (TarnixCon::LogicalChannelControl *strip : strips) {
        const int channel = strip->channelAddress().at(strip->channelAddress().size() - 1).index;
        const int inputType = preset->value(strip->channelAddress().child(QStringLiteral("inputtype"))).toInt();
        const double channelDb = preset->value(strip->channelAddress().child(QStringLiteral("gain"))).toDouble();
        const bool silent = muteTops && channel == 0;
        double lowest = qInf(), highest = -qInf();
        for (const QList<QVariant> &args : qAsConst(records)) {
            const QVector<float> in = args.at(1).value<Pxa::MonitoringData>().firstValues();
            QCOMPARE(in.size(), 12);
            const double source = inputType == 3 ? in.at(0) : inputType == 4 ? in.at(1) : double(in.at(0)) + in.at(1);
            const double db = 20.0 * std::log10(source) + analogDb + channelDb;
            lowest = std::min(lowest, db);
            highest = std::max(highest, db);
        }
        auto *grid = strip->findChild<TarnixCon::OutputMeterGridWidget *>(QStringLiteral("meterGrid"));
        QVERIFY(grid);
        for (const TarnixCon::OutputMeterGridWidget::MeterSlot &slot : grid->meters()) {
            const QString where = QStringLiteral("%1, output %2").arg(strip->channelAddress().toString()).arg(
                slot.meter->outputAddress().toString());
            auto *level = slot.meter->findChild<LevelMeter *>(QStringLiteral("levelMeter"));
            auto *reduction = slot.meter->findChild<LevelMeter *>(QStringLiteral("gainReductionMeter"));
            auto *peakLamp = slot.meter->findChild<LedIndicator *>(QStringLiteral("peakLamp"));
            auto *rmsLamp = slot.meter->findChild<LedIndicator *>(QStringLiteral("rmsLamp"));
            QVERIFY(level && reduction && peakLamp && rmsLamp);
            if (silent) {
                QVERIFY2(level->displayedLevel() == 0.0, qPrintable(where));
                QVERIFY2(reduction->displayedLevel() == 0.0, qPrintable(where));
                QVERIFY2(peakLamp->color() == rmsLamp->color(), qPrintable(where));
                ++checked;
                continue;
            }
            // Above full scale the limiter holds the output at 0 dB.
            const double shown = level->currentLevel();
            QVERIFY2(shown >= std::min(lowest, 0.0) - 0.01 && shown <= std::min(highest, 0.0) + 0.01,
                     qPrintable(QStringLiteral("%1: %2 dB, expected %3 to %4 dB").arg(where).arg(shown).arg(lowest).arg(highest)));
            const double reduced = -reduction->currentLevel();
            QVERIFY2(reduced >= std::max(lowest, 0.0) - 0.01 && reduced <= std::max(highest, 0.0) + 0.01,
                     qPrintable(QStringLiteral("%1: reduction %2 dB, expected %3 to %4 dB")
                                    .arg(where).arg(reduced).arg(lowest).arg(highest)));
            // PEAK lights (it differs from the dark RMS lamp) only while the
            // limiter works; at full scale the meter shows its alarm.
            if (lowest > 0.1) {
                QVERIFY2(peakLamp->color() != rmsLamp->color(), qPrintable(where));
                QVERIFY2(level->isAlarmShown(), qPrintable(where));
            } else if (highest < 0.0) {
                QVERIFY2(peakLamp->color() == rmsLamp->color(), qPrintable(where));
                QVERIFY2(!level->isAlarmShown(), qPrintable(where));
            }
            ++checked;
        }
    }
    QCOMPARE(checked, 3);
    QString shot = QString::fromLatin1(QTest::currentDataTag()).toLower();
    shot.replace(QLatin1Char('+'), QStringLiteral("plus ")).replace(QLatin1Char('-'), QStringLiteral("minus "));
    shot.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    SAVE_SCREENSHOT(controller, QStringLiteral("demomode_live_band_meters_%1").arg(shot));
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

// Erase Flash leaves the amplifier as it left the factory, without presets
// and without channels but with its outputs free: the dashboard says so, and
// "Add channel" and "Load from file" can give it channels again.
void TestDemoMode::afterEraseFlashTheControllerOffersWhatIsLeft()
{
    RecordingPrompterGuard prompter;
    m_window = makeWindow(true);
    Pxa::Device *amp = waitForDemoAmplifier();
    QVERIFY(amp);
    TarnixCon::ControllerWindow *controller = openDemoController(amp);
    QVERIFY(controller);
    auto *selector = controller->toolbar()->findChild<QComboBox *>(QStringLiteral("presetSelector"));
    QTRY_COMPARE_WITH_TIMEOUT(selector->count(), 3, 10000);

    // Reset > Erase Flash in the row's menu, confirmed.
    prompter->answer = QMessageBox::Yes;
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    auto *menuButton =
        qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(0, DeviceOverviewModel::MenuColumn)));
    QVERIFY(menuButton);
    QVERIFY(pickFromButtonMenu(menuButton, {QStringLiteral("Reset"), QStringLiteral("Erase Flash")}));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Erase Flash"));
    QTRY_COMPARE_WITH_TIMEOUT(selector->count(), 0, 10000);
    const auto *sync = qobject_cast<Pxl::SyncManagerAmp2 *>(m_window->deviceManager()->syncManager(amp));
    QVERIFY(sync);
    // Four outputs, none fed by an input.
    auto inputRefs = [sync] {
        QList<int> refs;
        for (int o = 0; o < sync->livePreset()->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output")); ++o)
            refs << sync->livePreset()->value(Pxa::TIAddr{"device", "output", o, "input-ref"}).toInt();
        return refs;
    };
    QTRY_COMPARE_WITH_TIMEOUT(inputRefs(), (QList<int>{255, 255, 255, 255}), 10000);
    TarnixCon::EmptyPresetOverlay *hint = controller->dashboard()->emptyOverlay();
    QTRY_VERIFY(hint->isActive());
    QCOMPARE(controller->tabWidget()->count(), 1);
    QTRY_COMPARE(hint->hintText(), QStringLiteral("No channels configured.\nADD CHANNEL to get started..."));
    QVERIFY(controller->addChannelButton()->isEnabled());
    QVERIFY(controller->loadFromFileButton()->isEnabled());
    SAVE_SCREENSHOT(controller, QStringLiteral("demomode_controller_after_erase_flash"));

    // What the hint offers works: a channel can be added.
    QTest::mouseClick(controller->addChannelButton(), Qt::LeftButton);
    QPointer<TarnixCon::AddChannelWizardDirect> wizard = controller->findChild<TarnixCon::AddChannelWizardDirect *>();
    QVERIFY(wizard);
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    wizard->reject();
    QCOMPARE(prompter->boxes.size(), 1);
}

// The ZOR demo device has no controller window: its Controller button is
// disabled and drawn so (its icon in the disabled grey, never in the white of
// an enabled one), also after the row was brought up to date again.
void TestDemoMode::zorDemoDeviceShowsItsControllerButtonDisabled()
{
    DemoFolder folder;
    QVERIFY(folder.isReady());
    QVERIFY(ProjectFiles::makeProjectFile(folder.filePath("demo-line.zorp"), 8));
    m_window = makeWindow(true);
    DeviceOverviewModel *overview = m_window->deviceOverviewModel();
    QTRY_COMPARE_WITH_TIMEOUT(overview->rowCount(), 2, 5000);
    Pxa::Device *zor = overview->deviceAt(0);
    Pxa::Device *amp = overview->deviceAt(1);
    QVERIFY(qobject_cast<Pxl::ZorMockDevice *>(zor));
    QCOMPARE(amp->displayName(), QStringLiteral("DEMO Amp"));
    for (Pxa::Device *device : {zor, amp}) {
        Pxl::SyncManagerBase *sync = m_window->deviceManager()->syncManager(device);
        QVERIFY(sync);
        QTRY_COMPARE_WITH_TIMEOUT(sync->combinedSyncState(), AbstractSyncManager::InSync, 10000);
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    auto buttonOf = [&](int row) {
        return qobject_cast<QPushButton *>(
            table->indexWidget(table->model()->index(row, DeviceOverviewModel::ControllerColumn)));
    };
    QTRY_VERIFY(buttonOf(0) && buttonOf(1));
    // Pixels of the enabled icon's white; the disabled icon is #b3b5b6.
    auto whitePixels = [](QWidget *widget) {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += qRed(p) > 0xe0 && qGreen(p) > 0xe0 && qBlue(p) > 0xe0 ? 1 : 0;
            }
        return count;
    };
    // The colour at the left edge of a button, inside: the button face
    // (@bgDarkGray, rgb(51, 51, 51)) or the table showing through it
    // (@bgDarkerGray, rgb(34, 34, 34)).
    auto faceOf = [&](QPushButton *button) {
        const QImage shot = m_window->grab().toImage();
        const QPoint at = button->mapTo(m_window.get(), QPoint(3, button->height() / 2));
        return QColor(shot.pixel(at * shot.devicePixelRatio()));
    };
    auto check = [&](const QString &when) {
        QVERIFY2(!buttonOf(0)->isEnabled(), qPrintable(when));
        QVERIFY2(buttonOf(1)->isEnabled(), qPrintable(when));
        QVERIFY2(whitePixels(buttonOf(0)) == 0, qPrintable(when));
        QVERIFY2(whitePixels(buttonOf(1)) > 0, qPrintable(when));
        QCOMPARE(faceOf(buttonOf(0)), QColor(34, 34, 34));
        QCOMPARE(faceOf(buttonOf(1)), QColor(51, 51, 51));
    };
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("demomode_zor_controller_button_disabled"));
    check(QStringLiteral("after start"));
    // Demo mode off and on again: the rows' entries follow the devices.
    QAction *demo = helpEntry(m_window.get(), QStringLiteral("Demo Devices"));
    demo->trigger();
    QTRY_VERIFY(!zor->isOnline() && !amp->isOnline());
    QTRY_VERIFY(!buttonOf(1)->isEnabled());
    demo->trigger();
    QTRY_VERIFY(zor->isOnline() && amp->isOnline());
    QTRY_VERIFY_WITH_TIMEOUT(buttonOf(1)->isEnabled(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->deviceManager()->syncManager(zor)->combinedSyncState(),
                              AbstractSyncManager::InSync, 10000);
    check(QStringLiteral("after demo mode was switched off and on"));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("demomode_zor_controller_button_disabled_again"));
}

void TestDemoMode::encoderDialogShowsAndSetsThePosition_data()
{
    QTest::addColumn<int>("letter");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("letterText");
    QTest::addColumn<QString>("numberText");
    QTest::newRow("first") << 0 << 0 << "A" << "01";
    QTest::newRow("C 10") << 2 << 9 << "C" << "10";
    QTest::newRow("last") << 14 << 14 << "O" << "15";
}

void TestDemoMode::encoderDialogShowsAndSetsThePosition()
{
    QFETCH(int, letter);
    QFETCH(int, number);
    QFETCH(QString, letterText);
    QFETCH(QString, numberText);
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(273);
    std::unique_ptr<Pxa::MockDevice> built = builder.build();
    auto *bsa = qobject_cast<Pxl::BsaMockDevice *>(built.get());
    QVERIFY(bsa);
    bsa->setEncoderPosition(quint8(letter), quint8(number));

    {
        EncoderSimulationDialog dialog(bsa);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.objectName(), QStringLiteral("EncoderSimulationDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Encoder Setting (DEMO)"));
        auto *encoder1 = dialog.findChild<QComboBox *>(QStringLiteral("encoder1"));
        auto *encoder2 = dialog.findChild<QComboBox *>(QStringLiteral("encoder2"));
        QVERIFY(encoder1 && encoder2);
        QCOMPARE(encoder1->count(), 15);
        QCOMPARE(encoder2->count(), 15);
        QCOMPARE(encoder1->currentText(), letterText);
        QCOMPARE(encoder2->currentText(), numberText);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("encodersimulation_") + QString(QTest::currentDataTag()).replace(' ', '_'));

        // Cancel leaves the device as it was.
        QTest::keyClick(encoder1, letter < 14 ? Qt::Key_Down : Qt::Key_Up);
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(bsa->encoderPosition(), qMakePair(quint8(letter), quint8(number)));
    }
    {
        // Ok hands both choices to the device.
        EncoderSimulationDialog dialog(bsa);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *encoder1 = dialog.findChild<QComboBox *>(QStringLiteral("encoder1"));
        auto *encoder2 = dialog.findChild<QComboBox *>(QStringLiteral("encoder2"));
        QTest::keyClick(encoder1, letter < 14 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(encoder2, number > 0 ? Qt::Key_Up : Qt::Key_Down);
        const int newLetter = letter < 14 ? letter + 1 : letter - 1;
        const int newNumber = number > 0 ? number - 1 : number + 1;
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(bsa->encoderPosition(), qMakePair(quint8(newLetter), quint8(newNumber)));
    }
}

void TestDemoMode::encoderEntryOpensTheDialogForDemoBeamSteering()
{
    m_window = makeWindow(false);
    auto *bsa = qobject_cast<Pxl::BsaMockDevice *>(
        addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, 273, QStringLiteral("Column")));
    QVERIFY(bsa);
    Pxa::MockDevice *amp =
        addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, 176, QStringLiteral("Amp"));
    DeviceOverviewModel *overview = m_window->deviceOverviewModel();
    QTRY_COMPARE(overview->rowCount(), 2);
    // Only the demo beam-steering amplifier offers the entry.
    QTRY_VERIFY(overview->actionOf(bsa, ManagerDeviceEntry::EncoderSimulation)->isVisible());
    QVERIFY(!overview->actionOf(amp, ManagerDeviceEntry::EncoderSimulation)->isVisible());

    QString seenClass;
    QWidget *seenParent = nullptr;
    QTimer::singleShot(0, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seenClass = QString::fromLatin1(modal->metaObject()->className());
        seenParent = modal->parentWidget();
        SAVE_SCREENSHOT(modal, QStringLiteral("demomode_encoder_setting"));
        auto *encoder1 = modal->findChild<QComboBox *>(QStringLiteral("encoder1"));
        auto *encoder2 = modal->findChild<QComboBox *>(QStringLiteral("encoder2"));
        if (!encoder1 || !encoder2)
            return;
        QTest::keyClick(encoder1, Qt::Key_End);
        QTest::keyClick(encoder2, Qt::Key_Down);
        QTest::keyClick(modal, Qt::Key_Return);
    });
    overview->actionOf(bsa, ManagerDeviceEntry::EncoderSimulation)->trigger();
    QCOMPARE(seenClass, QStringLiteral("EncoderSimulationDialog"));
    QCOMPARE(seenParent, m_window.get());
    QCOMPARE(bsa->encoderPosition(), qMakePair(quint8(14), quint8(1)));

    // Another device gets no dialog: the call returns without a modal loop.
    QObject guard;
    bool opened = false;
    QTimer::singleShot(0, &guard, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    m_window->deviceActions()->openEncoderSimulation(overview->entryAt(overview->rowOf(amp)));
    QVERIFY(!opened);
    QCOMPARE(bsa->encoderPosition(), qMakePair(quint8(14), quint8(1)));
}

HALCYRA_WIDGET_TEST_MAIN(TestDemoMode)
#include "tst_demomode.moc"
