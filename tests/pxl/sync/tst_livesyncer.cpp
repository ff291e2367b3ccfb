/*
 * Checks a LiveSyncer between a preset model and a fake device: edits of the model must leave as
 * live commands, and command groups handed in must change the model. init() leaves the syncer
 * Synced with an empty transition list; a test then edits the preset, waits until the commands
 * show up in comm->queued and answers or rejects them by hand. Expected records are built with the
 * library's own record builders, so the checks concern order, grouping and values. State changes
 * are recorded by a signal spy as pairs of state and reason.
 */
#include <QtTest>
#include <memory>

#include "pxa/link/basicheader.h"
#include "pxa/link/livecmd.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "pxl/sync/livesyncer.h"

#include "support/developerpresets.h"
#include "support/devicedatafixture.h"
#include "support/linktimingguard.h"
#include "support/logcapture.h"
#include "support/requestfakes.h"
#include "support/testmain.h"

using namespace Pxl;
using Pxa::TIAddr;

namespace {

const Pxa::ConnectionInfo liveSyncerInfo(QHostAddress(QStringLiteral("127.0.0.2")));

TIAddr input(int i, const char *tag)
{
    return TIAddr{"device", "input", i}.child(QString::fromLatin1(tag));
}

// Addresses a band of input 1, the input to which init() gives bands 0 to 2.
TIAddr band(int n, const char *tag)
{
    return TIAddr{"device", "input", 1, "eq", n}.child(QString::fromLatin1(tag));
}

// The live record a queued command carries.
Pxa::LiveCmd recordOf(const Pxa::DeviceCommand &command)
{
    // A command with another header class, another type or a payload shorter than one record comes
    // back as a default-constructed record, with no other sign to the caller.
    Pxa::LiveCmd record;
    const auto *h = dynamic_cast<const Pxa::BasicHeader *>(command.header.data());
    if (!h || h->type() != 0x01 || h->payload().size() < Pxa::LiveCmd::RecordSize)
        return record;
    // The fixed-size record comes first; what follows is its text, empty for a plain value.
    record.bytes = h->payload().left(Pxa::LiveCmd::RecordSize);
    record.text = h->payload().mid(Pxa::LiveCmd::RecordSize);
    return record;
}

// The sizes of the groups sent, from the syncer's log.
QList<int> groupSizes(const LogCapture &log)
{
    // The pattern is anchored to the whole log line, so a changed wording in the syncer gives an
    // empty list here. The LogCapture has to exist before the edits are sent.
    static const QRegularExpression line(QStringLiteral("^debug: Sending group of (\\d+) cmds$"));
    QList<int> sizes;
    for (const QString &l : log.lines()) {
        const auto m = line.match(l);
        if (m.hasMatch())
            sizes.append(m.captured(1).toInt());
    }
    return sizes;
}

using Transitions = QList<QPair<int, int>>;

// Each pair is the new state and then the reason, taken as int so that both enums fit one list
// type.
Transitions transitionsOf(const QSignalSpy &spy)
{
    Transitions t;
    for (const auto &args : spy)
        t.append({args.at(0).toInt(), args.at(1).toInt()});
    return t;
}

} // namespace

class TestLiveSyncer : public QObject
{
    Q_OBJECT
    const LinkTimingGuard timing{Pxa::LinkTiming::defaults()};

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void singleCommandsTravelTenToARequest_data();
    void singleCommandsTravelTenToARequest();
    void repeatedEditsCollapse();
    void eqBandDelaysRecomputeUntilItsLastParameter();
    void textTravelsAlone();
    void removalRenumbersPendingChanges();
    void eqAdditionOnOtherDevicesEndsLiveOperation();
    void failedGroupEndsLiveOperation();
    void finishedGroupAfterSwitchOffStaysOff();
    void remoteChanges();
    void specialValueTwoWhileGroupsInFlight();
    void editThatCannotBeBuiltEndsLiveOperation();
    void deviceGoneEndsEverything();

private:
    void answerAll();

    std::unique_ptr<DeveloperPresets> m_presets;
    std::unique_ptr<FakeCommunicator> comm;
    // Deleted by cleanup(); a test that deletes it earlier must set it to null.
    FakeDevice *device = nullptr;
    std::unique_ptr<Pxa::DPreset> preset;
    LiveSyncer *syncer = nullptr;
    std::unique_ptr<QSignalSpy> states;
};

void TestLiveSyncer::initTestCase()
{
    registerMetaTypes();
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestLiveSyncer::init()
{
    // The model gets its inputs and bands before the syncer is created, so that this set-up does
    // not count as edits to send.
    comm = std::make_unique<FakeCommunicator>();
    device = new FakeDevice(comm.get(), liveSyncerInfo);
    device->data = ::device(176, "1.0.0.0"); // its running settings are a global preset
    preset = m_presets->make(4001);
    preset->setPresetTypeId(4001);
    preset->deviceItem()->setChildCount("input", 4);
    preset->item(TIAddr{"device", "input", 1})->setChildCount("eq", 3);
    // Gains of -1, -2 and -3 tell the bands apart once a removal has renumbered them.
    for (int n = 0; n < 3; ++n)
        preset->setValue(band(n, "gain"), -1.0 - n);
    syncer = new LiveSyncer(preset.get(), device);
    states = std::make_unique<QSignalSpy>(syncer, &LiveSyncer::syncStateChanged);
    // Switching to Synced is itself a transition, so the spy is cleared afterwards and tests see
    // just their own.
    syncer->setState(LiveSyncer::Synced);
    states->clear();
}

void TestLiveSyncer::cleanup()
{
    // The syncer was built on the preset and the device, and the device on the communicator, so
    // they go in reverse order. Deleting a null device is harmless.
    delete syncer;
    syncer = nullptr;
    delete device;
    device = nullptr;
    preset.reset();
    comm.reset();
}

void TestLiveSyncer::answerAll()
{
    for (const Pxa::DeviceCommand &c : comm->queued)
        comm->answer(c);
}

void TestLiveSyncer::singleCommandsTravelTenToARequest_data()
{
    // Ten commands fill a request, so eleven changes need two, with 10 and 1 commands.
    QTest::addColumn<int>("changes");
    QTest::addColumn<QList<int>>("groups");
    QTest::newRow("one") << 1 << QList<int>{1};
    QTest::newRow("ten") << 10 << QList<int>{10};
    QTest::newRow("eleven") << 11 << QList<int>{10, 1};
    QTest::newRow("twelve") << 12 << QList<int>{10, 2};
}

void TestLiveSyncer::singleCommandsTravelTenToARequest()
{
    QFETCH(int, changes);
    QFETCH(QList<int>, groups);

    LogCapture log;
    const char *tags[] = {"gain", "mute", "solo"};
    QList<TIAddr> changed;
    for (int i = 0; i < changes; ++i) {
        // Each change needs an address of its own, as edits of one address collapse. Four inputs
        // times three tags give the twelve that the largest row needs; change 5, for example, is
        // "mute" of input 1. Switches are inverted so that the value really changes.
        const TIAddr a = input(i % 4, tags[i / 4]);
        preset->setValue(a, i / 4 == 0 ? QVariant(-2.0 - i) : QVariant(!preset->value(a).toBool()));
        changed.append(a);
    }
    QCOMPARE(syncer->state(), LiveSyncer::Sending);
    // The queue counts commands while inFlightCount() counts groups: eleven changes give 11 and 2.
    QTRY_COMPARE(comm->queued.size(), changes);
    QCOMPARE(groupSizes(log), groups);
    QCOMPARE(syncer->inFlightCount(), groups.size());
    // In the order of the edits, each with the value the model holds.
    for (int i = 0; i < changes; ++i)
        QCOMPARE(recordOf(comm->queued.at(i)).bytes, Pxa::liveValueRecord(changed.at(i), *preset, false).bytes);

    answerAll();
    QTRY_COMPARE(syncer->state(), LiveSyncer::Synced);
    // Even with two groups there is one change to Sending and one back to Synced, so the answer to
    // the first group must not report Synced early.
    QCOMPARE(transitionsOf(*states), (Transitions{{LiveSyncer::Sending, LiveSyncer::Normal},
                                                  {LiveSyncer::Synced, LiveSyncer::Normal}}));
}

void TestLiveSyncer::repeatedEditsCollapse()
{
    // Eight edits of one address leave a single pending change, and its record carries the value
    // the model holds at the end, -7.
    for (int i = 0; i < 8; ++i)
        preset->setValue(input(0, "gain"), -1.0 * i);
    QCOMPARE(syncer->pendingCount(), 1);
    QTRY_COMPARE(comm->queued.size(), 1);
    QCOMPARE(recordOf(comm->queued.at(0)).bytes, Pxa::liveValueRecord(input(0, "gain"), *preset, false).bytes);
}

void TestLiveSyncer::eqBandDelaysRecomputeUntilItsLastParameter()
{
    // Both parameters belong to one band: the first record must carry the delay flag and the last
    // must not, otherwise the recompute would stay put off.
    preset->setValue(band(1, "gain"), 3.0);
    preset->setValue(band(1, "frequency"), 500.0);
    QTRY_COMPARE(comm->queued.size(), 2);
    QVERIFY(recordOf(comm->queued.at(0)).delayRecompute());
    QVERIFY(!recordOf(comm->queued.at(1)).delayRecompute());
}

void TestLiveSyncer::textTravelsAlone()
{
    LogCapture log;
    // The name sits between two gains. Because the order of the edits is kept, it splits them into
    // three groups of one instead of letting the gains share a request.
    preset->setValue(input(0, "gain"), -4.0);
    preset->setValue(input(0, "name"), QStringLiteral("Vox"));
    preset->setValue(input(1, "gain"), -5.0);
    QTRY_COMPARE(comm->queued.size(), 3);
    QCOMPARE(groupSizes(log), (QList<int>{1, 1, 1}));
    QVERIFY(recordOf(comm->queued.at(1)).isString());
    // The length 4 includes the terminating zero, which travels with the text.
    QCOMPARE(recordOf(comm->queued.at(1)).text, QByteArray("Vox", 4));
}

void TestLiveSyncer::removalRenumbersPendingChanges()
{
    preset->setValue(band(2, "gain"), 6.0);
    preset->setValue(band(1, "quality"), 2.0);
    // Just the path of this record is used later; its value 0 plays no part.
    const Pxa::LiveCmd expectedAfter = Pxa::binaryValueRecord(band(1, "gain"), 0, false);
    Pxa::TreeItem *in = preset->item(TIAddr{"device", "input", 1});
    in->removeChild(in->child("eq", 1));
    // The removal and the renumbered change of the former band 2 leave at once;
    // the change of the removed band is dropped.
    QTRY_COMPARE(comm->queued.size(), 2);
    const Pxa::LiveCmd removal = recordOf(comm->queued.at(0));
    // The path in a record lacks the first two entries of the full tag id path, so they are cut
    // off before comparing.
    QCOMPARE(removal.tagIdPath(), TIAddr({"device", "input", 1, "eq", 1}).toTagIdPath().mid(2, 10));
    // On a band's own address, the value 0 stands for removal.
    QCOMPARE(removal.value(), 0);
    const Pxa::LiveCmd moved = recordOf(comm->queued.at(1));
    QCOMPARE(moved.tagIdPath(), expectedAfter.tagIdPath());
    // Built after the removal, when band 1 is the former band 2 with its gain of 6.
    QCOMPARE(moved.bytes, Pxa::liveValueRecord(band(1, "gain"), *preset, false).bytes);
    QCOMPARE(syncer->pendingCount(), 0);
}

void TestLiveSyncer::eqAdditionOnOtherDevicesEndsLiveOperation()
{
    // The device data is exchanged before the edit. The state is then checked without waiting, so
    // the switch to Off has to happen within addChild().
    device->data = ::device(128, "1.0.3.2");
    preset->item(TIAddr{"device", "input", 1})->addChild("eq");
    QCOMPARE(transitionsOf(*states), (Transitions{{LiveSyncer::Off, LiveSyncer::Normal}}));
    QCoreApplication::processEvents();
    QCOMPARE(comm->queued.size(), 0);
}

void TestLiveSyncer::failedGroupEndsLiveOperation()
{
    preset->setValue(input(0, "gain"), -4.0);
    QTRY_COMPARE(comm->queued.size(), 1);
    // One change is in flight and another still pending when the device refuses, so the failure
    // has to clear both counts.
    preset->setValue(input(1, "gain"), -4.0);
    QCOMPARE(syncer->pendingCount(), 1);
    comm->reject(comm->queued.at(0), Pxa::DeviceErrorCode::Busy);
    QTRY_COMPARE(syncer->state(), LiveSyncer::Off);
    QCOMPARE(transitionsOf(*states).last(), qMakePair(int(LiveSyncer::Off), int(LiveSyncer::Error)));
    QCOMPARE(syncer->pendingCount(), 0);
    QCOMPARE(syncer->inFlightCount(), 0);
}

void TestLiveSyncer::finishedGroupAfterSwitchOffStaysOff()
{
    preset->setValue(input(0, "gain"), -4.0);
    QTRY_COMPARE(comm->queued.size(), 1);
    // The answer comes after the switch-off. Ending the group must not carry the state back to
    // Synced.
    syncer->setState(LiveSyncer::Off);
    answerAll();
    QTRY_COMPARE(syncer->inFlightCount(), 0);
    QCOMPARE(syncer->state(), LiveSyncer::Off);
}

void TestLiveSyncer::remoteChanges()
{
    // Joins the records, each followed by its text, and parses the bytes into a group as the
    // syncer expects it.
    auto groupOf = [](const QList<Pxa::LiveCmd> &records) {
        QByteArray bytes;
        for (const Pxa::LiveCmd &r : records)
            bytes += r.bytes + r.text;
        return Pxa::LiveCmdGroup::parse(bytes);
    };
    const Pxa::LiveCmd valid = Pxa::binaryValueRecord(input(2, "mute"), 1, false);

    // Ignored while off.
    syncer->setState(LiveSyncer::Off);
    syncer->onLiveCmdGroupReceived(groupOf({valid}));
    QCOMPARE(preset->value(input(2, "mute")).toBool(), false);

    // An unknown address loses sync; the valid value after it still reaches
    // the model and is not sent back.
    syncer->setState(LiveSyncer::Synced);
    states->clear();
    // Input 3 has no band 0 here, so the model cannot resolve this address.
    const Pxa::LiveCmd unknown = Pxa::binaryValueRecord(TIAddr{"device", "input", 3, "eq", 0, "gain"}, 1, false);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Notification for unknown addr: .* Losing sync\\.$")));
    syncer->onLiveCmdGroupReceived(groupOf({unknown, valid}));
    QCOMPARE(transitionsOf(*states), (Transitions{{LiveSyncer::Off, LiveSyncer::Error}}));
    QCOMPARE(preset->value(input(2, "mute")).toBool(), true);

    // Bands added and removed by the device, and a request to read again.
    syncer->setState(LiveSyncer::Synced);
    states->clear();
    // Value 1 adds a band at index 3, behind 0 to 2, and value 0 removes band 0. That leaves 3 + 1
    // - 1 = 3 bands, and the former band 1 with gain -2 is now band 0.
    syncer->onLiveCmdGroupReceived(groupOf({Pxa::binaryValueRecord(TIAddr{"device", "input", 1, "eq", 3}, 1, false),
                                            Pxa::binaryValueRecord(TIAddr{"device", "input", 1, "eq", 0}, 0, false)}));
    QCOMPARE(preset->childCount(TIAddr{"device", "input", 1}, "eq"), 3);
    QCOMPARE(preset->value(band(0, "gain")).toDouble(), -2.0);
    QCOMPARE(syncer->state(), LiveSyncer::Synced);
    // Value 2 asks for a new read of the preset, so live operation ends with DeviceResync as its
    // reason, not Error.
    syncer->onLiveCmdGroupReceived(groupOf({Pxa::binaryValueRecord(TIAddr{"device", "input", 1, "eq", 0}, 2, false)}));
    QCOMPARE(transitionsOf(*states), (Transitions{{LiveSyncer::Off, LiveSyncer::DeviceResync}}));
    // Running the event loop shows that none of the device's own changes is echoed back to it.
    QCoreApplication::processEvents();
    QCOMPARE(comm->queued.size(), 0);
}

void TestLiveSyncer::specialValueTwoWhileGroupsInFlight()
{
    preset->setValue(input(0, "gain"), -4.0);
    QTRY_COMPARE(comm->queued.size(), 1);
    states->clear();
    // The same value 2 that gives DeviceResync on an idle syncer must end in Error while a group
    // is under way, and the group no longer counts as in flight.
    syncer->onLiveCmdGroupReceived(Pxa::LiveCmdGroup::parse(
        Pxa::binaryValueRecord(TIAddr{"device", "input", 1, "eq", 0}, 2, false).bytes));
    QCOMPARE(transitionsOf(*states), (Transitions{{LiveSyncer::Off, LiveSyncer::Error}}));
    QCOMPARE(syncer->inFlightCount(), 0);
}

void TestLiveSyncer::editThatCannotBeBuiltEndsLiveOperation()
{
    // The edited input goes away before the batch leaves; its change can no
    // longer be turned into commands.
    preset->setValue(input(3, "gain"), -4.0);
    // This change could still be built, yet it is dropped together with the broken one: the
    // pending count ends at 0.
    preset->setValue(input(0, "gain"), -3.0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not build live commands: ")));
    {
        // With the preset's signals blocked, the syncer does not hear that input 3 is gone and
        // keeps its pending change.
        const QSignalBlocker quiet(preset.get());
        preset->deviceItem()->setChildCount("input", 3);
    }
    // Called directly instead of waiting for the batch, so the results can be checked at once.
    syncer->processPendingChanges();
    QCOMPARE(syncer->state(), LiveSyncer::Off);
    QCOMPARE(transitionsOf(*states).last(), qMakePair(int(LiveSyncer::Off), int(LiveSyncer::Error)));
    QCOMPARE(syncer->pendingCount(), 0);
}

void TestLiveSyncer::deviceGoneEndsEverything()
{
    preset->setValue(input(0, "gain"), -4.0);
    QTRY_COMPARE(comm->queued.size(), 1);
    preset->setValue(input(1, "gain"), -4.0);
    delete device;
    // Keeps cleanup() from deleting the device a second time.
    device = nullptr;
    QCOMPARE(syncer->state(), LiveSyncer::Off);
    QCOMPARE(transitionsOf(*states).last(), qMakePair(int(LiveSyncer::Off), int(LiveSyncer::Error)));
    QCOMPARE(syncer->pendingCount(), 0);
    // The command already queued is withdrawn from the communicator, which may take a turn of the
    // event loop.
    QTRY_COMPARE(comm->cancelled.size(), 1);
    // A timer left running would try to send a batch with no device there.
    QVERIFY(!syncer->findChild<QTimer *>()->isActive());
}

HALCYRA_TEST_MAIN(TestLiveSyncer)
#include "tst_livesyncer.moc"
