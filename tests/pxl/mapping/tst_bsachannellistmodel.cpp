// The channel list of a beam-steering array for its channel test, over a
// scenario with one beam-steering system of the beam test library: rows
// ordered by component and element with the channel-test numbers, names of
// elements past the named ones, a destroyed mapped device, a mapped device
// whose object is gone or no beam-steering system, and components the system
// no longer has.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "pxl/core/metatypes.h"
#include "pxl/mapping/bsachannellistmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "support/beamfakelibrary.h"
#include "support/beamscenariofixture.h"
#include "support/fakemappeddevice.h"
#include "support/testmain.h"

using Pxl::BsaChannelListModel;

namespace {

// Modules of four channels driving the elements 3, 2, 1, 0; the module
// names its first two elements and is named "Module".
class ChannelListLibrary : public HalcyraTest::BeamFakeLibrary
{
public:
    QStringList componentElementNames(const QString &type) const override
    {
        if (type == QLatin1String("BS.mod"))
            return {QStringLiteral("Low"), QStringLiteral("Mid")};
        return {};
    }
    std::optional<Pxl::ComponentGeometry> componentGeometry(const QString &) const override { return std::nullopt; }
    QStringList availableComponentIds(const QString &) const override { return {QStringLiteral("BS.mod")}; }
};

QStringList shownRows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        rows << QStringLiteral("%1 [%2,%3]")
                    .arg(index.data().toString())
                    .arg(index.data(BsaChannelListModel::FirstNumberRole).toInt())
                    .arg(index.data(BsaChannelListModel::SecondNumberRole).toInt());
    }
    return rows;
}

} // namespace

class TestBsaChannelListModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void channelsByComponentAndElement();
    void devicesThatGiveNoRows_data();
    void devicesThatGiveNoRows();
    void destroyedDeviceKeepsNumbers();
    void componentsTheSystemLost();
};

void TestBsaChannelListModel::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestBsaChannelListModel::channelsByComponentAndElement()
{
    ChannelListLibrary library;
    BeamScenarioFixture scenario(&library);
    QVERIFY(scenario.isReady());
    FakeMappedDevice mapped(scenario.system);
    BsaChannelListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setMappedDevice(&mapped);
    QCOMPARE(reset.count(), 1);
    // The frame (component 0) has no channels; each module drives its
    // elements from its last channel to its first, so sorting by element
    // reverses the positions. Unnamed elements are numbered.
    const QStringList expected{
        "Low (Cmpt 1 - BS.mod) [0,3]",  "Mid (Cmpt 1 - BS.mod) [0,2]",  "EL 2 (Cmpt 1 - BS.mod) [0,1]",
        "EL 3 (Cmpt 1 - BS.mod) [0,0]", "Low (Cmpt 2 - BS.mod) [1,3]",  "Mid (Cmpt 2 - BS.mod) [1,2]",
        "EL 2 (Cmpt 2 - BS.mod) [1,1]", "EL 3 (Cmpt 2 - BS.mod) [1,0]"};
    QCOMPARE(shownRows(model), expected);
    QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::UserRole + 2).isValid());
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

    model.setMappedDevice(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(reset.count(), 2);
}

void TestBsaChannelListModel::devicesThatGiveNoRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("mapped device of no object") << "none";
    QTest::newRow("object of another kind") << "virtual matrix";
    QTest::newRow("object removed from the scenario") << "removed";
}

void TestBsaChannelListModel::devicesThatGiveNoRows()
{
    QFETCH(QString, kind);
    ChannelListLibrary library;
    BeamScenarioFixture scenario(&library);
    QVERIFY(scenario.isReady());
    Pxl::DevicesModel *devices = scenario.manager->devicesModel();
    std::unique_ptr<FakeMappedDevice> mapped;
    if (kind == QLatin1String("none")) {
        mapped = std::make_unique<FakeMappedDevice>();
    } else if (kind == QLatin1String("virtual matrix")) {
        mapped = std::make_unique<FakeMappedDevice>(devices->deviceObjectAt(devices->rowOfId(1)));
        QVERIFY(mapped->dbDevice());
    } else {
        mapped = std::make_unique<FakeMappedDevice>(scenario.system);
        scenario.system->removeFromDb();
        QTRY_VERIFY(!scenario.system);
    }
    BsaChannelListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setMappedDevice(mapped.get());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.mappedDevice(), mapped.get());
}

void TestBsaChannelListModel::destroyedDeviceKeepsNumbers()
{
    ChannelListLibrary library;
    BeamScenarioFixture scenario(&library);
    QVERIFY(scenario.isReady());
    auto mapped = std::make_unique<FakeMappedDevice>(scenario.system);
    BsaChannelListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setMappedDevice(mapped.get());
    QCOMPARE(model.rowCount(), 8);
    mapped.reset();
    QCOMPARE(model.rowCount(), 8);
    QCOMPARE(shownRows(model).mid(0, 2), (QStringList{"- [0,3]", "- [0,2]"}));
    QCOMPARE(shownRows(model).last(), QStringLiteral("- [1,0]"));
}

void TestBsaChannelListModel::componentsTheSystemLost()
{
    // Rows made while the system had both modules; then it loses the second
    // module and, later, the scenario object itself.
    ChannelListLibrary library;
    BeamScenarioFixture scenario(&library);
    QVERIFY(scenario.isReady());
    FakeMappedDevice mapped(scenario.system);
    BsaChannelListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setMappedDevice(&mapped);
    QCOMPARE(model.rowCount(), 8);
    scenario.system->resizeComponents(2);
    QCOMPARE(scenario.system->components().size(), 2);
    const QStringList rows = shownRows(model);
    QCOMPARE(rows.at(0), QStringLiteral("Low (Cmpt 1 - BS.mod) [0,3]"));
    QCOMPARE(rows.at(4), QStringLiteral("? (Cmpt 2 - ?) [1,3]"));
    QCOMPARE(rows.at(7), QStringLiteral("? (Cmpt 2 - ?) [1,0]"));

    scenario.system->removeFromDb();
    QTRY_VERIFY(!scenario.system);
    QCOMPARE(shownRows(model).at(0), QStringLiteral("? (Cmpt 1 - ?) [0,3]"));
}

HALCYRA_TEST_MAIN(TestBsaChannelListModel)
#include "tst_bsachannellistmodel.moc"
