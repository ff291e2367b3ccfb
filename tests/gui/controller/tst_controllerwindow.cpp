#include <QAction>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QUdpSocket>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

#include "common/containers/glassoverlay.h"
#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"
#include "controller/channeltab/tablogicalchannel.h"
#include "controller/cusconn/pcglassoverlay.h"
#include "controller/demodevices/mockdevicedialog.h"
#include "controller/outputs/outputsettingsdialog.h"
#include "controller/status/statuswidget.h"
#include "controller/toolbar/toolbar.h"
#include "controller/window/controllerwindow.h"
#include "controller/window/klconwindowfactory.h"
#include "controller/wizard/dddbrowser.h"
#include "pxl/definitions/dsdddfacadesma2.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/sync/connectionpulser.h"
#include "pxa/tree/treeitem.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/amp2rigs.h"
#include "support/devicedatafixture.h"
#include "support/monitoringpayload.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace ControllerWindowTest {

using Pxa::TIAddr;
using Pxl::AbstractSyncManager;
using TarnixCon::ControllerWindow;

namespace {

TIAddr windowOutputItem(int output, const char *tag)
{
    return Pxl::outputAddr(output).child(QString::fromLatin1(tag));
}

// Names the channels and feeds the outputs from the inputs refs (255: none).
Amp2PresetShaping routed(const QList<int> &refs, const QStringList &names = {"Main", "Sub", "Fill", "Spare"})
{
    return [refs, names](Pxa::DPreset &p) {
        for (int n = 0; n < names.size() && n < Pxl::inputCount(p); ++n)
            p.setValue(Pxa::inputAddress(n).child("name"), names.at(n));
        for (int o = 0; o < refs.size(); ++o) {
            p.setValue(windowOutputItem(o, "input-ref"), refs.at(o));
            p.setValue(windowOutputItem(o, "speaker-component-channel-id"), 0);
        }
    };
}

// Replaces the live preset as a dialog does when it is saved: a whole new preset.
void replacePreset(Pxa::DPreset &live, const std::function<void(Pxa::DPreset &)> &change)
{
    std::unique_ptr<Pxa::DPreset> copy(live.clone());
    change(*copy);
    live.copyFrom(*copy, true);
}

QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// The channel tabs that the tab widget shows, by their channel index.
QList<int> shownChannels(const ControllerWindow &window)
{
    QList<int> channels;
    for (int i = 1; i < window.tabWidget()->count(); ++i)
        channels << window.channelTabList().indexOf(qobject_cast<TarnixCon::TabLogicalChannel *>(window.tabWidget()->widget(i)));
    return channels;
}

Pxa::MonitoringData monitoring(const QVector<float> &inputs)
{
    MonitoringPayload payload;
    payload.inputs = inputs;
    payload.outputs = QVector<float>(4, 0.1f);
    return Pxa::MonitoringData(payload.bytes());
}

} // namespace

// The controller window over a demo amplifier, and the window factory's
// answers for the device kinds the manager shows.
class TestControllerWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void factoryHandlesOnlyTheDspAmplifier_data();
    void factoryHandlesOnlyTheDspAmplifier();
    void factoryAsksForFirmwareUpdates_data();
    void factoryAsksForFirmwareUpdates();
    void factoryAnswersPerDeviceKind_data();
    void factoryAnswersPerDeviceKind();
    void factoryOpensItsDialogs();

    void tabsFollowTheUsedChannels();
    void cornerButtonsNeedAFreeOutput_data();
    void cornerButtonsNeedAFreeOutput();
    void renamingAChannelRecaptionsItsTab();
    void shownWindowDemandsMonitoringAndHiddenNone();
    void inputLevelHistoriesFollowTheMonitoringPeriod_data();
    void inputLevelHistoriesFollowTheMonitoringPeriod();
    void historiesAdaptToTheNumberOfInputs();
    void windowOutlivesItsSyncManager();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    std::unique_ptr<KlConWindowFactory> makeFactory();
    Pxa::MockDevice *addDevice(quint16 type, int major, int minor, int patch, int build,
                               const QString &name = QStringLiteral("Amp"));

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<QWidget> m_managerWindow;
    std::unique_ptr<Pxl::DeviceManager> m_deviceManager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
};

void TestControllerWindow::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    initApplicationStyle(QString());
    m_silentPort = std::make_unique<QUdpSocket>();
    QVERIFY(m_silentPort->bind(QHostAddress(QHostAddress::LocalHost), 0));
}

void TestControllerWindow::init()
{
    PxaGui::UiScaler::setScaleFactor(1.0);
    m_managerWindow = std::make_unique<QWidget>();
    m_deviceManager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress(QHostAddress::LocalHost),
                                                           nullptr, m_silentPort->localPort());
}

void TestControllerWindow::cleanup()
{
    m_deviceManager->onAboutToQuit();
    m_managerWindow.reset();
    m_deviceManager.reset();
    m_devices.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

std::unique_ptr<KlConWindowFactory> TestControllerWindow::makeFactory()
{
    return std::make_unique<KlConWindowFactory>(m_registry.get(), nullptr, nullptr, nullptr, m_deviceManager.get(),
                                                nullptr, m_managerWindow.get());
}

Pxa::MockDevice *TestControllerWindow::addDevice(quint16 type, int major, int minor, int patch, int build,
                                                 const QString &name)
{
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(type);
    builder.setFirmwareVersion(major, minor, patch, build);
    builder.setVendorId(1);
    builder.setName(name);
    m_devices.push_back(builder.build());
    m_devices.back()->setResponseDelay(1);
    m_deviceManager->addDevice(m_devices.back().get());
    return m_devices.back().get();
}

// ---------------------------------------------------------------------------
// The window factory

void TestControllerWindow::factoryHandlesOnlyTheDspAmplifier_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("handled");
    QTest::newRow("DSP amplifier") << 176 << "1.2.0.0" << true;
    // The firmware plays no part: the manager asks for updates itself.
    QTest::newRow("DSP amplifier, old firmware") << 176 << "0.90.0.0" << true;
    QTest::newRow("NORB2 amplifier") << 64 << "1.2.0.0" << false;
    QTest::newRow("ZOR amplifier") << 128 << "1.2.0.0" << false;
    QTest::newRow("ZOR generic amplifier") << 135 << "1.2.0.0" << false;
    QTest::newRow("processor") << 134 << "1.2.0.0" << false;
    QTest::newRow("speaker processor") << 154 << "1.2.0.0" << false;
    QTest::newRow("RQ speaker") << 257 << "1.2.0.0" << false;
    QTest::newRow("GESK speaker") << 273 << "1.2.0.0" << false;
    QTest::newRow("RQ speaker 1025") << 1025 << "1.2.0.0" << false;
    // The low byte of a wider type is no DSP amplifier.
    QTest::newRow("type 432") << 432 << "1.2.0.0" << false;
}

void TestControllerWindow::factoryHandlesOnlyTheDspAmplifier()
{
    QFETCH(int, type);
    QFETCH(QString, firmware);
    QFETCH(bool, handled);
    const std::unique_ptr<KlConWindowFactory> factory = makeFactory();
    const Pxa::DeviceData data = ::device(quint16(type), qPrintable(firmware));
    QCOMPARE(factory->handlesDeviceType(data, data.firmwareVersion()), handled);
}

void TestControllerWindow::factoryAsksForFirmwareUpdates_data()
{
    QTest::addColumn<QList<int>>("version");
    QTest::addColumn<bool>("needed");
    QTest::newRow("0.104.3.10, the oldest it takes") << QList<int>{0, 104, 3, 10} << false;
    QTest::newRow("0.104.3.9") << QList<int>{0, 104, 3, 9} << true;
    QTest::newRow("0.103.255.255") << QList<int>{0, 103, 255, 255} << true;
    QTest::newRow("0.104.2.200") << QList<int>{0, 104, 2, 200} << true;
    QTest::newRow("0.104.3.11") << QList<int>{0, 104, 3, 11} << false;
    QTest::newRow("0.104.4.0") << QList<int>{0, 104, 4, 0} << false;
    QTest::newRow("0.105.0.0") << QList<int>{0, 105, 0, 0} << false;
    QTest::newRow("1.0.0.0") << QList<int>{1, 0, 0, 0} << false;
}

void TestControllerWindow::factoryAsksForFirmwareUpdates()
{
    QFETCH(QList<int>, version);
    QFETCH(bool, needed);
    const std::unique_ptr<KlConWindowFactory> factory = makeFactory();
    const Pxa::MockDevice *amp = addDevice(176, version[0], version[1], version[2], version[3]);
    QCOMPARE(factory->needsFirmwareUpdate(amp), needed);
    QVERIFY(!factory->needsFirmwareUpdate(nullptr));
}

void TestControllerWindow::factoryAnswersPerDeviceKind_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("DSP amplifier") << 176;
    QTest::newRow("ZOR amplifier") << 128;
    QTest::newRow("GESK speaker") << 273;
}

void TestControllerWindow::factoryAnswersPerDeviceKind()
{
    QFETCH(int, type);
    const std::unique_ptr<KlConWindowFactory> factory = makeFactory();
    factory->setStyleSheet(QStringLiteral("QMainWindow { background: #102030; }"));
    Pxa::MockDevice *device = addDevice(quint16(type), 1, 2, 0, 0, QStringLiteral("Rack 7"));
    QObject *syncManager = m_deviceManager->syncManager(device);
    QVERIFY(syncManager);
    QVERIFY(factory->providesDialogs());
    QVERIFY(!factory->needsPresetLibUpdate(device));
    QVERIFY(!factory->needsFirmwareUpdate(device));
    QCOMPARE(factory->windowTitle(device).section(QStringLiteral(" / "), 0, 0), QStringLiteral("Rack 7"));

    auto action = std::make_unique<QAction>(QStringLiteral("Controller"));
    if (type != 176) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^createControllerWindow: no second-generation "
                                                               "amplifier behind ")));
        QVERIFY(!factory->createControllerWindow(syncManager, action.get()));
        QVERIFY(!factory->openInputSettingsFor(syncManager, m_managerWindow.get()));
        for (const char *operation : {"Upload", "Update"}) {
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("openPresetLibSingleDevice%1: No SMA2 "
                                                                          "available for %2")
                                                               .arg(QLatin1String(operation), device->toString())));
        }
        QVERIFY(!factory->openPresetLibSingleDeviceUpload(device, m_managerWindow.get()));
        QVERIFY(!factory->openPresetLibSingleDeviceUpdate(device, m_managerWindow.get()));
        return;
    }

    // Without the run's definition services the program carries no library to
    // offer, and nobody answers the file question here: nothing opens.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Open file dialog Upload Preset Lib to \"%1\": "
                                                                 "cancelled")
                                                      .arg(device->displayName())));
    QVERIFY(!factory->openPresetLibSingleDeviceUpload(device, m_managerWindow.get()));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("No preset lib available for ") + device->toString()));
    QTest::ignoreMessage(QtWarningMsg, "Message box Operation not supported: No preset lib available for this type "
                                       "of device.");
    QVERIFY(!factory->openPresetLibSingleDeviceUpdate(device, m_managerWindow.get()));
    // The preset browser over the amplifier's speaker presets, not modal; none without a facade.
    QVERIFY(!factory->createDddBrowser({}, m_managerWindow.get()));
    QPointer<QWidget> browser = factory->createDddBrowser(
        Pxl::makeSma2Facade(qobject_cast<Pxl::SyncManagerAmp2 *>(syncManager), nullptr), m_managerWindow.get());
    QVERIFY(qobject_cast<TarnixCon::DddBrowser *>(browser.data()));
    QVERIFY(browser->isVisible());
    QCOMPARE(browser->windowModality(), Qt::NonModal);
    QVERIFY(browser->testAttribute(Qt::WA_DeleteOnClose));
    browser->close();
    QTRY_VERIFY(!browser);

    std::unique_ptr<QWidget> window(factory->createControllerWindow(syncManager, action.get()));
    auto *controller = qobject_cast<ControllerWindow *>(window.get());
    QVERIFY(controller);
    QVERIFY(!controller->parent());
    QVERIFY(controller->isVisible());
    QVERIFY(!controller->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(controller->styleSheet(), factory->styleSheet());
    QCOMPARE(controller->windowTitle(), factory->windowTitle(device));
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    // Closing hides the window; it stays for the next opening.
    QSignalSpy closed(controller, &AbstractControllerWindow::windowClosed);
    QVERIFY(controller->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!controller->isVisible());
    QVERIFY(window);
}

void TestControllerWindow::factoryOpensItsDialogs()
{
    const std::unique_ptr<KlConWindowFactory> factory = makeFactory();
    m_managerWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_managerWindow.get()));

    // The demo-device dialog is made once and shown normally on every request.
    TarnixCon::MockDeviceDialog *demo = factory->demoDeviceDialog();
    QVERIFY(demo);
    QCOMPARE(demo->parentWidget(), m_managerWindow.get());
    QVERIFY(!demo->isVisible());
    factory->showDemoDeviceDialog();
    QVERIFY(demo->isVisible());
    demo->showMinimized();
    factory->showDemoDeviceDialog();
    QVERIFY(!demo->isMinimized());
    QCOMPARE(factory->demoDeviceDialog(), demo);
    demo->close();

    // Output settings: window-modal over the parent, gone when closed.
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    struct NoSpeakers : Pxa::XoverPresetInfoProvider
    {
        Pxa::XoverPresetInfoList::Info xoverPresetInfo(const Pxa::XoverPresetInfoList::Key &) const override
        {
            return {};
        }
    } speakers;
    QPointer<QWidget> dialog = factory->createOutputSettingsDialog(
        std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get()), speakers, m_managerWindow.get());
    QVERIFY(qobject_cast<TarnixCon::OutputSettingsDialog *>(dialog.data()));
    QCOMPARE(dialog->parentWidget(), m_managerWindow.get());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    dialog->close();
    QTRY_VERIFY(!dialog);
}

// ---------------------------------------------------------------------------
// The window

void TestControllerWindow::tabsFollowTheUsedChannels()
{
    // Channel 3 ("Spare") feeds no output.
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    ControllerWindow window(m_registry.get(), rig.manager.get(), nullptr, nullptr, nullptr, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTabWidget *tabs = window.tabWidget();
    QCOMPARE(tabTexts(tabs), (QStringList{"Dashboard", "1/2: Main", "3: Sub", "4: Fill"}));
    QCOMPARE(shownChannels(window), (QList<int>{0, 1, 2}));
    // One tab per channel the device can hold, made once.
    const QList<TarnixCon::TabLogicalChannel *> made = window.channelTabList();
    QVERIFY(made.size() >= 4);
    QList<QPointer<QWidget>> guarded;
    for (QWidget *tab : made)
        guarded << tab;
    tabs->setCurrentIndex(2);

    // "Sub" gives up its output to "Spare": its tab goes, "Spare"'s comes at
    // its place in input order.
    replacePreset(*rig.live, [](Pxa::DPreset &p) { p.setValue(windowOutputItem(2, "input-ref"), 3); });
    QCOMPARE(tabTexts(tabs), (QStringList{"Dashboard", "1/2: Main", "4: Fill", "3: Spare"}));
    QCOMPARE(shownChannels(window), (QList<int>{0, 2, 3}));
    // "Sub" feeds an output again: it returns between "Main" and "Fill".
    replacePreset(*rig.live, [](Pxa::DPreset &p) { p.setValue(windowOutputItem(1, "input-ref"), 1); });
    QCOMPARE(tabTexts(tabs), (QStringList{"Dashboard", "1: Main", "2: Sub", "4: Fill", "3: Spare"}));
    QCOMPARE(shownChannels(window), (QList<int>{0, 1, 2, 3}));
    // The device's channels back in step: the same widgets throughout.
    QCOMPARE(window.channelTabList(), made);
    for (const QPointer<QWidget> &tab : guarded)
        QVERIFY(tab);
    // Only the current page is visible.
    for (int i = 0; i < tabs->count(); ++i)
        QCOMPARE(tabs->widget(i)->isVisible(), i == tabs->currentIndex());

    // A channel removed from the device takes its tab along.
    rig.live->deviceItem()->removeChild(rig.live->item(Pxa::inputAddress(3)));
    QCOMPARE(shownChannels(window), (QList<int>{0, 1, 2}));
}

void TestControllerWindow::cornerButtonsNeedAFreeOutput_data()
{
    QTest::addColumn<QList<int>>("refs");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("every output used") << QList<int>{0, 0, 1, 2} << false;
    QTest::newRow("one output free") << QList<int>{0, 255, 1, 2} << true;
    QTest::newRow("no output used") << QList<int>{255, 255, 255, 255} << true;
}

void TestControllerWindow::cornerButtonsNeedAFreeOutput()
{
    QFETCH(QList<int>, refs);
    QFETCH(bool, enabled);
    DemoAmp2 rig(m_registry.get(), routed(refs));
    QVERIFY(rig.inStep());
    ControllerWindow window(m_registry.get(), rig.manager.get(), nullptr, nullptr, nullptr, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.addChannelButton()->isEnabled(), enabled);
    QCOMPARE(window.loadFromFileButton()->isEnabled(), enabled);
    QCOMPARE(window.addChannelButton()->text(), QStringLiteral("Add channel"));
    QCOMPARE(window.loadFromFileButton()->text(), QStringLiteral("Load from file"));
    // In the tab bar's top right corner, in this order.
    QWidget *corner = window.tabWidget()->cornerWidget(Qt::TopRightCorner);
    QVERIFY(corner);
    QCOMPARE(window.addChannelButton()->parentWidget(), corner);
    QVERIFY(window.addChannelButton()->x() < window.loadFromFileButton()->x());

    // Freeing or taking the last output follows at once.
    replacePreset(*rig.live, [enabled](Pxa::DPreset &p) {
        for (int o = 0; o < 4; ++o)
            p.setValue(windowOutputItem(o, "input-ref"), enabled ? 0 : 255);
    });
    QCOMPARE(window.addChannelButton()->isEnabled(), !enabled);
    QCOMPARE(window.loadFromFileButton()->isEnabled(), !enabled);
}

void TestControllerWindow::renamingAChannelRecaptionsItsTab()
{
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    ControllerWindow window(m_registry.get(), rig.manager.get(), nullptr, nullptr, nullptr, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTabWidget *tabs = window.tabWidget();
    QWidget *subTab = tabs->widget(2);
    rig.live->setValue(Pxa::inputAddress(1).child("name"), QStringLiteral("Low End"));
    QCOMPARE(tabTexts(tabs), (QStringList{"Dashboard", "1/2: Main", "3: Low End", "4: Fill"}));
    QCOMPARE(tabs->widget(2), subTab);
    // A value outside the channels' names leaves the captions alone, even one
    // that would change them if they were read again.
    rig.live->setValue(windowOutputItem(3, "input-ref"), 0);
    QCOMPARE(tabTexts(tabs), (QStringList{"Dashboard", "1/2: Main", "3: Low End", "4: Fill"}));
}

void TestControllerWindow::shownWindowDemandsMonitoringAndHiddenNone()
{
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    Pxl::SyncManagerAmp2 *manager = rig.manager.get();
    const QList<int> categories{AbstractSyncManager::XoverPresetList, AbstractSyncManager::Preset,
                                AbstractSyncManager::Monitoring};
    QList<int> before;
    for (int category : categories)
        before << manager->demandCount(category);
    const auto demandsAdded = [&](int added) {
        for (int i = 0; i < categories.size(); ++i) {
            if (manager->demandCount(categories[i]) != before[i] + added)
                return false;
        }
        return manager->demandCount(AbstractSyncManager::DeviceData) == 0;
    };

    auto window = std::make_unique<ControllerWindow>(m_registry.get(), manager, nullptr, nullptr, nullptr, nullptr);
    QVERIFY(demandsAdded(0));
    window->show();
    QVERIFY(demandsAdded(1));
    window->close();
    QVERIFY(demandsAdded(0));
    window->showNormal();
    window->showNormal();
    QVERIFY(demandsAdded(1));
    window.reset();
    QVERIFY(demandsAdded(0));
}

void TestControllerWindow::inputLevelHistoriesFollowTheMonitoringPeriod_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("kept");
    QTest::newRow("no monitoring period") << 0 << 1;
    QTest::newRow("10 ms") << 1 << 200;
    QTest::newRow("30 ms") << 3 << 66;
    QTest::newRow("2 s") << 200 << 1;
    QTest::newRow("2.5 s") << 250 << 1;
}

void TestControllerWindow::inputLevelHistoriesFollowTheMonitoringPeriod()
{
    QFETCH(int, period);
    QFETCH(int, kept);
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    ControllerWindow window(m_registry.get(), rig.manager.get(), nullptr, nullptr, nullptr, nullptr);
    window.show();
    rig.manager->pulser()->setMonitoringPeriod(quint8(period));
    for (int n = 1; n <= 300; ++n) {
        QVector<float> levels(12, 0.0f);
        levels[0] = float(n);
        levels[11] = float(301 - n);
        emit rig.device->receivedMonitoringData(rig.device.get(), monitoring(levels), 0);
    }
    const QVector<std::deque<float>> &histories = window.inputLevelHistories();
    QCOMPARE(histories.size(), 12);
    for (const std::deque<float> &history : histories)
        QCOMPARE(int(history.size()), kept);
    // The newest samples are kept.
    QCOMPARE(histories[0].front(), float(300 - kept + 1));
    QCOMPARE(histories[0].back(), 300.0f);
    QCOMPARE(histories[11].back(), 1.0f);
}

void TestControllerWindow::historiesAdaptToTheNumberOfInputs()
{
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    ControllerWindow window(m_registry.get(), rig.manager.get(), nullptr, nullptr, nullptr, nullptr);
    rig.manager->pulser()->setMonitoringPeriod(1);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ngui.controller.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "Adapting size of inLevelHist: 0 -> 12");
    for (int n = 0; n < 3; ++n)
        emit rig.device->receivedMonitoringData(rig.device.get(), monitoring(QVector<float>(12, 0.5f)), 0);
    QTest::ignoreMessage(QtDebugMsg, "Adapting size of inLevelHist: 12 -> 4");
    emit rig.device->receivedMonitoringData(rig.device.get(), monitoring(QVector<float>(4, 0.25f)), 0);
    QTest::ignoreMessage(QtDebugMsg, "Adapting size of inLevelHist: 4 -> 8");
    emit rig.device->receivedMonitoringData(rig.device.get(), monitoring(QVector<float>(8, 0.125f)), 0);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    const QVector<std::deque<float>> &histories = window.inputLevelHistories();
    QCOMPARE(histories.size(), 8);
    // Kept histories go on, new ones start with the new message.
    QCOMPARE(histories[0], (std::deque<float>{0.5f, 0.5f, 0.5f, 0.25f, 0.125f}));
    QCOMPARE(histories[3], (std::deque<float>{0.5f, 0.5f, 0.5f, 0.25f, 0.125f}));
    QCOMPARE(histories[4], (std::deque<float>{0.125f}));
}

void TestControllerWindow::windowOutlivesItsSyncManager()
{
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    ControllerWindow window(m_registry.get(), rig.manager.get(), nullptr, nullptr, nullptr, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    rig.manager->pulser()->setMonitoringPeriod(10);

    // The device's sync manager goes while the window is open: nothing of it
    // is reached any more, and the window goes on until it is closed.
    rig.manager.reset();
    emit rig.device->receivedMonitoringData(rig.device.get(), monitoring(QVector<float>(12, 0.5f)), 0);
    QCOMPARE(window.inputLevelHistories().size(), 12);
    QCOMPARE(int(window.inputLevelHistories().at(0).size()), 1);
    window.hide();
    window.show();
    QVERIFY(window.close());
}

// The window opens within the screen's room on a full HD and a laptop
// screen at 100 % and 125 %: where the dashboard or a channel page is
// taller, it scrolls, and the status bar stays on the screen.
void TestControllerWindow::fitsTheScreen_data()
{
    HalcyraTest::addScreenFitRows();
}

void TestControllerWindow::fitsTheScreen()
{
    const HalcyraTest::ScreenFitRow row;
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    ControllerWindow window(m_registry.get(), rig.manager.get(), nullptr, nullptr, nullptr, nullptr);
    row.show(&window, HalcyraTest::ProgramStyle::Application);
    if (QTest::currentTestFailed())
        return;
    // The window's content as the user works in it, without the overlay
    // that covers it while the device is not in step.
    window.glassOverlay()->hide();
    QTabWidget *tabs = window.tabWidget();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        const QString shot = i == 0 ? QStringLiteral("controllerwindow_dashboard")
                                    : QStringLiteral("controllerwindow_channel");
        row.verifyFits(&window, shot);
        // With the window system's frame too, its buttons on the screen.
        row.verifyOnScreen(&window, shot, HalcyraTest::Texts::LabelsAndTableTitles);
        // A page may scroll down, never sideways: it is as narrow as the
        // window.
        for (const QScrollArea *area : window.findChildren<QScrollArea *>()) {
            if (area->isVisible())
                QVERIFY2(!area->horizontalScrollBar()->isVisible(),
                         qPrintable(QStringLiteral("\"%1\" scrolls sideways: %2 px in %3 px")
                                        .arg(area->objectName())
                                        .arg(area->widget() ? area->widget()->width() : 0)
                                        .arg(area->viewport()->width())));
        }
        QStatusBar *status = window.statusBar();
        QVERIFY(status->isVisible());
        QVERIFY(window.rect().contains(QRect(status->mapTo(&window, QPoint(0, 0)), status->size())));
    }
}

} // namespace ControllerWindowTest

using ControllerWindowTest::TestControllerWindow;

HALCYRA_WIDGET_TEST_MAIN(TestControllerWindow)
#include "tst_controllerwindow.moc"
