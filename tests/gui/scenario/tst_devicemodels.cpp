/*
 * Tests three list models that offer data about a device: its setups or components, its filter
 * sets and its warnings, together with the icons for warning severities. A demo definition is
 * written to a temporary file and loaded once into a shared library before the tests run. The
 * setup and filter set tests copy a system description from it, alter the copy and hand it to a
 * model. The warning test instead opens a scenario and changes a live object. Model resets are
 * counted to show when a list is reloaded, and a Qt model tester watches the three models.
 */
#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "common/models/devicestatusmodel.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/device/devicewarninglistmodel.h"
#include "scenario/device/filtersetselectormodel.h"
#include "scenario/views/systemsetuplistmodel.h"
#include "support/autosplayrig.h"
#include "support/hysdfiles.h"
#include "support/widgettestmain.h"

using HalcyraTest::splayArrayRows;

namespace {

// The demo definition with a second filter set that has no name.
QJsonObject deviceModelsDocument()
{
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    QJsonArray sets = document.value(QStringLiteral("filtersets")).toArray();
    // The library later lists this set as "kv.demo.quiet", so the "~" stands for the id of the
    // definition. The name is present but empty, which is the case that has to show as "?".
    sets.append(QJsonObject{{"filterset_id", "~.quiet"}, {"name", ""}, {"filtermap", QJsonObject{{"hf", "hi"}}}});
    // QJsonArray is a value: the append above changed a copy, which has to be put back into the
    // document.
    document.insert(QStringLiteral("filtersets"), sets);
    return document;
}

// Gives one entry per row even where the role has no data, since an invalid QVariant turns into an
// empty string.
QStringList deviceModelColumn(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, 0).data(role).toString();
    return values;
}

// Component ids are taken as they come, so a setup may name a component that the library does not
// know.
Pxl::ClusterSetup deviceModelsSetup(const QString &id, const QString &name, const QStringList &components)
{
    Pxl::ClusterSetup setup;
    setup.setupId = id;
    setup.name = name;
    for (const QString &component : components) {
        Pxl::ClusterSetupElement element;
        element.componentId = component;
        setup.elements << element;
    }
    return setup;
}

} // namespace

// QFETCH and addColumn() need the type known to QVariant. The macro has to stand outside any
// namespace and ahead of the tests that use it.
Q_DECLARE_METATYPE(QVector<Pxl::ClusterSetup>)

class TestDeviceModels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other tests and skips them if it fails, so they can rely
    // on both systems being in the library.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("models.hysd"));
        QVERIFY(HalcyraTest::writeDemoHysd(path, deviceModelsDocument()));
        m_library.loadDsd(path);
        QVERIFY(m_library.speakerSystems().contains(QStringLiteral("kv.demo.line")));
        QVERIFY(m_library.speakerSystems().contains(QStringLiteral("kv.demo.cluster")));
    }

    // Line arrays list their installed components, the others their complete
    // setups; unknown components and incomplete setups give no row.
    void setupChoices_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("category");
        // An empty list here or in the setups column means that the library's own value is kept,
        // not that the system has none.
        QTest::addColumn<QStringList>("componentIds");
        QTest::addColumn<QVector<Pxl::ClusterSetup>>("setups");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("names");

        // The broken setup stands between two complete ones, so the expected "pair", "single" also
        // shows that the order survives the gap.
        const QVector<Pxl::ClusterSetup> pairAndBroken{
            deviceModelsSetup("pair", "Pair", {"kv.demo.box", "kv.demo.box"}),
            deviceModelsSetup("broken", "Broken", {"kv.demo.box", "kv.demo.nothere"}),
            deviceModelsSetup("single", "Single", {"kv.demo.box"})};
        QTest::newRow("category 3 components") << "kv.demo.line" << 3 << QStringList{"kv.demo.box"}
                                               << QVector<Pxl::ClusterSetup>() << QStringList{"kv.demo.box"}
                                               << QStringList{"Box"};
        // The unknown id comes first, so the known component has to move up to row 0.
        QTest::newRow("category 0 skips an unknown component")
            << "kv.demo.line" << 0 << QStringList{"kv.demo.nothere", "kv.demo.box"} << QVector<Pxl::ClusterSetup>()
            << QStringList{"kv.demo.box"} << QStringList{"Box"};
        QTest::newRow("category 3 lists components despite setups")
            << "kv.demo.line" << 3 << QStringList{"kv.demo.box"} << pairAndBroken << QStringList{"kv.demo.box"}
            << QStringList{"Box"};
        // Both lists are empty, so "pair" comes from the demo definition itself.
        QTest::newRow("category 4 setups") << "kv.demo.cluster" << 4 << QStringList() << QVector<Pxl::ClusterSetup>()
                                           << QStringList{"pair"} << QStringList{"Pair"};
        // One unknown component is enough to drop the whole setup, although its other component
        // exists.
        QTest::newRow("incomplete setup left out") << "kv.demo.cluster" << 1 << QStringList() << pairAndBroken
                                                   << QStringList{"pair", "single"}
                                                   << QStringList{"Pair", "Single"};
        QTest::newRow("category 1 without setups") << "kv.demo.cluster" << 1 << QStringList()
                                                   << QVector<Pxl::ClusterSetup>{} << QStringList() << QStringList();
        // The counterpart of category 3 with setups: here the component list is given and has to
        // be ignored.
        QTest::newRow("category 2 setups") << "kv.demo.cluster" << 2 << QStringList{"kv.demo.box"} << pairAndBroken
                                           << QStringList{"pair", "single"} << QStringList{"Pair", "Single"};
    }
    void setupChoices()
    {
        QFETCH(QString, base);
        QFETCH(int, category);
        QFETCH(QStringList, componentIds);
        QFETCH(QVector<Pxl::ClusterSetup>, setups);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, names);

        // A copy, so the changes below do not reach the shared library or the next data row.
        Pxl::SpeakerSystemDescription system = m_library.speakerSystems().value(base);
        system.category = category;
        if (!componentIds.isEmpty())
            system.componentIds = componentIds;
        // An empty list normally keeps the library's setups, so the row that wants none is
        // recognised by its tag. Renaming that row means changing this string too.
        if (!setups.isEmpty() || QByteArray(QTest::currentDataTag()) == "category 1 without setups")
            system.setups = setups;

        SystemSetupListModel model(&m_library);
        // Attached before the first setSystem() so that it also watches the reset; a broken model
        // rule is reported as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setSystem(system);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(deviceModelColumn(model, Qt::UserRole), ids);
        QCOMPARE(deviceModelColumn(model, Qt::DisplayRole), names);
        // Some rows expect an empty list, which has no index to ask.
        if (model.rowCount() > 0)
            QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
    }

    // Filter sets in the system's order; one without id is not listed, one
    // without name shows "?".
    void filtersets()
    {
        Pxl::SpeakerSystemDescription system = m_library.speakerSystems().value(QStringLiteral("kv.demo.line"));
        // The unknown id sits between two known ones: it has to vanish without a gap, and "quiet"
        // has to stay ahead of "std".
        system.filtersetIds = QStringList{"kv.demo.quiet", "kv.demo.nothere", "kv.demo.std"};
        FiltersetSelectorModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setSystemDescription(system);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(deviceModelColumn(model, Qt::UserRole), (QStringList{"kv.demo.quiet", "kv.demo.std"}));
        QCOMPARE(deviceModelColumn(model, Qt::DisplayRole), (QStringList{"?", "Standard"}));
        QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
        // A default description names no filter sets, so setting it has to empty the list.
        model.setSystemDescription(Pxl::SpeakerSystemDescription());
        QCOMPARE(model.rowCount(), 0);
    }

    // The warning list follows "calc.warnings" of the bound object only.
    void warningsFollowTheBoundObject()
    {
        HalcyraTest::AutoSplayRig rig;
        // Four mid cabinets on a frame that takes three.
        Pxl::LoudspeakerSystemObject *system =
            rig.open(splayArrayRows({"RG.frame", "RG.mid", "RG.mid", "RG.mid", "RG.mid"}));
        QVERIFY(system);
        // Fetched from the system while it exists, because the end of the test still asks this
        // model after the system is removed.
        Pxl::DevicesModel *devices = system->devicesModel();
        QVERIFY(devices);

        DeviceWarningListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setObject(system);
        QCOMPARE(resets.count(), 1);
        // Kept as the baseline: the signal conflict below has to add exactly one row to it.
        const QStringList before = deviceModelColumn(model, Qt::DisplayRole);
        QVERIFY(before.contains(QStringLiteral("Number of <b>Mid</b>s allowed for <b>Frame</b> exceeded")));
        // QIcon has no equality operator, so the cache keys are compared. Severity 2 is expected
        // for the first row.
        QCOMPARE(model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
                 Pxl::statusIcon(2).cacheKey());

        // Other keys leave it alone; "calc.warnings" reloads it.
        system->setValue(QStringLiteral("name"), QStringLiteral("Right"));
        QCOMPARE(resets.count(), 1);
        system->setSignalConflict(true);
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.rowCount(), before.size() + 1);
        // The new warning is placed at the top, not appended.
        QVERIFY(model.index(0, 0).data().toString().startsWith(QStringLiteral("Speaker System gets signal")));

        // Bound elsewhere (null here), the first object no longer reaches it.
        model.setObject(nullptr);
        // Binding null resets the model itself, which makes the count 3. The change to the old
        // object after it has to leave that number alone.
        QCOMPARE(resets.count(), 3);
        QCOMPARE(model.rowCount(), 0);
        system->setSignalConflict(false);
        QCOMPARE(resets.count(), 3);

        // An object that goes away leaves an empty list at the next reload.
        model.setObject(system);
        QVERIFY(model.rowCount() > 0);
        system->removeFromDb();
        // The removal may take effect later, so the test runs the event loop until id 5 has no
        // row. The system pointer is not used after this.
        QTRY_VERIFY(devices->rowOfId(5) < 0);
        model.setObject(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void severityIcons_data()
    {
        QTest::addColumn<int>("severity");
        QTest::addColumn<QString>("icon");
        QTest::newRow("0") << 0 << "check32";
        QTest::newRow("1") << 1 << "warning32";
        QTest::newRow("2") << 2 << "block32";
        // A severity beyond the three known ones expects a null icon, written here as an empty
        // name.
        QTest::newRow("3") << 3 << "";
    }
    void severityIcons()
    {
        QFETCH(int, severity);
        QFETCH(QString, icon);
        // Copies of a QIcon share their cache key while separately loaded ones do not, so the
        // comparison also shows that both calls hand out the same stored icon.
        const QIcon shown = Pxl::statusIcon(severity);
        if (icon.isEmpty())
            QVERIFY(shown.isNull());
        else
            QCOMPARE(shown.cacheKey(), GlobalStyleParams::instance()->icon(icon, true).cacheKey());
    }

private:
    // Deletes its directory when destroyed. As a member it keeps the definition file for the whole
    // run, and being declared first it goes after the library.
    QTemporaryDir m_dir;
    Pxl::SpeakerLibrary m_library;
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceModels)
#include "tst_devicemodels.moc"
