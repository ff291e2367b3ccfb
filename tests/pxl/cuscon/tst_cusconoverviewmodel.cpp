#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/modeldecorations.h"
#include "pxl/cuscon/namevalidator.h"
#include "pxl/cuscon/namevalidatorctl.h"
#include "pxl/cuscon/overviewmodel.h"
#include "creatorrig.h"
#include "support/testmain.h"

using Pxa::CusConCtlDefinition;
using Pxa::CusConDefinition;
using Pxa::TIAddr;
using Pxl::Cus::DeviceSyncer;
using Pxl::Cus::ModelDecorations;
using Pxl::Cus::OverviewModel;

namespace {

// One shared input address on channel 0. A connection pairs it with a device id, so the same
// address serves for both amplifiers.
const TIAddr cusConOverviewModelIn0{"device", "input", 0};

// Builds a control with just the name, type and connections given; other fields keep their
// defaults. The validator tests pass an empty connection list, since there only name and type
// matter.
CusConCtlDefinition cusConOverviewModelControl(const QByteArray &name, Pxa::CusConCtlType type, const QList<Pxa::CusConConnection> &at)
{
    CusConCtlDefinition c;
    c.name = name;
    c.type = type;
    c.connections = at;
    return c;
}

// A snapshot of what one row shows, taken by value. It does not follow the model, so tests call
// look() again after a state change.
struct RowLook
{
    QString status;
    QColor colour;
    bool controllerEnabled = false;
    bool cloneEnabled = false;
};

// Reads the row partly as a view would, through data() and flags(), and partly through its entry.
// The row must exist, because the entry is dereferenced unchecked. When the model gives no
// foreground colour, the empty variant converts to an invalid QColor, which is why a normal row
// compares equal to QColor().
RowLook look(const OverviewModel &model, int row)
{
    RowLook l;
    l.status = model.index(row, OverviewModel::StatusColumn).data().toString();
    l.colour = model.index(row, OverviewModel::StatusColumn).data(Qt::ForegroundRole).value<QColor>();
    l.controllerEnabled = model.flags(model.index(row, OverviewModel::ControllerColumn)) & Qt::ItemIsEnabled;
    l.cloneEnabled = model.entry(row)->action(OverviewModel::CloneAction).enabled;
    return l;
}

// Hands the command back to the cell as a view does; whether the model ran it.
bool cusConOverviewModelRun(OverviewModel &model, int column, int id)
{
    return model.setData(model.index(0, column), id, Pxl::RunRowCommandRole);
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so controllers stored in one run do not reach the next.
class TestCusConOverviewModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsAndStatesFollowTheManager();
    void inconsistentController();
    void controllersFoundBeforeTheModelAreListed();
    void actionsAskTheWindow();
    void commandsOutsideTheirCellAreRefused_data();
    void commandsOutsideTheirCellAreRefused();
    void controllerNames_data();
    void controllerNames();
    void controllerNameFixup();
    void controlNames_data();
    void controlNames();

private:
    // Stores the controller on the devices and waits until the manager has it whole.
    DeviceSyncer *install(const QSharedPointer<CusConDefinition> &definition, const QList<Pxa::Device *> &on,
                          Pxl::Cus::DefinitionState state);

    std::unique_ptr<CreatorRig> m_rig;
};

void TestCusConOverviewModel::init()
{
    // The rig has to come first, as the devices belong to it. The wait matters because the
    // expected states count online devices: with an amplifier still offline, a controller could
    // settle as partly offline instead of complete. If the wait fails, Qt Test skips the test
    // function.
    m_rig = std::make_unique<CreatorRig>();
    for (Pxa::MockDevice *d : {m_rig->amp2a(), m_rig->amp2b()})
        QTRY_VERIFY(d->isOnline());
}

void TestCusConOverviewModel::cleanup()
{
    m_rig.reset();
}

// Works in a fixed order: store on the given devices, rescan, wait for the syncer to appear, then
// wait for its state. Either wait gives up after 5 seconds. Failure comes back as nullptr, so
// callers check the pointer before using it. The QTRY macros don't fit here, since by default they
// leave with a plain return and this function has a value to return.
DeviceSyncer *TestCusConOverviewModel::install(const QSharedPointer<CusConDefinition> &definition,
                                               const QList<Pxa::Device *> &on, Pxl::Cus::DefinitionState state)
{
    for (Pxa::Device *device : on) {
        if (!storeCusConDefinition(device, definition))
            return nullptr;
    }
    m_rig->manager->forceRescan();
    // The lookup uses the definition's id, not its display name. That lets a second share restored
    // under the same id lead to the same syncer.
    if (!QTest::qWaitFor([&] { return m_rig->manager->syncerByName(definition->id()); }, 5000))
        return nullptr;
    DeviceSyncer *syncer = m_rig->manager->syncerByName(definition->id());
    if (!QTest::qWaitFor([&] { return syncer->definitionState() == state; }, 5000))
        return nullptr;
    return syncer;
}

void TestCusConOverviewModel::rowsAndStatesFollowTheManager()
{
    // The model exists before any controller does, so the rows below come from the manager's
    // announcements and not from an initial listing.
    OverviewModel model(m_rig->manager.get());
    // Checks the model's index and signal contract whenever the model changes, and reports a
    // breach as a test failure. It is declared after the model so that it is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const quint32 a = m_rig->amp2a()->uniqueId();
    const quint32 b = m_rig->amp2b()->uniqueId();
    const QColor weak = ModelDecorations::instance().weakTextColour();
    const QColor semiAlert = ModelDecorations::instance().semiAlertTextColour();

    auto stage = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    stage->addControl(cusConOverviewModelControl("Level", Pxa::Gain, {{a, cusConOverviewModelIn0}, {b, cusConOverviewModelIn0}}));
    // Installed first, so it takes row 0; the second controller is appended as row 1. The row
    // numbers below rely on this order.
    DeviceSyncer *stageSyncer = install(stage, {m_rig->amp2a(), m_rig->amp2b()}, Pxl::Cus::Complete);
    QVERIFY(stageSyncer);
    // A controller that names a device which is not there.
    auto half = QSharedPointer<CusConDefinition>::create(QStringLiteral("Half"), QColor(Qt::green));
    // The definition names two devices but is stored on one. The state to wait for is therefore
    // CtlsComplete instead of Complete, and the status counts 1 of 2 devices as ready.
    half->addControl(cusConOverviewModelControl("Trim", Pxa::Gain, {{a, cusConOverviewModelIn0}, {0x1234, cusConOverviewModelIn0}}));
    DeviceSyncer *halfSyncer = install(half, {m_rig->amp2a()}, Pxl::Cus::CtlsComplete);
    QVERIFY(halfSyncer);

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.entry(0)->controller(), stageSyncer);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Stage"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Half"));
    RowLook l = look(model, 0);
    QCOMPARE(l.status, QStringLiteral("Ready (2 Device(s))"));
    // A fully ready row carries no colour of its own, so the view's default text colour applies.
    QCOMPARE(l.colour, QColor());
    QVERIFY(l.controllerEnabled);
    QVERIFY(l.cloneEnabled);
    l = look(model, 1);
    QCOMPARE(l.status, QStringLiteral("1 of 2 Device(s) Ready"));
    QCOMPARE(l.colour, semiAlert);
    QVERIFY(l.controllerEnabled);
    QVERIFY(l.cloneEnabled);

    // One device of the stage goes offline, then both.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Half has no connection to this amplifier, so the last change reported is expected to concern
    // row 0.
    m_rig->amp2b()->setOnline(false);
    QTRY_COMPARE(stageSyncer->definitionState(), Pxl::Cus::PartiallyOffline);
    QVERIFY(!changed.isEmpty());
    // One signal covers columns 1 to 2 of the row. The status text and the controller button
    // depend on the same state, so a view has to repaint both.
    QCOMPARE(changed.last().at(0).toModelIndex(), model.index(0, 1));
    QCOMPARE(changed.last().at(1).toModelIndex(), model.index(0, 2));
    l = look(model, 0);
    QCOMPARE(l.status, QStringLiteral("1 of 2 Device(s) Ready"));
    QCOMPARE(l.colour, semiAlert);
    QVERIFY(l.controllerEnabled);

    // This is the one present device that Half uses, so both rows turn to Offline, although Half
    // still names a second device.
    m_rig->amp2a()->setOnline(false);
    QTRY_COMPARE(stageSyncer->definitionState(), Pxl::Cus::Offline);
    l = look(model, 0);
    QCOMPARE(l.status, QStringLiteral("Offline"));
    QCOMPARE(l.colour, weak);
    QVERIFY(!l.controllerEnabled);
    // Cloning stays possible while the devices are offline, whereas the controller button is
    // disabled. Compare the inconsistent case, where both are disabled.
    QVERIFY(l.cloneEnabled);
    QCOMPARE(look(model, 1).status, QStringLiteral("Offline"));

    m_rig->amp2a()->setOnline(true);
    m_rig->amp2b()->setOnline(true);
    QTRY_COMPARE(stageSyncer->definitionState(), Pxl::Cus::Complete);
    QCOMPARE(look(model, 0).status, QStringLiteral("Ready (2 Device(s))"));

    // An erased controller leaves the table; the other stays.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // A false result is the expected outcome of starting the erase. The row goes later, once the
    // erase has run its course, hence the wait on the spy.
    QVERIFY(!stageSyncer->erase());
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.entry(0)->controller(), halfSyncer);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Half"));

    // A controller the manager forgets without erasing it leaves no empty row behind.
    delete halfSyncer;
    QCOMPARE(removed.count(), 2);
    QCOMPARE(model.rowCount(), 0);
}

void TestCusConOverviewModel::controllersFoundBeforeTheModelAreListed()
{
    const quint32 a = m_rig->amp2a()->uniqueId();
    auto stage = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    stage->addControl(cusConOverviewModelControl("Level", Pxa::Gain, {{a, cusConOverviewModelIn0}}));
    // The controller is complete before the model is built, so no further announcement is needed
    // for it to be listed: the constructor has to pick up what the manager already knows.
    DeviceSyncer *syncer = install(stage, {m_rig->amp2a()}, Pxl::Cus::Complete);
    QVERIFY(syncer);

    OverviewModel model(m_rig->manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.entry(0)->controller(), syncer);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Stage"));
    // Announced again, it keeps its one row.
    m_rig->manager->forceRescan();
    // The row count is already 1, so a retrying check would pass at once and prove nothing. A
    // fixed wait gives a wrongly added second row time to appear.
    QTest::qWait(50);
    QCOMPARE(model.rowCount(), 1);
}

void TestCusConOverviewModel::inconsistentController()
{
    OverviewModel model(m_rig->manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const quint32 a = m_rig->amp2a()->uniqueId();
    const quint32 b = m_rig->amp2b()->uniqueId();
    // Two shares of one controller that disagree about its controls.
    auto share = QSharedPointer<CusConDefinition>::create(QStringLiteral("Split"), QColor(Qt::red));
    share->addControl(cusConOverviewModelControl("Level", Pxa::Gain, {{a, cusConOverviewModelIn0}, {b, cusConOverviewModelIn0}}));
    // Restoring with the first share's id makes this a second version of the same controller, with
    // a Delay named Wait in place of the Gain named Level. A freshly created definition would be
    // listed as a controller of its own.
    auto other = QSharedPointer<CusConDefinition>::create(CusConDefinition::restored(
        share->id(), {cusConOverviewModelControl("Wait", Pxa::Delay, {{a, cusConOverviewModelIn0}, {b, cusConOverviewModelIn0}})}, "Split", QColor(Qt::red), {a, b}, 2, true,
        true));
    // Stored directly, without a rescan. The rescan in install() below then comes when both
    // conflicting shares are in place, and the wait there is for the inconsistent state.
    QVERIFY(storeCusConDefinition(m_rig->amp2a(), share));
    DeviceSyncer *syncer = install(other, {m_rig->amp2b()}, Pxl::Cus::Inconsistent);
    QVERIFY(syncer);
    // Two disagreeing shares still make one row, because rows stand for controllers and not for
    // stored copies.
    QCOMPARE(model.rowCount(), 1);
    const RowLook l = look(model, 0);
    QCOMPARE(l.status, QStringLiteral("Definition Inconsistent"));
    QCOMPARE(l.colour, ModelDecorations::instance().alertTextColour());
    QVERIFY(!l.controllerEnabled);
    QVERIFY(!l.cloneEnabled);
    // Neither runs when handed back all the same.
    QSignalSpy toggled(&model, &OverviewModel::toggleControllerRequested);
    QSignalSpy edit(&model, &OverviewModel::editRequested);
    QVERIFY(!cusConOverviewModelRun(model, OverviewModel::ControllerColumn, OverviewModel::ToggleAction));
    QVERIFY(!cusConOverviewModelRun(model, OverviewModel::MenuColumn, OverviewModel::CloneAction));
    QCOMPARE(toggled.count() + edit.count(), 0);
}

void TestCusConOverviewModel::actionsAskTheWindow()
{
    OverviewModel model(m_rig->manager.get());
    const quint32 a = m_rig->amp2a()->uniqueId();
    auto stage = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    stage->addControl(cusConOverviewModelControl("Level", Pxa::Gain, {{a, cusConOverviewModelIn0}}));
    DeviceSyncer *syncer = install(stage, {m_rig->amp2a()}, Pxl::Cus::Complete);
    QVERIFY(syncer);
    QCOMPARE(model.rowCount(), 1);
    // The entry pointer is kept for the whole test and compared with the one the signals carry.
    // The controller stays listed throughout, so the pointer stays valid.
    const OverviewModel::Entry *entry = model.entry(0);

    // The cell kind tells a delegate what to draw. The type behind OverviewChoicesRole depends on
    // it: a button cell yields a single RowCommand, a menu cell a RowCommands list. The name
    // column has no kind and gives an empty variant.
    QCOMPARE(model.index(0, 1).data(Pxl::OverviewCellKindRole).toString(), QStringLiteral("connection"));
    QCOMPARE(model.index(0, 2).data(Pxl::OverviewCellKindRole).toString(), QStringLiteral("button"));
    QCOMPARE(model.index(0, 3).data(Pxl::OverviewCellKindRole).toString(), QStringLiteral("menu"));
    QCOMPARE(model.index(0, 0).data(Pxl::OverviewCellKindRole), QVariant());
    const Pxl::RowCommand toggle = model.index(0, 2).data(Pxl::OverviewChoicesRole).value<Pxl::RowCommand>();
    QCOMPARE(toggle, entry->action(OverviewModel::ToggleAction));
    QCOMPARE(toggle.id, int(OverviewModel::ToggleAction));
    QVERIFY(toggle.checkable && !toggle.checked && toggle.text.isEmpty());
    QCOMPARE(toggle.iconName, QStringLiteral("bargraph32"));
    const Pxl::RowCommands menu = model.index(0, 3).data(Pxl::OverviewChoicesRole).value<Pxl::RowCommands>();
    // The menu order differs from the numeric order of the ids: 3, 4, 5, then the separator 0,
    // then 2. Erase thus stands apart at the end. Using bare numbers pins the ids as well as the
    // order.
    QCOMPARE(menu, (Pxl::RowCommands{entry->action(3), entry->action(4), entry->action(5), entry->action(0),
                                     entry->action(2)}));
    QStringList menuTexts;
    QStringList menuIcons;
    for (const Pxl::RowCommand &action : menu) {
        menuTexts << action.text;
        menuIcons << action.iconName;
    }
    QCOMPARE(menuTexts, (QStringList{QStringLiteral("Show Detailed Status"), QStringLiteral("Clone for Editing..."),
                                     QStringLiteral("Save to file..."), QString(),
                                     QStringLiteral("Erase Custom Controller")}));
    QCOMPARE(menuIcons, (QStringList{QStringLiteral("linedpaper32"), QString(), QStringLiteral("download32"),
                                     QString(), QStringLiteral("minus32")}));
    QVERIFY(entry->action(0).isSeparator());
    QVERIFY(model.index(0, 1).data(Pxl::OverviewChoicesRole).toStringList().isEmpty());
    QCOMPARE(model.index(0, 1).data(Pxl::OverviewBusyRole).toBool(), syncer->isBusy());
    QCOMPARE(model.action(syncer, OverviewModel::ToggleAction), std::optional<Pxl::RowCommand>(entry->action(1)));
    // The lookup by controller returns an optional, so an unknown controller gives no command
    // instead of a default one.
    QVERIFY(!model.action(nullptr, OverviewModel::ToggleAction));
    // The cell has to be editable even though no text is edited in it, since views open a
    // delegate's editor only on editable cells.
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Menu"));

    QSignalSpy toggled(&model, &OverviewModel::toggleControllerRequested);
    QSignalSpy erase(&model, &OverviewModel::eraseRequested);
    QSignalSpy status(&model, &OverviewModel::showDetailedStatusRequested);
    QSignalSpy edit(&model, &OverviewModel::editRequested);
    QSignalSpy save(&model, &OverviewModel::saveRequested);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The toggle asks the window's owner, which here opens and closes at once.
    QSet<const DeviceSyncer *> open;
    // The handler runs inside setData, as signal and receiver share a thread. It updates the set
    // before calling windowChanged(), so a view that reads the cell on that signal already gets
    // the new state.
    connect(&model, &OverviewModel::toggleControllerRequested, &model,
            [&](const OverviewModel::Entry *requested, bool show) {
                if (show)
                    open.insert(requested->controller());
                else
                    open.remove(requested->controller());
                model.windowChanged(requested->controller());
            });
    QVERIFY(!entry->action(OverviewModel::ToggleAction).checked);
    // Setting the query reports a change by itself, because the answer for existing rows may
    // differ from before. That is the first of the two changes counted below.
    model.setWindowQuery([&open](const DeviceSyncer *controller) { return open.contains(controller); });
    QVERIFY(cusConOverviewModelRun(model, OverviewModel::ControllerColumn, OverviewModel::ToggleAction));
    QVERIFY(entry->action(OverviewModel::ToggleAction).checked);
    QVERIFY(model.index(0, 2).data(Pxl::OverviewChoicesRole).value<Pxl::RowCommand>().checked);
    QCOMPARE(changed.count(), 2); // the query, then the window
    QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(0, OverviewModel::ControllerColumn));
    // The same command id both opens and closes. The model derives the requested direction from
    // the current check state: unchecked asks for show = true, checked for show = false, as the
    // recorded arguments confirm.
    QVERIFY(cusConOverviewModelRun(model, OverviewModel::ControllerColumn, OverviewModel::ToggleAction));
    QVERIFY(!entry->action(OverviewModel::ToggleAction).checked);
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(toggled.at(0).at(0).value<const OverviewModel::Entry *>(), entry);
    QCOMPARE(toggled.at(0).at(1).toBool(), true);
    QCOMPARE(toggled.at(1).at(1).toBool(), false);
    // Each of these four must reach its own signal exactly once. A mix-up between two ids would
    // leave one spy at 0 and another at 2.
    for (int action : {OverviewModel::EraseAction, OverviewModel::StatusAction, OverviewModel::CloneAction,
                       OverviewModel::SaveAction})
        QVERIFY(cusConOverviewModelRun(model, OverviewModel::MenuColumn, action));
    for (QSignalSpy *spy : {&erase, &status, &edit, &save}) {
        QCOMPARE(spy->count(), 1);
        QCOMPARE(spy->first().at(0).value<const OverviewModel::Entry *>(), entry);
    }

    // A window that closes on its own unchecks the toggle once its owner
    // tells; that runs nothing.
    QVERIFY(cusConOverviewModelRun(model, OverviewModel::ControllerColumn, OverviewModel::ToggleAction));
    changed.clear();
    open.clear();
    model.windowChanged(syncer);
    QVERIFY(!entry->action(OverviewModel::ToggleAction).checked);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, OverviewModel::ControllerColumn));
    QCOMPARE(toggled.count(), 3);
    // Without an owner to ask, no window is open.
    open.insert(syncer);
    // The action is checked although windowChanged() was not called: the model asks the query on
    // each read and keeps no copy. The notice is needed only so that views repaint.
    QVERIFY(entry->action(OverviewModel::ToggleAction).checked);
    model.setWindowQuery(nullptr);
    QVERIFY(!entry->action(OverviewModel::ToggleAction).checked);
}

// The rows cover different grounds for refusal: a valid command in the wrong cell, the separator
// that the menu offers but cannot run, an id that names no action, and a proper menu command sent
// under the wrong role.
void TestCusConOverviewModel::commandsOutsideTheirCellAreRefused_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("role");
    QTest::newRow("toggle in the menu") << int(OverviewModel::MenuColumn) << int(OverviewModel::ToggleAction)
                                        << int(Pxl::RunRowCommandRole);
    QTest::newRow("save on the button") << int(OverviewModel::ControllerColumn) << int(OverviewModel::SaveAction)
                                        << int(Pxl::RunRowCommandRole);
    QTest::newRow("erase on the name") << int(OverviewModel::NameColumn) << int(OverviewModel::EraseAction)
                                       << int(Pxl::RunRowCommandRole);
    QTest::newRow("the separator") << int(OverviewModel::MenuColumn) << int(OverviewModel::SeparatorAction)
                                   << int(Pxl::RunRowCommandRole);
    QTest::newRow("no such action") << int(OverviewModel::MenuColumn) << int(OverviewModel::ActionCount)
                                    << int(Pxl::RunRowCommandRole);
    // Cell and command fit together here, so the role alone has to cause the refusal. A plain edit
    // carrying an integer must not erase a controller.
    QTest::newRow("edit role") << int(OverviewModel::MenuColumn) << int(OverviewModel::EraseAction)
                               << int(Qt::EditRole);
}

// A cell runs only the enabled commands it offers.
void TestCusConOverviewModel::commandsOutsideTheirCellAreRefused()
{
    QFETCH(int, column);
    QFETCH(int, id);
    QFETCH(int, role);
    OverviewModel model(m_rig->manager.get());
    const quint32 a = m_rig->amp2a()->uniqueId();
    auto stage = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    stage->addControl(cusConOverviewModelControl("Level", Pxa::Gain, {{a, cusConOverviewModelIn0}}));
    // Waiting for the complete state matters: the commands are then not refused merely because the
    // controller is offline, and row 0 exists for the index below.
    QVERIFY(install(stage, {m_rig->amp2a()}, Pxl::Cus::Complete));
    QSignalSpy toggled(&model, &OverviewModel::toggleControllerRequested);
    QSignalSpy erase(&model, &OverviewModel::eraseRequested);
    QSignalSpy save(&model, &OverviewModel::saveRequested);
    QVERIFY(!model.setData(model.index(0, column), id, role));
    QCOMPARE(toggled.count() + erase.count() + save.count(), 0);
    QVERIFY(!model.entry(0)->action(OverviewModel::ToggleAction).checked);
}

// For a line edit, Invalid rejects the keystroke, while Intermediate lets typing go on but does
// not accept the text. A taken name must be Intermediate, otherwise nobody could type "Stage 2" by
// way of "Stage". Excess length and characters outside Latin-1 are not mended by typing on, so
// they are Invalid.
void TestCusConOverviewModel::controllerNames_data()
{
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    QTest::newRow("empty") << QString() << QString() << int(QValidator::Intermediate);
    QTest::newRow("new name") << QString() << QStringLiteral("Balcony") << int(QValidator::Acceptable);
    // The limit lies between this row and the next: 31 characters pass and 32 do not.
    QTest::newRow("31 characters") << QString() << QString(31, QLatin1Char('x')) << int(QValidator::Acceptable);
    QTest::newRow("32 characters") << QString() << QString(32, QLatin1Char('x')) << int(QValidator::Invalid);
    QTest::newRow("Latin-1 letters") << QString() << QStringLiteral("B\u00fchne") << int(QValidator::Acceptable);
    QTest::newRow("beyond Latin-1") << QString() << QStringLiteral("Stage \u20ac") << int(QValidator::Invalid);
    QTest::newRow("name of a known controller") << QString() << QStringLiteral("Stage") << int(QValidator::Intermediate);
    // Names are compared case-sensitively, so "stage" is free while "Stage" is taken.
    QTest::newRow("other case") << QString() << QStringLiteral("stage") << int(QValidator::Acceptable);
    // A controller keeps its own name without a clash, but the next row shows that this exempts
    // just that one name: "Foyer" still counts as taken.
    QTest::newRow("own name") << QStringLiteral("Stage") << QStringLiteral("Stage") << int(QValidator::Acceptable);
    QTest::newRow("renamed to another known name") << QStringLiteral("Stage") << QStringLiteral("Foyer")
                                                   << int(QValidator::Intermediate);
}

void TestCusConOverviewModel::controllerNames()
{
    QFETCH(QString, ownName);
    QFETCH(QString, text);
    QFETCH(int, state);
    const quint32 a = m_rig->amp2a()->uniqueId();
    // Both controllers are installed for all rows, because the validator takes the known names
    // from the manager. They share one device and input, which does not stop either from becoming
    // complete.
    for (const QString &name : {QStringLiteral("Stage"), QStringLiteral("Foyer")}) {
        auto definition = QSharedPointer<CusConDefinition>::create(name, QColor(Qt::red));
        definition->addControl(cusConOverviewModelControl("Level", Pxa::Gain, {{a, cusConOverviewModelIn0}}));
        QVERIFY(install(definition, {m_rig->amp2a()}, Pxl::Cus::Complete));
    }
    Pxl::Cus::NameValidator validator(m_rig->manager.get());
    QSignalSpy changed(&validator, &QValidator::changed);
    if (!ownName.isEmpty()) {
        // A new own name can turn a rejected text into an accepted one, so the validator has to
        // announce it; an attached line edit would otherwise keep its old verdict.
        validator.setOwnName(ownName);
        QCOMPARE(changed.count(), 1);
    }
    int pos = 0;
    QCOMPARE(int(validator.validate(text, pos)), state);
}

void TestCusConOverviewModel::controllerNameFixup()
{
    Pxl::Cus::NameValidator validator(m_rig->manager.get());
    QSignalSpy changed(&validator, &QValidator::changed);
    // Outer spaces go, runs of spaces shrink to one, and the result is cut to the limit: "Main
    // stage " takes 11 characters, which leaves room for 20 of the 30 x, 31 in all.
    QString text = QStringLiteral("  Main   stage  ") + QString(30, QLatin1Char('x'));
    validator.fixup(text);
    QCOMPARE(text, QStringLiteral("Main stage ") + QString(20, QLatin1Char('x')));
    // A character outside Latin-1 is replaced by a question mark, not dropped, so the text keeps
    // its length.
    text = QStringLiteral("Stage \u20ac");
    validator.fixup(text);
    QCOMPARE(text, QStringLiteral("Stage ?"));
    // Spaces alone do not trigger the clean-up: this text is 9 characters long and within Latin-1,
    // so it comes back untouched.
    text = QStringLiteral("  Stage  ");
    validator.fixup(text);
    QCOMPARE(text, QStringLiteral("  Stage  "));

    // Controllers coming and going make the validator validate again.
    auto definition = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    definition->addControl(cusConOverviewModelControl("Level", Pxa::Gain, {{m_rig->amp2a()->uniqueId(), cusConOverviewModelIn0}}));
    QVERIFY(install(definition, {m_rig->amp2a()}, Pxl::Cus::Complete));
    // The spy has been listening since before the fixups, so a count of 1 also shows that those
    // emitted nothing and that one new controller causes one announcement.
    QCOMPARE(changed.count(), 1);
}

// A control name has to be unique only among controls of the same type: "Level" is taken for a
// gain and free for a delay. With no type chosen there is nothing to clash with. The limit is 23
// characters here, shorter than the 31 for a controller.
void TestCusConOverviewModel::controlNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    QTest::newRow("empty") << int(Pxa::Gain) << QString() << int(QValidator::Intermediate);
    QTest::newRow("gain name for a gain") << int(Pxa::Gain) << QStringLiteral("Level") << int(QValidator::Intermediate);
    QTest::newRow("gain name for a delay") << int(Pxa::Delay) << QStringLiteral("Level") << int(QValidator::Acceptable);
    QTest::newRow("delay name for a delay") << int(Pxa::Delay) << QStringLiteral("Wait") << int(QValidator::Intermediate);
    QTest::newRow("no type chosen") << int(Pxa::NOTSET) << QStringLiteral("Level") << int(QValidator::Acceptable);
    QTest::newRow("23 characters") << int(Pxa::Gain) << QString(23, QLatin1Char('x')) << int(QValidator::Acceptable);
    QTest::newRow("24 characters") << int(Pxa::Gain) << QString(24, QLatin1Char('x')) << int(QValidator::Invalid);
    QTest::newRow("beyond Latin-1") << int(Pxa::Gain) << QStringLiteral("Pegel \u2191") << int(QValidator::Invalid);
}

void TestCusConOverviewModel::controlNames()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(int, state);
    Pxl::Cus::DefinitionModel model(m_rig->deviceManager.get(), m_rig->manager.get());
    // Added before the validator is built, so the first control, Level, is row 0, which the rename
    // below relies on.
    model.addControl(cusConOverviewModelControl("Level", Pxa::Gain, {}));
    model.addControl(cusConOverviewModelControl("Wait", Pxa::Delay, {}));
    Pxl::Cus::NameValidatorCtl validator(&model);
    QSignalSpy changed(&validator, &QValidator::changed);
    // The type decides which names count as taken, so setting it must announce a change, just as a
    // new own name does for controller names.
    validator.setCtlType(Pxa::CusConCtlType(type));
    QCOMPARE(changed.count(), 1);
    int pos = 0;
    QCOMPARE(int(validator.validate(text, pos)), state);

    // A renamed control changes what is taken.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("Main")));
    QCOMPARE(changed.count(), 2);
    QString level = QStringLiteral("Level");
    QCOMPARE(validator.validate(level, pos), QValidator::Acceptable);
    // The same clean-up with the shorter limit: once the spaces are collapsed, the first 23
    // characters end exactly after "for", so no trailing space is left.
    QString fixed = QStringLiteral(" A  long  control name for the left array ");
    validator.fixup(fixed);
    QCOMPARE(fixed, QStringLiteral("A long control name for"));
}

HALCYRA_TEST_MAIN(TestCusConOverviewModel)
#include "tst_cusconoverviewmodel.moc"
