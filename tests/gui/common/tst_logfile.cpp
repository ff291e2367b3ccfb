/*
 * Checks the log file writer: which files it opens, empties or removes, how a line is laid out,
 * and how the logs are exported to a zip archive. Each test works in temporary folders of its own
 * that vanish with it. Dates are passed in as arguments, so the results do not depend on the day
 * of the run. Files are read back from disk while the log object still has them open, so a written
 * line must reach the file at once.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest/QtTest>

#include <JlCompress.h>

#include "common/log/logfile.h"
#include "common/log/loghandlers.h"
#include "support/filesystemfaults.h"
#include "support/testmain.h"

namespace {

// Writes a file with the given bytes and replaces one of the same name. The Qt Test macros return
// from the function they stand in, so a failure here is recorded but ends only this helper, not
// the test that called it.
void touch(const QString &path, const QByteArray &bytes = QByteArray("x\n"))
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened reads as empty, so a missing log shows up as a failed comparison in
// the caller.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QMessageLogContext cannot be copied, so it is built in the return statement itself. It keeps the
// pointer to the file name and not the text, so the name must outlive it.
QMessageLogContext contextOf(const char *file)
{
    return QMessageLogContext(file, 12, "f()", "cat");
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void dayFilesOlderThanAWeekAreRemoved_data();
    void dayFilesOlderThanAWeekAreRemoved();
    void dailyLogAppendsToTheFileOfTheStartDay();
    void sessionLogIsEmptiedAndLeavesDayFiles();
    void linesCarryTimeThreadAndLevelFields();
    void textIsUtf8WhateverTheLocale();
    void nothingIsWrittenBeforeAModeOpensAFile();
    void zipExportTakesOnlyTheLogFiles();
    void zipExportReportsFailure();
    void zipExportOnAFullDiskKeepsTheEarlierArchive();
    void consoleLineFields_data();
    void consoleLineFields();
};

// The limit is seven days back from the start day: 3 March is kept, 2 March goes. The rows over a
// month end and a year back need real date arithmetic; comparing days of the month would get them
// wrong. Names without a valid date, with another prefix or suffix, or with a future date are left
// alone.
void TestLogFile::dayFilesOlderThanAWeekAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");
    // Start day 2026-03-10.
    QTest::newRow("today") << "day_2026-03-10.log" << true;
    QTest::newRow("7 days ago") << "day_2026-03-03.log" << true;
    QTest::newRow("8 days ago") << "day_2026-03-02.log" << false;
    QTest::newRow("a month ago, over a month end") << "day_2026-02-08.log" << false;
    QTest::newRow("a year ago") << "day_2025-03-10.log" << false;
    QTest::newRow("no date") << "day_notadate.log" << true;
    QTest::newRow("a date in the future") << "day_2026-04-01.log" << true;
    QTest::newRow("not a day file") << "2026-01-01.log" << true;
    QTest::newRow("other suffix") << "day_2026-01-01.txt" << true;
}

void TestLogFile::dayFilesOlderThanAWeekAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    // The file is only moments old on disk, so its removal shows that the age is taken from the
    // name and not from the file time.
    touch(dir.filePath(name));
    Pxa::LogFile log(dir.path());
    log.removeOldDailyLogs(QDate(2026, 3, 10));
    QCOMPARE(QFile::exists(dir.filePath(name)), kept);
}

// Opening the daily log does two things: it appends to the file of the given day and clears out
// the old ones. The file of 1 March is nine days old and must go, while the folder with a matching
// name must stay.
void TestLogFile::dailyLogAppendsToTheFileOfTheStartDay()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("day_2026-03-10.log")), "earlier\n");
    touch(dir.filePath(QStringLiteral("day_2026-03-01.log")));
    QDir(dir.path()).mkdir(QStringLiteral("day_2020-01-01.log")); // a folder is never a day file
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openDailyLog(QDate(2026, 3, 10)));
    QCOMPARE(log.fileName(), dir.filePath(QStringLiteral("day_2026-03-10.log")));
    log.write(QtInfoMsg, contextOf(nullptr), QStringLiteral("later"));
    const QByteArray text = readAll(log.fileName());
    QVERIFY(text.startsWith("earlier\n"));
    // The tag is padded to 11 characters and a blank follows, so six blanks stand after the six
    // characters of "[Info]".
    QVERIFY(text.endsWith("[Info]      later\n"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("day_2026-03-01.log"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("day_2020-01-01.log"))).isDir());
}

// The session log starts empty at each opening. Removing old day files belongs to the daily mode,
// so even one from the year 2000 survives here.
void TestLogFile::sessionLogIsEmptiedAndLeavesDayFiles()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("session.log")), "old run\n");
    touch(dir.filePath(QStringLiteral("day_2000-01-01.log")));
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openSessionLog());
    log.write(QtWarningMsg, contextOf(nullptr), QStringLiteral("new run"));
    const QByteArray text = readAll(dir.filePath(QStringLiteral("session.log")));
    QVERIFY2(!text.contains("old run"), text.constData());
    QVERIFY(text.endsWith("[Warning]   new run\n"));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("day_2000-01-01.log"))));
}

// Writes one line from the main thread and one from a worker. Only the worker's line carries a
// thread field.
void TestLogFile::linesCarryTimeThreadAndLevelFields()
{
    QTemporaryDir dir;
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openSessionLog());
    log.write(QtDebugMsg, contextOf(nullptr), QStringLiteral("from the GUI thread"));
    QThread *worker = QThread::create([&log] {
        log.write(QtCriticalMsg, contextOf(nullptr), QStringLiteral("from a worker"));
    });
    // The id is taken while the thread object exists, as it is the object's address; after the
    // delete it could no longer be read from there.
    const QString workerId = QString::number(quintptr(worker), 16);
    worker->start();
    // Waiting for the worker puts its line second and makes sure it is complete before the file is
    // read.
    QVERIFY(worker->wait(10000));
    delete worker;

    const QStringList lines = QString::fromUtf8(readAll(log.fileName())).split(QLatin1Char('\n'));
    // Two lines that each end in a line feed split into three parts, the last one empty. A line
    // without its line feed, or one too many, would change the count.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2), QString());
    // The time in a field of 14, the level tag in a field of 11, a blank, the text.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  \\[Debug\\]     from the GUI thread$"))
                 .match(lines.at(0))
                 .hasMatch(),
             qPrintable(lines.at(0)));
    // Another thread: its thread object's address in hexadecimal in parentheses.
    QCOMPARE(lines.at(1).mid(12, 2), QStringLiteral("  "));
    // The time takes 12 characters and two blanks fill its field of 14, so the thread field starts
    // at 14. An address with eight or more digits fills the thread field of 10 with its
    // parentheses, so no blanks come before the tag.
    QCOMPARE(lines.at(1).mid(14), QStringLiteral("(%1)[Critical]  from a worker").arg(workerId));

    // A short id shows the padding: "(ab)" has four characters and gets six blanks.
    QCOMPARE(Pxa::LogFile::formatLine(QtWarningMsg, QStringLiteral("t"), QStringLiteral("01:02:03.004"),
                                      QStringLiteral("(ab)")),
             QStringLiteral("01:02:03.004  (ab)      [Warning]   t"));
}

// Latin-1 has no Greek or Japanese letters, so a writer that went by the locale's codec would lose
// them. The log must write UTF-8 all the same.
void TestLogFile::textIsUtf8WhateverTheLocale()
{
    QTextCodec *previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    QTemporaryDir dir;
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openSessionLog());
    const QString text = QStringLiteral("Ελληνικά 日本語 Straße ✓");
    log.write(QtInfoMsg, contextOf(nullptr), text);
    // The codec holds for the whole process, so it is put back before the checks, which return at
    // once when they fail.
    QTextCodec::setCodecForLocale(previous);
    const QByteArray bytes = readAll(log.fileName());
    QVERIFY(bytes.endsWith(QByteArray(" ") + text.toUtf8() + "\n"));
    // Byte-exact: the Greek word begins with U+0395 0xCE 0x95.
    QVERIFY(bytes.contains("\xce\x95\xce\xbb\xce\xbb"));
}

// Creating the object opens nothing, and a line written before a mode is chosen is dropped without
// creating a file.
void TestLogFile::nothingIsWrittenBeforeAModeOpensAFile()
{
    QTemporaryDir dir;
    Pxa::LogFile log(dir.path());
    QVERIFY(!log.isOpen());
    log.write(QtWarningMsg, contextOf(nullptr), QStringLiteral("dropped"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// The folder is filled with things the export has to pass over: another file type, a day file in a
// subfolder, and a link named like a day file that points outside the folder. Only the three
// regular log files at the top level may end up in the archive.
void TestLogFile::zipExportTakesOnlyTheLogFiles()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    touch(dir.filePath(QStringLiteral("day_2026-03-09.log")), "monday\n");
    touch(dir.filePath(QStringLiteral("day_2026-03-10.log")), "tuesday\n");
    touch(dir.filePath(QStringLiteral("session.log")), "session\n");
    touch(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    touch(dir.filePath(QStringLiteral("sub/day_2026-03-08.log")));
    touch(out.filePath(QStringLiteral("secret.txt")), "not a log\n");
    // The first argument is the file pointed to, the second the name of the link. Following it
    // would carry foreign content into the archive under a log's name.
    QVERIFY(QFile::link(out.filePath(QStringLiteral("secret.txt")), dir.filePath(QStringLiteral("day_2026-03-07.log"))));

    Pxa::LogFile log(dir.path());
    // The archive goes into the second folder, so the export does not find its own output among
    // the logs.
    const QString archive = out.filePath(QStringLiteral("Kelvorn Halcyra - logs.zip"));
    QVERIFY(log.compressLogDir(archive));
    QStringList names = JlCompress::getFileList(archive);
    // The order of the entries in the archive is not part of what is checked, so the names are
    // sorted first.
    names.sort();
    QCOMPARE(names, QStringList({"day_2026-03-09.log", "day_2026-03-10.log", "session.log"}));
    const QStringList extracted = JlCompress::extractFiles(archive, {QStringLiteral("day_2026-03-10.log")},
                                                           out.filePath(QStringLiteral("x")));
    QCOMPARE(extracted.size(), 1);
    QCOMPARE(readAll(extracted.first()), QByteArray("tuesday\n"));
}

void TestLogFile::zipExportReportsFailure()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("session.log")));
    Pxa::LogFile log(dir.path());
    // The archive's folder cannot exist: a file holds its name.
    QVERIFY(!log.compressLogDir(dir.filePath(QStringLiteral("session.log/logs.zip"))));
}

// On a full disk the export fails, and the archive an earlier export wrote
// at that path is left whole, with nothing beside it.
void TestLogFile::zipExportOnAFullDiskKeepsTheEarlierArchive()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    touch(dir.filePath(QStringLiteral("day_2026-03-09.log")), "monday\n");
    Pxa::LogFile log(dir.path());
    const QString archive = out.filePath(QStringLiteral("logs.zip"));
    QVERIFY(log.compressLogDir(archive));
    QFile earlierFile(archive);
    QVERIFY(earlierFile.open(QIODevice::ReadOnly));
    // Keeps the whole first archive in memory, as the reference for a byte by byte comparison
    // after the failed export.
    const QByteArray earlier = earlierFile.readAll();
    earlierFile.close();
    // A day's log that does not compress, far larger than the disk's room.
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &byte : noise) {
        // A linear congruential generator; the unsigned product wraps at 32 bits by definition.
        // The top byte is used because the low bits of such a generator repeat after a short time
        // and would compress. The fixed start value makes the same bytes on each run.
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    touch(dir.filePath(QStringLiteral("day_2026-03-10.log")), noise);
    {
        // The room is the first archive plus 4096 bytes, far below the 262144 bytes of noise, so
        // the export has to run out of it. The braces end the limit before the checks below.
        HalcyraTest::FileSizeLimit disk(qint64(earlier.size()) + 4096);
        QVERIFY(!log.compressLogDir(archive));
    }
    QVERIFY(earlierFile.open(QIODevice::ReadOnly));
    QCOMPARE(earlierFile.readAll(), earlier);
    // The list must hold the archive alone, so a partly written file left by the failed export
    // would show up here.
    QCOMPARE(HalcyraTest::filesBelow(out.path()), QStringList{QStringLiteral("logs.zip")});
    QCOMPARE(JlCompress::getFileList(archive), QStringList{QStringLiteral("day_2026-03-09.log")});
}

// The console line has a tag field of 11 characters, then the file name without its folders in a
// padded field, then the text. A missing file leaves the field blank, so the text keeps its
// column. A name longer than the field is kept whole and pushes the text to the right, with one
// blank between them.
void TestLogFile::consoleLineFields_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("line");
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("/src/app/startup.cpp")
                           << QStringLiteral("[Debug]    startup.cpp               text");
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray("x.cpp")
                          << QStringLiteral("[Info]     x.cpp                     text");
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("a/b.h")
                             << QStringLiteral("[Warning]  b.h                       text");
    QTest::newRow("critical, no file") << int(QtCriticalMsg) << QByteArray()
                                       << QStringLiteral("[Critical]                           text");
    QTest::newRow("long file name is not cut") << int(QtDebugMsg)
                                               << QByteArray("a_very_long_source_file_name_indeed.cpp")
                                               << QStringLiteral("[Debug]    a_very_long_source_file_name_indeed.cpp text");
}

void TestLogFile::consoleLineFields()
{
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(QString, line);
    // An empty byte array still gives a pointer to an empty string, so it is turned into a null
    // pointer here to stand for a message without a file.
    const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), 1, nullptr, nullptr);
    QCOMPARE(Pxa::consoleLine(QtMsgType(type), context, QStringLiteral("text")), line);
    // The tag is what precedes the first blank of the expected line, so the same row checks both
    // functions.
    QCOMPARE(Pxa::levelTag(QtMsgType(type)), line.section(QLatin1Char(' '), 0, 0));
}

HALCYRA_TEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
