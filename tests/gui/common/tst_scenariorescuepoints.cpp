/*
 * Tests how rescue points are judged, listed and restored, using scenario files built in a
 * temporary folder. A fresh working scenario is opened before each test, and ScenarioRescueHelper
 * is given a pointer to it, both to inspect rescue files and to load one into it. The first two
 * tests call the helper directly; the dialog test goes through RescuePointsModel, which owns its
 * helper, and clicks as a user would. The last test makes restoring fail and checks that the
 * scenario and the settings stay as they were. QSettings is shared by the tests and therefore
 * cleared before each one.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

#include "common/rescue/rescuepointsmodel.h"
#include "common/rescue/restorerescuepointdialog.h"
#include "common/rescue/scenariorescuehelper.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/rowwisehovertableview.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariorow.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Pxl::FileState;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers check
// existence or emptiness themselves where it matters.
QByteArray scenarioRescueBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. Success needs the full length and a flush, because write() may
// report bytes that are still in the buffer.
bool writeScenarioRescueFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Connection names are global to the process, so this also finds a connection that some helper or
// model forgot to close. The tests compare the list with an empty one after their read-only opens.
QStringList scenarioReadOnlyConnections()
{
    QStringList names;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("readonly_scenario_")))
            names << name;
    }
    return names;
}

// The centre of a cell, for mouse clicks.
QPoint scenarioCellCentre(QTableView *table, int row, int column)
{
    // visualRect() answers in viewport coordinates, so the clicks must be sent to
    // table->viewport() and not to the table itself.
    return table->visualRect(table->model()->index(row, column)).center();
}

} // namespace

// QtTest runs init() and cleanup() around each data row, not just around each test function, so a
// row cannot see the files or the working scenario of the row before it.
class TestScenarioRescuePoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checkResultsMapToRescueStates_data();
    void checkResultsMapToRescueStates();
    void filesAreJudgedReadOnly_data();
    void filesAreJudgedReadOnly();
    void dialogListsJudgesAndRestores();
    void failedRestoreIsShown_data();
    void failedRestoreIsShown();

private:
    // A scenario file of the version with the edits at the rescue point's name.
    QString makePoint(const QString &name, int version, const QStringList &edits = {});

    // The members are declared in order of dependence. Destruction runs backwards, so the working
    // scenario goes before its configuration, the configuration before the registry it points to,
    // and the folder last.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_rescue;
    // Built once for the whole run and lent as a raw pointer to the configuration of each test, so
    // it has to outlive them.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    Pxl::ScenarioDbManager::Handle m_working;
};

void TestScenarioRescuePoints::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Has to come before the first use of QSettings here, as init() clears whatever store
    // QSettings() refers to by then.
    useEmptyTestSettings(QStringLiteral("TestScenarioRescuePoints"));
    Pxl::registerMetaTypes();
    // The leading colon names a folder in Qt's compiled-in resources, not one on disk.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    initApplicationStyle(QString());
}

void TestScenarioRescuePoints::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rescue = m_dir->filePath(QStringLiteral("rescue"));
    QVERIFY(QDir().mkpath(m_rescue));
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), m_dir->path(),
                                                                   QCoreApplication::applicationDirPath());
    // The working scenario lies beside the rescue folder, not in it, so it cannot turn up among
    // the rescue points.
    m_working = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, m_dir->filePath("scenario"));
    QVERIFY(m_working);
    // Stops a test early if its starting point is already unsound; later comparisons would
    // otherwise blame the rescue code.
    QCOMPARE(m_working->checkScenario(), FileState::Ok);
    // Removes the project name and the dirty flag that an earlier test or row may have stored.
    QSettings().clear();
}

void TestScenarioRescuePoints::cleanup()
{
    // The order matters: the database is let go first, then the configuration it was opened with,
    // and last the folder, whose destructor deletes the files.
    m_working.reset();
    m_configuration.reset();
    m_dir.reset();
}

// Returns the path even when the file could not be made and then just logs a warning, so a caller
// that depends on the file has to check that it exists. Needs init() to have set m_rescue.
QString TestScenarioRescuePoints::makePoint(const QString &name, int version, const QStringList &edits)
{
    const QString path = QDir(m_rescue).filePath(name);
    QString error;
    if (!ScenarioFiles::makeScenarioFile(path, version, edits, &error))
        qWarning().noquote() << "Cannot make" << path << ":" << error;
    return path;
}

void TestScenarioRescuePoints::checkResultsMapToRescueStates_data()
{
    // State and summary are separate columns because one does not follow from the other: Legacy
    // and NotOpen are both unreadable, yet Legacy has a summary and NotOpen has none.
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("summary");
    const int understood = RescuePointsModel::Understood;
    const int unreadable = RescuePointsModel::Unreadable;
    const int missing = RescuePointsModel::MissingDependencies;
    QTest::newRow("Ok") << int(FileState::Ok) << understood << true;
    // Broken presets do not take a file out of the understood group; it gets the same state as Ok.
    QTest::newRow("BrokenPresets") << int(FileState::BrokenPresets) << understood << true;
    // This row and the next are the two results for which no summary may be asked.
    QTest::newRow("Inconsistent") << int(FileState::Inconsistent) << unreadable << false;
    QTest::newRow("NotOpen") << int(FileState::NotOpen) << unreadable << false;
    QTest::newRow("MissingDefinitions") << int(FileState::MissingDefinitions) << missing << true;
    QTest::newRow("IncompatibleDefinitions") << int(FileState::IncompatibleDefinitions) << missing << true;
    QTest::newRow("TooNew") << int(FileState::TooNew) << int(RescuePointsModel::NewerVersion) << true;
    QTest::newRow("Legacy") << int(FileState::Legacy) << unreadable << true;
    QTest::newRow("Unreadable") << int(FileState::Unreadable) << unreadable << true;
    QTest::newRow("RoutingIncomplete") << int(FileState::RoutingIncomplete) << unreadable << true;
    QTest::newRow("VirtualMatrixInvalid") << int(FileState::VirtualMatrixInvalid) << unreadable << true;
}

void TestScenarioRescuePoints::checkResultsMapToRescueStates()
{
    QFETCH(int, check);
    QFETCH(int, state);
    QFETCH(bool, summary);
    // The int from the table is cast back to FileState, since the helper takes the enum.
    QCOMPARE(ScenarioRescueHelper::rescueStateOf(FileState(check)), state);
    QCOMPARE(ScenarioRescueHelper::hasSummary(FileState(check)), summary);
}

void TestScenarioRescuePoints::filesAreJudgedReadOnly_data()
{
    // A negative version asks for a file of raw bytes instead of a scenario. A question mark as
    // name and a dash as summary are what an inspection reports when it could read neither.
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summaryStart");
    QTest::newRow("current version") << 17 << QStringList() << int(RescuePointsModel::Understood) << "Fixture v17"
                                     << "<h3>Fixture v17</h3>";
    // The name comes back exactly as stored, while the summary is HTML and must escape the angle
    // brackets and the ampersand. Without that, Hall would appear in bold and its tags would
    // vanish from the text.
    QTest::newRow("name with markup")
        << 17 << QStringList{"UPDATE scenario SET name = '<b>Hall</b> & Stage';"} << int(RescuePointsModel::Understood)
        << "<b>Hall</b> & Stage" << "<h3>&lt;b&gt;Hall&lt;/b&gt; &amp; Stage</h3>";
    // One version above the 17 that counts as current: the file is not understood, but its name
    // and summary are still read, so the user can tell which scenario it is.
    QTest::newRow("newer version") << 18 << QStringList() << int(RescuePointsModel::NewerVersion) << "Fixture v18"
                                   << "<h3>Fixture v18</h3>(Empty)";
    QTest::newRow("no routing table") << 17 << QStringList{ScenarioFiles::dropTable("routing")}
                                      << int(RescuePointsModel::Unreadable) << "?" << "-";
    QTest::newRow("not a database") << -1 << QStringList() << int(RescuePointsModel::Unreadable) << "?" << "-";
}

// Each file is opened read-only once, judged, and let go: its bytes stay as
// they were and no read-only connection is left behind.
void TestScenarioRescuePoints::filesAreJudgedReadOnly()
{
    QFETCH(int, version);
    QFETCH(QStringList, edits);
    QFETCH(int, state);
    QFETCH(QString, name);
    QFETCH(QString, summaryStart);
    // The expected date below is spelled in this name, with underscores in place of the colons:
    // 11_30_05 becomes 11:30:05. The trailing -2 must not upset the parsing.
    const QString path = QDir(m_rescue).filePath(QStringLiteral("orv-2026-12-14T11_30_05-2"));
    // 4096 bytes of x make a file that exists and has content but is no database, unlike a missing
    // or empty one.
    if (version < 0)
        QVERIFY(writeScenarioRescueFile(path, QByteArray(4096, 'x')));
    else
        QVERIFY(QFileInfo::exists(makePoint(QFileInfo(path).fileName(), version, edits)));
    // Taken before the inspection, so that any write to the file, even one that leaves its length
    // alone, shows in the comparison at the end.
    const QByteArray before = scenarioRescueBytes(path);

    ScenarioRescueHelper helper(m_working.get());
    const RescuePointsModel::Helper::Inspection inspection = helper.inspect(path);
    QCOMPARE(inspection.date, QDateTime(QDate(2026, 12, 14), QTime(11, 30, 5)));
    QCOMPARE(inspection.state, state);
    QCOMPARE(inspection.name, name);
    QVERIFY2(inspection.summary.startsWith(summaryStart), qPrintable(inspection.summary));
    // The handle opened for this comparison lives in the block, so its own connection is closed
    // again before the open connections are counted below.
    if (summaryStart != QLatin1String("-")) {
        // The summary is the scenario's own, as a read-only open gives it.
        const Pxl::ScenarioDbManager::Handle scenario = m_working->openReadOnly(path);
        QCOMPARE(inspection.summary, scenario->summaryHtml());
    }
    QCOMPARE(scenarioRescueBytes(path), before);
    QCOMPARE(scenarioReadOnlyConnections(), QStringList());
}

// Three rescue points: one of a later version, one without its routing table,
// one this version understands, and a designer's file beside them.
void TestScenarioRescuePoints::dialogListsJudgesAndRestores()
{
    // The names differ in the hour, 09, 10 and 11, and the rows are expected in that order: newer
    // is row 0, broken row 1 and good row 2.
    const QString newer = makePoint(QStringLiteral("orv-2026-12-14T09_00_00"), 18);
    const QString broken =
        makePoint(QStringLiteral("orv-2026-12-14T10_00_00"), 17, {ScenarioFiles::dropTable(QStringLiteral("routing"))});
    const QString good = makePoint(QStringLiteral("orv-2026-12-14T11_00_00"), 17);
    // Does not start with the orv prefix given to the model, so the row count must stay at 3.
    QVERIFY(writeScenarioRescueFile(QDir(m_rescue).filePath("sd-2026-12-14T12_00_00"), "designer"));
    // Pretends that a changed project is open, so that the reset of both settings by the restore
    // can be seen at the end.
    QSettings().setValue(QStringLiteral("system/projectFnam"), QStringLiteral("/home/u/hall.hyp"));
    QSettings().setValue(QStringLiteral("system/isProjectDirty"), true);

    // The model takes ownership of the helper, which keeps a plain pointer to the working
    // scenario. The model is declared before the dialog because the dialog uses it and so must be
    // destroyed first.
    RescuePointsModel model(m_rescue, QStringLiteral("orv"), std::make_unique<ScenarioRescueHelper>(m_working.get()),
                            GlobalStyleParams::instance()->icon(QStringLiteral("minus32")));
    RestoreRescuePointDialog dialog(&model);
    // As the scenario tool's window passes its style on to the dialog.
    dialog.setStyleSheet(loadApplicationStyle(&dialog));
    dialog.show();
    // Cell positions are taken for mouse clicks further down, so the window has to be on screen
    // and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("summaryLabel"))->text(),
             QStringLiteral("Found 3 rescue points, one of which is understood by this version."));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.pathAt(0), newer);
    // A file of a later version still shows its real name; the reason it cannot be restored is in
    // the tooltip.
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Fixture v18"));
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Rescue point seems to stem from a newer application version"));
    QCOMPARE(model.pathAt(1), broken);
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("?"));
    // The user role carries the summary, which is the dash placeholder for a file that could not
    // be judged.
    QCOMPARE(model.index(1, 1).data(Qt::UserRole).toString(), QStringLiteral("-"));
    QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Unreadable"));
    QCOMPARE(model.pathAt(2), good);
    // An understood point has nothing to explain, so its tooltip is empty.
    QCOMPARE(model.index(2, 1).data(Qt::ToolTipRole).toString(), QString());

    auto *table = dialog.findChild<RowWiseHoverTableView *>(QStringLiteral("overviewTable"));
    auto *restore = dialog.findChild<QPushButton *>(QStringLiteral("restoreButton"));
    // Rows 0 and 1 are listed but not understood: a click must neither select them nor enable the
    // restore button.
    for (int row : {0, 1}) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, scenarioCellCentre(table, row, 1));
        QVERIFY(table->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!restore->isEnabled());
    }
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, scenarioCellCentre(table, 2, 1));
    QVERIFY(restore->isEnabled());
    // The details view holds the HTML summary; as plain text the heading tags are gone and the
    // name comes first.
    QVERIFY(dialog.findChild<QTextBrowser *>(QStringLiteral("detailsView"))
                ->toPlainText()
                .startsWith(QStringLiteral("Fixture v17")));
    // The picture has to be taken before the restore click, which ends the dialog.
    settleForScreenshot(&dialog);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("rescuedialog_orv_scenario_files"));

    // The restore runs within the click, so the result and the working scenario can be checked
    // right after it.
    QTest::mouseClick(restore, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Loaded into the working scenario, untitled and without unsaved changes;
    // the rescue point stays.
    QCOMPARE(m_working->scenario()->value(QStringLiteral("name")).toString(), QStringLiteral("Fixture v17"));
    QCOMPARE(m_working->fileVersion(), 17);
    QSettings settings;
    // Passes whether the restore removed the key or stored an empty string; in the same way a
    // missing dirty flag reads as false.
    QCOMPARE(settings.value(QStringLiteral("system/projectFnam")).toString(), QString());
    QCOMPARE(settings.value(QStringLiteral("system/isProjectDirty")).toBool(), false);
    QVERIFY(QFileInfo::exists(good));
    QCOMPARE(scenarioReadOnlyConnections(), QStringList());
}

void TestScenarioRescuePoints::failedRestoreIsShown_data()
{
    // The bytes select the case. Empty means that no file is written at all, and the text "broken
    // preset" is a mark, not file content: the test builds a scenario for it and then puts that
    // file's real bytes in its place.
    QTest::addColumn<QByteArray>("bytes");
    // Went away after it was listed: no empty file is made in its place.
    QTest::newRow("file gone") << QByteArray();
    QTest::newRow("not a database") << QByteArray(4096, 'x');
    // A scenario whose preset does not decode: its objects cannot be made.
    QTest::newRow("preset that does not decode") << QByteArray("broken preset");
}

// The working scenario keeps what it had, the settings keep the project, and
// the user is told.
void TestScenarioRescuePoints::failedRestoreIsShown()
{
    QFETCH(QByteArray, bytes);
    QSettings().setValue(QStringLiteral("system/projectFnam"), QStringLiteral("/home/u/hall.hyp"));
    const QString path = QDir(m_rescue).filePath(QStringLiteral("orv-2026-12-14T11_00_00"));
    Pxl::ScenarioModelRegistry::Makers makersBefore;
    // Worked out now because bytes is overwritten below, after which the mark could no longer be
    // recognised.
    const bool brokenPreset = bytes == "broken preset";
    // The makers are set through a static call and would outlast this test. A failing QCOMPARE or
    // QVERIFY returns early, so a scope guard puts them back on each way out. It refers to
    // makersBefore, which is therefore declared first.
    const auto putMakersBack = qScopeGuard([&] {
        if (brokenPreset)
            Pxl::ScenarioModelRegistry::setMakers(makersBefore);
    });
    if (brokenPreset) {
        // The program's own objects, of which a preset must decode.
        makersBefore = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        // Closes the working scenario before the same path is opened again, this time with the new
        // makers in place.
        m_working.reset();
        m_working = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, m_dir->filePath("scenario"));
        QCOMPARE(m_working->checkScenario(), FileState::Ok);
        // Clears the fixture down to device 1 and preset 1, then adds preset 2, whose xml is no
        // preset. Deleting the other presets first keeps id 2 free for the insert.
        makePoint(QFileInfo(path).fileName(), 17,
                  {QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM device_group_devices;"),
                   QStringLiteral("DELETE FROM line_array_component;"),
                   QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                   QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
                   QStringLiteral("DELETE FROM preset WHERE id <> 1;"),
                   QStringLiteral("INSERT INTO preset (id, name, xml) VALUES (2, 'Broken', 'not a preset');")});
        bytes = scenarioRescueBytes(path);
        // From here on empty bytes stand for the missing file, so a failed read must not slip
        // through as that case.
        QVERIFY(!bytes.isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
                             "Failed to read project: Found inconsistent project data: Preset Broken invalid");
    } else if (!bytes.isEmpty()) {
        QVERIFY(writeScenarioRescueFile(path, bytes));
        // The pattern fixes just the start of the message; what follows is left open. The
        // missing-file row announces no message.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed attach: ")));
    }
    RecordingPrompterGuard prompter;
    QWidget parent;
    // The parent given here must become the parent of the error box, which is checked below.
    ScenarioRescueHelper helper(m_working.get(), &parent);
    helper.restore(path);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().parent.data(), &parent);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Importing Project"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("The application failed to read the temporary project file \"%1\".").arg(path));
    // This is the name the freshly opened working scenario already had, so nothing of the rescue
    // file was taken over.
    QCOMPARE(m_working->scenario()->value(QStringLiteral("name")).toString(), QStringLiteral("My System Setup"));
    QCOMPARE(QSettings().value(QStringLiteral("system/projectFnam")).toString(), QStringLiteral("/home/u/hall.hyp"));
    // With the file gone, bytes is empty and the path must still not exist: a database opened for
    // writing could have created it. In the other rows the file must survive the failure, with its
    // content unchanged.
    QCOMPARE(QFileInfo::exists(path), !bytes.isEmpty());
    if (!bytes.isEmpty())
        QCOMPARE(scenarioRescueBytes(path), bytes);
}

// The include that follows is needed because a class with Q_OBJECT is declared in this source file
// and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestScenarioRescuePoints)
#include "tst_scenariorescuepoints.moc"
