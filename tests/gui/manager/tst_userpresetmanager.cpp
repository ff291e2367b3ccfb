/*
 * Drives the user preset manager window as a user would and compares what it shows with the preset
 * list model and the device behind it. Three kinds of setup feed it: mock devices in a real
 * DeviceManager for actions that change presets, emulated devices that serve prepared list data
 * for free space and disagreeing components, and a RecordingSyncManager whose link state the test
 * sets by hand. Actions pass from the window through the model to the device and come back by the
 * event loop, so results are awaited with spies or QTRY checks. The manager must go before the
 * devices, which cleanup takes care of.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

#include "common/containers/extendedbusyanimation.h"
#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"
#include "common/views/userpresettableview.h"
#include "manager/userpresets/userpresetmanagerwindow.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/libraries/userpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanagerbase.h"
#include "support/emulatedmanagerrig.h"
#include "support/labellinks.h"
#include "support/presetlistrig.h"
#include "support/presetliststeps.h"
#include "support/requestoutcome.h"
#include "support/screenshots.h"
#include "support/syncmanagerrig.h"
#include "support/widgettestmain.h"

namespace UserPresetManagerTest {

using Index = Pxa::PresetInfoList::Index;
using Pxl::AbstractSyncManager;
using Pxl::UserPresetListModel;

namespace {

// A preset list as a device sends it, with the free slots (-1: none reported).
QByteArray presetListData(int freeSlots, const QStringList &names)
{
    // The position in names becomes the slot number: {"Bass", "Voice"} fills slots 0 and 1. The
    // number is cast to quint8, so the list must not exceed 256 names.
    QVector<PresetListRig::NamedPreset> presets;
    for (int i = 0; i < names.size(); ++i)
        presets.append({Index(quint8(i), true, 0), names.at(i)});
    return PresetListRig::namedListBlock(presets, std::nullopt, freeSlots);
}

// Serves the preset list reads (type 3, selector bytes 0 and 1: 0 and 3) of
// each component with its list; other reads of the type keep their data.
void servePresetLists(Emu::EmulatedDevice *device, const QList<QByteArray> &lists)
{
    // The lambda holds its own copy of lists, so the callers may pass temporaries. The component
    // number in the command picks the list; with a single list, a read for component 1 gets
    // nullopt and is not answered from here.
    device->setReadDataSource(0x03, [lists](const QByteArray &command) -> std::optional<QByteArray> {
        const int component = quint8(command.at(10));
        if (command.size() < 14 || command.at(12) != 0 || command.at(13) != 3 || component >= lists.size())
            return std::nullopt;
        return lists.at(component);
    });
}

QStringList names(const UserPresetListModel *model)
{
    QStringList list;
    for (const UserPresetListModel::Row &row : model->rows())
        list << row.name;
    return list;
}

// Chooses the entry of a row's gear menu in the window's table whose text
// starts with the text, as the user does.
void chooseFromRowMenu(QWidget *window, int row, const QString &text)
{
    // A failed check in this helper marks the test as failed but returns only from the helper, so
    // the calling test may still run on.
    auto *table = window->findChild<QAbstractItemView *>(QStringLiteral("userPresetTable"));
    QVERIFY(table);
    const QModelIndex cell = table->model()->index(row, UserPresetListModel::MenuColumn);
    QPushButton *gear = nullptr;
    // The button is a widget set on the table cell and may appear only after the event loop has
    // run, hence the repeated try.
    QTRY_VERIFY((gear = qobject_cast<QPushButton *>(table->indexWidget(cell))) != nullptr);
    QVERIFY(gear->menu());
    // The menu is never popped up here, so the signal is sent by hand to let anything that
    // prepares the entries on opening run first.
    emit gear->menu()->aboutToShow();
    for (QAction *entry : gear->menu()->actions()) {
        // Hidden and disabled entries are passed over, as a user could not choose them. The first
        // match wins, so the text must be long enough to tell entries apart.
        if (entry->isVisible() && entry->isEnabled() && entry->text().startsWith(text)) {
            entry->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("No entry %1 in the menu of row %2").arg(text).arg(row)));
}

// The name editor open in the view.
QLineEdit *openEditor(QAbstractItemView *view)
{
    // Item views place their editors in the viewport. A closed editor can linger there until its
    // deferred deletion, so hidden ones are skipped; the view itself must be shown for this to
    // find anything.
    for (QLineEdit *editor : view->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// Finds a child by type and object name, and gives null if either does not match.
template<typename T>
T *upmChild(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

} // namespace

// The user preset manager window over the shared preset list model of a
// device: against demo amplifiers in a device manager, emulated
// amplifiers that report their free space and their components' lists, and a
// recording sync manager for the link states.
class TestUserPresetManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void formOfADemoAmplifier();
    void recallAndRenameThroughTheWindow();
    void newPresetRowFromTheButton();
    void failedActionIsReportedAndClearedByTheNext();
    void basePresetColumnByUserPresetKind_data();
    void basePresetColumnByUserPresetKind();
    void freeSpaceFollowsTheDevice_data();
    void freeSpaceFollowsTheDevice();
    void componentsThatDisagreeOfferTheRepair();
    void linkStatesEnableTheParts_data();
    void linkStatesEnableTheParts();

private:
    // A demo amplifier (responding after 1 ms) with the user presets
    // (second-generation amplifiers only) and its preset list read.
    Pxa::MockDevice *builtDevice(quint16 type, const QStringList &presets);
    // The same in a device manager on loopback, with its categories in step.
    Pxa::MockDevice *demoDevice(quint16 type, const QStringList &presets);
    // The device must already be in m_manager, so demoDevice has to come first.
    std::unique_ptr<UserPresetManagerWindow> windowFor(Pxa::Device *device);

    // Made once in initTestCase and shared by the tests; cleanup leaves it alone.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    // Stays null in tests that use an emulated rig or a RecordingSyncManager instead.
    std::unique_ptr<Pxl::DeviceManager> m_manager;
    // Owns the mock devices. The raw pointers handed to the tests stay valid when the vector
    // grows, because just the unique_ptrs move.
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
};

void TestUserPresetManager::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The types must be known to the meta type system before spies can record them, such as the
    // device pointer of deviceDoctorRequested.
    Pxl::registerMetaTypes();
    qRegisterMetaType<Pxa::Device *>();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    initApplicationStyle(QString());
    // A fixed scale keeps the exact window size checked in formOfADemoAmplifier independent of the
    // screen.
    PxaGui::UiScaler::setScaleFactor(1.0);
    // The socket holds a free loopback port for the whole run, so no other program can take it.
    // Nothing reads from it here; demoDevice passes its number to the device manager.
    m_silentPort = std::make_unique<QUdpSocket>();
    QVERIFY(m_silentPort->bind(QHostAddress(QHostAddress::LocalHost), 0));
}

void TestUserPresetManager::cleanup()
{
    // The order matters: the manager was given raw pointers to the devices, so it is told to quit
    // and destroyed while they still exist. Plain member destruction would run the other way
    // round, as m_devices is declared last.
    if (m_manager)
        m_manager->onAboutToQuit();
    m_manager.reset();
    m_devices.clear();
}

Pxa::MockDevice *TestUserPresetManager::builtDevice(quint16 type, const QStringList &presets)
{
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(type);
    builder.setFirmwareVersion(1, 0, 4, 0);
    builder.setName(QStringLiteral("Stage Left"));
    // The device goes into m_devices before anything can fail, so it is cleaned up even when this
    // method returns null.
    m_devices.push_back(builder.build());
    Pxa::MockDevice *device = m_devices.back().get();
    device->setResponseDelay(1);
    // Waits up to five seconds for either outcome, then accepts exactly one success. A failure and
    // a timeout both give false.
    auto ended = [](const Outcome &o) {
        return QTest::qWaitFor([&] { return o.finished + o.failed > 0; }, 5000) && o.finished == 1;
    };
    // Each preset is stored and confirmed before the next is sent. The preset object and its
    // Outcome therefore live until their own request has ended, and every Outcome starts at zero.
    for (int i = 0; i < presets.size(); ++i) {
        std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(4001));
        preset->setValue(Pxa::TIAddr{"device", "name"}, presets.at(i));
        Outcome o;
        watch(device->presetListSyncer->submitPresetAt(preset.get(), Index(quint8(i), true, 0), true), o);
        if (!ended(o))
            return nullptr;
    }
    Outcome list;
    // Reading the list after the submits leaves the syncer with the stored names before a model or
    // window looks at it.
    watch(device->presetListSyncer->retrievePresetList(), list);
    return ended(list) ? device : nullptr;
}

Pxa::MockDevice *TestUserPresetManager::demoDevice(quint16 type, const QStringList &presets)
{
    // Made on first use, so several devices of one test share a manager and tests without one pay
    // nothing.
    if (!m_manager)
        m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress(QHostAddress::LocalHost),
                                                         nullptr, m_silentPort->localPort());
    // The presets are stored before the device joins the manager, so its first sync already finds
    // them.
    Pxa::MockDevice *device = builtDevice(type, presets);
    if (!device)
        return nullptr;
    m_manager->addDevice(device);
    Pxl::SyncManagerBase *sync = m_manager->syncManager(device);
    // Gives null if the categories are not in step within ten seconds. Callers check the pointer,
    // so a setup problem shows up there and not as a strange window state.
    if (!sync || !QTest::qWaitFor([&] { return sync->combinedSyncState() == AbstractSyncManager::InSync; }, 10000))
        return nullptr;
    return device;
}

std::unique_ptr<UserPresetManagerWindow> TestUserPresetManager::windowFor(Pxa::Device *device)
{
    // Sync manager and model come from the manager, not the window. The window must therefore be
    // gone before cleanup, which holds as long as it is a local of the test.
    return std::make_unique<UserPresetManagerWindow>(m_manager->syncManager(device),
                                                     m_manager->userPresetListModel(device));
}

void TestUserPresetManager::formOfADemoAmplifier()
{
    Pxa::MockDevice *device = demoDevice(176, {QStringLiteral("Bass"), QStringLiteral("Voice")});
    QVERIFY(device);
    auto window = windowFor(device);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    SAVE_SCREENSHOT(window.get(), QStringLiteral("userpresetmanager_demo_amplifier"));

    QCOMPARE(window->objectName(), QStringLiteral("UserPresetManagerWindow"));
    QCOMPARE(window->size(), QSize(465, 328));
    QCOMPARE(window->windowTitle(), QStringLiteral("User Presets on \"Stage Left\""));
    auto *table = upmChild<UserPresetTableView>(window.get(), "userPresetTable");
    QVERIFY(table);
    // The window shows the very model the manager hands out, not a copy, so changes made through
    // either are seen by both.
    QCOMPARE(table->model(), m_manager->userPresetListModel(device));
    QCOMPARE(names(m_manager->userPresetListModel(device)), (QStringList{"Bass", "Voice"}));
    QVERIFY(table->isEnabled());
    QVERIFY(table->isCopyEnabled());
    // No click or key starts editing by itself. The name editor opens through the row menu or the
    // new-preset button, as the tests below use them.
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->dragDropMode(), QAbstractItemView::DragDrop);
    QCOMPARE(table->defaultDropAction(), Qt::MoveAction);
    QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(table->horizontalHeader()->isHidden());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(2), QHeaderView::ResizeToContents);
    auto *button = upmChild<QPushButton>(window.get(), "newPresetButton");
    QCOMPARE(button->text(), QStringLiteral("Save Current Device State to New Preset"));
    QVERIFY(!button->icon().isNull());
    QVERIFY(button->isEnabled());
    // The demo amplifier reports no free space: the label stays hidden.
    QVERIFY(upmChild<QLabel>(window.get(), "freeSpaceLabel")->isHidden());
    auto *status = upmChild<QLabel>(window.get(), "statusLabel");
    QVERIFY(status->isHidden());
    QVERIFY(status->property("isAlert").toBool());
    QCOMPARE(status->textFormat(), Qt::RichText);

    // The row menus hold real actions with the style's icons, so that the
    // menu button of a row shows its icon and opens its entries.
    QTRY_VERIFY(!table->model()->index(0, Pxl::UserPresetListModel::MenuColumn).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Fetched after the icon has appeared, as the cell widget may not exist right after the window
    // is shown.
    auto *menuButton = qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(0, Pxl::UserPresetListModel::MenuColumn)));
    QVERIFY(menuButton);
    QVERIFY(menuButton->menu());
    QVERIFY(!menuButton->menu()->actions().isEmpty());
}

void TestUserPresetManager::recallAndRenameThroughTheWindow()
{
    Pxa::MockDevice *device = demoDevice(176, {QStringLiteral("Bass"), QStringLiteral("Voice")});
    QVERIFY(device);
    UserPresetListModel *model = m_manager->userPresetListModel(device);
    auto window = windowFor(device);
    window->show();
    // The window must be active, not just exposed, because the name editor below takes keyboard
    // input.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *busy = window->findChild<ExtendedBusyAnimation *>();
    QVERIFY(busy);
    // One spy serves both actions: each wait ends with the next emission after it starts.
    QSignalSpy done(model, &UserPresetListModel::finishedSending);

    // Recall from the row's menu: the busy animation runs until the device answered.
    chooseFromRowMenu(window.get(), 1, QStringLiteral("Recall"));
    // Can be checked without waiting, as the answer needs the event loop, which has not run since
    // the entry was triggered.
    QVERIFY(busy->isBusy());
    QCOMPARE(busy->explanation(), QStringLiteral("Recalling \"Voice\"..."));
    SAVE_SCREENSHOT(window.get(), QStringLiteral("userpresetmanager_busy"));
    QVERIFY(done.wait(5000));
    QVERIFY(!busy->isBusy());
    // finishedSending belongs to the model, while the active preset is read from the device's
    // syncer, so this value gets its own time to arrive. Row 1 is "Voice" in slot 1.
    QTRY_COMPARE_WITH_TIMEOUT(device->presetListSyncer->activeIdx().value_or(Index()), Index(1, true, 0), 5000);

    // Rename from the row's menu opens the name editor; the typed name reaches the device.
    chooseFromRowMenu(window.get(), 0, QStringLiteral("Rename"));
    auto *table = upmChild<UserPresetTableView>(window.get(), "userPresetTable");
    QCOMPARE(table->currentIndex(), model->index(0, 0));
    auto *editor = openEditor(table);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Bass"));
    QVERIFY(editor->validator());
    // The editor opens with "Bass" in it; selecting the text makes the typed name replace it
    // instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Deep"));
    SAVE_SCREENSHOT(window.get(), QStringLiteral("userpresetmanager_rename"));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(done.wait(5000));
    // Checked in two places: first the list held by the device's syncer, then the rows the model
    // made from it.
    QTRY_COMPARE_WITH_TIMEOUT(listedNames(device->presetListSyncer), (QStringList{"Deep", "Voice"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(names(model), (QStringList{"Deep", "Voice"}), 5000);
    QVERIFY(upmChild<QLabel>(window.get(), "statusLabel")->isHidden());
}

void TestUserPresetManager::newPresetRowFromTheButton()
{
    Pxa::MockDevice *device = demoDevice(176, {QStringLiteral("Bass")});
    QVERIFY(device);
    UserPresetListModel *model = m_manager->userPresetListModel(device);
    auto window = windowFor(device);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *table = upmChild<UserPresetTableView>(window.get(), "userPresetTable");
    auto *button = upmChild<QPushButton>(window.get(), "newPresetButton");
    QSignalSpy started(model, &UserPresetListModel::startedSending);

    // Twice: one new-preset row, edited at once.
    QTest::mouseClick(button, Qt::LeftButton);
    // The second click must not add another row: one stored preset plus one new row makes the two
    // rows expected next.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(table->currentIndex(), model->index(1, 0));
    auto *editor = openEditor(table);
    QVERIFY(editor);
    QCOMPARE(editor->parentWidget(), table->viewport());
    QVERIFY(editor->isVisible());
    SAVE_SCREENSHOT(window.get(), QStringLiteral("userpresetmanager_new_preset"));

    // Escape drops the row and sends nothing.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(model->rowCount(), 1);
    // Lets events that are already queued run, so a send posted by the Escape key would be counted
    // before the check for zero.
    QTest::qWait(0);
    QCOMPARE(started.count(), 0);

    // A typed name stores the device state under it.
    QTest::mouseClick(button, Qt::LeftButton);
    // The earlier editor belonged to the dropped row and must not be used again, so the new one is
    // looked up.
    editor = openEditor(table);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Fresh"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The spy has been counting since before the first click, so a total of 1 also confirms that
    // the dropped row sent nothing.
    QTRY_COMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("Submitting New Preset..."));
    QTRY_COMPARE_WITH_TIMEOUT(listedNames(device->presetListSyncer), (QStringList{"Bass", "Fresh"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(names(model), (QStringList{"Bass", "Fresh"}), 5000);
}

void TestUserPresetManager::failedActionIsReportedAndClearedByTheNext()
{
    Pxa::MockDevice *device = demoDevice(176, {QStringLiteral("Bass"), QStringLiteral("Voice")});
    QVERIFY(device);
    UserPresetListModel *model = m_manager->userPresetListModel(device);
    auto window = windowFor(device);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *busy = window->findChild<ExtendedBusyAnimation *>();
    auto *status = upmChild<QLabel>(window.get(), "statusLabel");
    QSignalSpy failed(model, &UserPresetListModel::failedSending);
    QSignalSpy done(model, &UserPresetListModel::finishedSending);

    // The demo amplifier refuses an order that names a preset it no
    // longer holds.
    QVERIFY(eraseBehindTheList(device, Pxa::PresetInfoList::Index(1, true, 0)));
    QTest::ignoreMessage(QtWarningMsg, "Preset order names no stored preset 1");
    // Issues the row command straight through the model, without the menu. Moving row 0 down asks
    // for "Voice" before "Bass".
    QVERIFY(model->setData(model->index(0, UserPresetListModel::MenuColumn), UserPresetListModel::MoveDownAction,
                           Pxl::RunRowCommandRole));
    QVERIFY(busy->isBusy());
    QVERIFY(failed.wait(5000));
    QVERIFY(!busy->isBusy());
    QVERIFY(status->isVisible());
    // The heading names the failed action, and the paragraph gives the device's display name and
    // the error code.
    QCOMPARE(status->text(),
             QStringLiteral("<h3>Failed Reordering Presets:</h3><p>Our request was rejected by \"%1\" (error code 1)</p>")
                 .arg(device->displayName()));
    SAVE_SCREENSHOT(window.get(), QStringLiteral("userpresetmanager_failure"));

    // A later action that ends well hides the report.
    chooseFromRowMenu(window.get(), 0, QStringLiteral("Recall"));
    // The recall of "Bass" in slot 0 still works, since just slot 1 was erased. Its success is
    // what removes the old report.
    QVERIFY(done.wait(5000));
    QVERIFY(status->isHidden());
}

void TestUserPresetManager::basePresetColumnByUserPresetKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("baseShown");
    // User presets of the second-generation amplifier stand alone; a ZOR
    // amplifier's build on a base preset.
    QTest::newRow("second generation") << 176 << false;
    QTest::newRow("zor") << 128 << true;
}

void TestUserPresetManager::basePresetColumnByUserPresetKind()
{
    QFETCH(int, type);
    QFETCH(bool, baseShown);
    // Created without presets, since builtDevice can store them on second-generation types only
    // and the zor row uses another type.
    Pxa::MockDevice *device = demoDevice(quint16(type), {});
    QVERIFY(device);
    auto window = windowFor(device);
    auto *table = upmChild<UserPresetTableView>(window.get(), "userPresetTable");
    // A hidden column is a property of the table, so the window need not be shown for this check.
    QCOMPARE(!table->isColumnHidden(UserPresetListModel::BaseColumn), baseShown);
    QVERIFY(!table->isColumnHidden(UserPresetListModel::NameColumn));
}

void TestUserPresetManager::freeSpaceFollowsTheDevice_data()
{
    QTest::addColumn<int>("freeSlots");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("buttonAfterRead");
    // -1 means the device says nothing about its space: the label stays hidden and the button is
    // not held back. This differs from 0, which means full.
    QTest::newRow("not reported") << -1 << QString() << true;
    QTest::newRow("full") << 0 << QStringLiteral("No space left on device") << false;
    QTest::newRow("one") << 1 << QStringLiteral("Space left for 1 more preset(s)") << true;
    QTest::newRow("several") << 17 << QStringLiteral("Space left for 17 more preset(s)") << true;
}

void TestUserPresetManager::freeSpaceFollowsTheDevice()
{
    QFETCH(int, freeSlots);
    QFETCH(QString, text);
    QFETCH(bool, buttonAfterRead);
    const QByteArray list = presetListData(freeSlots, {QStringLiteral("Bass"), QStringLiteral("Voice")});
    // The setup callback equips the emulated device with its list before the test waits for the
    // device to appear.
    EmulatedManagerRig rig(m_registry.get(), 1,
                           [&](int, Pxa::DeviceData &, Emu::EmulatedDevice *d) { servePresetLists(d, {list}); });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    QVERIFY(device);
    UserPresetManagerWindow window(rig.manager->syncManager(device), rig.manager->userPresetListModel(device));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SAVE_SCREENSHOT(&window, QStringLiteral("userpresetmanager_free_") + QString(QTest::currentDataTag()).replace(' ', '_'));

    auto *label = upmChild<QLabel>(&window, "freeSpaceLabel");
    auto *button = upmChild<QPushButton>(&window, "newPresetButton");
    // An empty text column stands for a hidden label, so no separate flag is needed.
    QCOMPARE(label->isVisible(), !text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(label->text(), text);
    // The consistent list in step enables the button whatever the space ...
    QVERIFY(button->isEnabled());
    // ... until the next list read tells the space again.
    QSignalSpy read(device->presetListSyncer, &Pxa::PresetListSyncer::retrievedPresetList);
    // A second read while already in step. In the "full" row it turns the button off, whereas the
    // rows with 1, 17 or no reported slots keep it on.
    device->presetListSyncer->retrievePresetList();
    QVERIFY(read.wait(5000));
    QCOMPARE(button->isEnabled(), buttonAfterRead);
    QCOMPARE(label->isVisible(), !text.isEmpty());
}

void TestUserPresetManager::componentsThatDisagreeOfferTheRepair()
{
    // A two-component amplifier (its type reads its component count from its data).
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        data.mutableFirstEntry()[0] = char(1);
        data.mutableFirstEntry()[1] = char(1);
        data.mutableFirstEntry()[27] = char(2);
        // The position in the list is the component number: component 0 has "Bass" and "Voice",
        // component 1 just "Bass". Both report 3 free slots, so the names are what differs.
        servePresetLists(d, {presetListData(3, {QStringLiteral("Bass"), QStringLiteral("Voice")}),
                             presetListData(3, {QStringLiteral("Bass")})});
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    QVERIFY(device);
    // Confirms the setup: with a single component the lists could not disagree, and the checks
    // below would fail for a misleading reason.
    QCOMPARE(device->presetListSyncer->presetList().componentCount(), 2);
    UserPresetManagerWindow window(rig.manager->syncManager(device), rig.manager->userPresetListModel(device));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SAVE_SCREENSHOT(&window, QStringLiteral("userpresetmanager_inconsistent"));

    auto *status = upmChild<QLabel>(&window, "statusLabel");
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("Preset list on device is inconsistent among components. "
                                            "<a href=\"#\">Repair</a>"));
    // The window as a whole must stay enabled, or the repair link could not be clicked. The button
    // and the table are disabled one by one instead.
    QVERIFY(window.isEnabled());
    QVERIFY(!upmChild<QPushButton>(&window, "newPresetButton")->isEnabled());
    QVERIFY(!upmChild<UserPresetTableView>(&window, "userPresetTable")->isEnabled());

    // A click on "Repair" asks for the doctor of this device, once.
    QSignalSpy doctor(&window, &UserPresetManagerWindow::deviceDoctorRequested);
    QVERIFY(clickOnLink(status));
    QCOMPARE(doctor.count(), 1);
    QCOMPARE(doctor.at(0).at(0).value<Pxa::Device *>(), device);

    // Once the components agree, the warning goes and the list can be used again.
    rig.onEmulated(2, [](Emu::EmulatedDevice *d) {
        const QByteArray agreed = presetListData(3, {QStringLiteral("Bass"), QStringLiteral("Voice")});
        // Both components now serve the same list; the window does not know this until the list is
        // read again.
        servePresetLists(d, {agreed, agreed});
    });
    Pxl::SyncManagerBase *sync = rig.manager->syncManager(device);
    // Asks for the list again so that the new data reaches the syncer. The consistent list is
    // awaited first, then the warning, because the label follows the list.
    sync->resyncCategory(AbstractSyncManager::PresetList);
    QTRY_VERIFY_WITH_TIMEOUT(device->presetListSyncer->presetList().isConsistent(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(status->isHidden(), 5000);
    QVERIFY(upmChild<QPushButton>(&window, "newPresetButton")->isEnabled());
    QVERIFY(upmChild<UserPresetTableView>(&window, "userPresetTable")->isEnabled());
}

void TestUserPresetManager::linkStatesEnableTheParts_data()
{
    // The state travels as int, which needs no meta type registration for the data table, and is
    // cast back where it is used.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("parts");
    QTest::newRow("in sync") << int(AbstractSyncManager::InSync) << true << true;
    // Syncing leaves the window on and blocks its parts. The two rows below do the opposite: the
    // window goes off as a whole while the parts keep their own enabled flag.
    QTest::newRow("syncing") << int(AbstractSyncManager::Syncing) << true << false;
    QTest::newRow("out of sync") << int(AbstractSyncManager::OutOfSync) << false << true;
    QTest::newRow("unreadable") << int(AbstractSyncManager::Unreadable) << false << true;
}

void TestUserPresetManager::linkStatesEnableTheParts()
{
    QFETCH(int, state);
    QFETCH(bool, window);
    QFETCH(bool, parts);
    // Uses builtDevice instead of demoDevice: no device manager takes part, so nothing but this
    // test changes the link state.
    Pxa::MockDevice *device = builtDevice(176, {QStringLiteral("Bass")});
    QVERIFY(device);
    RecordingSyncManager sync(device);
    // Starts in step before model and window exist, so they are built on a usable list. Window,
    // model and sync manager are destroyed in that order, each before what it points to.
    sync.setCategorySyncState(AbstractSyncManager::PresetList, AbstractSyncManager::InSync);
    UserPresetListModel model(&sync, m_registry.get());
    UserPresetManagerWindow w(&sync, &model);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *button = upmChild<QPushButton>(&w, "newPresetButton");
    auto *table = upmChild<UserPresetTableView>(&w, "userPresetTable");
    QVERIFY(w.isEnabled() && button->isEnabled() && table->isEnabled());

    sync.setCategorySyncState(AbstractSyncManager::PresetList, AbstractSyncManager::LinkState(state));
    // Checked without waiting: the window has to follow the state change within the call.
    QCOMPARE(w.isEnabled(), window);
    // isEnabledTo leaves out the window's own state. Plain isEnabled would be false for "out of
    // sync", where the window is disabled but the button itself is not.
    QCOMPARE(button->isEnabledTo(&w), parts);
    QCOMPARE(table->isEnabledTo(&w), parts);
    SAVE_SCREENSHOT(&w, QStringLiteral("userpresetmanager_link_") + QString(QTest::currentDataTag()).replace(' ', '_'));

    // Back in step, everything can be used again.
    sync.setCategorySyncState(AbstractSyncManager::PresetList, AbstractSyncManager::InSync);
    QVERIFY(w.isEnabled() && button->isEnabled() && table->isEnabled());
}

} // namespace UserPresetManagerTest

using UserPresetManagerTest::TestUserPresetManager;

// The class lives in a namespace, so the using-declaration above makes its plain name available to
// the macro. The moc file included next holds the meta object code for the test class.
HALCYRA_WIDGET_TEST_MAIN(TestUserPresetManager)
#include "tst_userpresetmanager.moc"
