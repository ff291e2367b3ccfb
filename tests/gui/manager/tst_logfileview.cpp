/*
 * Tests the log viewer window against real log files in temporary folders. A test typically fills
 * a folder through the log object, builds the view on that object, calls refresh() or clicks a
 * button, and then compares the text shown, the button states or the files on disk. File dialogs
 * and message boxes go through a recording prompter, which supplies the chosen path and keeps what
 * was asked for later checks. The log has to be opened before the view is built wherever a test
 * expects content, since the view stays with the file that was current at its construction.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <JlCompress.h>

#include "common/log/logfile.h"
#include "manager/logging/logfileview.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace LogFileViewTest {

namespace {

// Returns empty bytes when the file cannot be opened, so a failed read looks like an empty file.
// The tests that compare the view with this result therefore also look for a known text in the
// view.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Level and source context are fixed, so lines from one test differ mainly in their text. The
// tests search for that text instead of spelling out the whole formatted line.
void writeLine(Pxa::LogFile &log, const QString &text)
{
    log.write(QtWarningMsg, QMessageLogContext("logfileview.cpp", 7, "f()", "test"), text);
}

} // namespace

class TestLogFileView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTheLogAndFollowsRefresh();
    void keepsTheFileOfTheStartDay();
    void longLogShowsItsEndOnly();
    void unreadableLogDisablesTheExport();
    void exportWritesTheLogFolderAsZip();
    void failedExportShowsItsBox();
    void cancelledExportWritesNothing();

private:
    // The lookup goes by object name and gives null if no such child exists. Renaming the widgets
    // in the view therefore breaks these tests, mostly by a null dereference.
    QPlainTextEdit *textView(LogFileView &view) { return view.findChild<QPlainTextEdit *>("textView"); }
    QPushButton *button(LogFileView &view, const char *name) { return view.findChild<QPushButton *>(name); }
};

void TestLogFileView::initTestCase()
{
    // Runs once before the other slots. Test mode keeps QStandardPaths away from the user's own
    // settings, and the two names set below reappear in the file name the export suggests.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvorn"));
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
}

void TestLogFileView::showsTheLogAndFollowsRefresh()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after the folder, so the log is destroyed first and the folder is removed
    // afterwards.
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openSessionLog());
    writeLine(log, QStringLiteral("Device found at 127.0.0.2"));

    LogFileView view(log);
    QCOMPARE(view.objectName(), QStringLiteral("LogFileView"));
    QCOMPARE(view.windowTitle(), QStringLiteral("ORV Logfile"));
    // Measured before show(), while no window manager can have changed the size yet.
    QCOMPARE(view.size(), QSize(736, 446));
    QPlainTextEdit *text = textView(view);
    QVERIFY(text && text->isReadOnly());
    QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(button(view, "refreshButton")->text(), QStringLiteral("Refresh"));
    QCOMPARE(button(view, "exportButton")->text(), QStringLiteral("Export..."));
    // Construction does not load the log.
    QVERIFY(text->toPlainText().isEmpty());

    view.refresh();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString logPath = QDir(dir.path()).filePath(QStringLiteral("session.log"));
    // The file is read through a second handle while the log is still open, so this holds only if
    // the written line has already reached the file.
    QCOMPARE(text->toPlainText(), QString::fromUtf8(readAll(logPath)));
    QVERIFY(text->toPlainText().contains(QStringLiteral("Device found at 127.0.0.2")));
    QVERIFY(button(view, "exportButton")->isEnabled());

    // Lines written meanwhile appear on "Refresh", replacing the old text.
    writeLine(log, QString::fromUtf8("Temperature 71 °C on Ämp 2"));
    QTest::mouseClick(button(view, "refreshButton"), Qt::LeftButton);
    QCOMPARE(text->toPlainText(), QString::fromUtf8(readAll(logPath)));
    QVERIFY(text->toPlainText().contains(QString::fromUtf8("Temperature 71 °C on Ämp 2")));
    // A refresh that appended the file to the old text would show this line twice.
    QCOMPARE(text->toPlainText().count(QStringLiteral("Device found at 127.0.0.2")), 1);
    SAVE_SCREENSHOT(&view, QStringLiteral("logfileview"));
}

void TestLogFileView::keepsTheFileOfTheStartDay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openDailyLog(QDate(2026, 3, 10)));
    writeLine(log, QStringLiteral("before midnight"));
    LogFileView view(log);
    // The view is built between the two openings and refreshed only after the switch. A view that
    // asked the log for its current file at refresh time would show "after midnight" here.
    QVERIFY(log.openDailyLog(QDate(2026, 3, 11)));
    writeLine(log, QStringLiteral("after midnight"));

    view.refresh();
    const QString text = textView(view)->toPlainText();
    QVERIFY(text.contains(QStringLiteral("before midnight")));
    QVERIFY(!text.contains(QStringLiteral("after midnight")));
}

void TestLogFileView::longLogShowsItsEndOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openSessionLog());
    writeLine(log, QStringLiteral("first line of the day"));
    // A day log larger than the view shows: numbered lines with a multi-byte character.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("session.log"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QByteArray block;
        // The number is padded to six digits, so the lines run from 000000 to 099999. Each takes
        // 46 bytes in UTF-8, the degree sign counting as two, which makes 4,600,000 bytes in
        // total.
        for (int n = 0; n < 100000; ++n)
            block += QStringLiteral("line %1 \u00b0C on the amplifier at 127.0.0.2\n").arg(n, 6, 10, QLatin1Char('0')).toUtf8();
        QVERIFY(file.write(block) == block.size());
    }
    // The inner scope has closed the file by now, so the buffered block is on disk and counted in
    // this size.
    const qint64 size = QFileInfo(path).size();
    // Guards the test's own premise: if the limit is raised above this size, nothing would be cut
    // and the block has to grow.
    QVERIFY(size > LogFileView::MaxShownBytes);

    LogFileView view(log);
    view.refresh();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString text = textView(view)->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVERIFY2(lines.first().startsWith(QStringLiteral("[The start of the log file (")), qPrintable(lines.first()));
    QVERIFY(lines.first().endsWith(QStringLiteral(" of %1 bytes) is left out here; the export holds the whole file.]")
                                       .arg(size)));
    QVERIFY(!text.contains(QStringLiteral("first line of the day")));
    QVERIFY(text.contains(QStringLiteral("line 099999 ")));
    // The shown part starts with a whole line and is no longer than the limit.
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("line ")), qPrintable(lines.at(1)));
    // Counted in UTF-8 bytes, because the degree sign is one character in the string but two bytes
    // in the file. The difference still includes the newline after the notice.
    QVERIFY(text.toUtf8().size() - lines.first().toUtf8().size() <= LogFileView::MaxShownBytes);
    // What is shown is the file's end, character for character.
    QVERIFY(QString::fromUtf8(readAll(path)).endsWith(text.mid(lines.first().size() + 1)));
    QVERIFY(button(view, "exportButton")->isEnabled());
    SAVE_SCREENSHOT(&view, QStringLiteral("logfileview_long"));
}

void TestLogFileView::unreadableLogDisablesTheExport()
{
    // Console mode: no log file was opened.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The log object has a folder but no open call follows, which is the state the view has to
    // report as a failure.
    Pxa::LogFile console(dir.path());
    LogFileView view(console);
    view.refresh();
    QCOMPARE(textView(view)->toPlainText(), QStringLiteral("Failed to open logfile."));
    QVERIFY(!button(view, "exportButton")->isEnabled());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    SAVE_SCREENSHOT(&view, QStringLiteral("logfileview_nolog"));

    // A file that vanished disables the export until a later reload succeeds.
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openSessionLog());
    writeLine(log, QStringLiteral("first"));
    LogFileView second(log);
    second.refresh();
    QVERIFY(button(second, "exportButton")->isEnabled());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("session.log"));
    // The file is moved, not deleted, so its content can come back. QFile::rename does not
    // overwrite, so the move back below also shows that the failed refresh created no new file at
    // the old path.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
    second.refresh();
    QCOMPARE(textView(second)->toPlainText(), QStringLiteral("Failed to open logfile."));
    QVERIFY(!button(second, "exportButton")->isEnabled());
    QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
    // A click on a disabled button does nothing, so this step also needs "Refresh" to stay enabled
    // after a failure.
    QTest::mouseClick(button(second, "refreshButton"), Qt::LeftButton);
    QVERIFY(textView(second)->toPlainText().contains(QStringLiteral("first")));
    QVERIFY(button(second, "exportButton")->isEnabled());
}

void TestLogFileView::exportWritesTheLogFolderAsZip()
{
    QTemporaryDir dir;
    QTemporaryDir target;
    QVERIFY(dir.isValid() && target.isValid());
    const QDate today = QDate::currentDate();
    // For a current date of 2026-03-12 this gives day_2026-03-10.log. The file is written by hand,
    // so the export has to pick it up from the folder and not from the open log.
    const QString older = QStringLiteral("day_%1.log").arg(today.addDays(-2).toString(Qt::ISODate));
    {
        QFile file(QDir(dir.path()).filePath(older));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("an older day\n") == 13);
    }
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openDailyLog(today));
    writeLine(log, QStringLiteral("today's line"));
    // Only the bare name is kept, since the archive entries are compared without a folder part.
    const QString current = QFileInfo(log.fileName()).fileName();

    // A user whose home holds no documents folder yet.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // QVERIFY and QCOMPARE return from the function on failure, so the restore hangs on a guard.
    // It is declared after the temporary home and thus runs before that folder is removed.
    const auto restoreHome = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));

    LogFileView view(log);
    view.refresh();
    // Has to be in place before the click, because the dialog is requested while mouseClick()
    // runs.
    RecordingPrompterGuard prompter;
    // A name typed without a dot gets the filter's suffix.
    prompter->fileAnswer = QDir(target.path()).filePath(QStringLiteral("support"));
    QTest::mouseClick(button(view, "exportButton"), Qt::LeftButton);

    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(prompter->fileDialogs.size(), 1);
    const RecordingPrompter::FileDialog &dialog = prompter->fileDialogs.first();
    QVERIFY(dialog.save);
    QCOMPARE(dialog.parent.data(), &view);
    QCOMPARE(dialog.caption, QStringLiteral("Export application logs"));
    QCOMPARE(dialog.filter, QStringLiteral("zip-Archives (*.zip)"));
    // The dialog starts in the user's documents folder (no user-dirs file in
    // test mode: "Documents" in the home folder), not on the desktop or in
    // the working folder: the folder is made, since a file dialog given a
    // missing folder starts in the working folder.
    QCOMPARE(dialog.directory, QDir(documents).filePath(QStringLiteral("Kelvorn Halcyra - logs.zip")));
    QVERIFY(QFileInfo(documents).isDir());
    QVERIFY(prompter->boxes.isEmpty());

    const QString archive = QDir(target.path()).filePath(QStringLiteral("support.zip"));
    QStringList entries = JlCompress::getFileList(archive);
    // Both lists are sorted because the order of entries in the archive does not matter. Exact
    // equality also rules out extra entries.
    entries.sort();
    QStringList expected{older, current};
    expected.sort();
    QCOMPARE(entries, expected);
    QTemporaryDir unpacked;
    QVERIFY(unpacked.isValid());
    // extractFiles() returns the paths it wrote and an empty list on failure, so a size of 1 means
    // the older log was unpacked.
    QCOMPARE(JlCompress::extractFiles(archive, {older}, unpacked.path()).size(), 1);
    QCOMPARE(readAll(QDir(unpacked.path()).filePath(older)), QByteArray("an older day\n"));
}

void TestLogFileView::failedExportShowsItsBox()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openSessionLog());
    writeLine(log, QStringLiteral("line"));
    // The chosen path is a folder, so the archive cannot be written there.
    const QString blocked = QDir(dir.path()).filePath(QStringLiteral("blocked.zip"));
    QVERIFY(QDir().mkpath(blocked));

    LogFileView view(log);
    view.refresh();
    RecordingPrompterGuard prompter;
    prompter->fileAnswer = blocked;
    // Must be registered before the click. Qt Test matches the text exactly and fails the test if
    // the warning never comes, so this also checks that the failure is logged.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Failed to write the log archive ") + blocked));
    QTest::mouseClick(button(view, "exportButton"), Qt::LeftButton);

    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.parent.data(), &view);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Export application logs"));
    QCOMPARE(box.text, QStringLiteral("The log archive could not be written to %1.").arg(blocked));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestLogFileView::cancelledExportWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Pxa::LogFile log(dir.path());
    QVERIFY(log.openSessionLog());
    LogFileView view(log);
    view.refresh();
    RecordingPrompterGuard prompter;
    // No file answer was set, which stands for a cancelled dialog. The checks below expect one
    // dialog, no box, and a log folder holding only its session log.
    QTest::mouseClick(button(view, "exportButton"), Qt::LeftButton);
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("session.log")});
}

} // namespace LogFileViewTest

using LogFileViewTest::TestLogFileView;

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after it.
HALCYRA_WIDGET_TEST_MAIN(TestLogFileView)
#include "tst_logfileview.moc"
