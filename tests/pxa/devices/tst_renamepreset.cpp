#include <QtTest>

#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/link/linktiming.h"
#include "pxa/devices/renamepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "support/testmain.h"

#include "support/linktimingguard.h"
#include "support/syncerrig.h"
#include "support/zorconverter.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

struct RenameOutcome
{
    int finished = 0;
    int failed = 0;
    AbstractRequest::FailureReason reason = AbstractRequest::Aborted;
    int errorCode = -1;
    int stateAtEnd = -1;
    QList<double> progress;
};

void watch(RenamePresetRequest *r, RenameOutcome &o)
{
    QObject::connect(r, &AbstractRequest::finished, [&o, r]() {
        ++o.finished;
        o.stateAtEnd = r->state();
    });
    QObject::connect(r, &AbstractRequest::failed, [&o, r](AbstractRequest::FailureReason reason) {
        ++o.failed;
        o.reason = reason;
        o.errorCode = r->errorCode().code;
        o.stateAtEnd = r->state();
    });
    QObject::connect(r, &AbstractRequest::progressed, [&o](double p) { o.progress << p; });
}

// A device with a user-base syncer and a converter that can rename presets
// of type 6500.
struct RenameRig : SyncerRig
{
    ZorConverter zor;
    PresetListSyncerUserBase *syncer = nullptr;

    explicit RenameRig(bool withSyncer = true)
    {
        QByteArray entry(68, '\0');
        entry[33] = 'A';
        DeviceData data;
        data.append(entry);
        if (withSyncer)
            syncer = new PresetListSyncerUserBase(&device);
        device.init(data, &zor.converter, zor.presetPreprocessorForDeviceType(0), 1, {}, syncer);
    }
};

} // namespace

class TestRenamePreset : public QObject
{
    Q_OBJECT
    // The tests expect the default timing profile.
    const LinkTimingGuard timing{LinkTiming::defaults()};

private slots:
    void renames_data();
    void renames();
    void unpatchableImageFails();
    void failingStep_data();
    void failingStep();
    void flashReset_data();
    void flashReset();
    void liveUpload_data();
    void liveUpload();
};

void TestRenamePreset::renames_data()
{
    QTest::addColumn<bool>("activeKnown");
    QTest::addColumn<Index>("active");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QStringList>("tail");
    QTest::addColumn<int>("recallMode");
    QTest::newRow("another preset") << true << Index(2, true, 0) << false << QStringList() << -1;
    QTest::newRow("no active preset known") << false << Index() << false << QStringList() << -1;
    QTest::newRow("the active preset") << true << Index(5, true, 0) << false << QStringList{"recall", "active"} << 1;
    QTest::newRow("the changed active preset")
        << true << Index(5, true, 0) << true << QStringList{"recall", "active"} << 9;
}

void TestRenamePreset::renames()
{
    QFETCH(bool, activeKnown);
    QFETCH(Index, active);
    QFETCH(bool, dirty);
    QFETCH(QStringList, tail);
    QFETCH(int, recallMode);
    RenameRig rig;
    if (activeKnown)
        rig.syncer->setActivePresetReferences(active, active, dirty);
    QSignalSpy changed(rig.syncer, &PresetListSyncer::activePresetChanged);

    auto *rename = new RenamePresetRequest(&rig.device, Index(5, true, 0), QStringLiteral("New name"));
    RenameOutcome o;
    watch(rename, o);
    QCOMPARE(rename->state(), RenamePresetRequest::ReceivingPreset);
    QCOMPARE(rig.fresh(), QStringList{"read"});
    // Read slot 5 of the user presets, component 0.
    QCOMPARE(rig.last("read").header->payload().toHex(), QByteArray("01000500"));
    QCOMPARE(rig.last("read").header->component(), quint8(0));
    rig.answer("read", QByteArray(), rig.zor.imageNamed(QStringLiteral("Old")));

    QCOMPARE(rename->state(), RenamePresetRequest::SendingPreset);
    QCOMPARE(rename->recallAfter(), !tail.isEmpty());
    QCOMPARE(rig.fresh(), QStringList{"submit"});
    const DeviceCommand submit = rig.last("submit");
    // Block size, then slot 5 of the user presets.
    QCOMPARE(submit.header->payload().mid(4).toHex(), QByteArray("01000500"));
    QCOMPARE(qFromLittleEndian<quint32>(submit.header->payload().constData()), quint32(submit.payload.size()));
    QCOMPARE(rig.zor.nameIn(submit.payload), QStringLiteral("New name"));
    rig.answer("submit");

    QCOMPARE(rig.fresh(), tail);
    if (!tail.isEmpty()) {
        QCOMPARE(o.finished, 0);
        QCOMPARE(rename->state(), RenamePresetRequest::SilentRecalling);
        QCOMPARE(int(quint8(rig.last("recall").header->payload().at(0))), recallMode);
        rig.answer("recall");
    }
    QCOMPARE(o.finished, 1);
    QCOMPARE(o.failed, 0);
    QCOMPARE(o.stateAtEnd, int(RenamePresetRequest::Finished));
    QVERIFY(!o.progress.isEmpty());
    QCOMPARE(o.progress.last(), 1.0);
    QCOMPARE(o.progress.first(), 0.5);
    // The recall is silent.
    QCOMPARE(changed.count(), 0);
}

void TestRenamePreset::unpatchableImageFails()
{
    RenameRig rig;
    auto *rename = new RenamePresetRequest(&rig.device, Index(5, true, 0), QStringLiteral("New name"));
    RenameOutcome o;
    watch(rename, o);
    rig.fresh();
    QByteArray image = rig.zor.imageNamed(QStringLiteral("Old"));
    const char pti9999[4] = {char(0x0F), char(0x27), 0, 0};
    image.replace(28, 4, pti9999, 4);
    QTest::ignoreMessage(QtWarningMsg,
                         "Failed to patch the name of the received preset: Patch name failed: PTI 9999 unsupported");
    rig.answer("read", QByteArray(), image);
    QCOMPARE(o.failed, 1);
    QCOMPARE(o.finished, 0);
    QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    QCOMPARE(o.stateAtEnd, int(RenamePresetRequest::Failed));
    QCOMPARE(rig.fresh(), QStringList());
}

void TestRenamePreset::failingStep_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<AbstractRequest::FailureReason>("reason");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("state");
    QTest::newRow("read refused") << false << "read" << false << AbstractRequest::Rejected << 3
                                  << int(RenamePresetRequest::ReceivingPreset);
    QTest::newRow("read timed out") << false << "read" << true << AbstractRequest::TimedOut << 0xFFFF
                                    << int(RenamePresetRequest::ReceivingPreset);
    QTest::newRow("upload refused") << true << "submit" << false << AbstractRequest::Rejected << 3
                                    << int(RenamePresetRequest::SendingPreset);
    QTest::newRow("upload timed out") << false << "submit" << true << AbstractRequest::TimedOut << 0xFFFF
                                      << int(RenamePresetRequest::SendingPreset);
    QTest::newRow("recall refused") << true << "recall" << false << AbstractRequest::Rejected << 3
                                    << int(RenamePresetRequest::SilentRecalling);
}

void TestRenamePreset::failingStep()
{
    QFETCH(bool, active);
    QFETCH(QString, step);
    QFETCH(bool, timeout);
    QFETCH(AbstractRequest::FailureReason, reason);
    QFETCH(int, errorCode);
    QFETCH(int, state);
    RenameRig rig;
    if (active)
        rig.syncer->setActivePresetReferences(Index(5, true, 0), Index(5, true, 0), false);
    auto *rename = new RenamePresetRequest(&rig.device, Index(5, true, 0), QStringLiteral("New name"));
    RenameOutcome o;
    watch(rename, o);
    const QStringList steps{"read", "submit", "recall"};
    for (const QString &s : steps) {
        rig.fresh();
        if (s == step) {
            if (timeout) {
                emit rig.comm.cmdTimedOut(rig.last(s));
                SyncerRig::settle();
            } else {
                rig.reject(s, 3);
            }
            break;
        }
        rig.answer(s, QByteArray(), s == "read" ? rig.zor.imageNamed(QStringLiteral("Old")) : QByteArray());
    }
    QCOMPARE(o.failed, 1);
    QCOMPARE(o.finished, 0);
    QCOMPARE(o.reason, reason);
    QCOMPARE(o.errorCode, errorCode);
    QCOMPARE(o.stateAtEnd, state);
    // Nothing follows a failed step: no upload after a failed read, no recall
    // after a failed upload.
    const QStringList after = rig.fresh();
    QVERIFY2(!after.contains("submit") && !after.contains("recall"), qPrintable(after.join(',')));
}

void TestRenamePreset::flashReset_data()
{
    QTest::addColumn<bool>("withSyncer");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("cusCon");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<int>("activeChanged");
    QTest::newRow("custom controllers") << true << 12 << false << 1 << QStringList() << 0;
    QTest::newRow("custom controllers, refused") << true << 12 << true << 1 << QStringList() << 0;
    QTest::newRow("audio state") << true << 10 << false << 0 << QStringList{"active"} << 1;
    QTest::newRow("audio state, refused") << true << 10 << true << 0 << QStringList{"active"} << 1;
    QTest::newRow("presets") << true << 8 << false << 0 << QStringList{"list"} << 1;
    QTest::newRow("presets, refused") << true << 8 << true << 0 << QStringList() << 0;
    QTest::newRow("no syncer") << false << 8 << false << 0 << QStringList() << 0;
}

void TestRenamePreset::flashReset()
{
    QFETCH(bool, withSyncer);
    QFETCH(int, flags);
    QFETCH(bool, refused);
    QFETCH(int, cusCon);
    QFETCH(QStringList, reads);
    QFETCH(int, activeChanged);
    RenameRig rig(withSyncer);
    QSignalSpy cusConSpy(&rig.device, &Device::cusConListChangePossible);
    std::unique_ptr<QSignalSpy> changed;
    if (withSyncer)
        changed.reset(new QSignalSpy(rig.syncer, &PresetListSyncer::activePresetChanged));
    rig.device.resetFlash(flags);
    QCOMPARE(rig.fresh(), QStringList{"reset"});
    QCOMPARE(rig.last("reset").timeout, 20000);
    if (refused)
        rig.reject("reset", 5);
    else
        rig.answer("reset");
    QCOMPARE(cusConSpy.count(), cusCon);
    QCOMPARE(rig.fresh(), reads);
    if (changed)
        QCOMPARE(changed->count(), activeChanged);
}

void TestRenamePreset::liveUpload_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("refused");
    QTest::newRow("stored") << false << false;
    QTest::newRow("user preset slot") << true << false;
    QTest::newRow("refused") << false << true;
}

void TestRenamePreset::liveUpload()
{
    QFETCH(bool, up);
    QFETCH(bool, refused);
    RenameRig rig;
    QSignalSpy refs(rig.syncer, &PresetListSyncer::activePresetReferenceChanged);
    DPreset preset(rig.zor.presetDescriptionForPti(6500));
    preset.setPresetTypeId(6500);
    preset.deviceItem()->child("xover-type")->setBinaryValue(4);
    preset.deviceItem()->child("name")->setValue(QStringLiteral("Live"));
    rig.syncer->uploadLivePreset(&preset, up);
    // Only the upload: no reservation, no list read afterwards.
    QCOMPARE(rig.fresh(), QStringList{"submit"});
    const DeviceCommand submit = rig.last("submit");
    QCOMPARE(submit.header->payload().mid(4).toHex(), QByteArray(up ? "0100ff00" : "0000ff00"));
    QCOMPARE(rig.zor.nameIn(submit.payload), QStringLiteral("Live"));
    if (refused)
        rig.reject("submit");
    else
        rig.answer("submit");
    QCOMPARE(rig.fresh(), QStringList());
    QCOMPARE(rig.syncer->activeDirty(), !refused);
    QCOMPARE(refs.count(), refused ? 0 : 1);
}

HALCYRA_TEST_MAIN(TestRenamePreset)
#include "tst_renamepreset.moc"
