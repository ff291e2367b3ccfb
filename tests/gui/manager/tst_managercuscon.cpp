/*
 * Checks what the manager window lets a user do with custom controllers: list, run, save, clone,
 * erase and design them. init() gives each test cleared settings, a fresh data folder, a manager
 * window and two online demo amplifiers. For tests that need a finished controller,
 * installController() stores a definition on these devices and waits until the manager has read it
 * back. The tests then press buttons in the table and its menus and look at the windows, files and
 * device values that result. Runtime windows, status displays and the creator belong to the
 * window's custom-controller actions, so they are fetched from there and go with the manager
 * window.
 */
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

#include "common/utils/uiscaler.h"
#include "cuscon/controls/ctlgain.h"
#include "cuscon/controls/tabwidget.h"
#include "cuscon/runtime/cusconmainwindow.h"
#include <QSlider>
#include "cuscon/runtime/cuscondetailedstatusdisplay.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/window/managercusconactions.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "support/amp2rigs.h"
#include "support/cusconstore.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/managerwindowrig.h"
#include "support/popupmenus.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/udpemulator.h"
#include "support/widgettestmain.h"

using Pxl::Cus::DeviceSyncer;
using Pxl::Cus::OverviewModel;

namespace {

// A control's connection is a device id plus an address inside that device, so this one address
// serves for all the devices.
const Pxa::TIAddr in0{"device", "input", 0};

} // namespace

class TestManagerCusCon : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // A slot ending in _data fills the table of rows for the slot of the same name. init() and
    // cleanup() run around each row, so each one starts with a new window and new devices.
    void devicesHtmlList_data();
    void devicesHtmlList();
    void tableListsTheController();
    void rowMenuOffersTheControllerActions();
    void saveWritesTheFile();
    void failedSaveIsReported();
    void incompleteControllerWarnsBeforeSaving();
    void statusCellOpensTheStatusDisplay();
    void runtimeWindowChangesEveryDevice();
    void eraseAsksAndClosesTheWindows();
    void windowButtonFollowsTheWindow_data();
    void windowButtonFollowsTheWindow();
    void cloneOpensTheCreator();
    void createButtonStartsANewDesign();
    void dirtyCreatorVetoesTheQuit();
    void replacingADirtyDesignAsksFirst_data();
    void replacingADirtyDesignAsksFirst();
    void removeFromViewShowsTheNameAsItIs();
    void windowGoesWithADesignOverItsDevices();
    void runtimeWindowsAndDisplaysGoWithTheManager();

private:
    // Returns null on failure instead of checking by itself, so the calling test can stop with its
    // own QVERIFY.
    DeviceSyncer *installController(const QString &name);
    // Shows the window on its custom-controller tab; the tab's table.
    QTableView *showCusConTable();
    // The widget the table shows in the controller's cell of that column, once
    // the table has made it.
    QWidget *cellWidget(const DeviceSyncer *syncer, int column);
    // Picks the entry from the controller's row menu in the table, as a user does.
    bool pickFromRowMenu(const DeviceSyncer *syncer, const QString &text);
    // Clicks the controller's window button in the table.
    bool clickWindowButton(const DeviceSyncer *syncer);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    // The window's data folder lies in here, so the directory has to outlive the window.
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ZorManagerWindow> m_window;
    // Owns the demo amplifiers; the window's device manager works with plain pointers to them.
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
};

void TestManagerCusCon::initTestCase()
{
    // Has to come first: init() and cleanup() clear QSettings, and that must hit a store of the
    // test's own, not the settings of whoever runs it.
    useEmptyTestSettings(QStringLiteral("TestManagerCusCon"));
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestManagerCusCon::init()
{
    PxaGui::UiScaler::setScaleFactor(1.0);
    QSettings().clear();
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    // The services are handed over when the window is built, so the folder must be filled in
    // before that.
    services.dataFolder = m_data->path();
    m_window = std::make_unique<ZorManagerWindow>(services);
    m_devices = demoAmplifiers(m_registry.get(), m_window->deviceManager(), 2);
    // Definitions are stored on the devices through requests, so the tests start only when both
    // are online.
    for (const auto &d : m_devices)
        QTRY_VERIFY(d->isOnline());
}

void TestManagerCusCon::cleanup()
{
    // The device manager is stopped while its devices still exist, then the window goes before the
    // devices it points to, and the data folder goes after the window that was given it. Tests
    // that remove the window themselves leave a null pointer here.
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    m_devices.clear();
    m_data.reset();
    QSettings().clear();
}

DeviceSyncer *TestManagerCusCon::installController(const QString &name)
{
    auto definition = QSharedPointer<Pxa::CusConDefinition>::create(name, QColor(Qt::red));
    // A single gain control connected to the first input of each device, so moving it has to
    // change all of them. As the only control it has index 0 wherever the tests look at controls
    // or values.
    Pxa::CusConCtlDefinition level;
    level.name = "Level";
    level.type = Pxa::Gain;
    for (const auto &d : m_devices)
        level.connections.append({d->uniqueId(), in0});
    definition->addControl(level);
    // Each device gets the whole definition, including the connections to the other devices. One
    // device that fails to store it is enough to give up.
    for (const auto &d : m_devices) {
        if (!storeCusConDefinition(d.get(), definition))
            return nullptr;
    }
    Pxl::Cus::Manager *manager = m_window->cusConManager();
    // Starts the search at once, so the test does not depend on when the manager would next look
    // by itself.
    manager->forceRescan();
    // Despite its name, syncerByName() is given the definition's id here, not the visible name.
    if (!QTest::qWaitFor([&] { return manager->syncerByName(definition->id()); }, 5000))
        return nullptr;
    DeviceSyncer *syncer = manager->syncerByName(definition->id());
    // Being found is not enough: the syncer may appear while parts of the definition are still
    // missing. Only Complete lets the tests rely on its controls and devices.
    if (!QTest::qWaitFor([&] { return syncer->definitionState() == Pxl::Cus::Complete; }, 5000))
        return nullptr;
    return syncer;
}

void TestManagerCusCon::devicesHtmlList_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("unknown");
    QTest::addColumn<QString>("html");
    // No names and no unknown devices still give a valid, empty list.
    QTest::newRow("empty") << QStringList() << 0 << QStringLiteral("<ul></ul>");
    // The unknown devices share one last item that holds their number, so one name and a count of
    // 2 make two items.
    QTest::newRow("unknown") << QStringList{QStringLiteral("Left")} << 2
                             << QStringLiteral("<ul><li>Left</li><li><i>+ 2 unknown devices</i></li></ul>");
    // Names come from the devices: markup in them is shown as text.
    QTest::newRow("escaped") << QStringList{QStringLiteral("<b>A&B</b>")} << 0
                             << QStringLiteral("<ul><li>&lt;b&gt;A&amp;B&lt;/b&gt;</li></ul>");
}

void TestManagerCusCon::devicesHtmlList()
{
    QFETCH(QStringList, names);
    QFETCH(int, unknown);
    QFETCH(QString, html);
    QList<Pxa::Device *> devices;
    for (const QString &name : names)
        devices.append(addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, 176, name));
    // The list items follow the order of the devices passed in; eraseAsksAndClosesTheWindows()
    // builds on that by sorting them first.
    QCOMPARE(ManagerCusConActions::devicesHtmlList(devices, unknown), html);
}

void TestManagerCusCon::tableListsTheController()
{
    DeviceSyncer *syncer = installController(QStringLiteral("Stage"));
    QVERIFY(syncer);
    // Widgets are found by their object names throughout, so renaming one in the window breaks
    // these lookups, not the build.
    auto *table = m_window->findChild<QTableView *>(QStringLiteral("cusconTableView"));
    QVERIFY(table);
    QCOMPARE(table->model(), m_window->cusConOverviewModel());
    QTRY_COMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, OverviewModel::NameColumn).data().toString(), QStringLiteral("Stage"));
    m_window->resize(1100, 700);
    m_window->show();
    auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tableTabs"));
    QVERIFY(tabs);
    tabs->setCurrentWidget(m_window->findChild<QWidget *>(QStringLiteral("cusConTab")));
    QVERIFY(tabs->isTabVisible(tabs->currentIndex()));
    // The row's menu button sits in its own cell once the table is laid out.
    const QModelIndex menu = table->model()->index(0, OverviewModel::MenuColumn);
    // The view creates the button and gives it its place in separate steps. Checking only that it
    // exists could succeed while it still lies elsewhere, so its centre must also fall inside the
    // cell.
    QTRY_VERIFY(table->indexWidget(menu)
                && table->visualRect(menu).contains(table->indexWidget(menu)->geometry().center()));
    SAVE_SCREENSHOT(m_window.get(), "manager_cuscon_table");
}

// The row's menu button offers the controller's actions; the one chosen runs.
QTableView *TestManagerCusCon::showCusConTable()
{
    // A fixed, roomy size keeps the columns in view. Clicks are placed with visualRect(), so the
    // cells must lie where a click can reach them.
    m_window->resize(1100, 700);
    m_window->show();
    auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tableTabs"));
    if (!tabs)
        return nullptr;
    // The table's tab must be the current one, as a table on a hidden page is not laid out and its
    // cells cannot be clicked.
    tabs->setCurrentWidget(m_window->findChild<QWidget *>(QStringLiteral("cusConTab")));
    return m_window->findChild<QTableView *>(QStringLiteral("cusconTableView"));
}

QWidget *TestManagerCusCon::cellWidget(const DeviceSyncer *syncer, int column)
{
    // Shows the window and the tab each time, so callers can ask for a cell without any
    // preparation.
    QTableView *table = showCusConTable();
    const OverviewModel *model = m_window->cusConOverviewModel();
    if (!table || !model)
        return nullptr;
    int row = -1;
    // The row is found through the controller it stands for, not through its name. The index is
    // then used on the table directly, which works because the table shows this very model with no
    // sorting model in between.
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->entry(r)->controller() == syncer)
            row = r;
    }
    if (row < 0)
        return nullptr;
    const QModelIndex cell = table->model()->index(row, column);
    // Cell widgets appear some time after their row does. After 5 seconds without one the result
    // is null.
    if (!QTest::qWaitFor([&] { return table->indexWidget(cell) != nullptr; }, 5000))
        return nullptr;
    return table->indexWidget(cell);
}

bool TestManagerCusCon::pickFromRowMenu(const DeviceSyncer *syncer, const QString &text)
{
    return pickFromButtonMenu(qobject_cast<QPushButton *>(cellWidget(syncer, OverviewModel::MenuColumn)), text);
}

bool TestManagerCusCon::clickWindowButton(const DeviceSyncer *syncer)
{
    auto *button = qobject_cast<QPushButton *>(cellWidget(syncer, OverviewModel::ControllerColumn));
    // A click on a disabled button does nothing and reports nothing, so it is turned into a false
    // that the calling test notices.
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void TestManagerCusCon::rowMenuOffersTheControllerActions()
{
    DeviceSyncer *syncer = installController(QStringLiteral("Stage"));
    QVERIFY(syncer);
    QTableView *table = showCusConTable();
    QVERIFY(table);
    QTRY_COMPARE(table->model()->rowCount(), 1);
    const QModelIndex cell = table->model()->index(0, OverviewModel::MenuColumn);
    QTRY_VERIFY(table->indexWidget(cell));
    auto *button = qobject_cast<QPushButton *>(table->indexWidget(cell));
    QVERIFY(button && button->menu());
    // Separators are written as "-", so one comparison covers the texts, their order and the
    // grouping.
    QStringList entries;
    for (const QAction *action : button->menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries, (QStringList{QStringLiteral("Show Detailed Status"), QStringLiteral("Clone for Editing..."),
                                   QStringLiteral("Save to file..."), QStringLiteral("-"),
                                   QStringLiteral("Erase Custom Controller")}));
    // Each entry shows the command the model offers, with its icon and state.
    const auto offered = cell.data(Pxl::OverviewChoicesRole).value<Pxl::RowCommands>();
    // The sizes are compared first because the loop pairs menu entries and commands by position.
    QCOMPARE(button->menu()->actions().size(), offered.size());
    for (int i = 0; i < offered.size(); ++i) {
        const QAction *entry = button->menu()->actions().at(i);
        QCOMPARE(entry->isSeparator(), offered.at(i).isSeparator());
        QCOMPARE(entry->isEnabled(), offered.at(i).enabled);
        // The icon's look is not compared, only that an entry has one exactly when its command
        // names one.
        QCOMPARE(entry->icon().isNull(), offered.at(i).iconName.isEmpty());
    }
    QVERIFY(pickFromButtonMenu(button, QStringLiteral("Show Detailed Status")));
    QVERIFY(m_window->customControllerActions()->statusDisplay(syncer));
}

void TestManagerCusCon::saveWritesTheFile()
{
    RecordingPrompterGuard prompter;
    // The name holds characters that cannot stand in a file name. The suggested name replaces the
    // colon and the slash and keeps the space: "Stage: A/B" becomes "Stage_ A_B".
    DeviceSyncer *syncer = installController(QStringLiteral("Stage: A/B"));
    QVERIFY(syncer);
    const QString folder = m_data->path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(folder));
    // Given without an extension on purpose: the file has to appear as "mine.hycd", so the program
    // adds the ending itself.
    prompter->fileAnswer = folder + QStringLiteral("/mine");
    QVERIFY(pickFromRowMenu(syncer, QStringLiteral("Save to file...")));
    QTRY_VERIFY(QFile::exists(folder + QStringLiteral("/mine.hycd")));
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.at(0).caption, QStringLiteral("Save Custom Controller to File..."));
    QVERIFY(prompter->fileDialogs.at(0).directory.endsWith(QStringLiteral("/Stage_ A_B")));
    QCOMPARE(prompter->fileDialogs.at(0).filter, QStringLiteral("Custom Controller (*.hycd)"));
    // The folder of the chosen file is remembered, without the file's name.
    QCOMPARE(QSettings().value(QStringLiteral("cusConPath")).toString(), folder);

    // What the file writer gives for the same definition and values (or none
    // when they were not in step, after the warning).
    const Pxa::CusConValues *values =
        syncer->valueState() == Pxl::Cus::InSync ? &syncer->values() : nullptr;
    if (!values) {
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Custom Controller values not in sync"));
    } else {
        QVERIFY(prompter->boxes.isEmpty());
    }
    const QString reference = m_data->path() + QStringLiteral("/reference.hycd");
    // Written with the same state as the file under test and compared byte by byte, so the test
    // needs no knowledge of the file format.
    Pxl::Cus::saveCusConFile(syncer->definition(), values, reference);
    QFile written(folder + QStringLiteral("/mine.hycd"));
    QFile expected(reference);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected.readAll());
}

void TestManagerCusCon::failedSaveIsReported()
{
    RecordingPrompterGuard prompter;
    DeviceSyncer *syncer = installController(QStringLiteral("Stage"));
    QVERIFY(syncer);
    // A folder from an earlier save. It must still be there at the end, because only a successful
    // save may change it.
    QSettings().setValue(QStringLiteral("cusConPath"), QStringLiteral("/before"));
    // The parent folders do not exist, so the file cannot be opened for writing.
    const QString path = m_data->path() + QStringLiteral("/missing/folder/x.hycd");
    prompter->fileAnswer = path;
    // The pattern repeats the warning's wording letter for letter and has to change along with it.
    // Qt Test also fails the test when an announced message does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^CusCon definitinon \"Stage\" couldn't be written:")));
    QVERIFY(pickFromRowMenu(syncer, QStringLiteral("Save to file...")));
    QTRY_VERIFY(!prompter->boxes.isEmpty());
    // The last box is taken and not the first, since the warning about values that are not in sync
    // may have come before the failure.
    const RecordingPrompter::Box &box = prompter->boxes.last();
    QCOMPARE(box.title, QStringLiteral("Failed Saving Custom Controller"));
    QCOMPARE(box.text, QStringLiteral("The Custom Controller \"Stage\" could not be saved to %1.").arg(path));
    QCOMPARE(QSettings().value(QStringLiteral("cusConPath")).toString(), QStringLiteral("/before"));
}

void TestManagerCusCon::incompleteControllerWarnsBeforeSaving()
{
    RecordingPrompterGuard prompter;
    // A controller that names a device which is not on the network.
    auto definition = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Half"), QColor(Qt::green));
    Pxa::CusConCtlDefinition trim;
    trim.name = "Trim";
    trim.type = Pxa::Gain;
    // The first connection leads to a real amplifier, the second to an id that none of the devices
    // has. The definition can thus be read from the first device but its connections cannot all be
    // resolved.
    trim.connections = {{m_devices.at(0)->uniqueId(), in0}, {0x1234, in0}};
    definition->addControl(trim);
    // Stored on one device only and not through installController(), which would wait in vain for
    // the state Complete.
    QVERIFY(storeCusConDefinition(m_devices.at(0).get(), definition));
    Pxl::Cus::Manager *manager = m_window->cusConManager();
    manager->forceRescan();
    QTRY_VERIFY(manager->syncerByName(definition->id()));
    DeviceSyncer *syncer = manager->syncerByName(definition->id());
    // This state tells that the controls are known although a connected device is missing.
    QTRY_COMPARE(syncer->definitionState(), Pxl::Cus::CtlsComplete);

    prompter->fileAnswer = m_data->path() + QStringLiteral("/half.hycd");
    QVERIFY(pickFromRowMenu(syncer, QStringLiteral("Save to file...")));
    QTRY_VERIFY(QFile::exists(m_data->path() + QStringLiteral("/half.hycd")));
    // One box only: the incomplete definition's, with the text for the value state.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Incomplete Custom Controller"));
    // The text depends on whether the values are in step as well, and the test takes whichever
    // applies at this moment.
    const QString expected = syncer->valueState() == Pxl::Cus::InSync
        ? QStringLiteral("You are saving an incomplete Custom Controller. It could not be loaded completely, since some "
                         "of its devices are not found in the network. Saving is still possible, but the connections "
                         "to these devices are lost.")
        : QStringLiteral("You are saving an incomplete Custom Controller. Both the values and the definition could not "
                         "be loaded completely. Saving is still possible, but the values and the connections to the "
                         "devices that could not be found are lost.");
    QCOMPARE(prompter->boxes.at(0).text, expected);
}

void TestManagerCusCon::statusCellOpensTheStatusDisplay()
{
    DeviceSyncer *syncer = installController(QStringLiteral("Stage"));
    QVERIFY(syncer);
    QTableView *table = showCusConTable();
    QVERIFY(table);
    QTRY_COMPARE(table->model()->rowCount(), 1);
    // The name cell does nothing; the status cell opens one display.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, OverviewModel::NameColumn)).center());
    QVERIFY(!m_window->customControllerActions()->statusDisplay(syncer));
    const QPoint status = table->visualRect(table->model()->index(0, OverviewModel::StatusColumn)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, status);
    QPointer<CusConDetailedStatusDisplay> display = m_window->customControllerActions()->statusDisplay(syncer);
    QVERIFY(display);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, status);
    // A second click brings back the display that exists: there is at most one per controller.
    QCOMPARE(m_window->customControllerActions()->statusDisplay(syncer), display.data());
    // Closed, it is gone; the next click makes a new one.
    display->close();
    // The deletion follows the close in a later turn of the event loop, hence the wait. The
    // QPointer shows that the display is really gone and not just hidden, unlike a runtime window.
    QTRY_VERIFY(!display);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, status);
    QVERIFY(m_window->customControllerActions()->statusDisplay(syncer));
}

void TestManagerCusCon::runtimeWindowChangesEveryDevice()
{
    DeviceSyncer *syncer = installController(QStringLiteral("Stage"));
    QVERIFY(syncer);
    QVERIFY(clickWindowButton(syncer));
    CusConMainWindow *window = m_window->customControllerActions()->runtimeWindow(syncer);
    QVERIFY(window);
    // The panel's controls may come after the window itself, so the first one is waited for before
    // it is cast.
    QTRY_VERIFY(window->panel()->control(0));
    auto *gain = qobject_cast<CusConUI::CtlGain *>(window->panel()->control(0));
    QVERIFY(gain);
    // A disabled slider would ignore the key press below.
    QTRY_VERIFY(gain->slider()->isEnabled());
    const int before = gain->slider()->value();
    // The syncer's value is noted apart from the slider's position, so the test sees the change
    // arrive at the syncer and not just in the widget.
    const QVariant old = syncer->values().ctlValues.at(0).value;
    gain->slider()->setFocus();
    // The slider needs the keyboard focus for this. One page step is large enough to move the
    // value visibly, and its exact size does not matter here.
    QTest::keyClick(gain->slider(), Qt::Key_PageUp);
    QVERIFY(gain->slider()->value() != before);
    QTRY_VERIFY(syncer->values().ctlValues.at(0).value != old);
    // The value the syncer now holds is the measure for the devices. It is read only after the
    // change was seen, or the old value would be compared.
    const QVariant wanted = syncer->values().ctlValues.at(0).value;
    for (const auto &d : m_devices) {
        // The list can still be empty while a device's values are on their way, and at(0) needs an
        // element, so this wait comes before the comparison.
        QTRY_VERIFY(!syncer->valuesOfDevice(d.get()).ctlValues.isEmpty());
        QTRY_COMPARE(syncer->valuesOfDevice(d.get()).ctlValues.at(0).value, wanted);
    }
    // Closing the window only hides it and clears the row's window button.
    window->close();
    // The same object is still registered, so the next opening shows this window again and makes
    // no second one.
    QCOMPARE(m_window->customControllerActions()->runtimeWindow(syncer), window);
    auto *button = qobject_cast<QPushButton *>(cellWidget(syncer, OverviewModel::ControllerColumn));
    QVERIFY(button);
    QTRY_VERIFY(!button->isChecked());
    QVERIFY(!m_window->cusConOverviewModel()->action(syncer, OverviewModel::ToggleAction)->checked);
}

void TestManagerCusCon::eraseAsksAndClosesTheWindows()
{
    RecordingPrompterGuard prompter;
    DeviceSyncer *syncer = installController(QStringLiteral("Stage"));
    QVERIFY(syncer);
    // Taken before the erase, because the syncer need not exist any more when the devices are
    // checked at the end.
    const QByteArray id = syncer->id();
    QVERIFY(clickWindowButton(syncer));
    QPointer<CusConMainWindow> window = m_window->customControllerActions()->runtimeWindow(syncer);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    SAVE_SCREENSHOT(window.data(), "manager_cuscon_runtime");

    prompter->answer = QMessageBox::Ok;
    QList<Pxa::Device *> online;
    for (const auto &d : m_devices)
        online.append(d.get());
    // The box lists the devices by display name, while m_devices holds them in the order they were
    // made. Without sorting, the expected text could differ in the order of the items alone.
    std::sort(online.begin(), online.end(),
              [](const Pxa::Device *a, const Pxa::Device *b) { return a->displayName() < b->displayName(); });
    QVERIFY(pickFromRowMenu(syncer, QStringLiteral("Erase Custom Controller")));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Erasing Custom Controller"));
    QCOMPARE(prompter->boxes.at(0).text,
             (QStringLiteral("<p>The Custom Controller \"Stage\" will be erased on:</p>")
                            + ManagerCusConActions::devicesHtmlList(online, 0) +
                            QStringLiteral("<p>Erasing CusCons may lead to sudden changes of output levels, therefore remember to "
                            "<b>turn off all input signals</b> on these devices!</p>")));
    // Erasing deletes the runtime window, while closing it only hides it.
    QTRY_VERIFY(!window);
    for (const auto &d : m_devices)
        QTRY_VERIFY(firstCusConListEntry(d.get()).isEmpty() || Pxl::Cus::Manager::idOfListEntry(firstCusConListEntry(d.get())) != id);
    QTRY_COMPARE(m_window->cusConOverviewModel()->rowCount(), 0);
}

void TestManagerCusCon::windowButtonFollowsTheWindow_data()
{
    // After the window was opened with the row's button: what happens, and
    // whether the window is shown then.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("shown");
    QTest::newRow("opened with the row's button") << "nothing" << true;
    QTest::newRow("closed with the row's button") << "button" << false;
    QTest::newRow("closed by the window itself") << "close" << false;
    QTest::newRow("hidden any other way") << "hide" << false;
    QTest::newRow("opened again after a close") << "close and button" << true;
    // One missing device does not close the window: the controller still has the other device to
    // work on.
    QTest::newRow("a device goes offline") << "offline" << true;
    // The two rows named "erase" and "exit" make checks of their own and return before the common
    // comparison at the end of the test.
    QTest::newRow("erased from the row's menu") << "erase" << false;
    QTest::newRow("the manager window closes") << "exit" << false;
}

// Whether a controller's runtime window is open has one owner, the
// custom-controller actions; the row's window button shows what they say,
// however the window opens or closes.
void TestManagerCusCon::windowButtonFollowsTheWindow()
{
    QFETCH(QString, how);
    QFETCH(bool, shown);
    RecordingPrompterGuard prompter;
    // Pressed in any box that comes up, which the erase row needs for its question.
    prompter->answer = QMessageBox::Ok;
    DeviceSyncer *syncer = installController(QStringLiteral("Stage"));
    QVERIFY(syncer);
    ManagerCusConActions *actions = m_window->customControllerActions();
    OverviewModel *model = m_window->cusConOverviewModel();
    auto *button = qobject_cast<QPushButton *>(cellWidget(syncer, OverviewModel::ControllerColumn));
    QVERIFY(button);
    QVERIFY(!button->isChecked());
    // The state is looked at in three places: the actions that own the window, the model's command
    // and the button in the table. All of them start as closed.
    QVERIFY(!model->action(syncer, OverviewModel::ToggleAction)->checked);
    QVERIFY(clickWindowButton(syncer));
    QPointer<CusConMainWindow> window = actions->runtimeWindow(syncer);
    QVERIFY(window && window->isVisible());
    QVERIFY(actions->isWindowOpen(syncer));
    QVERIFY(model->action(syncer, OverviewModel::ToggleAction)->checked);
    // Actions and model are right at once, while the button follows when the view updates, so only
    // the button is waited for.
    QTRY_VERIFY(button->isChecked());

    if (how == QLatin1String("button")) {
        QVERIFY(clickWindowButton(syncer));
    } else if (how == QLatin1String("close")) {
        QVERIFY(window->close());
    } else if (how == QLatin1String("hide")) {
        // hide() sends no close event, so this row shows that the state follows the window's
        // visibility and not its closing.
        window->hide();
    } else if (how == QLatin1String("close and button")) {
        QVERIFY(window->close());
        // The click must meet a button that already shows the closed window, so the update is
        // waited for first.
        QTRY_VERIFY(!button->isChecked());
        QVERIFY(clickWindowButton(syncer));
    } else if (how == QLatin1String("offline")) {
        m_devices.front()->setOnline(false);
        // Leaves Complete because one of the two connected devices is missing; only then do the
        // checks below say something about the offline case.
        QTRY_VERIFY(syncer->definitionState() != Pxl::Cus::Complete);
    } else if (how == QLatin1String("erase")) {
        QVERIFY(pickFromRowMenu(syncer, QStringLiteral("Erase Custom Controller")));
        QTRY_VERIFY(!window);
        // While the row stays (being erased), its button is off.
        const std::optional<Pxl::RowCommand> toggle = model->action(syncer, OverviewModel::ToggleAction);
        // The row may be gone already, and then there is no command at all. If there is one, it
        // must not be checked.
        QVERIFY(!toggle || !toggle->checked);
        QTRY_COMPARE(model->rowCount(), 0);
        return;
    } else if (how == QLatin1String("exit")) {
        // The actions go before the table's model: the window goes, and the
        // button it leaves behind reads no open window.
        QPointer<OverviewModel> guard(model);
        std::optional<bool> checkedAsTheWindowWent;
        // Runs in the middle of the window's destruction, the one moment when the model can be
        // asked about a window that has just gone. The model is the context object, so if it were
        // destroyed first, the connection would go with it and the lambda would never run.
        connect(window.data(), &QObject::destroyed, model, [&] {
            if (!guard)
                return;
            const std::optional<Pxl::RowCommand> toggle = guard->action(syncer, OverviewModel::ToggleAction);
            checkedAsTheWindowWent = toggle && toggle->checked;
        });
        m_window->deviceManager()->onAboutToQuit();
        m_window.reset();
        QVERIFY(!window);
        // Compared as an optional so that three outcomes stay apart: empty means the lambda never
        // got to ask the model, true means the button still claimed an open window, and only false
        // is right.
        QCOMPARE(checkedAsTheWindowWent, std::optional<bool>(false));
        return;
    }
    // For the rows that get here the window is the same object as at the start, whether it is
    // shown or hidden.
    QCOMPARE(window.data(), actions->runtimeWindow(syncer));
    QCOMPARE(window->isVisible(), shown);
    QCOMPARE(actions->isWindowOpen(syncer), shown);
    QCOMPARE(model->action(syncer, OverviewModel::ToggleAction)->checked, shown);
    QTRY_COMPARE(button->isChecked(), shown);
}

void TestManagerCusCon::cloneOpensTheCreator()
{
    RecordingPrompterGuard prompter;
    DeviceSyncer *syncer = installController(QStringLiteral("Balcony"));
    QVERIFY(syncer);
    // The creator exists before it is first needed and is merely hidden, so it can be fetched here
    // ahead of the menu click.
    CusConCreatorWindow *creator = m_window->customControllerActions()->creator();
    QVERIFY(creator);
    QVERIFY(!creator->isVisible());
    QVERIFY(pickFromRowMenu(syncer, QStringLiteral("Clone for Editing...")));
    QTRY_VERIFY(creator->isVisible());
    // The creator remembers which controller the design was cloned from. That is what the replace
    // button with the controller's name below refers to.
    QCOMPARE(creator->trackedSyncer(), syncer);
    // The one row is the "Level" control that installController() put into the definition.
    QCOMPARE(creator->definitionModel()->rowCount(), 1);
    QCOMPARE(creator->findChild<QLineEdit *>(QStringLiteral("controllerNameEdit"))->text(), QStringLiteral("Balcony"));
    auto *replace = creator->findChild<QPushButton *>(QStringLiteral("replaceCusConButton"));
    QVERIFY(replace->isVisible());
    QCOMPARE(replace->text(), QStringLiteral("Replace \"Balcony\""));
    QCOMPARE(creator->windowTitle(), QStringLiteral("Custom Controller Creator"));
    creator->hide();
}

void TestManagerCusCon::createButtonStartsANewDesign()
{
    CusConCreatorWindow *creator = m_window->customControllerActions()->creator();
    QVERIFY(pickFromButtonMenu(m_window->findChild<QPushButton *>(QStringLiteral("cusConCreateButton")),
                               QStringLiteral("New Controller")));
    QTRY_VERIFY(creator->isVisible());
    QCOMPARE(creator->definitionModel()->rowCount(), 0);
    // A new design has no controller behind it, unlike a cloned one.
    QVERIFY(!creator->trackedSyncer());
    // Only the start of the generated name is fixed, so the rest is not compared.
    QVERIFY(creator->findChild<QLineEdit *>(QStringLiteral("controllerNameEdit"))->text().startsWith(
        QStringLiteral("CusCon ")));
    creator->hide();
}

void TestManagerCusCon::dirtyCreatorVetoesTheQuit()
{
    RecordingPrompterGuard prompter;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    CusConCreatorWindow *creator = m_window->customControllerActions()->creator();
    QVERIFY(pickFromButtonMenu(m_window->findChild<QPushButton *>(QStringLiteral("cusConCreateButton")),
                               QStringLiteral("New Controller")));
    // Adding a control is the change that makes the design dirty; a new design alone does not
    // count as unsaved work.
    QTest::mouseClick(creator->findChild<QPushButton *>(QStringLiteral("addControlButton")), Qt::LeftButton);
    QVERIFY(creator->isDirty());
    prompter->answer = QMessageBox::Cancel;
    // close() returns false when the window refuses the close event, which is how Cancel in the
    // creator's question stops the program from quitting.
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Save Custom Controller?"));
    QCOMPARE(prompter->boxes.at(0).buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QVERIFY(creator->isDirty());
    // Hidden and not closed, since closing a dirty creator would bring up the question again.
    creator->hide();
}

void TestManagerCusCon::replacingADirtyDesignAsksFirst_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    // Three actions with two answers each make six rows. The first two names are also the texts of
    // the menu entries and are passed on as they are; "Clone" is only a marker for the entry in
    // the row's menu.
    for (const char *action : {"New Controller", "Load from File", "Clone"}) {
        QTest::addRow("%s, cancel", action) << QString::fromLatin1(action) << int(QMessageBox::Cancel);
        QTest::addRow("%s, discard", action) << QString::fromLatin1(action) << int(QMessageBox::Discard);
    }
}

// "New Controller", "Load from File" and cloning a controller put another
// design into the creator: with unsaved changes there, the creator's close
// question comes first, and Cancel leaves the design and does nothing else.
void TestManagerCusCon::replacingADirtyDesignAsksFirst()
{
    QFETCH(QString, action);
    QFETCH(int, answer);
    RecordingPrompterGuard prompter;
    DeviceSyncer *syncer = installController(QStringLiteral("Balcony"));
    QVERIFY(syncer);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *create = m_window->findChild<QPushButton *>(QStringLiteral("cusConCreateButton"));
    CusConCreatorWindow *creator = m_window->customControllerActions()->creator();
    QVERIFY(pickFromButtonMenu(create, QStringLiteral("New Controller")));
    QTRY_VERIFY(creator->isVisible());
    auto *name = creator->findChild<QLineEdit *>(QStringLiteral("controllerNameEdit"));
    name->selectAll();
    // The typed name serves as a mark: after Cancel it must still be there, after Discard another
    // name must have taken its place.
    QTest::keyClicks(name, QStringLiteral("Unsaved"));
    QTest::mouseClick(creator->findChild<QPushButton *>(QStringLiteral("addControlButton")), Qt::LeftButton);
    QVERIFY(creator->isDirty());
    // Starting the first design asked nothing, because there was no unsaved work then. The single
    // box counted later thus belongs to the action under test.
    QVERIFY(prompter->boxes.isEmpty());

    // A file the user would pick, when asked.
    QTemporaryDir files;
    QVERIFY(files.isValid());
    const QString path = files.filePath(QStringLiteral("stage.hycd"));
    Pxa::CusConDefinition stored(QStringLiteral("From File"), QColor(Qt::blue));
    // Saved without values; the definition's name, "From File", is enough to recognise the loaded
    // design.
    Pxl::Cus::saveCusConFile(stored, nullptr, path);
    // Set for all the rows, though only loading needs it. The count of file dialogs tells whether
    // the program asked for a file.
    prompter->fileAnswer = path;
    prompter->answer = QMessageBox::StandardButton(answer);

    if (action == QLatin1String("Clone"))
        QVERIFY(pickFromRowMenu(syncer, QStringLiteral("Clone for Editing...")));
    else
        QVERIFY(pickFromButtonMenu(create, action));
    // The question comes up during the menu click, so it is already recorded here and needs no
    // wait.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Save Custom Controller?"));
    QCOMPARE(prompter->boxes.at(0).buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);

    if (answer == QMessageBox::Cancel) {
        // Nothing else happens: no file dialog, the design stays as it was.
        QVERIFY(prompter->fileDialogs.isEmpty());
        // Gives a replacement that was merely queued the time to happen. Without the pause, the
        // checks below could pass before the design is overwritten.
        QTest::qWait(50);
        QVERIFY(creator->isDirty());
        QCOMPARE(name->text(), QStringLiteral("Unsaved"));
        QCOMPARE(creator->definitionModel()->rowCount(), 1);
        QVERIFY(!creator->trackedSyncer());
        SAVE_SCREENSHOT(creator, QStringLiteral("manager_cuscon_creator_kept_%1").arg(action.toLower().replace(' ', '_')));
    } else {
        // An empty string stands for the generated name of a new controller, of which only the
        // start is known. Such a name is checked by its prefix, the other two in full.
        const QString expected = action == QLatin1String("New Controller") ? QString()
                                 : action == QLatin1String("Clone")        ? QStringLiteral("Balcony")
                                                                           : QStringLiteral("From File");
        if (expected.isEmpty())
            QTRY_VERIFY(name->text().startsWith(QStringLiteral("CusCon ")));
        else
            QTRY_COMPARE(name->text(), expected);
        // The design that was just put in counts as unchanged, so the next replacement would not
        // ask.
        QVERIFY(!creator->isDirty());
        QCOMPARE(prompter->fileDialogs.size(), action == QLatin1String("Load from File") ? 1 : 0);
    }
    creator->hide();
}

// All devices of the controller offline: the box that only removes it from
// the view is a plain text and shows the controller's name as it is.
void TestManagerCusCon::removeFromViewShowsTheNameAsItIs()
{
    RecordingPrompterGuard prompter;
    // The name holds markup so that a box showing rich text would swallow the tags and the
    // comparison with the plain name would fail.
    const QString markup = QStringLiteral("<i>Ctl</i> <u>L</u>");
    DeviceSyncer *syncer = installController(markup);
    QVERIFY(syncer);
    // With no device left to erase on, the same menu entry leads to the other question, which is
    // only about the view.
    for (const auto &d : m_devices)
        d->setOnline(false);
    prompter->answer = QMessageBox::Cancel;
    QVERIFY(pickFromRowMenu(syncer, QStringLiteral("Erase Custom Controller")));
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.at(0);
    QCOMPARE(box.title, QStringLiteral("Remove Controller from View"));
    QCOMPARE(box.shownText(),
             QStringLiteral("All Devices belonging to the Custom Controller \"%1\" are currently offline, so we "
                            "cannot erase it on any Device. The Custom Controller will just be removed from our "
                            "view.")
                 .arg(markup));
    // Names the text format outright, because Qt's automatic choice could take a text with tags
    // for rich text.
    QCOMPARE(box.format, Qt::PlainText);
}

// The window goes while the creator holds a design connected to a device
// found on the network, which the window's device manager takes along: the
// design lets go of the device before the services it asks are gone.
void TestManagerCusCon::windowGoesWithADesignOverItsDevices()
{
    const LinkTimingGuard timing(Emu::EmulatedDeviceLink::quickTiming());
    Emu::UdpEmulator emu;
    QVERIFY(emu.runInOwnThread());
    // Converted here so that the emulator's thread does not use the registry. The null argument
    // leaves the preset without any extra shaping.
    const QByteArray image = m_registry->binaryConverter()->binaryFromPreset(*shapedAmp2Preset(*m_registry, nullptr));
    emu.run([&] {
        Emu::EmulatedDevice *d = emu.addDevice(2, 0xD0000002u);
        QVERIFY(d);
        const Pxa::DeviceData data = ::device(176, "1.2.0.0");
        // Two zero bytes followed by one device entry, which QByteArray copies, so data may end
        // with the lambda.
        d->setAnswerPayload(0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
        d->setReadData(0x03, QByteArray(4, '\0'));
        d->setReadData(0x06, image);
    });
    // The assignment below builds the new window before it destroys the one from init(), so for a
    // moment both exist. The old device manager is therefore stopped first.
    m_window->deviceManager()->onAboutToQuit();
    ManagerServices services = loopbackManagerServices(m_registry.get(), emu.port());
    services.dataFolder = m_data->path();
    m_window = std::make_unique<ZorManagerWindow>(services);
    m_window->deviceManager()->ipExchanger()->setWatchlist(emu.addresses());
    // The demo amplifiers were added to the earlier window only, so the one row is the emulated
    // device.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->deviceOverviewModel()->rowCount(), 1, 30000);

    CusConCreatorWindow *creator = m_window->customControllerActions()->creator();
    QVERIFY(pickFromButtonMenu(m_window->findChild<QPushButton *>(QStringLiteral("cusConCreateButton")),
                               QStringLiteral("New Controller")));
    QTRY_VERIFY(creator->isVisible());
    QTest::mouseClick(creator->findChild<QPushButton *>(QStringLiteral("addControlButton")), Qt::LeftButton);
    auto *page = creator->findChild<QWidget *>(QStringLiteral("definitionPageMulti"));
    QTest::mouseClick(page->findChild<QCheckBox *>(QStringLiteral("showInactiveBox")), Qt::LeftButton);
    auto *addAll = page->findChild<QPushButton *>(QStringLiteral("addAllButton"));
    // The button becomes usable only when the page has something to add, which takes the device's
    // data from the link. A click before that would have no effect.
    QTRY_VERIFY_WITH_TIMEOUT(addAll->isEnabled(), 10000);
    QTest::mouseClick(addAll, Qt::LeftButton);
    // The design now refers to a device that the window's device manager owns. This is the state
    // in which the window has to be destroyed.
    QCOMPARE(creator->definitionModel()->devices().size(), 1);

    // Ends the exchange while the emulator, a local of this test, is still there. Nothing is
    // compared after the reset: the test passes when the destruction runs through without touching
    // a device or service that is already gone.
    m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
}

// The runtime windows have no parent: the custom-controller actions delete
// them, the status displays and the creator when the manager window goes.
void TestManagerCusCon::runtimeWindowsAndDisplaysGoWithTheManager()
{
    DeviceSyncer *syncer = installController(QStringLiteral("Stage"));
    QVERIFY(syncer);
    ManagerCusConActions *actions = m_window->customControllerActions();
    QVERIFY(actions);
    QVERIFY(clickWindowButton(syncer));
    QPointer<CusConMainWindow> runtime = actions->runtimeWindow(syncer);
    QVERIFY(runtime);
    // Without a parent, Qt's object tree does not delete this window, so the actions have to do
    // it.
    QVERIFY(!runtime->parent());
    QTableView *table = showCusConTable();
    QVERIFY(table);
    QTRY_COMPARE(table->model()->rowCount(), 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, OverviewModel::StatusColumn)).center());
    QPointer<CusConDetailedStatusDisplay> display = actions->statusDisplay(syncer);
    QVERIFY(display);
    QCOMPARE(m_window->customControllerActions()->statusDisplay(syncer), display.data());
    SAVE_SCREENSHOT(display.data(), "manager_cuscon_status_display");
    // The creator was never opened in this test, yet it has to be deleted just like the windows
    // that were.
    QPointer<CusConCreatorWindow> creator = m_window->customControllerActions()->creator();
    QCOMPARE(actions->creator(), creator.data());

    m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    // Checked at once and not with a wait: the three must be deleted during the manager window's
    // destruction, as a later deletion would come after the services they use are gone.
    QVERIFY(!runtime);
    QVERIFY(!display);
    QVERIFY(!creator);
}

// The .moc file follows the class because Q_OBJECT stands in a .cpp file, whose moc code must be
// compiled together with it.
HALCYRA_WIDGET_TEST_MAIN(TestManagerCusCon)
#include "tst_managercuscon.moc"
