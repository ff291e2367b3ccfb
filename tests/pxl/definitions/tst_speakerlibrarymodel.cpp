/*
 * Checks how installed speaker definitions are found, replaced, removed and read, by running the
 * real library code on definition archives written to a temporary folder tree. A typical test
 * writes archives into the user, built-in or source folder, then builds a SpeakerLibraryModel,
 * whose construction scans the first two. Files meant for that first scan must therefore exist
 * before makeModel() is called. Results are read back from the model's rows, its
 * ProperSpeakerLibrary, its signals, captured log lines and the files left on disk. The later
 * tests ask the same model through the ScenarioSpeakerLibrary interface, or let
 * createDefinitionLibraries() build the libraries for a ScenarioConfiguration.
 */
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "pxa/core/exception.h"
#include "pxl/definitions/definitioninstall.h"
#include "pxl/definitions/definitionlibraries.h"
#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/dsplibrary.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "support/hysdfiles.h"
#include "support/filesystemfaults.h"
#include "support/logcapture.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

// The demo definition under another id, changed by the callback.
QJsonObject speakerModelDocument(const QString &id, const std::function<void(QJsonObject &)> &change = {})
{
    // Ids inside the source are relative to the definition ("~.box" is read as "kv.demo.box"), so
    // changing dsd_id alone moves the systems with it: with id "ak" they become "ak.line" and
    // "ak.cluster".
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    document.insert(QStringLiteral("dsd_id"), id);
    // The default argument is an empty std::function, which would throw std::bad_function_call if
    // it were called.
    if (change)
        change(document);
    return document;
}

// The first speaker system renamed.
std::function<void(QJsonObject &)> firstSystemNamed(const QString &name)
{
    // The name is captured by value because the closure is returned and may run after the caller's
    // string is gone.
    return [name](QJsonObject &document) {
        // Qt's JSON containers are values, so the array and the object taken here are copies. Each
        // has to be put back, the system into the array and the array into the document, or the
        // new name is lost.
        QJsonArray systems = document.value(QStringLiteral("speaker_systems")).toArray();
        QJsonObject first = systems.at(0).toObject();
        // The first system of the demo is the line: renaming "kv.dup" with "First" changes
        // kv.dup.line, while the cluster keeps its name.
        first.insert(QStringLiteral("name"), name);
        systems.replace(0, first);
        document.insert(QStringLiteral("speaker_systems"), systems);
    };
}

// Reads column 0 of the top-level rows in row order, so a comparison with the result checks order
// as well as content. Qt::UserRole gives the system id, Qt::DisplayRole the shown name.
QStringList speakerModelRowTexts(const QAbstractItemModel &model, int role)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data(role).toString();
    return texts;
}

} // namespace

// Fixture that gives each test a fresh folder tree. QtTest runs the private slots as tests, with
// init() before and cleanup() after each one and, for tests with a _data slot, around each data
// row. The path members are set by init() and point into m_dir, so they hold only until cleanup().
class TestSpeakerLibraryModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void constructionMakesTheUserFolderOnce();
    void scanPrefersUserFilesAndSkipsDuplicates();
    void brokenUserFileNeverHidesTheBuiltIn();
    void scanRemovesStaleInstallFiles();
    void rowsFollowTheSystemIds();
    void installReplaceAndUninstall();
    void failedImportKeepsTheInstalledDefinition_data();
    void failedImportKeepsTheInstalledDefinition();
    void idsThatNameNoFileOfTheFolder_data();
    void idsThatNameNoFileOfTheFolder();
    void configurationMakesTheLibrariesOnce();
    void answersWhatAScenarioAsks();
    void systemDspsFollowTheComponents_data();
    void systemDspsFollowTheComponents();
    void folderThatCannotBeMadeStopsTheStart_data();
    void folderThatCannotBeMadeStopsTheStart();

private:
    // Returns the path on success and an empty string on failure, so a test can keep the path and
    // check several writes in one QVERIFY.
    QString write(const QString &path, const QJsonObject &document);
    // Builds a model over the current folders; construction scans them, so a second call acts like
    // a restart of the program.
    std::unique_ptr<SpeakerLibraryModel> makeModel();

    // Owns the files on disk: destroying it removes the whole tree.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The per-user data folder, parent of speaker_library and amp_library.
    QString m_base;
    QString m_user;
    // The root handed to the library, which itself looks in the speaker_library folder below it;
    // m_builtIn is that folder.
    QString m_vendor;
    QString m_builtIn;
    // Lies outside both scanned folders, so a definition here becomes known only through
    // importDsd().
    QString m_sources;
};

// Every test gets its own HOME and XDG folders; the base folder is the
// per-user data folder they give.
void TestSpeakerLibraryModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The variables have to be set before writableLocation() is asked below, because
    // QStandardPaths derives its answer from them.
    qputenv("HOME", m_dir->filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", m_dir->filePath("home/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir->filePath("home/.config").toUtf8());
    m_base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Stops the test before it writes anything if the data folder does not lie inside the
    // temporary tree; otherwise the tests would work on the real folder of the user running them.
    QVERIFY(m_base.startsWith(m_dir->path()));
    m_user = m_base + "/speaker_library";
    m_vendor = m_dir->filePath("vendor");
    m_builtIn = m_vendor + "/speaker_library";
    m_sources = m_dir->filePath("sources");
    // The user folder is deliberately left out: constructionMakesTheUserFolderOnce() needs it
    // absent.
    QVERIFY(QDir().mkpath(m_builtIn) && QDir().mkpath(m_sources));
}

void TestSpeakerLibraryModel::cleanup()
{
    // The environment variables keep pointing at the removed tree until the next init() sets them
    // again.
    m_dir.reset();
}

QString TestSpeakerLibraryModel::write(const QString &path, const QJsonObject &document)
{
    // Makes the parent folders first, so a test can fill the user folder before a library has
    // created it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return HalcyraTest::writeDemoHysd(path, document) ? path : QString();
}

std::unique_ptr<SpeakerLibraryModel> TestSpeakerLibraryModel::makeModel()
{
    return std::make_unique<SpeakerLibraryModel>(QDir(m_base), nullptr, nullptr, m_vendor);
}

void TestSpeakerLibraryModel::constructionMakesTheUserFolderOnce()
{
    // Without this check the single log line expected below could not be tied to a folder that was
    // really absent.
    QVERIFY(!QFileInfo::exists(m_user));
    {
        // The inner scope ends the first model and its log capture, so the second construction is
        // judged by its own log lines only.
        LogCapture log;
        const auto model = makeModel();
        QCOMPARE(log.lines().filter("Creating speaker_lib dir...").size(), 1);
        QVERIFY(QFileInfo(m_user).isDir());
        QCOMPARE(model->library()->userFolder().absolutePath(), m_user);
        QVERIFY(model->library()->hasBuiltInFolder());
    }
    // The folder now exists, so a second construction has nothing to create and must not log it.
    LogCapture log;
    const auto again = makeModel();
    QVERIFY(log.lines().filter("Creating speaker_lib dir...").isEmpty());
    // Without a built-in root there is no built-in folder.
    ProperSpeakerLibrary bare(QDir(m_base), nullptr, nullptr, m_dir->filePath("no-vendor"));
    // The given root does not exist. The library still constructs, and isBuiltIn() answers false
    // instead of failing.
    QVERIFY(!bare.hasBuiltInFolder());
    QVERIFY(!bare.isBuiltIn("kv.demo"));
}

// User files in name order, then the built-in ones; the first complete
// definition of an id wins; the generic preset library only from the
// built-in folder; hidden files and subfolders are not tried.
void TestSpeakerLibraryModel::scanPrefersUserFilesAndSkipsDuplicates()
{
    // Two files share the id kv.dup, and the name decides: "a-file" comes before "b-file.hysd".
    // The suffix plays no part in being accepted.
    const QString first = write(m_user + "/a-file", speakerModelDocument("kv.dup", firstSystemNamed("First")));
    const QString second = write(m_user + "/b-file.hysd", speakerModelDocument("kv.dup", firstSystemNamed("Second")));
    // Placed in the middle of the name order on purpose: the entries after it, d-generic and
    // e-override, must still be reached once this one has failed.
    const QString broken = m_user + "/c-broken";
    QFile junk(broken);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("no archive");
    junk.close();
    const QString userGeneric = write(m_user + "/d-generic", speakerModelDocument("generic.preset_lib"));
    // The same id as a built-in definition, under an unrelated file name: the id read from the
    // archive counts, not the name of the file.
    const QString override = write(m_user + "/e-override", speakerModelDocument("kv.builtin", firstSystemNamed("Mine")));
    QVERIFY(!write(m_user + "/.hidden", speakerModelDocument("kv.hidden")).isEmpty());
    QVERIFY(!write(m_user + "/sub/inner", speakerModelDocument("kv.inner")).isEmpty());
    const QString builtIn = write(m_builtIn + "/kv.builtin", speakerModelDocument("kv.builtin"));
    const QString generic = write(m_builtIn + "/generic", speakerModelDocument("generic.preset_lib"));
    QVERIFY(!first.isEmpty() && !second.isEmpty() && !userGeneric.isEmpty() && !override.isEmpty()
            && !builtIn.isEmpty() && !generic.isEmpty());

    LogCapture log;
    const auto model = makeModel();
    ProperSpeakerLibrary *library = model->library();
    // Three ids remain from the nine files. The list is compared in key order, and it holds
    // neither kv.hidden nor kv.inner.
    QCOMPARE(library->entries().keys(), QStringList({"generic.preset_lib", "kv.builtin", "kv.dup"}));
    QCOMPARE(library->archivePath("kv.dup"), first);
    QCOMPARE(library->archivePath("kv.builtin"), override);
    QCOMPARE(library->archivePath("generic.preset_lib"), generic);
    QCOMPARE(library->speakerSystems().value("kv.dup.line").name, QString("First"));
    // isBuiltIn() tells where the winning file lies, not whether a built-in file of that id
    // exists: kv.builtin has one, but the user's copy won.
    QVERIFY(!library->isBuiltIn("kv.builtin"));
    QVERIFY(library->isBuiltIn("generic.preset_lib"));
    QVERIFY(!library->isBuiltIn("kv.unknown"));

    const QStringList lines = log.lines();
    // QDebug puts a space between streamed items, hence the gaps in "(id= kv.dup )". These texts
    // have to match the log call exactly.
    QVERIFY(lines.contains("debug: Skipping duplicate DSD " + second + " (id= kv.dup )"));
    QVERIFY(lines.contains("debug: Skipping duplicate DSD " + builtIn + " (id= kv.builtin )"));
    QVERIFY(lines.contains("warning: Skipping user provided preset lib " + userGeneric));
    QVERIFY(lines.contains("debug: Adding Preset Lib " + generic + " ..."));
    QVERIFY(lines.contains("debug: Adding DSD " + first + " ..."));
    // The path is escaped because it may hold characters with a meaning in a pattern. The text
    // after the colon is left open, as only the file and the single report matter here.
    QCOMPARE(lines.filter(QRegularExpression("^warning: Error in " + QRegularExpression::escape(broken) + " : ")).size(), 1);
    // The file names would appear in a log line if the scan had tried them, so no match shows they
    // were passed over rather than rejected.
    QVERIFY(lines.filter("hidden").isEmpty());
    QVERIFY(lines.filter("inner").isEmpty());
}

// An install killed before its rename leaves a hidden temporary file beside
// the definitions; a scan removes every one that no running install holds
// (a running install holds a lock on its file), whatever its age.
void TestSpeakerLibraryModel::scanRemovesStaleInstallFiles()
{
    // The leftovers must be in place before the model is built, so the folder cannot be left to
    // the library here.
    QVERIFY(QDir().mkpath(m_user));
    // Writes a file of 1000 bytes and sets its modification time back: 60 minutes become -3600
    // seconds. Returns false if a step fails.
    const auto touch = [](const QString &path, int minutesAgo) {
        QFile file(path);
        // Flushed first: a later flush would make the file new again.
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1000, 'x')) != 1000 || !file.flush())
            return false;
        return file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo),
                                QFileDevice::FileModificationTime);
    };
    const QString stale = m_user + "/.install-Ab3xZ9";
    const QString killedJustNow = m_user + "/.install-Qw8rT2";
    const QString running = m_user + "/.install-Zx5cV7";
    // Differs from the three names above in having seven characters after the dash instead of six.
    // It is an hour old and unlocked, so only its name can keep it from being removed.
    const QString otherName = m_user + "/.install-notours";
    QVERIFY(touch(stale, 60));
    QVERIFY(touch(killedJustNow, 0));
    QVERIFY(touch(running, 0));
    QVERIFY(touch(otherName, 60));
    // The lock a running install (here, of another instance) holds.
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    // A failing QVERIFY or QCOMPARE returns from the function at once; the guard closes the
    // descriptor, and with it drops the lock, on those paths too.
    const auto release = qScopeGuard([held] { ::close(held); });
    // An flock lock belongs to the open file description, so the scan's own open of this file
    // conflicts with it even within one process. LOCK_NB makes a conflict fail here instead of
    // hanging the test.
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto model = makeModel();
    QVERIFY(!QFileInfo::exists(stale));
    // As new as the locked file next to it, yet removed: the lock decides, not the age.
    QVERIFY(!QFileInfo::exists(killedJustNow));
    QVERIFY(QFileInfo::exists(running));
    QVERIFY(QFileInfo::exists(otherName));

    // An install holds its own file while it runs: a scan in the middle of it
    // (here while its copy is checked) leaves the file, and the install ends.
    const QString source = m_user + "/source.bin";
    QVERIFY(touch(source, 0));
    const QString target = m_user + "/installed.bin";
    QStringList during;
    // installFileCopy() hands its temporary copy to the callback before the copy takes the
    // target's name. Returning true lets the install go on, so the callback is a point in the
    // middle of a running install.
    QVERIFY(Pxl::installFileCopy(source, target, [&](const QString &copy) {
        Pxl::removeStaleInstallFiles(QDir(m_user));
        // Records two items, the name of the copy and "1" or "0" for whether it survived the
        // clean-up; both are read by index below.
        during << QFileInfo(copy).fileName() << QString::number(QFileInfo::exists(copy));
        return true;
    }));
    // value() gives an empty string when the index does not exist, so a callback that never ran
    // shows up as a failed comparison and not as a crash.
    QCOMPARE(during.value(1), QStringLiteral("1"));
    // The temporary name is gone because the copy was renamed to the target, whose 1000 bytes are
    // checked next.
    QVERIFY(!QFileInfo::exists(m_user + QLatin1Char('/') + during.value(0)));
    QCOMPARE(QFileInfo(target).size(), qint64(1000));
}

// A user file of a built-in id that fails half way leaves an incomplete entry;
// the built-in definition of that id still loads.
void TestSpeakerLibraryModel::brokenUserFileNeverHidesTheBuiltIn()
{
    // The archive opens and its id can be read, but the definition lacks its filters, so loading
    // fails only after an entry for kv.builtin may already have been started.
    const QString broken = write(m_user + "/broken", speakerModelDocument("kv.builtin", [](QJsonObject &d) {
        d.remove(QStringLiteral("filters"));
    }));
    const QString builtIn = write(m_builtIn + "/kv.builtin", speakerModelDocument("kv.builtin"));
    QVERIFY(!broken.isEmpty() && !builtIn.isEmpty());
    LogCapture log;
    const auto model = makeModel();
    QCOMPARE(log.lines().filter("warning: Error in " + broken + " :").size(), 1);
    QCOMPARE(model->library()->archivePath("kv.builtin"), builtIn);
    // Checks that the entry now found is the whole built-in one, with nothing of the failed
    // attempt left in its state.
    QVERIFY(model->library()->entry("kv.builtin").info.complete);
    QVERIFY(model->library()->isBuiltIn("kv.builtin"));
    // The two rows are the line and the cluster of the built-in definition; the broken file adds
    // none.
    QCOMPARE(model->rowCount(), 2);
}

// Rows by system id in UTF-16 order (capitals first); an unnamed system shows
// a placeholder; rows outside the model give empty descriptions.
void TestSpeakerLibraryModel::rowsFollowTheSystemIds()
{
    // One definition lies in the user folder and one in the built-in folder, so grouping the rows
    // by folder would give a different order from the one expected.
    QVERIFY(!write(m_user + "/one", speakerModelDocument("ak")).isEmpty());
    QVERIFY(!write(m_builtIn + "/two", speakerModelDocument("Bk", firstSystemNamed(QString()))).isEmpty());
    const auto model = makeModel();
    // Checks the general rules of an item model now and again whenever the model signals a change,
    // and reports a breach as a test failure.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // "B" (0x42) sorts before "a" (0x61), so both Bk rows come first although their file lies in
    // the built-in folder.
    QCOMPARE(speakerModelRowTexts(*model, Qt::UserRole), QStringList({"Bk.cluster", "Bk.line", "ak.cluster", "ak.line"}));
    QCOMPARE(speakerModelRowTexts(*model, Qt::DisplayRole), QStringList({"Cluster", "-- unknown --", "Cluster", "Line"}));
    QVERIFY(!model->index(0, 0).data(Qt::ToolTipRole).isValid());
    QCOMPARE(model->systemAt(3).dsdId, QString("ak"));
    // Four rows have the indexes 0 to 3: row 4 is one past the end and row -1 is what Qt uses for
    // no row.
    QVERIFY(model->systemAt(4).systemId.isEmpty());
    QVERIFY(model->systemAt(-1).systemId.isEmpty());
}

// First install, replacement (one dsdChanged), replacement of a copy under
// another name, a user copy of a built-in id, and uninstall, through the
// model and its resets.
void TestSpeakerLibraryModel::installReplaceAndUninstall()
{
    // Installed under a name that is not its id, so replacing kv.two has to find the old file by
    // id and remove it.
    const QString oldTwo = write(m_user + "/old-two.hysd", speakerModelDocument("kv.two", firstSystemNamed("Old")));
    const QString builtIn = write(m_builtIn + "/kv.builtin", speakerModelDocument("kv.builtin"));
    const QString one = write(m_sources + "/one", speakerModelDocument("kv.one", firstSystemNamed("One")));
    const QString oneAgain = write(m_sources + "/one-again", speakerModelDocument("kv.one", firstSystemNamed("Again")));
    const QString two = write(m_sources + "/two", speakerModelDocument("kv.two", firstSystemNamed("New")));
    const QString mine = write(m_sources + "/mine", speakerModelDocument("kv.builtin", firstSystemNamed("Mine")));
    QVERIFY(!oldTwo.isEmpty() && !builtIn.isEmpty() && !one.isEmpty() && !oneAgain.isEmpty() && !two.isEmpty()
            && !mine.isEmpty());

    const auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(model.get(), &SpeakerLibraryModel::dsdChanged);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    // Looks the name up anew on each call, because an import or uninstall changes what the library
    // holds. An unknown id gives an empty name.
    const auto nameOf = [&](const QString &systemId) {
        return model->library()->speakerSystems().value(systemId).name;
    };

    LogCapture log;
    QVERIFY(model->importDsd(one, DsdId::Dsd("kv.one")));
    QVERIFY(log.lines().contains("debug: Importing " + one + " ..."));
    // A first install has no earlier version that somebody could be using, so only the reset is
    // signalled and not dsdChanged.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(resets.count(), 1);
    QVERIFY(speakerModelRowTexts(*model, Qt::UserRole).contains("kv.one.line"));

    log.clear();
    QVERIFY(model->importDsd(oneAgain, DsdId::Dsd("kv.one")));
    QVERIFY(log.lines().contains("debug: Replacing " + oneAgain + " ..."));
    QVERIFY(log.lines().contains("debug: Removing old version..."));
    QCOMPARE(changed.count(), 1);
    // takeFirst() also empties the spy, so the next replacement is again counted from zero.
    QCOMPARE(changed.takeFirst().at(0).value<DsdId::Dsd>(), DsdId::Dsd("kv.one"));
    QCOMPARE(nameOf("kv.one.line"), QString("Again"));

    log.clear();
    QCOMPARE(nameOf("kv.two.line"), QString("Old"));
    QVERIFY(model->importDsd(two, DsdId::Dsd("kv.two")));
    QVERIFY(log.lines().contains("debug: Removing old version with alternative name " + oldTwo + " ..."));
    QCOMPARE(changed.count(), 1);
    changed.clear();
    QCOMPARE(nameOf("kv.two.line"), QString("New"));
    // Whatever the source or the old file was called, an installed definition is stored under its
    // id: old-two.hysd has given way to kv.two.
    QCOMPARE(HalcyraTest::filesBelow(m_user), QStringList({"kv.one", "kv.two"}));

    // A built-in definition is never removed: the user's copy serves its id.
    QVERIFY(model->importDsd(mine, DsdId::Dsd("kv.builtin")));
    QCOMPARE(nameOf("kv.builtin.line"), QString("Mine"));
    QVERIFY(!model->library()->isBuiltIn("kv.builtin"));
    QVERIFY(QFileInfo::exists(builtIn));
    QCOMPARE(HalcyraTest::filesBelow(m_user), QStringList({"kv.builtin", "kv.one", "kv.two"}));
    // Cleared so that the last check of this test covers the uninstalls alone: they must not emit
    // dsdChanged.
    changed.clear();

    // Removing the user's copy uncovers the built-in definition of the same id, whose line has its
    // own name again.
    QVERIFY(model->uninstallDsd("kv.builtin"));
    QVERIFY(model->library()->isBuiltIn("kv.builtin"));
    QCOMPARE(nameOf("kv.builtin.line"), QString("Line"));

    const int rows = model->rowCount();
    const int resetsBefore = resets.count();
    log.clear();
    // The same call now meets the built-in file. It is refused, and a refusal leaves the rows as
    // they are and causes no reset.
    QVERIFY(!model->uninstallDsd("kv.builtin"));
    QVERIFY(QFileInfo::exists(builtIn));
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(resets.count(), resetsBefore);
    QVERIFY(!model->uninstallDsd("kv.unknown"));
    // One warning for the built-in id and one for the unknown id: both refusals are reported the
    // same way.
    QCOMPARE(log.lines().filter("warning: Failed removing file").size(), 2);

    QVERIFY(model->uninstallDsd("kv.one"));
    QVERIFY(!speakerModelRowTexts(*model, Qt::UserRole).contains("kv.one.line"));
    QCOMPARE(HalcyraTest::filesBelow(m_user), QStringList({"kv.two"}));
    QCOMPARE(changed.count(), 0);
}

void TestSpeakerLibraryModel::failedImportKeepsTheInstalledDefinition_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("source missing") << "missing";
    QTest::newRow("disk full") << "full";
    QTest::newRow("read-only folder") << "read-only";
}

// Installed under the id and under another name: a failed import removes
// neither, and after a rescan the earlier definition still loads.
void TestSpeakerLibraryModel::failedImportKeepsTheInstalledDefinition()
{
    QFETCH(QString, failure);
    // The permission bits do not stop root, so the import would succeed and the row would prove
    // nothing.
    if (failure == "read-only" && geteuid() == 0)
        QSKIP("the super-user writes into read-only folders");
    // The two installed files cover both ways of replacing: kv.one already has the target name,
    // while kv.two lies under another name that a successful import would remove.
    const QString installed = write(m_user + "/kv.one", speakerModelDocument("kv.one", firstSystemNamed("Installed")));
    const QString other = write(m_user + "/other-two", speakerModelDocument("kv.two", firstSystemNamed("Other")));
    const QString source = write(m_sources + "/new", speakerModelDocument("kv.two", firstSystemNamed("New")));
    const QString sourceOne = write(m_sources + "/new-one", speakerModelDocument("kv.one", firstSystemNamed("New")));
    QVERIFY(!installed.isEmpty() && !other.isEmpty() && !source.isEmpty() && !sourceOne.isEmpty());
    const auto model = makeModel();
    QSignalSpy changed(model.get(), &SpeakerLibraryModel::dsdChanged);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    const QStringList before = HalcyraTest::filesBelow(m_user);

    // Starts as true, so the checks below fail unless an import really returned false.
    bool importedOne = true;
    bool importedTwo = true;
    const QFile::Permissions permissions = QFile::permissions(m_user);
    if (failure == "missing") {
        importedOne = model->importDsd(m_sources + "/gone", DsdId::Dsd("kv.one"));
        importedTwo = model->importDsd(m_sources + "/gone", DsdId::Dsd("kv.two"));
    } else if (failure == "full") {
        // 512 bytes are too few for the new archive, so the copy breaks off part of the way, as on
        // a full disk. The limit is set only around these two imports.
        HalcyraTest::FileSizeLimit limit(512);
        importedOne = model->importDsd(sourceOne, DsdId::Dsd("kv.one"));
        importedTwo = model->importDsd(source, DsdId::Dsd("kv.two"));
    } else {
        // Read and execute still allow listing the folder and opening its files, but not creating,
        // renaming or deleting an entry in it.
        QVERIFY(QFile::setPermissions(m_user, QFile::ReadOwner | QFile::ExeOwner));
        importedOne = model->importDsd(sourceOne, DsdId::Dsd("kv.one"));
        importedTwo = model->importDsd(source, DsdId::Dsd("kv.two"));
        // Restored before the results are checked, because a failing check returns at once and
        // would leave a folder whose files cannot be deleted when the temporary tree is cleared.
        QVERIFY(QFile::setPermissions(m_user, permissions));
    }
    QVERIFY(!importedOne);
    QVERIFY(!importedTwo);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(resets.count(), 0);
    // The list is the same as before, so no half-written copy stays behind either.
    QCOMPARE(HalcyraTest::filesBelow(m_user), before);
    // Reads the folders again: the names in memory could still be the old ones even if the files
    // had been damaged.
    model->rescan();
    QCOMPARE(model->library()->speakerSystems().value("kv.one.line").name, QString("Installed"));
    QCOMPARE(model->library()->speakerSystems().value("kv.two.line").name, QString("Other"));
}

void TestSpeakerLibraryModel::idsThatNameNoFileOfTheFolder_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("linkOut"); // the target is a link to a file outside
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent folder") << "../evil" << false;
    QTest::newRow("separator") << "kv/evil" << false;
    QTest::newRow("absolute") << "/tmp/evil" << false;
    QTest::newRow("empty section") << "kv..evil" << false;
    // Made of harmless characters only, so its length of 40 is the one reason to refuse it.
    QTest::newRow("too long") << QString(40, QLatin1Char('k')) << false;
    // The id is well formed and is the one the source archive carries, which leaves the link as
    // the reason to refuse.
    QTest::newRow("link out of the folder") << "kv.evil" << true;
}

// Nothing is created, replaced or removed outside the user folder.
void TestSpeakerLibraryModel::idsThatNameNoFileOfTheFolder()
{
    QFETCH(QString, id);
    QFETCH(bool, linkOut);
    const QString source = write(m_sources + "/def", speakerModelDocument("kv.evil"));
    QVERIFY(!source.isEmpty());
    const auto model = makeModel();
    const QString outside = m_dir->filePath("outside");
    QFile victim(outside);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    // Made after the model, whose construction creates the user folder the link lies in and whose
    // scan should not meet the link.
    if (linkOut)
        QVERIFY(QFile::link(outside, m_user + "/" + id));
    // Taken over the whole temporary tree and not just the user folder, so a file appearing beside
    // it, as "../evil" would, is noticed.
    const QStringList before = HalcyraTest::filesBelow(m_dir->path());
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);

    QVERIFY(!model->importDsd(source, DsdId::Dsd(id)));
    QCOMPARE(HalcyraTest::filesBelow(m_dir->path()), before);
    QCOMPARE(resets.count(), 0);
    // The list of files would not show a write through the link; the content of the file outside
    // does.
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("keep"));
}

// The demo definition as the scenario's objects read it.
void TestSpeakerLibraryModel::systemDspsFollowTheComponents_data()
{
    QTest::addColumn<QString>("systemType");
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<bool>("flownFromBottom");
    QTest::addColumn<int>("frameCategory");
    QTest::addColumn<QVector<int>>("modelIds");
    QTest::addColumn<QVector<int>>("channels");
    const QStringList pair{"kv.demo.box", "kv.demo.box2"};
    // Each box brings one DSP with model 7 and one channel, so naming the same component twice
    // gives two equal entries.
    QTest::newRow("cluster setup") << "kv.demo.cluster" << QStringList{"kv.demo.box", "kv.demo.box"} << false << 0
                                   << QVector<int>{7, 7} << QVector<int>{1, 1};
    // The frame has no DSP and adds nothing. The box gives 7 with one channel, then box2 gives its
    // two settings, 8 with one channel and 8 with two.
    QTest::newRow("line below its frame") << "kv.demo.line" << QStringList{"kv.demo.frame"} + pair << false << 0
                                          << QVector<int>{7, 8, 8} << QVector<int>{1, 1, 2};
    // Routed from the bottom: the order is turned unless a frame of category 1 heads it.
    QTest::newRow("flown, frame of category 1 on top") << "kv.demo.line" << QStringList{"kv.demo.frame"} + pair
                                                       << true << 1 << QVector<int>{7, 8, 8} << QVector<int>{1, 1, 2};
    // Turning reverses the components, not the settings inside one: box2 comes first but still
    // lists one channel before two, giving channels 1, 2, 1.
    QTest::newRow("flown, frame of category 0 on top") << "kv.demo.line" << QStringList{"kv.demo.frame"} + pair
                                                       << true << 0 << QVector<int>{8, 8, 7} << QVector<int>{1, 2, 1};
    // The definition's frame has category 1, but it is not among the components, so it cannot keep
    // the order from being turned.
    QTest::newRow("flown, no frame") << "kv.demo.line" << pair << true << 1 << QVector<int>{8, 8, 7}
                                     << QVector<int>{1, 2, 1};
    // A component that is not installed is left out of the result; it neither leaves a gap nor
    // stops the rest.
    QTest::newRow("unknown component") << "kv.demo.cluster" << QStringList{"kv.demo.none", "kv.demo.box"} << false
                                       << 0 << QVector<int>{7} << QVector<int>{1};
    QTest::newRow("no components") << "kv.demo.cluster" << QStringList() << false << 0 << QVector<int>()
                                   << QVector<int>();
}

// The DSPs of an installed system are its components' DSP settings: they give
// a loudspeaker system's identity its model ids and its preset's outputs.
void TestSpeakerLibraryModel::systemDspsFollowTheComponents()
{
    QFETCH(QString, systemType);
    QFETCH(QStringList, components);
    QFETCH(bool, flownFromBottom);
    QFETCH(int, frameCategory);
    QFETCH(QVector<int>, modelIds);
    QFETCH(QVector<int>, channels);
    // A second cabinet with two DSP settings (model 8), the second of two channels.
    const QJsonObject document = speakerModelDocument("kv.demo", [flownFromBottom, frameCategory](QJsonObject &d) {
        // withValueAt() returns a changed copy, so the result is assigned back. The path leads to
        // the category of the first frame.
        d = HalcyraTest::withValueAt(d, {"frames", 0, "frame_category"}, frameCategory).toObject();
        QJsonArray components = d.value("speaker_components").toArray();
        // The second cabinet starts as a copy of the box and then gets its own id and settings.
        QJsonObject box2 = components.at(0).toObject();
        box2.insert("component_id", "~.box2");
        QJsonArray dsps = box2.value("dsps").toArray();
        QJsonObject dsp = dsps.at(0).toObject();
        dsp.insert("model_id", 8);
        // The first setting is stored before the channel is added to dsp. The same object is then
        // changed and appended, which gives two settings of model 8 with one and two channels.
        dsps.replace(0, dsp);
        QJsonArray twoChannels = dsp.value("channels").toArray();
        twoChannels.append(twoChannels.at(0));
        dsp.insert("channels", twoChannels);
        dsps.append(dsp);
        box2.insert("dsps", dsps);
        components.append(box2);
        d.insert("speaker_components", components);
        QJsonArray systems = d.value("speaker_systems").toArray();
        QJsonObject line = systems.at(0).toObject();
        // Only the line is given box2 and the routing flag; the cluster stays as in the demo.
        line.insert("component_ids", QJsonArray{"~.box", "~.box2"});
        line.insert("is_flying_routed_from_bottom", flownFromBottom);
        systems.replace(0, line);
        d.insert("speaker_systems", systems);
    });
    QVERIFY(!write(m_builtIn + "/kv.demo", document).isEmpty());
    const auto model = makeModel();
    PresetDeviceSpec spec;
    spec.category = 1;
    spec.systemType = systemType;
    for (const QString &type : components)
        spec.components.append({type, 0.0});
    QVector<int> gotModels;
    QVector<int> gotChannels;
    // Asks through the interface a scenario uses, not through the model's own type.
    const ScenarioSpeakerLibrary &library = *model;
    // The results are collected in the order given, because the order of the DSPs is what the
    // flown rows tell apart.
    for (const ScenarioSpeakerLibrary::SystemDsp &dsp : library.systemDsps(spec)) {
        gotModels << dsp.modelId;
        gotChannels << dsp.channelCount;
    }
    QCOMPARE(gotModels, modelIds);
    QCOMPARE(gotChannels, channels);
}

void TestSpeakerLibraryModel::answersWhatAScenarioAsks()
{
    QVERIFY(!write(m_builtIn + "/kv.demo", speakerModelDocument("kv.demo")).isEmpty());
    const auto model = makeModel();
    const ScenarioSpeakerLibrary &library = *model;
    const ScenarioSpeakerLibrary::InstalledIds ids = library.installedIds();
    QCOMPARE(ids.systemIds, (QSet<QString>{"kv.demo.line", "kv.demo.cluster"}));
    QCOMPARE(ids.componentIds, QSet<QString>{"kv.demo.box"});
    QCOMPARE(ids.frameIds, QSet<QString>{"kv.demo.frame"});
    const ScenarioSpeakerLibrary::Entry entry = library.installedEntry("kv.demo");
    QCOMPARE(entry.id, QStringLiteral("kv.demo"));
    // Only one definition is installed, so its entry must hold the same ids as the sets over the
    // whole library.
    QCOMPARE(entry.systemIds, ids.systemIds);
    QCOMPARE(entry.componentIds, ids.componentIds);
    QCOMPARE(entry.frameIds, ids.frameIds);
    // An unknown id gives an entry with an empty id, which callers can test for; nothing is
    // thrown.
    QVERIFY(library.installedEntry("kv.other").id.isEmpty());

    // Kinds of component types: a speaker component with its inputs, a frame, neither.
    const struct
    {
        const char *type;
        int category;
        int inputs;
    } kinds[] = {{"kv.demo.box", 0, 1}, {"kv.demo.frame", 1, 0}, {"kv.demo.none", 2, 0}};
    // Category 0 is a speaker component, 1 a frame and 2 an unknown type. Components and frames
    // have a geometry, but only speaker components have a reference point.
    for (const auto &kind : kinds) {
        QCOMPARE(library.componentInfo(kind.type).category, kind.category);
        QCOMPARE(library.componentInfo(kind.type).inputCount, kind.inputs);
        QCOMPARE(library.componentGeometry(kind.type).has_value(), kind.category != 2);
        QCOMPARE(library.componentReferencePoint(kind.type).has_value(), kind.category == 0);
    }
    // Dereferences the optional directly: the loop above has already returned from the test if the
    // frame had no geometry.
    QCOMPARE(library.componentGeometry("kv.demo.frame")->name(), QStringLiteral("Frame"));
    QCOMPARE(library.componentFilterSettings("kv.demo.box"), QStringList{"normal"});
    QVERIFY(!library.isSubComponent("kv.demo.box"));

    QCOMPARE(library.systemCategory("kv.demo.line"), 3);
    QCOMPARE(library.systemCategory("kv.demo.cluster"), 4);
    // 0 stands for a system that is not installed, while the line has 3 and the cluster 4.
    QCOMPARE(library.systemCategory("kv.demo.none"), 0);
    QCOMPARE(library.systemDisplayName("kv.demo.line"), QStringLiteral("Line"));
    QCOMPARE(library.systemDisplayName("kv.demo.none"), QStringLiteral("-- unknown --"));
    // What adding a system and the rigging summary read of a description.
    const ScenarioSpeakerLibrary::SystemInfo line = library.systemInfo("kv.demo.line");
    QCOMPARE(line.systemId, QStringLiteral("kv.demo.line"));
    QCOMPARE(line.name, QStringLiteral("Line"));
    QCOMPARE(line.category, 3);
    QCOMPARE(line.dspTypeId, 273);
    QCOMPARE(line.vendorId, 4);
    QCOMPARE(line.defaultComponents, 4);
    QCOMPARE(line.availableComponentIds, QStringList{"kv.demo.box"});
    QCOMPARE(line.availableFrameIds, QStringList{"kv.demo.frame"});
    QVERIFY(line.setupIds.isEmpty());
    QCOMPARE(library.systemInfo("kv.demo.cluster").setupIds, QStringList{"pair"});
    QVERIFY(library.systemInfo("kv.demo.none").systemId.isEmpty());
    QVERIFY(library.availableComponentIds("kv.demo.line").contains("kv.demo.box"));

    // The setup lists one entry for each position, so a type used twice is kept twice.
    QCOMPARE(library.clusterSetupComponents("kv.demo.cluster", "pair"), (QStringList{"kv.demo.box", "kv.demo.box"}));
    // An unknown setup gives no value at all, which a caller can tell from a setup without
    // components.
    QVERIFY(!library.clusterSetupComponents("kv.demo.cluster", "trio"));
    const QVector<ClusterSetupElement> elements = library.clusterSetupElements("kv.demo.cluster", "pair");
    QCOMPARE(elements.size(), 2);
    QCOMPARE(elements.at(1).elementName, QStringLiteral("Lower"));
    // One setup only: its name tells nothing apart.
    QCOMPARE(library.distinguishingSetupName("kv.demo.cluster", "pair"), QString());

    const ScenarioSpeakerLibrary::FrameInfo frame = library.frameInfo("kv.demo.frame");
    QCOMPARE(frame.id, QStringLiteral("kv.demo.frame"));
    QCOMPARE(frame.frameCategory, 0);
    QCOMPARE(frame.pinPoints.size(), 2);
    // QCOMPARE compares doubles with a small tolerance, so 0.2 need not match bit for bit.
    QCOMPARE(frame.pinPoints.at(1)[0], 0.2);
    QCOMPARE(frame.numberLimits.value("total"), 8);
    // A speaker component also gives 0, the same as the demo frame, so this value alone does not
    // show that a type is a frame; componentInfo() does.
    QCOMPARE(library.frameInfo("kv.demo.box").frameCategory, 0);

    // Systems with a DSP of their own, by vendor and DSP type; profiles only
    // for the setups whose components give the identity's model ids.
    QVERIFY(library.hasSystemWithDsp(4, 273));
    // Each of the two negative checks changes one number of the pair 4 and 273, so both the vendor
    // and the DSP type have to match.
    QVERIFY(!library.hasSystemWithDsp(5, 273));
    QVERIFY(!library.hasSystemWithDsp(4, 177));
    const QVector<PresetDeviceSpec> specs = library.deviceSpecsFor(Pxa::DeviceIdentity(4, 273, {7, 7}));
    // The line has the same vendor and DSP type but no setups, so only the cluster's "pair" is
    // returned: two boxes of model 7 give exactly {7, 7}.
    QCOMPARE(specs.size(), 1);
    QCOMPARE(specs.first().systemType, QStringLiteral("kv.demo.cluster"));
    QCOMPARE(specs.first().clusterSetup, QStringLiteral("pair"));
    // A single 7 matches one box but not the whole setup, so a partial match gives no profile.
    QVERIFY(library.deviceSpecsFor(Pxa::DeviceIdentity(4, 273, {7})).isEmpty());
    QVERIFY(library.deviceSpecsFor(Pxa::DeviceIdentity(5, 273, {7, 7})).isEmpty());
}

void TestSpeakerLibraryModel::configurationMakesTheLibrariesOnce()
{
    ScenarioConfiguration configuration(nullptr, m_base, m_dir->filePath("app"));
    createDefinitionLibraries(configuration);
    DspLibrary *dsp = configuration.dspDefinitions();
    SpeakerLibraryModel *speakers = configuration.speakerDefinitions();
    QVERIFY(dsp && speakers);
    // The casts give both sides the same pointer type and the address of that base, which can
    // differ from the address of the object when a class has several bases.
    QCOMPARE(configuration.dspLibrary(), static_cast<ScenarioDspLibrary *>(dsp));
    QCOMPARE(configuration.speakerLibraryModel(), static_cast<ScenarioSpeakerLibrary *>(speakers));
    QCOMPARE(configuration.speakerLibrary(), static_cast<SpeakerLibrary *>(speakers->library()));
    QVERIFY(configuration.builtInLibFacade());
    QCOMPARE(configuration.builtInLibFacade()->presetLibrary(), static_cast<SpeakerLibrary *>(speakers->library()));
    // The one upload facade over the generic preset library of the installed definitions.
    QVERIFY(configuration.presetLibFacade());
    QCOMPARE(configuration.presetLibFacade()->definitionId(), QStringLiteral("generic.preset_lib"));
    QCOMPARE(configuration.presetLibFacade()->installedLibrary(), static_cast<SpeakerLibrary *>(speakers->library()));
    // The configuration is the QObject parent and deletes both libraries, so these pointers are
    // valid only as long as it lives.
    QCOMPARE(dsp->parent(), &configuration);
    QCOMPARE(speakers->parent(), &configuration);
    QCOMPARE(dsp->installedFolder().absolutePath(), m_base + "/amp_library");
    QCOMPARE(dsp->builtInFolder().absolutePath(), m_dir->filePath("app/demo-projects"));
    // Making the libraries also creates both user folders, here below a base folder that did not
    // exist before.
    QVERIFY(QFileInfo(m_base + "/amp_library").isDir());
    QVERIFY(QFileInfo(m_user).isDir());

    // A second call keeps the existing objects. New ones would leave holders of the first pointers
    // with a different library from the one the configuration hands out.
    createDefinitionLibraries(configuration);
    QCOMPARE(configuration.dspDefinitions(), dsp);
    QCOMPARE(configuration.speakerDefinitions(), speakers);
    QCOMPARE(configuration.findChildren<DspLibrary *>().size(), 1);
}

void TestSpeakerLibraryModel::folderThatCannotBeMadeStopsTheStart_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("message");
    // The messages name the folder in their own words: the folder speaker_library is reported as
    // speaker_lib.
    QTest::newRow("amp_library") << "amp_library" << "Failed to create amp_library directory.";
    QTest::newRow("speaker_library") << "speaker_library" << "Failed to create speaker_lib directory.";
}

void TestSpeakerLibraryModel::folderThatCannotBeMadeStopsTheStart()
{
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    QVERIFY(QDir().mkpath(m_base));
    // A plain file with the folder's name makes creating the folder fail, and it does so for root
    // too, which taking away permissions would not.
    QFile blocker(m_base + "/" + blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScenarioConfiguration configuration(nullptr, m_base, m_dir->filePath("app"));
    LogCapture log;
    // Stays empty if nothing is thrown, so the comparison below also fails when the start simply
    // goes on.
    QString thrown;
    try {
        createDefinitionLibraries(configuration);
    } catch (const Pxa::Exception &e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, message);
    // The message is logged once as critical in addition to being thrown. It is escaped because
    // its full stop would otherwise match any character.
    QCOMPARE(log.lines().filter(QRegularExpression("^critical: " + QRegularExpression::escape(message))).size(), 1);
    QVERIFY(!configuration.dspDefinitions());
    // In the speaker_library row the DSP library's own folder is not blocked, yet no DSP library
    // may remain: either both libraries are attached to the configuration or neither is.
    QVERIFY(configuration.findChildren<QObject *>().isEmpty());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc file has
// to be included below it for the meta-object code to be built.
HALCYRA_TEST_MAIN(TestSpeakerLibraryModel)
#include "tst_speakerlibrarymodel.moc"
