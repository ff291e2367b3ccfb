/*
 * Qt Test cases that build the complete manager window and check how it starts, opens files, shows
 * controller windows and closes. A test fills a ManagerServices, either through makeWindow or by
 * hand, with a fresh temporary data folder, and constructs the window, whose constructor already
 * runs the start-up under test. Message boxes land in a RecordingPrompterGuard, controller windows
 * come from FakeWindowFactory, and openings of the module states are written to a StateLog, so
 * that the checks read these records afterwards. Mock devices can be added only once the window
 * exists, because they go into its device manager. cleanup() takes everything down again in a
 * fixed order after each test.
 */
#include <QAction>
#include <QHash>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include <QTextBrowser>
#include "pxl/db/projectsettings.h"
#include "pxl/designer/presetmanager.h"
#include "common/modules/abstractcontrollerwindow.h"
#include "pxl/acoustics/excitationspectra.h"
#include "common/modules/abstractconwindowfactory.h"
#include "common/rescue/scenariorescuehelper.h"
#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/managercontrolleractions.h"
#include "manager/window/startupstate.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/sync/syncmanagerbase.h"
#include "support/labelfit.h"
#include "support/managerwindowrig.h"
#include "support/recordingprompter.h"
#include "pxl/db/dbmanager.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "support/scenariofiles.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Module = StartupState::Module;

namespace {

// initTestCase() hands this string to the test settings, and the expected titles and texts are
// built from it as well, so a new value changes both sides together.
const QString modulesAppName = QStringLiteral("HalcyraModulesTest");

// A controller window as the controller module would make it, with what the
// factory handed to it.
class FakeControllerWindow : public AbstractControllerWindow
{
public:
    // Stores both pointers exactly as received and does nothing with them, so that a test can
    // check by identity which objects the manager passed along.
    FakeControllerWindow(QObject *syncManager, QAction *userPresetsAction, const QString &title)
        : syncManager(syncManager), userPresetsAction(userPresetsAction)
    {
        setWindowTitle(title);
        auto *label = new QLabel(title, this);
        label->setAlignment(Qt::AlignCenter);
        setCentralWidget(label);
        resize(320, 200);
    }

    // Neither pointer is owned here. oneControllerWindowPerDevice compares them with the device's
    // sync manager and its user presets action.
    QObject *syncManager;
    QAction *userPresetsAction;
};

// The controller module's factory as the manager sees it: controller windows
// for type 176, with answers the test sets.
class FakeWindowFactory : public AbstractConWindowFactory
{
public:
    // The list keeps an entry for each window ever made, so its size counts creations. The
    // QPointer entries turn null when their window is destroyed, which is how a test sees that the
    // windows went with the manager window.
    QList<QPointer<FakeControllerWindow>> created;
    // Filled by setStyleSheet() and applied to a window at its creation. A later call does not
    // restyle windows that are already there.
    QString styleSheet;
    // This answer and the next are read afresh at each query, so a test may change them while the
    // manager window is running, as presetLibraryUpdateContinuation does.
    bool firmwareTooOld = false;
    bool libraryUpdateNeeded = false;
    int virtualDeviceManagerShown = 0;

    QWidget *createControllerWindow(QObject *syncManager, QAction *userPresetsAction) override
    {
        // The number in the title is the list size before the new window is appended: with no
        // window yet the size is 0 and the title is "Controller 1". Appending before this
        // statement would start the count at 2.
        auto *window = new FakeControllerWindow(
            syncManager, userPresetsAction, QStringLiteral("Controller %1").arg(created.size() + 1));
        window->setStyleSheet(styleSheet);
        // Closing must only hide the window. Several tests close it and then expect the same
        // object to become visible again, which a window deleted on close could not do.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        created.append(window);
        return window;
    }
    bool handlesDeviceType(const Pxa::DeviceData &data, const Pxa::FirmwareVersionNumber &) const override
    {
        // Type 176 is the one type that gets a controller window here. The tests use type 273 as
        // the counterexample, whose controller action has to stay hidden.
        return data.deviceTypeId() == 176;
    }
    bool needsFirmwareUpdate(const Pxa::Device *) const override { return firmwareTooOld; }
    bool needsPresetLibUpdate(const Pxa::Device *) const override { return libraryUpdateNeeded; }
    // The library update dialog: a plain dialog, opened window-modal, that
    // deletes itself; none when the factory offers none.
    bool offersLibraryDialog = true;
    QList<QPointer<QDialog>> libraryDialogs;
    QWidget *openPresetLibSingleDeviceUpdate(Pxa::Device *, QWidget *parent) override
    {
        if (!offersLibraryDialog)
            return nullptr;
        auto *dialog = new QDialog(parent);
        // When the dialog finishes it is deleted through the event loop and not at once. Tests
        // therefore hold it in a QPointer and wait with QTRY_VERIFY until that pointer is null.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        libraryDialogs.append(dialog);
        return dialog;
    }
    void setStyleSheet(const QString &text) override { styleSheet = text; }
    QString windowTitle(const Pxa::Device *) const override { return QStringLiteral("Amp Controller"); }
    bool providesDialogs() const override { return true; }
    void showDemoDeviceDialog() override { ++virtualDeviceManagerShown; }
};

// Records how the window opens the modules' states: the module, whether its
// marker and its state file were there at that moment, and the releases.
struct StateLog
{
    // One record for each call of the open hook, in call order. A module whose first opening
    // reports an unusable state appears twice: once with the old file and once after the file was
    // moved away.
    struct Open
    {
        Module module;
        bool markerPresent;
        bool filePresent;
    };
    QList<Open> opens;
    // Modules in the order in which the window let go of their state. It stays empty when a state
    // is reset before it was ever opened.
    QList<Module> releases;
    // The check value each module's first opening answers (later ones 0).
    QHash<int, int> firstCheck;
};

// The folder of the path must exist, since QFile creates the file but no folders; an existing file
// is overwritten. A failing check returns from this helper only: the test is marked as failed, yet
// its body carries on after the call.
void modulesWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened yields an empty array, just as an empty file does. A comparison
// with the result therefore proves something only when the expected bytes are not empty, as they
// are in the tests that use it.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the marker's path on its own from the folder and the module's suffix, so a test can place
// a marker before any window exists and look for it after the start.
QString markerPath(const QString &folder, Module module)
{
    return QDir(folder).filePath(QStringLiteral("STARTUP") + StartupState::markerSuffix(module));
}

// True once every device row shows its controller and menu buttons in their cells.
bool rowWidgetsPlaced(const ZorManagerWindow *window)
{
    const auto *table = window->findChild<QTableView *>(QStringLiteral("deviceTableView"));
    const QAbstractItemModel *model = table ? table->model() : nullptr;
    // An empty table counts as not placed. Callers poll this function with QTRY_VERIFY, and a true
    // answer for zero rows would end the wait before the first row has its buttons.
    if (!model || model->rowCount() == 0)
        return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column : {int(DeviceOverviewModel::ControllerColumn), int(DeviceOverviewModel::MenuColumn)}) {
            const QModelIndex index = model->index(row, column);
            const QWidget *widget = table->indexWidget(index);
            // Both rectangles are in the coordinates of the table's viewport, the parent of the
            // index widgets, so they compare directly. A widget that was created but not yet laid
            // out typically still lies outside its cell, and testing its centre tolerates margins
            // and small overlaps.
            if (!widget || !table->visualRect(index).contains(widget->geometry().center()))
                return false;
        }
    }
    return true;
}

std::unique_ptr<QMimeData> urlData(const QList<QUrl> &urls)
{
    // Drag and drop events do not own their mime data, so the caller keeps the returned pointer
    // until the event has been handled.
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

QString notAvailableText(const QString &file, const QString &module)
{
    // The three values are filled in by a single arg() call. Chained calls would search the
    // already inserted text again, and a file name containing something like %2 would be replaced
    // as well.
    return QStringLiteral("The file %1 cannot be opened: the %2 is not part of this version of %3.")
        .arg(file, module, modulesAppName);
}

// The manager window as a whole: the start of the modules' states, files given
// to it by name or dropped on it, its closing, and the controller windows it
// opens through the controller module's factory.
class TestManagerModules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these three by name: the first once before all tests, the other two around each
    // test and each of its data rows. A slot ending in _data supplies the rows for the slot of the
    // same name and is not a test itself. A new test has to be declared among these private slots
    // to be run.
    void initTestCase();
    void init();
    void cleanup();

    void startAfterCrashOffersReset_data();
    void startAfterCrashOffersReset();
    void unreadableStateAtStartIsMovedAsideAndOpenedAfresh_data();
    void unreadableStateAtStartIsMovedAsideAndOpenedAfresh();
    void designerProjectOpensAtStart_data();
    void designerProjectOpensAtStart();
    void scenarioStateOpensAtStart_data();
    void scenarioStateOpensAtStart();
    void scenarioStateThatCannotBeOpenedIsSetAside();
    void scenarioCardIsWholeAtEachScale_data();
    void scenarioCardIsWholeAtEachScale();
    void scenarioSummaryFollowsTheScenario();
    void designerSummaryFollowsTheModelName();
    void scenarioToolUnavailableWhenNoStateCanBeMade();
    void definitionFolderThatCannotBeMadeIsAStartFailure_data();
    void definitionFolderThatCannotBeMadeIsAStartFailure();

    void filesOpenBySuffix_data();
    void filesOpenBySuffix();
    void openMessageOpensTheFile();
    void dragEnterAcceptsOneLocalFileOfAKnownKind_data();
    void dragEnterAcceptsOneLocalFileOfAKnownKind();
    void droppedFileOpensAsTheOpenMessageDoes();

    void controllerActionFollowsTheWindowFactory();
    void oneControllerWindowPerDevice();
    void closingTheControllerWindowUnchecksItsAction();
    void controllerActionFollowsTheWindow_data();
    void controllerActionFollowsTheWindow();
    void firmwareOrLibraryNotReadyOpensNoWindow_data();
    void firmwareOrLibraryNotReadyOpensNoWindow();
    void outdatedLibraryIsUpdatedFirst_data();
    void outdatedLibraryIsUpdatedFirst();
    void presetLibraryUpdateContinuation_data();
    void presetLibraryUpdateContinuation();
    void virtualDeviceManagerEntryFollowsTheFactory();

    void closingAsksWhileModuleWindowsAreVisible_data();
    void closingAsksWhileModuleWindowsAreVisible();
    void closingWithoutVisibleModuleWindowsQuitsAtOnce_data();
    void closingWithoutVisibleModuleWindowsQuitsAtOnce();

private:
    std::unique_ptr<ZorManagerWindow> makeWindow(FakeWindowFactory *factory = nullptr, StateLog *states = nullptr);
    Pxa::MockDevice *addDevice(quint16 type, const QString &name);
    QAction *action(const Pxa::Device *device, int index) const;
    // A factory that outlives the test's window.
    FakeWindowFactory &newFactory();
    // Runs the event loop until the window's closing ends it; false when it did not.
    bool closeEndsTheEventLoop();

    // The data folder, factory, window and devices belong to a single test row and are released by
    // cleanup(). The registry and the socket are made once in initTestCase() and shared by the
    // whole run.
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<FakeWindowFactory> m_factory;
    std::unique_ptr<ZorManagerWindow> m_window;
    // Owns the devices that addDevice() returns as raw pointers. The elements are separate
    // allocations, so those pointers stay valid when the vector grows, until cleanup() or a test
    // clears it.
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
    // Its local port goes into the services of each window made here, so the socket has to exist
    // for as long as tests are building windows.
    std::unique_ptr<QUdpSocket> m_silentPort;
};

} // namespace

void TestManagerModules::initTestCase()
{
    // The settings come first because tests and cleanup() use QSettings() without arguments, which
    // resolves to whatever is set for the application at that moment. If the check on the next
    // line fails, Qt Test skips the test functions.
    useEmptyTestSettings(modulesAppName);
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestManagerModules::init()
{
    // The scale factor is shared by the whole process and would otherwise carry over from the row
    // before. The same goes for the settings, which could hold project names from an earlier test.
    PxaGui::UiScaler::setScaleFactor(1.0);
    QSettings().clear();
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
}

void TestManagerModules::cleanup()
{
    // Tests that destroy the window themselves leave this pointer null, so it has to be checked.
    // The device manager is told of the end while the window and the devices still exist.
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    // The window goes first because it works with the factory and the devices, which are owned
    // outside it. The folder goes last, when no window is left that could still have a database
    // open in it.
    m_window.reset();
    m_factory.reset();
    m_devices.clear();
    m_data.reset();
    QSettings().clear();
    // Two tests switch on debug output for the window's logging category. Switching it off here
    // also covers a test that returned early through a failed check.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

std::unique_ptr<ZorManagerWindow> TestManagerModules::makeWindow(FakeWindowFactory *factory, StateLog *states)
{
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.windowFactory = factory;
    // Without a log the hooks in the services stay as loopbackManagerServices() set them. With
    // one, both hooks are replaced, so an opening is recorded and answered from the log and no
    // state file is read by the hook.
    if (states) {
        // Copied into the lambda because the hook lives on in the services after this function has
        // returned.
        const QString folder = m_data->path();
        services.moduleStates.open = [states, folder](Module module, const QString &path) {
            // Has to be worked out before the new record is appended, or no opening would count as
            // the first. Example: with firstCheck holding 5 for the designer, its first opening
            // answers 5 and the second answers 0, which ends the start in the normal way.
            const bool first = std::none_of(states->opens.cbegin(), states->opens.cend(),
                                            [module](const StateLog::Open &open) { return open.module == module; });
            // The existence of both files is sampled during the call. It cannot be looked up
            // afterwards, since the start removes the markers and may move the state file.
            states->opens.append({module, QFileInfo::exists(markerPath(folder, module)), QFileInfo::exists(path)});
            return first ? states->firstCheck.value(int(module), 0) : 0;
        };
        services.moduleStates.release = [states](Module module) { states->releases.append(module); };
    }
    return std::make_unique<ZorManagerWindow>(services);
}

Pxa::MockDevice *TestManagerModules::addDevice(quint16 type, const QString &name)
{
    // Needs m_window, whose device manager receives the device. Ownership goes to m_devices, and
    // the returned pointer is only for use within the test.
    return addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, type, name);
}

FakeWindowFactory &TestManagerModules::newFactory()
{
    // Kept in a member since cleanup() destroys the window after the test body has ended, when a
    // local factory would already be gone. A second call destroys the previous factory, so no
    // window may be using it then.
    m_factory = std::make_unique<FakeWindowFactory>();
    return *m_factory;
}

QAction *TestManagerModules::action(const Pxa::Device *device, int index) const
{
    return m_window->deviceOverviewModel()->actionOf(device, index);
}

bool TestManagerModules::closeEndsTheEventLoop()
{
    // Closing tells the application to quit, which ends the running event loop.
    bool accepted = false;
    // The close is posted so that it runs inside exec(). Closing directly would request the quit
    // before the loop runs, where it has no effect, and exec() would then wait for the guard.
    QTimer::singleShot(0, m_window.get(), [this, &accepted] { accepted = m_window->close(); });
    // Keeps a close that never quits from hanging the test: after 10000 ms, ten seconds, the loop
    // ends with code 1 and the function returns false. A regular quit ends it with code 0.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    // exec() has to stand on the left, because accepted is only set by the timer that fires while
    // the loop is running. With the operands swapped the loop would never be entered.
    return QCoreApplication::exec() == 0 && accepted;
}

// ---------------------------------------------------------------------------
// Start-up state

void TestManagerModules::startAfterCrashOffersReset_data()
{
    // The markers are the modules whose previous start counts as unfinished, and the titles are
    // the boxes expected, in order. The last row has no marker but still answers with a reset,
    // which shows that without a marker nothing is asked and nothing is moved.
    QTest::addColumn<QList<int>>("markers");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QStringList>("titles");

    const QString designer = modulesAppName + QStringLiteral(" Startup Problem");
    const QString scenario = QStringLiteral("ORV Startup Problem");
    QTest::newRow("designer, reset") << QList<int>{int(Module::Designer)} << true << QStringList{designer};
    QTest::newRow("designer, retry") << QList<int>{int(Module::Designer)} << false << QStringList{designer};
    QTest::newRow("scenario, reset") << QList<int>{int(Module::Scenario)} << true << QStringList{scenario};
    QTest::newRow("scenario, retry") << QList<int>{int(Module::Scenario)} << false << QStringList{scenario};
    QTest::newRow("both, designer first")
        << QList<int>{int(Module::Designer), int(Module::Scenario)} << true << QStringList{designer, scenario};
    QTest::newRow("no marker") << QList<int>{} << true << QStringList{};
}

void TestManagerModules::startAfterCrashOffersReset()
{
    QFETCH(QList<int>, markers);
    QFETCH(bool, reset);
    QFETCH(QStringList, titles);

    // What a run that ended during its start left behind.
    const QString folder = m_data->path();
    // The explicit length is needed because the text contains a null byte, at which the array
    // would otherwise end after 15 characters. Counted out: 15 characters, the null byte and the 8
    // letters of "designer" make 24.
    const QByteArray designerBytes("SQLite format 3\0designer", 24);
    const QByteArray scenarioBytes("SQLite format 3\0scenario", 24);
    modulesWriteFile(QDir(folder).filePath(QStringLiteral("project")), designerBytes);
    modulesWriteFile(QDir(folder).filePath(QStringLiteral("scenario")), scenarioBytes);
    for (int module : markers)
        modulesWriteFile(markerPath(folder, Module(module)), QByteArray());
    // Each module remembers its project file under its own key. A reset must remove the key of the
    // module that was reset and leave the other, which the loop at the end checks.
    QSettings().setValue(QStringLiteral("projectFnam"), QStringLiteral("/shows/a.zorp"));
    QSettings().setValue(QStringLiteral("system/projectFnam"), QStringLiteral("/shows/b.hyp"));

    RecordingPrompterGuard prompter;
    // The answer has to be set before the window is made, because the boxes come up during its
    // construction.
    prompter->answer = reset ? QMessageBox::Ok : QMessageBox::Cancel;
    StateLog states;
    m_window = makeWindow(nullptr, &states);

    QStringList shown;
    for (const RecordingPrompter::Box &box : prompter->boxes) {
        shown << box.title;
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.parent.data(), m_window.get());
    }
    QCOMPARE(shown, titles);
    if (!titles.isEmpty() && titles.first().startsWith(modulesAppName)) {
        QCOMPARE(prompter->boxes.first().text,
                 QStringLiteral("It seems that %1 couldn't complete startup the last time. To solve this problem, it "
                                "may be necessary to reset the application state. In this case, a rescue point is "
                                "created which can help in restoring your work later.")
                     .arg(modulesAppName));
        QCOMPARE(prompter->boxes.first().acceptText, QStringLiteral("Reset Application State"));
    }

    // Both states were opened, designer first, each with its marker written
    // before; at the end of the start both markers are gone.
    QCOMPARE(states.opens.size(), 2);
    QCOMPARE(states.opens[0].module, Module::Designer);
    QCOMPARE(states.opens[1].module, Module::Scenario);
    QVERIFY(states.opens[0].markerPresent);
    QVERIFY(states.opens[1].markerPresent);
    QVERIFY(!QFileInfo::exists(markerPath(folder, Module::Designer)));
    QVERIFY(!QFileInfo::exists(markerPath(folder, Module::Scenario)));

    StartupState *state = m_window->startupState();
    QCOMPARE(state->dataFolder(), folder);
    for (Module module : {Module::Designer, Module::Scenario}) {
        const bool offered = markers.contains(int(module));
        // A state is moved only if its marker was there and the user chose the reset. In the row
        // "designer, retry" the box appears, but file and settings key stay and there is no rescue
        // point. In "both, designer first" each module ends up with one rescue point and was
        // opened with its file already gone.
        const bool moved = offered && reset;
        const QByteArray bytes = module == Module::Designer ? designerBytes : scenarioBytes;
        const QStringList points = state->rescuePoints(module);
        QCOMPARE(points.size(), moved ? 1 : 0);
        QCOMPARE(QFileInfo::exists(state->stateFilePath(module)), !moved);
        // The state was opened after its reset, from where it was.
        QCOMPARE(states.opens[module == Module::Designer ? 0 : 1].filePresent, !moved);
        if (moved) {
            QVERIFY(QFileInfo(points.first()).fileName().startsWith(StartupState::rescuePrefix(module) + "-"));
            QCOMPARE(readFile(points.first()), bytes);
        } else {
            QCOMPARE(readFile(state->stateFilePath(module)), bytes);
        }
        const QString key = module == Module::Designer ? QStringLiteral("projectFnam")
                                                        : QStringLiteral("system/projectFnam");
        QCOMPARE(QSettings().contains(key), !moved);
    }
    // A reset offered because of a marker happens before the state is opened, so there is nothing
    // to release. A state found unreadable on opening is different and has to be released before
    // its file is moved.
    QVERIFY(states.releases.isEmpty());
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_after_start_offers"));
}

void TestManagerModules::unreadableStateAtStartIsMovedAsideAndOpenedAfresh_data()
{
    QTest::addColumn<int>("module");
    // The value that the open hook answers at the module's first opening. Both rows use a value
    // other than 0, which sends the window down the path for unreadable states; the second opening
    // answers 0.
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("designer of a newer version")
        << int(Module::Designer) << 5 << modulesAppName + QStringLiteral(" Application State Unreadable")
        << QStringLiteral("The current application state cannot be read by this version. It is now reset. A rescue "
                          "point is created that may allow restoring the old state with the proper application "
                          "version.");
    // Bytes that are no database at all: the damage is named, not the version
    // (%1 stands for the state's path).
    QTest::newRow("scenario not opened")
        << int(Module::Scenario) << -1 << QStringLiteral("ORV State Unreadable")
        << QStringLiteral("The current state of ORV in %1 is damaged: file is not a database. It is now reset. A "
                          "rescue point is created that holds the damaged file.");
}

void TestManagerModules::unreadableStateAtStartIsMovedAsideAndOpenedAfresh()
{
    QFETCH(int, module);
    QFETCH(int, check);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const Module m = Module(module);
    const QString statePath = QDir(m_data->path()).filePath(m == Module::Designer ? "project" : "scenario");
    modulesWriteFile(statePath, QByteArray("state of a newer version"));
    // Only the scenario row has a placeholder. Its path cannot be filled in by the data function,
    // which runs before init() has made the folder of this row. Calling arg() on a text without a
    // placeholder would log a warning.
    if (text.contains(QLatin1String("%1")))
        text = text.arg(QDir::toNativeSeparators(statePath));

    RecordingPrompterGuard prompter;
    StateLog states;
    states.firstCheck.insert(module, check);
    m_window = makeWindow(nullptr, &states);

    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, title);
    QCOMPARE(prompter->boxes.first().text, text);
    // Released before the move, opened again afterwards from a fresh file.
    QCOMPARE(states.releases, QList<Module>{m});
    // Looks at the openings of the module under test only, since the other module is opened once
    // in between or around them. Expected is true and then false: the old file was there at the
    // first opening and had been moved away before the second.
    QList<bool> present;
    for (const StateLog::Open &open : states.opens) {
        if (open.module == m)
            present << open.filePresent;
    }
    QCOMPARE(present, (QList<bool>{true, false}));
    const QStringList points = m_window->startupState()->rescuePoints(m);
    QCOMPARE(points.size(), 1);
    QCOMPARE(readFile(points.first()), QByteArray("state of a newer version"));
}

void TestManagerModules::designerProjectOpensAtStart_data()
{
    QTest::addColumn<QByteArray>("content");
    // Serves as the expected number of boxes and of rescue points, since one unreadable project
    // causes exactly one of each.
    QTest::addColumn<int>("boxes");
    QTest::newRow("no project yet") << QByteArray() << 0;
    QTest::newRow("unreadable project") << QByteArray("state of a newer version") << 1;
}

// The window opens the designer's working project itself; one it cannot use
// takes the rescue-point way and a fresh project is made.
void TestManagerModules::designerProjectOpensAtStart()
{
    QFETCH(QByteArray, content);
    QFETCH(int, boxes);
    const QString statePath = QDir(m_data->path()).filePath("project");
    // Empty content means that no file is written at all, so that row covers a first start and not
    // an empty file.
    if (!content.isEmpty())
        modulesWriteFile(statePath, content);
    RecordingPrompterGuard prompter;
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    // Makes the constructor open the project for real, where makeWindow() with a log would only
    // record the request. It has to be set before the window is built.
    services.openDesignerProject = true;
    m_window = std::make_unique<ZorManagerWindow>(services);
    QCOMPARE(prompter->boxes.size(), boxes);
    QVERIFY(m_window->designerProject());
    QCOMPARE(m_window->designerProject()->fileState(), 0);
    // Holds for both rows: after an unreadable project was set aside, the fresh one takes over the
    // same path.
    QCOMPARE(m_window->designerProject()->databaseName(), statePath);
    // The project model follows the project: a new one holds its first preset,
    // and the designer summary names the count and the device type.
    QVERIFY(m_window->presetManager());
    QCOMPARE(m_window->presetManager()->database(), m_window->designerProject());
    QVERIFY(m_window->presetManager()->presetCount() >= 1);
    auto *summary = m_window->findChild<QTextBrowser *>(QStringLiteral("developerSummary"));
    QVERIFY(summary);
    if (m_window->presetManager()->deviceTypeId() != 0)
        QVERIFY2(summary->toPlainText().contains(QStringLiteral("based on:")), qPrintable(summary->toPlainText()));
    const QStringList points = m_window->startupState()->rescuePoints(Module::Designer);
    QCOMPARE(points.size(), boxes);
    if (boxes)
        QCOMPARE(readFile(points.first()), content);
}

void TestManagerModules::scenarioStateOpensAtStart_data()
{
    QTest::addColumn<int>("version"); // of the state file; -1 none, -2 not a database
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QString>("name");
    // The test expects file version 17 in the end for each row: 17 is kept, 13 is upgraded, 18 is
    // too new and set aside, and the two negative codes end in a fresh file. The name tells which
    // happened, since "Fixture v13" surviving means that the content was upgraded and not
    // replaced.
    QTest::newRow("no state yet") << -1 << QStringList() << false << "My System Setup";
    QTest::newRow("current version") << 17 << QStringList() << false << "Fixture v17";
    QTest::newRow("older version, upgraded") << 13 << QStringList() << false << "Fixture v13";
    QTest::newRow("not a database") << -2 << QStringList() << true << "My System Setup";
    QTest::newRow("newer version") << 18 << QStringList() << true << "My System Setup";
}

// The window opens the scenario tool's working database itself; one it cannot
// use is moved into a rescue point and a fresh one is made. The scenario area
// shows the working scenario's summary.
void TestManagerModules::scenarioStateOpensAtStart()
{
    QFETCH(int, version);
    QFETCH(QStringList, edits);
    QFETCH(bool, reset);
    QFETCH(QString, name);
    const QString statePath = QDir(m_data->path()).filePath("scenario");
    if (version == -2) {
        modulesWriteFile(statePath, QByteArray(4096, 'x'));
    } else if (version >= 0) {
        QString error;
        QVERIFY2(ScenarioFiles::makeScenarioFile(statePath, version, edits, &error), qPrintable(error));
    }
    // Read after the file was prepared and before the window touches it, for comparison with the
    // rescue point. Without a state file it is empty, and that row does not use it.
    const QByteArray before = readFile(statePath);
    // The remembered project name must survive an ordinary opening or an upgrade and must vanish
    // when the state is reset. The two branches below check one case each.
    QSettings().setValue(QStringLiteral("system/projectFnam"), QStringLiteral("/home/u/hall.hyp"));
    RecordingPrompterGuard prompter;
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.openScenarioState = true;
    services.excitationSpectra =
        std::make_shared<const Pxl::ExcitationSpectra>(Pxl::ExcitationSpectra::resourceFolder());
    m_window = std::make_unique<ZorManagerWindow>(services);

    QVERIFY(m_window->scenarioConfiguration());
    Pxl::ScenarioDbManager *scenario = m_window->scenarioState();
    QVERIFY(scenario);
    // The spectra of the services reach the working scenario's row, shared.
    QCOMPARE(scenario->excitationSpectra(), services.excitationSpectra);
    QCOMPARE(scenario->scenario()->excitationSpectra().spectra.at(4), services.excitationSpectra->spectrum(4));
    QCOMPARE(scenario->database().databaseName(), statePath);
    QVERIFY(Pxl::ScenarioDbManager::isUsableState(scenario->checkScenario()));
    QCOMPARE(scenario->fileVersion(), 17);
    QCOMPARE(scenario->scenario()->value(QStringLiteral("name")).toString(), name);
    const QStringList points = m_window->startupState()->rescuePoints(Module::Scenario);
    if (reset) {
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.first().title, QStringLiteral("ORV State Unreadable"));
        QCOMPARE(points.size(), 1);
        QCOMPARE(readFile(points.first()), before);
        QVERIFY(!QSettings().contains(QStringLiteral("system/projectFnam")));
    } else {
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
        QVERIFY(points.isEmpty());
        QCOMPARE(QSettings().value(QStringLiteral("system/projectFnam")).toString(),
                 QStringLiteral("/home/u/hall.hyp"));
    }
    // Both start-up markers are gone once the window is made.
    QVERIFY(!QFileInfo::exists(markerPath(m_data->path(), Module::Scenario)));

    auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("rightStack"));
    auto *summary = m_window->findChild<QLabel *>(QStringLiteral("zorSystemDescLabel"));
    QVERIFY(stack && summary);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("zorSystemBox"));
    QCOMPARE(summary->text(), scenario->summaryHtml());
    QVERIFY(summary->text().startsWith(QStringLiteral("<h3>") + name + QStringLiteral("</h3>")));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The row's tag becomes part of the file name: spaces turn into underscores and commas are
    // dropped, so "older version, upgraded" ends as "older_version_upgraded".
    SAVE_SCREENSHOT(m_window.get(),
                    QStringLiteral("managerwindow_scenario_%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                        .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                                        .remove(QLatin1Char(','))));
}

void TestManagerModules::scenarioCardIsWholeAtEachScale_data()
{
    HalcyraTest::addScreenFitRows();
}

// The scenario card (its titled frame, the summary and "Open ORV") lies whole
// within its area of the window, its frame's top line included, on the
// screens of its users at 100 % and 125 %, and no text of the window is cut.
void TestManagerModules::scenarioCardIsWholeAtEachScale()
{
    const HalcyraTest::ScreenFitRow row;
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.openScenarioState = true;
    m_window = std::make_unique<ZorManagerWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    LabelFit::settle(m_window.get());
    auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("rightStack"));
    auto *card = m_window->findChild<QGroupBox *>(QStringLiteral("zorSystemBox_2"));
    QVERIFY(stack && card && card->isVisible());
    // Area and frame are both in the stack's own coordinates, as mapTo() moves the card's origin
    // there. A card pushed above the visible area gets a negative y and fails the check, even
    // though the card itself would report its full size.
    const QRect area = stack->rect();
    const QRect frame(card->mapTo(stack, QPoint(0, 0)), card->size());
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("card at %1,%2 %3 x %4 in an area of %5 x %6")
                                                   .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                   .arg(frame.height()).arg(area.width()).arg(area.height())));
    // The card is at least as high as it needs: nothing in it is squeezed.
    QVERIFY2(card->height() >= card->minimumSizeHint().height(),
             qPrintable(QStringLiteral("%1 < %2").arg(card->height()).arg(card->minimumSizeHint().height())));
    for (const char *name : {"zorSystemDescLabel", "zorSystemButton"}) {
        auto *child = card->findChild<QWidget *>(QLatin1String(name));
        QVERIFY(child);
        // Measured against contentsRect() and not the whole card, because a group box reserves
        // margins for its title and frame. A child reaching into them would overlap the title or
        // the border line.
        const QRect inCard(child->mapTo(card, QPoint(0, 0)), child->size());
        QVERIFY2(card->contentsRect().contains(inCard), name);
    }
    row.verifyFits(m_window.get(), QStringLiteral("managerwindow_scenario_card"));
}

// The working database cannot even be opened (its name is a link into a
// folder that does not exist): no fatal end, but the unreadable-state way.
void TestManagerModules::scenarioStateThatCannotBeOpenedIsSetAside()
{
    const QString statePath = QDir(m_data->path()).filePath("scenario");
    const QString target = QDir(m_data->path()).filePath("gone/scenario");
    // The link is made without its target, and the folder "gone" must not be created: a database
    // can then be neither found nor newly made through this name.
    QVERIFY(QFile::link(target, statePath));
    RecordingPrompterGuard prompter;
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.openScenarioState = true;
    // Announced before the window is made, since the message is logged during construction. It is
    // also a check, because Qt Test fails the test if an announced message never arrives.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Couldn't open application DB\\.")));
    m_window = std::make_unique<ZorManagerWindow>(services);

    QCOMPARE(prompter->describeBoxes(),
             QStringLiteral("ORV State Unreadable: The current state of ORV cannot be read by this version. It is now "
                            "reset. A rescue point is created that may allow restoring the old state with the proper "
                            "application version."));
    QVERIFY(m_window->scenarioState());
    QCOMPARE(m_window->scenarioState()->checkScenario(), Pxl::FileState::Ok);
    QVERIFY(QFileInfo(statePath).isFile());
    // Needed beside the check above, since isFile() follows links. Together they show that a real
    // file has replaced the link and that nothing was written through it.
    QVERIFY(!QFileInfo(statePath).isSymLink());
    // The link itself is the rescue point.
    const QFileInfoList points = QDir(QDir(m_data->path()).filePath("rescue"))
                                     .entryInfoList({QStringLiteral("orv-*")}, QDir::Files | QDir::System);
    // The System filter in the listing is what includes a link whose target is missing. With Files
    // alone the entry would be left out and the count would be 0.
    QCOMPARE(points.size(), 1);
    QVERIFY(points.first().isSymLink());
    QCOMPARE(points.first().symLinkTarget(), target);
}

// A new model name of the designer's working project shows at once in the
// designer summary, as text; other settings leave the summary as it is.
void TestManagerModules::designerSummaryFollowsTheModelName()
{
    RecordingPrompterGuard prompter;
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.openDesignerProject = true;
    m_window = std::make_unique<ZorManagerWindow>(services);
    QVERIFY(m_window->presetManager());
    // A project of a device type, as the designer makes it.
    m_window->presetManager()->switchDeviceType(132);
    QCOMPARE(m_window->presetManager()->deviceTypeId(), 132);
    Pxl::ProjectSettings *settings = m_window->designerProject()->projectSettings();
    QVERIFY(settings);
    auto *summary = m_window->findChild<QTextBrowser *>(QStringLiteral("developerSummary"));
    QVERIFY(summary);
    // The name carries markup on purpose. Shown as text, its plain text keeps the tags; taken as
    // HTML, it would read "Stage & Fill" and the comparison below would fail.
    QVERIFY(settings->setValue(QStringLiteral("model_name"), QStringLiteral("<i>Stage</i> & Fill")));
    QTRY_VERIFY2(summary->toPlainText().startsWith(QStringLiteral("<i>Stage</i> & Fill")),
                 qPrintable(summary->toPlainText()));
    const QString shown = summary->toPlainText();
    QVERIFY(settings->setValue(QStringLiteral("revision"), 9));
    // A setting that is not part of the summary must leave the text exactly as it was, so the
    // earlier text is compared in full.
    QCOMPARE(summary->toPlainText(), shown);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_designer_model_renamed"));
}

// A new name of the working scenario shows at once, as text.
void TestManagerModules::scenarioSummaryFollowsTheScenario()
{
    RecordingPrompterGuard prompter;
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.openScenarioState = true;
    m_window = std::make_unique<ZorManagerWindow>(services);
    Pxl::ScenarioDbManager *scenario = m_window->scenarioState();
    QVERIFY(scenario);
    auto *summary = m_window->findChild<QLabel *>(QStringLiteral("zorSystemDescLabel"));
    QCOMPARE(summary->text(), QStringLiteral("<h3>My System Setup</h3>(Empty)"));
    QVERIFY(scenario->scenario()->setValue(QStringLiteral("name"), QStringLiteral("<i>Hall</i> & Stage")));
    // A label's text() returns its markup, so the escaped form is expected here: < becomes &lt;, >
    // becomes &gt; and & becomes &amp;, while the heading tags around the name stay real markup.
    QTRY_COMPARE(summary->text(), QStringLiteral("<h3>&lt;i&gt;Hall&lt;/i&gt; &amp; Stage</h3>(Empty)"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_scenario_renamed"));

    // A rescue point restored into the working scenario shows as well.
    const QString point = QDir(m_data->path()).filePath(QStringLiteral("rescue/orv-2026-12-14T11_30_05"));
    // The start of this test had no old state to set aside, so the rescue folder cannot be relied
    // on and is created here.
    QVERIFY(QDir().mkpath(QFileInfo(point).path()));
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(point, 17, {}, &error), qPrintable(error));
    ScenarioRescueHelper(scenario, m_window.get()).restore(point);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    // Compared without waiting: the summary has to be up to date as soon as restore() returns.
    QCOMPARE(summary->text(), scenario->summaryHtml());
    QVERIFY(summary->text().startsWith(QStringLiteral("<h3>Fixture v17</h3>")));
}

// Not even a fresh working scenario can be made (the data folder is a file):
// the scenario tool is unavailable, the user is told, and the rest runs.
void TestManagerModules::scenarioToolUnavailableWhenNoStateCanBeMade()
{
    const QString folder = QDir(m_data->path()).filePath(QStringLiteral("data"));
    // A plain file takes the place of the data folder, so nothing can be created below it, neither
    // markers nor databases nor rescue points. This is also where the reason "Not a directory" in
    // the expected box comes from.
    modulesWriteFile(folder, QByteArray("not a folder"));
    RecordingPrompterGuard prompter;
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = folder;
    services.openScenarioState = true;
    m_window = std::make_unique<ZorManagerWindow>(services);

    QVERIFY(!m_window->scenarioState());
    QStringList titles;
    for (const RecordingPrompter::Box &box : prompter->boxes)
        titles << box.title;
    // No state was there before: nothing is called unreadable and no rescue
    // point is made; the box names the folder and the system's reason.
    QCOMPARE(titles, (QStringList{"Startup Marker Not Written", "Startup Marker Not Written", "ORV Not Available"}));
    QCOMPARE(prompter->boxes.last().text,
             QStringLiteral("A new state of ORV could not be made in %1: %2. ORV is not available until the "
                            "program is started again; the rest of the program works as usual.")
                 .arg(QDir::toNativeSeparators(folder), QStringLiteral("Not a directory")));
    // No rescue folder may appear, and the file that blocks the folder must keep its content, so
    // the failed start has destroyed nothing.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("rescue"))));
    QCOMPARE(readFile(folder), QByteArray("not a folder"));
    auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("rightStack"));
    // With the scenario tool unavailable the right side shows the placeholder page, where a
    // working scenario would show "zorSystemBox".
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("placeholder"));
    // The rest of the window works: a device shows in the device table.
    addDevice(176, QStringLiteral("Amp after start"));
    QCOMPARE(m_window->deviceOverviewModel()->rowCount(), 1);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_scenario_unavailable"));
}

void TestManagerModules::definitionFolderThatCannotBeMadeIsAStartFailure_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("failure");
    QTest::newRow("nothing blocked") << "" << "";
    QTest::newRow("amp_library") << "amp_library" << "Failed to create amp_library directory.";
    QTest::newRow("speaker_library") << "speaker_library" << "Failed to create speaker_lib directory.";
}

// The window is made whole and tells why the start cannot go on; the
// application shows it and ends. With the folders made, the libraries are
// there for the whole run.
void TestManagerModules::definitionFolderThatCannotBeMadeIsAStartFailure()
{
    QFETCH(QString, blocked);
    QFETCH(QString, failure);
    // A plain file with the folder's name keeps the window from creating that folder during its
    // construction.
    if (!blocked.isEmpty())
        modulesWriteFile(QDir(m_data->path()).filePath(blocked), QByteArray("not a folder"));
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    QCOMPARE(m_window->startFailure(), failure);
    // Either failure leaves both sets of definitions out. Blocking only speaker_library, for
    // example, also means that there are no dsp definitions, even though their own folder could be
    // made.
    QCOMPARE(bool(m_window->scenarioConfiguration()->dspDefinitions()), failure.isEmpty());
    QCOMPARE(bool(m_window->scenarioConfiguration()->speakerDefinitions()), failure.isEmpty());
    // The window only records the failure and shows no box itself; reporting it is left to the
    // caller.
    QVERIFY(prompter->boxes.isEmpty());
}

// ---------------------------------------------------------------------------
// Files

void TestManagerModules::filesOpenBySuffix_data()
{
    QTest::addColumn<QString>("name");
    // Tells whether a drop would be accepted, which depends on the name alone. "amp.ddd" is known
    // although reading it fails, since the files of these rows do not exist.
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString unknown = QStringLiteral("%1-files cannot be opened by this application.");
    // The last suffix decides: the "hyp" in the middle would otherwise make this a scenario
    // project. The following rows show that upper and lower case do not matter.
    QTest::newRow("speaker definition, two suffixes")
        << "box.hyp.hysd" << true << "Speaker definition Not Available"
        << notAvailableText("box.hyp.hysd", "speaker definition manager");
    QTest::newRow("scenario project in capitals")
        << "STAGE.HYP" << true << "Scenario project Not Available" << notAvailableText("STAGE.HYP", "scenario tool");
    // A device definition is opened for its presets: this one cannot be read.
    QTest::newRow("device definition data")
        << "amp.ddd" << true << "DDD Not Readable"
        << "Sorry, but I cannot read the selected DDD.\nFile: %1\nNo such file or directory";
    QTest::newRow("designer project")
        << "Bühne Ω.Zorp" << true << "Designer project Not Available"
        << notAvailableText("Bühne Ω.Zorp", "preset designer");
    QTest::newRow("other suffix") << "notes.txt" << false << "Unknown Filetype" << unknown.arg("TXT");
    // Without a suffix the file itself is named.
    const QString unnamedKind = QStringLiteral("The file %1 cannot be opened by this application.");
    // The dot belongs to the folder. The suffix must be taken from the file name, here "notes",
    // which has none, so the message names the file and not a kind of file.
    QTest::newRow("known suffix in the folder only")
        << "show.hyp/notes" << false << "Unknown Filetype" << unnamedKind.arg("notes");
    QTest::newRow("no suffix") << "README" << false << "Unknown Filetype" << unnamedKind.arg("README");
    QTest::newRow("no name") << "" << false << "Unknown Filetype" << unnamedKind.arg(QString());
}

void TestManagerModules::filesOpenBySuffix()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const QString path = name.isEmpty() ? QString() : QDir(m_data->path()).filePath(name);
    // A static function, so it can be checked before a window exists. An empty path has to be
    // refused as well.
    QCOMPARE(ZorManagerWindow::acceptsDroppedFile(path), known);

    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    m_window->openFile(path);
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    // A module that is not there informs; a file that cannot be opened is an error.
    QCOMPARE(box.icon, title.endsWith(QLatin1String("Not Available")) ? QMessageBox::Information
                                                                     : QMessageBox::Critical);
    QCOMPARE(box.title, title);
    // Only the text for the device definition still has its placeholder, because it shows the full
    // path, which is not known when the rows are made. The other texts were completed there with
    // the bare file name or the suffix.
    QCOMPARE(box.text, text.contains(QLatin1String("%1")) ? text.arg(path) : text);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent.data(), m_window.get());
}

void TestManagerModules::openMessageOpensTheFile()
{
    // A later start hands over the file it was given.
    const QString path = QDir(m_data->path()).filePath(QStringLiteral("Bühne Ω.hyp"));
    modulesWriteFile(path, QByteArray("scenario"));
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The message is the prefix "open:" followed by the path in UTF-8. The umlaut and the Greek
    // letter in the name make a wrong decoding show up in the text of the box.
    m_window->handleApplicationMessage(QByteArrayLiteral("open:") + path.toUtf8());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Scenario project Not Available"));
    QCOMPARE(prompter->boxes.first().text, notAvailableText(QStringLiteral("Bühne Ω.hyp"), "scenario tool"));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_file_not_available"));
}

void TestManagerModules::dragEnterAcceptsOneLocalFileOfAKnownKind_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    const QString folder = QDir::tempPath();
    // The file is never created. Whether a drag is accepted is decided from the URL and its
    // suffix, without looking at the disk.
    const QUrl stage = QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("stage.hyp")));
    QTest::newRow("one scenario project") << QList<QUrl>{stage} << true;
    QTest::newRow("one designer project in capitals")
        << QList<QUrl>{QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("A.ZORP")))} << true;
    QTest::newRow("two files") << QList<QUrl>{stage, QUrl::fromLocalFile(QDir(folder).filePath("b.hyp"))} << false;
    QTest::newRow("not a local file") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/stage.hyp"))} << false;
    QTest::newRow("unknown kind")
        << QList<QUrl>{QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("stage.txt")))} << false;
    QTest::newRow("no file") << QList<QUrl>{} << false;
}

void TestManagerModules::dragEnterAcceptsOneLocalFileOfAKnownKind()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    m_window = makeWindow();
    QVERIFY(m_window->acceptDrops());
    const auto data = urlData(urls);
    // A drag without URLs still carries something: plain text that looks like the name of a known
    // file. It must not be taken for a file.
    if (urls.isEmpty())
        data->setText(QStringLiteral("stage.hyp"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
}

void TestManagerModules::droppedFileOpensAsTheOpenMessageDoes()
{
    const QString path = QDir(m_data->path()).filePath(QStringLiteral("amp.ddd"));
    modulesWriteFile(path, QByteArray("ddd"));
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    // Messages of a disabled category are never sent, so the announced ones below would count as
    // missing and fail the test. cleanup() sets the rule back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ngui.manager.window.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Dropped on Manager: ") + path));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Opening file ") + path));
    const auto data = urlData({QUrl::fromLocalFile(path)});
    // QWidget::event() is protected while QObject::event() is public and virtual, which is why the
    // window is cast to QObject for the delivery.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Delivered to the window itself: the application's delivery of a drop
    // expects a drag the platform started.
    static_cast<QObject *>(m_window.get())->event(&drop);
    QVERIFY(drop.isAccepted());

    // A second guard takes over the recording from here on, so the box from the drop and the box
    // from the message are kept in separate lists and can be compared.
    RecordingPrompterGuard byMessage;
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Received application message: \"open:")
                                                + path.toUtf8() + QStringLiteral("\"")));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Opening file ") + path));
    m_window->handleApplicationMessage(QByteArrayLiteral("open:") + path.toUtf8());

    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(byMessage->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("DDD Not Readable"));
    QCOMPARE(prompter->boxes.first().text, byMessage->boxes.first().text);
    // The file exists here and merely has unusable content, so no system error follows the path,
    // unlike in the row of filesOpenBySuffix where the file is missing.
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Sorry, but I cannot read the selected DDD.\nFile: %1").arg(path));
}

// ---------------------------------------------------------------------------
// Controller windows

void TestManagerModules::controllerActionFollowsTheWindowFactory()
{
    // Without a factory among its services the window uses its own.
    m_window = makeWindow();
    Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
    QVERIFY(action(amp, ManagerDeviceEntry::Controller)->isVisible());

    FakeWindowFactory &factory = newFactory();
    // The first window is taken down by hand in the same order as in cleanup(), so that a second
    // one can be built in the same test. The new factory is left alone, since the second window is
    // about to use it.
    m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    m_devices.clear();
    m_window = makeWindow(&factory);
    amp = addDevice(176, QStringLiteral("Amp A"));
    Pxa::MockDevice *beam = addDevice(273, QStringLiteral("Beam B"));
    QVERIFY(action(amp, ManagerDeviceEntry::Controller)->isVisible());
    // The action of a type that the factory does not handle exists but is hidden, so the row
    // offers no controller button.
    QVERIFY(!action(beam, ManagerDeviceEntry::Controller)->isVisible());
    // The factory was handed the window's style sheet for the windows it makes.
    QCOMPARE(factory.styleSheet, m_window->styleSheet());
    QVERIFY(!factory.styleSheet.isEmpty());
}

void TestManagerModules::oneControllerWindowPerDevice()
{
    FakeWindowFactory &factory = newFactory();
    m_window = makeWindow(&factory);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    Pxa::MockDevice *first = addDevice(176, QStringLiteral("Amp A"));
    Pxa::MockDevice *second = addDevice(176, QStringLiteral("Amp B"));
    QAction *toggle = action(first, ManagerDeviceEntry::Controller);
    // The action becomes usable only after the device has been processed by the event loop, so the
    // test waits here. Triggering a disabled action does nothing, and the checks below would fail.
    QTRY_VERIFY(toggle->isEnabled());

    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ngui.manager.window.debug=true"));
    // 0xb0 is the device type 176 in hexadecimal. One announcement covers one message, so it is
    // repeated below for the second device.
    QTest::ignoreMessage(QtDebugMsg, "Start Module::Controller 0xb0");
    toggle->trigger();
    QVERIFY(toggle->isChecked());
    QCOMPARE(factory.created.size(), 1);
    FakeControllerWindow *window = factory.created.first();
    QVERIFY(window->isVisible());
    // The cast gives both sides of the comparison the same pointer type.
    QCOMPARE(m_window->controllerWindow(first), static_cast<AbstractControllerWindow *>(window));
    QCOMPARE(window->syncManager, static_cast<QObject *>(m_window->deviceManager()->syncManager(first)));
    // Without this check the comparison above would also pass if both sides were null.
    QVERIFY(window->syncManager);
    QCOMPARE(window->userPresetsAction, action(first, ManagerDeviceEntry::ManageUserPresets));
    SAVE_SCREENSHOT(window, QStringLiteral("managerwindow_controller_window"));

    // Off hides it; on again shows the same window.
    toggle->trigger();
    QVERIFY(!window->isVisible());
    toggle->trigger();
    QVERIFY(window->isVisible());
    QCOMPARE(factory.created.size(), 1);

    // A second request brings a minimised window back.
    window->showMinimized();
    // Asks through the controller actions directly and not through the toggle, which would hide
    // the open window. Entry 0 is the first device added.
    m_window->controllerActions()->openControllerWindow(m_window->deviceOverviewModel()->entryAt(0));
    QVERIFY(!window->isMinimized());
    QCOMPARE(factory.created.size(), 1);

    // Another device gets its own window.
    QTest::ignoreMessage(QtDebugMsg, "Start Module::Controller 0xb0");
    QTRY_VERIFY(action(second, ManagerDeviceEntry::Controller)->isEnabled());
    action(second, ManagerDeviceEntry::Controller)->trigger();
    QCOMPARE(factory.created.size(), 2);
    QCOMPARE(m_window->controllerWindow(second), static_cast<AbstractControllerWindow *>(factory.created.last().data()));
    QVERIFY(factory.created.last() != window);
    QTRY_VERIFY(rowWidgetsPlaced(m_window.get()));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_with_controllers"));

    // The windows go with the manager window.
    m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    // The factory is still alive at this point, so its QPointers can tell that the manager
    // window's end has destroyed both controller windows.
    QVERIFY(factory.created.first().isNull());
    QVERIFY(factory.created.last().isNull());
}

void TestManagerModules::closingTheControllerWindowUnchecksItsAction()
{
    FakeWindowFactory &factory = newFactory();
    m_window = makeWindow(&factory);
    Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
    QAction *toggle = action(amp, ManagerDeviceEntry::Controller);
    QTRY_VERIFY(toggle->isEnabled());
    // Counts both directions: triggering the action makes the first request, and closing the
    // window makes the second, whose second argument is false.
    QSignalSpy requests(m_window->deviceOverviewModel(), &DeviceOverviewModel::toggleControllerRequested);
    toggle->trigger();
    // value() returns a null pointer when no window was made, so the check below fails in an
    // orderly way where an index access would run past the end.
    FakeControllerWindow *window = factory.created.value(0);
    QVERIFY(window);

    QVERIFY(window->close());
    QVERIFY(!toggle->isChecked());
    QVERIFY(!window->isVisible());
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.last().at(1).toBool(), false);

    // Requested again after it was closed: the same window comes back.
    toggle->trigger();
    QVERIFY(window->isVisible());
    QCOMPARE(factory.created.size(), 1);
}

void TestManagerModules::controllerActionFollowsTheWindow_data()
{
    // What happens after the device's controller action was triggered, and
    // whether the window is shown then (or waits for the library update).
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("libraryUpdateNeeded");
    QTest::addColumn<bool>("shown");
    QTest::newRow("opened with the action") << "nothing" << false << true;
    QTest::newRow("closed with the action") << "action" << false << false;
    QTest::newRow("closed by the window itself") << "close" << false << false;
    QTest::newRow("hidden any other way") << "hide" << false << false;
    QTest::newRow("shown again any other way") << "close and show" << false << true;
    // Being offline only disables the action. The window stays open and the action stays checked.
    QTest::newRow("the device goes offline") << "offline" << false << true;
    // Here "shown" means that the action is checked and the device counts as open although no
    // window exists yet, because the request is still waiting for the dialog.
    QTest::newRow("waiting for the library update") << "nothing" << true << true;
    QTest::newRow("library update dialog deleted unfinished") << "delete dialog" << true << false;
    QTest::newRow("the manager window closes") << "exit" << false << false;
}

// Whether a device's controller window is open has one owner, the controller
// actions; the device's checkable controller action (the row's button) shows
// what they say, however the window opens or closes.
void TestManagerModules::controllerActionFollowsTheWindow()
{
    QFETCH(QString, how);
    QFETCH(bool, libraryUpdateNeeded);
    QFETCH(bool, shown);
    FakeWindowFactory &factory = newFactory();
    factory.libraryUpdateNeeded = libraryUpdateNeeded;
    m_window = makeWindow(&factory);
    Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
    QAction *toggle = action(amp, ManagerDeviceEntry::Controller);
    QTRY_VERIFY(toggle->isEnabled());
    ManagerControllerActions *actions = m_window->controllerActions();
    QVERIFY(!toggle->isChecked());
    QVERIFY(!actions->isWindowOpen(amp));
    toggle->trigger();
    QVERIFY(toggle->isChecked());
    QVERIFY(actions->isWindowOpen(amp));
    // Null exactly when the library update holds the window back. A QPointer is needed because one
    // of the cases below destroys the window.
    QPointer<FakeControllerWindow> window = factory.created.value(0);
    QCOMPARE(window.isNull(), libraryUpdateNeeded);

    if (how == QLatin1String("action")) {
        toggle->trigger();
    } else if (how == QLatin1String("close")) {
        QVERIFY(window->close());
    } else if (how == QLatin1String("hide")) {
        window->hide();
    } else if (how == QLatin1String("close and show")) {
        QVERIFY(window->close());
        QVERIFY(!toggle->isChecked());
        window->show();
    } else if (how == QLatin1String("offline")) {
        amp->setOnline(false);
        QTRY_VERIFY(!toggle->isEnabled());
    } else if (how == QLatin1String("delete dialog")) {
        QPointer<QDialog> dialog = factory.libraryDialogs.value(0);
        QVERIFY(dialog);
        // The dialog disappears without giving a result. The pending request has to end with it,
        // or the action would stay checked for a window that never comes.
        delete dialog.data();
        QVERIFY(factory.created.isEmpty());
    } else if (how == QLatin1String("exit")) {
        // Starts counting after the window was opened, so the single toggle expected is the
        // unchecking on exit.
        QSignalSpy toggles(toggle, &QAction::toggled);
        m_window->deviceManager()->onAboutToQuit();
        m_window.reset();
        QVERIFY(!window);
        // The action was unchecked as its window went, before the action.
        QCOMPARE(toggles.size(), 1);
        QCOMPARE(toggles.first().at(0).toBool(), false);
        // The action and the controller actions were destroyed together with the window, so the
        // common checks below must not be reached.
        return;
    }
    QCOMPARE(toggle->isChecked(), shown);
    QCOMPARE(actions->isWindowOpen(amp), shown);
    if (window) {
        QCOMPARE(window->isVisible(), shown);
        QCOMPARE(m_window->controllerWindow(amp), static_cast<AbstractControllerWindow *>(window.data()));
    }
}

void TestManagerModules::firmwareOrLibraryNotReadyOpensNoWindow_data()
{
    QTest::addColumn<bool>("firmwareTooOld");
    QTest::addColumn<bool>("libraryUpdateNeeded");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("firmware too old")
        << true << false << "Firmware Update Needed"
        << "In order to work with this version of Amp Controller, the firmware on \"Amp A\" needs an update.";
}

void TestManagerModules::firmwareOrLibraryNotReadyOpensNoWindow()
{
    QFETCH(bool, firmwareTooOld);
    QFETCH(bool, libraryUpdateNeeded);
    QFETCH(QString, title);
    QFETCH(QString, text);
    FakeWindowFactory &factory = newFactory();
    factory.firmwareTooOld = firmwareTooOld;
    factory.libraryUpdateNeeded = libraryUpdateNeeded;
    RecordingPrompterGuard prompter;
    // The firmware update is declined.
    prompter->answer = QMessageBox::Cancel;
    m_window = makeWindow(&factory);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
    QAction *toggle = action(amp, ManagerDeviceEntry::Controller);
    QTRY_VERIFY(toggle->isEnabled());
    // Triggering a checkable action checks it at once. The refusal therefore has to uncheck it
    // again, or the row would show an open controller.
    toggle->trigger();

    QVERIFY(!toggle->isChecked());
    QVERIFY(factory.created.isEmpty());
    QVERIFY(!m_window->controllerWindow(amp));
    // The refusal is reported in one box only, and with the update declined nothing further is
    // asked.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Information);
    QCOMPARE(prompter->boxes.first().title, title);
    QCOMPARE(prompter->boxes.first().text, text);
    if (firmwareTooOld) {
        // The update is offered, with the testing-only way past it.
        QCOMPARE(prompter->boxes.first().buttonTexts.value(QMessageBox::Ok), QStringLiteral("Update Firmware Now"));
        QCOMPARE(prompter->boxes.first().buttonTexts.value(QMessageBox::Ignore),
                 QStringLiteral("Ignore (FOR TESTING ONLY)"));
    }
    QTRY_VERIFY(rowWidgetsPlaced(m_window.get()));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_controller_not_opened"));
}

void TestManagerModules::outdatedLibraryIsUpdatedFirst_data()
{
    QTest::addColumn<bool>("offered");
    // The code with which the update dialog finishes. The last row has no dialog, so its -1 is
    // never used.
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("opens");
    // The factory goes on reporting an outdated library in all rows. Result 2 therefore opens the
    // window in spite of that answer, while 0 does not.
    QTest::newRow("updated, testing-only ignore") << true << 2 << true;
    QTest::newRow("cancelled") << true << 0 << false;
    QTest::newRow("no update dialog") << false << -1 << false;
}

void TestManagerModules::outdatedLibraryIsUpdatedFirst()
{
    QFETCH(bool, offered);
    QFETCH(int, result);
    QFETCH(bool, opens);
    FakeWindowFactory &factory = newFactory();
    factory.libraryUpdateNeeded = true;
    factory.offersLibraryDialog = offered;
    RecordingPrompterGuard prompter;
    m_window = makeWindow(&factory);
    Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
    QAction *toggle = action(amp, ManagerDeviceEntry::Controller);
    QTRY_VERIFY(toggle->isEnabled());
    toggle->trigger();
    // The update dialog comes first; the window waits for it.
    QVERIFY(factory.created.isEmpty());
    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(factory.libraryDialogs.size(), offered ? 1 : 0);
    if (offered) {
        QPointer<QDialog> dialog = factory.libraryDialogs.first();
        QCOMPARE(dialog->parentWidget(), m_window.get());
        // The action stays checked while the dialog is open, since the request is still pending.
        // It is unchecked only if the dialog ends without the window being opened.
        QVERIFY(toggle->isChecked());
        dialog->done(result);
        QTRY_VERIFY(!dialog);
    }
    QCOMPARE(factory.created.size(), opens ? 1 : 0);
    QCOMPARE(toggle->isChecked(), opens);
}

void TestManagerModules::presetLibraryUpdateContinuation_data()
{
    // The window opens if the result is 2 or if the library no longer needs an update. Result 0
    // thus opens nothing while the update is still needed, but does open the window once it is
    // not.
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("stillNeeded");
    QTest::addColumn<bool>("opens");
    QTest::newRow("updated") << 2 << true << true;
    QTest::newRow("cancelled, still needed") << 0 << true << false;
    QTest::newRow("failed, still needed") << 1 << true << false;
    QTest::newRow("cancelled, no longer needed") << 0 << false << true;
}

void TestManagerModules::presetLibraryUpdateContinuation()
{
    QFETCH(int, result);
    QFETCH(bool, stillNeeded);
    QFETCH(bool, opens);
    FakeWindowFactory &factory = newFactory();
    m_window = makeWindow(&factory);
    Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
    QAction *toggle = action(amp, ManagerDeviceEntry::Controller);
    QTRY_VERIFY(toggle->isEnabled());
    // The action was checked when the update dialog was opened.
    {
        // The action is checked without telling anything connected to it, so that only the direct
        // call below can open a window.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(true);
    }
    factory.libraryUpdateNeeded = stillNeeded;
    // Called directly, without a dialog, so that a result can be combined freely with what the
    // factory says about the library at that moment.
    m_window->controllerActions()->presetLibUpdateFinished(m_window->deviceOverviewModel()->entryAt(0), result);
    QCOMPARE(factory.created.size(), opens ? 1 : 0);
    QCOMPARE(toggle->isChecked(), opens);
    QCOMPARE(m_window->controllerWindow(amp) != nullptr, opens);
}

void TestManagerModules::virtualDeviceManagerEntryFollowsTheFactory()
{
    FakeWindowFactory &factory = newFactory();
    m_window = makeWindow(&factory);
    QMenu *help = nullptr;
    for (QAction *entry : m_window->menuBar()->actions()) {
        if (entry->text() == QStringLiteral("&Help"))
            help = entry->menu();
    }
    QVERIFY(help);
    // After "Demo Devices", before the separator.
    QAction *first = help->actions().value(1);
    // value() yields null for a position past the end, so a menu that lacks the entry fails here
    // and not in a crash further down.
    QVERIFY(first);
    QCOMPARE(help->actions().value(0)->text(), QStringLiteral("Demo Devices"));
    QCOMPARE(first->text(), QStringLiteral("Show Virtual Device Manager"));
    QVERIFY(help->actions().value(2)->isSeparator());
    first->trigger();
    QCOMPARE(factory.virtualDeviceManagerShown, 1);
}

// ---------------------------------------------------------------------------
// Closing

void TestManagerModules::closingAsksWhileModuleWindowsAreVisible_data()
{
    QTest::addColumn<QString>("visible");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    // Two kinds of module window with three answers each give six rows. Only Ok closes; Cancel and
    // NoButton, the answer for a box left with Escape, must both keep the program running.
    for (const char *visible : {"controller", "monitoring"}) {
        QTest::addRow("%s window, Close Software", visible) << visible << int(QMessageBox::Ok) << true;
        QTest::addRow("%s window, Cancel", visible) << visible << int(QMessageBox::Cancel) << false;
        QTest::addRow("%s window, Escape", visible) << visible << int(QMessageBox::NoButton) << false;
    }
}

void TestManagerModules::closingAsksWhileModuleWindowsAreVisible()
{
    QFETCH(QString, visible);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    FakeWindowFactory &factory = newFactory();
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::StandardButton(answer);
    m_window = makeWindow(&factory);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QWidget *module = nullptr;
    if (visible == QLatin1String("controller")) {
        Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
        QTRY_VERIFY(action(amp, ManagerDeviceEntry::Controller)->isEnabled());
        action(amp, ManagerDeviceEntry::Controller)->trigger();
        module = m_window->controllerWindow(amp);
    } else {
        Pxa::MockDevice *beam = addDevice(273, QStringLiteral("Beam B"));
        QTRY_VERIFY(action(beam, ManagerDeviceEntry::Monitor)->isEnabled());
        action(beam, ManagerDeviceEntry::Monitor)->trigger();
        // The monitoring window is not available through the manager window here, so it is
        // searched for among the top-level widgets as a visible window whose parent is the manager
        // window.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != m_window.get() && top->isVisible() && top->parentWidget() == m_window.get())
                module = top;
        }
    }
    QVERIFY(module && module->isVisible());
    QVERIFY(m_window->isAnyModuleWindowVisible());
    QTRY_VERIFY(rowWidgetsPlaced(m_window.get()));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("managerwindow_close_question"));

    // An accepted close ends the application's event loop, so it has to run inside one. A refused
    // close has no such effect and can be called directly, with its return value checked.
    if (closes) {
        QVERIFY(closeEndsTheEventLoop());
        QVERIFY(!m_window->isVisible());
    } else {
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());
        QVERIFY(module->isVisible());
    }
    // One question is expected in either case, so the close must not ask again on its way to
    // quitting.
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, QStringLiteral("Close Kelvorn %1?").arg(modulesAppName));
    QCOMPARE(box.text, QStringLiteral("Close %1 software? Any controlled devices stay in operation.").arg(modulesAppName));
    QCOMPARE(box.acceptText, QStringLiteral("Close Software"));
    QCOMPARE(box.parent.data(), m_window.get());
}

void TestManagerModules::closingWithoutVisibleModuleWindowsQuitsAtOnce_data()
{
    QTest::addColumn<bool>("hiddenController");
    QTest::newRow("no module window") << false;
    QTest::newRow("controller window toggled off") << true;
}

void TestManagerModules::closingWithoutVisibleModuleWindowsQuitsAtOnce()
{
    QFETCH(bool, hiddenController);
    FakeWindowFactory &factory = newFactory();
    RecordingPrompterGuard prompter;
    m_window = makeWindow(&factory);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (hiddenController) {
        Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
        QAction *toggle = action(amp, ManagerDeviceEntry::Controller);
        QTRY_VERIFY(toggle->isEnabled());
        // Triggered twice, on and then off, so that the controller window exists but is hidden.
        // The question at closing depends on visible windows, and a hidden one must not bring it
        // up.
        toggle->trigger();
        toggle->trigger();
        QVERIFY(m_window->controllerWindow(amp));
        QVERIFY(!m_window->controllerWindow(amp)->isVisible());
    }
    QVERIFY(!m_window->isAnyModuleWindowVisible());
    QVERIFY(closeEndsTheEventLoop());
    QVERIFY(prompter->boxes.isEmpty());
    QVERIFY(!m_window->isVisible());
}

// The macro supplies the main function of this test program. The moc output is included below it
// because the Q_OBJECT class is defined in a source file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestManagerModules)
#include "tst_managermodules.moc"
