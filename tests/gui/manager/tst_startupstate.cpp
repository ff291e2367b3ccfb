#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "manager/window/startupstate.h"
#include "support/filesystemfaults.h"
#include "support/recordingprompter.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Module = StartupState::Module;

Q_DECLARE_METATYPE(StartupState::Module)

namespace StartupStateTest {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The bytes of a sound SQLite database that holds the text.
QByteArray sqliteBytes(const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state"));
    const QString connection = QStringLiteral("startup_state_fixture");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery query(database);
            query.exec(QStringLiteral("CREATE TABLE state(text TEXT);"));
            query.prepare(QStringLiteral("INSERT INTO state VALUES (?);"));
            query.addBindValue(text);
            query.exec();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return readAll(path);
}

const QByteArray &designerBytes()
{
    static const QByteArray bytes = sqliteBytes(QStringLiteral("designer state of a newer version"));
    return bytes;
}

const QByteArray &scenarioBytes()
{
    static const QByteArray bytes = sqliteBytes(QStringLiteral("scenario state"));
    return bytes;
}

// A state file that SQLite cannot read at all.
const QByteArray GarbageBytes("garbage where a state belongs: \x01\x02\x03 no database header");

const QString VersionDesignerText = QStringLiteral(
    "The current application state cannot be read by this version. It is now reset. A rescue point is created that "
    "may allow restoring the old state with the proper application version.");
const QString VersionScenarioText = QStringLiteral(
    "The current state of ORV cannot be read by this version. It is now reset. A rescue point is created that may "
    "allow restoring the old state with the proper application version.");
// %1 the state file.
const QString DamagedDesignerText = QStringLiteral(
    "The current application state (%1) is damaged: file is not a database. It is now reset. A rescue point is "
    "created that holds the damaged file.");
const QString DamagedScenarioText = QStringLiteral(
    "The current state of ORV in %1 is damaged: file is not a database. It is now reset. A rescue point is created "
    "that holds the damaged file.");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

const QString OfferDesignerText = QStringLiteral(
    "It seems that TestStartupState couldn't complete startup the last time. To solve this problem, it may be "
    "necessary to reset the application state. In this case, a rescue point is created which can help in restoring "
    "your work later.");
const QString OfferScenarioText = QStringLiteral(
    "It seems that ORV couldn't complete startup the last time. To solve this problem, it may be necessary to reset "
    "its state. In this case, a rescue point is created which can help in restoring your work later.");

} // namespace

class TestStartupState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void markersAreEmptyFilesThatMarkAnUnfinishedStart();
    void startAfterCrashOffersReset_data();
    void startAfterCrashOffersReset();
    void twoMarkersGiveTwoOffersDesignerFirst();
    void resetWithoutStateFileStillRemovesKeys();
    void rescueNamesWithinOneSecondKeepBothFiles();
    void failedMoveShowsBoxAndLosesNothing_data();
    void failedMoveShowsBoxAndLosesNothing();
    void unreadableStateIsMovedAsideAndOpenedAfresh_data();
    void unreadableStateIsMovedAsideAndOpenedAfresh();
    void unreadableStateThatCannotBeMovedIsNotOpenedAgain();
    void freshStateThatFailsTooLeavesTheModuleClosed_data();
    void freshStateThatFailsTooLeavesTheModuleClosed();
    void freshStartThatCannotMakeItsStateSaysWhy_data();
    void freshStartThatCannotMakeItsStateSaysWhy();
    void markerThatCannotBeWrittenIsShown();
    void resetKeepsTheCommitsOfALogLeftByACrash();

private:
    void fillState();
    StartupState makeState() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
};

void TestStartupState::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void TestStartupState::init()
{
    useEmptyTestSettings(QStringLiteral("TestStartupState"));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = m_dir->filePath(QStringLiteral("data"));
}

void TestStartupState::cleanup()
{
    // Read-only folders of a test must not keep the temporary folder from going.
    if (m_dir) {
        QFile::setPermissions(m_data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QFileInfo rescue(QDir(m_data).filePath(QStringLiteral("rescue")));
        if (rescue.isDir() && !rescue.isSymLink())
            QFile::setPermissions(rescue.filePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    m_dir.reset();
}

// Both state files, both modules' settings keys and a key that no reset touches.
void TestStartupState::fillState()
{
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(writeFile(QDir(m_data).filePath(QStringLiteral("project")), designerBytes()));
    QVERIFY(writeFile(QDir(m_data).filePath(QStringLiteral("scenario")), scenarioBytes()));
    QSettings settings;
    settings.setValue(QStringLiteral("projectFnam"), QStringLiteral("/home/u/speaker.zorp"));
    settings.setValue(QStringLiteral("isProjectDirty"), true);
    settings.setValue(QStringLiteral("system/projectFnam"), QStringLiteral("/home/u/hall.hyp"));
    settings.setValue(QStringLiteral("system/isProjectDirty"), false);
    settings.setValue(QStringLiteral("dddUploadFnam"), QStringLiteral("/home/u/a.ddd"));
}

StartupState TestStartupState::makeState() const
{
    StartupState state(m_data);
    state.setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(11, 30, 5)); });
    return state;
}

void TestStartupState::markersAreEmptyFilesThatMarkAnUnfinishedStart()
{
    StartupState state = makeState();
    QCOMPARE(QFileInfo(state.startupMarkerFile(QStringLiteral("dev"))->fileName()).fileName(),
             QStringLiteral("STARTUPdev"));
    QVERIFY(!state.startupMarkerFile(QStringLiteral("sce"))->isOpen());
    QVERIFY(!state.hasMarker(Module::Designer));

    // A first start: no offer, the marker written, and removed when the start completed.
    RecordingPrompterGuard prompter;
    int opened = 0;
    QCOMPARE(state.openState(Module::Designer, [&] { return ++opened, 0; }, {}), StartupState::OpenResult::Opened);
    QCOMPARE(opened, 1);
    QVERIFY(prompter->boxes.isEmpty());
    const QFileInfo marker(QDir(m_data).filePath(QStringLiteral("STARTUPdev")));
    QVERIFY(marker.exists());
    QCOMPARE(marker.size(), 0);
    QVERIFY(!state.hasMarker(Module::Scenario));
    QVERIFY(state.removeMarker(Module::Designer));
    QVERIFY(!state.hasMarker(Module::Designer));
    QVERIFY(state.removeMarker(Module::Designer)); // nothing to remove is no failure
    QVERIFY(prompter->boxes.isEmpty());
}

void TestStartupState::startAfterCrashOffersReset_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<bool>("reset");
    QTest::newRow("designer, reset") << Module::Designer << true;
    QTest::newRow("designer, retry") << Module::Designer << false;
    QTest::newRow("scenario, reset") << Module::Scenario << true;
    QTest::newRow("scenario, retry") << Module::Scenario << false;
}

void TestStartupState::startAfterCrashOffersReset()
{
    QFETCH(Module, module);
    QFETCH(bool, reset);
    fillState();
    const bool designer = module == Module::Designer;
    const QString markerName = designer ? QStringLiteral("STARTUPdev") : QStringLiteral("STARTUPsce");
    const QString stateName = designer ? QStringLiteral("project") : QStringLiteral("scenario");
    const QByteArray bytes = designer ? designerBytes() : scenarioBytes();
    const QString stateFile = QDir(m_data).filePath(stateName);

    // The previous run ended during this module's start and left its marker behind.
    QVERIFY(writeFile(QDir(m_data).filePath(markerName), QByteArray()));

    RecordingPrompterGuard prompter;
    prompter->answer = reset ? QMessageBox::Ok : QMessageBox::Cancel;
    StartupState state = makeState();
    QVERIFY(state.hasMarker(module));
    bool stateThereWhenOpened = false;
    const auto result = state.openState(module,
                                        [&] {
                                            stateThereWhenOpened = QFileInfo::exists(stateFile);
                                            return 0;
                                        },
                                        {});
    QCOMPARE(result, StartupState::OpenResult::Opened);

    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, designer ? QStringLiteral("TestStartupState Startup Problem")
                                 : QStringLiteral("ORV Startup Problem"));
    QCOMPARE(box.text, designer ? OfferDesignerText : OfferScenarioText);
    QCOMPARE(box.acceptText, designer ? QStringLiteral("Reset Application State") : QStringLiteral("Reset ORV State"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));

    // The marker is written again for this start either way.
    QVERIFY(state.hasMarker(module));
    QCOMPARE(QFileInfo(QDir(m_data).filePath(markerName)).size(), 0);

    const QString prefix = designer ? QStringLiteral("sd") : QStringLiteral("orv");
    const QString otherState = QDir(m_data).filePath(designer ? QStringLiteral("scenario") : QStringLiteral("project"));
    QSettings settings;
    const QString ownGroup = designer ? QString() : QStringLiteral("system/");
    const QString otherGroup = designer ? QStringLiteral("system/") : QString();
    if (reset) {
        QVERIFY(!stateThereWhenOpened);
        QVERIFY(!QFileInfo::exists(stateFile));
        const QString point =
            QDir(m_data).filePath(QStringLiteral("rescue/") + prefix + QStringLiteral("-2026-12-14T11_30_05"));
        QCOMPARE(state.rescuePoints(module), QStringList{point});
        QCOMPARE(state.rescuePoints(), QStringList{point});
        QCOMPARE(readAll(point), bytes);
        QVERIFY(!settings.contains(ownGroup + QStringLiteral("projectFnam")));
        QVERIFY(!settings.contains(ownGroup + QStringLiteral("isProjectDirty")));
    } else {
        QVERIFY(stateThereWhenOpened);
        QCOMPARE(readAll(stateFile), bytes);
        QVERIFY(state.rescuePoints().isEmpty());
        QVERIFY(settings.contains(ownGroup + QStringLiteral("projectFnam")));
        QVERIFY(settings.contains(ownGroup + QStringLiteral("isProjectDirty")));
    }
    // The other module and the other settings are never touched.
    QCOMPARE(readAll(otherState), designer ? scenarioBytes() : designerBytes());
    QVERIFY(settings.contains(otherGroup + QStringLiteral("projectFnam")));
    QVERIFY(settings.contains(otherGroup + QStringLiteral("isProjectDirty")));
    QVERIFY(settings.contains(QStringLiteral("dddUploadFnam")));
}

void TestStartupState::twoMarkersGiveTwoOffersDesignerFirst()
{
    fillState();
    QVERIFY(writeFile(QDir(m_data).filePath(QStringLiteral("STARTUPdev")), QByteArray()));
    QVERIFY(writeFile(QDir(m_data).filePath(QStringLiteral("STARTUPsce")), QByteArray()));
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::Ok;
    StartupState state = makeState();
    state.openState(Module::Designer, [] { return 0; }, {});
    state.openState(Module::Scenario, [] { return 0; }, {});
    QCOMPARE(prompter->boxes.size(), 2);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("TestStartupState Startup Problem"));
    QCOMPARE(prompter->boxes.at(1).title, QStringLiteral("ORV Startup Problem"));
    QCOMPARE(state.rescuePoints(),
             (QStringList{QDir(m_data).filePath(QStringLiteral("rescue/sd-2026-12-14T11_30_05")),
                          QDir(m_data).filePath(QStringLiteral("rescue/orv-2026-12-14T11_30_05"))}));
}

void TestStartupState::resetWithoutStateFileStillRemovesKeys()
{
    fillState();
    QVERIFY(QFile::remove(QDir(m_data).filePath(QStringLiteral("project"))));
    RecordingPrompterGuard prompter;
    StartupState state = makeState();
    QVERIFY(state.resetState(Module::Designer));
    QVERIFY(prompter->boxes.isEmpty());
    QVERIFY(state.rescuePoints().isEmpty());
    QSettings settings;
    QVERIFY(!settings.contains(QStringLiteral("projectFnam")));
    QVERIFY(!settings.contains(QStringLiteral("isProjectDirty")));
    QVERIFY(settings.contains(QStringLiteral("system/projectFnam")));
}

void TestStartupState::rescueNamesWithinOneSecondKeepBothFiles()
{
    fillState();
    RecordingPrompterGuard prompter;
    StartupState state = makeState();
    const QDir rescue(QDir(m_data).filePath(QStringLiteral("rescue")));

    // A rescue point of an earlier reset in the same second, and an entry of
    // another kind that happens to hold the next name.
    QVERIFY(QDir().mkpath(rescue.path()));
    const QByteArray older("an older rescue point");
    QVERIFY(writeFile(rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05")), older));
    QVERIFY(rescue.mkdir(QStringLiteral("sd-2026-12-14T11_30_05-2")));

    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ngui.manager.window.debug=true"));
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("Moving project to ")
                                    + rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05-3"))));
    QVERIFY(state.resetState(Module::Designer));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QByteArray second("the next designer state");
    QVERIFY(writeFile(state.stateFilePath(Module::Designer), second));
    QVERIFY(state.resetState(Module::Designer));

    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(readAll(rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05"))), older);
    QVERIFY(QFileInfo(rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05-2"))).isDir());
    QCOMPARE(readAll(rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05-3"))), designerBytes());
    QCOMPARE(readAll(rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05-4"))), second);
    QCOMPARE(state.rescuePoints(Module::Designer),
             (QStringList{rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05")),
                          rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05-3")),
                          rescue.filePath(QStringLiteral("sd-2026-12-14T11_30_05-4"))}));
    QVERIFY(!QFileInfo::exists(state.stateFilePath(Module::Designer)));
}

void TestStartupState::failedMoveShowsBoxAndLosesNothing_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("file in the way of the rescue folder") << QStringLiteral("file");
    QTest::newRow("rescue folder refuses new files") << QStringLiteral("refusing");
    QTest::newRow("read-only rescue folder") << QStringLiteral("read-only");
}

void TestStartupState::failedMoveShowsBoxAndLosesNothing()
{
    QFETCH(QString, obstacle);
    fillState();
    const QString rescue = QDir(m_data).filePath(QStringLiteral("rescue"));
    const QString stateFile = QDir(m_data).filePath(QStringLiteral("project"));
    const QString target = QDir(rescue).filePath(QStringLiteral("sd-2026-12-14T11_30_05"));
    QString text;
    if (obstacle == QLatin1String("file")) {
        QVERIFY(writeFile(rescue, "not a folder"));
        text = QStringLiteral("The folder %1 could not be created. The file %2 was left in place.")
                   .arg(QDir::toNativeSeparators(rescue), QDir::toNativeSeparators(stateFile));
    } else {
        if (obstacle == QLatin1String("refusing")) {
            // A folder on a file system that takes no new files, whoever asks.
            QVERIFY(QFileInfo(QStringLiteral("/proc/self/fdinfo")).isDir());
            QVERIFY(QFile::link(QStringLiteral("/proc/self/fdinfo"), rescue));
        } else {
            QVERIFY(QDir().mkpath(rescue));
            QVERIFY(QFile::setPermissions(rescue, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            QFile probe(QDir(rescue).filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("Permissions do not bind this user (root); the refusing folder covers the failure.");
            }
        }
    }

    RecordingPrompterGuard prompter;
    StartupState state = makeState();
    if (obstacle == QLatin1String("file"))
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Failed to create AppData sub dir ") + rescue));
    else
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Cannot move ") + QRegularExpression::escape(stateFile)
                                                + QStringLiteral(" to ") + QRegularExpression::escape(target)
                                                + QStringLiteral(" : .+$")));
    QVERIFY(!state.resetState(Module::Designer));

    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Rescue Point Not Created"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    if (!text.isEmpty()) {
        QCOMPARE(box.text, text);
    } else {
        const QString start = QStringLiteral("The file %1 could not be moved to %2: ")
                                  .arg(QDir::toNativeSeparators(stateFile), QDir::toNativeSeparators(target));
        QVERIFY2(box.text.startsWith(start), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(QStringLiteral("\nThe file was left in place.")), qPrintable(box.text));
        QVERIFY2(box.text.size() > start.size() + 29, qPrintable(box.text)); // the reason is given
    }

    // Nothing lost: the state file and the keys are where they were.
    QCOMPARE(readAll(stateFile), designerBytes());
    QSettings settings;
    QVERIFY(settings.contains(QStringLiteral("projectFnam")));
    QVERIFY(settings.contains(QStringLiteral("isProjectDirty")));
    QVERIFY(state.rescuePoints().isEmpty());
}

void TestStartupState::unreadableStateIsMovedAsideAndOpenedAfresh_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<bool>("readable");
    // The box's text when the state is not readable (%1 the state file).
    QTest::addColumn<QString>("text");
    QTest::newRow("designer 0") << Module::Designer << 0 << false << true << QString();
    QTest::newRow("designer 5 (newer version)") << Module::Designer << 5 << false << false << VersionDesignerText;
    QTest::newRow("designer 1") << Module::Designer << 1 << false << false << VersionDesignerText;
    QTest::newRow("scenario 0") << Module::Scenario << 0 << false << true << QString();
    QTest::newRow("scenario 1") << Module::Scenario << 1 << false << true << QString();
    QTest::newRow("scenario 6") << Module::Scenario << 6 << false << true << QString();
    QTest::newRow("scenario 2") << Module::Scenario << 2 << false << false << VersionScenarioText;
    QTest::newRow("scenario nothing opened") << Module::Scenario << -1 << false << false << VersionScenarioText;
    // A file that is no database at all: its damage is the cause, not the version.
    QTest::newRow("designer garbage, not readable") << Module::Designer << 2 << true << false << DamagedDesignerText;
    QTest::newRow("designer garbage, cannot be opened")
        << Module::Designer << 4 << true << false << DamagedDesignerText;
    QTest::newRow("scenario garbage") << Module::Scenario << 2 << true << false << DamagedScenarioText;
    QTest::newRow("scenario garbage, nothing opened") << Module::Scenario << -1 << true << false << DamagedScenarioText;
    // The opener's judgement of a newer version stands.
    QTest::newRow("designer garbage judged newer") << Module::Designer << 5 << true << false << VersionDesignerText;
    QTest::newRow("scenario garbage judged newer") << Module::Scenario << 10 << true << false << VersionScenarioText;
}

void TestStartupState::unreadableStateIsMovedAsideAndOpenedAfresh()
{
    QFETCH(Module, module);
    QFETCH(int, check);
    QFETCH(bool, garbage);
    QFETCH(bool, readable);
    QFETCH(QString, text);
    fillState();
    RecordingPrompterGuard prompter;
    StartupState state = makeState();
    const QString stateFile = state.stateFilePath(module);
    if (garbage)
        QVERIFY(writeFile(stateFile, GarbageBytes));
    const QByteArray bytes = garbage ? GarbageBytes : module == Module::Designer ? designerBytes() : scenarioBytes();

    QStringList calls;
    const auto result = state.openState(
        module,
        [&] {
            calls << (QFileInfo::exists(stateFile) ? QStringLiteral("open old") : QStringLiteral("open fresh"));
            return calls.size() == 1 ? check : 0;
        },
        [&] { calls << QStringLiteral("release"); });

    if (readable) {
        QCOMPARE(result, StartupState::OpenResult::Opened);
        QCOMPARE(calls, QStringList{QStringLiteral("open old")});
        QVERIFY(prompter->boxes.isEmpty());
        QCOMPARE(readAll(stateFile), bytes);
        return;
    }
    QCOMPARE(result, StartupState::OpenResult::OpenedAfterReset);
    QCOMPARE(calls, (QStringList{QStringLiteral("open old"), QStringLiteral("release"), QStringLiteral("open fresh")}));
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.title, module == Module::Designer ? QStringLiteral("TestStartupState Application State Unreadable")
                                                   : QStringLiteral("ORV State Unreadable"));
    QCOMPARE(box.text, text.contains(QLatin1String("%1")) ? text.arg(QDir::toNativeSeparators(stateFile)) : text);
    const QStringList points = state.rescuePoints(module);
    QCOMPARE(points.size(), 1);
    QCOMPARE(readAll(points.first()), bytes);
}

// A state of a newer version that cannot be moved aside is left alone: opening
// it once more would let this version replace it.
void TestStartupState::unreadableStateThatCannotBeMovedIsNotOpenedAgain()
{
    fillState();
    QVERIFY(writeFile(QDir(m_data).filePath(QStringLiteral("rescue")), "not a folder"));
    RecordingPrompterGuard prompter;
    StartupState state = makeState();
    int opened = 0;
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Failed to create AppData sub dir ")
                                                  + QDir(m_data).filePath(QStringLiteral("rescue"))));
    const auto result = state.openState(Module::Designer, [&] { return ++opened, 5; }, {});
    QCOMPARE(result, StartupState::OpenResult::Unavailable);
    QCOMPARE(opened, 1);
    QCOMPARE(prompter->boxes.size(), 2);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("TestStartupState Application State Unreadable"));
    QCOMPARE(prompter->boxes.at(1).title, QStringLiteral("Rescue Point Not Created"));
    QCOMPARE(readAll(state.stateFilePath(Module::Designer)), designerBytes());
    QVERIFY(QSettings().contains(QStringLiteral("projectFnam")));
}

void TestStartupState::freshStateThatFailsTooLeavesTheModuleClosed_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("name");
    QTest::newRow("designer") << Module::Designer << "TestStartupState Application State Unreadable"
                              << "TestStartupState Designer";
    QTest::newRow("scenario") << Module::Scenario << "ORV State Unreadable" << "ORV";
}

// The unreadable state is moved aside, but the fresh one cannot be used either:
// it is released again, the user is told, and the module stays closed.
void TestStartupState::freshStateThatFailsTooLeavesTheModuleClosed()
{
    QFETCH(Module, module);
    QFETCH(QString, firstTitle);
    QFETCH(QString, name);
    fillState();
    RecordingPrompterGuard prompter;
    StartupState state = makeState();
    const QString stateFile = state.stateFilePath(module);
    QStringList calls;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fresh state unusable: ")
                                                          + QRegularExpression::escape(stateFile)
                                                          + QStringLiteral(" check -1$")));
    const auto result = state.openState(
        module,
        [&] {
            calls << (QFileInfo::exists(stateFile) ? QStringLiteral("open old") : QStringLiteral("open fresh"));
            return calls.size() == 1 ? 2 : -1;
        },
        [&] { calls << QStringLiteral("release"); });
    QCOMPARE(result, StartupState::OpenResult::Unavailable);
    QCOMPARE(calls, (QStringList{"open old", "release", "open fresh", "release"}));
    QCOMPARE(prompter->boxes.size(), 2);
    QCOMPARE(prompter->boxes.at(0).title, firstTitle);
    QCOMPARE(prompter->boxes.at(1).icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.at(1).title, name + QStringLiteral(" Not Available"));
    QCOMPARE(prompter->boxes.at(1).text,
             QStringLiteral("A new state of %1 could not be made in %2. %1 is not available until the program "
                            "is started again; the rest of the program works as usual.")
                 .arg(name, QDir::toNativeSeparators(m_data)));
    // The old state is kept as a rescue point all the same.
    const QStringList points = state.rescuePoints(module);
    QCOMPARE(points.size(), 1);
    QCOMPARE(readAll(points.first()), module == Module::Designer ? designerBytes() : scenarioBytes());
}

void TestStartupState::freshStartThatCannotMakeItsStateSaysWhy_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("name");
    // The cause after the folder; empty when the folder shows none.
    QTest::addColumn<QString>("cause");
    QTest::newRow("designer, full disk")
        << Module::Designer << 4 << true << "TestStartupState Designer" << "No space left on device";
    QTest::newRow("scenario, full disk") << Module::Scenario << 3 << true << "ORV" << "No space left on device";
    QTest::newRow("scenario, nothing opened, full disk") << Module::Scenario << -1 << true << "ORV"
                                                          << "No space left on device";
    QTest::newRow("designer, cause unknown") << Module::Designer << 2 << false << "TestStartupState Designer"
                                             << QString();
    QTest::newRow("scenario, cause unknown") << Module::Scenario << 2 << false << "ORV" << QString();
}

// The first start, with no state yet, cannot make one: there is nothing to
// reset or keep in a rescue point. What the attempt left goes, and one box
// names the folder and the cause.
void TestStartupState::freshStartThatCannotMakeItsStateSaysWhy()
{
    QFETCH(Module, module);
    QFETCH(int, check);
    QFETCH(bool, fullDisk);
    QFETCH(QString, name);
    QFETCH(QString, cause);
    std::unique_ptr<HalcyraTest::FullTmpfs> disk;
    QString data = m_data;
    if (fullDisk) {
        disk = std::make_unique<HalcyraTest::FullTmpfs>();
        if (!disk->mounted())
            QSKIP(qPrintable(disk->skipReason()));
        data = disk->path(QStringLiteral("data"));
    }
    QVERIFY(QDir().mkpath(data));
    RecordingPrompterGuard prompter;
    StartupState state(data);
    const QString stateFile = state.stateFilePath(module);
    QStringList calls;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No new state could be made: ")
                                                          + QRegularExpression::escape(stateFile)));
    const auto result = state.openState(
        module,
        [&] {
            // As a database does: the file and its journal are made, their
            // pages are written as far as the disk takes them.
            calls << QStringLiteral("open");
            for (const QString &file : {stateFile, stateFile + QStringLiteral("-journal")}) {
                QFile made(file);
                if (made.open(QIODevice::WriteOnly)) {
                    made.write(QByteArray(8192, 'p'));
                    made.flush();
                }
            }
            return check;
        },
        [&] { calls << QStringLiteral("release"); });
    QCOMPARE(result, StartupState::OpenResult::Unavailable);
    QCOMPARE(calls, (QStringList{"open", "release"}));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, name + QStringLiteral(" Not Available"));
    const QString folder = QDir::toNativeSeparators(data);
    QCOMPARE(prompter->boxes.first().text,
             (cause.isEmpty() ? QStringLiteral("A new state of %1 could not be made in %2.").arg(name, folder)
                              : QStringLiteral("A new state of %1 could not be made in %2: %3.").arg(name, folder, cause))
                 + QStringLiteral(" %1 is not available until the program is started again; the rest of the "
                                  "program works as usual.")
                       .arg(name));
    QCOMPARE(state.rescuePoints(), QStringList());
    QVERIFY(!QFileInfo::exists(state.rescueFolder()));
    QCOMPARE(HalcyraTest::filesBelow(data), QStringList{QStringLiteral("STARTUP") + StartupState::markerSuffix(module)});
}

void TestStartupState::markerThatCannotBeWrittenIsShown()
{
    // The data folder's place is taken by a file.
    QVERIFY(writeFile(m_data, "not a folder"));
    RecordingPrompterGuard prompter;
    StartupState state = makeState();
    const QString marker = QDir(m_data).filePath(QStringLiteral("STARTUPsce"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot write start-up marker ")
                                                          + QRegularExpression::escape(marker)
                                                          + QStringLiteral(" : .+$")));
    QVERIFY(!state.writeMarker(Module::Scenario));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Startup Marker Not Written"));
    const QString start =
        QStringLiteral("The file %1 could not be written: ").arg(QDir::toNativeSeparators(marker));
    QVERIFY2(prompter->boxes.first().text.startsWith(start), qPrintable(prompter->boxes.first().text));
    QVERIFY(!state.hasMarker(Module::Scenario));
}

// A scenario state left by a program that ended without closing it: its last
// commits are in the write-ahead log beside it. The rescue point holds them,
// and no log is left to be replayed into the fresh state.
void TestStartupState::resetKeepsTheCommitsOfALogLeftByACrash()
{
    QVERIFY(QDir().mkpath(m_data));
    const QString live = m_dir->filePath(QStringLiteral("live"));
    const QString state = QDir(m_data).filePath(QStringLiteral("scenario"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crashed_state"));
        db.setDatabaseName(live);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA main.locking_mode=EXCLUSIVE;")));
        QVERIFY(query.exec(QStringLiteral("PRAGMA main.journal_mode=WAL;")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE scenario (id INTEGER PRIMARY KEY, name TEXT);")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO scenario VALUES (1, 'last edit');")));
        // The files as a crash leaves them: the commits only in the log.
        QVERIFY(QFile::copy(live, state));
        QVERIFY(QFile::copy(live + QStringLiteral("-wal"), state + QStringLiteral("-wal")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crashed_state"));

    RecordingPrompterGuard prompter;
    StartupState startup = makeState();
    QVERIFY(startup.resetState(Module::Scenario));
    QVERIFY(prompter->boxes.isEmpty());
    QVERIFY(!QFileInfo::exists(state));
    QVERIFY(!QFileInfo::exists(state + QStringLiteral("-wal")));
    const QStringList points = startup.rescuePoints(Module::Scenario);
    QCOMPARE(points.size(), 1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rescued_state"));
        db.setDatabaseName(points.first());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT name FROM scenario WHERE id=1;")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("last edit"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rescued_state"));
}

} // namespace StartupStateTest

using StartupStateTest::TestStartupState;

HALCYRA_WIDGET_TEST_MAIN(TestStartupState)
#include "tst_startupstate.moc"
