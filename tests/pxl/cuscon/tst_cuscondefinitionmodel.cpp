/*
 * Exercises DefinitionModel, the ordered list of controls that make up a controller, in which each
 * row has a ConnectionModel of its own. The tests edit controls through the outer model and
 * connections through the inner ones, then check that names, overall state, device list, signals
 * and the CusConDefinition built from the rows agree. Changes travel upwards from a connection
 * model to the state of the whole, and band use travels down from earlier controls to later ones.
 * As in any QtTest class, init() and cleanup() renew the rig around each data row.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/devicemodels.h"
#include "pxl/cuscon/modeldecorations.h"
#include "creatorrig.h"
#include "support/rowcommands.h"
#include "support/testmain.h"

namespace CusConDefinitionModelTest {

using Pxa::CusConConnection;
using Pxa::CusConCtlDefinition;
using Pxa::TIAddr;
using Pxl::Cus::DefinitionModel;

namespace {

const TIAddr cusConDefinitionModelIn0{"device", "input", 0};
const TIAddr cusConDefinitionModelIn1{"device", "input", 1};
const TIAddr cusConDefinitionModelOut0{"device", "output", 0};

// The band count is used for EqParametric only; other types keep an untouched EQ value, whatever
// is passed.
CusConCtlDefinition control(const QByteArray &name, Pxa::CusConCtlType type,
                            const QList<CusConConnection> &connections = {}, unsigned bands = 0)
{
    CusConCtlDefinition c;
    c.name = name;
    c.type = type;
    c.connections = connections;
    if (type == Pxa::EqParametric)
        c.defaultValueEq = Pxl::Cus::defaultEqValue(bands);
    return c;
}

// Flattens a control into one line so that a failing QCOMPARE shows both sides in full. It holds
// the number of EQ bands but not their values, so callers must compare defaultValueEq separately.
// Device ids are written in hex, 0x1234 as 1234.
QByteArray describe(const CusConCtlDefinition &c)
{
    QByteArray text = c.name + " type " + QByteArray::number(int(c.type)) + " bands "
                      + QByteArray::number(c.defaultValueEq.bandCount()) + " on";
    for (const CusConConnection &k : c.connections)
        text += " " + QByteArray::number(k.deviceUniqueId, 16) + k.address.toString().toLatin1();
    return text;
}

} // namespace

class TestCusConDefinitionModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void naming_data();
    void naming();
    void definitionOfTheRows();
    void stateFollowsDevicesAndControls();
    void tooManyDevices_data();
    void tooManyDevices();
    void bandCountResetsTheEq();
    void loadingAndRemovingControls();
    void earlierControlsShareTheChannelsEqs();

private:
    // Owner of the devices and managers the models point to; it must outlive each DefinitionModel,
    // which the tests ensure by keeping the models local.
    std::unique_ptr<CreatorRig> m_rig;
};

// Waits until all three devices are online, because a controlled device that is offline turns the
// model state to DevicesOffline and would hide the states the tests look for.
void TestCusConDefinitionModel::init()
{
    m_rig = std::make_unique<CreatorRig>();
    QVERIFY(m_rig->routeAmp2(m_rig->amp2a(), {0, 1}));
    QVERIFY(m_rig->routeAmp2(m_rig->amp2b(), {0, 1}));
    QVERIFY(m_rig->setUpAmp1());
    for (Pxa::MockDevice *d : {m_rig->amp2a(), m_rig->amp2b(), m_rig->amp1()})
        QTRY_VERIFY(d->isOnline());
}

void TestCusConDefinitionModel::cleanup()
{
    m_rig.reset();
}

// Each row lists the names taken by Gain controls, the type of the renamed control, the name asked
// for and the name stored. Stored names are at most 23 characters long and unique within their
// type.
void TestCusConDefinitionModel::naming_data()
{
    QTest::addColumn<QStringList>("gains");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("stored");

    const QStringList gains{QStringLiteral("Gain"), QStringLiteral("Level")};
    QTest::newRow("free name") << gains << int(Pxa::Gain) << QStringLiteral("Trim") << QStringLiteral("Trim");
    QTest::newRow("clash") << gains << int(Pxa::Gain) << QStringLiteral("Gain") << QStringLiteral("Gain 1");
    QTest::newRow("second clash") << (gains + QStringList{QStringLiteral("Gain 1")}) << int(Pxa::Gain)
                                  << QStringLiteral("Gain") << QStringLiteral("Gain 2");
    // Ends up with ten names, "Gain" and "Gain 1" to "Gain 9", so that the next free number has
    // two digits.
    QStringList nine{QStringLiteral("Gain")};
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("Gain %1").arg(i);
    // The number fills two places, padded with a blank: " 1" to " 9", then "10". This is why the
    // tenth candidate has no blank before its number.
    QTest::newRow("tenth candidate") << nine << int(Pxa::Gain) << QStringLiteral("Gain") << QStringLiteral("Gain10");
    QTest::newRow("case matters") << gains << int(Pxa::Gain) << QStringLiteral("gain") << QStringLiteral("gain");
    // Names need to be unique among controls of one type only, so a Delay may be called "Gain"
    // beside a Gain of that name.
    QTest::newRow("name of another type") << gains << int(Pxa::Delay) << QStringLiteral("Gain")
                                          << QStringLiteral("Gain");
    // A control must not clash with itself: keeping its name gives "Own", not "Own 1".
    QTest::newRow("own name") << gains << int(Pxa::Gain) << QStringLiteral("Own") << QStringLiteral("Own");
    QTest::newRow("empty") << gains << int(Pxa::Gain) << QString() << QStringLiteral("?");
    // Runs of blanks shrink to one before the cut: "Main Left Array Gain Control" is still 28
    // characters long and is cut to 23, ending in "Co".
    QTest::newRow("long name is cut") << gains << int(Pxa::Gain)
                                      << QStringLiteral("Main   Left  Array Gain Control") << QStringLiteral("Main Left Array Gain Co");
    const QString exact23 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW");
    // At four characters the name fits, so its double blank is left alone; blanks are merged only
    // when the name is too long.
    QTest::newRow("short name keeps its blanks") << gains << int(Pxa::Gain) << QStringLiteral("A  B") << QStringLiteral("A  B");
    // The 26 letters are cut to 23, which matches the existing name. To make room for the
    // two-place number the name then loses two more letters: 21 letters plus " 1" is 23 again.
    QTest::newRow("long clash") << (gains + QStringList{exact23}) << int(Pxa::Gain) << exact23 + QStringLiteral("XYZ")
                                << QStringLiteral("ABCDEFGHIJKLMNOPQRSTU 1");
}

void TestCusConDefinitionModel::naming()
{
    QFETCH(QStringList, gains);
    QFETCH(int, type);
    QFETCH(QString, wanted);
    QFETCH(QString, stored);

    DefinitionModel model(m_rig->deviceManager.get(), m_rig->manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString &name : gains)
        model.addControl(control(name.toLatin1(), Pxa::Gain));
    // The control to rename is added last under a name no table row uses, and the spies are
    // created after it so that they count the renaming alone.
    const int row = model.addControl(control("Own", Pxa::CusConCtlType(type)));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy actual(&model, &DefinitionModel::definitionActuallyChanged);

    QVERIFY(model.setData(model.index(row, 0), wanted));
    QCOMPARE(model.index(row, 0).data().toString(), stored);
    QCOMPARE(model.index(row, 0).data(Qt::EditRole).toString(), stored);
    // One signal of each kind is expected in all rows, including "own name", where the stored text
    // stays the same.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(actual.count(), 1);
    QCOMPARE(model.controlNames(Pxa::CusConCtlType(type)).count(stored), 1);
}

// Builds one definition step by step through the models and a second one by hand, then compares
// them. Ids are left out of the comparison, since each call of definition() makes a new one.
void TestCusConDefinitionModel::definitionOfTheRows()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    const quint32 b = m_rig->amp2b()->uniqueId();
    const quint32 first = m_rig->amp1()->uniqueId();
    DefinitionModel model(m_rig->deviceManager.get(), m_rig->manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Made in the creator's way: add a control, then connect it through its connection model.
    const int gain = model.addControl(control("Level", Pxa::Gain));
    model.connectionModel(gain)->addConnections({{a, cusConDefinitionModelIn0}, {b, cusConDefinitionModelIn1}});
    const int eq = model.addControl(control("Tone", Pxa::EqParametric, {}, 2));
    // The new row has no device but already points to input 0. The first-generation device has
    // that input, so setting the device is enough to reach the expected connection.
    model.connectionModel(eq)->addEmptyConnection();
    QVERIFY(model.connectionModel(eq)->setData(model.connectionModel(eq)->index(0, 0), first));
    // The band count is set on the name cell through its own role; the control was added with 2
    // bands and has to be built with 3.
    QVERIFY(model.setData(model.index(eq, 0), 3, DefinitionModel::BandCountRole));
    const int mute = model.addControl(control("Hush", Pxa::Mute, {{first, cusConDefinitionModelOut0}}));
    // "Level" is already taken by the Gain control, but this is a Mute, so the name is stored
    // without a number.
    QVERIFY(model.setData(model.index(mute, 0), QStringLiteral("Level")));

    Pxa::CusConDefinition expected(QStringLiteral("Stage"), QColor(Qt::darkCyan));
    expected.addControl(control("Level", Pxa::Gain, {{a, cusConDefinitionModelIn0}, {b, cusConDefinitionModelIn1}}));
    expected.addControl(control("Tone", Pxa::EqParametric, {{first, cusConDefinitionModelIn0}}, 3));
    expected.addControl(control("Level", Pxa::Mute, {{first, cusConDefinitionModelOut0}}));

    const std::unique_ptr<Pxa::CusConDefinition> built = model.definition(QStringLiteral("Stage"), QColor(Qt::darkCyan));
    QVERIFY(built);
    QCOMPARE(built->displayName(), expected.displayName());
    QCOMPARE(built->colour(), expected.colour());
    QCOMPARE(built->controls().size(), expected.controls().size());
    for (int i = 0; i < expected.controls().size(); ++i) {
        QCOMPARE(describe(built->controls().at(i)), describe(expected.controls().at(i)));
        // Needed besides describe(), which would miss bands that differ in their values.
        QVERIFY(built->controls().at(i).defaultValueEq == expected.controls().at(i).defaultValueEq);
    }
    QCOMPARE(built->dataSources(), expected.dataSources());
    // The first-generation device appears in two controls but counts once: a, b and first make
    // three.
    QCOMPARE(built->nDevicesInvolved(), 3u);
    QCOMPARE(built->devicePart(first, *m_rig->registry), expected.devicePart(first, *m_rig->registry));
    // Each definition is a new controller.
    QVERIFY(built->id() != model.definition(QStringLiteral("Stage"), QColor(Qt::darkCyan))->id());

    // Names come in row order, with "Level" listed twice because it is in use for two types.
    QCOMPARE(model.controlNames(), (QStringList{QStringLiteral("Level"), QStringLiteral("Tone"), QStringLiteral("Level")}));
    QCOMPARE(model.index(eq, 1).data().toString(), QStringLiteral("Parametric EQ"));
    QCOMPARE(model.index(eq, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Parametric EQ"));
    // Read from column 2 here and from column 0 elsewhere, so the band count doesn't depend on the
    // column when it is read. Writing it is stricter, as bandCountResetsTheEq() shows.
    QCOMPARE(model.index(eq, 2).data(DefinitionModel::BandCountRole).toInt(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Control Name"));
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
}

// Takes one model through its states by editing connections and switching devices. The state has
// to follow without a call to refresh it.
void TestCusConDefinitionModel::stateFollowsDevicesAndControls()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    const quint32 b = m_rig->amp2b()->uniqueId();
    DefinitionModel model(m_rig->deviceManager.get(), m_rig->manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy stateChanged(&model, &DefinitionModel::modelStateChanged);
    QSignalSpy devicesChanged(&model, &DefinitionModel::controlledDevicesChanged);
    // A model without controls addresses no device and starts in this state, not as valid.
    QCOMPARE(model.modelState(), DefinitionModel::NoDevices);

    const int row = model.addControl(control("Level", Pxa::Gain, {{a, cusConDefinitionModelIn0}}));
    QCOMPARE(model.modelState(), DefinitionModel::AllValid);
    QCOMPARE(model.devices(), QVector<Pxa::Device *>{m_rig->amp2a()});
    QCOMPARE(devicesChanged.count(), 1);

    const QColor alert = Pxl::Cus::ModelDecorations::instance().alertTextColour();
    // The pointer is used again after a second control was added, so adding rows must leave
    // existing connection models alive.
    Pxl::Cus::ConnectionModel *connections = model.connectionModel(row);
    // The same channel twice.
    connections->addConnection({a, cusConDefinitionModelIn0});
    QCOMPARE(model.modelState(), DefinitionModel::ControlsInvalid);
    QCOMPARE(model.index(row, 0).data(Qt::ForegroundRole).value<QColor>(), alert);
    // Asks the view to keep the alert colour while the row is selected.
    QCOMPARE(model.index(row, 0).data(Pxl::AlertWhenSelectedRole).toBool(), true);
    // A device the selection does not know, beside a known one.
    connections->removeAllConnections();
    connections->addConnections({{a, cusConDefinitionModelIn0}, {0x1234, cusConDefinitionModelIn0}});
    QCOMPARE(model.modelState(), DefinitionModel::ControlsInvalid);
    // The unknown id makes the control invalid, yet it is still listed among the contained
    // devices, which leaves something to choose when replacing it.
    QCOMPARE(model.devicesContainedModel()->rowCount(), 2);
    // No connection at all, beside a whole control.
    connections->removeAllConnections();
    model.addControl(control("Trim", Pxa::Gain, {{b, cusConDefinitionModelIn0}}));
    // One control without connections is enough to spoil the state, even though "Trim" is
    // complete.
    QCOMPARE(model.modelState(), DefinitionModel::ControlsInvalid);
    connections->addConnection({a, cusConDefinitionModelIn1});
    QCOMPARE(model.modelState(), DefinitionModel::AllValid);
    // A whole control returns no colour at all, not a default one, so the view uses its own.
    QCOMPARE(model.index(row, 0).data(Qt::ForegroundRole), QVariant());

    // A controlled device going offline is reported at once.
    stateChanged.clear();
    m_rig->amp2b()->setOnline(false);
    // The number of signals is left open; what counts is that at least one arrives during
    // setOnline(), with no wait for the event loop.
    QVERIFY(stateChanged.count() >= 1);
    QCOMPARE(model.modelState(), DefinitionModel::DevicesOffline);
    m_rig->amp2b()->setOnline(true);
    QCOMPARE(model.modelState(), DefinitionModel::AllValid);
    // A device nobody addresses does not count.
    m_rig->amp1()->setOnline(false);
    QCOMPARE(model.modelState(), DefinitionModel::AllValid);
}

// Pins the limit from both sides: amp2a plus 249 made-up ids is 250 devices and still allowed, one
// more is too many.
void TestCusConDefinitionModel::tooManyDevices_data()
{
    QTest::addColumn<int>("unknownDevices");
    QTest::addColumn<int>("state");
    // Within the limit the unknown ids still make the control invalid. The next row has unknown
    // ids as well, so TooManyDevices must take precedence over ControlsInvalid.
    QTest::newRow("250 devices") << 249 << int(DefinitionModel::ControlsInvalid);
    QTest::newRow("251 devices") << 250 << int(DefinitionModel::TooManyDevices);
}

void TestCusConDefinitionModel::tooManyDevices()
{
    QFETCH(int, unknownDevices);
    QFETCH(int, state);
    DefinitionModel model(m_rig->deviceManager.get(), m_rig->manager.get());
    QList<CusConConnection> connections{{m_rig->amp2a()->uniqueId(), cusConDefinitionModelIn0}};
    // The made-up ids start at 1 because 0 stands for no device. Each id occurs once, so the
    // number of connections equals the number of devices.
    for (int i = 1; i <= unknownDevices; ++i)
        connections << CusConConnection{quint32(i), cusConDefinitionModelIn0};
    model.addControl(control("Level", Pxa::Gain, connections));
    QCOMPARE(int(model.modelState()), state);
}

// A new band count replaces the control's EQ by the default for that count and passes the number
// on to its connection model, which recalculates the free EQs.
void TestCusConDefinitionModel::bandCountResetsTheEq()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    DefinitionModel model(m_rig->deviceManager.get(), m_rig->manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int row = model.addControl(control("Tone", Pxa::EqParametric, {{a, cusConDefinitionModelIn0}}, 2));
    const int before = model.connectionModel(row)->freeEqCount({a, cusConDefinitionModelIn0}, true).count;
    QSignalSpy actual(&model, &DefinitionModel::definitionActuallyChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy bands(&model, &DefinitionModel::nEqsChanged);

    QVERIFY(model.setData(model.index(row, 0), 4, DefinitionModel::BandCountRole));
    QCOMPARE(bands.count(), 1);
    QCOMPARE(bands.first().at(0).toModelIndex(), model.index(row, 0));
    // The control's connections report the new band count as a change of the
    // definition; the model itself adds no signal of its own.
    QCOMPARE(actual.count(), 1);
    QCOMPARE(changed.count(), 0);
    // Setting the same count again still succeeds and raises nEqsChanged, but since the definition
    // is unchanged definitionActuallyChanged stays at 1.
    QVERIFY(model.setData(model.index(row, 0), 4, DefinitionModel::BandCountRole));
    QCOMPARE(bands.count(), 2);
    QCOMPARE(actual.count(), 1);
    QVERIFY(model.control(row).control.defaultValueEq == Pxl::Cus::defaultEqValue(4));
    QCOMPARE(model.connectionModel(row)->ownEqBands(), 4);
    // The count was taken with 2 own bands; with 4 the channel has two slots fewer.
    QCOMPARE(model.connectionModel(row)->freeEqCount({a, cusConDefinitionModelIn0}, true).count, before - 2);
    // Writing works on the name column and with the band role only; another column or the display
    // role is refused.
    QVERIFY(!model.setData(model.index(row, 1), 3, DefinitionModel::BandCountRole));
    QVERIFY(!model.setData(model.index(row, 0), 3, Qt::DisplayRole));

    // As many bands as a value record holds (21 of 12 bytes in a length byte),
    // and no count the devices could not take.
    QCOMPARE(DefinitionModel::MaxEqBands, 21);
    QVERIFY(model.setData(model.index(row, 0), 21, DefinitionModel::BandCountRole));
    QCOMPARE(model.index(row, 0).data(DefinitionModel::BandCountRole).toInt(), 21);
    bands.clear();
    // Covers one above the limit, the largest byte value, zero, a negative number and a text that
    // is no number. Each must be refused without a signal and leave the 21 bands in place.
    for (const QVariant &refused : {QVariant(22), QVariant(255), QVariant(0), QVariant(-1), QVariant(QStringLiteral("x"))})
        QVERIFY2(!model.setData(model.index(row, 0), refused, DefinitionModel::BandCountRole),
                 qPrintable(refused.toString()));
    QCOMPARE(bands.count(), 0);
    QCOMPARE(model.index(row, 0).data(DefinitionModel::BandCountRole).toInt(), 21);
    QCOMPARE(model.connectionModel(row)->ownEqBands(), 21);
    const std::unique_ptr<Pxa::CusConDefinition> built = model.definition(QStringLiteral("Wide"), QColor(Qt::red));
    QCOMPARE(built->controls().at(row).defaultValueEq.bandCount(), 21);
}

// Loading replaces the whole content, after which controls are removed one by one through their
// buttons and the last one is moved to another device.
void TestCusConDefinitionModel::loadingAndRemovingControls()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    const quint32 b = m_rig->amp2b()->uniqueId();
    DefinitionModel model(m_rig->deviceManager.get(), m_rig->manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // This control must be gone after loading; the three rows and names checked below don't
    // include it.
    model.addControl(control("Old", Pxa::Delay, {{b, cusConDefinitionModelIn1}}));

    Pxa::CusConDefinition loaded(QStringLiteral("Loaded"), QColor(Qt::red));
    loaded.addControl(control("Level", Pxa::Gain, {{a, cusConDefinitionModelIn0}}));
    loaded.addControl(control("Wait", Pxa::Delay, {{a, cusConDefinitionModelIn1}, {b, cusConDefinitionModelIn0}}));
    loaded.addControl(control("Tone", Pxa::EqParametric, {{b, cusConDefinitionModelIn0}}, 1));
    QSignalSpy devicesChanged(&model, &DefinitionModel::controlledDevicesChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setDefinition(loaded);
    // Loading three controls is one model reset and one change of devices, not one per control, so
    // listeners never see a half-loaded definition through these signals.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(devicesChanged.count(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.controlNames(), (QStringList{QStringLiteral("Level"), QStringLiteral("Wait"), QStringLiteral("Tone")}));
    QCOMPARE(model.connectionModel(1)->connections(), (QVector<CusConConnection>{{a, cusConDefinitionModelIn1}, {b, cusConDefinitionModelIn0}}));
    // Both devices are used by two controls each but are listed once, in the order of their first
    // use.
    QCOMPARE(model.devices(), (QVector<Pxa::Device *>{m_rig->amp2a(), m_rig->amp2b()}));

    // Removing through the row's button takes the control and the devices only it used.
    QSignalSpy actual(&model, &DefinitionModel::definitionActuallyChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QCOMPARE(model.index(0, 2).data(Pxl::EditorTypeRole).toString(), QStringLiteral("button"));
    const Pxl::RowCommand remove = model.index(0, 2).data(Pxl::ButtonActionRole).value<Pxl::RowCommand>();
    QCOMPARE(remove.text, QStringLiteral("Remove Control"));
    QCOMPARE(remove.iconName, QStringLiteral("minus32"));
    // Only the remove command of the remove cell runs.
    QVERIFY(!model.setData(model.index(2, 0), remove.id, Pxl::RunRowCommandRole));
    QVERIFY(!model.setData(model.index(2, 2), remove.id + 1, Pxl::RunRowCommandRole));
    QCOMPARE(model.rowCount(), 3);
    // Goes from the bottom up: removing row 1 first would move "Tone" from row 2 to row 1, and the
    // second index would miss it.
    for (int row : {2, 1})
        QVERIFY(runButtonCommand(model.index(row, 2)));
    QCOMPARE(removed.count(), 2);
    QCOMPARE(actual.count(), 2);
    QCOMPARE(model.controlNames(), QStringList{QStringLiteral("Level")});
    // amp2b was used by the two removed controls only, so it has to leave the list with them.
    QCOMPARE(model.devices(), QVector<Pxa::Device *>{m_rig->amp2a()});

    // Replacing a device reaches every control.
    model.replaceDevice(a, b);
    QCOMPARE(model.connectionModel(0)->connections(), (QVector<CusConConnection>{{b, cusConDefinitionModelIn0}}));
    QCOMPARE(model.devices(), QVector<Pxa::Device *>{m_rig->amp2b()});
}

// Controls draw on a channel's EQ slots in row order, so a control sees what earlier rows take but
// not what later ones take.
void TestCusConDefinitionModel::earlierControlsShareTheChannelsEqs()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    DefinitionModel model(m_rig->deviceManager.get(), m_rig->manager.get());
    model.addControl(control("Low", Pxa::EqParametric, {{a, cusConDefinitionModelIn0}}, 2));
    model.addControl(control("High", Pxa::EqParametric, {{a, cusConDefinitionModelIn0}}, 3));
    // Passing false leaves out the control's own bands. For row 0, with no earlier control, this
    // is all that the channel has to offer.
    const int free0 = model.connectionModel(0)->freeEqCount({a, cusConDefinitionModelIn0}, false).count;
    // The second control sees the first one's bands on the same channel, not the other way round.
    QCOMPARE(model.connectionModel(1)->freeEqCount({a, cusConDefinitionModelIn0}, false).count, free0 - 2);
    QCOMPARE(model.connectionModel(0)->freeEqCount({a, cusConDefinitionModelIn0}, false).count, free0);
    // Moved to another channel, the first control no longer takes from it.
    model.connectionModel(0)->setData(model.connectionModel(0)->index(0, 1), QVariant::fromValue(cusConDefinitionModelIn1));
    QCOMPARE(model.connectionModel(1)->freeEqCount({a, cusConDefinitionModelIn0}, false).count, free0);
}

} // namespace CusConDefinitionModelTest

using CusConDefinitionModelTest::TestCusConDefinitionModel;

// Needs the unqualified class name brought in just above; the .moc include after it supplies the
// meta-object code of the Q_OBJECT class defined in this .cpp file.
HALCYRA_TEST_MAIN(TestCusConDefinitionModel)
#include "tst_cuscondefinitionmodel.moc"
