/*
 * Drives a user preset list model against mock amplifiers: row edits, menu commands and drops
 * become requests, and the outcome is read back from the device. The device tests get their setup
 * from makeAmp(), which stores presets, reads the list and then builds the sync manager and the
 * model on it. A test acts through the model, sees the start in a signal spy at once and runs the
 * event loop until the end is signalled. Rows follow the device's list later, so they are polled.
 * The rules for order and unique names are checked on plain data without a device.
 */
#include <QtTest>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/metatypes.h"
#include "pxl/libraries/userpresetlisthelpers.h"
#include "pxl/libraries/userpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/userpresets/userpresetmimedata.h"
#include "support/presetliststeps.h"
#include "support/requestoutcome.h"
#include "support/syncmanagerrig.h"
#include "support/testmain.h"

using namespace Pxa;
using namespace Pxl;
using Index = PresetInfoList::Index;

namespace {

// A sync manager of a demo second-generation amplifier that stores and
// recalls through the device's preset-list syncer, as the family's own does.
class Amp2Manager : public RecordingSyncManager
{
public:
    Amp2Manager(Device *device, DCRUniversal *registry)
        : RecordingSyncManager(device)
        , m_registry(registry)
    {
        // makeAmp() reads the device's list before it creates the manager, so both categories can
        // start in step. With the list still syncing the model would refuse edits;
        // editsWaitForTheDeviceToBeInStep() sets other states for that reason.
        setCategorySyncState(PresetList, InSync);
        setCategorySyncState(Preset, InSync);
    }

    // The fixed name is what the new-preset row shows before the user types one.
    QString newUserPresetName() const override { return QStringLiteral("Preset 1"); }
    AbstractRequest *saveAsUserPreset(const QString &name) override
    {
        // The preset lives until the end of this function; the caller gets just the request. It
        // stands in for the device state and carries nothing but the name set here.
        std::unique_ptr<DPreset> preset(m_registry->createPreset(4001));
        preset->setValue(TIAddr{"device", "name"}, name);
        // The index does not claim slot 1: when the rename and store test saves "Fresh", "Voice"
        // sits in that slot and is still listed afterwards.
        return presetListSyncer()->uploadPreset(preset.get(), Index(1, false, 0), false);
    }
    // With owned set, the preset is deleted before this returns and the caller must not touch it
    // again. Otherwise it stays the caller's.
    AbstractRequest *submitUserPreset(DPreset *preset, bool owned) override
    {
        AbstractRequest *request = presetListSyncer()->uploadPreset(preset, Index(1, false, 0), false);
        if (owned)
            delete preset;
        return request;
    }
    // Hands the raw images on without building a preset from them, which is how a copied preset
    // can arrive byte for byte.
    AbstractRequest *submitPreset(const QVector<QByteArray> &images, const Index &hint) override
    {
        return presetListSyncer()->submitPresetImage(images, hint);
    }
    AbstractRequest *recallPreset(const Index &index) override { return presetListSyncer()->recallPreset(index, 0); }

private:
    // Not owned. The registry belongs to the test object and outlives the amplifiers, which are
    // locals of the test functions.
    DCRUniversal *m_registry;
};

// One demo amplifier with its sync manager and user preset list.
struct Amp
{
    // The order of the members matters: they are destroyed from the last to the first, so the
    // model goes before the manager it points to, and the manager before its device.
    std::unique_ptr<MockDevice> device;
    std::unique_ptr<Amp2Manager> manager;
    std::unique_ptr<UserPresetListModel> model;

    PresetListSyncer *syncer() const { return device->presetListSyncer; }
};

// Runs the event loop for up to 5 seconds until one end has been counted, and is true just for a
// success. A failure stops the wait early and gives false; a timeout gives false as well.
bool ended(const Outcome &o)
{
    return QTest::qWaitFor([&] { return o.finished + o.failed == 1; }, 5000) && o.finished == 1;
}

QStringList rowNames(const UserPresetListModel &model)
{
    return presetNamesOf(model.rows());
}

// The bytes stored on the device at the slot.
QByteArray storedImage(Device *device, const Index &index)
{
    Outcome o;
    // The lambda captures locals by reference. That works because ended() keeps this function on
    // the stack while the answer comes in.
    RetrievePresetRequest *read = device->presetListSyncer->retrievePreset(index);
    QByteArray image;
    QObject::connect(read, &AbstractRequest::finished, [&]() { image = read->images().value(0); });
    watch(read, o);
    // The marker keeps a failed read apart from a preset whose image is empty.
    return ended(o) ? image : QByteArray("<failed>");
}

// The row command at a place of the row's menu.
Pxl::RowCommand command(const UserPresetListModel &model, int row, int position)
{
    // Position is the place in the list, separators and hidden commands included. The tests pass
    // action ids here too, so an action's id has to equal its place. A position outside the list
    // yields a default command instead of a crash.
    return model.index(row, UserPresetListModel::MenuColumn)
        .data(Pxl::EditorItemsRole)
        .value<Pxl::RowCommands>()
        .value(position);
}

// Chooses a row command as a view hands it back.
void run(UserPresetListModel &model, int row, int id)
{
    // QVERIFY leaves just this helper when it fails; the calling test is marked as failed but goes
    // on. True means that the model took the command, not that a request was started.
    QVERIFY(model.setData(model.index(row, UserPresetListModel::MenuColumn), id, Pxl::RunRowCommandRole));
}

} // namespace

class TestUserPresetListModel : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this slot once before the tests. A slot with the suffix _data supplies the rows
    // for the test of the same name.
    void initTestCase();
    void modelKeepsItsContractThroughEveryChange();
    void rowsShowNamesStatesAndTheirActions();
    void recallRenameStoreAndDeleteReachTheDevice();
    void movingRowsReordersTheDevicesList();
    void aRefusedReorderIsReported();
    void editsWaitForTheDeviceToBeInStep();
    void presetsAreCopiedBetweenDevicesWithTheirBytes_data();
    void presetsAreCopiedBetweenDevicesWithTheirBytes();
    void aFailedReadEndsTheCopyWithOneReport();
    void aLibraryPresetIsStoredUnderAFreeName();
    void dropsAreAcceptedOnlyWhereTheyCanWork();
    void droppedPresetsMoveToTheirNewPlace_data();
    void droppedPresetsMoveToTheirNewPlace();
    void uniqueNamesFitThePresetNameLength_data();
    void uniqueNamesFitThePresetNameLength();

private:
    // Kept out of the slots section, since QtTest would otherwise take it for a test.
    Amp makeAmp(const QStringList &presets);
    // One registry serves the amplifiers of all tests; they hold plain pointers to it.
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestUserPresetListModel::initTestCase()
{
    registerMetaTypes();
    // The path is a Qt resource directory, so the test does not depend on files in the working
    // directory.
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

Amp TestUserPresetListModel::makeAmp(const QStringList &presets)
{
    Amp amp;
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    amp.device = builder.build();
    amp.device->setResponseDelay(1);
    // Presets are stored one at a time, each in the slot of its place in the argument: for "Bass"
    // and "Voice" the slots are 0 and 1. Tests rely on this when they name a preset by its index.
    for (int i = 0; i < presets.size(); ++i) {
        std::unique_ptr<DPreset> preset(m_registry->createPreset(4001));
        preset->setValue(TIAddr{"device", "name"}, presets.at(i));
        Outcome o;
        watch(amp.syncer()->submitPresetAt(preset.get(), Index(quint8(i), true, 0), true), o);
        // QVERIFY cannot be used in a function that returns a value, as it expands to a plain
        // return. A broken setup ends the whole program instead.
        if (!ended(o))
            qFatal("a preset was not stored");
    }
    // The list is read before the model exists, so the model has its rows from the start and tests
    // can check them without waiting. With no presets the loop is skipped, but the empty list is
    // still read.
    Outcome list;
    watch(amp.syncer()->retrievePresetList(), list);
    if (!ended(list))
        qFatal("the preset list was not read");
    amp.manager = std::make_unique<Amp2Manager>(amp.device.get(), m_registry.get());
    amp.model = std::make_unique<UserPresetListModel>(amp.manager.get(), m_registry.get());
    return amp;
}

void TestUserPresetListModel::modelKeepsItsContractThroughEveryChange()
{
    Amp amp = makeAmp({QStringLiteral("Bass"), QStringLiteral("Voice")});
    UserPresetListModel &model = *amp.model;
    // Checks the model's signals and indexes on every change from here on and reports a breach as
    // a test failure. Declared after the amplifier, it is destroyed before the model it watches.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);

    // The new row comes after the stored ones, here as row 2. A second call returns the same row
    // and adds none, so repeated clicks cannot pile up placeholders.
    const QModelIndex newRow = model.beginNewPreset();
    QCOMPARE(newRow, model.index(2, 0));
    QCOMPARE(model.beginNewPreset(), newRow);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(newRow.data().toString(), QStringLiteral("Preset 1"));
    // The placeholder has no value outside its name column.
    QVERIFY(!model.index(2, 1).data().isValid());
    model.revert();
    QCOMPARE(model.rowCount(), 2);
    // Reverting without a placeholder must leave the stored rows alone.
    model.revert();
    QCOMPARE(model.rowCount(), 2);

    // A list without user presets has no rows, only the new-preset row.
    Outcome erase;
    watch(amp.syncer()->erasePreset(Index(0, true, 0), true, 255), erase);
    QVERIFY(ended(erase));
    Outcome erase2;
    // Slots do not close up: after slot 0 is erased, "Voice" is still addressed as slot 1.
    watch(amp.syncer()->erasePreset(Index(1, true, 0), false, 255), erase2);
    QVERIFY(ended(erase2));
    // The end of the erase request does not mean that the rows are up to date, so the count is
    // polled.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 0, 5000);
    model.beginNewPreset();
    QCOMPARE(model.rowCount(), 1);
    model.revert();
    QCOMPARE(model.rowCount(), 0);
}

void TestUserPresetListModel::rowsShowNamesStatesAndTheirActions()
{
    Amp amp = makeAmp({QStringLiteral("Bass"), QStringLiteral("Voice")});
    UserPresetListModel &model = *amp.model;
    QCOMPARE(rowNames(model), (QStringList{QStringLiteral("Bass"), QStringLiteral("Voice")}));
    QCOMPARE(model.rowOf(Index(1, true, 0)), 1);
    // An index that is not listed gives the row count, here 2, and not -1. Callers must compare
    // with the count before they use the result as a row.
    QCOMPARE(model.rowOf(Index(9, true, 0)), 2);
    QCOMPARE(model.index(0, 0).data(Pxl::EditorTypeRole).toString(), QStringLiteral("validated"));
    QCOMPARE(model.index(0, 3).data(Pxl::EditorTypeRole).toString(), QStringLiteral("menu"));
    // 130 is Qt::AlignRight (2) combined with Qt::AlignVCenter (128).
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), 130);
    QCOMPARE(model.index(0, 1).data().toString(), QString());

    // Text and visibility of the actions; this amplifier cannot reorder its
    // presets and has one component.
    QCOMPARE(command(model, 0, 0).text, QStringLiteral("Recall \"Bass\""));
    QCOMPARE(command(model, 1, 6).text, QStringLiteral("Delete \"Voice\""));
    QCOMPARE(command(model, 0, 4).text, QStringLiteral("Rename Preset"));
    QVERIFY(command(model, 0, 1).isSeparator());
    // Visible and enabled are separate. Both move commands are hidden because of the device, while
    // enabled depends on the row: the first cannot go up and the last cannot go down.
    QVERIFY(!command(model, 0, UserPresetListModel::MoveUpAction).visible);
    QVERIFY(!command(model, 0, UserPresetListModel::MoveDownAction).visible);
    QVERIFY(!command(model, 0, UserPresetListModel::MoveUpAction).enabled);
    QVERIFY(command(model, 0, UserPresetListModel::MoveDownAction).enabled);
    QVERIFY(!command(model, 1, UserPresetListModel::MoveDownAction).enabled);
    QVERIFY(command(model, 0, UserPresetListModel::RenameAction).visible);
    QVERIFY(command(model, 0, 5).visible);
    // The context menu offers the same commands as the menu cell.
    QCOMPARE(model.index(0, 0).data(Pxl::RowCommandsRole).value<Pxl::RowCommands>(),
             model.index(0, 3).data(Pxl::EditorItemsRole).value<Pxl::RowCommands>());
    // The seven places, 0 to 6, include the separator at 1 and the hidden move commands.
    QCOMPARE(model.index(0, 3).data(Pxl::EditorItemsRole).value<Pxl::RowCommands>().size(), 7);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(model.canCopyPresets());

    // The rows of dragged cells, one per cell.
    const QModelIndexList cells{model.index(1, 0), model.index(1, 3), model.index(0, 2)};
    // Order and repeats are kept: two cells of row 1 give its index twice. Merging them is left to
    // mimeData().
    QCOMPARE(presetIndexesOf(cells, model),
             (QVector<Index>{Index(1, true, 0), Index(1, true, 0), Index(0, true, 0)}));
}

void TestUserPresetListModel::recallRenameStoreAndDeleteReachTheDevice()
{
    Amp amp = makeAmp({QStringLiteral("Bass"), QStringLiteral("Voice")});
    UserPresetListModel &model = *amp.model;
    QSignalSpy started(&model, &UserPresetListModel::startedSending);
    QSignalSpy done(&model, &UserPresetListModel::finishedSending);
    QSignalSpy failed(&model, &UserPresetListModel::failedSending);

    // Recall: the state column follows the device's active preset.
    run(model, 1, UserPresetListModel::RecallAction);
    // The signal is sent within setData(), so it can be taken without waiting. Taking it out also
    // empties the spy, which lets every later step look at the first entry.
    QCOMPARE(started.takeFirst().at(0).toString(), QStringLiteral("Recalling \"Voice\"..."));
    QCOMPARE(model.progressText(), QStringLiteral("Recalling \"Voice\"..."));
    QVERIFY(done.wait(5000));
    QCOMPARE(model.progressText(), QString());
    // The active state reaches the row separately from the end of the recall and may come later.
    QTRY_COMPARE_WITH_TIMEOUT(model.index(1, 2).data().toString(), QStringLiteral("active"), 5000);
    QCOMPARE(model.index(1, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("Preset is currently active"));
    QCOMPARE(model.index(0, 2).data().toString(), QString());

    // Rename in place; the list is read again.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // True means that the renaming was started; the new name shows up once the list has been read
    // again.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("Deep"), Qt::EditRole));
    QCOMPARE(started.takeFirst().at(0).toString(), QStringLiteral("Renaming Preset..."));
    QVERIFY(done.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(model), (QStringList{QStringLiteral("Deep"), QStringLiteral("Voice")}), 5000);

    // Store the device state as a new preset through the new-preset row.
    const QModelIndex newRow = model.beginNewPreset();
    QVERIFY(model.setData(newRow, QStringLiteral("Fresh"), Qt::EditRole));
    QCOMPARE(started.takeFirst().at(0).toString(), QStringLiteral("Submitting New Preset..."));
    // Dropping the placeholder while the request is under way does not cancel it. The "Fresh" row
    // that appears afterwards comes from the device's list.
    model.revert();
    QVERIFY(done.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(rowNames(model).contains(QStringLiteral("Fresh")), 5000);

    // Delete from every component; the syncer reads its list again.
    const int voice = rowNames(model).indexOf(QStringLiteral("Voice"));
    run(model, voice, UserPresetListModel::DeleteAction);
    QCOMPARE(started.takeFirst().at(0).toString(), QStringLiteral("Deleting \"Voice\"..."));
    QVERIFY(done.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!rowNames(model).contains(QStringLiteral("Voice")), 5000);
    QCOMPARE(failed.count(), 0);

    // Rename asks the window to edit the row.
    QSignalSpy rename(&model, &UserPresetListModel::presetRenameRequested);
    // This action sends nothing to the device. It passes on the preset's index rather than its
    // row, so a receiver has to go through rowOf() to find the row to edit.
    run(model, 0, UserPresetListModel::RenameAction);
    QCOMPARE(rename.count(), 1);
    QCOMPARE(rename.at(0).at(0).value<Index>(), model.rows().at(0).index);
}

void TestUserPresetListModel::movingRowsReordersTheDevicesList()
{
    Amp amp = makeAmp({QStringLiteral("Bass"), QStringLiteral("Voice"), QStringLiteral("Keys")});
    UserPresetListModel &model = *amp.model;
    QSignalSpy started(&model, &UserPresetListModel::startedSending);
    QSignalSpy done(&model, &UserPresetListModel::finishedSending);
    QSignalSpy failed(&model, &UserPresetListModel::failedSending);

    // A command the row does not offer enabled does nothing.
    run(model, 0, UserPresetListModel::MoveUpAction);
    run(model, 2, UserPresetListModel::MoveDownAction);
    QVERIFY(started.isEmpty());

    // The move commands are hidden for this amplifier, yet they run: the model goes by enabled,
    // not by visible. The positions in the message are rows, not slots.
    run(model, 0, UserPresetListModel::MoveDownAction);
    QCOMPARE(started.takeFirst().at(0).toString(), QStringLiteral("Swapping Preset Positions 0 and 1..."));
    QVERIFY(done.wait(5000));
    // The device lists its presets in the new order, and the rows follow;
    // each preset keeps its slot.
    const QStringList swapped{QStringLiteral("Voice"), QStringLiteral("Bass"), QStringLiteral("Keys")};
    QTRY_COMPARE_WITH_TIMEOUT(listedNames(amp.syncer()), swapped, 5000);
    // The rows must have settled before the next move, which is chosen by row. The slots now read
    // 1, 0, 2.
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(model), swapped, 5000);
    QCOMPARE(model.rows().at(0).index, Index(1, true, 0));
    QCOMPARE(model.rows().at(1).index, Index(0, true, 0));

    // Moves "Keys" from row 2 to row 1, so the slots go from 1, 0, 2 to 1, 2, 0.
    run(model, 2, UserPresetListModel::MoveUpAction);
    QCOMPARE(started.takeFirst().at(0).toString(), QStringLiteral("Swapping Preset Positions 2 and 1..."));
    QVERIFY(done.wait(5000));
    const QStringList moved{QStringLiteral("Voice"), QStringLiteral("Keys"), QStringLiteral("Bass")};
    QTRY_COMPARE_WITH_TIMEOUT(listedNames(amp.syncer()), moved, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(model), moved, 5000);
    QCOMPARE(failed.count(), 0);
}

void TestUserPresetListModel::aRefusedReorderIsReported()
{
    Amp amp = makeAmp({QStringLiteral("Bass"), QStringLiteral("Voice")});
    UserPresetListModel &model = *amp.model;
    QSignalSpy started(&model, &UserPresetListModel::startedSending);
    QSignalSpy failed(&model, &UserPresetListModel::failedSending);
    // The amplifier refuses an order that names a preset it no longer holds.
    QVERIFY(eraseBehindTheList(amp.device.get(), Index(1, true, 0)));
    // Confirms that the model still shows the erased preset; otherwise the command would not send
    // an order naming slot 1.
    QCOMPARE(rowNames(model), (QStringList{QStringLiteral("Bass"), QStringLiteral("Voice")}));
    // Must be set up before the warning is logged. QtTest also fails the test if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, "Preset order names no stored preset 1");
    run(model, 0, UserPresetListModel::MoveDownAction);
    QCOMPARE(started.takeFirst().at(0).toString(), QStringLiteral("Swapping Preset Positions 0 and 1..."));
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("<h3>Failed Reordering Presets:</h3><p>Our request was rejected by \"%1\" (error code 1)</p>")
                 .arg(amp.device->displayName()));
    QCOMPARE(model.progressText(), QString());
    // The rows are not swapped ahead of the device's answer, so a refusal leaves them as they
    // were.
    QCOMPARE(rowNames(model), (QStringList{QStringLiteral("Bass"), QStringLiteral("Voice")}));
}

void TestUserPresetListModel::editsWaitForTheDeviceToBeInStep()
{
    Amp amp = makeAmp({QStringLiteral("Bass")});
    UserPresetListModel &model = *amp.model;
    QSignalSpy started(&model, &UserPresetListModel::startedSending);
    QSignalSpy failed(&model, &UserPresetListModel::failedSending);

    amp.manager->setCategorySyncState(AbstractSyncManager::PresetList, AbstractSyncManager::Syncing);
    // While the list is being synced an edit is turned down at once: setData() gives false and no
    // sending is announced.
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("Deep"), Qt::EditRole));
    QCOMPARE(started.count(), 0);

    // The device state is read again first; when that fails, nothing is stored.
    amp.manager->setCategorySyncState(AbstractSyncManager::PresetList, AbstractSyncManager::InSync);
    amp.manager->setCategorySyncState(AbstractSyncManager::Preset, AbstractSyncManager::OutOfSync);
    // Here setData() gives true although the store fails, since the edit was accepted and the sync
    // came first. The failure is already reported when the call returns, so no wait is needed.
    QVERIFY(model.setData(model.beginNewPreset(), QStringLiteral("Fresh"), Qt::EditRole));
    QCOMPARE(amp.manager->steps, QList<int>{AbstractSyncManager::Preset});
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("<h3>Failed Syncing Device State:</h3><p>Unexpected Error</p>"));
    // An edit has to come with the edit role; the display role is refused.
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("Deep"), Qt::DisplayRole));
}

void TestUserPresetListModel::presetsAreCopiedBetweenDevicesWithTheirBytes_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("drag and drop") << 0;
    // Qt uses row -1 for a drop that has no place between rows. Both cases expect the same result,
    // as the row does not decide where copied presets go.
    QTest::newRow("copy and paste") << -1;
}

void TestUserPresetListModel::presetsAreCopiedBetweenDevicesWithTheirBytes()
{
    QFETCH(int, row);
    Amp source = makeAmp({QStringLiteral("Bass"), QStringLiteral("Voice")});
    Amp target = makeAmp({QStringLiteral("Bass")});
    // Read before the copy, as the reference for the byte comparison at the end.
    const QByteArray voiceImage = storedImage(source.device.get(), Index(1, true, 0));

    // Every cell of both rows is selected: each row is copied once.
    QModelIndexList cells;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c)
            cells << source.model->index(r, c);
    }
    // The caller owns the object that mimeData() returns. It names the presets by their index on
    // the source device, so eight selected cells must shrink to two indexes.
    std::unique_ptr<QMimeData> data(source.model->mimeData(cells));
    const auto *presets = qobject_cast<UserPresetMimeData *>(data.get());
    QVERIFY(presets);
    QCOMPARE(presets->devicePresetIndexes(), (QList<Index>{Index(0, true, 0), Index(1, true, 0)}));

    QSignalSpy done(target.model.get(), &UserPresetListModel::finishedSending);
    QSignalSpy failed(target.model.get(), &UserPresetListModel::failedSending);
    QVERIFY(target.model->canDropMimeData(data.get(), Qt::CopyAction, row, -1, QModelIndex()));
    // True means that the copy has begun. Source and target must both stay alive until it ends,
    // because the images are read from one and stored on the other through the event loop.
    QVERIFY(target.model->dropMimeData(data.get(), Qt::CopyAction, row, -1, QModelIndex()));
    QCOMPARE(target.model->progressText(), QStringLiteral("Copying Presets..."));
    QVERIFY(done.wait(10000));
    // The whole copy is reported once, not once for each preset.
    QCOMPARE(done.count(), 1);
    QCOMPARE(failed.count(), 0);

    // The name already taken is made unique in the image itself.
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(*target.model).size(), 3, 5000);
    // "Bass" is taken on the target and becomes "Bass 1", while "Voice" is free and keeps its
    // name. That is why the next check compares the bytes of "Voice".
    QCOMPARE(rowNames(*target.model),
             (QStringList{QStringLiteral("Bass"), QStringLiteral("Bass 1"), QStringLiteral("Voice")}));
    const Index copiedVoice = target.model->rows().at(2).index;
    QCOMPARE(storedImage(target.device.get(), copiedVoice), voiceImage);
    // The source is unchanged.
    QCOMPARE(rowNames(*source.model), (QStringList{QStringLiteral("Bass"), QStringLiteral("Voice")}));
}

void TestUserPresetListModel::aFailedReadEndsTheCopyWithOneReport()
{
    Amp source = makeAmp({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Amp target = makeAmp({});
    std::unique_ptr<QMimeData> data(source.model->mimeData(
        {source.model->index(0, 0), source.model->index(1, 0), source.model->index(2, 0)}));
    // The source answers nothing more: the first read times out, the other
    // two are cancelled and stay silent.
    qobject_cast<MockDevice *>(source.device.get())->setOnline(false);
    QSignalSpy done(target.model.get(), &UserPresetListModel::finishedSending);
    QSignalSpy failed(target.model.get(), &UserPresetListModel::failedSending);
    // The drop is accepted even though the source is offline; the failure turns up later, when the
    // read times out.
    QVERIFY(target.model->dropMimeData(data.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("<h3>Failed Copying Presets (reading):</h3><p>Our request to \"%1\" timed out</p>")
                 .arg(source.device->displayName()));
    QCOMPARE(target.model->progressText(), QString());
    // A full round trip to the target gives late reports time to arrive before the counts are
    // checked. The list it reads also shows that nothing was stored.
    Outcome list;
    watch(target.syncer()->retrievePresetList(), list);
    QVERIFY(ended(list));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(done.count(), 0);
    QCOMPARE(target.model->rowCount(), 0);
}

void TestUserPresetListModel::aLibraryPresetIsStoredUnderAFreeName()
{
    Amp amp = makeAmp({QStringLiteral("Bass")});
    std::unique_ptr<DPreset> preset(m_registry->createPreset(4001));
    preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Bass"));
    QSignalSpy done(amp.model.get(), &UserPresetListModel::finishedSending);
    // Takes the preset by reference and stores it under the first free name, which for a taken
    // "Bass" is "Bass 1".
    QVERIFY(amp.model->submitLocalPreset(*preset));
    QVERIFY(done.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(*amp.model), (QStringList{QStringLiteral("Bass"), QStringLiteral("Bass 1")}),
                              5000);
    // The caller's preset keeps its name.
    QCOMPARE(preset->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Bass"));
}

void TestUserPresetListModel::dropsAreAcceptedOnlyWhereTheyCanWork()
{
    Amp source = makeAmp({QStringLiteral("Bass")});
    Amp target = makeAmp({});
    std::unique_ptr<QMimeData> data(source.model->mimeData({source.model->index(0, 0)}));
    QVERIFY(target.model->canDropMimeData(data.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    // Presets of another device can be copied but not moved, since a move would have to take them
    // off the source.
    QVERIFY(!target.model->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    // Its own presets: copies are refused, and this amplifier cannot reorder.
    QVERIFY(!source.model->canDropMimeData(data.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    QVERIFY(!source.model->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    // The drop itself checks again and does not rely on an earlier canDropMimeData(), which a
    // caller may have skipped.
    QVERIFY(!source.model->dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    // Plain data is no preset.
    QMimeData plain;
    plain.setText(QStringLiteral("Bass"));
    QVERIFY(!target.model->canDropMimeData(&plain, Qt::CopyAction, 0, 0, QModelIndex()));
    QVERIFY(!target.model->dropMimeData(&plain, Qt::CopyAction, 0, 0, QModelIndex()));
}

void TestUserPresetListModel::droppedPresetsMoveToTheirNewPlace_data()
{
    QTest::addColumn<QList<int>>("dropped");
    // The row counts in the list as it was before the move. Dropping A (0) at row 3 means in front
    // of D; once A is taken out it ends up at place 2, giving 1, 2, 0, 3.
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("order");
    // Index bytes of A, B, C, D are 0, 1, 2, 3.
    QTest::newRow("first to row 3") << QList<int>{0} << 3 << QList<int>{1, 2, 0, 3};
    // Several dropped presets stay together and keep their order.
    QTest::newRow("last two to the top") << QList<int>{2, 3} << 0 << QList<int>{2, 3, 0, 1};
    // Row 9 is beyond the four entries and counts as the end.
    QTest::newRow("past the end") << QList<int>{1} << 9 << QList<int>{0, 2, 3, 1};
    // A preset that is no longer in the list is ignored and not inserted, so the order stays as it
    // is.
    QTest::newRow("gone meanwhile") << QList<int>{7} << 0 << QList<int>{0, 1, 2, 3};
}

void TestUserPresetListModel::droppedPresetsMoveToTheirNewPlace()
{
    QFETCH(QList<int>, dropped);
    QFETCH(int, row);
    QFETCH(QList<int>, order);
    // A static function on plain lists, so no amplifier is needed.
    QCOMPARE(UserPresetListModel::movedOrder({0, 1, 2, 3}, dropped, row), order);
}

void TestUserPresetListModel::uniqueNamesFitThePresetNameLength_data()
{
    const QString long22(22, QLatin1Char('x'));
    const QString base20(20, QLatin1Char('x'));
    QStringList nine;
    // Takes "Bass 1" to "Bass 9", which forces the counter to two digits.
    for (int i = 1; i < 10; ++i)
        nine << QStringLiteral("Bass %1").arg(i);
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("unique");
    QTest::newRow("next free") << "Bass" << QStringList{"Bass", "Bass 1"} << "Bass 2";
    // The limit is 22 characters and the suffix takes two of them, so the name is cut to 20 before
    // " 1" is added.
    QTest::newRow("cut to 20") << long22 << QStringList{long22} << base20 + " 1";
    // The suffix stays two characters wide: a blank and a digit up to 9, then two digits without a
    // blank. "Bass" itself is not in the list and still gets a counter, so whether one is needed
    // has to be decided before the call.
    QTest::newRow("counter 10") << "Bass" << nine << "Bass10";
    // "bass 1" does not block "Bass 1", since names are compared with regard to case.
    QTest::newRow("case counts") << "Bass" << QStringList{"bass 1"} << "Bass 1";
}

void TestUserPresetListModel::uniqueNamesFitThePresetNameLength()
{
    QFETCH(QString, name);
    QFETCH(QStringList, names);
    QFETCH(QString, unique);
    QCOMPARE(UserPresetListModel::makeUniqueName(name, names, 22), unique);
}

// The test class is declared in this source file, so its moc output has to be included here, after
// the class.
HALCYRA_TEST_MAIN(TestUserPresetListModel)
#include "tst_userpresetlistmodel.moc"
