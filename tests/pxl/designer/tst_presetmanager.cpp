/*
 * Exercises PresetManager, which edits a working copy of one preset row and writes it back to the
 * project database. Most tests use a DesignerRig whose FIR source they steer: with complete set to
 * false a write has to wait, and finish() delivers the FIRs and releases it. They then compare
 * three views, namely the working preset, the stored row and the signals or callbacks, to pin down
 * when a write happens and what is told to whom. Further tests cover import from another project,
 * loading, saving and clearing, device types, and the demo project with the real simulation.
 */
#include <QtTest>
#include <QFile>
#include <QSqlQuery>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include <cmath>

#include "support/logcapture.h"
#include "support/outsidepresetfaults.h"
#include "support/projectfiles.h"
#include "support/scenariofiles.h"
#include "support/testmain.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/rules/amplifierchecks.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/curves/signalflowsim.h"
#include "support/designerrig.h"
#include "support/pythonoracle.h"

using Pxa::TIAddr;

namespace {

// The tests use the name as their ordinary edit: changing it makes the working preset dirty but
// does not write the row, unlike the items in identityEditsWriteAtOnce().
const TIAddr kNameAddr{"device", "name"};

// Reads the row through a fresh copy, so it shows what the database holds and not the unsaved
// edits of the working preset.
QVariant presetManagerStored(const DesignerRig &rig, int row, const TIAddr &address)
{
    return rig.manager->presetCopyAt(row, false)->value(address);
}

// The rig with a second preset row "Second" and row 0 as the working preset.
void presetManagerTwoRows(DesignerRig &rig)
{
    Pxl::PresetListSqlModel *list = rig.database->presetModel();
    list->appendEmptyRow();
    // The row is called "Second" in the list, but its content is that of the working preset. A
    // failed check in this helper marks the test as failed and returns from the helper alone.
    QVERIFY(list->addPreset(QStringLiteral("Second"), *rig.manager->workingPreset()));
    QCOMPARE(rig.manager->presetCount(), 2);
    // A new rig has no working row, so row 0 is chosen here. Tests start from a clean preset at a
    // known address, otherwise their signal counts would include this setup.
    rig.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 0));
    QCOMPARE(rig.manager->workingPresetAddr(), Zor::DesignerPresetAddr(nullptr, 0));
    QVERIFY(!rig.manager->isWorkingPresetDirty());
}

} // namespace

class TestPresetManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void newProjectHasOneUnnamedPreset();
    void fixturePresetIsWhatNewProjectsStore();
    void demoProjectDrawsItsTwoWays();
    void outputsFollowTheirChannelKinds_data();
    void outputsFollowTheirChannelKinds();
    void sameRowDoesNothing();
    void scheduledWriteWaitsForFirs();
    void queuedActionsRunAfterOneWrite();
    void cleanGateRunsAtOnce();
    void identityEditsWriteAtOnce();
    void removingRows();
    void removingWorkingRowDropsWaitingWrite();
    void firsOfInputTypes_data();
    void firsOfInputTypes();
    void failingWriteKeepsEdits();
    void exportsOfWorkingPreset();
    void projectWithoutPresetsGetsOne();
    void importPresetsWithMeasurements();
    void importLeavesOutRefusedValues_data();
    void importLeavesOutRefusedValues();
    void projectOperations();
    void clearingDropsWaitingWrite();
    void switchingToAnotherPresetType();
};

void TestPresetManager::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariants, and the tests read types such as
    // DesignerPresetAddr back out of them, so Qt has to know these types first.
    Pxl::registerMetaTypes();
}

void TestPresetManager::newProjectHasOneUnnamedPreset()
{
    DesignerRig rig;
    QCOMPARE(rig.manager->presetCount(), 1);
    QCOMPARE(rig.database->presetModel()->presetName(0), QStringLiteral("<Unnamed Preset>"));
    QCOMPARE(rig.manager->workingPresetAddr(), Zor::noDesignerPresetAddr());
    QVERIFY(!rig.manager->isWorkingPresetDirty());
    // "No address" is a null object with row -1. QDebug puts a space after what it prints, which
    // is why the text is trimmed before the comparison.
    QString text;
    QDebug(&text) << rig.manager->workingPresetAddr();
    QCOMPARE(text.trimmed(), QStringLiteral("QPair(QObject(0x0),-1)"));
}

// The preset that the project fixtures hold (tests/support/projectfiles) is
// the one a new project of their device type stores, so that opening a
// fixture repairs nothing. It is this test's output: run with
// HALCYRA_WRITE_PROJECT_PRESET=1 it writes the file anew (then checks it).
void TestPresetManager::fixturePresetIsWhatNewProjectsStore()
{
    DesignerRig rig;
    QCOMPARE(rig.manager->deviceTypeId(), ProjectFiles::presetDeviceType());
    const QByteArray stored = rig.database->presetModel()->xmlAt(0);
    QVERIFY(stored.startsWith("<?xml"));
    // What a new project stores passes the checks of an opened project.
    const std::unique_ptr<Pxa::DPreset> preset = rig.manager->presetCopyAt(0, false);
    QCOMPARE(Pxl::amplifierErrors(*preset).size(), 0);
    QFile file(ProjectFiles::presetPath());
    if (qEnvironmentVariableIntValue("HALCYRA_WRITE_PROJECT_PRESET") == 1) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // write() returns the number of bytes taken, or -1, so a short write fails here and not
        // later as a puzzling difference.
        QCOMPARE(file.write(stored), qint64(stored.size()));
        file.close();
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // The comparison is byte for byte, so a change in the layout of the XML fails as well as a
    // change of a value.
    QCOMPARE(file.readAll(), stored);
}

void TestPresetManager::sameRowDoesNothing()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("edited"));
    QVERIFY(rig.manager->isWorkingPresetDirty());
    // With incomplete FIRs a write started by mistake would stay pending, and isWritePending()
    // below would show it.
    rig.firs->complete = false;
    QSignalSpy saving(rig.manager.get(), &PresetManager::savingPreset);
    QSignalSpy finished(rig.manager.get(), &PresetManager::finishedSavingPreset);
    QSignalSpy changed(rig.manager.get(), &PresetManager::workingPresetAddrChanged);
    rig.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 0));
    QCOMPARE(saving.count(), 0);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(changed.count(), 0);
    // Choosing the row that is already the working one neither saves nor reloads it, so the edit
    // is still there and still unsaved.
    QVERIFY(rig.manager->isWorkingPresetDirty());
    QVERIFY(!rig.manager->isWritePending());
}

void TestPresetManager::scheduledWriteWaitsForFirs()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    // The two outputs get different lengths and values, so taps stored at the wrong output or in
    // the wrong order show up below.
    rig.firs->setFir(0, arma::fvec{1.0f, 0.5f, 0.25f});
    rig.firs->setFir(1, arma::fvec{-1.0f, 2.0f});
    rig.firs->complete = false;
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("edited"));

    QSignalSpy saving(rig.manager.get(), &PresetManager::savingPreset);
    QSignalSpy finished(rig.manager.get(), &PresetManager::finishedSavingPreset);
    QSignalSpy changed(rig.manager.get(), &PresetManager::workingPresetAddrChanged);
    {
        LogCapture log;
        rig.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 1));
        // The log names the preset as it is stored. The edited name is not in the database yet,
        // and the same holds for the signal's argument below.
        QVERIFY2(log.lines().contains(QStringLiteral("info: Scheduling preset <Unnamed Preset> write to db.")),
                 qPrintable(log.lines().join('\n')));
    }
    QCOMPARE(saving.count(), 1);
    QCOMPARE(saving.at(0).at(0).toString(), QStringLiteral("<Unnamed Preset>"));
    QVERIFY(rig.manager->isWritePending());
    // The address stays on row 0 while the write waits. If it moved at once, the late taps and
    // edits would have lost the row they belong to.
    QCOMPARE(rig.manager->workingPresetAddr(), Zor::DesignerPresetAddr(nullptr, 0));
    QCOMPARE(changed.count(), 0);
    QVERIFY(presetManagerStored(rig, 0, kNameAddr) != QVariant(QStringLiteral("edited")));

    // Completion sets off the whole chain: taps and edits go into row 0, the write is reported as
    // finished, and then the switch to row 1 takes place.
    rig.firs->finish();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<Zor::DesignerPresetAddr>(), Zor::DesignerPresetAddr(nullptr, 1));
    QCOMPARE(presetManagerStored(rig, 0, kNameAddr), QVariant(QStringLiteral("edited")));
    // The computed taps went into row 0, last tap first, and mark the output's FIR as stored.
    const std::unique_ptr<Pxa::DPreset> stored = rig.manager->presetCopyAt(0, false);
    QCOMPARE(Pxa::floatVectorOf(stored->value(TIAddr{"device", "output", 0, "fir"})),
             FloatVector({0.25f, 0.5f, 1.0f}));
    QCOMPARE(stored->value(TIAddr{"device", "output", 0, "crossover-fir", "algorithm-id"}).toInt(), 3);
    QCOMPARE(Pxa::floatVectorOf(stored->value(TIAddr{"device", "output", 1, "fir"})),
             FloatVector({2.0f, -1.0f}));
    // Row 1 is loaded and clean.
    QVERIFY(!rig.manager->isWorkingPresetDirty());
    QVERIFY(!rig.manager->isWritePending());
    // Row 1 was copied before any taps existed, and its id is still 0, so the taps did not spill
    // into the preset that was loaded after the write.
    QCOMPARE(rig.manager->workingPreset()->value(TIAddr{"device", "output", 0, "crossover-fir", "algorithm-id"}).toInt(),
             0);
    // A completion without a waiting write writes nothing.
    rig.firs->finish();
    QCOMPARE(finished.count(), 1);
}

// Two actions are handed over while one write waits. They must share that write, run after it, and
// run in the order in which they came.
void TestPresetManager::queuedActionsRunAfterOneWrite()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    rig.firs->complete = false;
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("edited"));
    QSignalSpy saving(rig.manager.get(), &PresetManager::savingPreset);
    QSignalSpy finished(rig.manager.get(), &PresetManager::finishedSavingPreset);
    QStringList order;
    rig.manager->saveWorkingPresetThen([&] {
        // Reading the stored row inside the action proves that the write came first:
        // "first:edited" could not appear if the action ran before it.
        order << QStringLiteral("first:%1").arg(presetManagerStored(rig, 0, kNameAddr).toString());
    });
    rig.manager->saveWorkingPresetThen([&] { order << QStringLiteral("second"); });
    // One savingPreset for two calls: the second call joins the waiting write and does not start
    // its own.
    QCOMPARE(saving.count(), 1);
    QVERIFY(order.isEmpty());
    rig.firs->finish();
    QCOMPARE(order, QStringList({"first:edited", "second"}));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!rig.manager->isWorkingPresetDirty());
}

void TestPresetManager::cleanGateRunsAtOnce()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    rig.firs->complete = false;
    QSignalSpy finished(rig.manager.get(), &PresetManager::finishedSavingPreset);
    QSignalSpy saving(rig.manager.get(), &PresetManager::savingPreset);
    int runs = 0;
    // A clean preset has nothing to write, so the action runs inside the call even though the FIRs
    // are incomplete, and neither signal is sent.
    rig.manager->saveWorkingPresetThen([&] { ++runs; });
    QCOMPARE(runs, 1);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(saving.count(), 0);

    // Dirty with complete FIRs: written at once, then the action.
    rig.firs->complete = true;
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("now"));
    rig.manager->saveWorkingPresetThen([&] {
        ++runs;
        QCOMPARE(presetManagerStored(rig, 0, kNameAddr), QVariant(QStringLiteral("now")));
    });
    QCOMPARE(runs, 2);
    QCOMPARE(finished.count(), 1);
    // finishedSavingPreset came for this write but savingPreset did not: the latter announces a
    // write that has to wait, and this one went through at once.
    QCOMPARE(saving.count(), 0);
}

void TestPresetManager::identityEditsWriteAtOnce()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    QSignalSpy smudged(rig.manager.get(), &PresetManager::projectSmudged);
    QSignalSpy state(rig.manager.get(), &PresetManager::projectStateChanged);

    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("renamed"));
    // The first edit smudges the project. Later edits do not repeat the signal while the preset is
    // dirty, as the count after the next write shows.
    QCOMPARE(smudged.count(), 1);
    QVERIFY(rig.manager->isWorkingPresetDirty());
    QVERIFY(presetManagerStored(rig, 0, kNameAddr) != QVariant(QStringLiteral("renamed")));

    // The identity items of a preset: a change of any of them writes the row at
    // once, with every edit made before it.
    emit rig.manager->workingPreset()->valueChanged(TIAddr{"device", "speaker-meta", "preset-id"});
    // The signal was emitted by hand with no change of value, so the address alone decides that
    // the row is written. The write takes the earlier rename with it.
    QCOMPARE(smudged.count(), 1); // already dirty
    QVERIFY(state.count() >= 1);
    QCOMPARE(presetManagerStored(rig, 0, kNameAddr), QVariant(QStringLiteral("renamed")));
    // The second round uses another identity item, so the immediate write is shown for two
    // addresses and not tied to preset-id alone.
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("again"));
    emit rig.manager->workingPreset()->valueChanged(TIAddr{"device", "speaker-meta", "product-line-id"});
    QCOMPARE(presetManagerStored(rig, 0, kNameAddr), QVariant(QStringLiteral("again")));
}

void TestPresetManager::removingRows()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    rig.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 1));
    QSignalSpy changed(rig.manager.get(), &PresetManager::workingPresetAddrChanged);
    // The row above the working one goes, so the same preset now sits at row 0. The address has to
    // follow, or later writes would go to a row that is not its own.
    rig.manager->removePreset(0);
    QCOMPARE(rig.manager->presetCount(), 1);
    QCOMPARE(rig.manager->workingPresetAddr(), Zor::DesignerPresetAddr(nullptr, 0));
    QCOMPARE(rig.manager->workingPresetName(), QStringLiteral("Second"));
    rig.manager->removePreset(0);
    QCOMPARE(rig.manager->workingPresetAddr(), Zor::noDesignerPresetAddr());
    // Neither the shift from row 1 to row 0 nor the loss of the working row sends
    // workingPresetAddrChanged, so a listener cannot learn of a removal from this signal.
    QCOMPARE(changed.count(), 0);
}

// A write waits for a row that is then removed. The queued action must still run once, but the
// edits must not end up in another row.
void TestPresetManager::removingWorkingRowDropsWaitingWrite()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    rig.firs->complete = false;
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("lost row"));
    QSignalSpy finished(rig.manager.get(), &PresetManager::finishedSavingPreset);
    int runs = 0;
    rig.manager->saveWorkingPresetThen([&] { ++runs; });
    QVERIFY(rig.manager->isWritePending());
    rig.manager->removePreset(0);
    rig.firs->finish();
    QCOMPARE(runs, 1);
    // Removal plus completion give one finishedSavingPreset in total, so whoever waits for the end
    // of the save is released, and released once.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig.manager->presetCount(), 1);
    QCOMPARE(rig.database->presetModel()->presetName(0), QStringLiteral("Second"));
    // "Second" has moved up to row 0, the very row the waiting write was meant for. A write that
    // kept the old row number would have overwritten it here.
    QVERIFY(presetManagerStored(rig, 0, kNameAddr) != QVariant(QStringLiteral("lost row")));
}

void TestPresetManager::firsOfInputTypes_data()
{
    QTest::addColumn<int>("inputType");
    QTest::addColumn<bool>("stored");
    // 16 is the exception, and its neighbours 15 and 17 are tested to show that the rule is for
    // this one value and not for a range.
    QTest::newRow("0") << 0 << true;
    QTest::newRow("15") << 15 << true;
    QTest::newRow("16 keeps its FIR") << 16 << false;
    QTest::newRow("17") << 17 << true;
}

void TestPresetManager::firsOfInputTypes()
{
    QFETCH(int, inputType);
    QFETCH(bool, stored);
    DesignerRig rig;
    presetManagerTwoRows(rig);
    Pxa::DPreset *working = rig.manager->workingPreset();
    const TIAddr type0{"device", "output", 0, "inputtype"};
    const TIAddr type1{"device", "output", 1, "inputtype"};
    QVERIFY(working->exists(type0));
    // The check also passes when setValue() returns false and the item already holds the value, as
    // can happen in the row with input type 0.
    QVERIFY(working->setValue(type0, inputType) || working->value(type0).toInt() == inputType);
    QVERIFY(working->setValue(type1, 0) || working->value(type1).toInt() == 0);
    rig.firs->setFir(0, arma::fvec{0.5f, 0.25f});
    rig.firs->setFir(1, arma::fvec{3.0f, 1.0f});
    // The rename makes sure that the preset is dirty. With input types that were already set there
    // might be no change, and a clean preset would not be written.
    working->setValue(kNameAddr, QStringLiteral("fir"));
    int runs = 0;
    rig.manager->saveWorkingPresetThen([&] { ++runs; });
    QCOMPARE(runs, 1);
    const std::unique_ptr<Pxa::DPreset> row0 = rig.manager->presetCopyAt(0, false);
    const TIAddr algorithm0{"device", "output", 0, "crossover-fir", "algorithm-id"};
    // For input type 16 both the id and the tap list keep their old state, 0 and empty, although
    // the FIR source offers two taps for output 0.
    QCOMPARE(row0->value(algorithm0).toInt(), stored ? 3 : 0);
    QCOMPARE(Pxa::floatVectorOf(row0->value(TIAddr{"device", "output", 0, "fir"})).size(), stored ? 2 : 0);
    // The other output is stored whatever output 0 holds.
    QCOMPARE(Pxa::floatVectorOf(row0->value(TIAddr{"device", "output", 1, "fir"})), FloatVector({1.0f, 3.0f}));
}

void TestPresetManager::failingWriteKeepsEdits()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    rig.firs->complete = false;
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("kept"));
    QSignalSpy failed(rig.manager.get(), &PresetManager::workingPresetWriteFailed);
    QSignalSpy finished(rig.manager.get(), &PresetManager::finishedSavingPreset);
    QStringList calls;
    // Saving the project goes through the same gate as the other actions: it queues behind the
    // waiting write, and no file may be made before that write succeeds.
    rig.manager->saveProjectAs(rig.folder.filePath(QStringLiteral("copy.zorp")), [&] { calls << "saved"; },
                               [&] { calls << "save failed"; });
    rig.manager->saveWorkingPresetThen([&] { calls << "action"; }, [&] { calls << "action failed"; });
    QVERIFY(rig.manager->isWritePending());

    // The trigger makes SQLite abort each UPDATE of the presets table. The failure thus comes from
    // the database itself, after the write was queued and before the FIRs arrive.
    QSqlQuery query(rig.database->database());
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON presets BEGIN "
                                      "SELECT RAISE(ABORT, 'refused by test'); END")));
    {
        LogCapture log;
        rig.firs->finish();
        QVERIFY2(log.lines().filter(QStringLiteral("critical: Writing to database failed:")).size() == 1,
                 qPrintable(log.lines().join('\n')));
        // A failed write is logged as critical, but the program must go on, because the edits now
        // exist in the working preset alone.
        QVERIFY(log.lines().filter(QStringLiteral("Stopping application")).isEmpty());
    }
    // With the write refused, the failure callbacks run in place of the actions, in the order in
    // which the calls were made.
    QCOMPARE(calls, QStringList({"save failed", "action failed"}));
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("refused by test")));
    // finishedSavingPreset comes after a failed write too. It says that the save has ended, not
    // that it worked; workingPresetWriteFailed carries the difference.
    QCOMPARE(finished.count(), 1);
    QVERIFY(rig.manager->isWorkingPresetDirty());
    QVERIFY(!rig.manager->isWritePending());
    QCOMPARE(rig.manager->workingPreset()->value(kNameAddr), QVariant(QStringLiteral("kept")));
    QVERIFY(!QFile::exists(rig.folder.filePath(QStringLiteral("copy.zorp"))));

    // Once the database takes writes again, the next gate writes the edits.
    QVERIFY(query.exec(QStringLiteral("DROP TRIGGER refuse")));
    // finish() left the FIRs complete, so this gate writes within the call. The edits were kept
    // through the failure and need not be made again.
    rig.manager->saveWorkingPresetThen([&] { calls << "later"; });
    QCOMPARE(calls.last(), QStringLiteral("later"));
    QCOMPARE(presetManagerStored(rig, 0, kNameAddr), QVariant(QStringLiteral("kept")));
}

void TestPresetManager::exportsOfWorkingPreset()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    const QString binary = rig.folder.filePath(QStringLiteral("preset.bin"));
    QVERIFY(rig.manager->exportPresetBinary(binary));
    QVERIFY(QFileInfo(binary).size() > 0);
    // The binary export leaves a second file beside the first, with ".c" added to the full name.
    QVERIFY(QFileInfo(binary + QStringLiteral(".c")).size() > 0);
    const QString xml = rig.folder.filePath(QStringLiteral("preset.xml"));
    QVERIFY(rig.manager->exportPresetXml(xml));
    QFile xmlFile(xml);
    QVERIFY(xmlFile.open(QIODevice::ReadOnly));
    // The name begins with "<", so this also checks that the XML export escapes text.
    QVERIFY(xmlFile.readAll().contains("&lt;Unnamed Preset&gt;"));

    // Targets that cannot be written are reported, never taken for success.
    const QString missing = rig.folder.filePath(QStringLiteral("no/such/folder/preset"));
    // The folders do not exist and are not created by the export, so both calls have to return
    // false.
    QVERIFY(!rig.manager->exportPresetBinary(missing));
    QVERIFY(!rig.manager->exportPresetXml(missing + QStringLiteral(".xml")));
}

void TestPresetManager::projectWithoutPresetsGetsOne()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    // An empty project file: the working project without its preset rows.
    const QString empty = rig.folder.filePath(QStringLiteral("empty.zorp"));
    QVERIFY(rig.database->saveTo(empty));
    {
        // The inner block matters: db and query have to be destroyed before removeDatabase() is
        // called, or Qt warns that the connection is still in use. The same pattern returns
        // wherever a test edits a project file by hand.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("emptier"));
        db.setDatabaseName(empty);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("DELETE FROM presets")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("emptier"));

    QSignalSpy loaded(rig.manager.get(), &PresetManager::projectLoaded);
    QSignalSpy smudged(rig.manager.get(), &PresetManager::projectSmudged);
    // The working row is 1 before the load, a row the new project does not have. After the load
    // the address has to be row 0 and not this old one.
    rig.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 1));
    QVERIFY(rig.manager->loadProject(empty));
    QCOMPARE(rig.manager->presetCount(), 0);
    // Loading takes two steps. loadProject() brings in the file as it is, here with no rows, and
    // finishProjectLoad() then adds the unnamed preset that a project needs.
    rig.manager->finishProjectLoad();
    QCOMPARE(rig.manager->presetCount(), 1);
    QCOMPARE(rig.database->presetModel()->presetName(0), QStringLiteral("<Unnamed Preset>"));
    QCOMPARE(rig.manager->workingPresetAddr(), Zor::DesignerPresetAddr(nullptr, 0));
    QCOMPARE(loaded.count(), 1);
    // The added preset makes the project differ from its file, hence the smudge. The working
    // preset itself equals its row, so it is clean.
    QVERIFY(smudged.count() >= 1);
    QVERIFY(!rig.manager->isWorkingPresetDirty());
}

void TestPresetManager::importPresetsWithMeasurements()
{
    DesignerRig rig;
    // The source: a fixture project whose first preset uses its measurement 3
    // on output 0 and a measurement it does not hold on output 1, and a row
    // whose XML does not parse.
    const QString sourcePath = rig.folder.filePath(QStringLiteral("source.zorp"));
    QVERIFY(ProjectFiles::makeProjectFile(sourcePath, 8));
    {
        std::unique_ptr<Pxl::DbManager> reader = Pxl::DbManager::openReadOnly(rig.registry.get(), sourcePath);
        // State 0 is required before the row is used as a source, so a file that did not open
        // properly stops the test here.
        QCOMPARE(reader->fileState(), 0);
        std::unique_ptr<Pxa::DPreset> preset = reader->presetModel()->presetCopyAt(0, false);
        preset->setValue(TIAddr{"device", "output", 0, "measurement-id"}, 3);
        preset->setValue(TIAddr{"device", "output", 1, "measurement-id"}, 999);
        // Reading the 999 back shows that the preset accepts an id of a measurement that does not
        // exist. Without this the check for 0 after the import could pass for the wrong reason.
        QCOMPARE(preset->value(TIAddr{"device", "output", 1, "measurement-id"}).toInt(), 999);
        // The id is fetched while the reader is open. The reader is then closed before a second
        // connection writes to the same file.
        const int firstId = reader->presetModel()->idAt(0);
        reader.reset();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("importsource"));
            db.setDatabaseName(sourcePath);
            QVERIFY(db.open());
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE presets SET xml = ? WHERE id = ?"));
            query.addBindValue(Pxl::encodeStoredPresetXml(*preset));
            query.addBindValue(firstId);
            QVERIFY(query.exec());
            // Position 99 puts the broken row at the end of the list, where the test looks for it
            // by rowCount() - 1.
            QVERIFY(query.exec(
                QStringLiteral("INSERT INTO presets (name, xml, pos) VALUES ('Broken', 'no xml here', 99)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("importsource"));
    }
    // The file is opened again because the list has to be read after the changes above.
    std::unique_ptr<Pxl::DbManager> source = Pxl::DbManager::openReadOnly(rig.registry.get(), sourcePath);
    Pxl::PresetListSqlModel *sourceList = source->presetModel();
    const int broken = sourceList->idAt(sourceList->rowCount() - 1);
    QCOMPARE(sourceList->presetName(sourceList->rowCount() - 1), QStringLiteral("Broken"));
    const QString firstName = sourceList->presetName(0);

    const int before = rig.manager->presetCount();
    const int measurementsBefore = rig.database->measurementModel()->rowCount();
    QSignalSpy finished(rig.manager.get(), &PresetManager::finishedImportingPresets);
    // The presets are passed as database ids, not as rows. The broken one is named in the result
    // and does not keep the good one from coming in.
    const QStringList skipped = rig.manager->importPresets(source.get(), {sourceList->idAt(0), broken});
    QCOMPARE(skipped, QStringList{QStringLiteral("Broken")});
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig.manager->presetCount(), before + 1);
    QCOMPARE(rig.database->presetModel()->presetName(before), firstName);
    // One measurement is added, the one that output 0 uses. The source's other measurements stay
    // behind, and the unknown 999 adds nothing.
    QCOMPARE(rig.database->measurementModel()->rowCount(), measurementsBefore + 1);
    const std::unique_ptr<Pxa::DPreset> imported = rig.manager->presetCopyAt(before, false);
    // The measurement gets an id of its own in this project, so the imported preset has to point
    // to that id and not to the source's 3. The name shows that it is the right one.
    const int newId = imported->value(TIAddr{"device", "output", 0, "measurement-id"}).toInt();
    QVERIFY(newId != 0);
    QCOMPARE(rig.database->measurementModel()->nameOfId(newId), QStringLiteral("Woofer"));
    // The measurement the source did not hold becomes the flat one.
    QCOMPARE(imported->value(TIAddr{"device", "output", 1, "measurement-id"}).toInt(), 0);
    // Output 1 now has id 0, and 0 does not count as a used measurement, so the set holds the new
    // id alone.
    QCOMPARE(usedMeasurementIds(*imported), QSet<int>{newId});

    // Nothing importable imports nothing.
    QCOMPARE(rig.manager->importPresets(source.get(), {}), QStringList());
    QCOMPARE(rig.manager->presetCount(), before + 1);
}

void TestPresetManager::importLeavesOutRefusedValues_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: imported
    // A refusal starts with the address of the value, indices included, so that the user can find
    // it in the other project.
    const QString gain = QStringLiteral("/device/input[0]/gain[0]: ");
    QTest::newRow("gain in range") << QByteArray("gain") << QByteArray("-3") << "Wild" << QString();
    QTest::newRow("gain far above") << QByteArray("gain") << QByteArray("1e9") << "Wild"
                                    << gain + "1e+09 is outside -80 to 20";
    QTest::newRow("gain far below") << QByteArray("gain") << QByteArray("-1e9") << "Wild"
                                    << gain + "-1e+09 is outside -80 to 20";
    QTest::newRow("gain nan") << QByteArray("gain") << QByteArray("nan") << "Wild" << gain + "nan is outside -80 to 20";
    QTest::newRow("gain a word") << QByteArray("gain") << QByteArray("loud") << "Wild"
                                 << gain + "\"loud\" is not a number";
    // The tag is empty in the two name rows, so the XML stays as it is and just the row's name
    // differs. A name of 22 characters is accepted, and 23 is one too many.
    QTest::newRow("name at its length") << QByteArray() << QByteArray() << QString(22, 'w') << QString();
    QTest::newRow("name one too long") << QByteArray() << QByteArray() << QString(23, 'w')
                                       << "/device/name[0]: a text of 23 characters is longer than 22";
    // Taps are counted from 0: in "0.5 nan" the first value is in range, so the message names
    // value 1.
    QTest::newRow("fir tap nan") << QByteArray("fir") << QByteArray("0.5 nan") << "Wild"
                                 << "/device/output[0]/fir[0]: value 1 (nan) is outside -1000 to 1000";
    QTest::newRow("fir tap 1e30") << QByteArray("fir") << QByteArray("1e30") << "Wild"
                                  << "/device/output[0]/fir[0]: value 0 (1e+30) is outside -1000 to 1000";
}

// A preset of the other project that holds a value its description refuses
// is left out, and the cause names the value; the project's other presets
// come in.
void TestPresetManager::importLeavesOutRefusedValues()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    DesignerRig rig;
    const QString sourcePath = rig.folder.filePath(QStringLiteral("wild.zorp"));
    QVERIFY(ProjectFiles::makeProjectFile(sourcePath, 8));
    {
        std::unique_ptr<Pxl::DbManager> reader = Pxl::DbManager::openReadOnly(rig.registry.get(), sourcePath);
        // The XML of a good preset is the base, so that the value under test is the one thing that
        // can be refused.
        QByteArray xml = reader->presetModel()->xmlAt(0);
        reader.reset();
        if (!tag.isEmpty()) {
            const QByteArray changed = HalcyraTest::withElementText(xml, tag, text);
            // If the tag were not found, the text would come back unchanged and the test would
            // import a good preset, so this is checked first.
            QVERIFY(changed != xml);
            xml = changed;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wildsource"));
        db.setDatabaseName(sourcePath);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The changed copy becomes a further row at position 99. The project's own first preset
        // stays as it was and is imported at the end.
        query.prepare(QStringLiteral("INSERT INTO presets (name, xml, pos) VALUES (?, ?, 99)"));
        query.addBindValue(name);
        query.addBindValue(xml);
        QVERIFY(query.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wildsource"));
    std::unique_ptr<Pxl::DbManager> source = Pxl::DbManager::openReadOnly(rig.registry.get(), sourcePath);
    Pxl::PresetListSqlModel *sourceList = source->presetModel();
    const int wild = sourceList->idAt(sourceList->rowCount() - 1);
    QCOMPARE(sourceList->presetName(sourceList->rowCount() - 1), name);

    const int before = rig.manager->presetCount();
    QStringList causes;
    // An empty refusal marks a value that is allowed. The preset then has to come in without any
    // cause being reported.
    if (refusal.isEmpty()) {
        QCOMPARE(rig.manager->importPresets(source.get(), {wild}, &causes), QStringList());
        QVERIFY(causes.isEmpty());
        QCOMPARE(rig.manager->presetCount(), before + 1);
        return;
    }
    QCOMPARE(rig.manager->importPresets(source.get(), {wild}, &causes), QStringList{name});
    // The name goes through shownText() before it is put in front of the refusal, so the expected
    // text is built with the same function.
    QCOMPARE(causes, QStringList{Pxa::XmlPresetReader::shownText(name) + QStringLiteral(": ") + refusal});
    QCOMPARE(rig.manager->presetCount(), before);
    // The project's own preset comes in.
    causes.clear();
    // The same open source is used again after the refusal, which shows that one refused preset
    // does not spoil the imports that follow.
    QCOMPARE(rig.manager->importPresets(source.get(), {sourceList->idAt(0)}, &causes), QStringList());
    QVERIFY(causes.isEmpty());
    QCOMPARE(rig.manager->presetCount(), before + 1);
}

void TestPresetManager::projectOperations()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);

    // Switching to the current device type changes nothing.
    QSignalSpy typeChanged(rig.manager.get(), &PresetManager::deviceTypeChanged);
    QSignalSpy smudged(rig.manager.get(), &PresetManager::projectSmudged);
    rig.manager->switchDeviceType(rig.manager->deviceTypeId());
    QCOMPARE(typeChanged.count(), 0);
    QCOMPARE(smudged.count(), 0);

    // Saving writes the working preset first.
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("saved edit"));
    const QString path = rig.folder.filePath(QStringLiteral("saved.zorp"));
    QStringList calls;
    // The FIRs are complete here, so the write of the working preset, the saving and the callback
    // are over when the call returns.
    rig.manager->saveProjectAs(path, [&] { calls << "saved"; }, [&] { calls << "failed"; });
    QCOMPARE(calls, QStringList{"saved"});
    QVERIFY(!rig.manager->isWorkingPresetDirty());
    QVERIFY(QFileInfo(path).size() > 0);
    // The folder does not exist, so the file cannot be made. This has to reach the failure
    // callback and must not count as a success.
    rig.manager->saveProjectAs(rig.folder.filePath(QStringLiteral("no/such/dir/x.zorp")), [&] { calls << "saved"; },
                               [&] { calls << "failed"; });
    QCOMPARE(calls.last(), QStringLiteral("failed"));

    // Unused measurements: none are stored in a new project.
    QList<int> unused{-1};
    // The list starts with -1, an entry that cannot be mistaken for the empty answer, so the
    // comparison fails if the callback does not run.
    rig.manager->findUnusedMeasurements([&](const QList<int> &ids) { unused = ids; });
    QCOMPARE(unused, QList<int>());

    // Clearing leaves one unnamed preset, clean, and keeps the address.
    QSignalSpy loaded(rig.manager.get(), &PresetManager::projectLoaded);
    rig.manager->clearProject();
    // Clearing reports itself like a load, with one projectLoaded, so listeners can refresh in the
    // same way.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(rig.manager->presetCount(), 1);
    QCOMPARE(rig.database->presetModel()->presetName(0), QStringLiteral("<Unnamed Preset>"));
    QVERIFY(!rig.manager->isWorkingPresetDirty());

    // Quitting writes a dirty working preset into its row.
    rig.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 0));
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("at quit"));
    // On quitting there is no time to wait for FIRs. The edits have to be in the row when
    // writeOnQuit() returns, even with the FIRs incomplete.
    rig.firs->complete = false;
    rig.manager->writeOnQuit();
    QCOMPARE(presetManagerStored(rig, 0, kNameAddr), QVariant(QStringLiteral("at quit")));
}

void TestPresetManager::clearingDropsWaitingWrite()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    rig.firs->complete = false;
    rig.manager->workingPreset()->setValue(kNameAddr, QStringLiteral("waiting"));
    QStringList calls;
    rig.manager->saveWorkingPresetThen([&] { calls << "ran"; }, [&] { calls << "dropped"; });
    QVERIFY(rig.manager->isWritePending());
    rig.manager->clearProject();
    // Clearing calls the failure callback of the waiting action. Removing the working row differs:
    // there the action itself runs, see removingWorkingRowDropsWaitingWrite().
    QCOMPARE(calls, QStringList{"dropped"});
    QVERIFY(!rig.manager->isWritePending());
    // A late completion writes nothing and runs nothing.
    QSignalSpy finished(rig.manager.get(), &PresetManager::finishedSavingPreset);
    rig.firs->finish();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(calls, QStringList{"dropped"});
}

void TestPresetManager::switchingToAnotherPresetType()
{
    DesignerRig rig;
    presetManagerTwoRows(rig);
    const int oldType = rig.manager->deviceTypeId();
    const int oldPresetType = rig.manager->workingPreset()->presetTypeId();
    // The presets of device type 176 are of preset type 4000, as the log below shows. The rig's
    // own type must differ from it, or there would be nothing to refuse.
    QVERIFY(oldPresetType != 4000);
    // The presets cannot be converted, yet the switch below still takes place: the device type
    // changes and the stored presets are left as they are.
    QVERIFY(!rig.manager->canConvertToDeviceType(176));
    QSignalSpy typeChanged(rig.manager.get(), &PresetManager::deviceTypeChanged);
    // The capture has to begin before the switch, since the order of the adaptation can be seen in
    // the log alone.
    LogCapture log;
    rig.manager->switchDeviceType(176);
    QCOMPARE(rig.manager->deviceTypeId(), 176);
    QCOMPARE(typeChanged.count(), 1);
    QCOMPARE(typeChanged.at(0).at(0).value<Pxa::DeviceTypeId>(), Pxa::DeviceTypeId(176));
    const QStringList lines = log.lines();
    QVERIFY2(lines.contains(QStringLiteral("info: Current DTI 176 doesn't match PTI 4000 : omitting repair")),
             qPrintable(lines.join('\n')));
    // The first stored preset of another type ends the adaptation: no repair.
    QVERIFY2(lines.contains(QStringLiteral("info: Current DTI 176 doesn't match PTI PTI%1 of preset <Unnamed Preset> "
                                           ": omitting repair")
                                .arg(oldPresetType)),
             qPrintable(lines.join('\n')));
    // The rows are handled in order and the first one already ends the work, so "Second" must not
    // be mentioned.
    QVERIFY(lines.filter(QStringLiteral("of preset Second")).isEmpty());
    QVERIFY(lines.filter(QStringLiteral("Fixing:")).isEmpty());
    QVERIFY(oldType != 176);
}

// A new project of an amplifier whose channels are of different kinds: each
// output's amplifier gain and maximum voltage follow its own channel (gain in
// dB and DAC level in dBu from the amplifier table; maximum voltage 0.7746 V
// x 10^(DAC / 20) / 1.1817), so that the limiter page and the exports (the
// preset's values) and the prediction (the channel's gain) agree, and the
// amplifier checks find nothing.
void TestPresetManager::outputsFollowTheirChannelKinds_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QList<double>>("gains");
    QTest::addColumn<QList<double>>("dacLevels");
    // The lists hold one entry per output, and their length is also the expected number of
    // outputs. Types 131 and 132 mix gains of 32 and 26 dB, so one gain used for every output
    // would be found.
    QTest::newRow("131: c5 c4") << 131 << QList<double>{32, 26} << QList<double>{12.06, 12.06};
    QTest::newRow("132: c5 c4 c4") << 132 << QList<double>{32, 26, 26} << QList<double>{12.06, 12.06, 12.06};
    QTest::newRow("142: c10 c11 c1") << 142 << QList<double>{26, 26, 26} << QList<double>{11.34, 11.34, 10.85};
    // The four gains are equal, but the last channel's DAC level is far lower, so this row catches
    // a maximum voltage taken from the first channel.
    QTest::newRow("155: c1 c1 c1 c2") << 155 << QList<double>{26, 26, 26, 26}
                                      << QList<double>{10.85, 10.85, 10.85, -0.92};
}

void TestPresetManager::outputsFollowTheirChannelKinds()
{
    QFETCH(int, deviceType);
    QFETCH(QList<double>, gains);
    QFETCH(QList<double>, dacLevels);

    DesignerRig rig;
    rig.manager->switchDeviceType(deviceType);
    // switchDeviceType() alone keeps the presets made for the old type. Clearing the project
    // afterwards makes a new preset for the new type, and its row 0 is then taken as the working
    // preset.
    rig.manager->clearProject();
    rig.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 0));
    const std::unique_ptr<Pxa::DPreset> stored = rig.manager->presetCopyAt(0, false);
    // The working preset and the stored row are both checked, so values that were put right in
    // memory but not written would be noticed.
    for (const Pxa::DPreset *preset : {static_cast<const Pxa::DPreset *>(rig.manager->workingPreset()),
                                       static_cast<const Pxa::DPreset *>(stored.get())}) {
        QCOMPARE(preset->childCount(TIAddr{"device"}, QStringLiteral("output")), gains.size());
        for (int o = 0; o < gains.size(); ++o) {
            const TIAddr output{"device", "output", o};
            QCOMPARE(preset->value(TIAddr{output, "extgain"}).toDouble(), gains.at(o));
            QCOMPARE(Pxl::amplifierExternalGain(*preset, output), gains.at(o));
            // For 12.06 dBu this gives 0.7746 x 4.009 / 1.1817 = 2.628 V, and for -0.92 dBu 0.590
            // V.
            const double maxv = 0.7746 * std::pow(10.0, dacLevels.at(o) / 20.0) / 1.1817;
            // The item holds volts to two decimals: within half its step, 0.02 dB.
            QVERIFY2(std::abs(preset->value(TIAddr{output, "maxv"}).toDouble() - maxv) <= 0.005,
                     qPrintable(QStringLiteral("out %1: %2 V").arg(o + 1).arg(preset->value(TIAddr{output, "maxv"}).toDouble())));
            // The way back from volts to dBu carries the rounding with it: 2.63 V in place of
            // 2.628 V reads as about 0.01 dB too much, which is within the limit.
            QVERIFY(std::abs(Pxl::amplifierMaxLevelDbu(*preset, output) - dacLevels.at(o)) < 0.02);
        }
        QStringList errors;
        for (const Pxa::PresetError &error : Pxl::amplifierErrors(*preset))
            errors << QStringLiteral("%1 %2").arg(error.code).arg(error.addresses.value(0).toString());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
    }
}

// The demo project that ships beside the program, made from its two SQL
// scripts as the build makes it, draws what the designer does: preset "Demo
// 2-Way" feeds a woofer and a tweeter, each with its measurement, through
// crossover FIRs with speaker compensation, and their sum lies within 1 dB of
// the ideal Linkwitz-Riley sum (SciPy) at 100 dB from 300 Hz to 10 kHz, with
// the target latency of 8 ms after the flight time.
void TestPresetManager::demoProjectDrawsItsTwoWays()
{
    const QString source = qEnvironmentVariable("HALCYRA_SOURCE_DIR");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo-line.zorp"));
    // The helper returns an error text, so comparing with the empty string prints the cause if the
    // project cannot be made.
    QCOMPARE(ScenarioFiles::makeDemoProject(path), QString());

    // The designer's project model over the real signal-flow simulation.
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    const std::unique_ptr<Pxl::DbManager> database =
        Pxl::DbManager::createWorkingProject(&registry, nullptr, dir.filePath(QStringLiteral("work/project")));
    const Pxl::VendorNameMap vendors{{4, QStringLiteral("Kelvorn")}};
    // The last argument is a factory for the FIR source. The rig's source gives preset taps, while
    // this one computes them from the preset and its measurements. The manager is declared after
    // the registry, database and vendors it points to, so it is destroyed before them.
    PresetManager manager(&registry, database.get(), &vendors, 16, nullptr,
                          [](Pxa::DPreset *preset, Pxl::MeasurementListModel *measurements, QObject *parent)
                              -> Pxl::FirSource * { return new Pxl::SignalFlowSim(preset, measurements, parent); });
    QVERIFY(manager.loadProject(path));
    manager.finishProjectLoad();
    QCOMPARE(database->presetModel()->presetName(0), QStringLiteral("Demo 2-Way"));
    Pxa::DPreset *preset = manager.workingPreset();
    QStringList errors;
    for (const Pxa::PresetError &error : preset->presetErrors())
        errors << QStringLiteral("%1 %2").arg(error.code).arg(error.addresses.value(0).toString());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
    QCOMPARE(preset->value(TIAddr{"device", "xover-type"}).toInt(), 2);
    Pxl::MeasurementListModel *measurements = database->measurementModel();
    // Both ways need an active FIR and a measurement that is in the project. With id 0, the flat
    // measurement, the curves could look right without testing the compensation.
    for (int o = 0; o < 2; ++o) {
        QVERIFY(preset->value(TIAddr{"device", "output", o, "crossover-fir", "active"}).toBool());
        const int id = preset->value(TIAddr{"device", "output", o, "measurement-id"}).toInt();
        QVERIFY2(id != 0 && measurements->rowOfId(id) >= 0, qPrintable(QString::number(id)));
    }

    auto *sim = qobject_cast<Pxl::SignalFlowSim *>(manager.signalFlow());
    QVERIFY(sim);
    // The FIRs are computed while the event loop runs, which this macro keeps going for up to 120
    // s. The sum depends on them, so it is requested after they are complete.
    QTRY_VERIFY_WITH_TIMEOUT(sim->allFirsComplete(), 120000);
    const Pxl::FullCurveId sum(Pxl::FullCurveId::Sum, 0, 0);
    sim->requestRecompute(sum);
    QTRY_VERIFY_WITH_TIMEOUT(sim->isComplete(sum), 60000);
    const Pxl::CurvePoints points = sim->curve(sum);

    // The oracle computes at the designer's own frequencies, so entry k of both results belongs to
    // the same point and nothing has to be interpolated.
    QJsonArray freqs;
    for (double f : points.frequencies)
        freqs.append(f);
    const QJsonObject input{{"fs", 48000}, {"points", 2}, {"ways", QJsonArray{}},
                            {"crossover", 2000}, {"upper", QJsonArray{22000, 2}}, {"design_fs", 48000},
                            {"target_spl", 100}, {"freqs", freqs}};
    const HalcyraTest::PythonOracleOutput oracle = HalcyraTest::runPythonOracle(
        source + QStringLiteral("/tests/pxl/curves/fir_compensation_reference.py"), QJsonDocument(input));
    QVERIFY2(oracle.error.isEmpty(), qPrintable(oracle.error));
    const QJsonArray sumDb = oracle.json.object().value(QStringLiteral("sum_db")).toArray();
    // Equal lengths are checked before the loop, which uses k for both arrays.
    QCOMPARE(sumDb.size(), points.frequencies.size());
    QStringList off;
    QVector<double> delaysMs;
    // The delay needs the next point as well, so the loop stops one short of the end.
    for (int k = 0; k + 1 < points.frequencies.size(); ++k) {
        const double f = points.frequencies[k];
        if (f < 300.0 || f > 10000.0)
            continue;
        // The reference is 2e-5 Pa, so a response of 2 Pa is 20 x log10(100000) = 100 dB.
        const double level = 20.0 * std::log10(std::abs(points.response[k]) / 2e-5);
        if (std::abs(level - sumDb.at(k).toDouble()) > 1.0)
            off << QStringLiteral("%1 Hz: %2 dB").arg(f).arg(level);
        // The delay is the phase step between two neighbouring points over their distance in
        // angular frequency. At 8 ms and 10 Hz apart the phase turns by -0.503 rad, and 0.503 / (2
        // pi x 10) s is 8 ms again. The quotient's phase is known within half a turn, so 8 ms can
        // be read while points are less than 62.5 Hz apart.
        if (f >= 1000.0)
            delaysMs << -std::arg(points.response[k + 1] / points.response[k])
                            / (2.0 * M_PI * (points.frequencies[k + 1] - f)) * 1000.0;
    }
    QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
    // The median is used because single points can lie far off, and a mean would take them in.
    // Sorting is needed to pick the middle value.
    std::sort(delaysMs.begin(), delaysMs.end());
    QVERIFY2(std::abs(delaysMs.at(delaysMs.size() / 2) - 8.0) < 0.1,
             qPrintable(QStringLiteral("latency %1 ms").arg(delaysMs.at(delaysMs.size() / 2))));
}

HALCYRA_TEST_MAIN(TestPresetManager)
#include "tst_presetmanager.moc"
