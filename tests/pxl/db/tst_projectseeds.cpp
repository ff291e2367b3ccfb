// The seeds of the project file fuzz target reach the presets: each project
// or device definition file of a version this program reads opens usable
// (state 0 or 1) and every preset in it is a whole preset the program
// reads without a fault, so that the target starts in the preset and measurement code, not
// at the first check. The file of version 9 stands for a later program and is
// judged newer.
//
// The seeds are this test's output: run with HALCYRA_WRITE_PROJECT_SEEDS=1 it
// writes them into the seed folder first (then checks them as always).
//   HALCYRA_WRITE_PROJECT_SEEDS=1 ctest -R test_pxl_projectseeds
// One file for each version's script in tests/support/projectfiles (whole
// presets), the device definition file of ddd_v8.sql, the demo project
// that ships beside the program with its measurements, and a device
// definition exported by the program with a valid signature (the demo
// definition's crossover presets), so that the target reaches the code past
// the signature check.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "support/demopresets.h"
#include "support/projectfiles.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

namespace {

QString seedFolder()
{
    return QStringLiteral(HALCYRA_PROJECT_SEED_DIR);
}

QString seedPath(const QString &name)
{
    return QDir(seedFolder()).filePath(name);
}

// The seed whose signature is valid.
QString signedSeedName()
{
    return QStringLiteral("signed-presets.ddd");
}

// 512-byte pages, vacuumed: what the sqlite3 shell said (empty on success).
QString compact(const QString &path)
{
    return ScenarioFiles::shell(path, QStringLiteral("PRAGMA page_size = 512; VACUUM;"), false);
}

} // namespace

class TestProjectSeeds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seedReachesPresets_data();
    void seedReachesPresets();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestProjectSeeds::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    if (qEnvironmentVariableIntValue("HALCYRA_WRITE_PROJECT_SEEDS") != 1)
        return;
    QString error;
    for (int version = -1; version <= 9; ++version) {
        const QString path = seedPath(version == -1 ? QStringLiteral("vm1.zorp") : QStringLiteral("v%1.zorp").arg(version));
        QVERIFY2(ProjectFiles::makeProjectFile(path, version, &error), qPrintable(error));
        QCOMPARE(compact(path), QString());
    }
    QVERIFY2(ProjectFiles::makeFile(seedPath(QStringLiteral("v8.ddd")), QStringLiteral("ddd_v8.sql"), &error),
             qPrintable(error));
    QCOMPARE(compact(seedPath(QStringLiteral("v8.ddd"))), QString());
    QFile::remove(seedPath(QStringLiteral("demo-line.zorp")));
    QCOMPARE(ScenarioFiles::makeDemoProject(seedPath(QStringLiteral("demo-line.zorp"))), QString());
    QCOMPARE(compact(seedPath(QStringLiteral("demo-line.zorp"))), QString());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString exported = HalcyraTest::writeDemoCrossoverPresets(*m_registry, folder.path());
    QVERIFY(!exported.isEmpty());
    QFile::remove(seedPath(signedSeedName()));
    QVERIFY(QFile::copy(exported, seedPath(signedSeedName())));
    QCOMPARE(compact(seedPath(signedSeedName())), QString());
}

void TestProjectSeeds::seedReachesPresets_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("isSigned");
    const QStringList names =
        QDir(seedFolder()).entryList({QStringLiteral("*.zorp"), QStringLiteral("*.ddd")}, QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << seedPath(name) << (name == QLatin1String("v9.zorp"))
                                        << (name == signedSeedName());
}

void TestProjectSeeds::seedReachesPresets()
{
    QFETCH(QString, path);
    QFETCH(bool, newer);
    QFETCH(bool, isSigned);
    const std::unique_ptr<Pxl::DbManager> project = Pxl::DbManager::openReadOnly(m_registry.get(), path);
    if (newer) {
        QCOMPARE(project->fileState(), int(Pxl::DbManager::NewerVersion));
        return;
    }
    QVERIFY2(project->fileState() <= Pxl::DbManager::OldOrDemoVersion,
             qPrintable(Pxl::DbManager::fileStateText(project->fileState())));
    if (isSigned)
        QVERIFY(project->isSignatureValid());
    Pxl::PresetListSqlModel *presets = project->presetModel();
    QVERIFY(presets);
    presets->select();
    QVERIFY(presets->rowCount() > 0);
    for (int row = 0; row < presets->rowCount(); ++row) {
        QVERIFY2(presets->presetAt(row), qPrintable(QString::number(row)));
        QVERIFY2(presets->rowState(row) == Pxl::PresetListSqlModel::RowValid, qPrintable(QString::number(row)));
    }
}

HALCYRA_GUI_TEST_MAIN(TestProjectSeeds)

#include "tst_projectseeds.moc"
