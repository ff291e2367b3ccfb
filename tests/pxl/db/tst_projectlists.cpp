#include <QtTest>
#include <QColor>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sstream>

#include "pxa/dsp/spkreader.h"
#include "pxa/dsp/spkwriter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/defaultpresets.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/db/presetcontextdbman.h"
#include "pxl/rules/presetaddresses.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "support/presetinspection.h"
#include "support/testmain.h"
#include "projectdbfixture.h"

using namespace Pxl;

namespace {

// An SPK image of the given channels on the 48 kHz grid: channel c has the
// constant value c + 1 shifted by c samples of delay.
QByteArray listsSpkImage(int channels, uint32_t points = 8193)
{
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::withPoints(48000.0, points);
    std::ostringstream out(std::ios::out | std::ios::binary);
    Pxa::SpkWriter writer(out, grid, channels);
    for (int c = 0; c < channels; ++c) {
        arma::cx_fvec values(points);
        for (uint32_t k = 0; k < points; ++k)
            values(k) = std::polar(float(c + 1), -float(k * grid.angularStep * (c + 1) / grid.sampleRate));
        writer.writeChannel(values);
    }
    writer.finish();
    const std::string bytes = out.str();
    return QByteArray(bytes.data(), int(bytes.size()));
}

bool listsWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestProjectLists : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void presetOrder();
    void plainAndEncipheredXml();
    void addingPositions();
    void swapPositions();
    void unreadablePresets();
    void validityRefresh();
    void namedCopies();
    void repairAll_data();
    void repairAll();
    void importTwoChannels();
    void importOneChannel();
    void refusedImports();
    void failedInsertIsReported();
    void copyBetweenProjects_data();
    void copyBetweenProjects();
    void flatMeasurement();
    void voltagesAndDelays();
    void defaultPresets_data();
    void defaultPresets();
    void defaultPresetChoice_data();
    void defaultPresetChoice();

private:
    std::unique_ptr<DbManager> newProject();
    QString fixture(int version);

    std::unique_ptr<DCRUniversal> m_registry;
    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestProjectLists::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_registry = ProjectDbTest::makeRegistry();
    QVERIFY(!ProjectFiles::presetXml().isEmpty());
}

std::unique_ptr<DbManager> TestProjectLists::newProject()
{
    return DbManager::createWorkingProject(m_registry.get(), nullptr,
                                           m_dir.filePath(QStringLiteral("p%1/project").arg(++m_files)));
}

QString TestProjectLists::fixture(int version)
{
    const QString path = m_dir.filePath(QStringLiteral("f%1.zorp").arg(++m_files));
    ProjectFiles::makeProjectFile(path, version);
    return path;
}

void TestProjectLists::presetOrder()
{
    // Without a pos column (version 0, read-only) the list is ordered by id.
    const std::unique_ptr<DbManager> v0 = DbManager::openReadOnly(m_registry.get(), fixture(0));
    QVERIFY(!v0->presetModel()->hasPosColumn());
    QCOMPARE(v0->presetModel()->presetName(0), QString("Second"));
    QCOMPARE(v0->presetModel()->idAt(0), 4);
    const std::unique_ptr<DbManager> v8 = DbManager::openReadOnly(m_registry.get(), fixture(8));
    QCOMPARE(v8->presetModel()->presetName(0), QString("First"));
    QCOMPARE(v8->presetModel()->rowOfId(4), 1);
    QCOMPARE(v8->presetModel()->rowOfId(5), -1);
}

void TestProjectLists::plainAndEncipheredXml()
{
    const std::unique_ptr<DbManager> project = newProject();
    QVERIFY(project->loadProject(fixture(8)));
    project->reloadModels();
    PresetListSqlModel *model = project->presetModel();
    const QByteArray plain = model->xmlAt(0);
    QVERIFY(plain.startsWith("<?xml version=\"1.0\""));
    // Written again, the preset is stored enciphered and reads the same.
    QVERIFY(model->replacePreset(0, *model->presetAt(0)));
    QVERIFY(!model->record(0).value("xml").toByteArray().startsWith("<?xml"));
    QVERIFY(model->select());
    QCOMPARE(model->xmlAt(0), decodeStoredPresetXml(encodeStoredPresetXml(*model->presetAt(1))));
    QCOMPARE(presetSnapshot(*model->presetAt(0)), presetSnapshot(*model->presetAt(1)));
}

void TestProjectLists::addingPositions()
{
    const std::unique_ptr<DbManager> project = newProject();
    PresetListSqlModel *model = project->presetModel();
    const std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(6500));
    model->appendEmptyRow();
    QVERIFY(model->hasPendingRow());
    QVERIFY(model->addPreset("one", *preset));
    QVERIFY(!model->hasPendingRow());
    QCOMPARE(ProjectDbTest::shellValue(project->databaseName(), "SELECT pos FROM presets"), QString("0"));
    QVERIFY(QSqlQuery(project->database()).exec("UPDATE presets SET pos = 5"));
    model->select();
    model->appendEmptyRow();
    QVERIFY(model->addPreset("two", *preset));
    QCOMPARE(ProjectDbTest::shellValue(project->databaseName(), "SELECT pos FROM presets WHERE name = 'two'"),
             QString("6"));
    model->select();
    QCOMPARE(model->rowCount(), 2);
    QVERIFY(model->presetAt(1));
}

void TestProjectLists::swapPositions()
{
    const std::unique_ptr<DbManager> project = newProject();
    QVERIFY(project->loadProject(fixture(8)));
    project->reloadModels();
    PresetListSqlModel *model = project->presetModel();
    QVERIFY(model->swapPositions(0, 1));
    QCOMPARE(model->presetName(0), QString("First")); // not re-selected yet
    model->select();
    QCOMPARE(model->presetName(0), QString("Second"));
    QCOMPARE(model->presetName(1), QString("First"));
}

void TestProjectLists::unreadablePresets()
{
    const std::unique_ptr<DbManager> project = newProject();
    QVERIFY(project->loadProject(fixture(8)));
    QVERIFY(QSqlQuery(project->database()).exec("UPDATE presets SET xml = 'garbage' WHERE id = 4"));
    QTest::ignoreMessage(QtCriticalMsg, "Failed to parse preset at row 1");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    project->reloadModels();
    PresetListSqlModel *model = project->presetModel();
    QCOMPARE(model->presetAt(1), nullptr);
    QCOMPARE(model->rowState(1), int(PresetListSqlModel::RowParseFailure));
    QCOMPARE(model->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!model->index(0, 1).data(Qt::ForegroundRole).isValid());
    QVERIFY(!model->noParseFailures());
    QVERIFY(!model->allRowsValid());
    QCOMPARE(project->fileState(), 3);
    QCOMPARE(DbManager::fileStateText(3), QString("Project contains invalid presets"));
    QVERIFY_EXCEPTION_THROWN(model->presetAt(2), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(model->presetCopyOfId(77, false), std::out_of_range);
}

void TestProjectLists::validityRefresh()
{
    const std::unique_ptr<DbManager> project = newProject();
    QVERIFY(project->loadProject(fixture(8)));
    project->reloadModels();
    PresetListSqlModel *model = project->presetModel();
    // The fixture holds the preset that a new project of its amplifier
    // stores: the checks find nothing and the repair changes nothing.
    QVERIFY(model->findingsOf(9).isEmpty());
    QVERIFY(model->repairAll().isEmpty());
    QSignalSpy spy(model, &QAbstractItemModel::dataChanged);
    QVERIFY(!model->refreshValidity(model->presetAt(0), 0));
    QCOMPARE(spy.count(), 0);
    // A row that stops parsing changes its state and tells the views.
    QVERIFY(model->refreshValidity(nullptr, 0));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toModelIndex(), model->index(0, 1));
    QVERIFY(model->refreshValidity(model->presetAt(0), 0));
    QCOMPARE(model->rowState(0), 0);
}

void TestProjectLists::namedCopies()
{
    const std::unique_ptr<DbManager> project = newProject();
    QVERIFY(project->loadProject(fixture(8)));
    project->reloadModels();
    PresetListSqlModel *model = project->presetModel();
    const Pxa::TIAddr name{"device", "name"};
    const std::unique_ptr<Pxa::DPreset> named = model->presetCopyAt(1, true);
    QCOMPARE(named->value(name).toString(), QString("Second"));
    QVERIFY(model->presetAt(1)->value(name).toString() != QString("Second"));
    QCOMPARE(model->presetCopyOfId(4, true)->value(name).toString(), QString("Second"));
    QVERIFY(model->setName(1, "Renamed"));
    QCOMPARE(ProjectDbTest::shellValue(project->databaseName(), "SELECT name FROM presets WHERE id = 4"),
             QString("Renamed"));
}

void TestProjectLists::repairAll_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("written") << false;
    QTest::newRow("write refused") << true;
}

// A repair is reported only once it is stored; a refused write names the
// preset and the reason and leaves the row, the preset and its findings as
// they were.
void TestProjectLists::repairAll()
{
    QFETCH(bool, refused);
    const std::unique_ptr<DbManager> project = newProject();
    QVERIFY(project->loadProject(fixture(8)));
    project->reloadModels();
    PresetListSqlModel *model = project->presetModel();
    // The fixture's preset fits the fixture's amplifier (see validityRefresh).
    QVERIFY(model->findingsOf(9).isEmpty());
    const QString storedXml =
        ProjectDbTest::shellValue(project->databaseName(), "SELECT xml FROM presets WHERE id = 9");
    // A value its description refuses, put into the tree past the checks.
    Pxa::DPreset *preset = model->presetAt(0);
    const Pxa::TIAddr address = Pxl::outputAddr(0).child("gain");
    QVERIFY(preset->exists(address));
    preset->item(address)->setValue(1.0e6);
    QVERIFY(!preset->item(address)->hasValidValue());
    model->refreshValidity(preset, 0);
    QCOMPARE(model->findingsOf(9).size(), 1);
    QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).isNull());
    if (refused) {
        QSqlQuery query(project->database());
        QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON presets BEGIN "
                                          "SELECT RAISE(ABORT, 'refused by test'); END")));
    }

    QMap<int, QStringList> changes;
    QMap<int, QString> failures;
    if (refused)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^The repaired preset First could not be written: "
                                                               "refused by test")));
    const QMultiMap<int, Pxa::ItemGroup> fixed = model->repairAll(&changes, &failures);
    if (refused) {
        QVERIFY(fixed.isEmpty());
        QVERIFY(changes.isEmpty());
        QCOMPARE(failures.keys(), QList<int>{9});
        QVERIFY2(failures.value(9).contains(QStringLiteral("refused by test")), qPrintable(failures.value(9)));
        // Nothing claims the repair: the findings stay, and so do the
        // preset's value and the stored row.
        QCOMPARE(model->findingsOf(9).size(), 1);
        QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).isNull());
        QVERIFY(!model->presetAt(0)->item(address)->hasValidValue());
        QCOMPARE(ProjectDbTest::shellValue(project->databaseName(), "SELECT xml FROM presets WHERE id = 9"),
                 storedXml);
        return;
    }
    QCOMPARE(fixed.size(), 1);
    QCOMPARE(fixed.firstKey(), 9);
    QVERIFY(failures.isEmpty());
    QCOMPARE(changes.keys(), QList<int>{9});
    QVERIFY(model->findingsOf(9).isEmpty());
    QVERIFY(model->index(0, 0).data(Qt::DecorationRole).isNull());
    // The repaired preset was written.
    model->select();
    QVERIFY(model->presetAt(0)->item(address)->hasValidValue());
}

void TestProjectLists::importTwoChannels()
{
    const std::unique_ptr<DbManager> project = newProject();
    MeasurementListModel *model = project->extraMeasurementModel();
    const QString path = m_dir.filePath("Sub.SPK");
    QVERIFY(listsWriteFile(path, listsSpkImage(2)));
    QCOMPARE(model->importSpkFile(path), 1);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 1).data().toString(), QString("Sub (Ch. 1)"));
    QCOMPARE(model->index(1, 1).data().toString(), QString("Sub (Ch. 2)"));
    const int first = model->index(0, 0).data().toInt();
    const int second = model->index(1, 0).data().toInt();
    QCOMPARE(model->voltage(first), 2.83);
    QCOMPARE(model->voltage(second), 2.83);
    // Each row holds a one-channel file with its own channel and delay.
    const Pxa::SampledResponse back = model->measurement(second);
    QCOMPARE(int(back.values.n_elem), 8193);
    QCOMPARE(std::abs(back.values(0)), 2.0f);
    QVERIFY(model->offsetMs(second) > model->offsetMs(first));
    QCOMPARE(model->nameOfId(second), QString("Sub (Ch. 2)"));
}

void TestProjectLists::importOneChannel()
{
    const std::unique_ptr<DbManager> project = newProject();
    MeasurementListModel *model = project->measurementModel();
    const QString path = m_dir.filePath("Top.spk");
    const QByteArray bytes = listsSpkImage(1);
    QVERIFY(listsWriteFile(path, bytes));
    QCOMPARE(model->importSpkFile(path), 1); // behind the flat measurement
    QCOMPARE(model->index(1, 1).data().toString(), QString("Top"));
    QCOMPARE(ProjectDbTest::shellValue(project->databaseName(), "SELECT hex(spk) FROM measurements"),
             QString::fromLatin1(bytes.toHex().toUpper()));
}

void TestProjectLists::refusedImports()
{
    const std::unique_ptr<DbManager> project = newProject();
    MeasurementListModel *model = project->extraMeasurementModel();
    const QString bad = m_dir.filePath("bad.spk");
    QVERIFY(listsWriteFile(bad, QByteArray(300, '\x7f')));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to read spk:"));
    QCOMPARE(model->importSpkFile(bad), -1);
    QCOMPARE(model->rowCount(), 0);

    // A file whose header announces no channel adds nothing.
    const QString none = m_dir.filePath("none.spk");
    QVERIFY(listsWriteFile(none, listsSpkImage(0)));
    QCOMPARE(model->importSpkFile(none), -1);
    QCOMPARE(model->rowCount(), 0);
}

void TestProjectLists::failedInsertIsReported()
{
    const std::unique_ptr<DbManager> project = newProject();
    MeasurementListModel *model = project->extraMeasurementModel();
    const QString path = m_dir.filePath("Kept.spk");
    QVERIFY(listsWriteFile(path, listsSpkImage(1)));
    QCOMPARE(model->importSpkFile(path), 0);
    QVERIFY(QSqlQuery(project->database())
                .exec("CREATE TRIGGER refuse BEFORE INSERT ON extra_measurements "
                      "BEGIN SELECT RAISE(ABORT, 'full'); END"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to store measurement Kept : full"));
    // Not the row of the older measurement: the import failed.
    QCOMPARE(model->importSpkFile(path), -1);
    QCOMPARE(model->rowCount(), 1);
}

void TestProjectLists::copyBetweenProjects_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<double>("voltage");
    QTest::newRow("version 2") << 2 << 2.83;
    QTest::newRow("version 8") << 8 << 4.0;
}

void TestProjectLists::copyBetweenProjects()
{
    QFETCH(int, version);
    QFETCH(double, voltage);
    const std::unique_ptr<DbManager> project = newProject();
    const std::unique_ptr<DbManager> other = DbManager::openReadOnly(m_registry.get(), fixture(version));
    MeasurementListModel *model = project->measurementModel();
    const int row = model->copyMeasurementFrom(other->database(), 3, version);
    QCOMPARE(row, 1);
    const int id = model->index(row, 0).data().toInt();
    QCOMPARE(model->voltage(id), voltage);
    QCOMPARE(model->offsetMs(id), 1.25);
    QCOMPARE(model->nameOfId(id), QString("Woofer"));
    QTest::ignoreMessage(QtWarningMsg, "Couldn't import spk from database.");
    QCOMPARE(model->copyMeasurementFrom(other->database(), 99, version), -1);
}

void TestProjectLists::flatMeasurement()
{
    const std::unique_ptr<DbManager> project = newProject();
    MeasurementListModel *model = project->measurementModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 1).data().toString(), QString("Flat, 94 dB"));
    QCOMPARE(model->index(0, 0).data().toInt(), 0);
    QCOMPARE(model->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    QCOMPARE(model->rowOfId(0), 0);
    const Pxa::SampledResponse flat = model->measurement(0);
    QCOMPARE(int(flat.values.n_elem), 16385);
    QCOMPARE(flat.grid.sampleRate, 96000.0);
    QVERIFY(arma::all(arma::real(flat.values) == 1.0f) && arma::all(arma::imag(flat.values) == 0.0f));
    QCOMPARE(model->offsetMs(0), 0.0);
    QCOMPARE(model->voltage(0), 0.0);
    const QString path = m_dir.filePath("Mid.spk");
    QVERIFY(listsWriteFile(path, listsSpkImage(1)));
    QCOMPARE(model->importSpkFile(path), 1);
    QCOMPARE(model->rowCount(), 2);
    const int id = model->index(1, 0).data().toInt();
    QVERIFY(id > 0);
    QCOMPARE(model->rowOfId(id), 1);
    QTest::ignoreMessage(QtCriticalMsg, "Couldn't retrieve spk from database.");
    QCOMPARE(int(model->measurement(id + 10).values.n_elem), 0);
}

void TestProjectLists::voltagesAndDelays()
{
    const std::unique_ptr<DbManager> project = newProject();
    MeasurementListModel *model = project->extraMeasurementModel();
    const QString path = m_dir.filePath("Delay.spk");
    QVERIFY(listsWriteFile(path, listsSpkImage(2)));
    model->importSpkFile(path);
    const int id = model->index(1, 0).data().toInt();
    QSignalSpy spy(model, &MeasurementListModel::measurementVoltageChanged);
    QVERIFY(model->setMeasurementVoltage(id, 8.0));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toDouble(), 8.0);
    QCOMPARE(model->voltage(id), 8.0);

    // The delay of channel 2 is 2 samples: 2 / 48 ms.
    const double delay = model->cachedDelayMs(id);
    QVERIFY2(std::abs(delay - 2.0 / 48.0) < 1e-3, qPrintable(QString::number(delay)));
    QVERIFY(QSqlQuery(project->database()).exec("UPDATE extra_measurements SET spk = x'00'"));
    QCOMPARE(model->cachedDelayMs(id), delay); // cached until the list is refreshed
    model->removeMeasurement(model->index(0, 0).data().toInt());
    QCOMPARE(model->rowCount(), 1);
}

void TestProjectLists::defaultPresets_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("outputs");
    const int types[] = {6500, 6500, 6500, 6500, 6500, 2000, 6401, 4000};
    const int outputs[] = {1, 2, 3, 4, 4, 4, 6, 3};
    for (int slot = 0; slot < DefaultPresets::SlotCount; ++slot)
        QTest::newRow(DefaultPresets::resourcePath(slot)) << slot << types[slot] << outputs[slot];
}

void TestProjectLists::defaultPresets()
{
    QFETCH(int, slot);
    QFETCH(int, type);
    QFETCH(int, outputs);
    const std::unique_ptr<Pxa::DPreset> preset(
        Pxa::readPresetXmlFile(QString::fromLatin1(DefaultPresets::resourcePath(slot)), m_registry.get()));
    QVERIFY(preset);
    QCOMPARE(preset->presetTypeId(), type);
    QCOMPARE(Pxl::outputCount(*preset), outputs);
    QVERIFY(preset->itemGroups().isEmpty());
}

void TestProjectLists::defaultPresetChoice_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("slot");
    QTest::newRow("141, 0 outputs") << 141 << 0 << 0;
    QTest::newRow("141, 1 output") << 141 << 1 << 0;
    QTest::newRow("141, 2 outputs") << 141 << 2 << 1;
    QTest::newRow("141, 3 outputs") << 141 << 3 << 2;
    QTest::newRow("141, 7 outputs") << 141 << 7 << 3;
    QTest::newRow("154") << 154 << 2 << 4;
    QTest::newRow("134") << 134 << 2 << 5;
    QTest::newRow("64") << 64 << 2 << 6;
    QTest::newRow("176") << 176 << 2 << 7;
}

void TestProjectLists::defaultPresetChoice()
{
    QFETCH(int, deviceType);
    QFETCH(int, outputs);
    QFETCH(int, slot);
    const std::unique_ptr<DbManager> project = newProject();
    const DefaultPresets presets(project->presetContext(), m_registry.get());
    const Pxa::DPreset *chosen = presets.defaultPreset(deviceType, outputs);
    QVERIFY(chosen);
    const std::unique_ptr<Pxa::DPreset> expected(
        Pxa::readPresetXmlFile(QString::fromLatin1(DefaultPresets::resourcePath(slot)), m_registry.get()));
    QCOMPARE(presetSnapshot(*chosen), presetSnapshot(*expected));
}

HALCYRA_TEST_MAIN(TestProjectLists)
#include "tst_projectlists.moc"
