/*
 * Tests rescue points from three sides: the table model that lists a folder's files, the dialog
 * that shows this model, and the designer's helper that judges real project files. Model and
 * dialog tests write small text files into a temporary folder, have a scripted helper turn them
 * into entries, and compare what the model, the widgets and the helper's log report. A new model
 * lists the files present when it is made, so the folder is filled first, and later files need a
 * rescan. Folder and log are renewed for each run of a test, while the registry for the designer
 * tests is made once. The dialogs are driven by simulated clicks, which need a window that is
 * already on the screen.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "common/rescue/designerrescuehelper.h"
#include "common/rescue/rescuepointsmodel.h"
#include "common/rescue/restorerescuepointdialog.h"
#include "common/style/applicationstyle.h"
#include "common/utils/guiutils.h"
#include "common/views/rowwisehovertableview.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/dbmanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/projectfiles.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace {

// What the rescue-point tests' helper saw.
struct RescueHelperLog
{
    // Paths in the order of the inspect calls, so that one comparison with a list catches a file
    // judged twice, left out or out of order.
    QStringList inspected;
    // Paths handed to restore. The scripted helper does nothing else with them, so the files stay
    // as they are.
    QStringList restored;
};

// Judges a rescue point by its contents: three lines, the state, the name and
// the summary. The date is the common reading of the file name.
class ScriptedRescueHelper : public RescuePointsModel::Helper
{
public:
    // The log is borrowed and must outlive the helper. The model owns the helper and is a local of
    // the test, while the log is a member of the test object, so it lasts longer.
    ScriptedRescueHelper(const QString &prefix, RescueHelperLog *log) : m_prefix(prefix), m_log(log) {}

    Inspection inspect(const QString &path) override
    {
        // Logged before the file is opened, so that a file which cannot be read still counts as
        // inspected.
        m_log->inspected << path;
        QFile file(path);
        Inspection inspection;
        // Set before the early return below: the date comes from the path alone, so an entry has
        // it even when its contents cannot be read.
        inspection.date = RescuePointsModel::dateOfRescuePoint(path, m_prefix);
        if (!file.open(QIODevice::ReadOnly))
            return inspection;
        // Line breaks separate the fields, so a name must not hold one. "0\nHall\n<h3>Hall</h3>"
        // gives state 0, name "Hall" and the heading as summary. A missing line reads as an empty
        // text, and a first line that is no number as state 0.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        inspection.state = lines.value(0).toInt();
        inspection.name = lines.value(1);
        inspection.summary = lines.value(2);
        return inspection;
    }

    void restore(const QString &path) override { m_log->restored << path; }

private:
    QString m_prefix;
    RescueHelperLog *m_log;
};

// One rescue point as the scripted helper reads it.
struct ScriptedPoint
{
    // The bare name; writeScriptedPoint joins it to the folder. The tests fill this struct with
    // braces, so the order of the fields matters.
    QString fileName;
    // An int and not the model's enum, so that values from the int columns of the data tables fit
    // without a cast.
    int state;
    QString name;
    QString summary;
};

// True only if the file opened, took every byte and was flushed. QFile buffers its writes, so
// without the flush a write error could go unnoticed until the file closes. The folder must exist
// already; an existing file is overwritten.
bool writeRescueFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool writeScriptedPoint(const QString &folder, const ScriptedPoint &point)
{
    // Name and summary go in with one arg call, which replaces both markers at once. With two
    // calls, a name that holds "%3" would be filled with the summary.
    return writeRescueFile(QDir(folder).filePath(point.fileName),
                           QStringLiteral("%1\n%2\n%3").arg(point.state).arg(point.name, point.summary).toUtf8());
}

// The centre of a cell, for mouse clicks.
QPoint rescueCellCentre(QTableView *table, int row, int column)
{
    // visualRect counts from the viewport's corner, so the clicks must go to table->viewport() and
    // not to the table, whose header would shift them.
    return table->visualRect(table->model()->index(row, column)).center();
}

// The time written as 2026-12-14T11_30_05 in the file names below, in local time. A change here
// must be made in those names too.
const QDateTime RescueTime(QDate(2026, 12, 14), QTime(11, 30, 5));

// Qt Test runs the private slots in the order of their declaration: initTestCase once, then init
// and cleanup around each data row of each test. A slot whose name ends in _data is no test of its
// own but supplies the rows for the slot of the same name without that ending.
class TestRescuePoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The model.
    void datesAreReadFromTheFileName_data();
    void datesAreReadFromTheFileName();
    void listsTheFilesOfItsPrefixOldestFirst_data();
    void listsTheFilesOfItsPrefixOldestFirst();
    void cellsFollowTheEntry_data();
    void cellsFollowTheEntry();
    void headerNamesTheFirstTwoColumns();
    void deletingAFileRescans_data();
    void deletingAFileRescans();
    void restoreHandsThePathToTheHelper();

    // The dialog.
    void summaryLineCountsTheUnderstoodPoints_data();
    void summaryLineCountsTheUnderstoodPoints();
    void onlyUnderstoodRowsCanBeSelected_data();
    void onlyUnderstoodRowsCanBeSelected();
    void deletingTheSelectedRowDisablesRestore();
    void restoreAndCancelCloseTheDialog_data();
    void restoreAndCancelCloseTheDialog();
    void runMakesTheFolderAndShowsTheDialog();
    void runWithoutAFolderShowsNoDialog();
    void dialogFitsTheScreen_data();
    void dialogFitsTheScreen();

    // The designer's judge.
    void designerFilesAreJudgedBySummary_data();
    void designerFilesAreJudgedBySummary();
    void designerDialogListsAndRestores();

private:
    std::unique_ptr<RescuePointsModel> makeModel(const QString &prefix);
    void fill(const QList<ScriptedPoint> &points);

    // Owns the folder on disk. Each run gets a new one, so files of one data row cannot show up in
    // the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the rescue folder inside m_dir. It is only a path: the folder exists once a test or
    // the code under test makes it.
    QString m_rescue;
    // Shared by the helpers of one run, which write to it through a pointer.
    RescueHelperLog m_log;
    // Made once in initTestCase and lent to the designer's helpers as a raw pointer, so it must
    // outlive them.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

} // namespace

void TestRescuePoints::initTestCase()
{
    // Silences debug output only. Warnings and critical messages still get through, which the
    // tests that expect such a message rely on.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    useEmptyTestSettings(QStringLiteral("TestRescuePoints"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    initApplicationStyle(QString());
}

void TestRescuePoints::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // filePath joins the names and makes nothing. The tests for a missing folder, and the one
    // where run makes it, depend on this.
    m_rescue = m_dir->filePath(QStringLiteral("rescue"));
    // Without this the paths of the previous data row would still be in the log, and the
    // comparisons of whole lists would fail.
    m_log = RescueHelperLog();
}

void TestRescuePoints::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder with all files in it. The models and dialogs
    // that read from it were locals of the test and are gone by now.
    m_dir.reset();
}

std::unique_ptr<RescuePointsModel> TestRescuePoints::makeModel(const QString &prefix)
{
    // Model and helper get the same prefix: the model picks the files by it, the helper uses it to
    // find where the date starts in the name. The model takes over the helper, while the log stays
    // with the test.
    return std::make_unique<RescuePointsModel>(m_rescue, prefix,
                                               std::make_unique<ScriptedRescueHelper>(prefix, &m_log),
                                               QIcon(QStringLiteral(":/pxa_icons/remove_icon")));
}

void TestRescuePoints::fill(const QList<ScriptedPoint> &points)
{
    // mkpath also succeeds when the folder is there already, and an empty list still leaves an
    // empty folder behind. A failing QVERIFY in here leaves only this function; the calling test
    // goes on, though it is marked as failed.
    QVERIFY(QDir().mkpath(m_rescue));
    for (const ScriptedPoint &point : points)
        QVERIFY(writeScriptedPoint(m_rescue, point));
}

// ---------------------------------------------------------------------------
// The model

void TestRescuePoints::datesAreReadFromTheFileName_data()
{
    // An invalid QDateTime in the last column stands for a name from which no time can be read.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QDateTime>("date");
    QTest::newRow("scenario") << "orv" << "orv-2026-12-14T11_30_05" << RescueTime;
    QTest::newRow("designer") << "sd" << "sd-2026-12-14T11_30_05" << RescueTime;
    // The number after the time tells apart files made within the same second. It may have more
    // than one digit and does not change the date.
    QTest::newRow("second of one second") << "orv" << "orv-2026-12-14T11_30_05-2" << RescueTime;
    QTest::newRow("tenth of one second") << "orv" << "orv-2026-12-14T11_30_05-10" << RescueTime;
    // The hours 00 and 23 tell a 24-hour reading from a 12-hour one.
    QTest::newRow("midnight, 24-hour clock")
        << "sd" << "sd-2027-01-01T00_00_00" << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0));
    QTest::newRow("afternoon") << "sd" << "sd-2026-06-30T23_59_59" << QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59));
    // From here on each name fails in one respect: there is no time, the month does not exist, the
    // separators are wrong, the counter is no number, the seconds are missing, or nothing follows
    // the prefix.
    QTest::newRow("no time") << "orv" << "orv-backup" << QDateTime();
    QTest::newRow("month 13") << "orv" << "orv-2026-13-14T11_30_05" << QDateTime();
    QTest::newRow("colons") << "orv" << "orv-2026-12-14T11:30:05" << QDateTime();
    QTest::newRow("counter that is no number") << "orv" << "orv-2026-12-14T11_30_05-x" << QDateTime();
    QTest::newRow("time cut short") << "orv" << "orv-2026-12-14T11_30" << QDateTime();
    QTest::newRow("prefix alone") << "orv" << "orv" << QDateTime();
}

void TestRescuePoints::datesAreReadFromTheFileName()
{
    QFETCH(QString, prefix);
    QFETCH(QString, fileName);
    QFETCH(QDateTime, date);
    // No file has been written yet, so the date can only come from the name.
    const QDateTime read = RescuePointsModel::dateOfRescuePoint(QDir(m_rescue).filePath(fileName), prefix);
    // Validity is compared first, so that a name without a time passes on that alone and the
    // values are compared only where there is one.
    QCOMPARE(read.isValid(), date.isValid());
    if (date.isValid())
        QCOMPARE(read, date);

    // The date column shows the locale's short date and time, and nothing for no date.
    fill({{fileName, RescuePointsModel::Understood, QStringLiteral("Hall"), QString()}});
    const auto model = makeModel(prefix);
    // A bare "orv" has no dash after the prefix, so the model does not list it and there is no
    // date cell to look at.
    if (fileName == prefix) {
        QCOMPARE(model->rowCount(), 0);
        return;
    }
    QCOMPARE(model->rowCount(), 1);
    // The expected text is made with the same locale and format, so the test does not depend on
    // the language of the machine.
    QCOMPARE(model->index(0, 0).data().toString(),
             date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString());
}

void TestRescuePoints::listsTheFilesOfItsPrefixOldestFirst_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    // The expected names in the expected order, compared as a whole.
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("no rescue folder") << "orv" << false << QStringList() << QStringList() << QStringList();
    QTest::newRow("empty rescue folder") << "orv" << true << QStringList() << QStringList() << QStringList();
    // The time has a fixed width with the year first, so sorting by name also sorts by time:
    // 2025-01-02 comes before 09_59_59 of 2026-12-14, and that before 11_30_05 of the same day.
    QTest::newRow("made out of order")
        << "orv" << true
        << QStringList{"orv-2026-12-14T11_30_05", "orv-2025-01-02T08_00_00", "orv-2026-12-14T09_59_59"}
        << QStringList()
        << QStringList{"orv-2025-01-02T08_00_00", "orv-2026-12-14T09_59_59", "orv-2026-12-14T11_30_05"};
    // The plain name is the beginning of the one with "-2", so it sorts first, and "05-2" comes
    // before "06" because 5 is less than 6.
    QTest::newRow("two of one second")
        << "sd" << true << QStringList{"sd-2026-12-14T11_30_05-2", "sd-2026-12-14T11_30_06", "sd-2026-12-14T11_30_05"}
        << QStringList()
        << QStringList{"sd-2026-12-14T11_30_05", "sd-2026-12-14T11_30_05-2", "sd-2026-12-14T11_30_06"};
    QTest::newRow("the other module's files")
        << "orv" << true << QStringList{"sd-2026-12-14T11_30_05", "orv-2026-12-14T11_30_05"} << QStringList()
        << QStringList{"orv-2026-12-14T11_30_05"};
    QTest::newRow("the designer's among scenario files")
        << "sd" << true << QStringList{"sd-2026-12-14T11_30_05", "orv-2026-12-14T11_30_05"} << QStringList()
        << QStringList{"sd-2026-12-14T11_30_05"};
    // A match needs the exact prefix, in its own case, with a dash right after it. Only the last
    // of these five names has both.
    QTest::newRow("prefix without dash, other case, no dash at all")
        << "orv" << true
        << QStringList{"orvx-2026-12-14T11_30_05", "ORV-2026-12-14T11_30_05", "orv", "orv2026",
                       "orv-2026-12-14T11_30_05"}
        << QStringList() << QStringList{"orv-2026-12-14T11_30_05"};
    // The folder's name is a good one and a second older than the file's, so it would be listed
    // first if folders counted.
    QTest::newRow("folders are no rescue points")
        << "orv" << true << QStringList{"orv-2026-12-14T11_30_05"} << QStringList{"orv-2026-12-14T11_30_04"}
        << QStringList{"orv-2026-12-14T11_30_05"};
    // Digits sort before letters, which puts the name without a time last.
    QTest::newRow("names without time are listed")
        << "orv" << true << QStringList{"orv-backup", "orv-2026-12-14T11_30_05"} << QStringList()
        << QStringList{"orv-2026-12-14T11_30_05", "orv-backup"};
}

void TestRescuePoints::listsTheFilesOfItsPrefixOldestFirst()
{
    QFETCH(QString, prefix);
    QFETCH(bool, makeFolder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, listed);
    if (makeFolder)
        QVERIFY(QDir().mkpath(m_rescue));
    // The file name also serves as the entry's name, so the name column can be checked against the
    // same list further down.
    for (const QString &name : files)
        QVERIFY(writeScriptedPoint(m_rescue, {name, RescuePointsModel::Understood, name, QString()}));
    for (const QString &name : folders)
        QVERIFY(QDir(m_rescue).mkpath(name));

    const auto model = makeModel(prefix);
    // Checks the model's indexes and signals for as long as it lives, the reset by the rescan
    // below included, and reports each breach as a test failure.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList names;
    for (const RescuePointsModel::Entry &entry : model->entries())
        names << entry.fileName;
    QCOMPARE(names, listed);
    QCOMPARE(model->rowCount(), listed.size());
    QCOMPARE(model->columnCount(), 3);
    // Each listed file was judged once, by its full path.
    QStringList paths;
    for (const QString &name : listed)
        paths << QDir(m_rescue).filePath(name);
    // This compares count and order together, and shows that files of another prefix and folders
    // are not even opened for judging.
    QCOMPARE(m_log.inspected, paths);
    for (int row = 0; row < listed.size(); ++row)
        QCOMPARE(model->index(row, 1).data().toString(), listed.at(row));

    // A new file shows only after a rescan, which is one reset.
    QVERIFY(QDir().mkpath(m_rescue));
    // In the row without a rescue folder, the folder is made only now. The model must then find
    // files in a folder that did not exist when the model was made.
    QVERIFY(writeScriptedPoint(m_rescue, {prefix + "-2030-01-01T00_00_00", 0, "Newest", QString()}));
    QCOMPARE(model->rowCount(), listed.size());
    // Made after the first scan, so it counts only what the rescan sends.
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    model->rescan();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model->rowCount(), listed.size() + 1);
    // Searches all entries, because the new file need not be the last one: "orv-backup" sorts
    // after "orv-2030-01-01T00_00_00".
    QVERIFY(std::any_of(model->entries().cbegin(), model->entries().cend(),
                        [](const RescuePointsModel::Entry &entry) { return entry.name == QLatin1String("Newest"); }));
}

void TestRescuePoints::cellsFollowTheEntry_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("selectable");
    // Only an understood point can be selected. The other three states give the reason in the tool
    // tip, so theirs is never empty.
    QTest::newRow("understood") << int(RescuePointsModel::Understood) << QString() << true;
    QTest::newRow("newer version") << int(RescuePointsModel::NewerVersion)
                                   << "Rescue point seems to stem from a newer application version" << false;
    QTest::newRow("unreadable") << int(RescuePointsModel::Unreadable) << "Unreadable" << false;
    QTest::newRow("missing dependencies") << int(RescuePointsModel::MissingDependencies) << "Missing Dependencies"
                                          << false;
}

void TestRescuePoints::cellsFollowTheEntry()
{
    QFETCH(int, state);
    QFETCH(QString, toolTip);
    QFETCH(bool, selectable);
    // The summary is ready-made HTML that the model must pass on unchanged, while the name below
    // holds raw markup that must be neither escaped nor interpreted.
    const QString summary = QStringLiteral("<h3>Hall &amp; Stage</h3>2&nbsp;Speaker&nbsp;Systems");
    fill({{"orv-2026-12-14T11_30_05", state, "Hall <b>& Stage</b>", summary}});
    const auto model = makeModel(QStringLiteral("orv"));
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex date = model->index(0, 0);
    const QModelIndex name = model->index(0, 1);
    const QModelIndex remove = model->index(0, 2);

    QCOMPARE(date.data().toString(), QLocale().toString(RescueTime, QLocale::ShortFormat));
    // The name is shown as plain text, as the file has it.
    QCOMPARE(name.data().toString(), QStringLiteral("Hall <b>& Stage</b>"));
    // The summary is there under Qt::UserRole in every column, so it can be read from whichever
    // cell of the row is at hand.
    for (const QModelIndex &index : {date, name, remove})
        QCOMPARE(index.data(Qt::UserRole).toString(), summary);
    for (const QModelIndex &index : {date, name}) {
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), toolTip);
        // Without any flags the cell is not even enabled, so a view can select it neither by mouse
        // nor by keyboard.
        QCOMPARE(index.flags(), selectable ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
        QVERIFY(!index.data(Qt::DecorationRole).isValid());
        QVERIFY(!index.data(512).isValid());
        QVERIFY(!index.data(Qt::SizeHintRole).isValid());
    }
    // The delete button is always there, whatever the state.
    QCOMPARE(remove.flags(), Qt::ItemIsEnabled);
    QVERIFY(!remove.data(Qt::DisplayRole).isValid());
    // The date and name cells give nothing under this role, so the text is what sets the delete
    // cell apart.
    QCOMPARE(remove.data(512).toString(), QStringLiteral("button"));
    QVERIFY(!remove.data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(remove.data(Qt::SizeHintRole).toSize(), PxaGui::itemSizeHintForChars(5));
    QCOMPARE(remove.data(Qt::ToolTipRole).toString(), QStringLiteral("Delete this rescue point"));
    // The row counts towards the total in every state, but towards this number only when it is
    // understood.
    QCOMPARE(model->understoodCount(), selectable ? 1 : 0);
    // Nothing outside the table.
    QVERIFY(!model->index(1, 0).isValid());
    QVERIFY(!model->index(0, 3).isValid());
}

void TestRescuePoints::headerNamesTheFirstTwoColumns()
{
    // No folder was made here: the header has to be right for an empty list too.
    const auto model = makeModel(QStringLiteral("orv"));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // The text is valid but empty. The base class would give the section's number instead, here a
    // 3 above the delete buttons.
    QVERIFY(model->headerData(2, Qt::Horizontal).isValid());
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString());
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QVERIFY(!model->headerData(3, Qt::Horizontal).isValid());
}

void TestRescuePoints::deletingAFileRescans_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("goneBefore");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("left");
    const QStringList all{"orv-2026-12-14T11_30_05", "orv-2026-12-14T11_30_06", "orv-2026-12-14T11_30_07"};
    const QStringList withoutMiddle{all.at(0), all.at(2)};
    // Deleting is done through setData: column 2 with the edit role is the request. The following
    // three rows change the column or the role, and then nothing may be deleted.
    QTest::newRow("delete button") << 2 << int(Qt::EditRole) << false << true << withoutMiddle;
    QTest::newRow("date column") << 0 << int(Qt::EditRole) << false << false << all;
    QTest::newRow("name column") << 1 << int(Qt::EditRole) << false << false << all;
    QTest::newRow("other role") << 2 << int(Qt::DisplayRole) << false << false << all;
    // Another program removed the file after the list was made: no file was
    // deleted, and the list no longer shows it.
    QTest::newRow("file already gone") << 2 << int(Qt::EditRole) << true << false << withoutMiddle;
}

void TestRescuePoints::deletingAFileRescans()
{
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(bool, goneBefore);
    QFETCH(bool, answer);
    QFETCH(QStringList, left);
    // The middle point has a state other than 0, so this also shows that a point which is not
    // understood can be deleted.
    fill({{"orv-2026-12-14T11_30_05", 0, "A", QString()},
          {"orv-2026-12-14T11_30_06", 2, "B", QString()},
          {"orv-2026-12-14T11_30_07", 0, "C", QString()}});
    const auto model = makeModel(QStringLiteral("orv"));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The path is taken from the model, which still lists the file after it has gone.
    if (goneBefore)
        QVERIFY(QFile::remove(model->pathAt(1)));
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    // The value is empty because column and role alone make the request. The result tells whether
    // a file was deleted, not whether the list changed.
    QCOMPARE(model->setData(model->index(1, column), QVariant(), role), answer);
    QCOMPARE(QDir(m_rescue).entryList(QDir::Files, QDir::Name), left);
    QStringList listed;
    for (const RescuePointsModel::Entry &entry : model->entries())
        listed << entry.fileName;
    QCOMPARE(listed, left);
    // The list is read again after a deletion and also when the file turned out to be gone: the
    // answer true gives 1, goneBefore gives 1, and the three refused requests give 0.
    QCOMPARE(resets.count(), answer || goneBefore ? 1 : 0);
}

void TestRescuePoints::restoreHandsThePathToTheHelper()
{
    fill({{"orv-2026-12-14T11_30_05", 0, "A", QString()}, {"orv-2026-12-14T11_30_06", 0, "B", QString()}});
    const auto model = makeModel(QStringLiteral("orv"));
    // With two entries only rows 0 and 1 exist. The calls with 2 and -1 must be ignored, so the
    // log ends up with a single path.
    model->restoreAt(1);
    model->restoreAt(2);
    model->restoreAt(-1);
    QCOMPARE(m_log.restored, QStringList{QDir(m_rescue).filePath("orv-2026-12-14T11_30_06")});
    // Restoring keeps the rescue point.
    QVERIFY(QFileInfo::exists(m_log.restored.first()));
}

// ---------------------------------------------------------------------------
// The dialog

void TestRescuePoints::summaryLineCountsTheUnderstoodPoints_data()
{
    // Each number is the state of one file, so the length of the list is the total.
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QString>("text");
    const int ok = RescuePointsModel::Understood;
    const int newer = RescuePointsModel::NewerVersion;
    const int unreadable = RescuePointsModel::Unreadable;
    const int missing = RescuePointsModel::MissingDependencies;
    // The wording changes with both numbers: a total of one has its own sentences, and larger
    // totals tell apart all, one, several and none. Four points with two understood give "Found 4
    // rescue points, 2 of which are understood by this version."
    QTest::newRow("none") << QList<int>() << "No rescue points found.";
    QTest::newRow("one understood") << QList<int>{ok} << "Found one rescue point which is understood by this version.";
    QTest::newRow("one not understood")
        << QList<int>{missing} << "Found one rescue point which is not understood by this version.";
    QTest::newRow("all of two") << QList<int>{ok, ok}
                                << "Found 2 rescue points, all of which are understood by this version.";
    QTest::newRow("one of three") << QList<int>{newer, ok, unreadable}
                                  << "Found 3 rescue points, one of which is understood by this version.";
    QTest::newRow("two of four") << QList<int>{ok, missing, ok, unreadable}
                                 << "Found 4 rescue points, 2 of which are understood by this version.";
    QTest::newRow("none of two") << QList<int>{newer, unreadable}
                                 << "Found 2 rescue points, none of which are understood by this version.";
}

void TestRescuePoints::summaryLineCountsTheUnderstoodPoints()
{
    QFETCH(QList<int>, states);
    QFETCH(QString, text);
    QList<ScriptedPoint> points;
    // The index is padded to two digits and used as the seconds, so 3 becomes "11_30_03". The
    // names are then all different and sort in the order of the states.
    for (int i = 0; i < states.size(); ++i)
        points.append({QStringLiteral("sd-2026-12-14T11_30_%1").arg(i, 2, 10, QLatin1Char('0')), states.at(i),
                       QStringLiteral("Project %1").arg(i), QString()});
    fill(points);
    const auto model = makeModel(QStringLiteral("sd"));
    // The dialog gets a plain pointer and does not own the model. The model is declared first so
    // that it is destroyed after the dialog.
    RestoreRescuePointDialog dialog(model.get());
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("summaryLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // The static function must give the same text without a dialog. Counting the zeros works
    // because 0 is the value of Understood.
    QCOMPARE(RestoreRescuePointDialog::summaryText(states.size(), states.count(0)), text);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Restore/Manage Rescue Points..."));
    auto *restore = dialog.findChild<QPushButton *>(QStringLiteral("restoreButton"));
    QVERIFY(restore);
    QCOMPARE(restore->text(), QStringLiteral("Restore Selected Rescue Point"));
    // Nothing is selected when the dialog is made, so there is nothing to restore yet, even if
    // every point is understood.
    QVERIFY(!restore->isEnabled());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    settleForScreenshot(&dialog);
    // Both numbers are in the file name, so that no data row overwrites the picture of another:
    // two of four gives "rescuedialog_sd_4_points_2_understood".
    SAVE_SCREENSHOT(&dialog, QStringLiteral("rescuedialog_sd_%1_points_%2_understood")
                                 .arg(states.size())
                                 .arg(states.count(0)));
}

void TestRescuePoints::onlyUnderstoodRowsCanBeSelected_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("scenario tool") << "orv";
    QTest::newRow("designer") << "sd";
}

// The user clicks an understood row, then a row this version does not
// understand: only the first selects, and the details show its summary with
// the names as the file has them.
void TestRescuePoints::onlyUnderstoodRowsCanBeSelected()
{
    QFETCH(QString, prefix);
    // The first summary has the name escaped, as HTML needs it, while the name field has it raw.
    // The texts of the other two rows must never reach the details.
    fill({{prefix + "-2026-12-14T11_30_05", RescuePointsModel::Understood, "Hall <b>&",
           "<h3>Hall &lt;b&gt;&amp;</h3>(Empty)"},
          {prefix + "-2026-12-14T11_30_06", RescuePointsModel::NewerVersion, "Arena", "<h3>Arena</h3>(Empty)"},
          {prefix + "-2026-12-14T11_30_07", RescuePointsModel::Unreadable, "?", "-"}});
    const auto model = makeModel(prefix);
    RestoreRescuePointDialog dialog(model.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *table = dialog.findChild<RowWiseHoverTableView *>(QStringLiteral("overviewTable"));
    auto *details = dialog.findChild<QTextBrowser *>(QStringLiteral("detailsView"));
    auto *restore = dialog.findChild<QPushButton *>(QStringLiteral("restoreButton"));
    QVERIFY(table && details && restore);
    QCOMPARE(dialog.size(), QSize(505, 350));
    QCOMPARE(table->property("hasHeader").toBool(), true);
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("summaryLabel"))->text(),
             QStringLiteral("Found 3 rescue points, one of which is understood by this version."));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rescueCellCentre(table, 0, 1));
    // selectedRows counts only rows selected in every column, so one click on the name cell has to
    // select the whole row.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 0);
    QVERIFY(restore->isEnabled());
    // As plain text the heading and the words after it stand on two lines, and the escaped
    // characters are back to "<b>&" as the file has them.
    QCOMPARE(details->toPlainText(), QStringLiteral("Hall <b>&\n(Empty)"));
    settleForScreenshot(&dialog);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("rescuedialog_%1_understood_selected").arg(prefix));

    for (int row : {1, 2}) {
        // Column 2 is left out on purpose: it holds the delete button, and a click there would
        // remove the file and shift the rows.
        for (int column : {0, 1}) {
            // Removes what the first click selected, so that a row found selected afterwards can
            // only come from the click that follows.
            table->clearSelection();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rescueCellCentre(table, row, column));
            QVERIFY2(table->selectionModel()->selectedRows().isEmpty(), qPrintable(QString::number(row)));
            QVERIFY(!restore->isEnabled());
            QCOMPARE(details->toPlainText(), QString());
        }
    }
    // The keyboard cannot select them either.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rescueCellCentre(table, 0, 0));
    // From row 0 the key would move to row 1, which cannot be selected. Either row 0 stays
    // selected or nothing is; both are accepted as long as the restore button agrees.
    QTest::keyClick(table, Qt::Key_Down);
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    QVERIFY(rows.isEmpty() || (rows.size() == 1 && rows.first().row() == 0));
    QCOMPARE(restore->isEnabled(), !rows.isEmpty());
    QVERIFY(m_log.restored.isEmpty());
}

void TestRescuePoints::deletingTheSelectedRowDisablesRestore()
{
    fill({{"orv-2026-12-14T11_30_05", RescuePointsModel::Understood, "Hall", "<h3>Hall</h3>"},
          {"orv-2026-12-14T11_30_06", RescuePointsModel::Understood, "Arena", "<h3>Arena</h3>"}});
    const auto model = makeModel(QStringLiteral("orv"));
    RestoreRescuePointDialog dialog(model.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *table = dialog.findChild<RowWiseHoverTableView *>(QStringLiteral("overviewTable"));
    auto *details = dialog.findChild<QTextBrowser *>(QStringLiteral("detailsView"));
    auto *restore = dialog.findChild<QPushButton *>(QStringLiteral("restoreButton"));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("summaryLabel"));
    // Selects the second row by its name cell, so that the deletion below hits a row whose details
    // are on display.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rescueCellCentre(table, 1, 1));
    QVERIFY(restore->isEnabled());
    QCOMPARE(details->toPlainText(), QStringLiteral("Arena"));

    // The delete button of the selected row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rescueCellCentre(table, 1, 2));
    // One click removes the file at once, without a question in between; a modal question would
    // block the test here.
    QCOMPARE(QDir(m_rescue).entryList(QDir::Files), QStringList{"orv-2026-12-14T11_30_05"});
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(label->text(), QStringLiteral("Found one rescue point which is understood by this version."));
    // The selection goes with the deleted row and must not pass to the one that is left, or the
    // button would restore a point the user never chose.
    QVERIFY(!restore->isEnabled());
    QCOMPARE(details->toPlainText(), QString());
    settleForScreenshot(&dialog);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("rescuedialog_orv_after_deletion"));

    // The last one: the list is empty.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rescueCellCentre(table, 0, 2));
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(label->text(), QStringLiteral("No rescue points found."));
    QVERIFY(!restore->isEnabled());
    QVERIFY(m_log.restored.isEmpty());
    // Rejected is also the result of a dialog that was never closed, so only the next line shows
    // that it stays open with an empty list.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.isVisible());
}

void TestRescuePoints::restoreAndCancelCloseTheDialog_data()
{
    // The object name by which the test finds the button, not its label.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("restored");
    QTest::newRow("restore") << "restoreButton" << int(QDialog::Accepted) << true;
    QTest::newRow("cancel") << "cancelButton" << int(QDialog::Rejected) << false;
}

void TestRescuePoints::restoreAndCancelCloseTheDialog()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(bool, restored);
    fill({{"sd-2026-12-14T11_30_05", RescuePointsModel::Understood, "Hall", "<h3>Hall</h3>"},
          {"sd-2026-12-14T11_30_06", RescuePointsModel::Understood, "Arena", "<h3>Arena</h3>"}});
    const auto model = makeModel(QStringLiteral("sd"));
    RestoreRescuePointDialog dialog(model.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *table = dialog.findChild<RowWiseHoverTableView *>(QStringLiteral("overviewTable"));
    // A row is selected before either button is used. Cancel is thus tried while a restore would
    // be possible, and choosing the second row shows that the path follows the selection.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rescueCellCentre(table, 1, 0));
    // Must be made before the click, since the signal is sent while the click is handled.
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
    const QString path = QDir(m_rescue).filePath(QStringLiteral("sd-2026-12-14T11_30_06"));
    QCOMPARE(m_log.restored, restored ? QStringList{path} : QStringList());
    // Neither button may use up the rescue point: the file is still there after a restore as well
    // as after a cancel.
    QVERIFY(QFileInfo::exists(path));
}

void TestRescuePoints::runMakesTheFolderAndShowsTheDialog()
{
    QWidget window;
    window.show();
    // Makes sure the folder is missing at the start; otherwise the check at the end would not show
    // that run made it.
    QVERIFY(!QFileInfo::exists(m_rescue));
    QString seenLabel;
    QWidget *seenParent = nullptr;
    // run returns only after its dialog has closed, so the look inside has to be planned
    // beforehand. The timer fires as soon as the dialog's event loop runs. Parent and label are
    // copied to locals for the comparisons after run.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<RestoreRescuePointDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seenParent = dialog->parentWidget();
        seenLabel = dialog->findChild<QLabel *>(QStringLiteral("summaryLabel"))->text();
        SAVE_SCREENSHOT(dialog, QStringLiteral("rescuedialog_orv_empty"));
        // This click ends the modal loop; without it run would not return and the test would hang.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    const int result = RestoreRescuePointDialog::run(&window, m_rescue, QStringLiteral("orv"),
                                                     std::make_unique<ScriptedRescueHelper>("orv", &m_log), QIcon());
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(QFileInfo(m_rescue).isDir());
    QCOMPARE(seenParent, &window);
    QCOMPARE(seenLabel, QStringLiteral("No rescue points found."));
}

void TestRescuePoints::runWithoutAFolderShowsNoDialog()
{
    // A file where the folder should be: it cannot be made.
    QVERIFY(writeRescueFile(m_rescue, QByteArray("in the way")));
    QWidget window;
    bool dialogShown = false;
    // Set up in case a dialog does appear: it is then closed so that run can return, and the flag
    // makes the test fail.
    QTimer::singleShot(0, this, [&] {
        if (auto *dialog = QApplication::activeModalWidget()) {
            dialogShown = true;
            dialog->close();
        }
    });
    // Must come before the call that logs. The text has to match completely, and the test fails if
    // the message does not arrive.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Failed to create AppData sub dir ") + m_rescue));
    // The value -1 differs from both results of a dialog, 0 for Rejected and 1 for Accepted, so a
    // caller can tell a failure from a cancel.
    QCOMPARE(RestoreRescuePointDialog::run(&window, m_rescue, QStringLiteral("orv"),
                                           std::make_unique<ScriptedRescueHelper>("orv", &m_log), QIcon()),
             -1);
    // No event loop has run so far, so the timer is still waiting. It has to fire here, while the
    // flag it refers to exists, or the next check would prove nothing.
    QCoreApplication::processEvents();
    QVERIFY(!dialogShown);
    // Without a folder the helper must not be asked about any file.
    QVERIFY(m_log.inspected.isEmpty());
}

// ---------------------------------------------------------------------------
// The designer's judge

void TestRescuePoints::designerFilesAreJudgedBySummary_data()
{
    // The version written into the project file. The value -100 belongs to this table alone and
    // means that plain text is written instead of a database.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("modelName");
    QTest::addColumn<int>("state");
    // Where this is empty, only the agreement with the summary read by DbManager is checked, not
    // the exact text.
    QTest::addColumn<QString>("html");
    const QString model = QStringLiteral("<strong>DDD or Model Name</strong>: %1<br/>"
                                         "<strong>Full Model Id</strong>: %2<br/>"
                                         "<strong>File Version</strong>: %3<br/>"
                                         "<strong>Status</strong>: %4<br/>"
                                         "<strong>Content</strong>: %5 preset(s)<br/>");
    QTest::newRow("current version")
        << 8 << QString() << int(RescuePointsModel::Understood)
        << model.arg("Fixture Model", "0x04:008d:0007", "8", "Okay", "2");
    // The name has to be escaped in the HTML but stay raw in the entry's name; the test compares
    // the two separately.
    QTest::newRow("name with markup")
        << 8 << "<i>Hall & Co</i>" << int(RescuePointsModel::Understood)
        << model.arg("&lt;i&gt;Hall &amp; Co&lt;/i&gt;", "0x04:008d:0007", "8", "Okay", "2");
    QTest::newRow("newer version") << 9 << QString() << int(RescuePointsModel::NewerVersion) << QString();
    QTest::newRow("old or demo version") << -1 << QString() << int(RescuePointsModel::Unreadable) << QString();
    // A file that is no database still gets a complete summary, with "?" as the name and "Not
    // readable" as the status.
    QTest::newRow("not a database") << -100 << QString() << int(RescuePointsModel::Unreadable)
                                 << model.arg("?", "0xff:0000:ffff", "-2", "Not readable", "0");
}

void TestRescuePoints::designerFilesAreJudgedBySummary()
{
    QFETCH(int, version);
    QFETCH(QString, modelName);
    QFETCH(int, state);
    QFETCH(QString, html);
    QVERIFY(QDir().mkpath(m_rescue));
    const QString path = QDir(m_rescue).filePath(QStringLiteral("sd-2026-12-14T11_30_05"));
    if (version == -100) {
        QVERIFY(writeRescueFile(path, QByteArray("not a database at all, not even a header")));
    } else {
        QString error;
        QVERIFY2(ProjectFiles::makeProjectFile(path, version, &error), qPrintable(error));
    }
    if (!modelName.isEmpty()) {
        {
            // The connection has a name of its own and leaves the default one alone. The inner
            // block matters: database and query must be destroyed before removeDatabase, or Qt
            // warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rename_fixture"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.prepare(QStringLiteral("UPDATE project_settings SET model_name = ?;")));
            // The name is bound as a value, so quotes or markup in it cannot break the statement.
            query.addBindValue(modelName);
            QVERIFY(query.exec());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rename_fixture"));
    }
    // Read after the renaming above and before the judging, so that a difference at the end can
    // only come from the helper or from reading the summary.
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // Made without a function for restoring, which judging does not need.
    DesignerRescueHelper helper(m_registry.get());
    const RescuePointsModel::Helper::Inspection inspection = helper.inspect(path);
    // Read a second time, past the helper, to show that the helper passes on what DbManager
    // reports. The expected HTML from the table then fixes the text itself.
    const Pxl::ProjectSummary summary = Pxl::DbManager::readProjectSummary(m_registry.get(), path);
    QCOMPARE(inspection.date, RescueTime);
    QCOMPARE(inspection.state, state);
    QCOMPARE(inspection.name, summary.modelName);
    QCOMPARE(inspection.summary, DesignerRescueHelper::projectInfoHtml(summary));
    if (!html.isEmpty())
        QCOMPARE(inspection.summary, html);
    if (!modelName.isEmpty())
        QCOMPARE(inspection.name, modelName);
    // Judging never writes the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestRescuePoints::designerDialogListsAndRestores()
{
    QVERIFY(QDir().mkpath(m_rescue));
    QString error;
    // Four files follow: one of the current version, one newer, one that is no database, and one
    // with the other prefix. The last is not listed, which leaves three points with one
    // understood.
    const QString good = QDir(m_rescue).filePath(QStringLiteral("sd-2026-12-14T11_30_05"));
    QVERIFY2(ProjectFiles::makeProjectFile(good, 8, &error), qPrintable(error));
    QVERIFY2(ProjectFiles::makeProjectFile(QDir(m_rescue).filePath("sd-2026-12-14T11_30_06"), 9, &error),
             qPrintable(error));
    QVERIFY(writeRescueFile(QDir(m_rescue).filePath("sd-2026-12-14T11_30_07"), QByteArray("garbage")));
    QVERIFY(writeRescueFile(QDir(m_rescue).filePath("orv-2026-12-14T11_30_08"), QByteArray("scenario")));

    // The function given to the helper adds to this list by reference, so the list is declared
    // before the model that owns the helper.
    QStringList restored;
    RescuePointsModel model(m_rescue, QStringLiteral("sd"),
                            std::make_unique<DesignerRescueHelper>(
                                m_registry.get(), [&restored](const QString &path) { restored << path; }),
                            QIcon(QStringLiteral(":/pxa_icons/remove_icon")));
    RestoreRescuePointDialog dialog(&model);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("summaryLabel"))->text(),
             QStringLiteral("Found 3 rescue points, one of which is understood by this version."));
    // Rows follow the file names: row 1 is the file of version 9, row 2 the one with garbage in
    // it.
    QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Rescue point seems to stem from a newer application version"));
    QCOMPARE(model.index(2, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Unreadable"));
    auto *table = dialog.findChild<RowWiseHoverTableView *>(QStringLiteral("overviewTable"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rescueCellCentre(table, 0, 1));
    QVERIFY(dialog.findChild<QTextBrowser *>(QStringLiteral("detailsView"))
                ->toPlainText()
                .startsWith(QStringLiteral("DDD or Model Name: Fixture Model")));
    settleForScreenshot(&dialog);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("rescuedialog_sd_designer_files"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("restoreButton")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(restored, QStringList{good});

    // Without the designer's restorer nothing happens, and that is logged.
    DesignerRescueHelper alone(m_registry.get());
    // The expected warning ends with the path of the point, and the test fails if it does not
    // come. A helper without a restoring function thus has to say so and return.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("No designer to restore the rescue point ") + good));
    alone.restore(good);
}

void TestRescuePoints::dialogFitsTheScreen_data()
{
    HalcyraTest::addWindowScreenRows({"rescue points"});
}

// The dialog, over a scenario tool's rescue points, fits a laptop screen of
// 1366 x 768 at 125 % with its buttons on the screen (and a full HD screen).
void TestRescuePoints::dialogFitsTheScreen()
{
    const HalcyraTest::ScreenFitRow row;
    // Two understood points out of three bring up one of the longer sentences in the summary line,
    // "Found 3 rescue points, 2 of which are understood by this version."
    fill({{"orv-2026-12-14T11_30_05", RescuePointsModel::Understood, "Hall", "<h3>Hall</h3>"},
          {"orv-2026-12-14T11_30_06", RescuePointsModel::Understood, "Arena", "<h3>Arena</h3>"},
          {"orv-2026-12-14T11_30_07", RescuePointsModel::Unreadable, "?", "-"}});
    const auto model = makeModel(QStringLiteral("orv"));
    RestoreRescuePointDialog dialog(model.get());
    HalcyraTest::ScreenFitRow::show(&dialog, HalcyraTest::ProgramStyle::Application);
    row.verifyOnScreen(&dialog, QStringLiteral("restorerescuepointdialog"), HalcyraTest::Texts::LabelsAndTableTitles);
}

// The test class is defined in this source file, so the code that moc makes for it has to be
// included here, after the class.
HALCYRA_WIDGET_TEST_MAIN(TestRescuePoints)
#include "tst_rescuepoints.moc"
