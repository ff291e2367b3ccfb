/*
 * Exercises the preset list syncers of the device layer against a rigged link. A test calls a
 * syncer or emits a device notification, compares the names of the commands this queued, then
 * answers or rejects them by hand and checks signals, list contents and state. Queue reads are
 * incremental, so an intermediate call to fresh() often serves only to drop commands that the next
 * check must not see. The first groups mostly use the plain user syncer, the later ones the amp2
 * syncer, which keeps a second, crossover list with its own sync state.
 */
#include <QtTest>

#include "pxa/core/exception.h"
#include "pxa/request/requesterrors.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/link/linktiming.h"
#include "pxa/request/activepresetidrequest.h"
#include "pxa/request/retrievepresetlistrequest.h"
#include "pxa/request/retrievexoverpresetinfolistrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "support/testmain.h"

#include "support/linktimingguard.h"
#include "support/syncerrig.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

// One crossover record as a second-generation amplifier sends it.
QByteArray xoverRecord(quint8 bank, quint8 slot, const QByteArray &preset)
{
    // Byte 2 stays zero here, which is the channel count the parser reads: a record with 5 there
    // must be followed by channel data. The replace() calls swap in as many bytes as they take
    // out, so the record stays 152 bytes long and records can simply be concatenated, as long as
    // preset fits in the 64 bytes from offset 88.
    QByteArray b(152, '\0');
    b[0] = char(bank);
    b[1] = char(slot);
    b[3] = char(2);
    b.replace(8, 2, "kv");
    b.replace(48, 3, "top");
    b.replace(88, preset.size(), preset);
    return b;
}

QByteArray xoverBlock(const QByteArray &records)
{
    // Four zero bytes come before the records. A block of just these four is a valid empty list,
    // while a first byte of 1 makes the request fail, as the rows of xoverListAnswers show.
    return QByteArray(4, '\0') + records;
}

// Marks the rows of xoverListAnswers that expect no warning, so that no message is registered with
// QTest::ignoreMessage for them.
const QString none;

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in _data. The tests share no rig: each builds its own, so queue positions start from
// zero in each test and in each data row.
class TestPresetListSyncer : public QObject
{
    Q_OBJECT
    // The tests expect the default timing profile.
    const LinkTimingGuard timing{LinkTiming::defaults()};

private slots:

    void recallNotification_data();
    void recallNotification();
    void markDirtyOnce();
    void positionNeedsAList();
    void listReadIsFollowedByActiveQuery();
    void failedListReadKeepsTheOldList();
    void throwingReceiverStaysInside();
    void recallFlags_data();
    void recallFlags();
    void recallAtPosition_data();
    void recallAtPosition();
    void returnToEncoderSetting();
    void eraseRefresh_data();
    void eraseRefresh();
    void reorderReadsTheList();
    void uploadEnd_data();
    void uploadEnd();
    void uploadsReserveDistinctSlots();
    void fullListRefusesBeforeAnyRequest();
    void submitAtUnknownPositionFails_data();
    void submitAtUnknownPositionFails();
    void currentPresetIndex_data();
    void currentPresetIndex();

    void xoverDemand();
    void overlappingXoverReads();
    void amp2ChangeEnds_data();
    void amp2ChangeEnds();
    void amp2ReservesByHint();
    void amp2ListReadCoversBoth();
    void amp2RefreshAll_data();
    void amp2RefreshAll();
    void waitingForTheXoverList();
    void xoverListAnswers_data();
    void xoverListAnswers();
    void identityOfTheSyncersDevice();
};

// --- active preset references ------------------------------------------------

void TestPresetListSyncer::recallNotification_data()
{
    QTest::addColumn<Index>("idx");
    QTest::addColumn<Index>("base");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<bool>("signalled");
    // The rows are compared with the notification the test sends first: preset 3, base 1, not
    // dirty. Only an exact repeat of that stays without a reference signal; a change in the base,
    // the dirty flag or the bank alone is enough to raise one.
    QTest::newRow("same again") << Index(3, false, 0) << Index(1, false, 0) << false << false;
    QTest::newRow("dirty only") << Index(3, false, 0) << Index(1, false, 0) << true << true;
    QTest::newRow("other base") << Index(3, false, 0) << Index(5, false, 0) << false << true;
    QTest::newRow("other preset") << Index(5, false, 0) << Index(1, false, 0) << false << true;
    QTest::newRow("other bank") << Index(3, false, 1) << Index(1, false, 0) << false << true;
}

void TestPresetListSyncer::recallNotification()
{
    QFETCH(Index, idx);
    QFETCH(Index, base);
    QFETCH(bool, dirty);
    QFETCH(bool, signalled);
    SyncerRig rig;
    auto *syncer = new PresetListSyncerUserBase(&rig.device);
    syncer->retrievePresetList();
    // Marks the list command as seen. The answer that follows gives the positions used below:
    // index 5 at position 0 and index 3 at position 1.
    rig.fresh();
    rig.answer("list", QByteArray(), SyncerRig::listBlock({{5, false, 0}, {3, false, 0}}));

    QSignalSpy refs(syncer, &PresetListSyncer::activePresetReferenceChanged);
    QSignalSpy changed(syncer, &PresetListSyncer::activePresetChanged);
    // Sets the known starting state. The reference was unknown before, so this first notification
    // signals, with position 1 for index 3.
    emit rig.device.recallNotificationReceived(Index(3, false, 0), Index(1, false, 0), false);
    QCOMPARE(refs.count(), 1);
    QCOMPARE(refs.last(), (QVariantList{1, false}));
    emit rig.device.recallNotificationReceived(idx, base, dirty);
    // The signal carries the position of the active preset, not of its base. In the row "other
    // base" it therefore repeats position 1, and in "other bank" it carries -1, because index 3 in
    // bank 1 is not in the list.
    QCOMPARE(refs.count(), signalled ? 2 : 1);
    if (signalled)
        QCOMPARE(refs.last(), (QVariantList{idx.index == 5 ? 0 : idx == Index(3, false, 0) ? 1 : -1, dirty}));
    // activePresetChanged follows both notifications, including one that repeats the known state.
    // Only activePresetReferenceChanged is filtered for real changes.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(*syncer->activeIdx(), idx);
    QCOMPARE(*syncer->activeBaseIdx(), base);
    QCOMPARE(syncer->activeDirty(), dirty);
}

void TestPresetListSyncer::markDirtyOnce()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    QSignalSpy refs(&syncer, &PresetListSyncer::activePresetReferenceChanged);
    // The first call turns the flag on and signals. The second finds it already set and must stay
    // quiet, which leaves one signal with position -1, since no active index is known.
    syncer.markActivePresetDirty();
    syncer.markActivePresetDirty();
    QCOMPARE(refs.count(), 1);
    QCOMPARE(refs.first(), (QVariantList{-1, true}));
    QVERIFY(syncer.activeDirty());
    // Only the dirty flag changed: the references are still unknown.
    QVERIFY(!syncer.activeIdx());
}

void TestPresetListSyncer::positionNeedsAList()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    QCOMPARE(syncer.activePresetPosition(), -1);
    // The indices are stored although no list has been read yet, so the two positions stay -1
    // while activeIdx() already has a value.
    emit rig.device.recallNotificationReceived(Index(3, false, 0), Index(4, false, 0), false);
    QVERIFY(syncer.activeIdx());
    QCOMPARE(syncer.activePresetPosition(), -1);
    QCOMPARE(syncer.activeBasePresetPosition(), -1);
    syncer.retrievePresetList();
    rig.fresh();
    rig.answer("list", QByteArray(), SyncerRig::listBlock({{4, false, 0}, {9, false, 0}, {3, false, 0}}));
    // The positions come from the new list without another notification: in the order 4, 9, 3 the
    // active index 3 is at position 2 and its base 4 at position 0.
    QCOMPARE(syncer.activePresetPosition(), 2);
    QCOMPARE(syncer.activeBasePresetPosition(), 0);
}

// --- reading -------------------------------------------------------------------

void TestPresetListSyncer::listReadIsFollowedByActiveQuery()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    QSignalSpy retrieved(&syncer, &PresetListSyncer::retrievedPresetList);
    QSignalSpy refs(&syncer, &PresetListSyncer::activePresetReferenceChanged);
    AbstractRequest *read = syncer.retrievePresetList();
    QVERIFY(qobject_cast<RetrievePresetListRequest *>(read));
    // Only the list is asked for at this point. The query for the active preset must not be queued
    // before the list has been answered, as its result is reported as a position in that list.
    QCOMPARE(rig.fresh(), QStringList{"list"});

    // A list announcing version 7.
    QByteArray block = SyncerRig::listBlock({{1, true, 0}, {2, true, 0}});
    // Together with the four bytes inserted at offset 4 this turns the plain block into one with a
    // version: the 07 among them is what listVersion() returns below. The entries move back by
    // four bytes and must still be read as two presets.
    block[0] = char(0x50);
    block.insert(4, QByteArray::fromHex("04070000"));
    rig.answer("list", QByteArray(), block);
    QCOMPARE(retrieved.count(), 1);
    QCOMPARE(retrieved.first().first().value<Device *>(), &rig.device);
    QCOMPARE(syncer.presetList().count(0), 2);
    QCOMPARE(syncer.listVersion(), std::optional<quint8>(7));

    QCOMPARE(rig.fresh(), QStringList{"active"});
    QVERIFY(syncer.activePresetQuery());
    rig.answer("active", SyncerRig::activeRecord(Index(2, true, 0), Index(1, false, 0), true));
    // The list answer alone raises no reference signal; the one counted here comes from the active
    // record. Index 2 is the second list entry, hence position 1.
    QCOMPARE(refs.count(), 1);
    QCOMPARE(refs.first(), (QVariantList{1, true}));
    // The base differs from the listed preset 1 in its up flag. It is kept as received, whether or
    // not the list contains it.
    QCOMPARE(*syncer.activeBaseIdx(), Index(1, false, 0));
    // activePresetQuery() gives the query only while it is pending and is null again once the
    // answer has been handled.
    QVERIFY(!syncer.activePresetQuery());
}

void TestPresetListSyncer::failedListReadKeepsTheOldList()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    QSignalSpy failed(&syncer, &PresetListSyncer::presetListRetrievalFailed);
    syncer.retrievePresetList();
    rig.fresh();
    rig.answer("list", QByteArray(), SyncerRig::listBlock({{1, false, 0}, {2, false, 0}}));
    // Drops the active query that follows the first, successful read, so that the next check sees
    // only the second list command.
    rig.fresh();
    syncer.retrievePresetList();
    QCOMPARE(rig.fresh(), QStringList{"list"});
    rig.reject("list");
    QCOMPARE(failed.count(), 1);
    QCOMPARE(syncer.presetList().count(0), 2);
    // A failed read ends the sequence: no query for the active preset follows it, and the two
    // presets from the first read stay in place.
    QCOMPARE(rig.fresh(), QStringList());
}

void TestPresetListSyncer::throwingReceiverStaysInside()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    connect(&syncer, &PresetListSyncer::retrievedPresetList, this,
            []() { throw SchedulePresetIdxFailed(QStringLiteral("Receiver")); });
    syncer.retrievePresetList();
    rig.fresh();
    // Must be registered before the answer, since the warning is logged while that is handled. Qt
    // Test also fails the test if the message does not arrive, so this line proves that the
    // exception was caught and reported.
    QTest::ignoreMessage(QtWarningMsg, "PLS::\"\" (uid=0x42, dti=0x0, fw=-1.-1.-1.-1) Error while handling an answer: "
                                       "Receiver failed to find free PresetIndex");
    rig.answer("list", QByteArray(), SyncerRig::listBlock({{1, false, 0}}));
    // The receiver's exception does not cost the syncer its data: the list that was just read is
    // still there.
    QCOMPARE(syncer.presetList().count(0), 1);
}

// --- recalling -----------------------------------------------------------------

void TestPresetListSyncer::recallFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("changedSignals");
    // Bit 0 of the flags decides whether activePresetChanged is emitted. 9 is 8 + 1 and so is
    // silent, while 8 has bit 0 clear and is announced like 0.
    QTest::newRow("announced") << 0 << 1;
    QTest::newRow("silent") << 1 << 0;
    QTest::newRow("silent, dirty") << 9 << 0;
    QTest::newRow("other bits") << 8 << 1;
}

void TestPresetListSyncer::recallFlags()
{
    QFETCH(int, flags);
    QFETCH(int, changedSignals);
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    QSignalSpy changed(&syncer, &PresetListSyncer::activePresetChanged);
    QSignalSpy refs(&syncer, &PresetListSyncer::activePresetReferenceChanged);
    SimpleCommandRequest *recall = syncer.recallPreset(Index(4, true, 1), flags);
    // Checked before anything is answered: the change is announced when the recall is issued, not
    // when the device confirms it.
    QCOMPARE(changed.count(), changedSignals);
    // The recall request carries the query that belongs to it, so a caller can follow both steps
    // from the one pointer it gets back.
    QCOMPARE(recall->relatedObject(), static_cast<QObject *>(syncer.activePresetQuery()));
    // The active query is queued right behind the recall without waiting for its answer. The order
    // matters, because a query sent first would report the preset from before the recall.
    QCOMPARE(rig.fresh(), (QStringList{"recall", "active"}));
    // The flags go to the device unchanged as the first byte. For flags 9 the payload is 09 0a 04
    // 00 01 00: the slot kind for "up", index 4, a zero, bank 1 and a zero.
    QCOMPARE(rig.last("recall").header->payload(), QByteArray(1, char(flags)) + QByteArray::fromHex("0a04000100"));
    rig.answer("recall");
    rig.answer("active", SyncerRig::activeRecord(Index(4, true, 1), Index(4, true, 1), false));
    QCOMPARE(refs.count(), 1);
    // The answers add no second activePresetChanged, so a silent recall stays silent to the end,
    // although the reference signal is still raised.
    QCOMPARE(changed.count(), changedSignals);
}

void TestPresetListSyncer::recallAtPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<Index>("recalled");
    QTest::newRow("first") << 0 << Index(5, true, 0);
    QTest::newRow("second") << 1 << Index(3, false, 2);
    // A position outside the list does not stop the recall. It is sent with index 255, not up, in
    // bank 0, so the payload for this row is 00 08 ff 00 00 00.
    QTest::newRow("negative") << -1 << Index(255, false, 0);
    QTest::newRow("past the end") << 2 << Index(255, false, 0);
}

void TestPresetListSyncer::recallAtPosition()
{
    QFETCH(int, position);
    QFETCH(Index, recalled);
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    syncer.retrievePresetList();
    rig.fresh();
    rig.answer("list", QByteArray(), SyncerRig::listBlock({{5, true, 0}, {3, false, 2}}));
    // Drops the active query that follows the list answer; otherwise it would stand in front of
    // the recall in the next check.
    rig.fresh();
    syncer.recallPresetAtPosition(position, 0);
    QCOMPARE(rig.fresh(), (QStringList{"recall", "active"}));
    // Recall payload: mode, slot kind (10 up, 8 not), index, 0, bank, 0.
    QByteArray expected(6, '\0');
    expected[1] = char(recalled.up ? 10 : 8);
    expected[2] = char(recalled.index);
    expected[4] = char(recalled.bank);
    QCOMPARE(rig.last("recall").header->payload().toHex(), expected.toHex());
}

void TestPresetListSyncer::returnToEncoderSetting()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    QSignalSpy changed(&syncer, &PresetListSyncer::activePresetChanged);
    // Works like an announced recall: the change is signalled before any answer, the active query
    // is queued behind the command, and the returned request refers to that query.
    SimpleCommandRequest *request = syncer.returnToEncoderSetting();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(request->relatedObject(), static_cast<QObject *>(syncer.activePresetQuery()));
    QCOMPARE(rig.fresh(), (QStringList{"encoder", "active"}));
}

// --- changing stored presets ------------------------------------------------------

void TestPresetListSyncer::eraseRefresh_data()
{
    QTest::addColumn<bool>("deferRefresh");
    QTest::addColumn<QStringList>("commands");
    // An erase queues its list read at once, without waiting for the erase to be answered. An
    // upload differs in this: see uploadEnd, where the read comes only after the upload has ended.
    QTest::newRow("read again") << false << QStringList{"erase", "list"};
    QTest::newRow("deferred") << true << QStringList{"erase"};
}

void TestPresetListSyncer::eraseRefresh()
{
    QFETCH(bool, deferRefresh);
    QFETCH(QStringList, commands);
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    SimpleCommandRequest *erase = syncer.erasePreset(Index(6, true, 0), deferRefresh, 0);
    QCOMPARE(rig.fresh(), commands);
    // The payload is the same in both rows, since deferring concerns only the read that follows.
    // The index 6 is its third byte.
    QCOMPARE(rig.last("erase").header->payload().toHex(), QByteArray("01000600"));
    // The related object is the list read, so with a deferred refresh there is none of that type
    // to find.
    QCOMPARE(qobject_cast<RetrievePresetListRequest *>(erase->relatedObject()) != nullptr, !deferRefresh);
}

void TestPresetListSyncer::reorderReadsTheList()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    SimpleCommandRequest *reorder = syncer.reorderPresets({2, 0, 1}, false);
    QCOMPARE(rig.fresh(), (QStringList{"reorder", "list"}));
    // The new order follows a four-byte head, one byte for each preset: {2, 0, 1} gives 02 00 01.
    QCOMPARE(rig.last("reorder").header->payload().toHex(), QByteArray("01000000020001"));
    QVERIFY(qobject_cast<RetrievePresetListRequest *>(reorder->relatedObject()));
}

void TestPresetListSyncer::uploadEnd_data()
{
    QTest::addColumn<bool>("deferRefresh");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("stored") << false << false << QStringList{"list"};
    // A refused upload also leads to a new list read, so the list is taken from the device again
    // whatever became of the upload. Deferring suppresses the read in both cases.
    QTest::newRow("refused") << false << true << QStringList{"list"};
    QTest::newRow("stored, deferred") << true << false << QStringList();
    QTest::newRow("refused, deferred") << true << true << QStringList();
}

void TestPresetListSyncer::uploadEnd()
{
    QFETCH(bool, deferRefresh);
    QFETCH(bool, rejected);
    QFETCH(QStringList, after);
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    SubmitPresetRequest *submit = syncer.submitPresetImageAt({QByteArray(20, 'p')}, Index(4, true, 0), deferRefresh);
    QVERIFY(submit);
    // Nothing but the upload may be queued yet; the list read has to wait for its end.
    QCOMPARE(rig.fresh(), QStringList{"submit"});
    if (rejected)
        rig.reject("submit");
    else
        rig.answer("submit");
    QCOMPARE(rig.fresh(), after);
}

void TestPresetListSyncer::uploadsReserveDistinctSlots()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    syncer.retrievePresetList();
    rig.fresh();
    // Occupies the "up" slots 0 and 1, so the first free one is 2. The slots that are not "up" are
    // numbered separately and stay free from 0.
    rig.answer("list", QByteArray(), SyncerRig::listBlock({{0, true, 0}, {1, true, 0}}));
    rig.fresh();

    const QVector<QByteArray> image{QByteArray(8, 'i')};
    SubmitPresetRequest *first = syncer.submitPresetImage(image, Index(1, false, 0));
    SubmitPresetRequest *second = syncer.submitPresetImage(image, Index(1, false, 0));
    SubmitPresetRequest *plain = syncer.submitPresetImage(image, Index(0, true, 0));
    // Only the hint's first byte counts: it is the "up" flag of the slot.
    QCOMPARE(first->idx(), Index(2, true, 0));
    // The list has not changed since the first upload, so slot 2 still looks free in it. It is
    // skipped because the first upload has reserved it; without that both images would go to the
    // same slot.
    QCOMPARE(second->idx(), Index(3, true, 0));
    QCOMPARE(plain->idx(), Index(0, false, 0));
    // All three uploads are queued without waiting for one another. This call also moves rig.seen
    // past them, so rig.seen - 3 below is the first of the three.
    QCOMPARE(rig.fresh(), (QStringList{"submit", "submit", "submit"}));

    // The first upload fails: its slot stays taken until the list has been
    // read again and shows it free.
    rig.comm.reject(rig.comm.queued.at(rig.seen - 3), 3);
    SyncerRig::settle();
    QCOMPARE(rig.fresh(), QStringList{"list"});
    // Slots 2 and 3 are both still reserved, the first despite its failure, so this upload gets 4.
    QCOMPARE(syncer.submitPresetImage(image, Index(1, false, 0))->idx(), Index(4, true, 0));
    rig.fresh();
    // The commands queued since the rejection are the list read and then one more upload. With
    // rig.seen past both, rig.seen - 2 is the list read.
    rig.comm.answer(rig.comm.queued.at(rig.seen - 2), QByteArray(),
                    SyncerRig::listBlock({{0, true, 0}, {1, true, 0}}));
    SyncerRig::settle();
    // The new list shows only 0 and 1 in use, which releases the slot of the failed upload, and 2
    // is the lowest free one again.
    QCOMPARE(syncer.submitPresetImage(image, Index(1, false, 0))->idx(), Index(2, true, 0));
}

void TestPresetListSyncer::fullListRefusesBeforeAnyRequest()
{
    SyncerRig rig;
    PresetListSyncerUserBase syncer(&rig.device);
    // Fills indices 0 to 254. Index 255 is left out and the bank must still count as full: 255 is
    // not handed out as a slot, and recalls use it for a position that does not exist.
    QVector<Index> all;
    for (int i = 0; i <= 254; ++i)
        all << Index(quint8(i), true, 0);
    syncer.retrievePresetList();
    rig.fresh();
    rig.answer("list", QByteArray(), SyncerRig::listBlock(all));
    rig.fresh();
    QString message;
    // The exception comes straight out of the call, so a caller has to handle it there and gets no
    // request back. If nothing were thrown, message would stay empty and the comparison below
    // would fail.
    try {
        syncer.submitPresetImage({QByteArray(8, 'i')}, Index(1, false, 0));
    } catch (const SchedulePresetIdxFailed &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("PresetUploadSchedulerBank0 failed to find free PresetIndex"));
    QCOMPARE(rig.fresh(), QStringList());
}

void TestPresetListSyncer::submitAtUnknownPositionFails_data()
{
    QTest::addColumn<bool>("amp2");
    QTest::newRow("user base") << false;
    QTest::newRow("amp2") << true;
}

void TestPresetListSyncer::submitAtUnknownPositionFails()
{
    QFETCH(bool, amp2);
    SyncerRig rig;
    // Declared after the rig, so it is destroyed first, while the device the syncer was built with
    // still exists.
    std::unique_ptr<PresetListSyncer> syncer;
    if (amp2) {
        // The typed pointer is needed because setXoverListDemanded() belongs to the amp2 class;
        // syncer owns the object through the base class.
        auto *a = new PresetListSyncerAmp2(&rig.device);
        syncer.reset(a);
        // With the crossover list in demand, a spurious upload end would read it again.
        a->setXoverListDemanded(true);
        rig.fresh();
    } else {
        syncer.reset(new PresetListSyncerUserBase(&rig.device));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No preset at position 3$"));
    // No list has been read, so position 3 has no preset. The caller still gets a request object,
    // and the problem is reported through its failed signal.
    SubmitPresetRequest *submit = syncer->submitPresetAtPosition(3, nullptr);
    QSignalSpy failed(submit, &AbstractRequest::failed);
    // The spy is attached only after the call has returned, so the failure must arrive later from
    // the event loop. If it were emitted inside the call, no receiver could be connected in time
    // and this wait would run out.
    QVERIFY(failed.wait(1000));
    QCOMPARE(failed.first().first().value<AbstractRequest::FailureReason>(), AbstractRequest::ApplicationError);
    // Nothing was written and nothing is re-read.
    QCOMPARE(rig.fresh(), QStringList());
}

void TestPresetListSyncer::currentPresetIndex_data()
{
    QTest::addColumn<bool>("amp2");
    QTest::addColumn<Index>("expected");
    // The same device data means a different slot for the two classes: the user syncer reads
    // number 7 as a preset that is not "up", the amp2 syncer as one that is.
    QTest::newRow("user base") << false << Index(7, false, 0);
    QTest::newRow("amp2") << true << Index(7, true, 0);
}

void TestPresetListSyncer::currentPresetIndex()
{
    QFETCH(bool, amp2);
    QFETCH(Index, expected);
    SyncerRig rig;
    std::unique_ptr<PresetListSyncer> syncer;
    if (amp2)
        syncer.reset(new PresetListSyncerAmp2(&rig.device));
    else
        syncer.reset(new PresetListSyncerUserBase(&rig.device));
    QByteArray entry(68, '\0');
    // The current preset number is taken from this byte of the device's entry.
    entry[26] = 7;
    entry[33] = 'A';
    DeviceData data;
    data.append(entry);
    QCOMPARE(syncer->currentPresetIndex(data), expected);
}

// --- second-generation amplifiers ---------------------------------------------------

void TestPresetListSyncer::xoverDemand()
{
    SyncerRig rig;
    PresetListSyncerAmp2 syncer(&rig.device);
    QSignalSpy state(&syncer, &PresetListSyncerAmp2::xoverListSyncStateChanged);
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::OutOfSync));
    // Demand on a list that is out of sync starts a read at once. The state then goes through
    // Syncing to InSync, with one signal for each step.
    syncer.setXoverListDemanded(true);
    QCOMPARE(rig.fresh(), QStringList{"xover"});
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::Syncing));
    QCOMPARE(state.count(), 1);
    rig.answer("xover", QByteArray(), xoverBlock(xoverRecord(0, 3, "p1")));
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::InSync));
    QCOMPARE(state.count(), 2);
    QCOMPARE(syncer.xoverPresetInfoList().presetCount(), 1);

    // Demanded again while in step: nothing to read.
    syncer.setXoverListDemanded(false);
    syncer.setXoverListDemanded(true);
    QCOMPARE(rig.fresh(), QStringList());
    QCOMPARE(state.count(), 2);
}

void TestPresetListSyncer::overlappingXoverReads()
{
    SyncerRig rig;
    PresetListSyncerAmp2 syncer(&rig.device);
    QSignalSpy state(&syncer, &PresetListSyncerAmp2::xoverListSyncStateChanged);
    QSignalSpy retrieved(&syncer, &PresetListSyncerAmp2::retrievedXoverList);
    syncer.retrieveXoverList();
    syncer.retrieveXoverList();
    QCOMPARE(rig.fresh(), (QStringList{"xover", "xover"}));
    const DeviceCommand earlier = rig.comm.queued.at(0);
    const DeviceCommand later = rig.comm.queued.at(1);
    // Two reads are on their way but only one signal was sent, since the second call finds the
    // state already at Syncing.
    QCOMPARE(state.count(), 1);

    // The earlier read still delivers its list, but only the later one
    // decides the state.
    rig.comm.answer(earlier, QByteArray(), xoverBlock(xoverRecord(0, 3, "p1") + xoverRecord(0, 4, "p2")));
    SyncerRig::settle();
    QCOMPARE(retrieved.count(), 1);
    QCOMPARE(syncer.xoverPresetInfoList().presetCount(), 2);
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::Syncing));
    rig.comm.reject(later, 3);
    SyncerRig::settle();
    // The later read decides, so its failure makes the list out of sync even though the earlier
    // one delivered two presets. Those presets are not what the state speaks of.
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::OutOfSync));
    QCOMPARE(state.count(), 2);

    // And a stale failure does not undo a later success.
    syncer.retrieveXoverList();
    syncer.retrieveXoverList();
    rig.fresh();
    // The rig keeps old commands in its queue, so the second pair has the positions 2 and 3. The
    // later read, 3, is answered first here.
    rig.comm.answer(rig.comm.queued.at(3), QByteArray(), xoverBlock(xoverRecord(0, 5, "p3")));
    SyncerRig::settle();
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::InSync));
    rig.comm.reject(rig.comm.queued.at(2), 3);
    SyncerRig::settle();
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::InSync));
    // The list was replaced rather than added to: the two records of the first part are gone and
    // only p3 remains.
    QCOMPARE(syncer.xoverPresetInfoList().presetCount(), 1);
}

void TestPresetListSyncer::amp2ChangeEnds_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("deferRefresh");
    QTest::addColumn<bool>("demanded");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<int>("state");
    // Copied into int constants because the column is declared as int, and Qt Test requires the
    // streamed value to have exactly the type of its column.
    const int inSync = PresetListSyncerAmp2::InSync;
    const int syncing = PresetListSyncerAmp2::Syncing;
    const int outOfSync = PresetListSyncerAmp2::OutOfSync;
    QTest::newRow("erase user preset") << "erase" << true << false << true << QStringList{"list"} << inSync;
    QTest::newRow("erase user preset, deferred") << "erase" << true << true << true << QStringList() << inSync;
    // The up flag selects the list that a change touches. A slot that is not "up" belongs to the
    // crossover list, so here that list is read again instead of the user list.
    QTest::newRow("erase xover, demanded") << "erase" << false << false << true << QStringList{"xover"} << syncing;
    // Without demand the crossover list is only marked out of sync. The read is saved until
    // somebody asks for the list.
    QTest::newRow("erase xover") << "erase" << false << false << false << QStringList() << outOfSync;
    QTest::newRow("erase xover, deferred") << "erase" << false << true << true << QStringList() << outOfSync;
    QTest::newRow("store user preset") << "store" << true << false << false << QStringList{"list"} << inSync;
    QTest::newRow("refused user preset") << "refuse" << true << false << false << QStringList{"list"} << inSync;
    QTest::newRow("store user preset, deferred") << "store" << true << true << true << QStringList() << inSync;
    QTest::newRow("store xover, demanded") << "store" << false << false << true << QStringList{"xover"} << syncing;
    // As with user presets, a refused upload is treated like a stored one: the list no longer
    // counts as in sync.
    QTest::newRow("refused xover") << "refuse" << false << false << false << QStringList() << outOfSync;
    // After a deferred upload to a demanded list the state is Syncing although no read is queued.
    // The deferred erase above ends with OutOfSync under the same demand.
    QTest::newRow("store xover, deferred, demanded") << "store" << false << true << true << QStringList() << syncing;
    QTest::newRow("store xover, deferred") << "store" << false << true << false << QStringList() << outOfSync;
}

void TestPresetListSyncer::amp2ChangeEnds()
{
    QFETCH(QString, op);
    QFETCH(bool, up);
    QFETCH(bool, deferRefresh);
    QFETCH(bool, demanded);
    QFETCH(QStringList, reads);
    QFETCH(int, state);
    SyncerRig rig;
    PresetListSyncerAmp2 syncer(&rig.device);
    syncer.retrieveXoverList();
    rig.fresh();
    rig.answer("xover", QByteArray(), xoverBlock(xoverRecord(0, 3, "p1")));
    // The list has just been read, so setting the demand queues nothing. All rows thus start from
    // InSync with an empty queue, and what follows comes from the change alone.
    syncer.setXoverListDemanded(demanded);
    QCOMPARE(rig.fresh(), QStringList());

    const Index idx(3, up, 0);
    if (op == "erase") {
        SimpleCommandRequest *erase = syncer.erasePreset(idx, deferRefresh, 0);
        QCOMPARE(rig.fresh(), QStringList{"erase"} + reads);
        // The erase refers to its follow-up read exactly when there is one, whichever of the two
        // lists is read.
        QCOMPARE(erase->relatedObject() != nullptr, !reads.isEmpty());
    } else {
        syncer.submitPresetImageAt({QByteArray(8, 'x')}, idx, deferRefresh);
        QCOMPARE(rig.fresh(), QStringList{"submit"});
        if (op == "store")
            rig.answer("submit");
        else
            rig.reject("submit");
        // For uploads the read is checked only after the answer or the rejection, since it is the
        // end of the upload that triggers it.
        QCOMPARE(rig.fresh(), reads);
    }
    QCOMPARE(syncer.xoverListSyncState(), state);
}

void TestPresetListSyncer::amp2ReservesByHint()
{
    SyncerRig rig;
    PresetListSyncerAmp2 syncer(&rig.device);
    syncer.retrieveXoverList();
    rig.fresh();
    // Occupies the slots 0 and 1 that are not "up". For this syncer those are filled from the
    // crossover list, while the "up" slots follow the user list, which has not been read and
    // leaves them all free.
    rig.answer("xover", QByteArray(), xoverBlock(xoverRecord(0, 0, "p1") + xoverRecord(0, 1, "p2")));
    const QVector<QByteArray> image{QByteArray(8, 'i')};
    QCOMPARE(syncer.submitPresetImage(image, Index(1, false, 0))->idx(), Index(0, true, 0));
    // The hint's first byte is its index, here 0, so a slot that is not "up" is wanted despite the
    // true in the hint. 0 and 1 are in use, which gives 2, and the next upload gets 3 because 2 is
    // now reserved.
    QCOMPARE(syncer.submitPresetImage(image, Index(0, true, 0))->idx(), Index(2, false, 0));
    QCOMPARE(syncer.submitPresetImage(image, Index(0, true, 0))->idx(), Index(3, false, 0));
}

void TestPresetListSyncer::amp2ListReadCoversBoth()
{
    SyncerRig rig;
    PresetListSyncerAmp2 syncer(&rig.device);
    AbstractRequest *read = syncer.retrievePresetList();
    QSignalSpy finished(read, &AbstractRequest::finished);
    QCOMPARE(rig.fresh(), (QStringList{"xover", "list"}));
    rig.answer("list", QByteArray(), SyncerRig::listBlock({{1, true, 0}}));
    // The returned request stands for both reads and finishes only when the second one is
    // answered. The user list is answered first here although it was queued last.
    QCOMPARE(finished.count(), 0);
    rig.answer("xover", QByteArray(), xoverBlock(xoverRecord(0, 3, "p1")));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(syncer.presetList().count(0), 1);
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::InSync));
}

void TestPresetListSyncer::amp2RefreshAll_data()
{
    QTest::addColumn<bool>("demanded");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<int>("state");
    // The order differs from retrievePresetList(), which queues the crossover read first.
    QTest::newRow("demanded") << true << QStringList{"list", "xover"} << int(PresetListSyncerAmp2::Syncing);
    // Without demand a full refresh leaves the crossover list unread but no longer trusts it, so
    // it falls from InSync to OutOfSync.
    QTest::newRow("not demanded") << false << QStringList{"list"} << int(PresetListSyncerAmp2::OutOfSync);
}

void TestPresetListSyncer::amp2RefreshAll()
{
    QFETCH(bool, demanded);
    QFETCH(QStringList, reads);
    QFETCH(int, state);
    SyncerRig rig;
    PresetListSyncerAmp2 syncer(&rig.device);
    syncer.retrieveXoverList();
    rig.fresh();
    rig.answer("xover", QByteArray(), xoverBlock(xoverRecord(0, 3, "p1")));
    syncer.setXoverListDemanded(demanded);
    QSignalSpy changed(&syncer, &PresetListSyncer::activePresetChanged);
    syncer.refreshAll();
    // The query for the active preset is not among these commands, because it is queued only after
    // the list has been answered.
    QCOMPARE(rig.fresh(), reads);
    QCOMPARE(syncer.xoverListSyncState(), state);
    QCOMPARE(changed.count(), 1);
}

void TestPresetListSyncer::waitingForTheXoverList()
{
    SyncerRig rig;
    PresetListSyncerAmp2 syncer(&rig.device);
    int ready = 0;
    QList<AbstractRequest::FailureReason> failures;
    auto onReady = [&ready]() { ++ready; };
    auto onFailed = [&failures](AbstractRequest::FailureReason r) { failures << r; };

    // Two callers wait for one read.
    syncer.whenXoverListInSync(onReady, onFailed);
    syncer.whenXoverListInSync(onReady, onFailed);
    // The second caller joins the read that the first one started instead of queueing another.
    QCOMPARE(rig.fresh(), QStringList{"xover"});
    rig.reject("xover", 3);
    QCOMPARE(failures, (QList<AbstractRequest::FailureReason>{AbstractRequest::Rejected, AbstractRequest::Rejected}));
    QCOMPARE(ready, 0);

    // Both earlier callers were dropped with the failure. After the next success ready is
    // therefore 1, not 3.
    syncer.whenXoverListInSync(onReady, onFailed);
    QCOMPARE(rig.fresh(), QStringList{"xover"});
    rig.answer("xover", QByteArray(), xoverBlock(xoverRecord(0, 3, "p1")));
    QCOMPARE(ready, 1);

    // In step: at once, without a read.
    syncer.whenXoverListInSync(onReady, onFailed);
    // The callback has already run when the call returns, so callers must be ready for it to be
    // invoked before their next statement.
    QCOMPARE(ready, 2);
    QCOMPARE(rig.fresh(), QStringList());

    // A callback that throws stays inside the syncer.
    syncer.setXoverListDemanded(false);
    // With no demand this only marks the crossover list out of sync, so the next caller really has
    // to wait for a read and its callback runs while the answer is handled.
    syncer.refreshAll();
    rig.fresh();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error in a crossover list callback: thrown$"));
    syncer.whenXoverListInSync([]() { throw Exception(QStringLiteral("thrown")); }, onFailed);
    rig.answer("xover", QByteArray(), xoverBlock(xoverRecord(0, 3, "p1")));
    // The list still ends up in sync; an exception from a callback does not undo the successful
    // read.
    QCOMPARE(syncer.xoverListSyncState(), int(PresetListSyncerAmp2::InSync));
}

void TestPresetListSyncer::xoverListAnswers_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("presets");
    QTest::newRow("two records") << xoverBlock(xoverRecord(0, 3, "p1") + xoverRecord(1, 4, "p2")) << none << 2;
    QTest::newRow("no record") << xoverBlock(QByteArray()) << none << 0;
    // One byte less than the four-byte head. A count of -1 stands for a request that must fail.
    QTest::newRow("too short") << QByteArray(3, '\0') << none << -1;
    QTest::newRow("unknown flags") << QByteArray::fromHex("01000000") << none << -1;
    QByteArray claimsChannels = xoverRecord(0, 4, "p2");
    // Byte 2 claims five channels behind this record. It is the last one in the block, so nothing
    // is left for them, and the whole answer is refused, including the good record before it.
    claimsChannels[2] = 5;
    QTest::newRow("channels missing")
        << xoverBlock(xoverRecord(0, 3, "p1") + claimsChannels)
        << "Receviced broken XoverPresetInfoList from \"\" (uid=0x42, dti=0x0, fw=-1.-1.-1.-1) : "
           "Failed to parse preset list: 5 channels claimed, 0 bytes left"
        << -1;
}

void TestPresetListSyncer::xoverListAnswers()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, warning);
    QFETCH(int, presets);
    SyncerRig rig;
    auto *request = new RetrieveXoverPresetInfoListRequest(&rig.device);
    QSignalSpy finished(request, &AbstractRequest::finished);
    QSignalSpy failed(request, &AbstractRequest::failed);
    int count = -1;
    // The list is read while the finished signal is being emitted, so the check does not depend on
    // the request still existing afterwards. If the request fails, count stays at -1.
    connect(request, &AbstractRequest::finished, this, [&]() { count = request->list().presetCount(); });
    request->send();
    QCOMPARE(rig.fresh(), QStringList{"xover"});
    QCOMPARE(rig.last("xover").header->payload().toHex(), QByteArray("20010000"));
    // Registered only for rows with a warning, because an expected message that does not arrive
    // would itself fail the test.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    rig.answer("xover", QByteArray(), block);
    QCOMPARE(finished.count(), presets >= 0 ? 1 : 0);
    QCOMPARE(failed.count(), presets >= 0 ? 0 : 1);
    if (presets >= 0)
        QCOMPARE(count, presets);
    else
        QCOMPARE(failed.first().first().value<AbstractRequest::FailureReason>(), AbstractRequest::ApplicationError);
}

void TestPresetListSyncer::identityOfTheSyncersDevice()
{
    SyncerRig rig;
    // Only the bytes used below matter: the first one comes back as the device type id and the one
    // at 33 as the name in the log prefix.
    QByteArray entry(68, '\0');
    entry[0] = 0x1f;
    entry[33] = 'A';
    entry[65] = 0x07;
    DeviceData data;
    data.append(entry);
    auto *syncer = new PresetListSyncerUserBase(&rig.device);
    // init() connects the two: afterwards the device points to this syncer, and the syncer's
    // identity and log prefix show the type id and name from the entry.
    rig.device.init(data, nullptr, nullptr, 1, {}, syncer);
    QCOMPARE(rig.device.presetListSyncer, static_cast<PresetListSyncer *>(syncer));
    QCOMPARE(deviceIdentityOfSyncer(syncer), deviceIdentityOf(&rig.device));
    QCOMPARE(deviceIdentityOfSyncer(syncer).deviceTypeId, 0x1f);
    // A null syncer is allowed and gives a default identity.
    QCOMPARE(deviceIdentityOfSyncer(nullptr), DeviceIdentity());
    QCOMPARE(syncer->logPrefix(), QStringLiteral("PLS::\"A\" (uid=0x42, dti=0x1f, fw=0.0.0.0)"));
}

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
HALCYRA_TEST_MAIN(TestPresetListSyncer)
#include "tst_presetlistsyncer.moc"
