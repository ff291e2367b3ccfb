/*
 * Drives the window that installs and uninstalls speaker definitions, from the click down to the
 * files in the library folder. Before a test function or data row runs, init() builds a private
 * home folder with two installed definitions, a scenario database that uses one of them, and the
 * window over both. A test then starts an install or uninstall, and a recording prompter answers
 * the file dialogs and message boxes and keeps them for inspection. Verification runs on after the
 * starting call has returned, so a test waits for the busy animation to disappear before it looks
 * at boxes, table or files.
 */
#include <QtTest>

#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

#include "common/containers/extendedbusyanimation.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsdfilesmodel.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "support/filesystemfaults.h"
#include "support/hysdfiles.h"
#include "support/presetlibfiles.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using namespace Pxl;

namespace {

// A working scenario whose device 5 is a loudspeaker system of "kv.user.line".
QStringList dsdWindowScenarioEdits()
{
    // Rows naming a device leave line_array_component and device_loudspeaker_system before the
    // devices go, and device 5 is inserted before the two rows that refer to it. The line's type
    // "kv.user.line" and its box "kv.user.box" are what make the definition "kv.user" count as in
    // use, on which the uninstall test and the scenario conflict of refusals() both depend.
    return {QStringLiteral("DELETE FROM device_group_devices;"),
            QStringLiteral("DELETE FROM routing;"),
            QStringLiteral("DELETE FROM line_array_component;"),
            QStringLiteral("DELETE FROM device_loudspeaker_system;"),
            QStringLiteral("DELETE FROM device WHERE id <> 1;"),
            QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("DELETE FROM preset WHERE id <> 1;"),
            QStringLiteral("DELETE FROM preset_device_spec_component;"),
            QStringLiteral("DELETE FROM preset_device_spec;"),
            QStringLiteral("INSERT INTO device VALUES (5, 1, 'LS 5', NULL);"),
            QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_mute, is_solo) VALUES (5, 'kv.user.line', 2, 3, 8, 90, -1, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                           "filter_setting) VALUES (5, 'kv.user.box', 1.5, 0, 0);")};
}

// Gives null when the cell has no widget yet or holds something other than a push button, so a
// caller can poll it until the button appears. The row counts in the view's own model, that is in
// the order shown.
QPushButton *dsdCellButton(QTableView *view, int row, int column)
{
    return qobject_cast<QPushButton *>(view->indexWidget(view->model()->index(row, column)));
}

// Reads the ids through the view's model, top to bottom, so a comparison with a list checks the
// sort order of the table as well as its content.
QStringList dsdTableIds(QTableView *view)
{
    QStringList ids;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        ids << view->model()->index(row, 0).data(DsdFilesModel::IdRole).toString();
    return ids;
}

} // namespace

// The registry is made once and shared by the tests; the other objects are rebuilt in init() and
// torn down in cleanup(). They refer to each other by plain pointer or reference, so a new member
// needs a place in both methods.
class TestDsdManagerWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formAndFirstInstall();
    void cancelledDialogChangesNothing();
    void replaceAsksFirst_data();
    void replaceAsksFirst();
    void refusals_data();
    void refusals();
    void failedImportIsShown_data();
    void failedImportIsShown();
    void uninstallAsksForConfirmation_data();
    void uninstallAsksForConfirmation();
    void closedWindowDropsItsVerification();

private:
    // Writes the document into the folder of import sources and returns its path, or an empty
    // string when writing failed.
    QString writeSource(const QString &name, const QJsonObject &document);
    // Takes the number of message boxes expected since the start of the test, a question and the
    // closing message counted alike.
    void waitForBoxesOrImport(int boxes);

    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The application's data folder inside the temporary home; the library model and the
    // configuration both start from it.
    QString m_base;
    // The folder of installed definitions; the tests look here to see what an install or uninstall
    // did.
    QString m_user;
    // Holds the files offered for import. It lies outside the library folder, so writing a file
    // here installs nothing.
    QString m_sources;
    std::unique_ptr<SpeakerLibraryModel> m_library;
    std::unique_ptr<ScenarioConfiguration> m_configuration;
    // The makers registered before init() replaced them. They are shared by the whole process, so
    // cleanup() has to put them back.
    ScenarioModelRegistry::Makers m_makersBefore;
    ScenarioDbManager::Handle m_manager;
    std::unique_ptr<DsdManagerWindow> m_window;
    // While this lives, dialogs are answered from its prompter and recorded. It is renewed for
    // each test, so the list of boxes starts out empty.
    std::unique_ptr<RecordingPrompterGuard> m_prompter;
};

// Runs once, before the first init(). The registry reads its data from the resource folder and
// stays alive through the cleanups, since the library and the configuration take a pointer to it.
void TestDsdManagerWindow::initTestCase()
{
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Installed: "kv.user" (version 3, its line in the scenario) and "kv.inst",
// which provides the preset "p1" of the product line "kv.line.a".
void TestDsdManagerWindow::init()
{
    // A new folder for each data row too, so an install made by one row can't be found by the
    // next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The variables have to be set before the standard path is asked for below: the data location
    // is derived from them, and a later change would leave m_base pointing at the real home
    // folder.
    qputenv("HOME", m_dir->filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", m_dir->filePath("home/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir->filePath("home/.config").toUtf8());
    m_base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_user = m_base + "/speaker_library";
    m_sources = m_dir->filePath("sources");
    QVERIFY(QDir().mkpath(m_user) && QDir().mkpath(m_sources));
    // Two tests leave a value under this key. Without the removal, a path stored by one of them
    // could be where the next test's file dialog opens.
    QSettings().remove("dsdImportPath");
    // The file name carries the extension ".hysd", whereas an import writes to the bare id
    // "kv.user". replaceAsksFirst() relies on this difference to tell the old file from the new
    // one.
    QVERIFY(HalcyraTest::writeDemoHysd(m_user + "/kv.user.hysd", HalcyraTest::demoDefinitionAs("kv.user", 3, "User")));
    const QString inst = HalcyraTest::writeInstalledDefinition(*m_registry, m_sources, "kv.inst", {"p1"});
    // The helper writes into the source folder; moving the file into the library folder is what
    // makes it an installed definition.
    QVERIFY(!inst.isEmpty() && QFile::rename(inst, m_user + "/kv.inst.hysd"));

    // Built after both files are in place; a file put there later needs a rescan(), as in
    // refusals(). The last argument names a folder that nothing here creates, so the table holds
    // just the two definitions written above.
    m_library = std::make_unique<SpeakerLibraryModel>(QDir(m_base), m_registry.get(), nullptr,
                                                      m_dir->filePath("no-vendor"));
    m_configuration = std::make_unique<ScenarioConfiguration>(m_registry.get(), m_base, QString());
    ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibraryModel = m_library.get();
    // The libraries are handed over before the database is opened with this configuration, because
    // the scenario's device 5 names a system that is defined in one of them.
    m_configuration->setLibraries(libraries);
    // Returns the makers that were in place, which are kept for cleanup(). This has to come before
    // the state is loaded, as loading builds the scenario's objects.
    m_makersBefore = ScenarioModelRegistry::setMakers(ScenarioModelRegistry::withScenarioObjects({}));
    const QString path = m_dir->filePath("working.db");
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, dsdWindowScenarioEdits()));
    m_manager = ScenarioDbManager::openStateDatabase(*m_configuration, path);
    // The window needs a loaded scenario to tell which definitions are in use, so a database that
    // opens but doesn't reach Ready ends the set-up here.
    QVERIFY(m_manager && m_manager->loadState() == ScenarioDbManager::Ready);
    // In place before the window exists, so that no dialog of the window can open for real and
    // block the test.
    m_prompter = std::make_unique<RecordingPrompterGuard>();
    m_window = std::make_unique<DsdManagerWindow>(m_library.get(), m_manager.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Takes things down from user to used: the window points at the library and the manager, the
// manager was opened on the configuration, and the configuration points at the library. The folder
// goes last, because the database and the library files lie in it.
void TestDsdManagerWindow::cleanup()
{
    m_window.reset();
    m_prompter.reset();
    m_manager.reset();
    ScenarioModelRegistry::setMakers(m_makersBefore);
    m_configuration.reset();
    m_library.reset();
    m_dir.reset();
}

QString TestDsdManagerWindow::writeSource(const QString &name, const QJsonObject &document)
{
    // The file name is independent of the id inside the document, which lets a test check that the
    // installed file is named after the id and not after its source.
    const QString path = m_sources + "/" + name + ".hysd";
    return HalcyraTest::writeDemoHysd(path, document) ? path : QString();
}

// Clicks the install button with the file dialog answering the path, then
// waits until the verification's continuation has run.
void TestDsdManagerWindow::waitForBoxesOrImport(int boxes)
{
    // An install must already have been started with the window as parent, since the animation is
    // looked up among the window's children and must be busy at this point.
    auto *busy = m_window->findChild<ExtendedBusyAnimation *>("dsdVerifyBusyAnimation");
    QVERIFY(busy);
    QVERIFY(busy->isBusy());
    // The animation is looked up anew on each poll instead of through the pointer above, which
    // dangles once the animation is deleted. Its disappearance is the sign that the verification's
    // result has been dealt with.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<ExtendedBusyAnimation *>("dsdVerifyBusyAnimation"), 10000);
    QCOMPARE((*m_prompter)->boxes.size(), boxes);
}

// Takes the whole way through the button and the file dialog, while the later tests hand their
// path straight to installSpeakerDefinitionFile().
void TestDsdManagerWindow::formAndFirstInstall()
{
    QCOMPARE(m_window->windowTitle(), QString("Speaker Definition Manager"));
    auto *table = m_window->findChild<QTableView *>("dsdTable");
    auto *install = m_window->findChild<QPushButton *>("installButton");
    QVERIFY(table && install);
    QCOMPARE(install->text(), QString("Install Speaker Definition ..."));
    QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    QVERIFY(table->horizontalHeader()->isSectionHidden(DsdFilesModel::OriginColumn));
    // "kv.user" was written first in init() but is listed second: the table sorts by id. The same
    // rule puts "kv.fresh" on top after the install below.
    QCOMPARE(dsdTableIds(table), (QStringList{"kv.inst", "kv.user"}));

    const QString path = writeSource("fresh", HalcyraTest::demoDefinitionAs("kv.fresh", 1, "Fresh line"));
    (*m_prompter)->fileAnswer = path;
    QTest::mouseClick(install, Qt::LeftButton);
    // The prompter answers within the click, so the dialog is already on record when mouseClick()
    // returns.
    QCOMPARE((*m_prompter)->fileDialogs.size(), 1);
    QCOMPARE((*m_prompter)->fileDialogs.first().caption, QString("Install Speaker Definition ..."));
    QCOMPARE((*m_prompter)->fileDialogs.first().filter, QString("Halcyra speaker definition (*.hysd)"));
    // Found without waiting, because the click returns while the verification is still under way.
    auto *busy = m_window->findChild<ExtendedBusyAnimation *>("dsdVerifyBusyAnimation");
    QVERIFY(busy);
    QCOMPARE(busy->explanation(), QString("Validating HYSD..."));
    SAVE_SCREENSHOT(m_window.get(), "dsdmanager_validating");
    // One box, the closing message: "kv.fresh" is not installed yet, so no question about
    // replacing comes before it.
    waitForBoxesOrImport(1);
    // The install is told, naming the definition.
    const RecordingPrompter::Box &told = (*m_prompter)->boxes.first();
    QCOMPARE(told.icon, QMessageBox::Information);
    QCOMPARE(told.title, QString("Speaker Definition Installed"));
    QCOMPARE(told.text, QString("The speaker definition Fresh line (kv.fresh) has been installed."));
    QCOMPARE(told.parent, m_window.get());
    // The source was "fresh.hysd"; the installed file bears the id alone, without extension.
    QVERIFY(QFileInfo::exists(m_user + "/kv.fresh"));
    QCOMPARE(dsdTableIds(table), (QStringList{"kv.fresh", "kv.inst", "kv.user"}));
    // The setting keeps the full path of the chosen file, not just its folder.
    QCOMPARE(QSettings().value("dsdImportPath").toString(), path);
    // The next dialog opens on the file chosen last.
    (*m_prompter)->fileAnswer.clear();
    // With the answer cleared, the dialog counts as cancelled: it is recorded with its start
    // directory, but no second install begins.
    QTest::mouseClick(install, Qt::LeftButton);
    QCOMPARE((*m_prompter)->fileDialogs.last().directory, path);
    settleForScreenshot(m_window.get());
    SAVE_SCREENSHOT(m_window.get(), "dsdmanager_installed");
}

// The stored path doesn't exist and serves as a marker: if a cancelled dialog wrote its empty
// answer to the settings, the marker would be gone.
void TestDsdManagerWindow::cancelledDialogChangesNothing()
{
    QSettings().setValue("dsdImportPath", "/nowhere/x.hysd");
    (*m_prompter)->fileAnswer.clear();
    QTest::mouseClick(m_window->findChild<QPushButton *>("installButton"), Qt::LeftButton);
    // No wait is needed for this. A started install has its animation by the time the click
    // returns, as formAndFirstInstall() shows.
    QVERIFY(!m_window->findChild<ExtendedBusyAnimation *>("dsdVerifyBusyAnimation"));
    QCOMPARE(QSettings().value("dsdImportPath").toString(), QString("/nowhere/x.hysd"));
    QVERIFY((*m_prompter)->boxes.isEmpty());
}

// The installed "kv.user" has version 3, so 3 is equal, 2 is older and 4 is newer than what is
// there. The %1 in a question is filled with the path of the offered file; an empty question means
// that none is expected.
void TestDsdManagerWindow::replaceAsksFirst_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("replaced");
    const QString equal = "This speaker definition seems to be readily installed. Do you want to overwrite it with %1?";
    const QString newer =
        "A newer version of this speaker definition is readily installed. Do you want to replace it with %1?";
    QTest::newRow("equal, OK") << 3 << int(QMessageBox::Ok) << equal << true;
    QTest::newRow("equal, Cancel") << 3 << int(QMessageBox::Cancel) << equal << false;
    QTest::newRow("newer installed, OK") << 2 << int(QMessageBox::Ok) << newer << true;
    // The answer is Cancel on purpose: if a question were asked after all, it would be declined
    // and the replacement expected here would not happen.
    QTest::newRow("newer file") << 4 << int(QMessageBox::Cancel) << QString() << true;
}

void TestDsdManagerWindow::replaceAsksFirst()
{
    QFETCH(int, version);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, replaced);

    const QString path = writeSource("user", HalcyraTest::demoDefinitionAs("kv.user", version, "Replacement"));
    QFile installed(m_user + "/kv.user.hysd");
    QVERIFY(installed.open(QIODevice::ReadOnly));
    // Kept to show that a declined replacement leaves the installed file the same byte for byte.
    // The file is closed again so that it can be reopened further down.
    const QByteArray before = installed.readAll();
    installed.close();
    (*m_prompter)->answer = QMessageBox::StandardButton(answer);
    m_window->installSpeakerDefinitionFile(path, m_window.get());
    // The question when there is one, then the install told.
    waitForBoxesOrImport((question.isEmpty() ? 0 : 1) + (answer == QMessageBox::Ok || question.isEmpty() ? 1 : 0));
    if (!question.isEmpty()) {
        const RecordingPrompter::Box &box = (*m_prompter)->boxes.first();
        QCOMPARE(box.title, QString("Replace Installed Speaker Definition?"));
        QCOMPARE(box.text, question.arg(path));
        QCOMPARE(box.icon, QMessageBox::Question);
    }
    // A replacement goes to the file named after the id; the older file
    // under another name is removed.
    QCOMPARE(QFileInfo::exists(m_user + "/kv.user"), replaced);
    QCOMPARE(QFileInfo::exists(m_user + "/kv.user.hysd"), !replaced);
    if (!replaced) {
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), before);
    }
    // Asks the library model itself, without a rescan by the test, so the import must have
    // refreshed it.
    QCOMPARE(m_library->library()->entry("kv.user").info.name, QString(replaced ? "Replacement" : "User"));
    if (replaced)
        QCOMPARE((*m_prompter)->boxes.last().text,
                 QString("The speaker definition Replacement (kv.user) has been installed."));
}

// The file column is a key by which refusals() decides what to build. A %1 in the text stands for
// the path of the built file, which is not known until then.
void TestDsdManagerWindow::refusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");

    QTest::newRow("preset conflict")
        << "conflict" << "Speaker Definition Conflict"
        << "<p>The Halcyra speaker definition you are trying to import contains definitions that are conflicting "
           "with others that are currently installed:</p><ul><li>Preset: kv.line.a.top.p1 already found in "
           "kv.inst</li></ul>"
        << int(Qt::RichText);
    // Ids from the file are text: they never turn into markup.
    QTest::newRow("preset conflict with markup")
        << "markup" << "Speaker Definition Conflict"
        << "<p>The Halcyra speaker definition you are trying to import contains definitions that are conflicting "
           "with others that are currently installed:</p><ul><li>Preset: kv.line.a.&lt;b&gt;top&lt;/b&gt;.p1 "
           "already found in kv.markup</li></ul>"
        << int(Qt::RichText);
    // The file drops a system that device 5 uses. It has version 4 against the installed 3, so no
    // question about replacing comes first and the refusal is the single box.
    QTest::newRow("scenario conflict")
        << "drops the line" << "Speaker Definition Breaks Current ORV Project"
        << "The Halcyra speaker definition you are trying to import removes or redefines objects that are currently "
           "in use. In order to import the Halcyra speaker definition, please remove these objects manually or start "
           "with an empty project first."
        << int(Qt::PlainText);
    QTest::newRow("default preset library")
        << "generic" << "Failed Installing HYSD" << "The default preset lib cannot be overridden by a custom HYSD."
        << int(Qt::PlainText);
    QTest::newRow("incompatible")
        << "vendor 255" << "Error Installing Speaker Definition"
        << "The Halcyra speaker definition you are trying to import is not compatible with this application "
           "version.\nFile: %1\nThe definition kv.fresh names no vendor id."
        << int(Qt::PlainText);
    // The check's cause: the system, its DSP type, the channel, the set.
    QTest::newRow("channel that cannot be written")
        << "unresolved" << "Error Installing Speaker Definition"
        << "The HYSD file could not be verified successfully.\nFile: %1\nWhile building preset: System "
           "kv.fresh.cluster (DSP type 273): channel 0 of DSP setting 0 of component kv.fresh.box (filter $hf, filter "
           "set kv.fresh.std) cannot be written into its preset: ConfigurationError: Couldn't parse \"filter\": "
           "Referenced filter $hf is undefined in kv.fresh for filterset kv.fresh.std"
        << int(Qt::PlainText);
    // The file and the reader's cause.
    QTest::newRow("unreadable")
        << "junk" << "Error Installing Speaker Definition"
        << "The HYSD file could not be verified successfully.\nFile: %1\nConfigurationError: Couldn't parse \"%1\": "
           "not a zip archive"
        << int(Qt::PlainText);
}

// Builds the file for the row's key, offers it, and expects one critical box and an unchanged
// library folder.
void TestDsdManagerWindow::refusals()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, format);

    QString path;
    if (file == "conflict") {
        // "kv.other" is made with the same preset "p1" as the installed "kv.inst", so both claim
        // kv.line.a.top.p1 although their ids differ.
        const QString written = HalcyraTest::writeInstalledDefinition(*m_registry, m_sources, "kv.other", {"p1"});
        path = m_sources + "/conflict.hysd";
        QVERIFY(!written.isEmpty() && QFile::rename(written, path));
    } else if (file == "markup") {
        // The speaker's name is part of the preset's id. With these tags in it the id differs from
        // that of "kv.inst", so the conflict is with "kv.markup" alone.
        const QString speaker = "<b>top</b>";
        const QString installed =
            HalcyraTest::writeInstalledDefinition(*m_registry, m_sources, "kv.markup", {"p1"}, QString(), speaker);
        QVERIFY(!installed.isEmpty() && QFile::rename(installed, m_user + "/kv.markup.hysd"));
        // "kv.markup" was put into the folder after the library had been built; until the rescan
        // the library doesn't know it and would see no conflict.
        m_library->rescan();
        const QString written =
            HalcyraTest::writeInstalledDefinition(*m_registry, m_sources, "kv.other", {"p1"}, QString(), speaker);
        path = m_sources + "/markup.hysd";
        QVERIFY(!written.isEmpty() && QFile::rename(written, path));
    } else if (file == "drops the line") {
        QJsonObject document = HalcyraTest::demoDefinitionAs("kv.user", 4);
        QJsonArray systems = document.value("speaker_systems").toArray();
        systems.removeAt(0);
        // The array taken out above is a copy, so the shortened one has to be put back into the
        // document.
        document.insert("speaker_systems", systems);
        path = writeSource(file, document);
    } else if (file == "generic") {
        HalcyraTest::PresetLibSpec spec;
        spec.id = ProperSpeakerLibrary::GenericPresetLibId;
        path = m_sources + "/generic.hysd";
        QVERIFY(HalcyraTest::writePresetLibFile(path, spec));
    } else if (file == "unresolved") {
        QJsonObject document = HalcyraTest::demoDefinitionAs("kv.fresh", 1);
        // The set maps "hf" to a filter named "gone", and the expected message reports $hf as
        // undefined. The "~" stands for the definition's own id: "~.std" appears in the message as
        // kv.fresh.std.
        const QJsonObject set{{"filterset_id", "~.std"}, {"name", "Standard"}, {"filtermap", QJsonObject{{"hf", "gone"}}}};
        document.insert("filtersets", QJsonArray{set});
        path = writeSource(file, document);
    } else if (file == "vendor 255") {
        QJsonObject document = HalcyraTest::demoDefinitionAs("kv.fresh", 1);
        document.insert("vendor_id", 255);
        path = writeSource(file, document);
    } else {
        path = m_sources + "/junk.hysd";
        QFile junk(path);
        // Four bytes that are no zip archive. The file object goes out of scope with this branch,
        // which flushes and closes the file before the window reads it.
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("junk") == 4);
    }
    QVERIFY(!path.isEmpty());
    // Taken after the branches above, because the markup case adds an installed file of its own.
    const QStringList filesBefore = QDir(m_user).entryList(QDir::Files);

    m_window->installSpeakerDefinitionFile(path, m_window.get());
    waitForBoxesOrImport(1);
    const RecordingPrompter::Box &box = (*m_prompter)->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, title);
    // arg() is called just for texts that have a marker; on a text without one Qt prints a warning
    // about a missing argument.
    QCOMPARE(box.text, text.contains(QLatin1String("%1")) ? text.arg(path) : text);
    QCOMPARE(int(box.format), format);
    QCOMPARE(box.parent, m_window.get());
    QCOMPARE(QDir(m_user).entryList(QDir::Files), filesBefore);
}

// A copy that fails (a full disk) is shown on the first install and on a
// replacement alike; the installed files stay as they were.
void TestDsdManagerWindow::failedImportIsShown_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("version");
    QTest::newRow("first install") << "kv.fresh" << 1;
    QTest::newRow("replacement") << "kv.user" << 3;
}

// The source is written before the limit applies and the checks come after it has ended, so the
// copy into the library is what fails.
void TestDsdManagerWindow::failedImportIsShown()
{
    QFETCH(QString, id);
    QFETCH(int, version);
    const QString path = writeSource("big", HalcyraTest::demoDefinitionAs(id, version));
    QVERIFY(!path.isEmpty());
    const QStringList before = HalcyraTest::filesBelow(m_user);
    (*m_prompter)->answer = QMessageBox::Ok;
    {
        HalcyraTest::FileSizeLimit fullDisk(64);
        m_window->installSpeakerDefinitionFile(path, m_window.get());
        // The wait belongs inside the block: the copy is made when the verification has finished,
        // not in the call above, and with the limit already lifted it would succeed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<ExtendedBusyAnimation *>("dsdVerifyBusyAnimation"), 10000);
    }
    const RecordingPrompter::Box &last = (*m_prompter)->boxes.last();
    QCOMPARE(last.icon, QMessageBox::Critical);
    QCOMPARE(last.title, QString("Failed Installing HYSD"));
    QCOMPARE(last.text, QString("An error occurred while trying to install %1.").arg(path));
    // Version 3 equals the installed one, so that row gets the question, answered with OK, and
    // then the error: 2 boxes. The first install gets the error alone.
    QCOMPARE((*m_prompter)->boxes.size(), version == 3 ? 2 : 1);
    // A partly written file left behind by the failed copy would show up in this list.
    QCOMPARE(HalcyraTest::filesBelow(m_user), before);
}

void TestDsdManagerWindow::uninstallAsksForConfirmation_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("Uninstall") << int(QMessageBox::Ok) << true;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
}

// The table is sorted by id, so row 0 is "kv.inst", which can go, and row 1 is "kv.user", which
// the scenario holds on to.
void TestDsdManagerWindow::uninstallAsksForConfirmation()
{
    QFETCH(int, answer);
    QFETCH(bool, removed);
    auto *table = m_window->findChild<QTableView *>("dsdTable");
    settleForScreenshot(m_window.get());
    // kv.user's line stands in the scenario: its button is disabled.
    QPushButton *inUse = nullptr;
    // The buttons may appear some time after the window, so the lookup is repeated until it gives
    // one; the assignment inside the check keeps the button found.
    QTRY_VERIFY((inUse = dsdCellButton(table, 1, DsdFilesModel::UninstallColumn)));
    QVERIFY(!inUse->isEnabled());
    QCOMPARE(inUse->toolTip(), QString("Speaker Definition is currently in use"));
    QPushButton *button = dsdCellButton(table, 0, DsdFilesModel::UninstallColumn);
    QVERIFY(button && button->isEnabled());
    (*m_prompter)->answer = QMessageBox::StandardButton(answer);
    // Question, removal and table update all happen within the click, so the checks below need no
    // waiting.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    const RecordingPrompter::Box &box = (*m_prompter)->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QString("Uninstall Speaker Definition"));
    QCOMPARE(box.text, QString("Click \"Uninstall\" in order to irrevocably remove the speaker definition Demo line "
                               "from your system."));
    QCOMPARE(box.acceptText, QString("Uninstall Demo line"));
    // "kv.inst" was installed under a name with extension, and the uninstall has to find that file
    // too, not just one named by the bare id.
    QCOMPARE(QFileInfo::exists(m_user + "/kv.inst.hysd"), !removed);
    QCOMPARE(dsdTableIds(table), removed ? QStringList{"kv.user"} : (QStringList{"kv.inst", "kv.user"}));
}

// The animation gets a parent other than the window. As a child of the window it would be deleted
// along with it, and its disappearance would prove nothing about the pending verification.
void TestDsdManagerWindow::closedWindowDropsItsVerification()
{
    const QString path = writeSource("fresh", HalcyraTest::demoDefinitionAs("kv.fresh", 1));
    QWidget parent;
    m_window->installSpeakerDefinitionFile(path, &parent);
    QVERIFY(parent.findChild<ExtendedBusyAnimation *>("dsdVerifyBusyAnimation"));
    // Destroys the window while the verification is under way. The wait that follows runs the
    // event loop, which gives a late result the chance to do harm before the checks.
    m_window.reset();
    // The busy animation goes with the continuations; nothing is installed.
    QTRY_VERIFY(!parent.findChild<ExtendedBusyAnimation *>("dsdVerifyBusyAnimation"));
    QVERIFY((*m_prompter)->boxes.isEmpty());
    QVERIFY(!QFileInfo::exists(m_user + "/kv.fresh"));
}

// Supplies main() for the test class. The include after it is needed because a class with Q_OBJECT
// declared in a source file has its generated code compiled in here.
HALCYRA_WIDGET_TEST_MAIN(TestDsdManagerWindow)
#include "tst_dsdmanagerwindow.moc"
