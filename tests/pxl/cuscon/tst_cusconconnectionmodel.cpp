/*
 * Exercises ConnectionModel, the table of device and channel rows behind one control, by building
 * it on mock devices and comparing its states, texts, colours and signals with expected values.
 * init() creates a new CreatorRig for each test function and data row, and cleanup() destroys it.
 * A test describes a control with control(), hands it to a model together with raw pointers to the
 * rig's selection and manager, then changes the devices or the rows. The model is a local of the
 * test function, so it is gone before cleanup() drops the rig it points into.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/modeldecorations.h"
#include "creatorrig.h"
#include "support/rowcommands.h"
#include "support/testmain.h"

namespace CusConConnectionModelTest {

using Pxa::CusConConnection;
using Pxa::TIAddr;
using Pxl::AbstractSyncManager;
using Pxl::Cus::ConnectionModel;
using Pxl::Cus::ModelDecorations;

namespace {

// Addresses count from 0 while labels shown to the user count from 1: the channel list below shows
// in2 as "#3" and the first output as "Output 1".
const TIAddr in0{"device", "input", 0};
const TIAddr in1{"device", "input", 1};
const TIAddr in2{"device", "input", 2};
const TIAddr out0{"device", "output", 0};
const TIAddr out1{"device", "output", 1};

// The band count matters for EqParametric only; for other types it is ignored and the default EQ
// value stays untouched. For an EQ it becomes the control's own demand, which the model takes off
// the channel's free slots.
Pxa::CusConCtlDefinition control(Pxa::CusConCtlType type, const QList<CusConConnection> &connections = {},
                                 unsigned bands = 0)
{
    Pxa::CusConCtlDefinition c;
    c.name = "Ctl";
    c.type = type;
    c.connections = connections;
    if (type == Pxa::EqParametric)
        c.defaultValueEq = Pxl::Cus::defaultEqValue(bands);
    return c;
}

// Expected where no device is chosen or the channel is inactive. Like the two helpers below, it
// asks ModelDecorations at call time, so no colour value is fixed in the tests.
QColor weak()
{
    return ModelDecorations::instance().weakTextColour();
}

// Expected for a reachable device whose preset is out of sync or unreadable.
QColor semiAlert()
{
    return ModelDecorations::instance().semiAlertTextColour();
}

// Expected for an offline or unknown device, for duplicate channels and for a channel without
// enough EQs.
QColor alert()
{
    return ModelDecorations::instance().alertTextColour();
}

// Names the condition to create, not the state to expect, because two conditions can share one
// state: OutOfSync and Unreadable both give ConnectionModel::OutOfSync, and Offline and Unknown
// both give ConnectionModel::Offline.
enum class DeviceSetUp { None, Ready, Syncing, OutOfSync, Unreadable, Offline, Unknown };

} // namespace

} // namespace CusConConnectionModelTest

// The macro specialises a Qt template, so it has to stand at global scope and ahead of the first
// addColumn<DeviceSetUp>(). That is why the test namespace is closed above and opened again below.
Q_DECLARE_METATYPE(CusConConnectionModelTest::DeviceSetUp)

namespace CusConConnectionModelTest {

// QtTest runs the private slots in order of declaration and pairs a function with its table by the
// _data suffix, so renaming one of a pair means renaming the other.
class TestCusConConnectionModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deviceState_data();
    void deviceState();
    void deviceGoingOfflineRefreshesItsRows();
    void deviceFoundLaterIsFollowed();
    void channelState_data();
    void channelState();
    void duplicatesMakeTheControlIncomplete();
    void freeEqsOfNewAndKnownControllers_data();
    void freeEqsOfNewAndKnownControllers();
    void choosingDeviceAndChannel();
    void rowsComeAndGo();

private:
    // Owns the mock devices, the selection and the manager. It is null while a _data function
    // runs, because QtTest fills the table before it calls init().
    std::unique_ptr<CreatorRig> m_rig;
};

// Leaves all three devices online and in sync, the base from which the tests depart. A failing
// check here makes QtTest skip the test function, so no test runs on a half-built rig.
void TestCusConConnectionModel::init()
{
    m_rig = std::make_unique<CreatorRig>();
    // amp2a gets two routed inputs and amp2b one, which leaves in2 unrouted on amp2a for the
    // "input feeding no output" row.
    QVERIFY(m_rig->routeAmp2(m_rig->amp2a(), {0, 1}));
    QVERIFY(m_rig->routeAmp2(m_rig->amp2b(), {0}));
    QVERIFY(m_rig->setUpAmp1());
    QCOMPARE(m_rig->selection->rowCount(), 3);
    for (Pxa::MockDevice *d : {m_rig->amp2a(), m_rig->amp2b(), m_rig->amp1()}) {
        // A device comes online through the event loop, so the check has to spin it. Without the
        // wait a test could meet a device that still counts as offline.
        QTRY_VERIFY(d->isOnline());
        m_rig->setPresetState(d, AbstractSyncManager::InSync);
    }
}

// QtTest calls this after a failed test as well, so a device left offline or out of sync by one
// row can't reach the next.
void TestCusConConnectionModel::cleanup()
{
    m_rig.reset();
}

// States are stored as int, which lets QCOMPARE print them and saves registering the model's enum
// as a metatype.
void TestCusConConnectionModel::deviceState_data()
{
    QTest::addColumn<DeviceSetUp>("setUp");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("syncing");

    // A placeholder, since no device exists yet when the table is filled; deviceState() swaps in
    // the real display name.
    const QString amp = QStringLiteral("<amp2a>");
    QTest::newRow("no device") << DeviceSetUp::None << int(ConnectionModel::NoDevice)
                               << QStringLiteral("Click to Select Device...") << QString() << weak() << false;
    QTest::newRow("ready") << DeviceSetUp::Ready << int(ConnectionModel::Ready) << amp << QString() << QColor()
                           << false;
    QTest::newRow("syncing") << DeviceSetUp::Syncing << int(ConnectionModel::Syncing) << amp << QString()
                             << QColor() << true;
    QTest::newRow("out of sync") << DeviceSetUp::OutOfSync << int(ConnectionModel::OutOfSync) << amp
                                 << QStringLiteral("Device is Out of Sync") << semiAlert() << false;
    QTest::newRow("unreadable") << DeviceSetUp::Unreadable << int(ConnectionModel::OutOfSync) << amp
                                << QStringLiteral("Device is Out of Sync") << semiAlert() << false;
    QTest::newRow("offline") << DeviceSetUp::Offline << int(ConnectionModel::Offline) << amp
                             << QStringLiteral("Device is Offline") << alert() << false;
    // An id the rig doesn't know is shown as hex padded to eight digits, 0x1a2b becoming
    // 0x00001a2b, and shares state, tooltip and colour with an offline device.
    QTest::newRow("unknown") << DeviceSetUp::Unknown << int(ConnectionModel::Offline)
                             << QStringLiteral("ID 0x00001a2b (not found)") << QStringLiteral("Device is Offline")
                             << alert() << false;
}

// The condition is created before the model, so this checks what the model reads at construction.
// Later changes are covered by deviceGoingOfflineRefreshesItsRows().
void TestCusConConnectionModel::deviceState()
{
    QFETCH(DeviceSetUp, setUp);
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QColor, colour);
    QFETCH(bool, syncing);

    Pxa::MockDevice *device = m_rig->amp2a();
    quint32 id = device->uniqueId();
    switch (setUp) {
    // Id 0 marks a row without a chosen device, the same id that addEmptyConnection() gives a new
    // row.
    case DeviceSetUp::None:
        id = 0;
        break;
    case DeviceSetUp::Syncing:
        m_rig->setPresetState(device, AbstractSyncManager::Syncing);
        break;
    case DeviceSetUp::OutOfSync:
        m_rig->setPresetState(device, AbstractSyncManager::OutOfSync);
        break;
    case DeviceSetUp::Unreadable:
        m_rig->setPresetState(device, AbstractSyncManager::Unreadable);
        break;
    case DeviceSetUp::Offline:
        device->setOnline(false);
        break;
    case DeviceSetUp::Unknown:
        id = 0x1a2b;
        break;
    // Ready needs no step, because init() already brought the device online and in sync.
    default:
        break;
    }
    if (text == QLatin1String("<amp2a>"))
        text = device->displayName();

    ConnectionModel model(control(Pxa::Gain, {{id, in0}}), m_rig->selection.get(), m_rig->manager.get(),
                          QByteArray());
    // The tester re-checks the rules for item models at each signal and reports a breach as a test
    // failure. It is declared after the model so that it is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(int(model.deviceState(0)), state);
    const QModelIndex cell = model.index(0, ConnectionModel::DeviceColumn);
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), toolTip);
    // A cell without a special colour may return an empty QVariant; value<QColor>() then gives an
    // invalid QColor, which equals the QColor() in the table.
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), colour);
    // The syncing flag has to be the same in all columns of the row, not just in the device cell.
    for (int column = 0; column < ConnectionModel::ColumnCount; ++column)
        QCOMPARE(model.index(0, column).data(ConnectionModel::SyncingRole).toBool(), syncing);
    QCOMPARE(cell.data(ConnectionModel::UniqueIdRole).toUInt(), id);
    // Only rows on a known device make the control complete.
    QCOMPARE(model.isComplete(), setUp != DeviceSetUp::None && setUp != DeviceSetUp::Unknown);
}

// Uses two rows on different devices with the same channel address, so a refresh sent to the wrong
// row would be noticed.
void TestCusConConnectionModel::deviceGoingOfflineRefreshesItsRows()
{
    Pxa::MockDevice *device = m_rig->amp2a();
    ConnectionModel model(control(Pxa::Gain, {{device->uniqueId(), in0}, {m_rig->amp2b()->uniqueId(), in0}}),
                          m_rig->selection.get(), m_rig->manager.get(), QByteArray());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Watches the signal for edits of the connections themselves. Changes on the device side must
    // not raise it, hence the count of 0 at the end.
    QSignalSpy actual(&model, &ConnectionModel::actualDataChanged);

    device->setOnline(false);
    // One signal has to span the whole row, columns 0 to 3, since the device state may affect more
    // than the device cell.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(0, 3));
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Device is Offline"));
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), alert());

    // The link state and the preset of a device refresh its rows as well.
    changed.clear();
    // How many signals a preset change causes is left open, so from here on the checks ask for at
    // least one and look at the last, which must start at row 1.
    m_rig->setPresetState(m_rig->amp2b(), AbstractSyncManager::OutOfSync);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(changed.last().at(0).toModelIndex(), model.index(1, 0));
    changed.clear();
    // livePreset() is reached through the concrete sync manager type; qobject_cast would give null
    // if amp2b were handled by another one.
    auto *sync = qobject_cast<Pxl::SyncManagerAmp2 *>(m_rig->syncOf(m_rig->amp2b()));
    // With the input count at 0 the address in0 no longer exists on amp2b, so row 1 must turn
    // Inactive although its connection is unchanged.
    sync->livePreset()->setChildCount(TIAddr{"device"}, QStringLiteral("input"), 0);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(changed.last().at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(int(model.channelState(1)), int(ConnectionModel::Inactive));
    QCOMPARE(actual.count(), 0);
}

// A control may refer to a device that appears only after the model was built. The row starts with
// the "not found" label, takes the real name when the device is added, and follows its online
// state from then on.
void TestCusConConnectionModel::deviceFoundLaterIsFollowed()
{
    Pxl::MockDeviceBuilder builder(m_rig->registry.get());
    builder.setDeviceTypeId(176);
    std::unique_ptr<Pxa::MockDevice> late = builder.build();
    late->setResponseDelay(1);
    const quint32 id = late->uniqueId();
    ConnectionModel model(control(Pxa::Gain, {{m_rig->amp2a()->uniqueId(), in0}, {id, in1}}), m_rig->selection.get(),
                          m_rig->manager.get(), QByteArray());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.index(1, 0).data().toString(), Pxl::Cus::deviceLabel(nullptr, id));
    QVERIFY(!model.isComplete());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 0 sits on a device that was known all along, so a single signal for row 1 is expected.
    m_rig->deviceManager->addDevice(late.get());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(model.index(1, 0).data().toString(), late->displayName());
    // Being known is enough for completeness; the wait for the device to come online follows only
    // afterwards.
    QVERIFY(model.isComplete());
    // From now on its online state reaches the row.
    QTRY_VERIFY(late->isOnline());
    changed.clear();
    late->setOnline(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(int(model.deviceState(1)), int(ConnectionModel::Offline));
    // The device manager was given a bare pointer and lives until cleanup(). Moving the owner into
    // the rig keeps the device from being destroyed at the end of this function.
    m_rig->devices.push_back(std::move(late));
}

// The device column is an index into m_rig->devices, because ids aren't known while the table is
// filled: 0 is a second-generation amplifier and 2 the first-generation one.
void TestCusConConnectionModel::channelState_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<TIAddr>("address");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("active input") << 0 << in1 << int(ConnectionModel::Valid) << QString() << QColor();
    // A second-generation input may be connected while no output uses it.
    QTest::newRow("input feeding no output") << 0 << in2 << int(ConnectionModel::Valid) << QString() << QColor();
    QTest::newRow("missing input") << 0 << TIAddr{"device", "input", 7} << int(ConnectionModel::Inactive)
                                   << QStringLiteral("Channel is Inactive") << weak();
    // An address that was never set is treated like one the device lacks, so both rows expect the
    // same state, text and colour.
    QTest::newRow("empty address") << 0 << TIAddr() << int(ConnectionModel::Inactive)
                                   << QStringLiteral("Channel is Inactive") << weak();
    // For a first-generation output the activity decides: out0 and out1 are both offered by the
    // device, yet only the active out0 is Valid.
    QTest::newRow("first generation, active output") << 2 << out0 << int(ConnectionModel::Valid) << QString()
                                                     << QColor();
    QTest::newRow("first generation, inactive output") << 2 << out1 << int(ConnectionModel::Inactive)
                                                       << QStringLiteral("Channel is Inactive") << weak();
}

void TestCusConConnectionModel::channelState()
{
    QFETCH(int, device);
    QFETCH(TIAddr, address);
    QFETCH(int, state);
    QFETCH(QString, toolTip);
    QFETCH(QColor, colour);

    const quint32 id = m_rig->devices.at(size_t(device))->uniqueId();
    ConnectionModel model(control(Pxa::Gain, {{id, address}}), m_rig->selection.get(), m_rig->manager.get(),
                          QByteArray());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(int(model.channelState(0)), state);
    // The channel state shows in two cells, address and free EQs, which must agree in tooltip and
    // colour.
    for (int column : {ConnectionModel::AddressColumn, ConnectionModel::FreeEqsColumn}) {
        QCOMPARE(model.index(0, column).data(Qt::ToolTipRole).toString(), toolTip);
        QCOMPARE(model.index(0, column).data(Qt::ForegroundRole).value<QColor>(), colour);
    }
    // A Gain control has no use for EQ bands.
    QCOMPARE(model.index(0, ConnectionModel::FreeEqsColumn).data().toString(), QStringLiteral("-"));
}

// A duplicate needs the same device and the same address. The first three rows share either the
// device or the address with one another but never both, so the control starts out complete.
void TestCusConConnectionModel::duplicatesMakeTheControlIncomplete()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    const quint32 b = m_rig->amp2b()->uniqueId();
    ConnectionModel model(control(Pxa::Gain, {{a, in0}, {b, in0}, {a, in1}}), m_rig->selection.get(),
                          m_rig->manager.get(), QByteArray());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.isComplete());
    QVERIFY(model.contains({b, in0}));
    QVERIFY(!model.contains({b, in1}));

    model.addConnection({a, in1});
    QVERIFY(!model.isComplete());
    // Both rows of the pair are marked, the older row 2 as well as the new row 3, so the user can
    // remove either.
    for (int row : {2, 3}) {
        QCOMPARE(int(model.channelState(row)), int(ConnectionModel::Duplicate));
        QCOMPARE(model.index(row, 1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Channel is connected more than once within this Control"));
        QCOMPARE(model.index(row, 1).data(Qt::ForegroundRole).value<QColor>(), alert());
    }
    // Row 0 is on the same device but on another channel, so the clash must not spread to it.
    QCOMPARE(int(model.channelState(0)), int(ConnectionModel::Valid));

    // Removing one of the pair through its button makes the control whole again.
    QVERIFY(runButtonCommand(model.index(3, ConnectionModel::RemoveColumn)));
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.isComplete());

    // An empty control is not complete either.
    model.removeAllConnections();
    QVERIFY(!model.isComplete());
}

// Each row gives the free slots left on in0 with and without the control's own bands. For a new
// controller this is 6 less 2 per earlier connection on the channel, less 1 for the stored
// controller, and less 3 when its own bands count.
void TestCusConConnectionModel::freeEqsOfNewAndKnownControllers_data()
{
    QTest::addColumn<bool>("storedController");
    QTest::addColumn<bool>("knownId");
    QTest::addColumn<int>("precedingOnChannel");
    QTest::addColumn<int>("precedingElsewhere");
    QTest::addColumn<int>("expectedWithOwn");
    QTest::addColumn<int>("expectedWithoutOwn");

    // The channel has 6 free slots; the control takes 3 bands, an earlier
    // control 2 bands, a stored controller 1 band on the channel.
    QTest::newRow("new controller alone") << false << false << 0 << 0 << 3 << 6;
    QTest::newRow("new, earlier control on the channel") << false << false << 1 << 0 << 1 << 4;
    // The earlier control is connected twice and is charged twice: 6 - 2 * 2 = 2 without the own
    // bands and 2 - 3 = -1 with them. The negative count is kept rather than cut to 0.
    QTest::newRow("new, earlier control twice on the channel") << false << false << 2 << 0 << -1 << 2;
    QTest::newRow("new, earlier control elsewhere") << false << false << 0 << 1 << 3 << 6;
    // 6 - 2 for the earlier control - 1 for the stored one leaves 3, and the own 3 bands bring it
    // to exactly 0, which still suffices.
    QTest::newRow("new, stored controller on the channel") << true << false << 1 << 0 << 0 << 3;
    // With the stored controller's own id, neither the own 3 bands nor the earlier control's 2 are
    // taken off, so both counts are 6 - 1 = 5.
    QTest::newRow("known controller") << true << true << 1 << 0 << 5 << 5;
}

void TestCusConConnectionModel::freeEqsOfNewAndKnownControllers()
{
    QFETCH(bool, storedController);
    QFETCH(bool, knownId);
    QFETCH(int, precedingOnChannel);
    QFETCH(int, precedingElsewhere);
    QFETCH(int, expectedWithOwn);
    QFETCH(int, expectedWithoutOwn);

    Pxa::MockDevice *device = m_rig->amp2a();
    const quint32 id = device->uniqueId();
    // Routing again returns the preset, which leaveFreeEqs() needs to bring in0 to 6 free slots;
    // the table's figures rest on that start value.
    Pxa::DPreset *preset = m_rig->routeAmp2(device, {0, 1});
    CreatorRig::leaveFreeEqs(preset, in0, 6);

    QByteArray definitionId;
    if (storedController) {
        auto stored = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Stored"), QColor(Qt::red));
        stored->addControl(control(Pxa::EqParametric, {{id, in0}}, 1));
        QVERIFY(storeCusConDefinition(device, stored));
        // The definition was just written to the device, so the manager must scan again to find
        // it. The waits below hold the test until it is read completely; before that its band
        // might be missing from the count.
        m_rig->manager->forceRescan();
        QTRY_VERIFY(m_rig->manager->syncerByName(stored->id()));
        QTRY_COMPARE(m_rig->manager->syncerByName(stored->id())->definitionState(), Pxl::Cus::Complete);
        if (knownId)
            definitionId = stored->id();
    }

    ConnectionModel model(control(Pxa::EqParametric, {{id, in0}}, 3), m_rig->selection.get(), m_rig->manager.get(),
                          definitionId);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVector<Pxa::CusConCtlDefinition> preceding;
    QList<CusConConnection> earlier;
    for (int i = 0; i < precedingOnChannel; ++i)
        earlier << CusConConnection{id, in0};
    for (int i = 0; i < precedingElsewhere; ++i)
        earlier << CusConConnection{id, in1};
    // The Gain control sits on the same channel but uses no EQ bands, so it must not change a
    // count. With no preceding connections the EQ control's list is empty and takes nothing
    // either.
    preceding << control(Pxa::EqParametric, earlier, 2) << control(Pxa::Gain, {{id, in0}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setPrecedingControls(preceding);
    // One refresh is expected in each case, even where the earlier controls leave the numbers as
    // they were.
    QCOMPARE(changed.count(), 1);

    const ConnectionModel::FreeEqs withOwn = model.freeEqCount({id, in0}, true);
    // Validity has its own flag because a negative count is a real result: -1 means one slot
    // short, not unknown.
    QVERIFY(withOwn.valid);
    QCOMPARE(withOwn.count, expectedWithOwn);
    QCOMPARE(model.freeEqCount({id, in0}, false).count, expectedWithoutOwn);
    QCOMPARE(model.index(0, ConnectionModel::FreeEqsColumn).data().toString(), QString::number(expectedWithOwn));
    // Only a count below 0 is a shortage; at 0 the bands just fit and the channel stays Valid. The
    // trailing underscore avoids the keyword short.
    const bool short_ = expectedWithOwn < 0;
    QCOMPARE(int(model.channelState(0)), int(short_ ? ConnectionModel::NotEnoughEqs : ConnectionModel::Valid));
    for (int column : {ConnectionModel::AddressColumn, ConnectionModel::FreeEqsColumn}) {
        QCOMPARE(model.index(0, column).data(Qt::ToolTipRole).toString(),
                 short_ ? QStringLiteral("Not Enough EQs Available on this Channel") : QString());
        QCOMPARE(model.index(0, column).data(Qt::ForegroundRole).value<QColor>(), short_ ? alert() : QColor());
    }
    // A channel the device does not have gives no count.
    QVERIFY(!model.freeEqCount({id, TIAddr{"device", "input", 7}}, true).valid);
}

// Follows edits through setData() on the device and address cells. The running count of
// actualDataChanged shows that each accepted edit reports once and a refused one not at all.
void TestCusConConnectionModel::choosingDeviceAndChannel()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    const quint32 b = m_rig->amp2b()->uniqueId();
    const quint32 first = m_rig->amp1()->uniqueId();
    ConnectionModel model(control(Pxa::Delay, {{first, out1}, {first, in1}}), m_rig->selection.get(),
                          m_rig->manager.get(), QByteArray());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy actual(&model, &ConnectionModel::actualDataChanged);

    // The first generation offers four inputs and four outputs, the second only inputs.
    QCOMPARE(model.index(0, 1).data(Pxl::EditorValuesRole).toList().size(), 8);
    // Inputs come before outputs, so with four inputs the first output has index 4. value() gives
    // an empty string if the list is too short, which fails the comparison instead of asserting.
    QCOMPARE(model.index(0, 1).data(Pxl::EditorItemsRole).toStringList().value(4),
             QStringLiteral("Output 1"));
    // The device cell hands its editor the selection model itself, not a list of names as the
    // address cell does.
    QCOMPARE(model.index(0, 0).data(Pxl::EditorItemsRole).value<QObject *>(), m_rig->selection.get());
    QCOMPARE(model.index(0, 0).data(Qt::EditRole).toUInt(), first);
    QCOMPARE(model.index(0, 1).data(Qt::EditRole).value<TIAddr>(), out1);

    // An output the new device lacks moves to its first channel; an input it has stays.
    QVERIFY(model.setData(model.index(0, 0), a));
    QVERIFY(model.setData(model.index(1, 0), QVariant(b)));
    QCOMPARE(model.connections(), (QVector<CusConConnection>{{a, in0}, {b, in1}}));
    // Row 0 changed both device and address, but that is one edit and one signal: two calls, two
    // signals.
    QCOMPARE(actual.count(), 2);
    const QVariantList choices = model.index(0, 1).data(Pxl::EditorValuesRole).toList();
    QCOMPARE(choices.size(), 4);
    QCOMPARE(choices.at(3).value<TIAddr>(), (TIAddr{"device", "input", 3}));
    // The channel names come from the amplifier's preset.
    const QStringList names = model.index(0, 1).data(Pxl::EditorItemsRole).toStringList();
    QCOMPARE(names.size(), 4);
    QCOMPARE(names.at(0), model.index(0, 1).data().toString());
    QVERIFY2(names.at(0).startsWith(QStringLiteral("A: ")), qPrintable(names.at(0)));
    // Inactive channels remain in the list under a substitute name, numbered from 1, so index 2
    // reads "#3".
    QCOMPARE(names.at(2), QStringLiteral("<inactive channel #3>"));

    // Choosing a channel; a value that is no address clears it.
    QVERIFY(model.setData(model.index(0, 1), QVariant::fromValue(in2)));
    QCOMPARE(model.connections().at(0).address, in2);
    // The call succeeds, since clearing is an edit too; with the choice of in2 before it the count
    // rises from 2 to 4.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("nonsense")));
    QVERIFY(model.connections().at(0).address.isEmpty());
    QCOMPARE(int(model.channelState(0)), int(ConnectionModel::Inactive));
    QCOMPARE(actual.count(), 4);
    // Refused edits: the Free EQs column is calculated and can't be set, and a device can't be
    // written through the display role.
    QVERIFY(!model.setData(model.index(0, 2), 1));
    QVERIFY(!model.setData(model.index(0, 0), a, Qt::DisplayRole));

    // Replacing a device moves every row of it.
    model.replaceDevice(b, first);
    QCOMPARE(model.connections().at(1), (CusConConnection{first, in1}));
    QCOMPARE(model.connectedDeviceIds(), (QSet<quint32>{a, first}));
    QCOMPARE(actual.count(), 5);
}

// Follows the row and edit signals from an empty model through adding, a change of bands and
// removal. The spies are never reset apart from changed, so the expected counts are running
// totals.
void TestCusConConnectionModel::rowsComeAndGo()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    ConnectionModel model(control(Pxa::EqParametric, {}, 2), m_rig->selection.get(), m_rig->manager.get(),
                          QByteArray());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy actual(&model, &ConnectionModel::actualDataChanged);

    // Clearing an empty model and adding an empty list must stay silent. Qt's begin/end row calls
    // need at least one row, so both cases have to return early.
    model.removeAllConnections();
    model.addConnections({});
    QCOMPARE(removed.count() + inserted.count() + actual.count(), 0);
    QVERIFY(!model.isComplete());

    model.addEmptyConnection();
    // Two connections added in one call arrive as one insertion covering rows 1 to 2, behind the
    // empty row 0.
    model.addConnections({{a, in0}, {a, in1}});
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.last().at(1).toInt(), 1);
    QCOMPARE(inserted.last().at(2).toInt(), 2);
    // The last change after an insertion names the size hint alone, so views needn't refetch texts
    // or colours.
    QCOMPARE(changed.last().at(2).value<QVector<int>>(), QVector<int>{Qt::SizeHintRole});
    QCOMPARE(actual.count(), 2);
    // An empty connection has no device but already points to the first input, and its id 0 shows
    // up in connectedDeviceIds() too.
    QCOMPARE(model.connections().at(0), (CusConConnection{0, in0}));
    QCOMPARE(model.connectedDeviceIds(), (QSet<quint32>{0, a}));
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), weak());
    QVERIFY(!model.isComplete());

    // The own band count: a new value changes the Free EQs, the same one nothing.
    const int before = model.freeEqCount({a, in0}, true).count;
    changed.clear();
    // The control was created with 2 bands, so this value is no change and must raise no signal.
    model.setOwnEqBands(2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(actual.count(), 2);
    model.setOwnEqBands(5);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(actual.count(), 3);
    // Going from 2 to 5 own bands costs the channel 3 more slots.
    QCOMPARE(model.freeEqCount({a, in0}, true).count, before - 3);

    // A row's button removes that row only, without counting as a user change.
    QCOMPARE(model.index(0, 3).data(Pxl::EditorTypeRole).toString(), QStringLiteral("button"));
    const Pxl::RowCommand remove = model.index(0, 3).data(Pxl::ButtonActionRole).value<Pxl::RowCommand>();
    QCOMPARE(remove.text, QStringLiteral("Remove"));
    QCOMPARE(remove.iconName, QStringLiteral("minus32"));
    QVERIFY(runButtonCommand(model.index(0, 3)));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.connections(), (QVector<CusConConnection>{{a, in0}, {a, in1}}));
    QVERIFY(model.isComplete());
    QCOMPARE(actual.count(), 3);

    model.removeAllConnections();
    QCOMPARE(removed.count(), 2);
    // Both remaining rows leave in one removal, rows 0 to 1. Together with the button's removal
    // above that makes two signals.
    QCOMPARE(removed.last().at(2).toInt(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(actual.count(), 3);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Free EQs"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Remove"));
}

} // namespace CusConConnectionModelTest

using CusConConnectionModelTest::TestCusConConnectionModel;

// The using declaration above gives the macro an unqualified class name. The .moc file has to be
// included because the Q_OBJECT class is defined in a .cpp file.
HALCYRA_TEST_MAIN(TestCusConConnectionModel)
#include "tst_cusconconnectionmodel.moc"
