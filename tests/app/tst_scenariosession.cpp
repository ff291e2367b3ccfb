#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstring>

#include "support/scenariofiles.h"

// The scenario tool's project state across runs of a process: each test is
// one user (temporary home and XDG folders) whose sessions are started,
// ended, restarted and killed.

namespace {

constexpr int kSessionWaitMs = 60000;

struct SessionUser
{
    QTemporaryDir home;

    QString path(const QString &rel) const { return home.filePath(rel); }
    QString stateFile() const { return path(QStringLiteral("data/Kelvorn/Halcyra/scenario")); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }
};

class Session
{
public:
    Session(const SessionUser &user, const QStringList &arguments)
    {
        m_process.setProcessEnvironment(user.environment());
        m_process.setWorkingDirectory(user.home.path());
        m_process.setProgram(QStringLiteral(HALCYRA_SCENARIO_SESSION));
        m_process.setArguments(arguments);
        m_process.start();
    }
    ~Session()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kSessionWaitMs);
        }
    }
    QStringList lines()
    {
        m_output += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList lines(const QString &prefix)
    {
        QStringList found;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                found << line.mid(prefix.size());
        }
        return found;
    }
    bool finish()
    {
        return m_process.waitForFinished(kSessionWaitMs) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Runs one session to its end; its titles in order.
QStringList sessionTitles(const SessionUser &user, const QStringList &arguments, QStringList *boxes = nullptr)
{
    Session session(user, arguments + QStringList{QStringLiteral("quit")});
    if (!session.finish()) {
        qWarning().noquote() << "Session did not end:" << session.errors();
        return {QStringLiteral("(failed)")};
    }
    if (boxes)
        *boxes = session.lines(QStringLiteral("BOX:"));
    return session.lines(QStringLiteral("TITLE:"));
}

} // namespace

class TestScenarioSession : public QObject
{
    Q_OBJECT

private slots:
    void stateTableSurvivesRestarts();
    void killedWithUnsavedChanges();
    void projectFileDeletedWhileClosed();
    void failedSaveInTheQuestionStopsNew();
    void nameTypedAndSavedWithCtrlSIsInTheFile();
    void copiesOfKilledSavesGo_data();
    void copiesOfKilledSavesGo();
};

// The four rows of the state table, each seen again after a restart.
void TestScenarioSession::stateTableSurvivesRestarts()
{
    SessionUser user;
    const QString stage = user.path(QStringLiteral("stage.hyp"));
    QCOMPARE(sessionTitles(user, {"title", "rename:Hall", "title", "--save-as=" + stage, "saveas", "title",
                                  "rename:Hall 2", "title"}),
             (QStringList{"ORV", "(unsaved) - ORV", "stage - ORV", "stage* - ORV"}));
    QCOMPARE(ScenarioFiles::shell(stage, QStringLiteral("SELECT name FROM scenario;")).trimmed(),
             QStringLiteral("Hall"));
    QCOMPARE(sessionTitles(user, {"title", "save", "title"}), (QStringList{"stage* - ORV", "stage - ORV"}));
    QCOMPARE(ScenarioFiles::shell(stage, QStringLiteral("SELECT name FROM scenario;")).trimmed(),
             QStringLiteral("Hall 2"));
    QCOMPARE(sessionTitles(user, {"title", "new", "title"}), (QStringList{"stage - ORV", "ORV"}));
    QCOMPARE(sessionTitles(user, {"title", "rename:Fresh", "title"}), (QStringList{"ORV", "(unsaved) - ORV"}));
    QCOMPARE(sessionTitles(user, {"title", "name"}), QStringList{"(unsaved) - ORV"});
}

// The unsaved state is known to the settings as soon as the change is made:
// after a kill the state is still unsaved, and New asks.
void TestScenarioSession::killedWithUnsavedChanges()
{
    SessionUser user;
    {
        Session session(user, {"rename:Killed", "hold"});
        QTRY_VERIFY2_WITH_TIMEOUT(session.lines().contains(QStringLiteral("HOLDING")), qPrintable(session.errors()),
                                  kSessionWaitMs);
        session.process().kill();
        QVERIFY(session.process().waitForFinished(kSessionWaitMs));
        QCOMPARE(session.process().exitStatus(), QProcess::CrashExit);
    }
    QStringList boxes;
    QCOMPARE(sessionTitles(user, {"title", "--answers=Cancel", "new", "title"}, &boxes),
             (QStringList{"(unsaved) - ORV", "(unsaved) - ORV"}));
    QCOMPARE(boxes, QStringList{"Save current project?|What would you like to do with the current application state?"});
}

void TestScenarioSession::projectFileDeletedWhileClosed()
{
    SessionUser user;
    const QString stage = user.path(QStringLiteral("stage.hyp"));
    QCOMPARE(sessionTitles(user, {"rename:Kept", "--save-as=" + stage, "saveas", "title"}),
             QStringList{"stage - ORV"});
    QVERIFY(QFile::remove(stage));
    // Its content now lives only in the working state: unsaved.
    QStringList boxes;
    QCOMPARE(sessionTitles(user, {"title", "--answers=Cancel", "new", "title"}, &boxes),
             (QStringList{"(unsaved) - ORV", "(unsaved) - ORV"}));
    QCOMPARE(boxes.size(), 1);
}

// Save chosen in the question, into a folder that cannot take the file: the
// error is shown, New stops and the state stays.
void TestScenarioSession::failedSaveInTheQuestionStopsNew()
{
    SessionUser user;
    const QString folder = user.path(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Root writes into any folder: a plain file in the way stands in for it.
    QString target = folder + QStringLiteral("/stage.hyp");
    if (QFileInfo(folder).isWritable()) {
        QFile plain(user.path(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        target = plain.fileName() + QStringLiteral("/stage.hyp");
    }
    QStringList boxes;
    QCOMPARE(sessionTitles(user, {"rename:Precious", "--answers=Save", "--save-as=" + target, "new", "title", "name"},
                           &boxes),
             QStringList{"(unsaved) - ORV"});
    QCOMPARE(boxes.size(), 2);
    // The folder's problem leads; SQLite's reason follows: the copy beside the
    // target cannot be made.
    QCOMPARE(boxes.at(1), QStringLiteral("Error saving project|Sorry, but the project could not be written to "
                                         "\"%1\": %2 (unable to open database: %1~new)")
                              .arg(target, QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(ScenarioFiles::shell(user.stateFile(), QStringLiteral("SELECT name FROM scenario;")).trimmed(),
             QStringLiteral("Precious"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(sessionTitles(user, {"title"}), QStringList{"(unsaved) - ORV"});
}

void TestScenarioSession::nameTypedAndSavedWithCtrlSIsInTheFile()
{
    SessionUser user;
    const QString stage = user.path(QStringLiteral("typed.hyp"));
    QCOMPARE(sessionTitles(user, {"--save-as=" + stage, "saveas", "type:Main Hall", "title"}),
             QStringList{"typed - ORV"});
    QCOMPARE(ScenarioFiles::shell(stage, QStringLiteral("SELECT name FROM scenario;")).trimmed(),
             QStringLiteral("Main Hall"));
}

void TestScenarioSession::copiesOfKilledSavesGo_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("steps");
    // The project the tool remembers, at its next start.
    QTest::newRow("restart") << QStringLiteral("stage.hyp") << QStringList{"title"};
    // Another project, when it is opened.
    QTest::newRow("open") << QStringLiteral("other.hyp") << QStringList{"open:OTHER", "title"};
}

// A save killed before its rename leaves its copy beside the project. The
// next start of the tool, or opening that project, removes such copies (with
// their journals) and nothing else.
void TestScenarioSession::copiesOfKilledSavesGo()
{
    QFETCH(QString, project);
    QFETCH(QStringList, steps);
    SessionUser user;
    const QString stage = user.path(QStringLiteral("stage.hyp"));
    QCOMPARE(sessionTitles(user, {"rename:Hall", "--save-as=" + stage, "saveas", "title"}), QStringList{"stage - ORV"});
    const QString target = user.path(project);
    if (target != stage)
        QVERIFY(QFile::copy(stage, target));
    const QStringList leftovers{"~new", "~new1", "~new-journal", "~new2-wal", "~new2-shm"};
    const QStringList kept{"~newer", ".bak", "~new~new"};
    for (const QString &suffix : leftovers + kept)
        QVERIFY2(QFile::copy(stage, target + suffix), qPrintable(suffix));

    steps.replaceInStrings(QStringLiteral("OTHER"), target);
    const QString title = QFileInfo(project).completeBaseName() + QStringLiteral(" - ORV");
    QCOMPARE(sessionTitles(user, steps), QStringList{title});
    for (const QString &suffix : leftovers)
        QVERIFY2(!QFileInfo::exists(target + suffix), qPrintable(suffix));
    for (const QString &suffix : kept)
        QVERIFY2(QFileInfo::exists(target + suffix), qPrintable(suffix));
    QCOMPARE(ScenarioFiles::shell(target, QStringLiteral("SELECT name FROM scenario;")).trimmed(),
             QStringLiteral("Hall"));
}

QTEST_GUILESS_MAIN(TestScenarioSession)
#include "tst_scenariosession.moc"
