/*
 * Tests the table models that show how the components of one device disagree in name, firmware and
 * presets, along with the request that repairs a preset library and the helpers that list
 * recallable presets and report inconsistencies. The plain model tests build a model straight from
 * component data or entry lists and compare its rows and roles. Tests that need a syncer go
 * through MultiRig, which queues a list read, answers it per component and then lets the test look
 * at the commands queued afterwards. Component numbers are zero-based in targets and roles but
 * one-based in displayed text, so component 0 appears as "#1".
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "common/models/deviceinconsistencies.h"
#include "common/models/recallablepresets.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "manager/doctor/inconsistentdeviceinfomodel.h"
#include "manager/doctor/inconsistentfirmwaremodel.h"
#include "manager/doctor/inconsistentpresetlistmodel.h"
#include "manager/doctor/inconsistentpresetsbystatemodel.h"
#include "manager/doctor/repairpresetlibrequest.h"
#include "pxl/core/metatypes.h"
#include "support/inconsistentdevicefixture.h"
#include "support/presetlistrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace InconsistencyModelsTest {

using Index = Pxa::PresetInfoList::Index;
using Entry = Pxa::PresetInfoList::Entry;
using Components = InconsistentPresetListModel::ComponentEntries;
using State = InconsistentPresetListModel::ExtPresetState;


namespace {

using InconsistentDevice::components;
using InconsistentDevice::listBlock;

// The defaults give state 0 in bank 0, which the models show as "usable" when the components
// agree. Mind the argument order: entry(1, "Beta", 0, 1) is slot 1 with state 0 in bank 1, not
// state 1.
Entry entry(quint8 slot, const QString &name, int state = 0, quint8 bank = 0)
{
    return InconsistentDevice::preset(slot, name, state, bank);
}

// A rig device of several components whose syncer has read the lists given.
struct MultiRig : PresetListRig
{
    // The number of lists sets the number of components, so an empty list must still be passed for
    // a component without presets: {{a}, {}} makes two components, {{a}} only one.
    MultiRig(quint16 type, const Components &lists)
    {
        QStringList names;
        // Each component gets the same name, so a fresh rig has no name difference and a test sees
        // only the differences its preset lists bring in.
        for (int i = 0; i < lists.size(); ++i)
            names << QStringLiteral("Amp");
        device.init(components(type, names), nullptr, nullptr, lists.size(), {}, syncer);
        load(lists);
    }

    // Makes the syncer read the lists anew and answers each queued read with the list of the
    // component it addresses. Tests can call it again later to change what the syncer knows
    // without building a new device.
    void load(const Components &lists)
    {
        syncer->retrievePresetList();
        settle();
        // The commands are copied out before the first answer, because an answer may make the
        // syncer queue more while the loop is still running. Moving seen forward before answering
        // leaves such later commands beyond the mark.
        QList<Pxa::DeviceCommand> listCommands;
        for (int i = seen; i < comm.queued.size(); ++i) {
            if (kindOf(comm.queued.at(i)) == QLatin1String("list"))
                listCommands.append(comm.queued.at(i));
        }
        seen = comm.queued.size();
        // The list is picked by the component byte in the command, not by queue order, so the
        // reads may come in any order. value() yields an empty list for a component outside the
        // given lists instead of asserting.
        for (const Pxa::DeviceCommand &c : listCommands)
            comm.answer(c, QByteArray(), InconsistentDevice::listBlock(lists.value(c.header->component())));
        settle();
        fresh();
    }

    // Component bytes of the erase commands queued since the last look, and the
    // kinds of all of them.
    QList<int> eraseComponents(QStringList *kinds)
    {
        // Commands may only reach the queue once pending events have run, so settle before
        // looking. The mark seen is left where it is: the caller can still take the same commands
        // with queued.mid(seen) and answer them.
        settle();
        QList<int> found;
        for (int i = seen; i < comm.queued.size(); ++i) {
            const QString kind = kindOf(comm.queued.at(i));
            // Pass null when only the erase commands matter; otherwise the kinds are appended in
            // queue order, which lets a test check that removals precede the list read.
            if (kinds)
                kinds->append(kind);
            if (kind == QLatin1String("erase"))
                found.append(comm.queued.at(i).header->component());
        }
        return found;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first. A slot ending in
// _data is not a test of its own but fills the table for the slot of the same name without the
// suffix.
class TestInconsistencyModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void deviceNamesGroupByComponent();
    void firmwareShowsOneRowPerComponent();
    void presetListsMerge_data();
    void presetListsMerge();
    void presetTableRolesAndHeaders();
    void presetsPassByAcceptedStates();
    void repairRemovesPresetsThenReadsTheListOnce();
    void repairFailsWithItsStep();
    void repairWithoutTargetsEndsAtStart();
    void recallablePresetsOfDevice_data();
    void recallablePresetsOfDevice();
    void presetComboMarksTheActivePreset();
    void inconsistenciesOfDevice();
    void viewsOfTheModels();
};

void TestInconsistencyModels::initTestCase()
{
    // Done before any test runs, since signal spies and QVariant conversions rely on argument
    // types being known to the meta-type system.
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    // The look the dialogs get from the manager window, their parent.
    qApp->setStyleSheet(loadApplicationStyle());
}

void TestInconsistencyModels::deviceNamesGroupByComponent()
{
    // Components 0 and 2 share the name "A" and collapse into one row reading "#1, #3"; "B"
    // follows as "#2". Rows therefore stand for distinct names in order of first appearance, not
    // for components.
    InconsistentDeviceInfoModel model(components(176, {"A", "B", "A"}));
    // The tester checks the model's structure now and on each signal it emits later, and reports a
    // violation as a failure of the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("A"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("#1, #3"));
    QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("#1, #3"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("B"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("#2"));
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Components"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);

    // Names compare exactly: case counts.
    InconsistentDeviceInfoModel cased(components(176, {"a", "A"}));
    QCOMPARE(cased.rowCount(), 2);
    // Device data without entries must give an empty table rather than a row with an empty name.
    QCOMPARE(InconsistentDeviceInfoModel(Pxa::DeviceData()).rowCount(), 0);
}

void TestInconsistencyModels::firmwareShowsOneRowPerComponent()
{
    // Both components have the same name on purpose: unlike the name model, this one keeps a row
    // per component, so the row number is the component number.
    InconsistentFirmwareModel model(components(176, {"A", "A"}, {"1.0.0.0", "1.2.3.4"}));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("#2"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("1.2.3.4"));
    QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("1.0.0.0"));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), 130);
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).toInt(), 132);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("DSP"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Firmware"));
    QCOMPARE(model.versions(),
             (QVector<Pxa::FirmwareVersionNumber>{Pxa::FirmwareVersionNumber(1, 0, 0, 0),
                                                  Pxa::FirmwareVersionNumber(1, 2, 3, 4)}));
}

void TestInconsistencyModels::presetListsMerge_data()
{
    // A preset counts as the same on two components only if bank, slot, name and place in the list
    // all agree; the state is not part of that identity. A preset missing from a component is
    // incomplete, and one present everywhere gets its state from merging the separate states.
    QTest::addColumn<Components>("lists");
    // Per row: name, components shown, state text, tooltip, extended state.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("tips");
    QTest::addColumn<QList<int>>("states");

    const Entry a = entry(0, "Alpha");
    QTest::newRow("on both") << Components{{a}, {a}} << QStringList{"Alpha"} << QStringList{"usable"}
                             << QStringList{"usable"} << QList<int>{State::Okay};
    // One component with state 2 is enough to make the merged preset incompatible, even though the
    // other reports 0.
    QTest::newRow("state 2 on one") << Components{{a}, {entry(0, "Alpha", 2)}} << QStringList{"Alpha"}
                                    << QStringList{"incompatible"} << QStringList{"incompatible"}
                                    << QList<int>{State::Incompatible};
    // States 1 and 0 merge to usable, while 2 and 0 merge to incompatible, so the merge is neither
    // a plain minimum nor a plain maximum of the states.
    QTest::newRow("state 1 and 0 merge to 0") << Components{{entry(0, "Alpha", 1)}, {a}} << QStringList{"Alpha"}
                                              << QStringList{"usable"} << QStringList{"usable"}
                                              << QList<int>{State::Okay};
    QTest::newRow("only on the second") << Components{{}, {a}} << QStringList{"Alpha"} << QStringList{"incomplete"}
                                        << QStringList{"only on DSPs #2"} << QList<int>{State::Incomplete};
    // Slots and names match here, and only the order within the lists differs: #1 has Alpha then
    // Beta, #2 has Beta then Alpha. Nothing matches place for place, so four rows result, those of
    // #1 first and then those new on #2.
    QTest::newRow("other position") << Components{{a, entry(1, "Beta")}, {entry(1, "Beta"), a}}
                                    << QStringList{"Alpha", "Beta", "Beta", "Alpha"}
                                    << QStringList{"incomplete", "incomplete", "incomplete", "incomplete"}
                                    << QStringList{"only on DSPs #1", "only on DSPs #1", "only on DSPs #2",
                                                   "only on DSPs #2"}
                                    << QList<int>{State::Incomplete, State::Incomplete, State::Incomplete,
                                                  State::Incomplete};
    // Names compare with case, so "alpha" on #2 is a separate preset. The row for "Alpha" keeps
    // its first place and collects #1 and #3, although #3 is read after #2.
    QTest::newRow("other name") << Components{{a}, {entry(0, "alpha")}, {a}} << QStringList{"Alpha", "alpha"}
                                << QStringList{"incomplete", "incomplete"}
                                << QStringList{"only on DSPs #1, #3", "only on DSPs #2"}
                                << QList<int>{State::Incomplete, State::Incomplete};
    QTest::newRow("other bank") << Components{{a}, {entry(0, "Alpha", 0, 1)}} << QStringList{"Alpha", "Alpha"}
                                << QStringList{"incomplete", "incomplete"}
                                << QStringList{"only on DSPs #1", "only on DSPs #2"}
                                << QList<int>{State::Incomplete, State::Incomplete};
}

void TestInconsistencyModels::presetListsMerge()
{
    QFETCH(Components, lists);
    QFETCH(QStringList, names);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, tips);
    QFETCH(QList<int>, states);
    InconsistentPresetListModel model(lists);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Comparing the row count first keeps the loop below within the model, as a failed QCOMPARE
    // leaves the function.
    QCOMPARE(model.rowCount(), names.size());
    QCOMPARE(model.componentCount(), lists.size());
    for (int r = 0; r < names.size(); ++r) {
        QCOMPARE(model.index(r, 0).data().toString(), names.at(r));
        QCOMPARE(model.index(r, 1).data().toString(), texts.at(r));
        QCOMPARE(model.index(r, 1).data(Qt::ToolTipRole).toString(), tips.at(r));
        QCOMPARE(int(model.extStateAt(r)), states.at(r));
    }
}

void TestInconsistencyModels::presetTableRolesAndHeaders()
{
    // One row for each outcome: Alpha is usable on both, Beta has state 2 on the first component
    // only, and Gamma is missing from the second.
    InconsistentPresetListModel model(
        Components{{entry(0, "Alpha"), entry(1, "Beta", 2), entry(2, "Gamma")}, {entry(0, "Alpha"), entry(1, "Beta")}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 3);
    // A usable preset sets no colour, so the view's own text colour applies; incompatible rows use
    // the weak table colour and incomplete ones the alert colour.
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.index(1, 0).data(Qt::ForegroundRole).value<QColor>(), GlobalStyleParams::instance()->tableFontColourWeak());
    QCOMPARE(model.index(2, 1).data(Qt::ForegroundRole).value<QColor>(), GlobalStyleParams::instance()->alertFontColor());
    const QVariant idx = model.index(2, 0).data(InconsistentPresetListModel::IndexRole);
    QCOMPARE(idx.userType(), qMetaTypeId<Index>());
    QCOMPARE(idx.value<Index>(), Index(2, true, 0));
    // The role holds zero-based component numbers, so {0} here is the component that the tooltip
    // calls "#1".
    QCOMPARE(model.index(2, 1).data(InconsistentPresetListModel::ComponentsRole).value<QVector<int>>(),
             QVector<int>{0});
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
    // Rows are enabled but not selectable, unlike those of the device name model.
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemFlags(Qt::ItemIsEnabled));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("State"));
    QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
}

void TestInconsistencyModels::presetsPassByAcceptedStates()
{
    // Three components: Alpha everywhere, Beta incompatible, Gamma on #1 and #3.
    InconsistentPresetListModel source(Components{{entry(0, "Alpha"), entry(1, "Beta", 2), entry(2, "Gamma")},
                                                  {entry(0, "Alpha"), entry(1, "Beta")},
                                                  {entry(0, "Alpha"), entry(1, "Beta"), entry(2, "Gamma")}});
    InconsistentPresetsByStateModel proxy(&source);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Until states are set, the proxy accepts none and stays empty.
    QCOMPARE(proxy.rowCount(), 0);

    proxy.setAcceptedStates({State::Incompatible, State::Incomplete});
    QCOMPARE(proxy.rowCount(), 2);
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("Beta"));
    QCOMPARE(proxy.index(1, 0).data().toString(), QStringLiteral("Gamma"));

    // On all components: the target names no component.
    RepairPresetLibRequest::Target beta = proxy.repairTargetAt(0);
    QCOMPARE(beta.index, Index(1, true, 0));
    QVERIFY(beta.components.isEmpty());
    // Gamma is missing from the second component, so its target lists just the components that
    // hold it, 0 and 2, and no removal is sent where there is nothing to remove.
    RepairPresetLibRequest::Target gamma = proxy.repairTargetAt(1);
    QCOMPARE(gamma.index, Index(2, true, 0));
    QCOMPARE(gamma.components, (QVector<int>{0, 2}));

    // The new set replaces the earlier one instead of adding to it, so Beta and Gamma disappear.
    proxy.setAcceptedStates({State::Okay});
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("Alpha"));
}

void TestInconsistencyModels::repairRemovesPresetsThenReadsTheListOnce()
{
    // Alpha's target has no components and becomes a single erase with component byte 255; Beta's
    // target {0, 2} becomes one erase for each. With the closing list read that makes 1 + 2 + 1 =
    // 4 steps.
    MultiRig rig(176, Components{{entry(0, "Alpha"), entry(1, "Beta")}, {entry(0, "Alpha")}, {entry(0, "Alpha"), entry(1, "Beta")}});
    auto *request = new RepairPresetLibRequest(
        rig.syncer, {{Index(0, true, 0), {}}, {Index(1, true, 0), {0, 2}}});
    QSignalSpy finished(request, &Pxa::AbstractRequest::finished);
    QStringList kinds;
    // The commands are expected in the queue before start() is called, so a repair is under way
    // once the request has been built and events have run.
    QCOMPARE(rig.eraseComponents(&kinds), (QList<int>{255, 0, 2}));
    // The list is read once, after the removals (one read per component).
    QCOMPARE(kinds, (QStringList{"erase", "erase", "erase", "list", "list", "list"}));
    // The list read counts as one step although it sends three commands, so the four steps weigh
    // 1/4 = 0.25 each and add up to 1.
    QCOMPARE(request->subRequests().size(), 4);
    for (const auto &step : request->subRequests())
        QCOMPARE(step.weight, 0.25);
    request->start();
    QCOMPARE(finished.count(), 0);

    // Nothing ends before the last answer.
    const QList<Pxa::DeviceCommand> sent = rig.comm.queued.mid(rig.seen);
    for (const Pxa::DeviceCommand &c : sent) {
        QCOMPARE(finished.count(), 0);
        // Each component reports the same list, Alpha alone, so the syncer ends with a consistent
        // library of three components. Erase commands get an empty reply.
        rig.comm.answer(c, QByteArray(),
                        SyncerRig::kindOf(c) == QLatin1String("list") ? listBlock({entry(0, "Alpha")}) : QByteArray());
        SyncerRig::settle();
    }
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(rig.syncer->presetList().isConsistent());
    QCOMPARE(rig.syncer->presetList().componentCount(), 3);
}

void TestInconsistencyModels::repairFailsWithItsStep()
{
    MultiRig rig(176, Components{{entry(0, "Alpha")}, {}});
    // The request is not deleted here, as it disposes of itself; the spies keep their own records,
    // so their counts can be read without touching it.
    auto *request = new RepairPresetLibRequest(rig.syncer, {{Index(0, true, 0), {0}}});
    QSignalSpy failed(request, &Pxa::AbstractRequest::failed);
    QSignalSpy finished(request, &Pxa::AbstractRequest::finished);
    rig.reject(QStringLiteral("erase"), 3);
    // One rejected erase must fail the whole request exactly once with the reason of that step,
    // and finished must not follow.
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<Pxa::AbstractRequest::FailureReason>(), Pxa::AbstractRequest::Rejected);
    QCOMPARE(finished.count(), 0);
}

void TestInconsistencyModels::repairWithoutTargetsEndsAtStart()
{
    // With no targets there is nothing to send, so the request gets by without a syncer.
    auto *request = new RepairPresetLibRequest(nullptr, {});
    QSignalSpy finished(request, &Pxa::AbstractRequest::finished);
    QSignalSpy destroyed(request, &QObject::destroyed);
    request->start();
    // finished is emitted inside start() itself, so a caller has to connect to it before starting.
    QCOMPARE(finished.count(), 1);
    // wait() only notices a signal that arrives after it is called. The request must therefore
    // outlive start() and delete itself from the event loop, not within the call.
    QVERIFY(destroyed.wait(1000));
}

void TestInconsistencyModels::recallablePresetsOfDevice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Components>("lists");
    QTest::addColumn<QStringList>("names");

    // Alpha is in bank 0, Beta in bank 1, and Gamma has state 2 on the first component, which
    // drops it for both types.
    const Components twoBanks{{entry(0, "Alpha"), entry(1, "Beta", 0, 1), entry(2, "Gamma", 2)},
                              {entry(0, "Alpha"), entry(1, "Beta", 0, 1), entry(2, "Gamma")}};
    QTest::newRow("state 2 left out") << 176 << twoBanks << QStringList{"Alpha", "Beta"};
    QTest::newRow("type 273: bank 0 only") << 273 << twoBanks << QStringList{"Alpha"};
    // Alpha exists on one component only. An inconsistent library offers nothing to recall, not
    // even the presets that some components hold.
    QTest::newRow("inconsistent") << 176 << Components{{entry(0, "Alpha")}, {}} << QStringList{};
    QTest::newRow("empty") << 176 << Components{{}, {}} << QStringList{};
}

void TestInconsistencyModels::recallablePresetsOfDevice()
{
    QFETCH(int, type);
    QFETCH(Components, lists);
    QFETCH(QStringList, names);
    MultiRig rig(quint16(type), lists);
    QCOMPARE(recallablePresetNames(&rig.device), names);
    QCOMPARE(recallablePresetIndexes(&rig.device).size(), names.size());
    QCOMPARE(recallablePresets(&rig.device).size(), names.size());

    QComboBox box;
    // The old item makes the current index 0, so refilling has a real change to make. Normally
    // clearing the box, or adding the first item to an empty one, emits currentIndexChanged; the
    // fill must stay silent so that it is not taken for a choice by the user.
    box.addItem(QStringLiteral("old"));
    QSignalSpy changed(&box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    fillPresetComboBox(&rig.device, &box);
    QCOMPARE(box.count(), names.size());
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(changed.count(), 0);
}

void TestInconsistencyModels::presetComboMarksTheActivePreset()
{
    QVERIFY(recallablePresets(nullptr).isEmpty());
    QComboBox box;
    box.addItem(QStringLiteral("old"));
    // Without a device the box is still emptied, so no entries of an earlier device remain.
    fillPresetComboBox(nullptr, &box);
    QCOMPARE(box.count(), 0);

    MultiRig rig(176, Components{{entry(0, "Alpha"), entry(1, "Beta")}, {entry(0, "Alpha"), entry(1, "Beta")}});
    // The last argument decides the mark: with true the active preset gets a trailing "*", with
    // false it is selected but unmarked. The item data still holds the plain index, so code should
    // read that and not the text.
    rig.syncer->setActivePresetReferences(Index(1, true, 0), Index(1, true, 0), true);
    QSignalSpy changed(&box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    fillPresetComboBox(&rig.device, &box);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.itemText(0), QStringLiteral("Alpha"));
    QCOMPARE(box.itemText(1), QStringLiteral("Beta*"));
    QCOMPARE(box.currentIndex(), 1);
    QCOMPARE(box.itemData(0).value<Index>(), Index(0, true, 0));

    rig.syncer->setActivePresetReferences(Index(0, true, 0), Index(0, true, 0), false);
    fillPresetComboBox(&rig.device, &box);
    QCOMPARE(box.itemText(0), QStringLiteral("Alpha"));
    QCOMPARE(box.itemText(1), QStringLiteral("Beta"));
    QCOMPARE(box.currentIndex(), 0);
}

void TestInconsistencyModels::inconsistenciesOfDevice()
{
    QCOMPARE(findDeviceInconsistencies(nullptr), DeviceInconsistencies());
    QVERIFY(!isDeviceInconsistent(nullptr));

    // The names and lists agree, which gives a consistent starting point for the changes below.
    MultiRig rig(176, Components{{entry(0, "Alpha")}, {entry(0, "Alpha")}});
    QVERIFY(!isDeviceInconsistent(&rig.device));

    // Flags alone do not make the names differ.
    Pxa::DeviceData data = components(176, {"A", "A"});
    // Builds two-component data by hand: entry 0 unchanged, then the raw bytes of entry 1 with its
    // flag set. Names and firmware stay equal and only the flags differ.
    Pxa::DeviceData second = data.componentData(1);
    second.setFlag(Pxa::DeviceData::PinSet, true);
    Pxa::DeviceData flagged = data.componentData(0);
    flagged.append(QByteArray(second.firstEntry(), Pxa::DeviceData::EntrySize));
    rig.device.init(flagged, nullptr, nullptr, 2, {}, rig.syncer);
    QVERIFY(!isDeviceInconsistent(&rig.device));

    // The device is set up anew but keeps the syncer, whose lists still agree from the
    // constructor. Only name and firmware are reported until load() brings in a list that differs,
    // which adds the preset library to the result.
    rig.device.init(components(176, {"A", "B"}, {"1.0.0.0", "1.1.0.0"}), nullptr, nullptr, 2, {}, rig.syncer);
    QCOMPARE(findDeviceInconsistencies(&rig.device),
             DeviceInconsistency::DeviceName | DeviceInconsistency::Firmware);
    rig.load(Components{{entry(0, "Alpha")}, {}});
    QCOMPARE(findDeviceInconsistencies(&rig.device), DeviceInconsistency::DeviceName | DeviceInconsistency::Firmware
                                                         | DeviceInconsistency::PresetLibrary);
}

void TestInconsistencyModels::viewsOfTheModels()
{
    // The samples cover the visible cases: a name shared by #1 and #3, a differing firmware
    // version, and presets that are usable, incompatible and incomplete. The proxy leaves out the
    // usable "Vocals" and shows two of the three presets.
    InconsistentDeviceInfoModel names(components(176, {"Stage Left", "Stage Right", "Stage Left"}));
    InconsistentFirmwareModel firmware(components(176, {"A", "A", "A"}, {"1.0.0.0", "1.2.0.0", "1.0.0.0"}));
    InconsistentPresetListModel presets(Components{{entry(0, "Vocals"), entry(1, "Drums", 2), entry(2, "Keys")},
                                                   {entry(0, "Vocals"), entry(1, "Drums")},
                                                   {entry(0, "Vocals"), entry(1, "Drums"), entry(2, "Keys")}});
    InconsistentPresetsByStateModel removed(&presets);
    removed.setAcceptedStates({State::Incomplete, State::Incompatible});
    const QList<QPair<QAbstractItemModel *, QString>> shown{{&names, "inconsistent_device_info_model"},
                                                          {&firmware, "inconsistent_firmware_model"},
                                                          {&presets, "inconsistent_preset_list_model"},
                                                          {&removed, "inconsistent_presets_by_state_model"}};
    for (const auto &model : shown) {
        QTableView view;
        view.setModel(model.first);
        view.verticalHeader()->hide();
        view.horizontalHeader()->setStretchLastSection(true);
        view.resize(360, 160);
        // Sized only after the model is set, since the width comes from the contents; the
        // stretched last column takes the remaining space.
        view.resizeColumnToContents(0);
        view.show();
        // The window has to be on screen before it is captured, or the picture could be taken
        // before the table is painted.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        SAVE_SCREENSHOT(&view, model.second);
    }
}

} // namespace InconsistencyModelsTest

using InconsistencyModelsTest::TestInconsistencyModels;

// The using-declaration above lets the macro take the class by its plain name. The .moc include is
// needed because a class with Q_OBJECT is defined in a source file here, not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestInconsistencyModels)
#include "tst_inconsistencymodels.moc"
