#include <QtTest>
#include <QProcess>
#include <QSqlQuery>

#include "pxa/crypto/cryptosettings.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "support/testmain.h"
#include "projectdbfixture.h"

using namespace Pxl;
using ProjectDbTest::shellValue;

class TestDefinitionExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exportAndVerify();
    void changesBreakTheSignature_data();
    void changesBreakTheSignature();
    void exportWithoutPresets();
    void exportOntoExistingFile();
    void failedExportRemovesItsFile();
    void valueNoFieldHoldsFailsTheExport();
    void signatureOracle();
    void definitionFixture();

private:
    QString exportFrom(int version, bool binaries, bool presets, const QString &name);
    std::unique_ptr<DbManager> m_project;
    std::unique_ptr<DCRUniversal> m_registry;
    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestDefinitionExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_registry = ProjectDbTest::makeRegistry();
    m_project = DbManager::createWorkingProject(m_registry.get(), nullptr, m_dir.filePath("work/project"));
    const QString fixture = m_dir.filePath("fixture.zorp");
    QVERIFY(ProjectFiles::makeProjectFile(fixture, 8));
    QVERIFY(m_project->loadProject(fixture));
    m_project->reloadModels();
    QCOMPARE(m_project->presetModel()->rowCount(), 2);
}

QString TestDefinitionExport::exportFrom(int, bool binaries, bool presets, const QString &name)
{
    const QString path = m_dir.filePath(name);
    const int result = m_project->exportDdd(path, binaries, presets);
    if (result != 0)
        qWarning() << "export gave" << result;
    return path;
}

void TestDefinitionExport::exportAndVerify()
{
    const QString path = exportFrom(8, true, true, "both.ddd");
    QVERIFY(!QSqlDatabase::contains("ddd_export"));
    QCOMPARE(shellValue(path, "SELECT group_concat(name) FROM binary_presets"), QString("First,Second"));
    QCOMPARE(shellValue(path, "SELECT count(*) FROM presets"), QString("2"));
    QCOMPARE(shellValue(path, "SELECT * FROM demo_devices"), QString("1|Fixture Demo|0|1|0"));
    QCOMPARE(shellValue(path, "SELECT file_version, vendor_id, device_type_id, model_id, model_name, revision, "
                              "is_standalone, required_hw_features, spl_range_lo, device_configuration IS NULL, "
                              "length(ddd_signature) FROM project_settings"),
             QString("8|4|141|7|Fixture Model|3|0|5|0.0|1|28"));
    QCOMPARE(shellValue(path, "PRAGMA integrity_check"), QString("ok"));
    const std::unique_ptr<DbManager> ddd = DbManager::openReadOnly(m_registry.get(), path);
    QCOMPARE(ddd->fileState(), 0);
    QVERIFY(ddd->hasBinaryPresets());
    QCOMPARE(ddd->binaryPresetModel()->rowCount(), 2);
    QVERIFY(ddd->isSignatureValid());
    QVERIFY(!m_project->hasBinaryPresets());
    QVERIFY(!m_project->binaryPresetModel());
}

void TestDefinitionExport::changesBreakTheSignature_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a byte of a preset") << "UPDATE presets SET xml = replace(xml, '<?xml version=\"1.0\"', "
                                           "'<?xml version=\"1.0\" ') WHERE id = 4";
    QTest::newRow("a position") << "UPDATE presets SET pos = 7 WHERE id = 4";
    QTest::newRow("the model name") << "UPDATE project_settings SET model_name = 'Fixture Modem'";
    QTest::newRow("a binary preset") << "UPDATE binary_presets SET name = 'Other' WHERE name = 'First'";
    QTest::newRow("a shorter signature") << "UPDATE project_settings SET ddd_signature = substr(ddd_signature, 1, 27)";
    QTest::newRow("no signature column") << "ALTER TABLE project_settings DROP COLUMN ddd_signature";
}

void TestDefinitionExport::changesBreakTheSignature()
{
    QFETCH(QString, change);
    const QString path = exportFrom(8, true, true, QStringLiteral("changed%1.ddd").arg(++m_files));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "change");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec(change), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase("change");
    const std::unique_ptr<DbManager> ddd = DbManager::openReadOnly(m_registry.get(), path);
    QVERIFY(!ddd->isSignatureValid());
}

void TestDefinitionExport::exportWithoutPresets()
{
    const QString path = exportFrom(8, false, false, "bare.ddd");
    QCOMPARE(shellValue(path, "SELECT count(*) FROM presets"), QString("0"));
    const std::unique_ptr<DbManager> ddd = DbManager::openReadOnly(m_registry.get(), path);
    QVERIFY(!ddd->hasBinaryPresets());
    QVERIFY(ddd->isSignatureValid());
}

void TestDefinitionExport::exportOntoExistingFile()
{
    const QString path = m_dir.filePath("existing.ddd");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    QFile leftover(path + "~");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QCOMPARE(m_project->exportDdd(path, true, true), 0);
    QCOMPARE(shellValue(path, "SELECT count(*) FROM binary_presets"), QString("2"));
    QVERIFY(!QFileInfo::exists(path + "~1"));
    QVERIFY(QFileInfo::exists(path + "~")); // an older leftover is not touched
}

void TestDefinitionExport::failedExportRemovesItsFile()
{
    QFile blocker(m_dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to open db"));
    QCOMPARE(m_project->exportDdd(blocker.fileName() + "/x.ddd", true, true), 2);
    QVERIFY(!QSqlDatabase::contains("ddd_export"));

    // A failure after the file was made removes it and leaves the target alone.
    const QString target = m_dir.filePath("kept.ddd");
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    QVERIFY(QSqlQuery(m_project->database()).exec("ALTER TABLE demo_devices RENAME TO demo_gone"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed inserting data:"));
    QCOMPARE(m_project->exportDdd(target, true, true), 2);
    QVERIFY(QSqlQuery(m_project->database()).exec("ALTER TABLE demo_gone RENAME TO demo_devices"));
    QVERIFY(!QFileInfo::exists(target + "~"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

// A preset value that its image field cannot hold fails the export of the
// binary presets with the preset and the field named, and leaves no file.
void TestDefinitionExport::valueNoFieldHoldsFailsTheExport()
{
    Pxa::DPreset *preset = m_project->presetModel()->presetAt(0);
    QVERIFY(preset);
    Pxa::TreeItem *output = preset->deviceItem()->child(QStringLiteral("output"));
    QVERIFY(output);
    const QVariant gain = output->childValue(QStringLiteral("gain"));
    output->child(QStringLiteral("gain"))->setBinaryValue(-1);
    const QString target = m_dir.filePath("negative.ddd");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed converting preset First : Preset does not fit the "
                                                          "image: -1 does not fit the 16-bit field at byte \\d+ of "
                                                          "\\w+::tOutput$"));
    const int result = m_project->exportDdd(target, true, true);
    output->setChildValue(QStringLiteral("gain"), gain);
    QCOMPARE(result, 2);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QSqlDatabase::contains("ddd_export"));
}

// The signature as the documented fields give it, computed by Python's hashlib.
void TestDefinitionExport::signatureOracle()
{
    const QString path = exportFrom(8, true, true, "oracle.ddd");
    QProcess python;
    python.start("/usr/bin/python3", {qEnvironmentVariable("HALCYRA_SOURCE_DIR") + "/tests/pxl/db/ddd_signature.py", path,
                                      QString::fromLatin1(Pxa::CryptoSettings::definitionSignatureConstant().toHex())});
    QVERIFY(python.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == 2, qPrintable(QString::fromUtf8(python.readAllStandardError())));
    QCOMPARE(lines.at(0), lines.at(1));
    QCOMPARE(lines.at(0).size(), 56);
}

// The definition file fixture: readable, with binary presets, not signed.
void TestDefinitionExport::definitionFixture()
{
    const QString path = m_dir.filePath("fixture.ddd");
    QVERIFY(ProjectFiles::makeFile(path, "ddd_v8.sql"));
    const std::unique_ptr<DbManager> ddd = DbManager::openReadOnly(m_registry.get(), path);
    QCOMPARE(ddd->fileState(), 0);
    QVERIFY(ddd->hasBinaryPresets());
    const std::unique_ptr<BinaryPresetListSqlModel> binaries = ddd->binaryPresetModel();
    QCOMPARE(binaries->rowCount(), 2);
    QCOMPARE(binaries->presetName(1), QString("Second"));
    QCOMPARE(binaries->presetData(1), QByteArray::fromHex("04050607"));
    QVERIFY(!ddd->isSignatureValid());
}

HALCYRA_TEST_MAIN(TestDefinitionExport)
#include "tst_definitionexport.moc"
