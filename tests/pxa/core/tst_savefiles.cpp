// Save files committed through the one helper: a write the disk cuts short
// is a failure and leaves the earlier file as it was.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include "pxa/core/savefiles.h"
#include "support/filesystemfaults.h"
#include "support/smallfilesystem.h"

#include <cerrno>
#include <cstring>

class TestSaveFiles : public QObject
{
    Q_OBJECT
private slots:
    void commitsAWholeFile();
    void aFullDiskKeepsTheEarlierFile();
    void failureTextLeadsWithTheFoldersProblem_data();
    void failureTextLeadsWithTheFoldersProblem();
    void aFileWhereAFolderMustBeIsNamed();
};

void TestSaveFiles::commitsAWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray bytes(5000, 'x');
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    QVERIFY(Pxa::commitSaveFile(file));
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), bytes);
}

void TestSaveFiles::aFullDiskKeepsTheEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        // The buffered write itself succeeds; only its flush meets the limit.
        HalcyraTest::FileSizeLimit limit(8);
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
        QVERIFY(!Pxa::commitSaveFile(file));
    }
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
}

// The text of a failed write into a folder on a read-only file system, for
// the reasons writers give: the folder's problem is the cause and comes first,
// what the writer met because of it follows.
void TestSaveFiles::failureTextLeadsWithTheFoldersProblem_data()
{
    const QString problem = QString::fromLocal8Bit(std::strerror(EROFS));
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a later step's error") << QStringLiteral("no such table: project_settings")
                                          << QStringLiteral("%1 (no such table: project_settings)").arg(problem);
    QTest::newRow("no reason") << QStringLiteral("Unknown error") << problem;
    QTest::newRow("empty reason") << QString() << problem;
    QTest::newRow("a reason naming it") << QStringLiteral("open: %1").arg(problem)
                                        << QStringLiteral("open: %1").arg(problem);
}

void TestSaveFiles::failureTextLeadsWithTheFoldersProblem()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    HalcyraTest::SmallFileSystem disk(HalcyraTest::SmallFileSystem::ReadOnly);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    QCOMPARE(Pxa::describeWriteFailure(given, disk.filePath(QStringLiteral("out.ddd"))), expected);
    // A folder without a problem leaves the writer's reason as it is.
    QTemporaryDir dir;
    QCOMPARE(Pxa::describeWriteFailure(QStringLiteral("no such table: project_settings"),
                                       dir.filePath(QStringLiteral("out.ddd"))),
             QStringLiteral("no such table: project_settings"));
}

// A data folder whose name is taken by a file: every path below it names
// the reason, however deep the path goes.
void TestSaveFiles::aFileWhereAFolderMustBeIsNamed()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("data"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    const QString problem = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    QCOMPARE(Pxa::folderWriteProblem(QDir(blocker).filePath(QStringLiteral("scenario"))), problem);
    QCOMPARE(Pxa::folderWriteProblem(QDir(blocker).filePath(QStringLiteral("a/b/project"))), problem);
    // An ordinary writable folder has no problem to name.
    QCOMPARE(Pxa::folderWriteProblem(dir.filePath(QStringLiteral("project"))), QString());
}

QTEST_GUILESS_MAIN(TestSaveFiles)
#include "tst_savefiles.moc"
