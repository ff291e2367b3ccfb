/*
 * Runs the flash log window against harmless tools: a shell script written to a temporary folder
 * plays the flash tool, and system commands play the image tool. setTools() hands their paths to
 * the manager, which the window's start() uses for the run. The programmer argument travels
 * through the manager to the script and decides there how it ends, so a data row chooses its own
 * ending. The end code comes back with the manager's flashProjectFinished signal; only then are
 * log, button and window compared. The closing notes are also checked alone, without a process.
 */
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "designer/flash/flashlogbox.h"
#include "pxl/core/metatypes.h"
#include "support/designerrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// A stand-in for the flash tool: prints its programmer argument and the image
// path, then ends with the code that the programmer argument names
// ("exit=N"), or waits ("wait") until it is killed.
const char kFakeFlashTool[] =
    "#!/bin/sh\n"
    "echo \"fake flash $1 $2 $3 $4 $5\"\n"
    "case \"$2\" in\n"
    "  exit=*) exit \"${2#exit=}\" ;;\n"
    "  wait) exec sleep 60 ;;\n"
    "esac\n"
    "exit 3\n";

// The note as the log view shows it: HTML folds the padding spaces into one.
QString flashLogNote(int code)
{
    // Base 16 without padding: code 255 reads "ff" and code 1 reads "1".
    return QStringLiteral("Flash exited with error code %1.").arg(code, 0, 16);
}

} // namespace

class TestFlashLogBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endNotes_data();
    void endNotes();
    void endings_data();
    void endings();
    void cancelKillsTheTool();

private:
    // Has to be called before the window's start(), because the run takes its tools from the
    // manager.
    void setTools(DesignerRig &rig, const QString &imageTool, const QString &flashTool, const QString &programmer);
    // Lives as long as the test object, since the script must be on disk for every slot that runs
    // it; the folder is removed with the object.
    QTemporaryDir m_dir;
    QString m_fakeTool;
};

void TestFlashLogBox::initTestCase()
{
    Pxl::registerMetaTypes();
    QVERIFY(m_dir.isValid());
    m_fakeTool = m_dir.filePath(QStringLiteral("fakeflash"));
    QFile file(m_fakeTool);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // sizeof counts the closing null character, which does not belong in the script, hence the -1.
    // A short write fails here and not later as a puzzling shell error.
    QVERIFY(file.write(kFakeFlashTool) == qint64(sizeof kFakeFlashTool - 1));
    // Closing writes out what is buffered and gives up the write handle; Linux refuses to execute
    // a file that is still open for writing.
    file.close();
    // Without the execute permission the script could not be started, and the runs would end like
    // the "cannot start" row.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestFlashLogBox::setTools(DesignerRig &rig, const QString &imageTool, const QString &flashTool,
                               const QString &programmer)
{
    Pxl::FlashTools tools;
    tools.imageTool = imageTool;
    tools.flashTool = flashTool;
    tools.loaderFolder = m_dir.path();
    tools.programmer = programmer;
    rig.manager->setFlashTools(tools);
}

void TestFlashLogBox::endNotes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("start");
    // Seven spaces before "1", six before "ff".
    QTest::newRow("1") << 1
                       << QString("<b>Flash exited with error code " + QString(7, ' ')
                                  + "1.</b><br/><p>NOTE: This dialogue is used for flashing DSP modules");
    // The number is padded to eight characters: six spaces and "ff" here, seven spaces and "1"
    // above.
    QTest::newRow("255") << 255 << QString("<b>Flash exited with error code " + QString(6, ' ') + "ff.</b><br/>");
    // Eight digits fill the field, so no space is added.
    QTest::newRow("0x1234abcd") << 0x1234abcd << "<b>Flash exited with error code 1234abcd.</b>";
    QTest::newRow("success") << 0 << "<b>Flash finished successfully.</b>";
    // -1 is no exit code of the tool: it stands for a run that failed before the tool could end by
    // itself.
    QTest::newRow("failed") << -1 << "<b>Failed to flash device.";
}

void TestFlashLogBox::endNotes()
{
    QFETCH(int, code);
    QFETCH(QString, start);
    const QString html = FlashLogBox::endNoteHtml(code);
    QVERIFY2(html.startsWith(start), qPrintable(html));
    // Only a positive code carries the long hint, which closes with the name of the manager's
    // window.
    if (code > 0)
        QVERIFY(html.endsWith(QStringLiteral("inside the Halcyra Manager window.</p>"))
                || html.endsWith(QStringLiteral(" Manager window.</p>")));
}

void TestFlashLogBox::endings_data()
{
    QTest::addColumn<QString>("imageTool");
    QTest::addColumn<QString>("flashTool");
    QTest::addColumn<QString>("programmer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("shot");

    // A marker that endings() replaces with the path of the script in the temporary folder.
    const QString fake = QStringLiteral("@fake");
    // /bin/true accepts any arguments and ends with 0, so the image step passes. The script prints
    // its first five arguments; the expected text stops before the fifth, the image path, which
    // differs from run to run.
    QTest::newRow("success") << "/bin/true" << fake << "exit=0" << 0
                             << QStringList{"Starting to flash device...", "fake flash -p exit=0 -f -w",
                                            "Flash finished successfully."}
                             << "flashlogbox-success";
    QTest::newRow("exit 1") << "/bin/true" << fake << "exit=1" << 1
                            << QStringList{"fake flash -p exit=1", flashLogNote(1), "Upload Designer Project"}
                            << "flashlogbox-error1";
    QTest::newRow("exit 255") << "/bin/true" << fake << "exit=255" << 255
                              << QStringList{flashLogNote(255)} << "flashlogbox-error255";
    // The log names the program without its folder.
    QTest::newRow("flash tool cannot start")
        << "/bin/true" << "/nonexistent/flashrom" << "exit=0" << -1
        << QStringList{"Failed to start flashrom.", "Failed to flash device."} << "flashlogbox-nostart";
    // The script would end with 0 if it ran, so the -1 shows that a failed image step stops the
    // run before flashing.
    QTest::newRow("image tool fails") << "/bin/false" << fake << "exit=0" << -1
                                      << QStringList{"Generating binary failed. aborting", "Failed to flash device."}
                                      << "flashlogbox-noimage";
    // Ends like a failing image tool, but the log also says which program could not be started.
    QTest::newRow("image tool missing") << "/nonexistent/srec_cat" << fake << "exit=0" << -1
                                        << QStringList{"Generating binary failed. aborting",
                                                       "The image tool /nonexistent/srec_cat could not be started."}
                                        << "flashlogbox-noimagetool";
}

void TestFlashLogBox::endings()
{
    QFETCH(QString, imageTool);
    QFETCH(QString, flashTool);
    QFETCH(QString, programmer);
    QFETCH(int, code);
    QFETCH(QStringList, texts);
    QFETCH(QString, shot);
    if (flashTool == QLatin1String("@fake"))
        flashTool = m_fakeTool;

    DesignerRig rig;
    setTools(rig, imageTool, flashTool, programmer);
    FlashLogBox box(rig.manager.get(), 0);
    QCOMPARE(box.windowTitle(), QStringLiteral("Flashing Device ..."));
    // The window frame offers no close button, which leaves the push button as the way to end a
    // run.
    QVERIFY(!(box.windowFlags() & Qt::WindowCloseButtonHint));
    // Created before start(), so that an ending reported while start() is still running is counted
    // too.
    QSignalSpy finished(rig.manager.get(), &PresetManager::flashProjectFinished);
    auto *button = box.findChild<QPushButton *>(QStringLiteral("flashButton"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Cancel"));
    box.start();
    // Keeps the event loop going for up to 20 seconds; the output and the end of the process
    // arrive through it.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0).at(0).toInt(), code);
    QCOMPARE(button->text(), QStringLiteral("Close"));
    const QString log = box.findChild<QPlainTextEdit *>(QStringLiteral("flashLog"))->toPlainText();
    for (const QString &text : texts)
        QVERIFY2(log.contains(text), qPrintable(log));
    // Taken before the click below, which hides the window.
    SAVE_SCREENSHOT(&box, shot);
    // Once ended, the button closes the window.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!box.isVisible());
}

void TestFlashLogBox::cancelKillsTheTool()
{
    DesignerRig rig;
    // In "wait" mode the script replaces its shell with the sleep command, so the process that
    // gets killed is the waiting one itself and no child is left behind.
    setTools(rig, QStringLiteral("/bin/true"), m_fakeTool, QStringLiteral("wait"));
    FlashLogBox box(rig.manager.get(), 1);
    QSignalSpy finished(rig.manager.get(), &PresetManager::flashProjectFinished);
    box.start();
    auto *log = box.findChild<QPlainTextEdit *>(QStringLiteral("flashLog"));
    // The printed line proves that the flash tool is running. An earlier click could hit the image
    // step instead.
    QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(QStringLiteral("fake flash -p wait")), 20000);
    QCOMPARE(finished.count(), 0);
    SAVE_SCREENSHOT(&box, QStringLiteral("flashlogbox-running"));
    auto *button = box.findChild<QPushButton *>(QStringLiteral("flashButton"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The sleep lasts 60 seconds and this wait at most 20, so an end seen here comes from the
    // click.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    const int code = finished.at(0).at(0).toInt();
    // The killed tool's own code ends the run; it is not a success.
    QVERIFY(code != 0 && code != -1);
    QVERIFY2(log->toPlainText().contains(flashLogNote(code)), qPrintable(log->toPlainText()));
    QCOMPARE(button->text(), QStringLiteral("Close"));
    // Cancelling ends the run but keeps the window, so the log can still be read; a click on
    // "Close" would be a second step.
    QVERIFY(box.isVisible());
}

HALCYRA_WIDGET_TEST_MAIN(TestFlashLogBox)
#include "tst_flashlogbox.moc"
