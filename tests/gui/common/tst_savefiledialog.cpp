/*
 * Checks the save-file question that adds the suffix of the chosen filter entry to a name typed
 * without one. A recording prompter answers in place of a user: a test prepares the answer, calls
 * PxaGui::getSaveFileNameWithSuffix and compares the returned path or the recorded dialog. The
 * table-driven test sends the same answer through PxaGui::withFilterSuffix too, so both routes
 * have to agree. The last test runs with no prompter installed and expects an empty result and a
 * warning.
 */
#include <QWidget>
#include <QtTest>

#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "support/recordingprompter.h"
#include "support/widgettestmain.h"

class TestSaveFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void suffixFollowsTheSelectedEntry_data();
    void suffixFollowsTheSelectedEntry();
    void dialogGetsItsQuestion();
    void withoutScreenTheQuestionIsCancelled();
};

void TestSaveFileDialog::suffixFollowsTheSelectedEntry_data()
{
    // Rows stream their values in this column order: the whole filter list, the entry picked from
    // it, the path typed and the path wanted.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    const QString csv = QStringLiteral("Plain Text (*.csv)");
    const QString two = QStringLiteral("Plain Text (*.csv);;Images (*.png *.jpg)");
    QTest::newRow("name without extension") << csv << csv << "/home/u/report" << "/home/u/report.csv";
    QTest::newRow("relative name") << csv << csv << "report" << "report.csv";
    // The dot sits in a folder name, so the suffix check may look no further back than the last
    // slash.
    QTest::newRow("folder with a dot") << csv << csv << "/home/u/my.reports/report"
                                       << "/home/u/my.reports/report.csv";
    QTest::newRow("suffix already there") << csv << csv << "/home/u/report.csv" << "/home/u/report.csv";
    QTest::newRow("other suffix kept") << csv << csv << "/home/u/report.txt" << "/home/u/report.txt";
    QTest::newRow("other case kept") << csv << csv << "/home/u/report.CSV" << "/home/u/report.CSV";
    // A trailing dot counts as a choice already made: neither csv nor .csv is added.
    QTest::newRow("name ending in a dot kept") << csv << csv << "/home/u/report." << "/home/u/report.";
    QTest::newRow("first entry selected") << two << csv << "/home/u/picture" << "/home/u/picture.csv";
    // Of the patterns in the picked entry the first one counts, here png and not jpg.
    QTest::newRow("second entry selected, first pattern")
        << two << "Images (*.png *.jpg)" << "/home/u/picture" << "/home/u/picture.png";
    // The whole tar.gz is appended, not just the part after the last dot.
    QTest::newRow("pattern with two dots") << "Archives (*.tar.gz)" << "Archives (*.tar.gz)" << "/home/u/logs"
                                           << "/home/u/logs.tar.gz";
    QTest::newRow("entry without extension") << "All files (*)" << "All files (*)" << "/home/u/logs"
                                             << "/home/u/logs";
    // An empty answer means cancelled and must stay empty; a bare .csv would look like a chosen
    // file.
    QTest::newRow("cancelled") << csv << csv << "" << "";
}

void TestSaveFileDialog::suffixFollowsTheSelectedEntry()
{
    QFETCH(QString, filter);
    QFETCH(QString, selected);
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    RecordingPrompterGuard prompter;
    // Both answers must be in place before the call, which returns with them at once.
    prompter->fileAnswer = answer;
    prompter->filterAnswer = selected;
    QCOMPARE(PxaGui::getSaveFileNameWithSuffix(nullptr, QStringLiteral("Save report"), QStringLiteral("/home/u"),
                                               filter),
             expected);
    QCOMPARE(PxaGui::withFilterSuffix(answer, selected), expected);
}

void TestSaveFileDialog::dialogGetsItsQuestion()
{
    RecordingPrompterGuard prompter;
    prompter->fileAnswer = QStringLiteral("/data/list");
    QWidget parent;
    const QString filter = QStringLiteral("Plain Text (*.csv);;Text (*.txt)");
    // The dialog's own selection (the first entry) decides the suffix.
    QCOMPARE(PxaGui::getSaveFileNameWithSuffix(&parent, QStringLiteral("Export list"),
                                               QStringLiteral("/data/list.csv"), filter),
             QStringLiteral("/data/list.csv"));
    // A failed QCOMPARE leaves the function, so first() below is reached just when one dialog was
    // recorded.
    QCOMPARE(prompter->fileDialogs.size(), 1);
    const RecordingPrompter::FileDialog &dialog = prompter->fileDialogs.first();
    QCOMPARE(dialog.parent.data(), &parent);
    QVERIFY(dialog.save);
    QCOMPARE(dialog.caption, QStringLiteral("Export list"));
    QCOMPARE(dialog.directory, QStringLiteral("/data/list.csv"));
    QCOMPARE(dialog.filter, filter);
    QVERIFY(prompter->boxes.isEmpty());
}

void TestSaveFileDialog::withoutScreenTheQuestionIsCancelled()
{
    // Offscreen, nobody could answer a file dialog: it is logged and cancelled.
    auto previous = PxaGui::Prompter::install(nullptr);
    // The message has to be announced before the call that logs it, and QtTest fails the test if
    // it never comes.
    QTest::ignoreMessage(QtWarningMsg, "Save file dialog Export list: cancelled");
    QCOMPARE(PxaGui::getSaveFileNameWithSuffix(nullptr, QStringLiteral("Export list"), QString(),
                                               QStringLiteral("Plain Text (*.csv)")),
             QString());
    // Hands ownership of the earlier prompter back, so what runs next finds it installed again.
    PxaGui::Prompter::install(std::move(previous));
}

HALCYRA_WIDGET_TEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
