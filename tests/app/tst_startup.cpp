/*
 * Drives the built program from outside and judges it by its exit code, its standard output, its
 * log lines on standard error and the files it leaves. A user object supplies the folders and
 * environment, a Program or ScriptRun starts a process with them, and the tests poll the collected
 * output until an expected line appears. The line that reports the main window serves as the sign
 * that a start is complete; later processes of the same user then reach that first one through its
 * runtime folder. Message boxes are checked as log lines, since the offscreen platform shows
 * nothing. The --dsdgen and --xovIdx tests also write definition sources or archives first and
 * read the results back with the program's own classes.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/xovpresetlibdescription.h"
#include "pxl/registry/dcruniversal.h"
#include "support/crossoverddd.h"
#include "singleinstance.h"
#include "support/filesystemfaults.h"
#include "support/hysdfiles.h"

// The program started as a process: each test runs it for a user of its own
// (temporary home, runtime and data folders) on the offscreen platform.

namespace {

// How long a started program may take to show what a test waits for: a
// start of the whole program on a machine whose cores are all busy took
// over 35 s.
constexpr int kWaitMs = 120000;
// The program's device manager listens here unless a test asks for another
// interface, so that its discovery stays on this machine.
const char *const kLoopback = "127.0.0.1";

// Rebuilds a console log line with its column padding, because hasLine() compares whole lines. The
// tag is filled up to 11 characters and the file name to 25, both left-aligned: "[Debug]" gets 4
// spaces and "startup.cpp" gets 14, followed by one more space and the text. The text is inserted
// last, so a percent sign in it is not taken for a placeholder.
QString consoleLine(const QString &tag, const QString &file, const QString &text)
{
    return QStringLiteral("%1%2 %3").arg(tag, -11).arg(file, -25).arg(text);
}

// The line most tests wait for before they go on. It also carries the flash size and the interface
// that the program took from its command line, so a wrong default of either makes the wait run
// out.
QString mainWindowLine(int flash, const QString &itf)
{
    return consoleLine(QStringLiteral("[Debug]"), QStringLiteral("zormanagerwindow.cpp"),
                       QStringLiteral("Main window created with flash size %1 MBit and interface %2").arg(flash).arg(itf));
}

// Gives the text part only; callers pass it through consoleLine() with the tag and file name under
// which the program logs its message boxes. The wording has to match the program's to the letter.
QString notFoundBox(const QString &itf)
{
    return QStringLiteral("Message box Interface Specified via Command Line Not Found: The interface %1, "
                          "configured via command-line option, wasn't found. Until it is available, there'll be no "
                          "network access. To use another network interface, remove or modify the --itf command "
                          "line argument and restart the application.")
        .arg(itf);
}

// One user's folders.
struct User
{
    // Deleted with everything in it when the user goes. Tests declare the user before its
    // programs, so that the programs are destroyed, and thereby ended, before their folders
    // disappear.
    QTemporaryDir home;
    // Another folder for XDG_DATA_HOME than the one in the home folder.
    QString dataHome;

    // Names a place below the home folder without creating anything there.
    QString path(const QString &rel) const { return home.filePath(rel); }
    QString logFolder() const { return path(QStringLiteral("data/Kelvorn/Halcyra/logs")); }
    // Starts from the environment of the test run and replaces what would lead the program to the
    // real user's files. Despite being const it creates the runtime and tmp folders; doing so
    // again for a second program of the same user does no harm, since mkpath() succeeds on a
    // folder that exists.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        // The XDG rules want a runtime folder that its owner alone can use, and Qt checks the
        // permissions of XDG_RUNTIME_DIR.
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        // An empty dataHome selects the folder below home. The test of the full disk sets it to a
        // folder on another file system.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.isEmpty() ? path(QStringLiteral("data")) : dataHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        QDir(home.path()).mkpath(QStringLiteral("tmp"));
        // Qt takes its folder for temporary files from TMPDIR. With one per user, a test can list
        // what the program's runs left there without seeing files of other processes.
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Inherited rules could switch off the debug lines on which the tests wait.
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }
};

// A run of the program whose standard error is collected line by line.
class Program
{
public:
    // Without an interface among the arguments the program is given the loopback
    // interface: no test lets it listen and broadcast on every interface.
    Program(const User &user, const QStringList &arguments, const QString &workingFolder = QString(),
            const QString &executable = QStringLiteral(HALCYRA_PROGRAM))
    {
        // Everything has to be set before start(); QProcess hands the environment, folder and
        // arguments over when it starts the program.
        m_process.setProcessEnvironment(user.environment());
        m_process.setWorkingDirectory(workingFolder.isEmpty() ? user.home.path() : workingFolder);
        m_process.setProgram(executable);
        QStringList all = arguments;
        if (!arguments.join(QLatin1Char(' ')).contains(QLatin1String("--itf")))
            all << QStringLiteral("--itf=%1").arg(QLatin1String(kLoopback));
        m_process.setArguments(all);
        m_process.start();
    }
    // Ends a program that a test leaves running, also when a failed check returns early. The wait
    // after kill() matters: the process must be gone before the user's temporary folder is removed
    // and before the next test starts.
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    // Reading empties the process's buffer, so the bytes are added to m_error and the whole text
    // is split again on each call. Keeping bytes instead of text means that a UTF-8 character cut
    // in two by a read is decoded properly once its rest has come. The list covers what has
    // arrived so far, and its last entry may be an unfinished line.
    QStringList errorLines()
    {
        m_error += m_process.readAllStandardError();
        return QString::fromUtf8(m_error).split(QLatin1Char('\n'));
    }
    // Collects standard output in the same way as errorLines() does standard error. The result is
    // complete once finish() has returned true.
    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    // Compares whole lines; countLinesContaining() is the one to use for a part of a line.
    bool hasLine(const QString &line) { return errorLines().contains(line); }
    // Counts what has arrived up to now. A result of 0 therefore says something only after the
    // program has ended, or after a line has been seen that comes later than the one in question.
    int countLinesContaining(const QString &text)
    {
        int n = 0;
        for (const QString &line : errorLines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    // Meant to be called once per process. QProcess::waitForFinished() returns false after a
    // timeout, but also when the process was already known to have ended, so a second call would
    // look like a failure.
    bool finish() { return m_process.waitForFinished(kWaitMs); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QProcess &process() { return m_process; }

private:
    // The two buffers below hold everything read from this process so far, because QProcess gives
    // out each byte just once.
    QProcess m_process;
    QByteArray m_error;
    QByteArray m_output;
};

// A macro and not a function, because the QTRY macros return from the function they stand in when
// they fail: the test itself has to end, and the failure has to name its line. The event loop runs
// between the attempts, which lets QProcess take in new output. On failure the complete standard
// error is printed. It can be used only in functions that return nothing.
#define WAIT_FOR_LINE(program, line)                                                                                   \
    QTRY_VERIFY2_WITH_TIMEOUT((program).hasLine(line), qPrintable((program).errorLines().join('\n')), kWaitMs)

} // namespace

// Each slot whose name ends in _data fills the table for the slot of the same name, which QtTest
// then runs once per row. The rows share no state: a run makes its own user, so neither the order
// of the tests nor a failed one affects the others.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void redrawInterval_data();
    void redrawInterval();
    void interfaceAndFlashSize_data();
    void interfaceAndFlashSize();
    void logModesPickTheirHandler_data();
    void logModesPickTheirHandler();
    void laterStartHandsOverItsRequest_data();
    void laterStartHandsOverItsRequest();
    void firstInstanceOpensItsOwnFile();
    void startAfterAKilledFirstInstance();
    void laterStartToAFirstThatServesNoRequests_data();
    void laterStartToAFirstThatServesNoRequests();
    void fullDiskAtTheFirstStartNamesTheCause();
    void damagedWorkingStatesAreToldAsDamaged();
    void killedRunsLeaveNoTemporaryFolders();
    void pathsThatNameNoFileAreToldWithTheirCause();
    void unwritableDataFolderEndsWithABox_data();
    void unwritableDataFolderEndsWithABox();
    void scriptModeDoesNotContactTheFirstInstance();
    void dsdgenBuildsChecksAndKeepsTheOldArchive();
    void dsdgenBuildsTheDemoSourcesAsTheyAre();
    void dsdgenRefusesChannelsTheirPresetCannotHold_data();
    void dsdgenRefusesChannelsTheirPresetCannotHold();
    void dsdgenExitIsTheInstallVerdict_data();
    void dsdgenExitIsTheInstallVerdict();
    void dsdgenRefusesWorkingFoldersOutsideTheForge_data();
    void dsdgenRefusesWorkingFoldersOutsideTheForge();
    void dsdgenLeavesABrokenArchive_data();
    void dsdgenLeavesABrokenArchive();
    void scriptFailuresAreToldOnStandardError_data();
    void scriptFailuresAreToldOnStandardError();
    void dsdgenCopiesBalloonFolders_data();
    void dsdgenCopiesBalloonFolders();
    void xovIdxIndexesAFolderOrFailsWithoutOutput();
    void commandLineErrorsEndBeforeAnyWindow();
    void demoFlagStartsWithTheDemoAmplifier_data();
    void demoFlagStartsWithTheDemoAmplifier();
    void installPutsManualAndDemoBesideTheProgram();
};

// The rows sit on both sides of the limits: 1 and 1000 are accepted, 0 and 1001 refused. A text
// that is no number is reported as 0, the value of a failed conversion, and so is refused like a
// real 0. The row for 1 passes the value as a separate argument, the others after an equals sign.
void TestStartup::redrawInterval_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");
    const QString set = QStringLiteral("Setting LevelMeter redraw interval to %1 ms");
    const QString refused = QStringLiteral("Ignoring illegal redrawItv argument %1");
    QTest::newRow("default") << QStringList() << consoleLine("[Debug]", "startup.cpp", set.arg(20));
    QTest::newRow("1000") << QStringList{"--redrawItv=1000"} << consoleLine("[Debug]", "startup.cpp", set.arg(1000));
    QTest::newRow("1") << QStringList{"--redrawItv", "1"} << consoleLine("[Debug]", "startup.cpp", set.arg(1));
    QTest::newRow("0") << QStringList{"--redrawItv=0"} << consoleLine("[Warning]", "startup.cpp", refused.arg(0));
    QTest::newRow("1001") << QStringList{"--redrawItv=1001"}
                          << consoleLine("[Warning]", "startup.cpp", refused.arg(1001));
    QTest::newRow("text") << QStringList{"--redrawItv=fast"} << consoleLine("[Warning]", "startup.cpp", refused.arg(0));
}

void TestStartup::redrawInterval()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    User user;
    Program program(user, QStringList{"--log=console"} + arguments);
    WAIT_FOR_LINE(program, mainWindowLine(16, kLoopback));
    // Checked without a further wait, so the program has to log the interval before it reports its
    // window.
    QVERIFY2(program.hasLine(line), qPrintable(program.errorLines().join('\n')));
}

void TestStartup::interfaceAndFlashSize_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("box");
    // The window line is expected in every row: an interface that is missing or cannot broadcast
    // brings up a box but does not stop the start.
    QTest::addColumn<QString>("window");
    // An address of the documentation range, carried by no interface of the machine.
    QTest::newRow("no such interface")
        << QStringList{"--itf", "192.0.2.77"}
        << notFoundBox(QStringLiteral("192.0.2.77"))
        << mainWindowLine(16, "192.0.2.77");
    // The loopback interface cannot broadcast: the program warns, and listens there all the same.
    QTest::newRow("flash size") << QStringList{"--flash_mbit=32"} << notFoundBox(kLoopback)
                                << mainWindowLine(32, kLoopback);
    // A size that is no number reaches the window as 0, not as the default of 16.
    QTest::newRow("flash size not a number") << QStringList{"--flash_mbit=big"} << notFoundBox(kLoopback)
                                             << mainWindowLine(0, kLoopback);
}

void TestStartup::interfaceAndFlashSize()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, box);
    QFETCH(QString, window);
    User user;
    Program program(user, QStringList{"--log=console"} + arguments, QString());
    // The box is looked for right after this wait, so it has to be logged before the window line.
    WAIT_FOR_LINE(program, window);
    if (box.isEmpty())
        QCOMPARE(program.countLinesContaining(QStringLiteral("Message box")), 0);
    else
        QVERIFY2(program.hasLine(consoleLine("[Warning]", "prompter.cpp", box)),
                 qPrintable(program.errorLines().join('\n')));
}

// The daily file carries the current date in ISO form, in the pattern of the planted
// day_2000-01-01.log. An unknown mode such as "weekly" has to behave like "circular".
void TestStartup::logModesPickTheirHandler_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("file");
    QTest::newRow("session") << "session" << "session.log";
    QTest::newRow("circular") << "circular" << QStringLiteral("day_%1.log").arg(QDate::currentDate().toString(Qt::ISODate));
    QTest::newRow("any other value") << "weekly"
                                     << QStringLiteral("day_%1.log").arg(QDate::currentDate().toString(Qt::ISODate));
}

void TestStartup::logModesPickTheirHandler()
{
    QFETCH(QString, mode);
    QFETCH(QString, file);
    User user;
    // The log folder is made in advance so that an old day file can lie in it before the program
    // starts. Its date is far enough back to fall to any clean-up by age.
    QDir().mkpath(user.logFolder());
    const QString old = QDir(user.logFolder()).filePath(QStringLiteral("day_2000-01-01.log"));
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::WriteOnly));
    oldFile.close();

    Program program(user, QStringList{"--log=" + mode});
    const QString path = QDir(user.logFolder()).filePath(file);
    // Opens the file anew for each attempt and gives an empty text while it does not exist, so
    // that the wait below can begin before the program has created its log.
    auto logText = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Main window created with flash size 16")), kWaitMs);
    QVERIFY(logText().contains(QStringLiteral("[Debug]     Starting Kelvorn Halcyra , version 1.1.3\n")));
    // With a log file in use, debug lines must not reach the terminal as well.
    QCOMPARE(program.countLinesContaining(QStringLiteral("[Debug]")), 0);
    // Old day files are cleaned up only by the daily mode.
    QCOMPARE(QFile::exists(old), mode == QLatin1String("session"));
}

// One of the last two columns is filled in each row: "received" for a start without a file, quotes
// included as the log prints them, or "opened" for the name of the file that the first instance
// has to open. The name with letters outside ASCII checks the way through command line, socket and
// log.
void TestStartup::laterStartHandsOverItsRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("opened");
    QTest::newRow("no file") << QStringList() << QStringLiteral("\"raise\"") << QString();
    QTest::newRow("relative path") << QStringList{"Bühne Ω.hyp"} << QString() << QStringLiteral("Bühne Ω.hyp");
    QTest::newRow("two paths, the first is used")
        << QStringList{"Bühne Ω.hyp", "other.hyp"} << QString() << QStringLiteral("Bühne Ω.hyp");
}

void TestStartup::laterStartHandsOverItsRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, received);
    QFETCH(QString, opened);
    User user;
    QDir().mkpath(user.path(QStringLiteral("show")));
    // Both files are created, so that ignoring the second one is a choice of the program and not
    // due to a missing file. They stay empty, which leads to the box about the format further
    // down.
    for (const char *name : {"Bühne Ω.hyp", "other.hyp"}) {
        QFile f(user.path(QStringLiteral("show/") + QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Program first(user, {QStringLiteral("--log=console")});
    WAIT_FOR_LINE(first, mainWindowLine(16, kLoopback));

    // Started from another folder than the first instance's.
    Program later(user, QStringList{"--log=console"} + arguments, user.path(QStringLiteral("show")));
    QVERIFY(later.finish());
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    // Success here means that the request was handed over. What becomes of the file is told by the
    // first instance.
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(later.countLinesContaining(QStringLiteral("Main window created")), 0);

    if (!received.isEmpty()) {
        WAIT_FOR_LINE(first, consoleLine("[Debug]", "zormanagerwindow.cpp",
                                         QStringLiteral("Received application message: ") + received));
    } else {
        // The expected path is absolute and leads into the folder of the later start.
        const QString path = user.path(QStringLiteral("show/") + opened);
        WAIT_FOR_LINE(first, consoleLine("[Debug]", "zormanagerwindow.cpp", QStringLiteral("Opening file ") + path));
        // The box that follows belongs to the same file; this count shows that "other.hyp" was not
        // opened too.
        QCOMPARE(first.countLinesContaining(QStringLiteral("Opening file")), 1);
        // The scenario tool opens it and judges it: an empty file is no scenario.
        WAIT_FOR_LINE(first, consoleLine("[Warning]", "prompter.cpp",
                                         QStringLiteral("Message box Error Opening Project: The selected project file "
                                                        "\"%1\" is not in a format understood by this application "
                                                        "version.")
                                             .arg(path)));
    }
}

// A file given to the first start goes to that process itself, without any hand-over. The path is
// relative to the working folder, which differs from the home folder here as well.
void TestStartup::firstInstanceOpensItsOwnFile()
{
    User user;
    QDir().mkpath(user.path(QStringLiteral("show")));
    QFile f(user.path(QStringLiteral("show/stage.hyp")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    Program first(user, {QStringLiteral("--log=console"), QStringLiteral("stage.hyp")}, user.path(QStringLiteral("show")));
    WAIT_FOR_LINE(first, consoleLine("[Debug]", "zormanagerwindow.cpp",
                                     QStringLiteral("Opening file ") + user.path(QStringLiteral("show/stage.hyp"))));
    // The file opens once the window exists.
    const QStringList lines = first.errorLines();
    // Needed before the comparison below: indexOf() gives -1 for a line that is missing, and -1
    // would pass as "earlier".
    QVERIFY(lines.indexOf(mainWindowLine(16, kLoopback)) >= 0);
    QVERIFY(lines.indexOf(mainWindowLine(16, kLoopback))
            < lines.indexOf(consoleLine("[Debug]", "zormanagerwindow.cpp",
                                        "Opening file " + user.path(QStringLiteral("show/stage.hyp")))));
}

// Checks that leftovers of a killed process do not block the next start. The next program has to
// recognise the lock as stale and to take over the socket's name, and then has to work as a full
// first instance.
void TestStartup::startAfterAKilledFirstInstance()
{
    User user;
    {
        Program first(user, {QStringLiteral("--log=console")});
        WAIT_FOR_LINE(first, mainWindowLine(16, kLoopback));
        first.process().kill(); // SIGKILL: the lock file and the socket stay behind
        QVERIFY(first.finish());
    }
    // QDir::System is needed to list sockets, which QDir::Files alone leaves out. The check makes
    // sure that there really are leftovers for the next start to deal with.
    QVERIFY(QDir(user.path(QStringLiteral("runtime"))).entryList(QDir::System | QDir::Files).size() >= 1);
    Program next(user, {QStringLiteral("--log=console")});
    WAIT_FOR_LINE(next, mainWindowLine(16, kLoopback));
    // A start that had taken itself for a later one would have ended by now instead of staying
    // open.
    QCOMPARE(next.process().state(), QProcess::Running);
    // And it serves later starts again.
    Program later(user, {QStringLiteral("--log=console")});
    QVERIFY(later.finish());
    QCOMPARE(later.exitCode(), 0);
    // Proves that the socket is served again, not just that the lock was taken.
    WAIT_FOR_LINE(next, consoleLine("[Debug]", "zormanagerwindow.cpp", "Received application message: \"raise\""));
}

// The texts are complete lines of standard error without tag and file name, so they are compared
// as they are. The one for a file has a placeholder for the absolute path; the other has none.
void TestStartup::laterStartToAFirstThatServesNoRequests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("told");
    QTest::newRow("file") << QStringList{"stage.hyp"}
                          << QStringLiteral("The file \"%1\" was not opened: another instance of Kelvorn Halcyra runs "
                                            "but does not take requests.");
    QTest::newRow("no file") << QStringList()
                             << QStringLiteral("Nothing was started: another instance of Kelvorn Halcyra runs but does "
                                               "not take requests.");
}

// The first instance is this test, through the program's own single-instance
// object in the user's runtime folder. While it listens, a later start hands
// its request over and ends with 0; once it has stopped listening (as a first
// start does that ends with a box), a later start says on standard error that
// its request was not served and ends with an error code.
void TestStartup::laterStartToAFirstThatServesNoRequests()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, told);
    User user;
    QVERIFY(QDir(user.home.path()).mkpath(QStringLiteral("runtime")));
    // Key and folder have to be those the program works out for itself; otherwise the started
    // program would find no lock and become a first instance.
    SingleInstance first(SingleInstance::key(QStringLiteral("Kelvorn"), QStringLiteral("Halcyra")),
                         user.path(QStringLiteral("runtime")));
    QVERIFY(first.isPrimary());
    QSignalSpy received(&first, &SingleInstance::receivedMessage);
    // What the program has to send: "raise" without a file, or "open:" and the absolute path in
    // UTF-8. The argument is relative to the home folder, in which Program starts its process by
    // default.
    const QByteArray request = arguments.isEmpty()
        ? QByteArrayLiteral("raise")
        : QByteArrayLiteral("open:") + user.path(arguments.first()).toUtf8();
    {
        Program served(user, QStringList{"--log=console"} + arguments);
        QVERIFY(served.finish());
        QCOMPARE(served.exitCode(), 0);
        // finish() runs no event loop, so the message is still waiting in the socket when the
        // program has ended. Polling here lets the test's instance read it.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kWaitMs);
        QCOMPARE(received.first().first().toByteArray(), request);
    }

    // The request of the first round has been read, so no message is left to give back. The lock
    // stays held, and from here on a start finds a first instance that it cannot reach.
    QCOMPARE(first.stopListening(1000), QList<QByteArray>());
    Program refused(user, QStringList{"--log=console"} + arguments);
    QVERIFY(refused.finish());
    QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
    QCOMPARE(refused.exitCode(), 255);
    // The text without a file has no placeholder, and arguments.first() must not be called on the
    // empty list of that row.
    const QString line = told.contains(QLatin1String("%1")) ? told.arg(user.path(arguments.first())) : told;
    QVERIFY2(refused.hasLine(line), qPrintable(refused.errorLines().join('\n')));
    QCOMPARE(refused.countLinesContaining(QStringLiteral("Message box Kelvorn Halcyra Not Responding")), 1);
    QCOMPARE(refused.countLinesContaining(QStringLiteral("Main window created")), 0);
    // Still the one message of the first round: the refused request did not get through in part.
    QCOMPARE(received.size(), 1);
}

// The first start on a disk without room: the data folder can still be made,
// the states cannot. Each module says so once, naming the folder and the
// system's reason; no rescue point is made of a state that never existed, and
// nothing of the failed states is left.
void TestStartup::fullDiskAtTheFirstStartNamesTheCause()
{
    // Declared before the user and the program, so it is destroyed after them and no process holds
    // files on it when it goes. Where such a disk cannot be mounted, the test is skipped with the
    // reason and not failed.
    HalcyraTest::FullTmpfs disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    User user;
    // Only the data folder lies on the full disk. Home, runtime and temporary files stay where
    // there is room, so the failure is limited to the states.
    user.dataHome = disk.path(QStringLiteral("data"));
    const QString folder = disk.path(QStringLiteral("data/Kelvorn/Halcyra"));
    Program program(user, {QStringLiteral("--log=console")});
    WAIT_FOR_LINE(program, mainWindowLine(16, kLoopback));
    // "%1" stands for the module in three places and "%2" for the folder; arg() with two values
    // fills them all in one pass. One text serves both modules.
    const QString notAvailable = QStringLiteral("Message box %1 Not Available: A new state of %1 could not be made in "
                                                "%2: No space left on device. %1 is not available until the program "
                                                "is started again; the rest of the program works as usual.");
    for (const QString &module : {QStringLiteral("Halcyra Designer"), QStringLiteral("ORV")}) {
        const QString line = consoleLine("[Warning]", "prompter.cpp", notAvailable.arg(module, folder));
        QVERIFY2(program.hasLine(line), qPrintable(program.errorLines().join('\n')));
    }
    // Once each, and no other box about the states.
    QCOMPARE(program.countLinesContaining(QStringLiteral("Not Available")), 2);
    QCOMPARE(program.countLinesContaining(QStringLiteral("Rescue Point")), 0);
    QCOMPARE(program.countLinesContaining(QStringLiteral("Unreadable")), 0);
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("rescue"))));
    // The journal names are included because SQLite writes a journal beside its database, and an
    // aborted creation could leave either behind.
    for (const char *state : {"project", "scenario", "project-journal", "scenario-journal"})
        QVERIFY2(!QFileInfo::exists(QDir(folder).filePath(QLatin1String(state))), state);
    // The failure costs the two modules but not the program, which has to keep running.
    QCOMPARE(program.process().state(), QProcess::Running);
}

// Working states that are no databases at all, read by the program's own
// openers: the box names the damage and SQLite's reason, not the version, and
// each file is kept in a rescue point.
void TestStartup::damagedWorkingStatesAreToldAsDamaged()
{
    User user;
    const QString folder = user.path(QStringLiteral("data/Kelvorn/Halcyra"));
    QVERIFY(QDir().mkpath(folder));
    // A repeatable pattern: the values start with 7, 138 and 18 (269 modulo 251). It does not
    // begin with the text that opens each SQLite file, hence "file is not a database". The file
    // must not be empty, because SQLite takes an empty file for a new database.
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage.append(char((i * 131 + 7) % 251));
    for (const char *state : {"project", "scenario"}) {
        QFile file(QDir(folder).filePath(QLatin1String(state)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(garbage) == garbage.size() && file.flush());
    }
    Program program(user, {QStringLiteral("--log=console")});
    WAIT_FOR_LINE(program, mainWindowLine(16, kLoopback));
    const QString project = QDir(folder).filePath(QStringLiteral("project"));
    const QString scenario = QDir(folder).filePath(QStringLiteral("scenario"));
    // Each module words its box in its own way, and each has to name its own file. Both are logged
    // before the window line, since they are looked up without a further wait.
    for (const QString &box :
         {QStringLiteral("Message box Halcyra Application State Unreadable: The current application state (%1) is "
                         "damaged: file is not a database. It is now reset. A rescue point is created that holds the "
                         "damaged file.")
              .arg(project),
          QStringLiteral("Message box ORV State Unreadable: The current state of ORV in %1 is damaged: file is not a "
                         "database. It is now reset. A rescue point is created that holds the damaged file.")
              .arg(scenario)}) {
        const QString line = consoleLine("[Warning]", "prompter.cpp", box);
        QVERIFY2(program.hasLine(line), qPrintable(program.errorLines().join('\n')));
    }
    // Damage must not be explained as a file of another program version.
    QCOMPARE(program.countLinesContaining(QStringLiteral("by this version")), 0);
    const QFileInfoList points = QDir(QDir(folder).filePath(QStringLiteral("rescue"))).entryInfoList(QDir::Files);
    // One rescue point for each state. Both working files got the same bytes, so the loop can
    // compare each point with the same pattern without knowing which state it came from.
    QCOMPARE(points.size(), 2);
    for (const QFileInfo &point : points) {
        QFile kept(point.absoluteFilePath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
    }
}

// Paths handed over by later starts that name no file that can be read: the
// module of the file's kind tells the user, naming the path and the cause.
void TestStartup::pathsThatNameNoFileAreToldWithTheirCause()
{
    // One first instance serves all rows. The suffix decides which module speaks: the .hyp rows
    // expect the scenario tool's wording, the .zorp rows the designer's.
    User user;
    QDir(user.path(QStringLiteral("show"))).mkpath(QStringLiteral("folder.hyp"));
    QDir(user.path(QStringLiteral("show"))).mkpath(QStringLiteral("folder.zorp"));
    // A link that points to itself. Following it fails with "Too many levels of symbolic links", a
    // cause that differs from a missing file although both cannot be opened.
    QVERIFY(QFile::link(user.path(QStringLiteral("show/loop.hyp")), user.path(QStringLiteral("show/loop.hyp"))));
    Program first(user, {QStringLiteral("--log=console")});
    WAIT_FOR_LINE(first, mainWindowLine(16, kLoopback));

    const QString scenario = QStringLiteral("Message box Error Opening Project: The selected project file \"%1\" could "
                                            "not be opened.");
    const QString designer = QStringLiteral("Message box Error Opening Project: Sorry, but the selected project file "
                                            "\"%1\" could not be read.");
    // The box is a pattern with a placeholder for the path, and the cause is the system's own text
    // for the error.
    struct Row
    {
        const char *name;
        QString box;
        const char *cause;
    };
    const QList<Row> rows{{"missing.hyp", scenario, "No such file or directory"},
                          {"folder.hyp", scenario, "Is a directory"},
                          {"loop.hyp", scenario, "Too many levels of symbolic links"},
                          {"missing.zorp", designer, "No such file or directory"},
                          {"folder.zorp", designer, "Is a directory"}};
    for (const Row &row : rows) {
        const QString path = user.path(QStringLiteral("show/") + QLatin1String(row.name));
        Program later(user, {QStringLiteral("--log=console"), path});
        QVERIFY(later.finish());
        // The later start does not judge the path. It ends with success even for a file that does
        // not exist, and the box appears in the first instance.
        QCOMPARE(later.exitCode(), 0);
        const QString boxLine = consoleLine("[Warning]", "prompter.cpp", row.box.arg(path));
        WAIT_FOR_LINE(first, boxLine);
        const QStringList lines = first.errorLines();
        // The cause is the second line of the same message and has no tag or padding of its own,
        // so it has to follow directly. Every row has another path, so indexOf() cannot hit the
        // box of an earlier row.
        const int at = lines.indexOf(boxLine);
        QVERIFY2(at + 1 < lines.size() && lines.at(at + 1) == QLatin1String(row.cause),
                 qPrintable(lines.mid(at, 2).join('\n')));
    }
    // None of the requests may be turned away as malformed; each has to end in a box with its
    // cause.
    QCOMPARE(first.countLinesContaining(QStringLiteral("Ignoring the request")), 0);
}

// The temporary folders of the program's runs, its own and the one into which
// its speaker library extracts the preset libraries of installed definitions:
// a killed run's go at the next start, a running one's stay whatever other
// starts do meanwhile.
void TestStartup::killedRunsLeaveNoTemporaryFolders()
{
    User user;
    // An installed definition with its crossover presets.
    QVERIFY(QDir().mkpath(user.path(QStringLiteral("data/Kelvorn/Halcyra/speaker_library"))));
    // Without an installed definition that carries presets, the speaker library would have nothing
    // to extract and its temporary folder could not be observed.
    QVERIFY(HalcyraTest::writeDemoHysd(user.path(QStringLiteral("data/Kelvorn/Halcyra/speaker_library/kv.demo.hysd")),
                                      HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"))));
    // Lists the folders of both kinds in the user's own TMPDIR. Sorting by name puts "Halcyra-"
    // before "speakerlib-", which the comparisons below rely on.
    const auto folders = [&user] {
        return QDir(user.path(QStringLiteral("tmp")))
            .entryList({QStringLiteral("Halcyra-*"), QStringLiteral("speakerlib-*")}, QDir::Dirs | QDir::Hidden,
                       QDir::Name);
    };
    // Cuts each name at its first hyphen, as the rest differs from run to run: "Halcyra-" with any
    // ending becomes "Halcyra".
    const auto prefixes = [](const QStringList &names) {
        QStringList out;
        for (const QString &name : names)
            out << name.section(QLatin1Char('-'), 0, 0);
        return out;
    };
    QStringList killed;
    {
        Program first(user, {QStringLiteral("--log=console")});
        WAIT_FOR_LINE(first, mainWindowLine(16, kLoopback));
        // Polled, because the library may extract its presets after the window has been reported.
        // The comparison wants exactly one folder of each kind.
        QTRY_COMPARE_WITH_TIMEOUT(prefixes(folders()), (QStringList{"Halcyra", "speakerlib"}), kWaitMs);
        // The full names are kept here, to tell the folders of this run from those of the next
        // one.
        killed = folders();
        // A script run while the first runs leaves the running one's folders alone.
        Program script(user, {QStringLiteral("--log=console"), QStringLiteral("--suffixes")});
        QVERIFY(script.finish());
        QCOMPARE(script.exitCode(), 0);
        // Equality covers two things: the script did not remove the running program's folders, and
        // it left none of its own.
        QCOMPARE(folders(), killed);
        first.process().kill(); // SIGKILL: nothing of the program runs to remove its folders
        QVERIFY(first.finish());
    }
    // Confirms that the kill left both folders behind, so that there is something for the next
    // start to remove.
    QCOMPARE(folders(), killed);
    Program next(user, {QStringLiteral("--log=console")});
    WAIT_FOR_LINE(next, mainWindowLine(16, kLoopback));
    // Again exactly one folder of each kind, now those of the new run. The loop below rules out
    // that they are the old ones still lying there.
    QTRY_COMPARE_WITH_TIMEOUT(prefixes(folders()), (QStringList{"Halcyra", "speakerlib"}), kWaitMs);
    for (const QString &name : killed)
        QVERIFY2(!folders().contains(name), qPrintable(name));
}

// The log mode decides where the program first needs its data folder, so each mode has its row. A
// script run has nobody to read a box and must not show one.
void TestStartup::unwritableDataFolderEndsWithABox_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("box");
    QTest::newRow("daily log") << QStringList() << true;
    QTest::newRow("session log") << QStringList{"--log=session"} << true;
    QTest::newRow("console log") << QStringList{"--log=console"} << true;
    QTest::newRow("script run") << QStringList{"--suffixes"} << false;
}

void TestStartup::unwritableDataFolderEndsWithABox()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, box);
    User user;
    // A file where the data folder belongs: nothing can be made below it, whoever runs the test.
    QFile blocker(user.path(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Program program(user, arguments);
    QVERIFY(program.finish());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // The program has to end by itself with a code. A box that waited for an answer would make
    // finish() above run out.
    QCOMPARE(program.exitCode(), 1);
    const QString folder = user.path(QStringLiteral("data/Kelvorn/Halcyra/logs"));
    // Both kinds of run report the cause once on standard error, also in the modes that would log
    // into a file: the log folder is the one that could not be made.
    QCOMPARE(program.countLinesContaining(
                 QStringLiteral("Failed to create AppData sub dir %1 : Not a directory").arg(folder)),
             1);
    // The same cause appears in the box, once for a normal start and not at all for a script run.
    QCOMPARE(program.countLinesContaining(
                 QStringLiteral("Message box Halcyra Cannot Start: The folder \"%1\" for the application's data "
                                "could not be created: Not a directory.")
                     .arg(folder)),
             box ? 1 : 0);
    QCOMPARE(program.countLinesContaining(QStringLiteral("Main window created")), 0);
}

// A script run beside a running program has to do its own work and print its result instead of
// handing over a request and ending. Its standard output has to hold the result alone, which is
// why it is compared byte by byte while the log goes to standard error.
void TestStartup::scriptModeDoesNotContactTheFirstInstance()
{
    User user;
    Program first(user, {QStringLiteral("--log=console")});
    WAIT_FOR_LINE(first, mainWindowLine(16, kLoopback));

    Program script(user, {QStringLiteral("--log=console"), QStringLiteral("--suffixes")});
    QVERIFY(script.finish());
    QCOMPARE(script.exitCode(), 0);
    QCOMPARE(script.output(), QByteArray("{\n"
                                         "    \"cuscon-definition\": \"hycd\",\n"
                                         "    \"device-definition\": \"ddd\",\n"
                                         "    \"speaker-definition\": \"hysd\",\n"
                                         "    \"user-preset\": \"hydp\"\n"
                                         "}\n"));
    QCOMPARE(script.countLinesContaining(QStringLiteral("Starting Scriptrun Kelvorn Halcyra , version 1.1.3 , args")), 1);

    // A later plain start is the first message the first instance receives.
    Program later(user, {});
    QVERIFY(later.finish());
    WAIT_FOR_LINE(first, consoleLine("[Debug]", "zormanagerwindow.cpp", "Received application message: \"raise\""));
    QCOMPARE(first.countLinesContaining(QStringLiteral("Received application message")), 1);
}


namespace {

// A source folder for the builder (SPEAKERLIBDIR) holding the demo
// definition; datBytes replaces its measurement data.
QString writeDefinitionSources(const QTemporaryDir &dir, const QByteArray &datBytes, const QByteArray &document = {})
{
    // Lays out the folder as the builder reads it: the document as kv.demo.json at the top and the
    // files it refers to in a folder named after the definition. An empty document selects the
    // demo's own.
    const QString root = dir.filePath(QStringLiteral("sources"));
    QDir(root).mkpath(QStringLiteral("kv.demo"));
    QFile json(root + QStringLiteral("/kv.demo.json"));
    json.open(QIODevice::WriteOnly);
    json.write(document.isEmpty() ? HalcyraTest::definitionSourceDocument(QStringLiteral("kv.demo")) : document);
    json.close();
    const QMap<QString, QByteArray> files = HalcyraTest::definitionSourceFiles(QStringLiteral("kv.demo"));
    // This writes every source file, hf.dat included. The write after the loop replaces that one,
    // so the order matters.
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(root + QStringLiteral("/kv.demo/") + it.key());
        file.open(QIODevice::WriteOnly);
        file.write(it.value());
    }
    // Opening for writing empties the file first, so nothing of the demo's data remains behind
    // shorter datBytes. The file is closed, and thereby flushed, when the function returns.
    QFile dat(root + QStringLiteral("/kv.demo/hf.dat"));
    dat.open(QIODevice::WriteOnly);
    dat.write(datBytes);
    return root;
}

// A user whose runs see SPEAKERLIBDIR.
struct BuilderUser : User
{
    // Both folders are read when a run is started, so a test can change them between two runs of
    // the same user.
    QString speakerLibDir;
    QString balloonDir;
    // Hides User::environment() and does not override it, as that one is not virtual. ScriptRun
    // takes a BuilderUser and gets these variables; Program takes a User, so a BuilderUser passed
    // to it starts with the plain environment.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = User::environment();
        if (!speakerLibDir.isEmpty())
            env.insert(QStringLiteral("SPEAKERLIBDIR"), speakerLibDir);
        // Removes a value inherited from the shell of the test run, so that an empty balloonDir
        // really means that the variable is not set.
        env.remove(QStringLiteral("BALLOONDIR"));
        if (!balloonDir.isEmpty())
            env.insert(QStringLiteral("BALLOONDIR"), balloonDir);
        return env;
    }
};

// A script run of the program in a folder of its own.
struct ScriptRun
{
    // Public, because tests read the exit code and standard output from it directly. Standard
    // output is not collected by finish().
    QProcess process;
    // Empty until finish() has been called; logged() looks in here and does not read from the
    // process.
    QByteArray error;

    // The log goes to the terminal too unless the run logs into the day's file.
    ScriptRun(const BuilderUser &user, const QStringList &arguments, const QString &folder, bool console = true)
    {
        process.setProcessEnvironment(user.environment());
        process.setWorkingDirectory(folder);
        process.setProgram(QStringLiteral(HALCYRA_PROGRAM));
        // Unlike Program, this adds no interface. With console set to false the option is left out
        // and the log goes to the day's file, so standard error then holds just what the script
        // tells its caller.
        process.setArguments((console ? QStringList{QStringLiteral("--log=console")} : QStringList()) + arguments);
        process.start();
    }
    // Reads standard error even after a timeout, so that a failing test can still print what the
    // run had said.
    bool finish()
    {
        const bool done = process.waitForFinished(kWaitMs);
        error = process.readAllStandardError();
        return done;
    }
    bool logged(const QString &text) const { return QString::fromUtf8(error).contains(text); }
};

// Gives the names in a fixed order, so that tests can compare the complete contents of an output
// folder. Subfolders are left out, and a missing folder gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

void TestStartup::dsdgenBuildsChecksAndKeepsTheOldArchive()
{
    BuilderUser user;
    user.speakerLibDir = writeDefinitionSources(user.home, HalcyraTest::demoDatBytes());
    const QString out = user.path(QStringLiteral("out"));
    QDir(user.home.path()).mkpath(QStringLiteral("out"));
    const QString work = user.path(QStringLiteral("dsd_forge/kv.demo"));
    // A leftover of an earlier build. The builder has to clear the working folder first, or old
    // files could end up in the archive.
    QDir(user.home.path()).mkpath(QStringLiteral("dsd_forge/kv.demo/stale"));

    ScriptRun first(user, {QStringLiteral("--dsdgen=%1").arg(work)}, out);
    QVERIFY(first.finish());
    QVERIFY2(first.process.exitCode() == 0, first.error.constData());
    QCOMPARE(filesIn(out), QStringList{"kv.demo.hysd"});
    QVERIFY(first.logged(QStringLiteral("DSD Validation successful!")));
    QVERIFY(!QFileInfo::exists(work + QStringLiteral("/stale")));
    // Loads the archive through the class of the program that reads definitions, which shows more
    // than the builder's own message of success.
    Pxl::SpeakerLibrary library;
    QCOMPARE(library.loadDsd(out + QStringLiteral("/kv.demo.hysd")).id, QStringLiteral("kv.demo"));
    QCOMPARE(library.components().keys(), QStringList{"kv.demo.box"});

    ScriptRun second(user, {QStringLiteral("--dsdgen=%1").arg(work)}, out);
    QVERIFY(second.finish());
    QCOMPARE(second.process.exitCode(), 0);
    // An archive that is already there is renamed, not overwritten: first to "(old)", and on the
    // third build, with that name taken, to "(old 1)". In the sorted list "(old 1)" comes before
    // "(old)", since a space sorts before a closing bracket.
    QCOMPARE(filesIn(out), (QStringList{"kv.demo.hysd", "kv.demo.hysd (old)"}));
    ScriptRun third(user, {QStringLiteral("--dsdgen=%1").arg(work)}, out);
    QVERIFY(third.finish());
    QCOMPARE(filesIn(out), (QStringList{"kv.demo.hysd", "kv.demo.hysd (old 1)", "kv.demo.hysd (old)"}));
}

// The demo definition's source folder is complete as it is in the tree (the
// first tour of the README builds it): the build is checked and loads.
void TestStartup::dsdgenBuildsTheDemoSourcesAsTheyAre()
{
    // Uses the source folder in the tree directly, not a copy made by writeDefinitionSources(), so
    // a file missing from the tree is noticed. Of the working path just dsd_forge is made here;
    // the folder kv.demo below it is left to the builder.
    BuilderUser user;
    user.speakerLibDir = HalcyraTest::definitionSourceFolder();
    const QString out = user.path(QStringLiteral("out"));
    QDir(user.home.path()).mkpath(QStringLiteral("out"));
    QDir(user.home.path()).mkpath(QStringLiteral("dsd_forge"));
    ScriptRun run(user, {QStringLiteral("--dsdgen=%1").arg(user.path(QStringLiteral("dsd_forge/kv.demo")))}, out);
    QVERIFY(run.finish());
    QVERIFY2(run.process.exitCode() == 0, run.error.constData());
    QCOMPARE(filesIn(out), QStringList{"kv.demo.hysd"});
    QVERIFY(run.logged(QStringLiteral("DSD Validation successful!")));
    Pxl::SpeakerLibrary library;
    QCOMPARE(library.loadDsd(out + QStringLiteral("/kv.demo.hysd")).id, QStringLiteral("kv.demo"));
}

void TestStartup::dsdgenRefusesChannelsTheirPresetCannotHold_data()
{
    QTest::addColumn<bool>("rmsBandEqualised");
    QTest::addColumn<int>("exitCode");
    // The richer definition as it is in the tree: every system's channels fit
    // the preset of its DSP type.
    QTest::newRow("the full sources as they are") << true << 0;
    // Its limiter's RMS band without an equaliser: the column (DSP type 257,
    // whose RMS bands hold exactly one) cannot be written, as an install of
    // the archive would find.
    QTest::newRow("an RMS band without equaliser") << false << 3;
}

// A definition whose systems' channels cannot be written into the preset of
// their DSP type is refused as the install refuses it: exit code 3, the
// archive left broken, the reason (system, channel, item) on standard error.
void TestStartup::dsdgenRefusesChannelsTheirPresetCannotHold()
{
    QFETCH(bool, rmsBandEqualised);
    QFETCH(int, exitCode);
    BuilderUser user;
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.full"));
    // Empties the list of equalisers in the first RMS band of the first limiter and leaves the
    // rest of the document alone, so a refusal can have no other reason. The helper gives back the
    // whole changed document as a value.
    if (!rmsBandEqualised) {
        const QJsonValue band = HalcyraTest::withValueAt(document, {"limiters", 0, "rms_bands", 0, "eqs"}, QJsonArray());
        document = band.toObject();
    }
    // Written out as a fresh source tree, because the changed document must not touch the one in
    // the tests' own folder.
    const QString root = user.path(QStringLiteral("sources"));
    QVERIFY(QDir(root).mkpath(QStringLiteral("kv.full")));
    QFile json(root + QStringLiteral("/kv.full.json"));
    QVERIFY(json.open(QIODevice::WriteOnly) && json.write(QJsonDocument(document).toJson()) > 0);
    json.close();
    const QMap<QString, QByteArray> files = HalcyraTest::definitionSourceFiles(QStringLiteral("kv.full"));
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(root + QStringLiteral("/kv.full/") + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
    }
    user.speakerLibDir = root;
    const QString out = user.path(QStringLiteral("out"));
    QVERIFY(QDir(user.home.path()).mkpath(QStringLiteral("out")));
    QVERIFY(QDir(user.home.path()).mkpath(QStringLiteral("dsd_forge")));
    // Run without the console log, so the reason checked below has to be printed for the caller
    // and cannot come from the log.
    ScriptRun run(user, {QStringLiteral("--dsdgen=%1").arg(user.path(QStringLiteral("dsd_forge/kv.full")))}, out,
                  false);
    QVERIFY(run.finish());
    QVERIFY2(run.process.exitCode() == exitCode, run.error.constData());
    if (exitCode == 0) {
        QCOMPARE(filesIn(out), QStringList{"kv.full.hysd"});
        return;
    }
    // The archive was built before the check refused it. It is kept for inspection under another
    // suffix, and no .hysd remains that could be installed by mistake.
    QCOMPARE(filesIn(out), QStringList{"kv.full.broken"});
    const QString error = QString::fromLocal8Bit(run.error);
    // The three parts identify the system, the channel and the item, so that the author of a
    // definition can find the place.
    for (const QString &part : {QStringLiteral("DSP filter definition incompatible: System kv.full.column"),
                                QStringLiteral("channel 0 of DSP setting 0 of component kv.full.box"),
                                QStringLiteral("band-rmslimiter")})
        QVERIFY2(error.contains(part), qPrintable(error));
}

void TestStartup::dsdgenExitIsTheInstallVerdict_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QString>("installed"); // the box of the install; empty when refused
    // The rows come from the folder itself, so a definition added there is tested without a change
    // here. Each one gives two rows, one as it is and one broken.
    for (const QString &name : QDir(HalcyraTest::definitionSourceFolder()).entryList({"*.json"}, QDir::Files)) {
        // Cuts off ".json", five characters: "kv.demo.json" becomes "kv.demo".
        const QString id = name.chopped(5);
        const QString title = HalcyraTest::definitionSourceObject(id).value(QStringLiteral("name")).toString();
        QTest::newRow(qPrintable(id + QStringLiteral(" as it is")))
            << id << false
            << QStringLiteral("Message box Speaker Definition Installed: The speaker definition %1 (%2) has been "
                              "installed.")
                   .arg(title, id);
        // Its filter sets map the channels' filter to one it does not have.
        QTest::newRow(qPrintable(id + QStringLiteral(" broken"))) << id << true << QString();
    }
}

// A definition built from the sources under tests/support/dsdsources (and a
// broken copy of each) is handed to a running program as a later start hands
// it over: --dsdgen's exit code 0 means the program installs it (and says
// so), exit code 3 that the program refuses it with the very cause that the
// build printed on standard error.
void TestStartup::dsdgenExitIsTheInstallVerdict()
{
    // The build and the install run one after the other on the same sources, and an empty
    // "installed" means that both have to refuse. If the two checks drift apart, a definition
    // could be built without complaint and then be rejected by the program, or the reverse.
    QFETCH(QString, name);
    QFETCH(bool, broken);
    QFETCH(QString, installed);
    BuilderUser user;
    QJsonObject document = HalcyraTest::definitionSourceObject(name);
    if (broken) {
        QJsonArray sets = document.value(QStringLiteral("filtersets")).toArray();
        // Without a filter set there would be nothing to break, and the row would test an intact
        // definition.
        QVERIFY(!sets.isEmpty());
        for (int i = 0; i < sets.size(); ++i) {
            QJsonObject set = sets.at(i).toObject();
            // Replaces the whole map of each set, so that "hf" leads to a filter that does not
            // exist.
            set.insert(QStringLiteral("filtermap"), QJsonObject{{QStringLiteral("hf"), QStringLiteral("gone")}});
            // at() and toObject() give copies, so the changed set has to be put back into the
            // array, and the array back into the document below.
            sets.replace(i, set);
        }
        document.insert(QStringLiteral("filtersets"), sets);
    }
    const QString root = user.path(QStringLiteral("sources"));
    QVERIFY(QDir(root).mkpath(name));
    QFile json(root + QLatin1Char('/') + name + QStringLiteral(".json"));
    QVERIFY(json.open(QIODevice::WriteOnly) && json.write(QJsonDocument(document).toJson()) > 0);
    json.close();
    const QMap<QString, QByteArray> files = HalcyraTest::definitionSourceFiles(name);
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(root + QLatin1Char('/') + name + QLatin1Char('/') + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
    }
    user.speakerLibDir = root;
    const QString out = user.path(QStringLiteral("out"));
    QVERIFY(QDir(user.home.path()).mkpath(QStringLiteral("out")));
    QVERIFY(QDir(user.home.path()).mkpath(QStringLiteral("dsd_forge")));
    QVERIFY(QDir(user.home.path()).mkpath(QStringLiteral("handed")));
    ScriptRun build(user, {QStringLiteral("--dsdgen=%1").arg(user.path(QStringLiteral("dsd_forge/") + name))}, out,
                    false);
    QVERIFY(build.finish());
    const int exitCode = build.process.exitCode();
    QVERIFY2(exitCode == (installed.isEmpty() ? 3 : 0), build.error.constData());
    // The builder's suffix depends on its verdict; the comparison that follows also makes sure
    // that this is the only file it left.
    const QString built = out + QLatin1Char('/') + name + (exitCode == 0 ? QStringLiteral(".hysd") : QStringLiteral(".broken"));
    QCOMPARE(filesIn(out), QStringList{QFileInfo(built).fileName()});
    // Handed over under the suffix of a definition, whatever the build named it.
    const QString handed = user.path(QStringLiteral("handed/") + name + QStringLiteral(".hysd"));
    // A copy under .hysd lets the refused archive take the same way into the program as a good
    // one.
    QVERIFY(QFile::copy(built, handed));

    // Started after the build has ended, for the same user, so the definition lands in that user's
    // own speaker library.
    Program first(user, {QStringLiteral("--log=console")});
    WAIT_FOR_LINE(first, mainWindowLine(16, kLoopback));
    Program later(user, {QStringLiteral("--log=console"), handed});
    QVERIFY(later.finish());
    QCOMPARE(later.exitCode(), 0);
    if (exitCode == 0) {
        // Installing needs no answer from anyone: the handed-over path alone leads to this box.
        WAIT_FOR_LINE(first, consoleLine("[Warning]", "prompter.cpp", installed));
        // The box alone is not enough. The definition has to appear in the library folder under
        // its id.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(user.path(QStringLiteral("data/Kelvorn/Halcyra/speaker_library/"))
                                                   + name),
                                 kWaitMs);
        return;
    }
    const QString box = consoleLine("[Warning]", "prompter.cpp",
                                    QStringLiteral("Message box Error Installing Speaker Definition: The HYSD file "
                                                   "could not be verified successfully."));
    WAIT_FOR_LINE(first, box);
    const QStringList lines = first.errorLines();
    const int at = lines.indexOf(box);
    // All that the build printed, without the final line break. It must be a single line, because
    // it is compared with one line of the program's message.
    const QString reason = QString::fromLocal8Bit(build.error).trimmed();
    QVERIFY2(!reason.isEmpty() && !reason.contains(QLatin1Char('\n')), build.error.constData());
    // The message has three lines: the box text, the file and the cause. The length is checked
    // first, as at() must not be called beyond the end of the list.
    QVERIFY2(at + 2 < lines.size() && lines.at(at + 1) == QStringLiteral("File: ") + handed
                 && lines.at(at + 2) == reason,
             qPrintable(lines.mid(at, 3).join('\n') + QStringLiteral("\nbuild: ") + reason));
}

// The rows approach the rule from several sides: no forge in the path, the forge without a folder
// inside, a folder name that merely contains the word, and a symbolic link inside a real forge.
void TestStartup::dsdgenRefusesWorkingFoldersOutsideTheForge_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    const QString outside = QStringLiteral("working dir must always contain the string \"dsd_forge\"");
    QTest::newRow("no forge") << "elsewhere/kv.demo" << outside;
    QTest::newRow("the forge itself") << "dsd_forge" << "no subdirectory given inside \"dsd_forge\"";
    QTest::newRow("forge only in a name") << "my_dsd_forge_x/kv.demo" << outside;
    QTest::newRow("linked working folder") << "dsd_forge/link" << "working dir must not be a symbolic link";
}

// The builder empties its working folder, so a wrong path could cost the user files. Marker
// folders named "keep" are put where a careless clean-up would delete them, and have to be there
// afterwards.
void TestStartup::dsdgenRefusesWorkingFoldersOutsideTheForge()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    BuilderUser user;
    user.speakerLibDir = writeDefinitionSources(user.home, HalcyraTest::demoDatBytes());
    QDir home(user.home.path());
    home.mkpath(QStringLiteral("out"));
    home.mkpath(QStringLiteral("victim/keep"));
    home.mkpath(QStringLiteral("dsd_forge"));
    // The link lies inside the forge but leads to a folder outside it.
    QVERIFY(QFile::link(user.path(QStringLiteral("victim")), user.path(QStringLiteral("dsd_forge/link"))));
    // In the row with the link this path goes through the link and ends at victim/keep, which
    // exists already; in the others it creates the marker in the refused folder itself.
    home.mkpath(folder + QStringLiteral("/keep"));
    ScriptRun run(user, {QStringLiteral("--dsdgen=%1").arg(user.path(folder))}, user.path(QStringLiteral("out")));
    QVERIFY(run.finish());
    // Code 2 means that nothing was built, and the output folder stays empty. Code 3 stands for an
    // archive that was built and then failed its check.
    QCOMPARE(run.process.exitCode(), 2);
    QVERIFY2(run.logged(QStringLiteral("Failed building DSD: ") + message), run.error.constData());
    QVERIFY(QFileInfo::exists(user.path(folder + QStringLiteral("/keep"))));
    QVERIFY(QFileInfo::exists(user.path(QStringLiteral("victim/keep"))));
    QCOMPARE(filesIn(user.path(QStringLiteral("out"))), QStringList());

    // Without SPEAKERLIBDIR nothing is touched either.
    user.speakerLibDir.clear();
    home.mkpath(QStringLiteral("dsd_forge/kv.demo/keep"));
    ScriptRun unset(user, {QStringLiteral("--dsdgen=%1").arg(user.path(QStringLiteral("dsd_forge/kv.demo")))},
                    user.path(QStringLiteral("out")));
    QVERIFY(unset.finish());
    QCOMPARE(unset.process.exitCode(), 2);
    QVERIFY(unset.logged(QStringLiteral("Failed building DSD: Please define SPEAKERLIBDIR before running.")));
    // The variable has to be checked before the working folder is emptied.
    QVERIFY(QFileInfo::exists(user.path(QStringLiteral("dsd_forge/kv.demo/keep"))));
}

void TestStartup::dsdgenLeavesABrokenArchive_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("halfMeasurement");
    QTest::addColumn<QString>("logged");
    // An empty document lets writeDefinitionSources() use the demo's own, so the halved
    // measurement is the only fault in this row. The rows below do the opposite: whole
    // measurements and one faulty value.
    QTest::newRow("bad measurements") << QByteArray() << true << QStringLiteral("Measurement unreadable: ");
    // Geometry that no rigging part or cluster can have: the value is named.
    for (const HalcyraTest::GeometryFault &fault : HalcyraTest::absurdGeometryFaults())
        QTest::newRow(fault.name) << QJsonDocument(HalcyraTest::demoDefinitionWith(fault)).toJson() << false
                                  << QStringLiteral("Couldn't parse \"speaker_library::$%1\": %2")
                                         .arg(fault.path, fault.refusal);
}

// The check of a built definition that fails leaves the archive as broken.
void TestStartup::dsdgenLeavesABrokenArchive()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, halfMeasurement);
    QFETCH(QString, logged);
    BuilderUser user;
    const QByteArray dat = HalcyraTest::demoDatBytes();
    // Half of the bytes make a file that exists and begins properly but breaks off.
    user.speakerLibDir = writeDefinitionSources(user.home, halfMeasurement ? dat.left(dat.size() / 2) : dat, document);
    const QString out = user.path(QStringLiteral("out"));
    QDir(user.home.path()).mkpath(QStringLiteral("out"));
    QDir(user.home.path()).mkpath(QStringLiteral("dsd_forge"));
    ScriptRun run(user, {QStringLiteral("--dsdgen=%1").arg(user.path(QStringLiteral("dsd_forge/kv.demo")))}, out);
    QVERIFY(run.finish());
    QCOMPARE(run.process.exitCode(), 3);
    // The only file: no archive with the proper suffix lies beside the broken one.
    QCOMPARE(filesIn(out), QStringList{"kv.demo.broken"});
    QVERIFY2(run.logged(logged), run.error.constData());
    QVERIFY(!run.logged(QStringLiteral("DSD Validation successful!")));
}

// One row for each way to fail: before the build, in the check after the build, and while reading
// a folder of definitions. Only the start of the line is fixed, since the rest holds paths or
// details.
void TestStartup::scriptFailuresAreToldOnStandardError_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("folder"); // below the user's home
    QTest::addColumn<bool>("halfMeasurement");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line"); // how a line of standard error starts
    QTest::newRow("dsdgen outside the forge")
        << "--dsdgen" << "elsewhere/kv.demo" << false << 2
        << "Failed building DSD: working dir must always contain the string \"dsd_forge\"";
    QTest::newRow("dsdgen of a missing measurement")
        << "--dsdgen" << "dsd_forge/kv.demo" << true << 3 << "Measurement unreadable: ";
    QTest::newRow("xovIdx of an unreadable definition") << "--xovIdx" << "defs" << false << 1 << "DSD ";
}

// A script run that logs into the day's file (the default) still tells its
// caller on the terminal why it failed: the reason is on standard error.
void TestStartup::scriptFailuresAreToldOnStandardError()
{
    QFETCH(QString, option);
    QFETCH(QString, folder);
    QFETCH(bool, halfMeasurement);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    BuilderUser user;
    const QByteArray dat = HalcyraTest::demoDatBytes();
    user.speakerLibDir = writeDefinitionSources(user.home, halfMeasurement ? dat.left(dat.size() / 2) : dat);
    QDir home(user.home.path());
    QVERIFY(home.mkpath(QStringLiteral("out")) && home.mkpath(QStringLiteral("dsd_forge")));
    QVERIFY(home.mkpath(folder));
    // The folder is the source for --xovIdx and needs a file to stumble over. For --dsdgen it is
    // the working folder and stays empty.
    if (option == QLatin1String("--xovIdx")) {
        QFile bad(user.path(folder + QStringLiteral("/b.hysd")));
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("not an archive") > 0);
    }
    ScriptRun run(user, {QStringLiteral("%1=%2").arg(option, user.path(folder))}, user.path(QStringLiteral("out")),
                  false);
    QVERIFY(run.finish());
    QCOMPARE(run.process.exitCode(), exitCode);
    const QStringList lines = QString::fromLocal8Bit(run.error).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Any line may match, so other output around the reason does no harm, but the reason has to
    // begin its line without a log tag in front.
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&line](const QString &l) { return l.startsWith(line); }),
             run.error.constData());
}

// "spkDirs" is what the measurements ask for and "balloons" is what exists on disk. The first row
// has one folder that nobody asks for, the second a nested name that has to keep its path. In the
// last row two measurements name the same folder, so the same file would have to go to the same
// place twice.
void TestStartup::dsdgenCopiesBalloonFolders_data()
{
    QTest::addColumn<QStringList>("spkDirs");
    QTest::addColumn<QStringList>("balloons");
    QTest::addColumn<bool>("balloonDirSet");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("one balloon") << QStringList{"ball"} << QStringList{"ball", "unused"} << true << 0 << QString();
    QTest::newRow("two balloons, one nested")
        << QStringList{"ball", "deep/b2"} << QStringList{"ball", "deep/b2"} << true << 0 << QString();
    QTest::newRow("balloon root not set")
        << QStringList{"ball"} << QStringList{"ball"} << false << 2
        << QStringLiteral("Please define BALLOONDIR before running.");
    QTest::newRow("balloon folder missing")
        << QStringList{"gone"} << QStringList{"ball"} << true << 2 << QStringLiteral("Source %1/gone not found");
    QTest::newRow("one folder named twice")
        << QStringList{"ball", "ball"} << QStringList{"ball"} << true << 2
        << QStringLiteral("File V000H000.spk could not be copied");
}

// Measurements with "spk_dir" take their folders from BALLOONDIR into the
// archive under the same names; nothing else of BALLOONDIR goes in.
void TestStartup::dsdgenCopiesBalloonFolders()
{
    QFETCH(QStringList, spkDirs);
    QFETCH(QStringList, balloons);
    QFETCH(bool, balloonDirSet);
    QFETCH(int, code);
    QFETCH(QString, message);
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    QJsonArray measurements = document.value("measurements").toArray();
    // Appended after the demo's own measurement, with the ids b0, b1 and so on to keep them
    // distinct. The document's own measurement still needs hf.dat, so both kinds are present in
    // one archive.
    for (int i = 0; i < spkDirs.size(); ++i)
        measurements.append(QJsonObject{{"measurement_id", QStringLiteral("b%1").arg(i)}, {"symmetry", "quarter"},
                                        {"angle_step_v_deg", 45}, {"angle_step_h_deg", 90},
                                        {"measurement_voltage", 2.83}, {"spk_dir", spkDirs.at(i)}});
    document.insert("measurements", measurements);
    BuilderUser user;
    user.speakerLibDir = writeDefinitionSources(user.home, HalcyraTest::demoDatBytes(), QJsonDocument(document).toJson());
    QDir home(user.home.path());
    const QString balloonRoot = user.path(QStringLiteral("balloons"));
    for (const QString &balloon : balloons) {
        QVERIFY(home.mkpath(QStringLiteral("balloons/") + balloon));
        QFile spk(balloonRoot + QLatin1Char('/') + balloon + QStringLiteral("/V000H000.spk"));
        QVERIFY(spk.open(QIODevice::WriteOnly));
        // Each file holds the name of its folder, so the last check notices if two folders were
        // mixed up.
        spk.write(balloon.toUtf8());
    }
    if (balloonDirSet)
        user.balloonDir = balloonRoot;
    const QString out = user.path(QStringLiteral("out"));
    home.mkpath(QStringLiteral("out"));
    home.mkpath(QStringLiteral("dsd_forge"));
    ScriptRun run(user, {QStringLiteral("--dsdgen=%1").arg(user.path(QStringLiteral("dsd_forge/kv.demo")))}, out);
    QVERIFY(run.finish());
    QCOMPARE(run.process.exitCode(), code);
    if (code != 0) {
        // The placeholder of the message for a missing folder is filled with the balloon root.
        QVERIFY2(run.logged(QStringLiteral("Failed building DSD: ") + message.arg(QDir(balloonRoot).absolutePath())),
                 run.error.constData());
        // A failed copy ends the build before there is an archive, so not even a .broken file is
        // left.
        QCOMPARE(filesIn(out), QStringList());
        return;
    }
    const QString archive = out + QStringLiteral("/kv.demo.hysd");
    // The source folder's own files (cabinet, measurement, embedded crossover
    // presets), the document and the balloon folders.
    QStringList expected = HalcyraTest::definitionSourceFiles(QStringLiteral("kv.demo")).keys();
    // Pins down what the demo brings along, so the comparison below does not quietly change when a
    // file is added to its sources.
    QCOMPARE(expected, (QStringList{"cab.json", "hf.dat", "presets.ddd"}));
    expected << QStringLiteral("speaker_library");
    // Built from the folders that were asked for, not from those on disk: an "unused" folder in
    // the archive makes the comparison fail.
    for (const QString &balloon : spkDirs)
        expected << balloon + QStringLiteral("/V000H000.spk");
    // Both lists are sorted, because the order of the entries in the archive does not matter.
    expected.sort();
    QStringList entries = Pxl::zipEntryNames(archive);
    entries.sort();
    QCOMPARE(entries, expected);
    for (const QString &balloon : spkDirs)
        QCOMPARE(Pxl::readFileFromZip(archive, balloon + QStringLiteral("/V000H000.spk")), balloon.toUtf8());
}

// Runs the indexer on one folder whose contents grow step by step: a definition without presets,
// one with presets, then a file that is no archive, and last a definition with a damaged
// measurement. Either the complete index is printed with code 0, or nothing at all with code 1.
void TestStartup::xovIdxIndexesAFolderOrFailsWithoutOutput()
{
    BuilderUser user;
    QDir home(user.home.path());
    home.mkpath(QStringLiteral("defs"));
    // The demo definition without its crossover presets.
    QVERIFY(HalcyraTest::writeDemoHysd(user.path(QStringLiteral("defs/a.hysd")),
                                      HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo")), {},
                                      HalcyraTest::DemoPresets::None));
    ScriptRun good(user, {QStringLiteral("--xovIdx=%1").arg(user.path(QStringLiteral("defs")))}, user.home.path());
    QVERIFY(good.finish());
    QCOMPARE(good.process.exitCode(), 0);
    // With the console log switched on, standard output still has to be pure JSON; the log lines
    // are on standard error.
    const QByteArray printed = good.process.readAllStandardOutput();
    // No definition carries an embedded preset library: nothing to index.
    QCOMPARE(QJsonDocument::fromJson(printed).object(),
             (QJsonObject{{"manufacturers", QJsonArray()}, {"ddd_signatures", QJsonArray()}}));
    QVERIFY(good.logged(QStringLiteral("Parsed DSDs: (DsdId(\"kv.demo\"))")));

    // A second definition with an embedded preset library: only it is indexed.
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    QFile ddd(HalcyraTest::writeCrossoverDdd(registry, user.home.path(), QStringLiteral("lib"), 176, 4, {"p1", "p2"}));
    QVERIFY(ddd.open(QIODevice::ReadOnly));
    QJsonObject second = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    // Changes the id, as the folder still holds a.hysd with the demo's own.
    second.insert(QStringLiteral("dsd_id"), QStringLiteral("kv.two"));
    QVERIFY(HalcyraTest::writeDemoHysd(user.path(QStringLiteral("defs/c.hysd")), second,
                                      {{QStringLiteral("presets.ddd"), ddd.readAll()}}));
    ScriptRun indexed(user, {QStringLiteral("--xovIdx=%1").arg(user.path(QStringLiteral("defs")))}, user.home.path());
    QVERIFY(indexed.finish());
    QCOMPARE(indexed.process.exitCode(), 0);
    // The printed index is read back by the program's own class, so the test also shows that the
    // output can be parsed by its reader.
    const Pxl::XovPresetLibDescription index(Pxa::JsonPathObject(
        QJsonDocument::fromJson(indexed.process.readAllStandardOutput()).object(), Pxa::JsonPath("stdout")));
    // Flattens each key to "line/component/preset", which keeps the comparison readable. Both
    // presets of the library have to appear, in this order.
    QStringList keys;
    for (const auto &k : index.presetKeys())
        keys << k.productLineId + QLatin1Char('/') + k.speakerComponentId + QLatin1Char('/') + k.presetId;
    QCOMPARE(keys, (QStringList{"kv.line.a/top/p1", "kv.line.a/top/p2"}));
    // Both presets come from one library file, hence one signature.
    QCOMPARE(index.dddSignatures().size(), size_t(1));
    QCOMPARE(index.manufacturerNames(), (QVector<QPair<QString, QString>>{{"kv", "kv"}}));

    ScriptRun builtIn(user, {QStringLiteral("--xovIdx=")}, user.home.path());
    QVERIFY(builtIn.finish());
    QCOMPARE(builtIn.process.exitCode(), 0);
    QCOMPARE(QJsonDocument::fromJson(builtIn.process.readAllStandardOutput()).object().value("manufacturers"),
             QJsonValue(QJsonArray()));

    // Named b.hysd, it lies between the two good definitions. One unreadable file is enough to
    // make the whole run fail, and the index of the good ones must not be printed.
    QFile bad(user.path(QStringLiteral("defs/b.hysd")));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("not an archive") > 0);
    bad.close();
    ScriptRun unreadable(user, {QStringLiteral("--xovIdx=%1").arg(user.path(QStringLiteral("defs")))},
                         user.home.path());
    QVERIFY(unreadable.finish());
    QCOMPARE(unreadable.process.exitCode(), 1);
    // A caller that writes standard output to a file must not get half an index.
    QCOMPARE(unreadable.process.readAllStandardOutput(), QByteArray());
    QVERIFY(unreadable.logged(QStringLiteral("cannot be read: ")));

    // A definition whose measured filter reads a damaged SPK file is as
    // unreadable: the same code, no output, no crash.
    QVERIFY(QFile::remove(user.path(QStringLiteral("defs/b.hysd"))));
    QJsonObject damaged = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    damaged.insert(QStringLiteral("dsd_id"), QStringLiteral("kv.damaged"));
    QJsonArray filters = damaged.value(QStringLiteral("filters")).toArray();
    // The archive itself is sound this time. The fault lies one level deeper, in a 40-byte file
    // that a filter refers to and that is reached when the definition is loaded.
    filters.append(QJsonObject{{"filter_id", "room"},
                               {"strategy", "measured"},
                               {"spk", QJsonObject{{"file", "room.spk"}, {"channel", 0}}}});
    damaged.insert(QStringLiteral("filters"), filters);
    QVERIFY(HalcyraTest::writeDemoHysd(user.path(QStringLiteral("defs/d.hysd")), damaged,
                                      {{QStringLiteral("room.spk"), QByteArray(40, 'x')}}));
    ScriptRun damagedRun(user, {QStringLiteral("--xovIdx=%1").arg(user.path(QStringLiteral("defs")))},
                         user.home.path());
    QVERIFY(damagedRun.finish());
    // A crash also ends the process, so the kind of end is checked before the code.
    QCOMPARE(damagedRun.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(damagedRun.process.exitCode(), 1);
    QCOMPARE(damagedRun.process.readAllStandardOutput(), QByteArray());
    QVERIFY2(damagedRun.logged(QStringLiteral("cannot be read: ")), damagedRun.error.constData());
}

// Wrong options and --version both have to end the program before it opens a window, takes part in
// the hand-over between instances or waits for anything. A wrong option gives code 1. The version
// is an answer and not an error: it gives code 0 and goes to standard output, with nothing else
// printed there.
void TestStartup::commandLineErrorsEndBeforeAnyWindow()
{
    User user;
    Program unknown(user, {QStringLiteral("--log=console"), QStringLiteral("--no-such-option")});
    QVERIFY(unknown.finish());
    QCOMPARE(unknown.exitCode(), 1);
    QCOMPARE(unknown.countLinesContaining(QStringLiteral("Main window created")), 0);
    Program version(user, {QStringLiteral("--version")});
    QVERIFY(version.finish());
    QCOMPARE(version.exitCode(), 0);
    QCOMPARE(version.output(), QByteArray("Halcyra 1.1.3\n"));
}

void TestStartup::demoFlagStartsWithTheDemoAmplifier_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("--d3mo") << true;
    QTest::newRow("without") << false;
}

// Runs the same start with and without the option, so that the devices seen in the one case are
// shown to come from the option alone.
void TestStartup::demoFlagStartsWithTheDemoAmplifier()
{
    QFETCH(bool, demo);
    User user;
    Program program(user, demo ? QStringList{"--log=console", "--d3mo"} : QStringList{"--log=console"});
    WAIT_FOR_LINE(program, mainWindowLine(16, kLoopback));
    if (demo) {
        // The demo project beside the program becomes the first demo device of
        // the run, the demo amplifier the second; both are listed and kept connected.
        QTRY_VERIFY2_WITH_TIMEOUT(
            program.countLinesContaining(QStringLiteral("Connection to \"Demo Line\" (uid=0xffff0000")) > 0,
            qPrintable(program.errorLines().join('\n')), kWaitMs);
        // Polled like the first one, as the connections are reported some time after the window.
        QTRY_VERIFY2_WITH_TIMEOUT(
            program.countLinesContaining(
                QStringLiteral("Connection to \"DEMO Amp\" (uid=0xffff0001, dti=0xb0, fw=255.255.255.255) is active."))
                > 0,
            qPrintable(program.errorLines().join('\n')), kWaitMs);
    } else {
        // Demo devices are registered while the window is made: none was.
        QCOMPARE(program.countLinesContaining(QStringLiteral("DEMO Amp")), 0);
    }
}

// "cmake --install" puts the program with what it looks for beside itself:
// the manual that Help > Open Manual opens and the demo project that demo
// mode runs, which the installed program finds.
void TestStartup::installPutsManualAndDemoBesideTheProgram()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QProcess install;
    // Limited to the component "program" and sent to a temporary prefix, so the test changes
    // nothing on the system. It needs a finished build in the build folder.
    install.start(QStringLiteral(HALCYRA_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(HALCYRA_BUILD_DIR), QStringLiteral("--prefix"),
                   prefix.path(), QStringLiteral("--component"), QStringLiteral("program")});
    QVERIFY(install.waitForFinished(kWaitMs));
    // The kind of end is checked first, because the exit code means nothing after a crash.
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAllStandardError().constData());

    const QDir bin(prefix.filePath(QStringLiteral("bin")));
    const QString program = bin.filePath(QStringLiteral("halcyra"));
    QVERIFY(QFileInfo(program).isExecutable());
    // The files as the build made them.
    const QDir built = QFileInfo(QStringLiteral(HALCYRA_PROGRAM)).dir();
    for (const QString &file : {QStringLiteral("doc/index.htm"), QStringLiteral("demo-projects/demo-line.zorp")}) {
        QFile installed(bin.filePath(file));
        QFile original(built.filePath(file));
        QVERIFY2(installed.open(QIODevice::ReadOnly), qPrintable(installed.fileName()));
        QVERIFY2(original.open(QIODevice::ReadOnly), qPrintable(original.fileName()));
        // Two empty files would also be equal, so the size is checked before the contents.
        QVERIFY(installed.size() > 0);
        QVERIFY2(installed.readAll() == original.readAll(), qPrintable(file));
    }

    User user;
    // Starts the installed program and not the built one. The empty folder argument makes it run
    // in the user's home, so the demo project can be found only by way of the program's own place.
    Program run(user, {QStringLiteral("--log=console"), QStringLiteral("--d3mo")}, QString(), program);
    WAIT_FOR_LINE(run, mainWindowLine(16, kLoopback));
    QTRY_VERIFY2_WITH_TIMEOUT(run.countLinesContaining(QStringLiteral("Connection to \"Demo Line\" (uid=0xffff0000")) > 0,
                              qPrintable(run.errorLines().join('\n')), kWaitMs);
}

// The test process itself needs no windows. The programs it starts choose their platform from the
// environment that the user object gives them.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
