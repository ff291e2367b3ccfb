#include <QtTest>

#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

#include "manager/definitions/dddmanagerwindow.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsplibrary.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "support/dspdefinitionfiles.h"
#include "support/filesystemfaults.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using namespace Pxl;
using HalcyraTest::DspDefinitionSpec;

Q_DECLARE_METATYPE(HalcyraTest::DspDefinitionSpec)

namespace {

const QString DddWindowModelFile = QStringLiteral("0x04_008d_0007");

} // namespace

class TestDddManagerWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyState_data();
    void everyState();
    void uninstallAsksForConfirmation();
    void failedImportIsShownAndNotRemembered();

private:
    QString writeDefinition(const QString &path, const DspDefinitionSpec &spec);

    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
    QString m_builtIn;
    QString m_installed;
    QString m_sources;
};

void TestDddManagerWindow::initTestCase()
{
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDddManagerWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = m_dir->filePath("data");
    m_builtIn = m_dir->filePath("app/demo-projects");
    m_installed = m_data + "/amp_library";
    m_sources = m_dir->filePath("sources");
    QVERIFY(QDir().mkpath(m_installed) && QDir().mkpath(m_builtIn) && QDir().mkpath(m_sources));
    QSettings().remove("dddUploadFnam");
}

void TestDddManagerWindow::cleanup()
{
    m_dir.reset();
}

QString TestDddManagerWindow::writeDefinition(const QString &path, const DspDefinitionSpec &spec)
{
    QString error;
    if (!HalcyraTest::writeDspDefinition(*m_registry, path, spec, &error)) {
        qWarning().noquote() << "fixture failed:" << error;
        return QString();
    }
    return path;
}

// One file per state; revision 3 of the model is installed unless the case
// has a built-in of it. OK answers every question.
void TestDddManagerWindow::everyState_data()
{
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<DspDefinitionSpec>("file");
    QTest::addColumn<bool>("junk");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("installed");

    const DspDefinitionSpec plain;
    DspDefinitionSpec broken;
    broken.breakSignature = true;
    DspDefinitionSpec noModel;
    noModel.modelId = 0xFFFF;
    DspDefinitionSpec noVendor;
    noVendor.vendor = 255;
    DspDefinitionSpec notStandalone;
    notStandalone.standalone = false;
    DspDefinitionSpec newer;
    newer.revision = 4;
    DspDefinitionSpec older;
    older.revision = 2;
    DspDefinitionSpec builtInNewer;
    builtInNewer.revision = 40;
    DspDefinitionSpec changed;
    changed.changeFirstPreset = true;
    DspDefinitionSpec newerChanged = changed;
    newerChanged.revision = 9;
    DspDefinitionSpec olderChanged = changed;
    olderChanged.revision = 1;
    DspDefinitionSpec otherModel;
    otherModel.modelId = 0x21;
    const int ok = QMessageBox::Ok;
    const int cancel = QMessageBox::Cancel;
    const QString replace = "Replace Installed DSP Definition?";
    const QString breaks = "The version you are about to install breaks compatibility with the previously installed ";

    QTest::newRow("unreadable") << false << plain << true << ok << "DDD not readable"
                                << "Sorry, but I cannot read the selected DDD." << false;
    QTest::newRow("signature") << false << broken << false << ok << "DDD corrupt"
                               << "The signature of the DDD file could not be verified." << false;
    QTest::newRow("no model id") << false << noModel << false << ok << "DDD corrupt"
                                 << "The DDD file is not assigned to a valid model id." << false;
    QTest::newRow("no vendor") << false << noVendor << false << ok << "Error Installing DDD"
                               << "The DDD you are trying to import is not compatible with this application version."
                               << false;
    QTest::newRow("built in") << true << builtInNewer << false << ok << "DDD Fixed in Application"
                              << "The definition for this DSP model is hard-wired in this application and cannot be "
                                 "replaced like this. Please update the software instead."
                              << false;
    QTest::newRow("not standalone") << false << notStandalone << false << ok << "DDD no Standalone Device"
                                    << "The DDD file does not represent a standalone amplifer and cannot be imported "
                                       "by this application version."
                                    << false;
    QTest::newRow("new model") << false << otherModel << false << ok << "" << "" << true;
    QTest::newRow("newer revision") << false << newer << false << ok << "" << "" << true;
    QTest::newRow("older revision, OK")
        << false << older << false << ok << replace
        << "A <i>newer</i> revision of the DSP Definition for \"Fixture Model\" (Id: 0x04:008d:0007) is already "
           "installed. Do you want to replace it by the older version?"
        << true;
    QTest::newRow("same revision, Cancel")
        << false << plain << false << cancel << replace
        << "The same DSP definition for \"Fixture Model\" (Id: 0x04:008d:0007) seems to be already installed. Do you "
           "want to reinstall it?"
        << false;
    QTest::newRow("presets changed, newer")
        << false << newerChanged << false << ok << replace
        << breaks + "version of the DSP Definition for \"Fixture Model\" (Id: 0x04:008d:0007). Scenarios built with "
                    "the old version will become invalid. Do you want to go on installing?"
        << true;
    QTest::newRow("presets changed, older")
        << false << olderChanged << false << cancel << replace
        << breaks + "(but <i>newer</i>) version of the DSP Definition for \"Fixture Model\" (Id: 0x04:008d:0007). "
                    "Scenarios built with the previously installed version will become invalid. Do you want to go on "
                    "installing?"
        << false;
    QTest::newRow("presets changed, same")
        << false << changed << false << ok << replace
        << breaks + "(older) version of the DSP Definition for \"Fixture Model\" (Id: 0x04:008d:0007), despite both "
                    "having the same revision number. Scenarios built with the previously installed version will "
                    "become invalid. Do you want to go on installing?"
        << true;
}

void TestDddManagerWindow::everyState()
{
    QFETCH(bool, builtIn);
    QFETCH(DspDefinitionSpec, file);
    QFETCH(bool, junk);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, installed);

    if (builtIn) {
        QVERIFY(!writeDefinition(m_builtIn + "/same.ddd", DspDefinitionSpec()).isEmpty());
    } else {
        QVERIFY(!writeDefinition(m_installed + "/" + DddWindowModelFile, DspDefinitionSpec()).isEmpty());
    }
    const QString path = m_sources + "/candidate.ddd";
    if (junk) {
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("this is not a definition") > 0);
    } else {
        QVERIFY(!writeDefinition(path, file).isEmpty());
    }

    DspLibrary library(m_registry.get(), QDir(m_data), QDir(m_builtIn));
    ScenarioConfiguration configuration(m_registry.get(), m_data, QString());
    ScenarioConfiguration::Libraries libraries;
    libraries.dspLibrary = &library;
    configuration.setLibraries(libraries);
    const QString scenario = m_dir->filePath("working.db");
    QVERIFY(ScenarioFiles::makeScenarioFile(scenario, 17,
                                            {"DELETE FROM routing;", "DELETE FROM line_array_component;",
                                             "DELETE FROM device_loudspeaker_system;", "DELETE FROM device_group_devices;",
                                             "DELETE FROM device WHERE id <> 1;", "DELETE FROM dsp;"}));
    ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(configuration, scenario);
    QVERIFY(manager);
    const int rowsBefore = library.rowCount();

    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::StandardButton(answer);
    prompter->fileAnswer = path;
    DddManagerWindow window(&library, manager.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QString("DSP Definition Manager"));
    auto *install = window.findChild<QPushButton *>("installButton");
    QVERIFY(install && window.findChild<QTableView *>("dddTable"));
    QCOMPARE(install->text(), QString("Install DSP Definition..."));
    QTest::mouseClick(install, Qt::LeftButton);

    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.first().caption, QString("Install DSP Definition ..."));
    QCOMPARE(prompter->fileDialogs.first().filter, QString("Device Definition Data (*.ddd)"));
    QCOMPARE(prompter->boxes.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        QCOMPARE(prompter->boxes.first().title, title);
        QCOMPARE(prompter->boxes.first().text, text);
        QCOMPARE(prompter->boxes.first().parent, &window);
    }
    // Only a file that went to the library is remembered.
    QCOMPARE(QSettings().value("dddUploadFnam").toString(), installed ? path : QString());
    if (installed && file.modelId == 0x21)
        QCOMPARE(library.rowCount(), rowsBefore + 1);
    if (QTest::currentDataTag() == QByteArray("same revision, Cancel")) {
        settleForScreenshot(&window);
        SAVE_SCREENSHOT(&window, "dddmanager_table");
    }
}

void TestDddManagerWindow::uninstallAsksForConfirmation()
{
    QVERIFY(!writeDefinition(m_installed + "/" + DddWindowModelFile, DspDefinitionSpec()).isEmpty());
    DspLibrary library(m_registry.get(), QDir(m_data), QDir(m_builtIn));
    QCOMPARE(library.rowCount(), 1);
    RecordingPrompterGuard prompter;
    DddManagerWindow window(&library, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *table = window.findChild<QTableView *>("dddTable");
    settleForScreenshot(&window);
    QPushButton *button = nullptr;
    QTRY_VERIFY((button = qobject_cast<QPushButton *>(
                     table->indexWidget(library.index(0, DspLibrary::UninstallColumn)))));
    prompter->answer = QMessageBox::Cancel;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QString("Uninstall DSP Definition"));
    QCOMPARE(prompter->boxes.first().text, QString("Click \"Uninstall\" in order to irrevocably remove the DSP "
                                                   "definition for \"Fixture Model\" from your system."));
    QCOMPARE(prompter->boxes.first().acceptText, QString("Uninstall Fixture Model"));
    QCOMPARE(library.rowCount(), 1);
    prompter->answer = QMessageBox::Ok;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(library.rowCount(), 0);
    QVERIFY(!QFileInfo::exists(m_installed + "/" + DddWindowModelFile));
}

// The library says whether the file is in place: a copy that fails (a full
// disk) is shown, and the file is not remembered.
void TestDddManagerWindow::failedImportIsShownAndNotRemembered()
{
    DspDefinitionSpec otherModel;
    otherModel.modelId = 0x21;
    const QString path = writeDefinition(m_sources + "/candidate.ddd", otherModel);
    QVERIFY(!path.isEmpty());
    DspLibrary library(m_registry.get(), QDir(m_data), QDir(m_builtIn));
    ScenarioConfiguration configuration(m_registry.get(), m_data, QString());
    ScenarioConfiguration::Libraries libraries;
    libraries.dspLibrary = &library;
    configuration.setLibraries(libraries);
    const QString scenario = m_dir->filePath("working.db");
    QVERIFY(ScenarioFiles::makeScenarioFile(scenario, 17, {}));
    ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(configuration, scenario);
    QVERIFY(manager);
    RecordingPrompterGuard prompter;
    prompter->fileAnswer = path;
    DddManagerWindow window(&library, manager.get());
    const QStringList before = HalcyraTest::filesBelow(m_installed);
    {
        HalcyraTest::FileSizeLimit fullDisk(QFileInfo(path).size() / 2);
        QTest::mouseClick(window.findChild<QPushButton *>("installButton"), Qt::LeftButton);
    }
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QString("Error Installing DDD"));
    QCOMPARE(prompter->boxes.first().text, QString("An error occurred while trying to install %1.").arg(path));
    QVERIFY(!QSettings().contains("dddUploadFnam"));
    QCOMPARE(HalcyraTest::filesBelow(m_installed), before);
    QCOMPARE(library.rowCount(), 0);
}

HALCYRA_WIDGET_TEST_MAIN(TestDddManagerWindow)
#include "tst_dddmanagerwindow.moc"
