/*
 * Tests the table model that lists speaker definitions, from files on disk up to the cells that a
 * view reads. Each test starts with a fresh temporary home and vendor folder holding demo
 * definitions, opens a speaker library on them and puts a DsdFilesModel on top. Files must be in
 * place before the library is made, since the tests read rows straight after. Later changes reach
 * the table through the library's import and uninstall calls or through the devices of an opened
 * scenario, and signal spies watch how the table announces them.
 */
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPixmap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsdfilesmodel.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "support/hysdfiles.h"
#include "support/presetlibfiles.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

using namespace Pxl;

namespace {

// A working scenario whose device 5 is a loudspeaker system of the type with
// one component of the component type; the virtual matrix (device 1) stays.
QStringList dsdFilesScenarioEdits(const QString &systemType, const QString &componentType)
{
    // Rows that refer to devices are deleted before the devices themselves, and the new device row
    // comes before the two rows that carry its id 5. Each arg() call belongs to its own literal,
    // so the system type and the component type can both use %1.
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
                           "dir_phi, gain, is_mute, is_solo) VALUES (5, '%1', 2, 3, 8, 90, -1, 0, 0);")
                .arg(systemType),
            QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                           "filter_setting) VALUES (5, '%1', 1.5, 0, 0);")
                .arg(componentType)};
}

// Stands in for the icon source handed to the model. Each name gives a plain colour, green for
// user32, blue for factory32 and red for anything else, so a test can tell from one pixel which
// icon the model asked for.
QIcon dsdFilesTestIcon(const QString &name)
{
    // A QPixmap needs a running GUI application, so this must not be called during static
    // initialisation.
    QPixmap pixmap(4, 4);
    pixmap.fill(name == QLatin1String("user32") ? Qt::green : name == QLatin1String("factory32") ? Qt::blue : Qt::red);
    QIcon icon(pixmap);
    icon.addFile(name);
    return icon;
}

} // namespace

// The slots share the registry, which is built once, while the folders are made anew for each test
// by init() and dropped by cleanup(). Libraries and table models are locals of the tests, so they
// are gone before their folder is.
class TestDsdFilesModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsColumnsAndOrigins();
    void onlyTheGenericLibraryGivesAnEmptyTable();
    void definitionReadInPartShowsAWarning();
    void definitionInUseCannotBeUninstalledUntilItsDeviceIsGone();
    void followsInstallsAndUninstalls();

private:
    std::unique_ptr<SpeakerLibraryModel> makeModel();

    // Lent as a raw pointer to each library and scenario configuration, so it has to outlive them.
    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<QTemporaryDir> m_dir;
    // m_base is the application data folder and m_user the speaker_library folder inside it.
    // m_vendor is the parent of the built-in speaker_library folder, not that folder itself.
    QString m_base;
    QString m_user;
    QString m_vendor;
};

void TestDsdFilesModel::initTestCase()
{
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// User: "kv.user" (version 5, a system without name) and "kv.alpha"; built
// in: "kv.app" and the generic preset library.
void TestDsdFilesModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The environment has to point into the temporary folder before QStandardPaths is asked,
    // because the data location is derived from it. In the other order the test would write into
    // the real home of whoever runs it.
    qputenv("HOME", m_dir->filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", m_dir->filePath("home/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir->filePath("home/.config").toUtf8());
    m_base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_user = m_base + "/speaker_library";
    m_vendor = m_dir->filePath("vendor");
    QVERIFY(QDir().mkpath(m_user) && QDir().mkpath(m_vendor + "/speaker_library"));
    QJsonObject user = HalcyraTest::demoDefinitionAs("kv.user", 5, "User line");
    // JSON arrays and objects are taken out as copies, so the edited system must be put back into
    // its array and the array into the document. The emptied name of the second system is what
    // shows up as "-- unknown --" in the row of kv.user.
    QJsonArray systems = user.value("speaker_systems").toArray();
    QJsonObject cluster = systems.at(1).toObject();
    cluster.insert("name", "");
    systems.replace(1, cluster);
    user.insert("speaker_systems", systems);
    QVERIFY(HalcyraTest::writeDemoHysd(m_user + "/kv.user.hysd", user));
    QVERIFY(HalcyraTest::writeDemoHysd(m_user + "/kv.alpha.hysd", HalcyraTest::demoDefinitionAs("kv.alpha", 1)));
    QVERIFY(HalcyraTest::writeDemoHysd(m_vendor + "/speaker_library/kv.app.hysd",
                                       HalcyraTest::demoDefinitionAs("kv.app", 2, "Shipped line")));
    // The generic library lies beside kv.app and is read like it, but the table has no row for it.
    // Tests therefore count three rows, not four.
    HalcyraTest::PresetLibSpec generic;
    generic.id = ProperSpeakerLibrary::GenericPresetLibId;
    QVERIFY(HalcyraTest::writePresetLibFile(m_vendor + "/speaker_library/generic.hysd", generic));
}

void TestDsdFilesModel::cleanup()
{
    m_dir.reset();
}

std::unique_ptr<SpeakerLibraryModel> TestDsdFilesModel::makeModel()
{
    // Takes the parent folders, below which the speaker_library folders lie. The files are read as
    // they are at this call, so a test that adds or removes some by hand does so first.
    return std::make_unique<SpeakerLibraryModel>(QDir(m_base), m_registry.get(), nullptr, m_vendor);
}

void TestDsdFilesModel::rowsColumnsAndOrigins()
{
    // Declared before the table model so that it is destroyed after it, since the model holds a
    // plain pointer to the library.
    const auto library = makeModel();
    QVERIFY(library->library()->entries().contains(ProperSpeakerLibrary::GenericPresetLibId));
    DsdFilesModel model(library.get(), nullptr, nullptr, dsdFilesTestIcon);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.columnCount(), 6);
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"HYSD Name", "Rev.", "Systems", "Components", "Origin", "Uninstall"}));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

    // The expected cells of one row. The icon colour and the isBuiltIn() answer are not stored, as
    // both follow from the origin text.
    struct Row
    {
        QString id, name;
        int revision;
        QString systems, components, origin, originTip, uninstallTip;
        Qt::ItemFlags uninstallFlags;
    };
    const QString shipped = "Speaker Definition belongs to application package";
    // Rows are ordered by id, whatever their origin: the built-in kv.app stands between the user's
    // kv.alpha and kv.user. For a built-in definition the origin and the uninstall cell share one
    // tool tip.
    const QVector<Row> rows{
        {"kv.alpha", "Demo line", 1, "Line, Cluster", "Box", "User", "Speaker Definition has been installed by user",
         "Click to uninstall", Qt::ItemIsEnabled},
        {"kv.app", "Shipped line", 2, "Line, Cluster", "Box", "App", shipped, shipped, Qt::NoItemFlags},
        {"kv.user", "User line", 5, "Line, -- unknown --", "Box", "User",
         "Speaker Definition has been installed by user", "Click to uninstall", Qt::ItemIsEnabled},
    };
    QCOMPARE(model.rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const Row &expected = rows.at(row);
        // The id must be available from each column, so that a click on any cell, the uninstall
        // button included, can find its definition.
        for (int column = 0; column < 6; ++column)
            QCOMPARE(model.index(row, column).data(DsdFilesModel::IdRole).toString(), expected.id);
        QCOMPARE(model.index(row, 0).data().toString(), expected.name);
        const QFont font = model.index(row, 0).data(Qt::FontRole).value<QFont>();
        QVERIFY(font.bold());
        QCOMPARE(font.pointSize(), 14);
        // A definition that was read completely has no icon in the name column; that place is kept
        // for the warning.
        QVERIFY(!model.index(row, 0).data(Qt::DecorationRole).isValid());
        QCOMPARE(model.index(row, 1).data().toInt(), expected.revision);
        QCOMPARE(model.index(row, 2).data().toString(), expected.systems);
        QCOMPARE(model.index(row, 3).data().toString(), expected.components);
        QCOMPARE(model.index(row, 4).data().toString(), expected.origin);
        QCOMPARE(model.index(row, 4).data(Qt::ToolTipRole).toString(), expected.originTip);
        // The pixel shows which icon name the model asked for: blue means factory32 for "App",
        // green means user32 for "User".
        const QIcon origin = model.index(row, 4).data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(origin.pixmap(4, 4).toImage().pixelColor(1, 1),
                 expected.origin == "App" ? QColor(Qt::blue) : QColor(Qt::green));
        // The uninstall cell has no display text. The button role alone marks it as a button, and
        // the flags say whether it can be pressed.
        QCOMPARE(model.index(row, 5).data(DsdFilesModel::ButtonRole).toString(), QString("button"));
        QVERIFY(!model.index(row, 5).data().isValid());
        QCOMPARE(model.index(row, 5).data(Qt::ToolTipRole).toString(), expected.uninstallTip);
        QCOMPARE(model.flags(model.index(row, 5)), expected.uninstallFlags);
        QCOMPARE(model.flags(model.index(row, 0)), Qt::ItemFlags(Qt::ItemIsEnabled));
        QCOMPARE(model.isBuiltIn(row), expected.origin == "App");
    }
    // Rows out of range answer a default summary.
    QVERIFY(model.dsdInfo(7).dsdId.isEmpty());
    QVERIFY(!model.isBuiltIn(-1));
}

void TestDsdFilesModel::onlyTheGenericLibraryGivesAnEmptyTable()
{
    // Removes the three definitions that init() wrote, before the library reads the folders. The
    // generic library file stays, so an empty table here means it was left out, not that nothing
    // was found.
    QVERIFY(QFile::remove(m_user + "/kv.user.hysd") && QFile::remove(m_user + "/kv.alpha.hysd")
            && QFile::remove(m_vendor + "/speaker_library/kv.app.hysd"));
    const auto library = makeModel();
    DsdFilesModel model(library.get(), nullptr);
    QCOMPARE(model.rowCount(), 0);
}

// A definition whose component fails to read keeps an incomplete entry: it is
// listed with the warning icon, its revision, systems and components.
void TestDsdFilesModel::definitionReadInPartShowsAWarning()
{
    QJsonObject document = HalcyraTest::demoDefinitionAs("kv.broken", 7);
    // The value to spoil sits several levels deep, and each level taken out is a copy. The changes
    // are therefore written back from the inside out: channel, channels, dsp, dsps, component,
    // components, document. Leaving out one step would save the definition unspoiled.
    QJsonArray components = document.value("speaker_components").toArray();
    QJsonObject box = components.at(0).toObject();
    QJsonArray dsps = box.value("dsps").toArray();
    QJsonObject dsp = dsps.at(0).toObject();
    QJsonArray channels = dsp.value("channels").toArray();
    QJsonObject channel = channels.at(0).toObject();
    // A limiter value that the reader does not accept, so the component fails while the rest of
    // the document is still readable.
    channel.insert("limiter", "nolimiter");
    channels.replace(0, channel);
    dsp.insert("channels", channels);
    dsps.replace(0, dsp);
    box.insert("dsps", dsps);
    components.replace(0, box);
    document.insert("speaker_components", components);
    QVERIFY(HalcyraTest::writeDemoHysd(m_user + "/kv.broken.hysd", document));
    const auto library = makeModel();
    QVERIFY(library->library()->entries().contains("kv.broken"));
    DsdFilesModel model(library.get(), nullptr, nullptr, dsdFilesTestIcon);
    // By id the rows are now kv.alpha, kv.app, kv.broken and kv.user, which puts the broken one at
    // row 2.
    QCOMPARE(model.index(2, 0).data(DsdFilesModel::IdRole).toString(), QString("kv.broken"));
    QVERIFY(!model.dsdInfo(2).complete);
    const QIcon warning = model.index(2, 0).data(Qt::DecorationRole).value<QIcon>();
    // Red is the colour for any name other than user32 and factory32, so it stands for the warning
    // icon here.
    QCOMPARE(warning.pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(model.index(2, 1).data().toInt(), 7);
    // Its systems are not in the library: both are listed by the unknown name.
    QCOMPARE(model.index(2, 2).data().toString(), QString("-- unknown --, -- unknown --"));
    // The complete kv.alpha in the same table has no icon, so the warning belongs to the one row
    // and not to the column.
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
}

void TestDsdFilesModel::definitionInUseCannotBeUninstalledUntilItsDeviceIsGone()
{
    const auto library = makeModel();
    ScenarioConfiguration configuration(m_registry.get(), m_base, QString());
    ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibraryModel = library.get();
    configuration.setLibraries(libraries);
    // The makers are shared by the whole process and setMakers() hands back the previous ones. The
    // scope guard puts those back even when a QVERIFY leaves the function early, so later tests
    // are not affected.
    const ScenarioModelRegistry::Makers before =
        ScenarioModelRegistry::setMakers(ScenarioModelRegistry::withScenarioObjects({}));
    const auto restore = qScopeGuard([before]() { ScenarioModelRegistry::setMakers(before); });

    const QString path = m_dir->filePath("working.db");
    QString error;
    // The system and component types both belong to kv.user, so device 5 alone makes that
    // definition count as used.
    QVERIFY2(ScenarioFiles::makeScenarioFile(path, 17, dsdFilesScenarioEdits("kv.user.line", "kv.user.box"), &error),
             qPrintable(error));
    ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(configuration, path);
    QVERIFY(manager && manager->loadState() == ScenarioDbManager::Ready);
    DevicesModel *devices = manager->devicesModel();
    QVERIFY(devices);

    // Unlike in the other tests the model gets the scenario's devices here, from which it works
    // out what is in use.
    DsdFilesModel model(library.get(), devices);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int user = 2;
    QCOMPARE(model.index(user, 0).data(DsdFilesModel::IdRole).toString(), QString("kv.user"));
    QVERIFY(model.isInUse(user));
    QVERIFY(!model.isInUse(0));
    QCOMPARE(model.index(user, 5).data(Qt::ToolTipRole).toString(), QString("Speaker Definition is currently in use"));
    QCOMPARE(model.flags(model.index(user, 5)), Qt::NoItemFlags);

    // The spy starts after the first checks, so it records just what the removal of the device
    // sets off.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row and id differ, so the row of device 5 is looked up first. Nothing is called on the table
    // model: it has to notice the removal through the devices model.
    devices->deviceObjectAt(devices->rowOfId(5))->removeFromDb();
    QVERIFY(!changed.isEmpty());
    // The last signal is checked, as the removal may cause more than one. It covers the uninstall
    // column from row 0 to row 2 and names the tool tip role, whichever definition became free.
    const QList<QVariant> change = changed.last();
    QCOMPARE(change.at(0).toModelIndex(), model.index(0, 5));
    QCOMPARE(change.at(1).toModelIndex(), model.index(2, 5));
    QCOMPARE(change.at(2).value<QVector<int>>(), QVector<int>{Qt::ToolTipRole});
    QVERIFY(!model.isInUse(user));
    QCOMPARE(model.index(user, 5).data(Qt::ToolTipRole).toString(), QString("Click to uninstall"));
    QCOMPARE(model.flags(model.index(user, 5)), Qt::ItemFlags(Qt::ItemIsEnabled));
}

void TestDsdFilesModel::followsInstallsAndUninstalls()
{
    const auto library = makeModel();
    DsdFilesModel model(library.get(), nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The source lies outside both library folders, so it can reach the table through the import
    // alone.
    const QString source = m_dir->filePath("kv.beta.hysd");
    QVERIFY(HalcyraTest::writeDemoHysd(source, HalcyraTest::demoDefinitionAs("kv.beta", 1)));
    QVERIFY(library->importDsd(source, DsdId::Dsd(QStringLiteral("kv.beta"))));
    QCOMPARE(resets.size(), 1);
    // The new row is sorted in, not appended: kv.alpha, kv.app, kv.beta, kv.user. Once kv.alpha is
    // uninstalled, three rows remain and kv.app moves up to row 0.
    QCOMPARE(model.index(2, 0).data(DsdFilesModel::IdRole).toString(), QString("kv.beta"));
    QVERIFY(library->uninstallDsd("kv.alpha"));
    QCOMPARE(resets.size(), 2);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data(DsdFilesModel::IdRole).toString(), QString("kv.app"));
}

HALCYRA_GUI_TEST_MAIN(TestDsdFilesModel)
#include "tst_dsdfilesmodel.moc"
