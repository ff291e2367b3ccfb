/*
 * Drives the manager window through Qt Test and checks what a user would see: widgets looked up by
 * object name, the texts of the device table and the count in the status bar. A test first builds
 * its window with makeWindow, then fills it either with demo devices through addDevice or, in one
 * case, with devices that a UDP emulator plays on loopback. Device changes travel from the device
 * manager to the overview model and on through a sorting and filtering proxy to the table, so
 * tests compare model texts as well as widgets. The registry, the silent port and the temporary
 * folder are shared by all tests, while window and devices are torn down after each one.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUdpSocket>
#include <QtTest>
#include <memory>
#include <vector>

#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "common/views/partiallysortableheaderview.h"
#include "manager/overview/devicemanagertableview.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/logcapture.h"
#include "support/managerwindowrig.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/udpemulator.h"
#include "support/widgettestmain.h"

namespace ManagerWindowTest {

using Emu::EmulatedDevice;
using Emu::UdpEmulator;

namespace {

// Base of the emulated devices' ids: the device number is added to it, so device 2 gets 0xD1000002
// and no two devices share an id.
constexpr quint32 FirstUid = 0xD1000000u;

// A second-generation amplifier as the emulator plays it: its device data and
// empty preset and crossover lists.
void playAmp2(EmulatedDevice *device, const QString &name)
{
    // The leading :: is needed, because the parameter of the same name hides the fixture's global
    // function inside this body.
    Pxa::DeviceData data = ::device(176, "1.2.0.0");
    data.setName(name);
    // The answer is two zero bytes followed by one device data entry. QByteArray copies the
    // entry's bytes, so the payload stays valid after the local data object is gone.
    device->setAnswerPayload(0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
    device->setReadData(0x03, QByteArray(4, '\0'));
}

// Returns the display texts of one column from top to bottom. Because the order is kept, comparing
// the result with a list checks sorting and filtering along with the texts.
QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

} // namespace

// The manager window over demo devices and over the UDP emulator's
// devices on loopback: its services, layout, device table and device count.
class TestManagerWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once before everything else, init and
    // cleanup run around each test and around each row of its data. A _data slot runs before init,
    // so it has no window to work with.
    void initTestCase();
    void init();
    void cleanup();

    void layoutWithoutTheAbsentModules();
    void namedIconsAndAnimationExist_data();
    void namedIconsAndAnimationExist();
    void demoDevicesAreListedAndCounted();
    void showOfflineHidesAndShowsRowsWithoutReloading();
    void onlyTheFirstThreeColumnsSort_data();
    void onlyTheFirstThreeColumnsSort();
    void scaleFactorSizesFontWindowAndModuleAreas_data();
    void scaleFactorSizesFontWindowAndModuleAreas();
    void emulatedDevicesAreFoundAndFollowTheirLink();
    void hundredDevices();
    void devicesFoundOneByOneJoinInBatches();
    void startRequests_data();
    void startRequests();
    void raiseShowsAMinimisedWindow();

private:
    std::unique_ptr<ZorManagerWindow> makeWindow(quint16 devicePort = 0);
    Pxa::MockDevice *addDevice(quint16 type, const QString &name);

    // Handed as a raw pointer to the window's services and to the demo devices, so it has to
    // outlive both. It is filled once in initTestCase and kept across tests.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<ZorManagerWindow> m_window;
    // Holds the demo devices in the order they were added, which tests rely on when they reach for
    // front() or at(7).
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
    // Its port is the one windows talk to when no emulator runs. Keeping the socket for the whole
    // run keeps that port taken.
    std::unique_ptr<QUdpSocket> m_silentPort;
    // Created with the test object and removed with it, so files made while the rows of
    // startRequests are set up still exist when those rows run.
    QTemporaryDir m_dir;
};

void TestManagerWindow::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    // Fills the shared registry and the silent port that every later window needs. If this check
    // fails, Qt Test runs none of the tests.
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestManagerWindow::init()
{
    // The scale factor is global and survives a test. Without this reset, a window built after the
    // 1.5 row would be 1050 pixels wide instead of the 700 that the layout test expects.
    PxaGui::UiScaler::setScaleFactor(1.0);
}

// Also runs when a failed check has left a test early, so the teardown belongs here and not at the
// end of each test. The order matters: the manager is told to quit, then the window goes, and the
// devices it was given are freed last.
void TestManagerWindow::cleanup()
{
    // A test may have destroyed its window already, as the emulator test does, so there can be
    // nothing left to shut down.
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    m_devices.clear();
}

// Builds a window whose services stay on loopback. A devicePort of 0, the default, stands for the
// silent port; the emulator test passes the emulator's port instead.
std::unique_ptr<ZorManagerWindow> TestManagerWindow::makeWindow(quint16 devicePort)
{
    return std::make_unique<ZorManagerWindow>(
        loopbackManagerServices(m_registry.get(), devicePort ? devicePort : m_silentPort->localPort()));
}

// Needs m_window to be set, since the device joins that window's device manager. The returned
// pointer is only borrowed: m_devices owns the device until cleanup.
Pxa::MockDevice *TestManagerWindow::addDevice(quint16 type, const QString &name)
{
    return addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, type, name);
}

void TestManagerWindow::layoutWithoutTheAbsentModules()
{
    m_window = makeWindow();
    ZorManagerWindow &w = *m_window;
    QCOMPARE(w.objectName(), QStringLiteral("ZorManagerWindow"));
    QCOMPARE(w.windowTitle(), QStringLiteral("KL Halcyra"));
    QCOMPARE(ZorManagerWindow::vendorApplicationTitle(), QStringLiteral("KL Halcyra"));
    QVERIFY(w.acceptDrops());
    QCOMPARE(w.minimumWidth(), 700);
    QCOMPARE(w.maximumWidth(), 700);
    QCOMPARE(w.minimumHeight(), 400);
    QCOMPARE(QApplication::font().pixelSize(), 12);
    QCOMPARE(QApplication::font().hintingPreference(), QFont::PreferNoHinting);

    // The designer and scenario modules are absent: their areas show the logo
    // and an empty placeholder, and custom controllers have no tab.
    auto *left = w.findChild<QStackedWidget *>(QStringLiteral("leftStack"));
    auto *right = w.findChild<QStackedWidget *>(QStringLiteral("rightStack"));
    // findChild returns null for an unknown name, so this check has to come before the first use
    // of either pointer.
    QVERIFY(left && right);
    QCOMPARE(left->currentWidget()->objectName(), QStringLiteral("userPlaceholder"));
    QCOMPARE(right->currentWidget()->objectName(), QStringLiteral("placeholder"));
    QCOMPARE(left->height(), 120);
    QCOMPARE(right->maximumHeight(), 120);
    auto *logo = w.findChild<QLabel *>(QStringLiteral("logo1"));
    QCOMPARE(logo->size(), QSize(130, 90));
    // The vendor logo is drawn on a transparent background.
    const QImage picture = logo->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(picture.size(), QSize(130, 90));
    QVERIFY(picture.pixelColor(1, 1).alpha() == 0);
    // Counts the pixels that are not fully transparent. The picture has 130 x 90 = 11700 of them,
    // so more than 500 means that something was really drawn, while the clear pixel near the
    // corner shows that the background was not filled.
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            drawn += picture.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    QVERIFY(drawn > 500);
    // isHidden() is used because this window is never shown: isVisible() would be false for every
    // child, whether or not it had been hidden on purpose.
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("subtitle1"))->isHidden());
    auto *designer = w.findChild<QPushButton *>(QStringLiteral("openDeveloperButton"));
    QCOMPARE(designer->text(), QStringLiteral("System Designer"));
    QVERIFY(!designer->icon().isNull());
    QCOMPARE(w.findChild<QTextBrowser *>(QStringLiteral("developerSummary"))->toPlainText(),
             QStringLiteral("No Halcyra Designer project is opened so far."));
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tableTabs"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Devices"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Custom Controllers"));
    // Custom controllers are part of the program: their tab is shown.
    QVERIFY(tabs->isTabVisible(1));
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("cusConCreateButton"))->icon().isNull());
    // Only menus with entries whose services exist: no "&Developer"; "&File"
    // browses the speaker presets of definition files.
    QStringList menus;
    for (const QAction *menu : w.menuBar()->actions())
        menus << menu->text();
    // Compares the order of the menus too, since actions() lists them as they stand in the bar.
    // The texts keep the & that marks the shortcut letter.
    QCOMPARE(menus, (QStringList{"&File", "&Devices", "&View", "&Help"}));

    // The device table and the count of no devices.
    auto *table = w.findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    QVERIFY(table);
    // The table has to sit on the proxy and not on the overview model itself, otherwise sorting
    // and hiding offline rows would have no effect on it.
    QCOMPARE(table->model(), w.deviceSortFilterModel());
    // One share of the width per column, seven in all, adding up to 1.
    QCOMPARE(table->relativeColumnSizes(), (QVector<double>{0.26, 0.16, 0.14, 0.2, 0.09, 0.09, 0.06}));
    QVERIFY(table->verticalHeader()->isHidden());
    QVERIFY(table->property("hasHeader").toBool());
    auto *label = w.findChild<QLabel *>(QStringLiteral("deviceCountLabel"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), w.statusBar());
    QCOMPARE(label->text(), QStringLiteral("0 device(s) (0 online)"));
}

void TestManagerWindow::namedIconsAndAnimationExist_data()
{
    // Each row names an icon and the forTable flag that the test passes on to the icon lookup.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("forTable");
    // The window's buttons.
    QTest::newRow("plus32") << "plus32" << false;
    QTest::newRow("box32") << "box32" << false;
    // The overview model, its entries' actions and the delegate.
    for (const char *name : {"exchange32", "lock32", "unlock32", "warning32", "gear32", "bargraph32", "boxupload32",
                             "leftturnarrow32", "lightbulb32", "linedpaper32", "monitor32", "smile32", "upload32",
                             "wrench32"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // The menus' entries.
    QTest::newRow("notepencil32") << "notepencil32" << true;
    QTest::newRow("bag32") << "bag32" << true;
    // Named by the device status, the user preset menus and the scenario
    // editors' header.
    for (const char *name : {"check32", "block32", "turnright32", "arrowup", "arrowdown", "pencil32", "minus32"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
}

void TestManagerWindow::namedIconsAndAnimationExist()
{
    QFETCH(QString, name);
    QFETCH(bool, forTable);
    QStringList lines;
    QIcon icon;
    {
        // The block limits the capture to the lookup alone. The lines are copied out while the
        // capture still exists and are compared after it has ended.
        LogCapture capture;
        icon = GlobalStyleParams::instance()->icon(name, forTable, QString());
        lines = capture.lines();
    }
    // The lookup must log nothing at all, so a complaint about an icon fails the row even if a
    // usable picture comes back.
    QCOMPARE(lines, QStringList());
    QVERIFY(!icon.pixmap(QSize(24, 24), QIcon::Normal).isNull());
    QVERIFY(!icon.pixmap(QSize(24, 24), QIcon::Disabled).isNull());
    // The busy animation of the connection cells.
    QMovie busy(QStringLiteral("://resources/minibusy.gif"));
    QVERIFY(busy.isValid());
    // A valid file with a single frame would load without error but show no movement.
    QVERIFY(busy.frameCount() > 1);
    // The move arrows of the designer's preset list menu, named by path.
    for (const char *path : {"://resources/arrowup.png", "://resources/arrowdown.png"})
        QVERIFY2(!QIcon(QString::fromLatin1(path)).pixmap(QSize(24, 24)).isNull(), path);
}

void TestManagerWindow::demoDevicesAreListedAndCounted()
{
    m_window = makeWindow();
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("deviceCountLabel"));
    addDevice(176, QStringLiteral("FOH Left"));
    Pxa::MockDevice *monitor = addDevice(128, QStringLiteral("Monitor Amp"));
    // The angle brackets must come back from the model unchanged, not treated as markup.
    addDevice(273, QStringLiteral("Column <3>"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    const QAbstractItemModel *model = table->model();
    QCOMPARE(model->columnCount(), 7);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Name", "Type", "Connection", "Current Preset", "Input", "Controller", "Menu"}));
    // All three devices were added before the event loop ran again, so they are listed at once and
    // in the order they were added.
    QCOMPARE(columnTexts(model, 0), (QStringList{"FOH Left", "Monitor Amp", "Column <3>"}));
    QCOMPARE(columnTexts(model, 2), (QStringList{"Virtual", "Virtual", "Virtual"}));
    QCOMPARE(label->text(), QStringLiteral("3 device(s) (3 online)"));
    // The relative widths hold in the shown table: the first column takes about
    // 26 %, a little less when the Input column needs more for its button.
    QTRY_VERIFY(table->columnWidth(0) <= qRound(table->viewport()->width() * 0.26)
                && table->columnWidth(0) >= qRound(table->viewport()->width() * 0.24));
    // The delegate puts the row controls in: the menu button of the last row.
    QTRY_VERIFY(table->indexWidget(model->index(2, 6)));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_3_devices"));

    // Offline and back: the row stays, the count follows.
    monitor->setOnline(false);
    // Compared without waiting: the label has to be up to date by the time setOnline returns. The
    // same holds for the connection cell below.
    QCOMPARE(label->text(), QStringLiteral("3 device(s) (2 online)"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Offline"));
    monitor->setOnline(true);
    QCOMPARE(label->text(), QStringLiteral("3 device(s) (3 online)"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Virtual"));
}

void TestManagerWindow::showOfflineHidesAndShowsRowsWithoutReloading()
{
    m_window = makeWindow();
    ZorManagerWindow::DeviceSortFilterModel *proxy = m_window->deviceSortFilterModel();
    addDevice(176, QStringLiteral("A"));
    Pxa::MockDevice *b = addDevice(128, QStringLiteral("B"));
    addDevice(273, QStringLiteral("C"));
    // Offline rows are shown by default, which is why B still counts among the three rows after it
    // goes offline.
    QVERIFY(proxy->showOffline());
    b->setOnline(false);
    QCOMPARE(proxy->rowCount(), 3);

    DeviceOverviewModel *source = m_window->deviceOverviewModel();
    // The spies watch the overview model and not the proxy, whose rows are meant to come and go.
    // If both stay at zero, filtering alone changed the table and no device was listed anew.
    QSignalSpy reset(source, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(source, &QAbstractItemModel::rowsInserted);
    proxy->setShowOffline(false);
    QCOMPARE(columnTexts(proxy, 0), (QStringList{"A", "C"}));
    // A device going offline while hidden rows are filtered leaves the table
    // too, with the next announcement of row changes.
    m_devices.front()->setOnline(false);
    // Waits with the event loop running, because the proxy takes up this change later than the
    // call that caused it.
    QTRY_COMPARE(columnTexts(proxy, 0), (QStringList{"C"}));
    m_devices.front()->setOnline(true);
    QTRY_COMPARE(columnTexts(proxy, 0), (QStringList{"A", "C"}));
    proxy->setShowOffline(true);
    // B returns between A and C, not at the end, because the proxy only hid the row and the
    // overview kept its place.
    QCOMPARE(columnTexts(proxy, 0), (QStringList{"A", "B", "C"}));
    QCOMPARE(source->rowCount(), 3);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), 0);
    // The count always counts every row of the overview.
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("deviceCountLabel"))->text(),
             QStringLiteral("3 device(s) (2 online)"));
}

void TestManagerWindow::onlyTheFirstThreeColumnsSort_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("sorts");
    // Sections 0 to 2 are expected to sort, 3 to 6 are expected to ignore the click.
    for (int s = 0; s < 7; ++s)
        QTest::addRow("section %d", s) << s << (s <= 2);
}

void TestManagerWindow::onlyTheFirstThreeColumnsSort()
{
    QFETCH(int, section);
    QFETCH(bool, sorts);
    m_window = makeWindow();
    addDevice(176, QStringLiteral("Beta"));
    addDevice(128, QStringLiteral("Alpha"));
    addDevice(273, QStringLiteral("Gamma"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    auto *header = qobject_cast<PartiallySortableHeaderView *>(table->horizontalHeader());
    QVERIFY(header);
    QCOMPARE(header->sortableSections(), (QVector<int>{0, 1, 2}));
    // Found order until the user picks a column.
    QCOMPARE(columnTexts(table->model(), 0), (QStringList{"Beta", "Alpha", "Gamma"}));

    // Aims at the middle of the section: its left edge within the viewport plus half its width.
    // The click goes to the viewport because that is the widget of a header view that takes mouse
    // input.
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // A proxy that was never sorted reports -1, so a click on one of the other sections must leave
    // that value untouched.
    QCOMPARE(m_window->deviceSortFilterModel()->sortColumn(), sorts ? section : -1);
    // The first click sorts ascending, which moves Alpha ahead of Beta.
    if (section == 0) {
        QCOMPARE(columnTexts(table->model(), 0), (QStringList{"Alpha", "Beta", "Gamma"}));
        SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_sorted_by_name"));
    }
    if (!sorts)
        QCOMPARE(columnTexts(table->model(), 0), (QStringList{"Beta", "Alpha", "Gamma"}));
}

void TestManagerWindow::scaleFactorSizesFontWindowAndModuleAreas_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("areaHeight");
    QTest::newRow("1.0") << 1.0 << 12 << 700 << 120;
    // The expected values are the sizes at 1.0 times the factor: 12 x 1.25 = 15, 700 x 1.25 = 875
    // and 120 x 1.25 = 150. These factors give whole pixels, so rounding plays no part here.
    QTest::newRow("1.25") << 1.25 << 15 << 875 << 150;
    QTest::newRow("1.5") << 1.5 << 18 << 1050 << 180;
}

void TestManagerWindow::scaleFactorSizesFontWindowAndModuleAreas()
{
    QFETCH(double, factor);
    QFETCH(int, fontPixels);
    QFETCH(int, width);
    QFETCH(int, areaHeight);
    // Has to be set before the window is built, and init puts it back to 1.0 before the next row.
    PxaGui::UiScaler::setScaleFactor(factor);
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(QApplication::font().pixelSize(), fontPixels);
    QCOMPARE(m_window->width(), width);
    // Only a lower bound, as the scaled 400 is the minimum height and the window may be taller
    // than that.
    QVERIFY(m_window->height() >= qRound(400 * factor));
    for (const char *name : {"leftStack", "rightStack"}) {
        auto *stack = m_window->findChild<QStackedWidget *>(QLatin1String(name));
        QCOMPARE(stack->minimumHeight(), areaHeight);
        QCOMPARE(stack->maximumHeight(), areaHeight);
    }
    // Here rounding does matter: at 1.25 the logo is 162.5 x 112.5, which qRound turns into 163 x
    // 113.
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("logo1"))->size(),
             QSize(qRound(130 * factor), qRound(90 * factor)));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_scale_%1").arg(QTest::currentDataTag()));
}

void TestManagerWindow::emulatedDevicesAreFoundAndFollowTheirLink()
{
    // Declared before the emulator and so destroyed after it, which keeps the quick link timing in
    // force for the emulator's whole life.
    const LinkTimingGuard timing(Emu::EmulatedDeviceLink::quickTiming());
    UdpEmulator emu;
    QVERIFY(emu.runInOwnThread());
    // The emulator lives in its own thread, so devices are created, read and changed inside run().
    // The lambdas capture locals by reference, which is sound only because run() returns after the
    // lambda has finished.
    emu.run([&] {
        // Three devices, numbered 2 to 4. The number also selects the address, so address(3) below
        // belongs to "Amp 3".
        for (int n = 2; n < 5; ++n) {
            EmulatedDevice *d = emu.addDevice(n, FirstUid + quint32(n));
            QVERIFY(d);
            playAmp2(d, QStringLiteral("Amp %1").arg(n));
        }
    });
    m_window = makeWindow(emu.port());
    // Tells the manager which addresses to look at; without the emulator's addresses it would have
    // no reason to ask these devices.
    m_window->deviceManager()->ipExchanger()->setWatchlist(emu.addresses());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("deviceCountLabel"));
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("3 device(s) (3 online)"), 30000);
    const QAbstractItemModel *model = table->model();
    // Devices found one after the other join the table in batches.
    QTRY_COMPARE(model->rowCount(), 3);
    // All three play the same device data, so their type texts must agree. Three empty cells would
    // agree as well, which is why the next check asks for some text.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->index(row, 1).data().toString(), model->index(0, 1).data().toString());
    QVERIFY(!model->index(0, 1).data().toString().isEmpty());
    QVERIFY(columnTexts(model, 2).contains(Emu::UdpEmulator::address(3).toString()));
    // Each device was asked for its device data.
    for (int n = 2; n < 5; ++n) {
        // Counted inside the emulator's thread and read here once run() has returned. 0x02 is the
        // message type that playAmp2 answers with the device data.
        int reads = 0;
        emu.run([&] { reads = emu.device(n)->payloadsOfType(0x02).size(); });
        QVERIFY2(reads >= 1, qPrintable(QString::number(n)));
    }

    // One device stops answering and comes back.
    const int row = columnTexts(model, 2).indexOf(Emu::UdpEmulator::address(3).toString());
    // The device still exists but loses everything sent to it, so the manager can only notice the
    // silence. The row was looked up by address beforehand, since that cell reads "Offline" from
    // now on.
    emu.run([&] { emu.device(3)->faults().dropIncoming = 1.0; });
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("3 device(s) (2 online)"), 20000);
    // An unanswered device keeps its row, which lets the same row number be used again after it
    // comes back.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(row, 2).data().toString(), QStringLiteral("Offline"));
    emu.run([&] { emu.device(3)->faults().dropIncoming = 0.0; });
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("3 device(s) (3 online)"), 20000);
    QCOMPARE(model->index(row, 2).data().toString(), Emu::UdpEmulator::address(3).toString());
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_3_emulated_devices"));

    // Done here and not left to cleanup, because the emulator is a local object that is gone
    // before cleanup runs. The window must stop talking to it first.
    m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
}

void TestManagerWindow::hundredDevices()
{
    m_window = makeWindow();
    static const quint16 types[] = {176, 128, 273, 154};
    // Cycles through the four types, 25 devices of each. The number is padded to three digits, so
    // the names run from "Stage 001" to "Stage 100".
    for (int i = 0; i < 100; ++i)
        addDevice(types[i % 4], QStringLiteral("Stage %1").arg(i + 1, 3, 10, QLatin1Char('0')));
    // Index 7 is "Stage 008", which leaves 99 of the 100 devices online.
    m_devices.at(7)->setOnline(false);
    m_window->resize(m_window->width(), 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *table = m_window->findChild<DeviceManagerTableView *>(QStringLiteral("deviceTableView"));
    // No batching is expected here, as the loop above adds every device within one turn of the
    // event loop.
    QCOMPARE(table->model()->rowCount(), 100);
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("deviceCountLabel"))->text(),
             QStringLiteral("100 device(s) (99 online)"));
    QTRY_VERIFY(table->indexWidget(table->model()->index(0, 6)));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_100_devices"));
}

// Devices found in one turn of the event loop are listed at once; devices
// found in the turns after it wait for the next batch, a few rows at a time,
// in the order they were found. The device count never waits.
void TestManagerWindow::devicesFoundOneByOneJoinInBatches()
{
    using Proxy = ZorManagerWindow::DeviceSortFilterModel;
    m_window = makeWindow();
    Proxy *proxy = m_window->deviceSortFilterModel();
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("deviceCountLabel"));
    QStringList names{QStringLiteral("First"), QStringLiteral("Same turn")};
    addDevice(176, names.at(0));
    addDevice(128, names.at(1));
    // Compared at once, with no event loop in between: devices of the first turn must not wait for
    // a batch.
    QCOMPARE(columnTexts(proxy, 0), names);

    // Created after the first two rows are in, so it records only the rows of the later devices.
    QSignalSpy inserted(proxy, &QAbstractItemModel::rowsInserted);
    QTest::qWait(5); // that turn ends
    constexpr int Later = 14;
    for (int i = 0; i < Later; ++i) {
        names << QStringLiteral("Later %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        addDevice(273, names.last());
        // Ends a turn after each device, so every one of them counts as found later and has to
        // wait for a batch.
        QCoreApplication::processEvents();
    }
    QCOMPARE(label->text(), QStringLiteral("16 device(s) (16 online)"));
    // Shows that rows lag behind while the label already says 16: fewer than 2 + 14 names are
    // listed at this point.
    QVERIFY(proxy->rowCount() < names.size());
    QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), names.size(), 5000);
    QCOMPARE(columnTexts(proxy, 0), names);
    int shown = 0;
    // Each recorded signal carries the parent, the first and the last inserted row, both ends
    // included. Rows 2 to 4 therefore make 4 - 2 + 1 = 3 rows.
    for (const QList<QVariant> &batch : inserted) {
        const int rows = batch.at(2).toInt() - batch.at(1).toInt() + 1;
        QVERIFY2(rows <= Proxy::NewRowsPerBatch, qPrintable(QString::number(rows)));
        shown += rows;
    }
    QCOMPARE(shown, Later);
    // The division rounds up to the smallest number of batches that can hold all later rows. With
    // a batch size of 4, for example, (14 + 3) / 4 gives 4.
    QVERIFY(inserted.count() >= (Later + Proxy::NewRowsPerBatch - 1) / Proxy::NewRowsPerBatch);
    // One insertion per device would make 14, so a smaller count proves that rows really were
    // grouped.
    QVERIFY(inserted.count() < Later);
}

void TestManagerWindow::startRequests_data()
{
    QVERIFY(m_dir.isValid());
    const QString file = m_dir.filePath(QStringLiteral("Bühne Ω.hyp"));
    // Creates an empty file whose name goes beyond ASCII, so the path only survives if the message
    // is read as UTF-8.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A folder that carries the file extension, so its name alone does not give it away.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.hyp"));

    QTest::addColumn<QByteArray>("message");
    // An empty "opened" means that nothing may be opened, and an empty "warning" that no warning
    // may be logged. Each row fills exactly one of the two.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("warning");
    const QString ignoring = QStringLiteral("Ignoring the request to open %1 - it is no absolute path");
    QTest::newRow("absolute path of a file") << QByteArray("open:" + file.toUtf8()) << file << QString();
    QTest::newRow("relative path") << QByteArray("open:Bühne Ω.hyp") << QString() << ignoring.arg("Bühne Ω.hyp");
    // Paths that name no file are opened too: the opening tells why they cannot be read.
    const QString missing = m_dir.filePath(QStringLiteral("missing.hyp"));
    QTest::newRow("missing file") << QByteArray("open:" + missing.toUtf8()) << missing << QString();
    const QString folder = m_dir.filePath(QStringLiteral("folder.hyp"));
    QTest::newRow("a folder") << QByteArray("open:" + folder.toUtf8()) << folder << QString();
    QTest::newRow("empty path") << QByteArray("open:") << QString() << ignoring.arg(QString());
    QTest::newRow("unknown message") << QByteArray("close") << QString()
                                     << QStringLiteral("Message is not understood. Ignoring.");
    // The offscreen platform cannot raise windows and says so.
    QTest::newRow("raise") << QByteArray("raise") << QString() << QStringLiteral("This plugin does not support raise()");
    // A NUL byte ends no path: the file before it is not opened.
    QTest::newRow("NUL byte after a file") << QByteArray("open:" + file.toUtf8() + QByteArray("\0junk", 5))
                                           << QString() << QStringLiteral("Message is not understood. Ignoring.");
    // The length is given explicitly because QByteArray would otherwise stop at the NUL and the
    // row would send a plain "raise".
    QTest::newRow("NUL byte in raise") << QByteArray("raise\0", 6) << QString()
                                       << QStringLiteral("Message is not understood. Ignoring.");
    // "raise" is the whole message or none.
    QTest::newRow("raise with more") << QByteArray("raiseopen:" + file.toUtf8()) << QString()
                                     << QStringLiteral("Message is not understood. Ignoring.");
    // A message at the size cap of a later instance is written to the log once, shortened.
    QTest::newRow("path at the message cap")
        << (QByteArray("open:/") + QByteArray(64 * 1024 - 6, 'a')) << QString()
        << QStringLiteral("Ignoring the request to open the path above - it is longer than any path");
}

void TestManagerWindow::startRequests()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, opened);
    QFETCH(QString, warning);
    // Installed before the window exists, so the message boxes of the whole test are recorded and
    // can be checked below.
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    // Later rules win over earlier ones: debug output is switched off everywhere and then on again
    // for the window's own category. The exact line count below depends on this.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ngui.manager.window.debug=true"));
    QStringList lines;
    {
        LogCapture capture;
        m_window->handleApplicationMessage(message);
        lines = capture.lines();
    }
    // Switches the window's category off again so its debug lines do not reach the tests that
    // follow.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // One line for the received message, plus one for an opened file and one for a warning. As
    // each row expects one of the latter, every row comes to two lines.
    QCOMPARE(lines.size(), 1 + (opened.isEmpty() ? 0 : 1) + (warning.isEmpty() ? 0 : 1));
    QVERIFY(lines.first().startsWith(QStringLiteral("debug: Received application message: \"")));
    // No line carries more than the start of a long message.
    for (const QString &line : qAsConst(lines))
        QVERIFY2(line.size() < 1024, qPrintable(line.left(80)));
    // A shortened message still states its full size, which for the row at the cap is 65536 bytes.
    if (message.size() > 1024)
        QVERIFY(lines.first().endsWith(QStringLiteral("... (%1 bytes)\"").arg(message.size())));
    if (!opened.isEmpty()) {
        QCOMPARE(lines.last(), QStringLiteral("debug: Opening file ") + opened);
        // The request gets as far as the opening itself, which then reports to the user in exactly
        // one box.
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.first().title, QStringLiteral("Scenario project Not Available"));
    } else {
        QVERIFY(prompter->boxes.isEmpty());
    }
    if (!warning.isEmpty())
        QCOMPARE(lines.last(), QStringLiteral("warning: ") + warning);
}

void TestManagerWindow::raiseShowsAMinimisedWindow()
{
    m_window = makeWindow();
    // Gives the message something to undo. Both checks below follow directly, so the window has to
    // be restored by the time the handler returns.
    m_window->showMinimized();
    m_window->handleApplicationMessage("raise");
    QVERIFY(!m_window->isMinimized());
    QVERIFY(m_window->isVisible());
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_raised"));
}

} // namespace ManagerWindowTest

using ManagerWindowTest::TestManagerWindow;

// The macro takes the class by its plain name, hence the using line above. The moc file has to be
// included here because the Q_OBJECT class is defined in a source file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestManagerWindow)
#include "tst_managerwindow.moc"
