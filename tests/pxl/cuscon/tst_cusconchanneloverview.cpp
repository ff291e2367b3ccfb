#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/cuscon/channeloverview.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "creatorrig.h"
#include "support/rowcommands.h"
#include "support/testmain.h"

using Pxa::CusConConnection;
using Pxa::TIAddr;
using Pxl::Cus::ChannelOverview;
using Pxl::Cus::ConnectionModel;

namespace {

Pxa::CusConCtlDefinition cusConChannelOverviewControl(Pxa::CusConCtlType type, unsigned bands = 0)
{
    Pxa::CusConCtlDefinition c;
    c.name = "Ctl";
    c.type = type;
    if (type == Pxa::EqParametric)
        c.defaultValueEq = Pxl::Cus::defaultEqValue(bands);
    return c;
}

QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, c).data().toString();
    return out;
}

} // namespace

class TestCusConChannelOverview : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyInputOfEverySecondGenerationAmplifier();
    void freeEqsOfTheSelectedControl();
    void rebuildsOnNamesRoutingAndStructure_data();
    void rebuildsOnNamesRoutingAndStructure();
    void addButtonsFollowTheSelectedControl();
    void amplifierFoundLater();

private:
    std::unique_ptr<CreatorRig> m_rig;
};

void TestCusConChannelOverview::init()
{
    m_rig = std::make_unique<CreatorRig>();
    QVERIFY(m_rig->routeAmp2(m_rig->amp2a(), {0, 2}));
    QVERIFY(m_rig->routeAmp2(m_rig->amp2b(), {1}));
    QVERIFY(m_rig->setUpAmp1());
}

void TestCusConChannelOverview::cleanup()
{
    m_rig.reset();
}

void TestCusConChannelOverview::everyInputOfEverySecondGenerationAmplifier()
{
    ChannelOverview overview(m_rig->selection.get());
    QAbstractItemModelTester tester(&overview, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m_rig->selection->rowCount(), 3);

    // The selection lists the devices by unique id; the first-generation one gets no rows.
    QCOMPARE(overview.rowCount(), 8);
    const QString a = m_rig->amp2a()->displayName();
    const QString b = m_rig->amp2b()->displayName();
    QCOMPARE(column(overview, 0), (QStringList{a, a, a, a, b, b, b, b}));
    for (int r = 0; r < 8; ++r) {
        QCOMPARE(overview.device(r), r < 4 ? m_rig->amp2a() : m_rig->amp2b());
        QCOMPARE(overview.channelAddress(r), Pxa::inputAddress(r % 4));
    }
    const QList<bool> active{true, false, true, false, false, true, false, false};
    for (int r = 0; r < 8; ++r)
        QCOMPARE(overview.isChannelActive(r), active.at(r));
    // Channel names as the amplifier's preset gives them.
    const QStringList addresses = column(overview, 1);
    const auto nameOf = [this](Pxa::MockDevice *device, int input) {
        auto *sync = qobject_cast<Pxl::SyncManagerAmp2 *>(m_rig->syncOf(device));
        return sync->livePreset()->value(Pxa::inputAddress(input).child(QStringLiteral("name"))).toString();
    };
    QCOMPARE(addresses.at(0), QStringLiteral("A: ") + nameOf(m_rig->amp2a(), 0));
    QCOMPARE(addresses.at(1), QStringLiteral("<inactive channel #2>"));
    QCOMPARE(addresses.at(2), QStringLiteral("C: ") + nameOf(m_rig->amp2a(), 2));
    QCOMPARE(addresses.at(5), QStringLiteral("B: ") + nameOf(m_rig->amp2b(), 1));

    // Without a selected control nothing can be added and no EQs are counted.
    QCOMPARE(column(overview, 2), QVector<QString>(8, QStringLiteral("-")).toList());
    QCOMPARE(overview.flags(overview.index(0, 3)), Qt::NoItemFlags);
    QCOMPARE(overview.index(0, 3).data(Pxl::EditorTypeRole).toString(), QStringLiteral("button"));
    QCOMPARE(overview.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Add"));
}

void TestCusConChannelOverview::freeEqsOfTheSelectedControl()
{
    Pxa::DPreset *preset = m_rig->routeAmp2(m_rig->amp2a(), {0, 1});
    CreatorRig::leaveFreeEqs(preset, Pxa::inputAddress(0), 2);
    CreatorRig::leaveFreeEqs(preset, Pxa::inputAddress(1), 5);
    ChannelOverview overview(m_rig->selection.get());
    QAbstractItemModelTester tester(&overview, QAbstractItemModelTester::FailureReportingMode::QtTest);

    auto eq = std::make_unique<ConnectionModel>(cusConChannelOverviewControl(Pxa::EqParametric, 3), m_rig->selection.get(),
                                                m_rig->manager.get(), QByteArray());
    QSignalSpy changed(&overview, &QAbstractItemModel::dataChanged);
    overview.setConnectionModel(eq.get());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), overview.index(0, 2));
    QCOMPARE(changed.first().at(1).toModelIndex(), overview.index(7, 2));
    // The control's own bands are not yet on the channel.
    QCOMPARE(overview.index(0, 2).data().toString(), QStringLiteral("2"));
    QCOMPARE(overview.index(1, 2).data().toString(), QStringLiteral("5"));
    QCOMPARE(overview.flags(overview.index(0, 3)), Qt::ItemIsEnabled);

    ConnectionModel gain(cusConChannelOverviewControl(Pxa::Gain), m_rig->selection.get(), m_rig->manager.get(), QByteArray());
    overview.setConnectionModel(&gain);
    QCOMPARE(column(overview, 2), QVector<QString>(8, QStringLiteral("-")).toList());

    // A control that goes away leaves the overview disabled.
    overview.setConnectionModel(eq.get());
    eq.reset();
    QVERIFY(!overview.connectionModel());
    QCOMPARE(overview.index(0, 2).data().toString(), QStringLiteral("-"));
    QCOMPARE(overview.flags(overview.index(0, 0)), Qt::NoItemFlags);
}

void TestCusConChannelOverview::rebuildsOnNamesRoutingAndStructure_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("input name") << QStringLiteral("name") << true;
    QTest::newRow("output routing") << QStringLiteral("input-ref") << true;
    QTest::newRow("input mute") << QStringLiteral("mute") << false;
    QTest::newRow("input count") << QStringLiteral("structure") << true;
    QTest::newRow("whole preset") << QStringLiteral("preset") << true;
}

void TestCusConChannelOverview::rebuildsOnNamesRoutingAndStructure()
{
    QFETCH(QString, change);
    QFETCH(bool, rebuilt);
    auto *sync = qobject_cast<Pxl::SyncManagerAmp2 *>(m_rig->syncOf(m_rig->amp2b()));
    Pxa::DPreset *preset = sync->livePreset();
    ChannelOverview overview(m_rig->selection.get());
    QAbstractItemModelTester tester(&overview, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&overview, &QAbstractItemModel::modelReset);

    int rows = 8;
    if (change == QLatin1String("name")) {
        QVERIFY(preset->setValue(Pxa::inputAddress(1).child(QStringLiteral("name")), QStringLiteral("Sub")));
    } else if (change == QLatin1String("input-ref")) {
        QVERIFY(preset->setValue(TIAddr{"device", "output", 3}.child(QStringLiteral("input-ref")), 3));
    } else if (change == QLatin1String("mute")) {
        QVERIFY(preset->setValue(Pxa::inputAddress(1).child(QStringLiteral("mute")),
                                 !preset->value(Pxa::inputAddress(1).child(QStringLiteral("mute"))).toBool()));
    } else if (change == QLatin1String("structure")) {
        preset->setChildCount(TIAddr{"device"}, QStringLiteral("input"), 2);
        rows = 6;
    } else {
        m_rig->routeAmp2(m_rig->amp2b(), {0});
    }
    QCOMPARE(reset.count() > 0, rebuilt);
    QCOMPARE(overview.rowCount(), rows);
    if (change == QLatin1String("name"))
        QCOMPARE(overview.index(5, 1).data().toString(), QStringLiteral("B: Sub"));
    // Only the amplifiers' presets rebuild the table; its first device's data only redraws.
    reset.clear();
    QSignalSpy changed(&overview, &QAbstractItemModel::dataChanged);
    emit m_rig->amp2a()->deviceDataChanged(m_rig->amp2a());
    QCOMPARE(reset.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(1).toModelIndex(), overview.index(rows - 1, 0));
}

void TestCusConChannelOverview::addButtonsFollowTheSelectedControl()
{
    ChannelOverview overview(m_rig->selection.get());
    QAbstractItemModelTester tester(&overview, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ConnectionModel connections(cusConChannelOverviewControl(Pxa::Delay), m_rig->selection.get(), m_rig->manager.get(), QByteArray());
    overview.setConnectionModel(&connections);
    QSignalSpy requested(&overview, &ChannelOverview::addChannelRequested);

    const Pxl::RowCommand add = overview.index(0, 3).data(Pxl::ButtonActionRole).value<Pxl::RowCommand>();
    QCOMPARE(add.text, QStringLiteral("Add"));
    QCOMPARE(add.iconName, QStringLiteral("plus32"));
    for (int row : {6, 1})
        QVERIFY(runButtonCommand(overview.index(row, 3)));
    QCOMPARE(requested.count(), 2);
    QCOMPARE(requested.at(0).at(0).value<Pxa::Device *>(), m_rig->amp2b());
    QCOMPARE(requested.at(0).at(1).value<TIAddr>(), Pxa::inputAddress(2));
    QCOMPARE(requested.at(1).at(0).value<Pxa::Device *>(), m_rig->amp2a());
    QCOMPARE(requested.at(1).at(1).value<TIAddr>(), Pxa::inputAddress(1));

    // 250 connections are the most a control takes.
    QList<CusConConnection> many;
    for (int i = 0; i < ChannelOverview::MaxConnections - 1; ++i)
        many << CusConConnection{m_rig->amp2a()->uniqueId(), Pxa::inputAddress(0)};
    connections.addConnections(many);
    QCOMPARE(overview.flags(overview.index(0, 3)), Qt::ItemIsEnabled);
    QSignalSpy changed(&overview, &QAbstractItemModel::dataChanged);
    connections.addEmptyConnection();
    QCOMPARE(overview.flags(overview.index(0, 3)), Qt::NoItemFlags);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toModelIndex(), overview.index(0, 3));
    QCOMPARE(changed.last().at(1).toModelIndex(), overview.index(7, 3));
    // A full control takes no more through the Add buttons either.
    QVERIFY(!runButtonCommand(overview.index(0, 3)));
    QCOMPARE(requested.count(), 2);
    QVERIFY(runButtonCommand(connections.index(0, 3)));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(overview.flags(overview.index(7, 0)), Qt::ItemIsEnabled);
}

void TestCusConChannelOverview::amplifierFoundLater()
{
    ChannelOverview overview(m_rig->selection.get());
    QAbstractItemModelTester tester(&overview, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&overview, &QAbstractItemModel::modelReset);
    std::vector<std::unique_ptr<Pxa::MockDevice>> more =
        demoAmplifiers(m_rig->registry.get(), m_rig->deviceManager.get(), 1);
    QCOMPARE(reset.count(), 1);
    // Its inputs appear with its preset.
    QVERIFY(m_rig->routeAmp2(more.front().get(), {3}));
    QCOMPARE(overview.rowCount(), 12);
    QCOMPARE(overview.device(11), more.front().get());
    QVERIFY(overview.isChannelActive(11));
    m_rig->devices.push_back(std::move(more.front()));
}

HALCYRA_TEST_MAIN(TestCusConChannelOverview)
#include "tst_cusconchanneloverview.moc"
