/*
 * Tests the library of DSP definitions, which is at once a table model, the checker and installer
 * of definition files and the place where scenario devices look up their definition. Each test
 * gets a temporary tree with a built-in folder, a data folder and a folder of source files, writes
 * signed or deliberately spoiled definitions there and then starts a library on it. The start
 * scans both definition folders, so files laid down by hand must come first; after that, changes
 * go through import, uninstall or a rescan. Many tests compare the files on disk as well as the
 * rows, because a refused or failed operation must leave both as they were.
 */
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QFont>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

#include "pxa/core/exception.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/definitions/dsplibrary.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "support/dspdefinitionfiles.h"
#include "support/filesystemfaults.h"
#include "support/logcapture.h"
#include "support/scenariofiles.h"
#include "support/testmain.h"

// Lets the struct travel in a QVariant, which the data tables need for addColumn and QFETCH. It
// has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(HalcyraTest::DspDefinitionSpec)

using namespace Pxl;
using HalcyraTest::DspDefinitionSpec;

namespace {

// The model-id text and the file name of the same definition; the name has underscores where the
// text has colons. The parts are vendor, device type and model id in hexadecimal, so the default
// spec is vendor 4, type 141 (0x8d) and model 7.
const QString kDspFixtureText = QStringLiteral("0x04:008d:0007");
const QString kDspFixtureFile = QStringLiteral("0x04_008d_0007");

// A device of a scenario whose DSP has the given model.
class DspTestDevice : public DeviceObject
{
public:
    // Needs no database row: the library's in-use check can be tested with the model id alone.
    explicit DspTestDevice(const QString &modelId)
        : m_modelId(modelId)
    {
    }
    QString modelIdString() override { return m_modelId; }

private:
    QString m_modelId;
};

// The devices of a scenario, without a database.
class DspTestDevices : public DevicesModel
{
public:
    // Makes one device per id in the given order, so row n answers the nth id of the list.
    explicit DspTestDevices(const QStringList &modelIds)
    {
        for (const QString &id : modelIds)
            m_devices.push_back(std::make_unique<DspTestDevice>(id));
    }
    int rowCount(const QModelIndex & = QModelIndex()) const override { return int(m_devices.size()); }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }
    // The model keeps ownership, so the pointer is valid while the model lives. A row outside the
    // list, a negative one included, makes at() throw instead of reading past the end.
    DeviceObject *deviceObjectAt(int row) const override { return m_devices.at(size_t(row)).get(); }
    QString tableName() const override { return QStringLiteral("device"); }
    QStringList columns() const override { return {QStringLiteral("id")}; }
    // No device is ever built from an SQL record here; the constructor has made them already.
    AbstractPersistentObject *createObject(const QSqlRecord &) override { return nullptr; }

private:
    std::vector<std::unique_ptr<DspTestDevice>> m_devices;
};

// Every file below the folder, hidden ones too, relative to it.
QStringList dspLibraryModelIdTexts(const DspLibrary &library)
{
    // Collects the model-id text of each row in row order, so a comparison with a list checks the
    // order and the number of rows too.
    QStringList texts;
    for (int row = 0; row < library.rowCount(); ++row)
        texts << library.modelIdText(row);
    return texts;
}

} // namespace

// Each test makes its library itself through makeLibrary(), after laying out the files it needs.
// The *_data slots feed the test of the same name, one run per row, with init() and cleanup()
// around each run.
class TestDspLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsSignedDefinitionsOfBothFolders();
    void tableShowsTheDefinitions();
    void checkImportStates_data();
    void checkImportStates();
    void checkImportRefusesPresetsOutsideTheirDescription();
    void importReplacesAndUninstallRemoves();
    void failedImportKeepsTheInstalledDefinition_data();
    void failedImportKeepsTheInstalledDefinition();
    void onlyModelIdTextsNameFiles_data();
    void onlyModelIdTextsNameFiles();
    void definitionsInUseCannotBeUninstalled();
    void importChecksTheCopyItInstalls_data();
    void importChecksTheCopyItInstalls();
    void demoProjectBesideTheDefinitionsIsNoDefinition();
    void folderThatCannotBeMadeStopsTheStart();

private:
    // The default spec gives a valid definition with the model-id text kDspFixtureText and
    // revision 3; many expected values below rest on that.
    QString writeDefinition(const QString &path, const DspDefinitionSpec &spec = DspDefinitionSpec());
    std::unique_ptr<DspLibrary> makeLibrary();

    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The library gets m_data and m_builtIn. It keeps what it installs in m_installed, the
    // amp_library folder below m_data, and m_sources is a place it does not scan.
    QString m_data;
    QString m_builtIn;
    QString m_installed;
    QString m_sources;
};

void TestDspLibrary::initTestCase()
{
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

void TestDspLibrary::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = m_dir->filePath(QStringLiteral("data"));
    m_builtIn = m_dir->filePath(QStringLiteral("app/demo-projects"));
    m_installed = m_data + QStringLiteral("/amp_library");
    m_sources = m_dir->filePath(QStringLiteral("sources"));
    // The amp_library folder is left out on purpose: the library makes it at its start. A test
    // that wants a definition installed beforehand has to create the folder itself.
    QVERIFY(QDir().mkpath(m_data) && QDir().mkpath(m_builtIn) && QDir().mkpath(m_sources));
}

void TestDspLibrary::cleanup()
{
    m_dir.reset();
}

QString TestDspLibrary::writeDefinition(const QString &path, const DspDefinitionSpec &spec)
{
    QString error;
    // QVERIFY cannot be used in a function that returns a value. The reason is logged instead and
    // an empty path returned, which callers test with isEmpty().
    if (!HalcyraTest::writeDspDefinition(*m_registry, path, spec, &error)) {
        qWarning().noquote() << "fixture failed:" << error;
        return QString();
    }
    return path;
}

std::unique_ptr<DspLibrary> TestDspLibrary::makeLibrary()
{
    // The folders are scanned during construction, so what is in them at this moment is what the
    // rows show.
    return std::make_unique<DspLibrary>(m_registry.get(), QDir(m_data), QDir(m_builtIn));
}

// Built-ins (project and definition files, by name) come first; an unsigned
// file, a file without vendor and a name that is not a bare model-id file
// name are not listed, and each skip of a definition is logged.
void TestDspLibrary::listsSignedDefinitionsOfBothFolders()
{
    // Model 0x21 is in b.ddd and model 0x22 in a.zorp, so ordering by file name and ordering by
    // model id give opposite results. The expected list starts with 0022, which shows that the
    // file name decides.
    DspDefinitionSpec other;
    other.modelId = 0x21;
    QVERIFY(!writeDefinition(m_builtIn + "/b.ddd", other).isEmpty());
    DspDefinitionSpec first;
    first.modelId = 0x22;
    QVERIFY(!writeDefinition(m_builtIn + "/a.zorp", first).isEmpty());
    DspDefinitionSpec unsignedBuiltIn;
    unsignedBuiltIn.modelId = 0x23;
    unsignedBuiltIn.breakSignature = true;
    QVERIFY(!writeDefinition(m_builtIn + "/c.ddd", unsignedBuiltIn).isEmpty());
    DspDefinitionSpec noVendor;
    // Vendor 255 stands for no vendor. Such a file is passed over with a debug line, while a
    // broken signature gives a warning.
    noVendor.vendor = 255;
    QVERIFY(!writeDefinition(m_builtIn + "/d.ddd", noVendor).isEmpty());
    // A valid definition under an extension that the scan of the built-in folder does not take.
    QVERIFY(!writeDefinition(m_builtIn + "/e.txt").isEmpty());

    QVERIFY(QDir().mkpath(m_installed));
    QVERIFY(!writeDefinition(m_installed + "/" + kDspFixtureFile).isEmpty());
    // Dropped into the folder by hand, not signed.
    DspDefinitionSpec dropped;
    dropped.modelId = 8;
    dropped.breakSignature = true;
    QVERIFY(!writeDefinition(m_installed + "/0x04_008d_0008", dropped).isEmpty());
    // Valid and signed, but the installed folder takes bare model-id names, so the extension alone
    // keeps it out.
    DspDefinitionSpec withExtension;
    withExtension.modelId = 9;
    QVERIFY(!writeDefinition(m_installed + "/0x04_008d_0009.ddd", withExtension).isEmpty());

    // Capturing begins after the fixtures are written and before the library starts, so the lines
    // come from the scan.
    LogCapture log;
    const auto library = makeLibrary();
    QCOMPARE(dspLibraryModelIdTexts(*library), QStringList({"0x04:008d:0022", "0x04:008d:0021", kDspFixtureText}));
    // Rows 0 and 1 are built in; the installed definition follows at row 2.
    QCOMPARE(library->builtInCount(), 2);
    QVERIFY(log.lines().contains("warning: Skipping DSP definition with invalid signature: " + m_builtIn + "/c.ddd"));
    QVERIFY(log.lines().contains("warning: Skipping DSP definition with invalid signature: " + m_installed
                                 + "/0x04_008d_0008"));
    QVERIFY(log.lines().contains("debug: Skipping DSP definition without vendor: " + m_builtIn + "/d.ddd"));
    QCOMPARE(library->indexOf(kDspFixtureText), 2);
    QCOMPARE(library->indexOf("0x04:008d:0008"), -1);
    // What a scenario's devices ask of the library: the listed definition of a model, none for an unlisted one.
    const ScenarioDspLibrary &scenarioSide = *library;
    QCOMPARE(scenarioSide.definition(kDspFixtureText), library->entryAt(2));
    // Without this check the comparison above would also pass if both sides were null.
    QVERIFY(scenarioSide.definition(kDspFixtureText));
    QCOMPARE(scenarioSide.definition("0x04:008d:0008"), static_cast<DbManager *>(nullptr));
    // The identity takes the same three parts as the text: 4, 0x8d and 0x21 mean 0x04:008d:0021.
    // Model 9 exists just as the file with an extension, so it is not contained.
    QVERIFY(library->contains(Pxa::DeviceIdentity(4, 0x8d, {0x21})));
    QVERIFY(!library->contains(Pxa::DeviceIdentity(4, 0x8d, {0x09})));
}

void TestDspLibrary::tableShowsTheDefinitions()
{
    DspDefinitionSpec builtIn;
    builtIn.modelId = 0x21;
    // A definition without a name of its own, to see what the name column shows instead.
    builtIn.modelName = QString();
    QVERIFY(!writeDefinition(m_builtIn + "/b.ddd", builtIn).isEmpty());
    QVERIFY(QDir().mkpath(m_installed));
    DspDefinitionSpec installed;
    // The extra preset is the "Third" in the presets column; the default definition has two.
    installed.appendPreset = true;
    installed.revision = 12;
    QVERIFY(!writeDefinition(m_installed + "/" + kDspFixtureFile, installed).isEmpty());
    const auto library = makeLibrary();
    QAbstractItemModelTester tester(library.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(library->rowCount(), 2);
    QCOMPARE(library->columnCount(), 5);

    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << library->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"Model Name", "Model Id", "Rev.", "Presets", "Uninstall"}));
    QVERIFY(!library->headerData(0, Qt::Vertical).isValid());
    QVERIFY(!library->headerData(5, Qt::Horizontal).isValid());
    QVERIFY(!library->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return library->data(library->index(row, column), role);
    };
    // Without a model name the device type's name stands in.
    QCOMPARE(cell(0, 0).toString(), QString("ZOR Amplifier 141"));
    QCOMPARE(cell(1, 0).toString(), QString("Fixture Model"));
    QCOMPARE(cell(1, 1).toString(), kDspFixtureText);
    QCOMPARE(cell(1, 2).toInt(), 12);
    QCOMPARE(cell(1, 3).toString(), QString("First, Second, Third"));
    QCOMPARE(cell(0, 4, Qt::ToolTipRole).toString(),
             QString("DSP Definition belongs to this software packet and cannot be uninstalled"));
    QCOMPARE(cell(1, 4, Qt::ToolTipRole).toString(), QString("Click to uninstall"));
    QCOMPARE(cell(1, 4, Qt::UserRole).toString(), QString("button"));
    // The id role answers from a column other than the id column as well, here the revision.
    QCOMPARE(cell(0, 2, Qt::UserRole + 1).toString(), QString("0x04:008d:0021"));
    const QFont font = cell(1, 0, Qt::FontRole).value<QFont>();
    // 75 is QFont::Bold on the weight scale of Qt 5.
    QCOMPARE(font.weight(), 75);
    QCOMPARE(font.pointSize(), 14);
    QVERIFY(!cell(1, 1, Qt::FontRole).isValid());
    QVERIFY(!cell(1, 4).isValid());
    QVERIFY(!cell(1, 0, Qt::ToolTipRole).isValid());
    // For a built-in definition the uninstall cell alone is disabled; the other cells of its row
    // stay enabled.
    QVERIFY(!(library->flags(library->index(0, 4)) & Qt::ItemIsEnabled));
    QVERIFY(library->flags(library->index(0, 3)) & Qt::ItemIsEnabled);
    QVERIFY(library->flags(library->index(1, 4)) & Qt::ItemIsEnabled);
    // Without a definition the text is made of question marks, which can match no listed
    // definition and no file name.
    QCOMPARE(dspModelIdText(nullptr), QString("0x??:????:????"));
}

void TestDspLibrary::checkImportStates_data()
{
    // The expected state is a plain number because the same value is compared with the library's
    // enum and with the int of the scenario's check. Reordering the enum changes the meaning of
    // these rows.
    QTest::addColumn<bool>("builtInSame");      // a built-in of the file's model
    QTest::addColumn<int>("installedRevision"); // -1: none installed
    QTest::addColumn<DspDefinitionSpec>("file");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("presetsChanged");

    // Equals what the test installs at revision 3, so each spec below differs from the installed
    // definition in just the fields it sets.
    const DspDefinitionSpec plain;
    DspDefinitionSpec unsignedFile;
    unsignedFile.breakSignature = true;
    DspDefinitionSpec noModel;
    noModel.modelId = 0xFFFF;
    DspDefinitionSpec noVendor;
    noVendor.vendor = 255;
    DspDefinitionSpec notStandalone;
    notStandalone.standalone = false;
    DspDefinitionSpec secondGeneration;
    secondGeneration.deviceType = 176;
    DspDefinitionSpec newer;
    newer.revision = 4;
    DspDefinitionSpec older;
    older.revision = 2;
    DspDefinitionSpec appended;
    appended.appendPreset = true;
    DspDefinitionSpec changed;
    changed.changeFirstPreset = true;
    // Copied from the changed spec, so it has both a newer revision and a different first preset.
    DspDefinitionSpec newerChanged = changed;
    newerChanged.revision = 9;
    DspDefinitionSpec builtInNewer;
    builtInNewer.revision = 40;

    // The file column is not used in this row: the test writes plain text instead of a definition.
    QTest::newRow("not a database") << false << 3 << plain << true << 0 << "" << false;
    QTest::newRow("signature broken") << false << 3 << unsignedFile << false << 1 << "" << false;
    QTest::newRow("no model id") << false << -1 << noModel << false << 2 << "" << false;
    // The id text is still reported here, with ff as the vendor, whereas the rows for an
    // unreadable file, a broken signature, a missing model id and an unsuitable type expect an
    // empty text.
    QTest::newRow("no vendor") << false << -1 << noVendor << false << 3 << "0xff:008d:0007" << false;
    // The built-in has revision 3 and the file 40. The state is still the one for built-ins, so a
    // definition that ships with the program cannot be replaced by a newer file.
    QTest::newRow("built-in, any revision") << true << -1 << builtInNewer << false << 4 << kDspFixtureText << false;
    QTest::newRow("not standalone") << false << -1 << notStandalone << false << 5 << "" << false;
    QTest::newRow("second generation type") << false << -1 << secondGeneration << false << 5 << "" << false;
    QTest::newRow("new") << false << -1 << plain << false << 6 << kDspFixtureText << false;
    // The installed revision is 3, so 4 counts as newer and 2, in the next row, as older.
    QTest::newRow("newer revision") << false << 3 << newer << false << 7 << kDspFixtureText << false;
    QTest::newRow("older revision") << false << 3 << older << false << 8 << kDspFixtureText << false;
    QTest::newRow("same revision") << false << 3 << plain << false << 9 << kDspFixtureText << false;
    // A preset added at the end does not count as a change, since the presets already known keep
    // their content. Changing the first one does, whether the revision is the same or newer.
    QTest::newRow("same revision, a preset appended") << false << 3 << appended << false << 9 << kDspFixtureText << false;
    QTest::newRow("same revision, first preset changed") << false << 3 << changed << false << 9 << kDspFixtureText << true;
    QTest::newRow("newer revision, first preset changed")
        << false << 3 << newerChanged << false << 7 << kDspFixtureText << true;
}

// A definition is a file from outside: a preset that its description refuses
// (here a name longer than the device keeps) leaves it unreadable, named.
void TestDspLibrary::checkImportRefusesPresetsOutsideTheirDescription()
{
    // The two lengths lie on either side of the limit: a name of 22 characters is accepted, one of
    // 23 refused.
    for (const int length : {22, 23}) {
        DspDefinitionSpec named;
        named.firstPresetName = QString(length, QLatin1Char('w'));
        const QString path = m_sources + QStringLiteral("/named%1.ddd").arg(length);
        QVERIFY(!writeDefinition(path, named).isEmpty());
        const auto library = makeLibrary();
        const DspLibrary::ImportCheck check = library->checkImport(path);
        const ScenarioDspLibrary::FileCheck scenarioCheck = library->checkDefinitionFile(path);
        if (length == 22) {
            // Nothing is installed in this test, so a readable file counts as new.
            QCOMPARE(int(check.state), int(DspLibrary::New));
            QCOMPARE(check.refusedPreset, QString());
        } else {
            QCOMPARE(int(check.state), int(DspLibrary::Unreadable));
            // The text names the preset, the path of the value, its length and the limit, so a
            // user can find the preset at fault.
            QCOMPARE(check.refusedPreset, QStringLiteral("preset \"wwwwwwwwwwwwwwwwwwwwwww\": /device/name[0]: a "
                                                         "text of 23 characters is longer than 22"));
        }
        QCOMPARE(scenarioCheck.state, int(check.state));
        QCOMPARE(scenarioCheck.refusedPreset, check.refusedPreset);
    }
}

void TestDspLibrary::checkImportStates()
{
    QFETCH(bool, builtInSame);
    QFETCH(int, installedRevision);
    QFETCH(DspDefinitionSpec, file);
    QFETCH(bool, unreadable);
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(bool, presetsChanged);

    // Writes the default definition, so the built-in has the same model as the file to be checked
    // but not necessarily its revision.
    if (builtInSame)
        QVERIFY(!writeDefinition(m_builtIn + "/same.ddd").isEmpty());
    if (installedRevision >= 0) {
        QVERIFY(QDir().mkpath(m_installed));
        DspDefinitionSpec installed;
        installed.revision = installedRevision;
        QVERIFY(!writeDefinition(m_installed + "/" + kDspFixtureFile, installed).isEmpty());
    }
    const QString path = m_sources + "/candidate.ddd";
    if (unreadable) {
        // The QFile goes out of scope at the end of the block, which closes it and puts the text
        // on disk before the check reads it.
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("this is not a definition");
    } else {
        QVERIFY(!writeDefinition(path, file).isEmpty());
    }
    const auto library = makeLibrary();
    // Taken after the library has started, so anything the start itself writes is not mistaken for
    // an effect of the check.
    const QStringList before = HalcyraTest::filesBelow(m_dir->path());
    const DspLibrary::ImportCheck check = library->checkImport(path);
    QCOMPARE(int(check.state), state);
    QCOMPARE(check.modelIdText, text);
    QCOMPARE(check.presetsChanged, presetsChanged);
    // Checking installs nothing.
    QCOMPARE(HalcyraTest::filesBelow(m_dir->path()), before);
    // Only the definitions laid out above are listed; the checked file has not become a row.
    QCOMPARE(library->rowCount(), (builtInSame ? 1 : 0) + (installedRevision >= 0 ? 1 : 0));

    // The scenario's view of the same check.
    const ScenarioDspLibrary::FileCheck scenarioCheck = library->checkDefinitionFile(path);
    QCOMPARE(scenarioCheck.state, state);
    QCOMPARE(scenarioCheck.modelIdString, text);
    QCOMPARE(scenarioCheck.differs, presetsChanged);
}

// Import and uninstall through the table model: each is one reset, the file
// is named after the model-id text, a replacement leaves no second file.
void TestDspLibrary::importReplacesAndUninstallRemoves()
{
    DspDefinitionSpec first;
    first.revision = 3;
    DspDefinitionSpec second;
    second.revision = 4;
    // Both files hold the same model and differ in revision, 3 and 4, which makes the second
    // import a replacement.
    const QString one = writeDefinition(m_sources + "/one.ddd", first);
    const QString two = writeDefinition(m_sources + "/two.ddd", second);
    QVERIFY(!one.isEmpty() && !two.isEmpty());

    const auto library = makeLibrary();
    QAbstractItemModelTester tester(library.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(library.get(), &QAbstractItemModel::modelReset);
    QVERIFY(library->importDefinition(one, kDspFixtureText));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(dspLibraryModelIdTexts(*library), QStringList{kDspFixtureText});
    // Reading the revision from the row shows that the file was really opened again and not just
    // renamed; after the second import it must be 4.
    QCOMPARE(library->projectSettings(0)->revision(), 3);

    QVERIFY(library->importDefinition(two, kDspFixtureText));
    QCOMPARE(resets.count(), 2);
    QCOMPARE(library->rowCount(), 1);
    QCOMPARE(library->projectSettings(0)->revision(), 4);
    // One file remains after two imports, named after the model id and not after one.ddd or
    // two.ddd.
    QCOMPARE(HalcyraTest::filesBelow(m_installed), QStringList{kDspFixtureFile});

    QVERIFY(library->uninstall(kDspFixtureText));
    QCOMPARE(resets.count(), 3);
    QCOMPARE(library->rowCount(), 0);
    QVERIFY(HalcyraTest::filesBelow(m_installed).isEmpty());
    // Has to be announced before the call that logs it. Qt Test also fails the test if the message
    // does not arrive, so the warning itself is checked.
    QTest::ignoreMessage(QtWarningMsg, QString("Uninstall %1 : remove failed").arg(kDspFixtureText).toUtf8());
    QVERIFY(!library->uninstall(kDspFixtureText));
}

void TestDspLibrary::failedImportKeepsTheInstalledDefinition_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("source missing") << "missing";
    QTest::newRow("disk full") << "full";
    QTest::newRow("read-only folder") << "read-only";
}

void TestDspLibrary::failedImportKeepsTheInstalledDefinition()
{
    QFETCH(QString, failure);
    // Permissions do not hold back the super-user, so the import would succeed and the case would
    // prove nothing.
    if (failure == "read-only" && geteuid() == 0)
        QSKIP("the super-user writes into read-only folders");
    DspDefinitionSpec newer;
    newer.revision = 4;
    QString source = writeDefinition(m_sources + "/newer.ddd", newer);
    QVERIFY(!source.isEmpty());
    const auto library = makeLibrary();
    // Installs the default definition, revision 3. The import that must fail brings revision 4, so
    // the revision at the end tells which of the two survived.
    QVERIFY(library->importDefinition(writeDefinition(m_sources + "/old.ddd"), kDspFixtureText));
    const QFile::Permissions permissions = QFile::permissions(m_installed);

    // Starts as true so that the check below fails unless an import has really reported failure.
    bool imported = true;
    if (failure == "missing") {
        imported = library->importDefinition(m_sources + "/gone.ddd", kDspFixtureText);
    } else if (failure == "full") {
        // The limit stands in for a full disk and holds until the end of this block. The source
        // was written before, so it is complete and only the copy is cut short.
        HalcyraTest::FileSizeLimit limit(1024);
        imported = library->importDefinition(source, kDspFixtureText);
    } else {
        // The owner can still list and enter the folder but cannot create, rename or remove files
        // in it.
        QVERIFY(QFile::setPermissions(m_installed, QFile::ReadOwner | QFile::ExeOwner));
        imported = library->importDefinition(source, kDspFixtureText);
        // Write access comes back before the result is checked. A failing QVERIFY returns at once,
        // and the temporary folder could not be removed if amp_library were still read-only.
        QVERIFY(QFile::setPermissions(m_installed, permissions));
    }
    QVERIFY(!imported);
    QCOMPARE(HalcyraTest::filesBelow(m_installed), QStringList{kDspFixtureFile});
    // Reads the folder again, so the rows that follow reflect the file on disk and not what the
    // library still had in memory.
    library->rescanInstalled();
    QCOMPARE(dspLibraryModelIdTexts(*library), QStringList{kDspFixtureText});
    QCOMPARE(library->projectSettings(0)->revision(), 3);
}

void TestDspLibrary::onlyModelIdTextsNameFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("linkOut"); // the target is a link to a file outside
    // The text that dspModelIdText() gives when there is no definition; it must not become a file
    // name.
    QTest::newRow("unknown identity") << "0x??:????:????" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent folder") << "../0x04:008d:0007" << false;
    QTest::newRow("trailing folder") << "0x04:008d:0007/.." << false;
    QTest::newRow("absolute") << "/tmp/0x04:008d:0007" << false;
    // The same numbers as the fixture without the leading zeros: the form must match, not just the
    // values.
    QTest::newRow("short digits") << "0x4:8d:7" << false;
    QTest::newRow("one digit more") << "0x04:008d:00071" << false;
    QTest::newRow("not hexadecimal") << "0x04:008d:000g" << false;
    // "$" would match before the line break: a file no scan lists.
    QTest::newRow("final line break") << "0x04:008d:0007\n" << false;
    // The text is valid here. What must be refused is the file already at that name, a link that
    // leads out of the folder.
    QTest::newRow("link out of the folder") << kDspFixtureText << true;
}

// Neither import nor uninstall touches a file outside the installed folder.
void TestDspLibrary::onlyModelIdTextsNameFiles()
{
    QFETCH(QString, text);
    QFETCH(bool, linkOut);
    // A valid definition, so a refusal can come from the text or the link but not from the source.
    const QString source = writeDefinition(m_sources + "/def.ddd");
    QVERIFY(!source.isEmpty());
    // The start creates the amp_library folder, in which the link is placed below.
    const auto library = makeLibrary();
    const QString outside = m_dir->filePath("outside");
    QFile victim(outside);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    if (linkOut)
        QVERIFY(QFile::link(outside, m_installed + "/" + kDspFixtureFile));
    // Taken after the link is made, so the link itself must also survive both calls.
    const QStringList before = HalcyraTest::filesBelow(m_dir->path());

    QVERIFY(!library->importDefinition(source, text));
    QVERIFY(!library->uninstall(text));
    QCOMPARE(HalcyraTest::filesBelow(m_dir->path()), before);
    QVERIFY(victim.open(QIODevice::ReadOnly));
    // The list of names would not show a write through the link, so the content of the outside
    // file is read as well.
    QCOMPARE(victim.readAll(), QByteArray("keep"));
}

void TestDspLibrary::importChecksTheCopyItInstalls_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("unsigned definition") << "unsigned";
    QTest::newRow("definition of another model") << "other model";
    QTest::newRow("definition without vendor") << "no vendor";
    QTest::newRow("not a database") << "text";
}

// What is renamed into place is the checked copy: a file that is no signed
// definition of the model asked for never replaces the installed one, and
// nothing of it is left in the folder.
void TestDspLibrary::importChecksTheCopyItInstalls()
{
    QFETCH(QString, source);
    const auto library = makeLibrary();
    // The installed definition has revision 3 and the refused files below have 4 where they are
    // definitions, so a replacement would show in the last check.
    QVERIFY(library->importDefinition(writeDefinition(m_sources + "/old.ddd"), kDspFixtureText));
    QString path = m_sources + "/new.ddd";
    DspDefinitionSpec spec;
    spec.revision = 4;
    if (source == "unsigned")
        spec.breakSignature = true;
    // Properly signed, but of model 8 while model 7 is asked for: a good signature is not enough
    // if the identity differs.
    if (source == "other model")
        spec.modelId = 8;
    if (source == "no vendor")
        spec.vendor = 255;
    if (source == "text") {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // Checks that text was written, since an empty file would be a different case from one
        // with foreign content.
        QVERIFY(text.write("PK\x03\x04 a speaker archive, not a definition") > 0);
        text.close();
    } else {
        QVERIFY(!writeDefinition(path, spec).isEmpty());
    }

    LogCapture log;
    QVERIFY(!library->importDefinition(path, kDspFixtureText));
    // The whole log is printed on failure, because the line looked for is matched by its beginning
    // and the reason after it is left open.
    QVERIFY2(!log.lines().filter("warning: Refusing to install " + path).isEmpty(), qPrintable(log.lines().join('\n')));
    // A copy left behind under another name would appear in this list.
    QCOMPARE(HalcyraTest::filesBelow(m_installed), QStringList{kDspFixtureFile});
    QCOMPARE(dspLibraryModelIdTexts(*library), QStringList{kDspFixtureText});
    QCOMPARE(library->projectSettings(0)->revision(), 3);
}

// The demo project that the program ships beside its built-in definitions is
// a designer project, not a definition: it is passed over without a warning.
// A definition there whose signature fails still warns.
void TestDspLibrary::demoProjectBesideTheDefinitionsIsNoDefinition()
{
    // Needs HALCYRA_SOURCE_DIR to be set to the source tree; without it the path starts at
    // /resources and the open() below fails.
    QFile script(qEnvironmentVariable("HALCYRA_SOURCE_DIR") + "/resources/demo/demo-projects/demo-line.sql");
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QString demo = m_builtIn + "/demo-line.zorp";
    // Builds the project database from the script. An empty answer means that no error was
    // reported.
    QCOMPARE(ScenarioFiles::shell(demo, QString::fromUtf8(script.readAll()), false), QString());
    // Put beside the demo project to show that warnings do arrive: with the demo alone, an empty
    // log could also mean that nothing was scanned.
    DspDefinitionSpec broken;
    broken.breakSignature = true;
    QVERIFY(!writeDefinition(m_builtIn + "/broken.ddd", broken).isEmpty());

    LogCapture log;
    const auto library = makeLibrary();
    QCOMPARE(library->rowCount(), 0);
    // Debug lines are filtered out, so the demo project may be mentioned there. Among warnings and
    // critical messages the broken definition must be the only one.
    QCOMPARE(log.lines().filter(QRegularExpression("^(warning|critical): ")),
             QStringList{"warning: Skipping DSP definition with invalid signature: " + m_builtIn + "/broken.ddd"});
}

// A definition that a device of the loaded scenario uses stays; with no
// scenario loaded, or once it is gone, nothing is in use.
void TestDspLibrary::definitionsInUseCannotBeUninstalled()
{
    // Built in place by a lambda because the spec is needed once. It becomes row 0 as a built-in,
    // and the installed fixture becomes row 1.
    QVERIFY(!writeDefinition(m_builtIn + "/b.ddd", [] {
                 DspDefinitionSpec s;
                 s.modelId = 0x21;
                 return s;
             }()).isEmpty());
    QVERIFY(QDir().mkpath(m_installed));
    QVERIFY(!writeDefinition(m_installed + "/" + kDspFixtureFile).isEmpty());
    const auto library = makeLibrary();
    QCOMPARE(library->rowCount(), 2);
    // Without devices the origin alone decides: the built-in stays, the installed one may go, and
    // row 2, past the end, answers false.
    QVERIFY(!library->canUninstall(0));
    QVERIFY(library->canUninstall(1));
    QVERIFY(!library->canUninstall(2));

    // The first device has no known identity and must match nothing; the second uses the installed
    // definition.
    auto devices = std::make_unique<DspTestDevices>(QStringList{"0x??:????:????", kDspFixtureText});
    QSignalSpy changed(library.get(), &QAbstractItemModel::dataChanged);
    library->setDevicesModel(devices.get());
    // Setting the devices is announced with a single change signal, so a view redraws the
    // uninstall cells without a reset.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!library->canUninstall(1));
    // Being in use disables the uninstall cell just as for a built-in, while the name cell of the
    // same row stays enabled.
    QVERIFY(!(library->flags(library->index(1, 4)) & Qt::ItemIsEnabled));
    QVERIFY(library->flags(library->index(1, 0)) & Qt::ItemIsEnabled);
    QCOMPARE(library->data(library->index(1, 4), Qt::ToolTipRole).toString(),
             QString("DSP Definition is currently in use"));

    // The devices are destroyed without telling the library through setDevicesModel(). The next
    // call shows that it does not hold on to the dead model and treats nothing as in use.
    devices.reset();
    QVERIFY(library->canUninstall(1));
    // This device uses the built-in model 0x21, so the installed definition at row 1 stays free:
    // use is decided per model id.
    auto others = std::make_unique<DspTestDevices>(QStringList{"0x04:008d:0021"});
    library->setDevicesModel(others.get());
    QVERIFY(library->canUninstall(1));
}

void TestDspLibrary::folderThatCannotBeMadeStopsTheStart()
{
    // An ordinary file takes the name of the amp_library folder, so the folder cannot be created,
    // whatever the rights of the user.
    QFile blocker(m_installed);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    // Stays empty if nothing is thrown, so the comparison below also fails when the library starts
    // in spite of the blocker.
    QString message;
    try {
        makeLibrary();
    } catch (const Pxa::Exception &e) {
        message = e.message();
    }
    QCOMPARE(message, QString("Failed to create amp_library directory."));
    // The line is logged before the attempt, so it is there even though the folder was not made.
    QVERIFY(log.lines().contains("debug: Creating amp_library dir..."));
}

HALCYRA_TEST_MAIN(TestDspLibrary)
#include "tst_dsplibrary.moc"
