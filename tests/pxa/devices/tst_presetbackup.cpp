/*
 * Tests saving the presets of a device and writing them back, against a communicator whose
 * commands the test answers or rejects by hand. A download reads the active preset and then the
 * listed ones, each read waiting for the answer before it; a restore sends its uploads together
 * and counts down as they are answered. The rig loads a preset list into the syncer, runs a
 * complete download where a test needs a filled backup, and picks out the queued commands by kind.
 * Restore tests note the queue's length beforehand, so that only later uploads are looked at.
 */
#include <QtTest>

#include "pxa/devices/presetbackup.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/treeitem.h"

#include "support/linktimingguard.h"
#include "support/syncerrig.h"
#include "support/zorconverter.h"
#include "support/testmain.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

// An upload that cannot be withdrawn any more once it has started: its
// answer still arrives after the others were cancelled.
class UnstoppableSubmit : public SubmitPresetRequest
{
public:
    using SubmitPresetRequest::SubmitPresetRequest;
    // Doing nothing here keeps the upload pending after the backup has cancelled it, so the test
    // can still answer or reject it.
    void cancel() override {}
};

class UnstoppableDevice : public DirectlyConnectedDevice
{
public:
    using DirectlyConnectedDevice::DirectlyConnectedDevice;
    // Sends the request before returning it, so the caller receives an upload that is already
    // under way.
    SubmitPresetRequest *createSubmitPresetRequest(const QVector<QByteArray> &images, const Index &idx) override
    {
        auto *request = new UnstoppableSubmit(this, images, idx);
        request->send();
        return request;
    }
};

// A device over a communicator without wire, with a user-base syncer and a
// converter of preset type 6500, whose presets carry names.
struct BackupRig : SyncerRig
{
    ZorConverter zor;
    // Shares the rig's communicator with the ordinary device, so the commands of either one land
    // in the same queue.
    UnstoppableDevice unstoppable{&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.3"))), 0x43, 1};
    // Must stay declared before the syncer and after the device it may point to: members are
    // initialised in the order of declaration, and the syncer is built from this pointer.
    DirectlyConnectedDevice *target;
    PresetListSyncerUserBase *syncer;

    // With false the rig runs on the device whose uploads ignore cancel().
    explicit BackupRig(bool withdrawableUploads = true)
        : target(withdrawableUploads ? static_cast<DirectlyConnectedDevice *>(&device) : &unstoppable)
        , syncer(new PresetListSyncerUserBase(target))
    {
        // One entry, so the device has a single component, in line with the one-component list
        // that loadList() answers with.
        QByteArray entry(68, '\0');
        entry[33] = 'A';
        DeviceData data;
        data.append(entry);
        target->init(data, &zor.converter, zor.presetPreprocessorForDeviceType(0), 1, {}, syncer);
    }

    // The syncer reads a list of one component with these slots.
    void loadList(const QVector<Index> &listSlots)
    {
        syncer->retrievePresetList();
        answer(QStringLiteral("list"), QByteArray(), listBlock(listSlots));
        fresh();
    }

    // The commands of a kind queued since position `from`.
    QList<DeviceCommand> queuedSince(int from, const QString &kind) const
    {
        QList<DeviceCommand> list;
        for (int i = from; i < comm.queued.size(); ++i) {
            if (kindOf(comm.queued.at(i)) == kind)
                list << comm.queued.at(i);
        }
        return list;
    }

    // Gives an empty string for a null preset, so a missing preset shows up as a failed comparison
    // and not as a crash.
    QString nameOf(const DPreset *preset) const
    {
        return preset ? preset->deviceItem()->childValue("name").toString() : QString();
    }

    // A backup of the live preset "Live" and of presets "P0", "P1", ... read
    // from the slots given.
    void downloadInto(PresetBackup &backup, const QVector<Index> &listSlots)
    {
        loadList(listSlots);
        QSignalSpy done(&backup, &PresetBackup::downloadFinished);
        backup.download(syncer, PresetBackup::FirstComponent);
        answer(QStringLiteral("read"), QByteArray(), zor.imageNamed(QStringLiteral("Live")));
        for (int i = 0; i < listSlots.size(); ++i)
            answer(QStringLiteral("read"), QByteArray(), zor.imageNamed(QStringLiteral("P%1").arg(i)));
        QCOMPARE(done.count(), 1);
        fresh();
    }
};

// The slot bytes of a read or upload: up, 0, index, bank.
QByteArray slotOf(const DeviceCommand &command)
{
    const QByteArray payload = command.header->payload();
    return (command.header->flag(BasicHeader::REQ) ? payload : payload.mid(4)).toHex();
}

// Deliberately out of numerical order, so that working by list position and working by slot number
// give different results.
const QVector<Index> threeSlots{{4, false, 0}, {1, false, 0}, {7, false, 0}};

} // namespace

class TestPresetBackup : public QObject
{
    Q_OBJECT
    // The tests expect the default timing profile.
    const LinkTimingGuard timing{LinkTiming::defaults()};

private slots:
    void downloadReadsOneAfterAnother_data();
    void downloadReadsOneAfterAnother();
    void failedReadEndsTheDownload_data();
    void failedReadEndsTheDownload();
    void restoreUploadsAllAtOnce_data();
    void restoreUploadsAllAtOnce();
    void firstRestoreFailureCancelsTheRest();
    void resultsAfterARestoreFailureAreOnlyLogged();
    void noPlaceForANewPresetFailsTheRestore();
};

// --- download --------------------------------------------------------------------

void TestPresetBackup::downloadReadsOneAfterAnother_data()
{
    QTest::addColumn<bool>("listRead");
    QTest::addColumn<QVector<Index>>("listSlots");
    QTest::addColumn<quint8>("component");
    QTest::newRow("three presets") << true << threeSlots << quint8(PresetBackup::FirstComponent);
    QTest::newRow("three presets, component 0") << true << threeSlots << quint8(0);
    QTest::newRow("empty list") << true << QVector<Index>() << quint8(PresetBackup::FirstComponent);
    // No list has been read: the list holds no component at all.
    QTest::newRow("no component") << false << QVector<Index>() << quint8(PresetBackup::FirstComponent);
}

void TestPresetBackup::downloadReadsOneAfterAnother()
{
    QFETCH(bool, listRead);
    QFETCH(QVector<Index>, listSlots);
    QFETCH(quint8, component);
    BackupRig rig;
    if (listRead)
        rig.loadList(listSlots);
    PresetBackup backup;
    QSignalSpy finished(&backup, &PresetBackup::downloadFinished);
    QSignalSpy failed(&backup, &PresetBackup::downloadFailed);
    QSignalSpy progress(&backup, &PresetBackup::operationProgressed);
    QVERIFY(backup.isEmpty());

    backup.download(rig.syncer, component);
    // The backup stops being empty as soon as the download starts, before the first answer.
    QVERIFY(!backup.isEmpty());
    const int total = listSlots.size() + 1;
    QCOMPARE(backup.total(), total);

    // The active preset first, then the list in order, each read only after
    // the one before has been answered.
    QStringList expectedSlots{"0000ff00"};
    for (const Index &idx : listSlots)
        expectedSlots << QByteArray(QByteArray(2, '\0') + char(idx.index) + '\0').toHex();
    for (int i = 0; i < total; ++i) {
        QCOMPARE(rig.fresh(), QStringList{"read"});
        const DeviceCommand read = rig.last("read");
        QCOMPARE(slotOf(read), expectedSlots.at(i).toLatin1());
        QCOMPARE(read.header->component(), component);
        QCOMPARE(finished.count(), 0);

        // Drops the progress reported for earlier reads, so the count of 1 below belongs to this
        // read alone.
        progress.clear();
        emit rig.comm.cmdProgressed(read, 0.5);
        rig.settle();
        QCOMPARE(progress.count(), 1);
        // Finished reads count as whole and the current one by its share: for the second of four
        // that is (1 + 0.5) / 4 = 0.375.
        QCOMPARE(progress.first().first().toDouble(), (i + 0.5) / total);

        rig.answer("read", QByteArray(),
                   rig.zor.imageNamed(i == 0 ? QStringLiteral("Live") : QStringLiteral("P%1").arg(i - 1)));
    }
    QCOMPARE(rig.fresh(), QStringList());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(backup.remaining(), 0);
    QCOMPARE(rig.nameOf(backup.activePreset()), QStringLiteral("Live"));
    // The backup is the parent of the presets it read, which ties their lifetime to its own.
    QCOMPARE(backup.activePreset()->parent(), &backup);
    QCOMPARE(backup.presets().size(), listSlots.size());
    for (int i = 0; i < listSlots.size(); ++i) {
        QCOMPARE(rig.nameOf(backup.presets().at(i)), QStringLiteral("P%1").arg(i));
        QCOMPARE(backup.presets().at(i)->parent(), &backup);
    }
    QVERIFY(!backup.isEmpty());
}

// The number says how many reads are answered before one is rejected. Since the active preset is
// read first, 2 means the active one and the first of the list succeed.
void TestPresetBackup::failedReadEndsTheDownload_data()
{
    QTest::addColumn<int>("failing");
    QTest::newRow("the active preset") << 0;
    QTest::newRow("the second list preset") << 2;
}

void TestPresetBackup::failedReadEndsTheDownload()
{
    QFETCH(int, failing);
    BackupRig rig;
    rig.loadList(threeSlots);
    PresetBackup backup;
    QSignalSpy finished(&backup, &PresetBackup::downloadFinished);
    QSignalSpy failed(&backup, &PresetBackup::downloadFailed);
    backup.download(rig.syncer, PresetBackup::FirstComponent);
    for (int i = 0; i < failing; ++i)
        rig.answer("read", QByteArray(), rig.zor.imageNamed(QStringLiteral("R%1").arg(i)));
    // One read from the start of the download plus one for each answer given.
    QCOMPARE(rig.fresh().size(), failing + 1);
    rig.reject("read");

    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    // No retry and no further read; what was read stays.
    QCOMPARE(rig.fresh(), QStringList());
    QCOMPARE(backup.activePreset() != nullptr, failing > 0);
    // The active preset is not part of this list, so 2 answers leave 1 preset; with 0 answers qMax
    // keeps the expected size from becoming -1.
    QCOMPARE(backup.presets().size(), qMax(0, failing - 1));
    if (failing > 1)
        QCOMPARE(rig.nameOf(backup.presets().first()), QStringLiteral("R1"));
}

// --- restore ---------------------------------------------------------------------

void TestPresetBackup::restoreUploadsAllAtOnce_data()
{
    QTest::addColumn<QVector<Index>>("listNow");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QByteArrayList>("uploadSlots");
    // Slots of the three presets; the live preset always goes to 255.
    QTest::newRow("replace, list unchanged")
        << threeSlots << true << QByteArrayList{"00000400", "00000100", "00000700"};
    // Only slot 4 is listed, so P0 replaces it. P1 and P2 take the lowest free slots 0 and 1, not
    // the slots 1 and 7 they were read from.
    QTest::newRow("replace, shorter list")
        << QVector<Index>{{4, false, 0}} << true << QByteArrayList{"00000400", "00000000", "00000100"};
    QTest::newRow("replace, list erased") << QVector<Index>() << true
                                         << QByteArrayList{"00000000", "00000100", "00000200"};
    // Slots 1, 4 and 7 stay as they are, and the lowest free ones are 0, 2 and 3.
    QTest::newRow("no replace") << threeSlots << false << QByteArrayList{"00000000", "00000200", "00000300"};
}

// The list may have changed between backup and restore, and the slots are chosen from the list as
// it is now. All uploads leave together, the live preset first.
void TestPresetBackup::restoreUploadsAllAtOnce()
{
    QFETCH(QVector<Index>, listNow);
    QFETCH(bool, replace);
    QFETCH(QByteArrayList, uploadSlots);
    BackupRig rig;
    PresetBackup backup;
    rig.downloadInto(backup, threeSlots);
    // The device after an update, with the list it reports now.
    rig.loadList(listNow);

    QSignalSpy finished(&backup, &PresetBackup::restoreFinished);
    QSignalSpy failed(&backup, &PresetBackup::restoreFailed);
    QSignalSpy progress(&backup, &PresetBackup::operationProgressed);
    const int from = rig.comm.queued.size();
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("Before restore: %1 Presets in device library.").arg(listNow.size())));
    backup.restore(rig.syncer, replace);
    // The live preset and three from the list.
    QCOMPARE(backup.total(), 4);
    QCOMPARE(backup.remaining(), 4);

    // Every upload is under way before any has been answered.
    QCOMPARE(rig.fresh(), (QStringList{"submit", "submit", "submit", "submit"}));
    const QList<DeviceCommand> uploads = rig.queuedSince(from, "submit");
    QCOMPARE(slotOf(uploads.at(0)), QByteArray("0000ff00"));
    QCOMPARE(rig.zor.nameIn(uploads.at(0).payload), QStringLiteral("Live"));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(slotOf(uploads.at(i + 1)), uploadSlots.at(i));
        QCOMPARE(rig.zor.nameIn(uploads.at(i + 1).payload), QStringLiteral("P%1").arg(i));
    }

    emit rig.comm.cmdProgressed(uploads.at(2), 0.5);
    rig.settle();
    QCOMPARE(progress.count(), 1);
    // Nothing has been answered yet, so half of one upload out of four is 0.125 of the restore.
    QCOMPARE(progress.first().first().toDouble(), 0.5 / 4);

    // Answered in another order than sent: the last answer ends the restore.
    for (int i : {2, 0, 3, 1}) {
        QCOMPARE(finished.count(), 0);
        rig.settle();
        rig.comm.answer(uploads.at(i));
        rig.settle();
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(backup.remaining(), 0);
    QVERIFY(!backup.isEmpty());
}

// One upload is answered and another rejected; the two still open are cancelled, and the failure
// is reported once.
void TestPresetBackup::firstRestoreFailureCancelsTheRest()
{
    BackupRig rig;
    PresetBackup backup;
    rig.downloadInto(backup, threeSlots);
    QSignalSpy finished(&backup, &PresetBackup::restoreFinished);
    QSignalSpy failed(&backup, &PresetBackup::restoreFailed);
    const int from = rig.comm.queued.size();
    backup.restore(rig.syncer, true);
    rig.fresh();
    const QList<DeviceCommand> uploads = rig.queuedSince(from, "submit");
    QCOMPARE(uploads.size(), 4);

    rig.comm.answer(uploads.at(0));
    rig.settle();
    // One of four tasks is done, so three are left when the rejection is logged. The aborted
    // uploads already log -1, which means the counter is set to its failed value before they are
    // cancelled.
    QTest::ignoreMessage(QtDebugMsg, "Preset upload failed. Reason Request rejected by device. , tasks left 3");
    // The cancelled uploads end as aborted and are only logged.
    for (int i = 0; i < 2; ++i)
        QTest::ignoreMessage(QtDebugMsg, "Preset upload failed. Reason The request has been aborted. , tasks left -1");
    rig.comm.reject(uploads.at(2), 3);
    rig.settle();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(backup.remaining(), -1);
    // Neither the answered nor the rejected upload is cancelled again.
    QCOMPARE(rig.comm.cancelled.size(), 2);
    QVERIFY(rig.comm.cancelled.contains(uploads.at(1)));
    QVERIFY(rig.comm.cancelled.contains(uploads.at(3)));
}

// The uploads here ignore cancel(), so results keep arriving after the restore has failed. They
// are logged, but bring no further signal and leave the counter at -1.
void TestPresetBackup::resultsAfterARestoreFailureAreOnlyLogged()
{
    BackupRig rig(false);
    PresetBackup backup;
    rig.downloadInto(backup, threeSlots);
    QSignalSpy finished(&backup, &PresetBackup::restoreFinished);
    QSignalSpy failed(&backup, &PresetBackup::restoreFailed);
    QSignalSpy progress(&backup, &PresetBackup::operationProgressed);
    const int from = rig.comm.queued.size();
    backup.restore(rig.syncer, true);
    rig.fresh();
    const QList<DeviceCommand> uploads = rig.queuedSince(from, "submit");
    QCOMPARE(uploads.size(), 4);

    QTest::ignoreMessage(QtDebugMsg, "Preset upload failed. Reason Request rejected by device. , tasks left 4");
    rig.comm.reject(uploads.at(1), 3);
    rig.settle();
    QCOMPARE(failed.count(), 1);

    // A second failure and a late success change nothing.
    QTest::ignoreMessage(QtDebugMsg, "Preset upload failed. Reason Request rejected by device. , tasks left -1");
    rig.comm.reject(uploads.at(3), 3);
    rig.settle();
    // Progress of an upload that outlived the failure must not be passed on; the progress count at
    // the end stays 0.
    emit rig.comm.cmdProgressed(uploads.at(0), 0.5);
    rig.settle();
    QTest::ignoreMessage(QtDebugMsg, "One preset has been restored, but another operation had already failed.");
    rig.comm.answer(uploads.at(0));
    rig.settle();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(backup.remaining(), -1);
}

// When the presets no longer fit, the restore fails while restore() is still running, and the
// uploads it had already started are cancelled.
void TestPresetBackup::noPlaceForANewPresetFailsTheRestore()
{
    BackupRig rig;
    PresetBackup backup;
    rig.downloadInto(backup, threeSlots);
    // Every slot of bank 0 is taken but the first two; the third preset finds no place.
    QVector<Index> full;
    // Ends at 254 because 255 stands for the live preset. That leaves slots 0 and 1 for P0 and P1,
    // and none for P2.
    for (int i = 2; i <= 254; ++i)
        full << Index(quint8(i), false, 0);
    rig.loadList(full);
    QSignalSpy finished(&backup, &PresetBackup::restoreFinished);
    QSignalSpy failed(&backup, &PresetBackup::restoreFailed);
    QTest::ignoreMessage(QtWarningMsg,
                         "Preset backup: cannot upload the presets: PresetUploadSchedulerBank0 failed to find free PresetIndex");
    // Still 4 left: three uploads have started, but no answer has come in.
    QTest::ignoreMessage(QtDebugMsg, "Preset upload failed. Reason Error processing request. , tasks left 4");
    const int from = rig.comm.queued.size();
    backup.restore(rig.syncer, false);
    // Checked without letting the event loop run first, since the signal comes from inside
    // restore().
    QCOMPARE(failed.count(), 1);
    rig.fresh();
    // The uploads started before are withdrawn.
    const QList<DeviceCommand> uploads = rig.queuedSince(from, "submit");
    // The live preset, P0 and P1; all three appear among the cancelled commands.
    QCOMPARE(uploads.size(), 3);
    QCOMPARE(rig.comm.cancelled.size(), 3);
    QCOMPARE(finished.count(), 0);
}

HALCYRA_TEST_MAIN(TestPresetBackup)
#include "tst_presetbackup.moc"
