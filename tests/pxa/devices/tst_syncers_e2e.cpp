#include <QtTest>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/devices/renamepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "support/testmain.h"

#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/zorconverter.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

constexpr quint32 syncersEndToEndUid = 0x00C0FFEE;

// A preset-list answer in the 32-byte form: CRT word, then one record a slot.
QByteArray listBlock(const QVector<QPair<Index, QByteArray>> &presets)
{
    QByteArray b = QByteArray::fromHex("10000000");
    for (const auto &p : presets) {
        QByteArray rec(32, '\0');
        rec[0] = char(p.first.up ? 1 : 0);
        rec[1] = char(p.first.bank);
        rec[2] = char(p.first.index);
        rec.replace(9, p.second.size(), p.second);
        b += rec;
    }
    return b;
}

// Active-preset answer: flags dirty, up, separate base; indexes of preset and base.
QByteArray activeRecord(quint8 flags, quint8 index, quint8 base)
{
    return QByteArray(1, '\0') + char(flags) + char(index) + char(base);
}

} // namespace

class TestSyncersEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void syncerReadsListAndActivePreset();
    void renamesTheActivePreset();
    void flashResetRefreshes();

private:
    std::unique_ptr<Emu::EmulatedDeviceLink> link;
    Emu::EmulatedDevice *emuDevice = nullptr;
    DirectlyConnectedDevice *device = nullptr;
    PresetListSyncerUserBase *syncer = nullptr;
    ZorConverter *zor = nullptr;
};

void TestSyncersEndToEnd::init()
{
    link = std::make_unique<Emu::EmulatedDeviceLink>(syncersEndToEndUid);
    emuDevice = link->emulated;
    QVERIFY(emuDevice);
    QVERIFY(link->start());
    zor = new ZorConverter;
    device = link->device;
    syncer = new PresetListSyncerUserBase(device);
    QByteArray entry(68, '\0');
    entry[0] = 0x1f;
    entry.replace(33, 5, "Stage");
    DeviceData data;
    data.append(entry);
    device->init(data, &zor->converter, nullptr, 1, {}, syncer);
}

void TestSyncersEndToEnd::cleanup()
{
    link.reset();
    delete zor;
}

void TestSyncersEndToEnd::syncerReadsListAndActivePreset()
{
    emuDevice->setReadData(0x03, listBlock({{Index(1, true, 0), "Vocal"}, {Index(4, true, 0), "Speech"}}));
    emuDevice->setAnswerPayload(0x04, activeRecord(0x07, 4, 1));
    QSignalSpy retrieved(syncer, &PresetListSyncer::retrievedPresetList);
    QSignalSpy refs(syncer, &PresetListSyncer::activePresetReferenceChanged);
    syncer->retrievePresetList();
    QVERIFY(retrieved.wait(20000));
    QCOMPARE(syncer->presetList().count(0), 2);
    QCOMPARE(syncer->presetList().nameAt(1), QStringLiteral("Speech"));
    QTRY_COMPARE_WITH_TIMEOUT(refs.count(), 1, 20000);
    // Preset 4 (up), based on preset 1, changed since recalled.
    QCOMPARE(refs.first(), (QVariantList{1, true}));
    QCOMPARE(*syncer->activeBaseIdx(), Index(1, false, 0));
    QCOMPARE(syncer->activeBasePresetPosition(), -1);

    // The device reports a recall of its own.
    QSignalSpy changed(syncer, &PresetListSyncer::activePresetChanged);
    emuDevice->sendNotification(4, activeRecord(0x02, 1, 1));
    QVERIFY(changed.wait(20000));
    QCOMPARE(refs.last(), (QVariantList{0, false}));
    QCOMPARE(syncer->activePresetPosition(), 0);
}

void TestSyncersEndToEnd::renamesTheActivePreset()
{
    emuDevice->setReadData(0x06, zor->imageNamed(QStringLiteral("Old name")));
    emuDevice->setAnswerPayload(0x04, activeRecord(0x07, 5, 5));
    syncer->setActivePresetReferences(Index(5, true, 0), Index(5, true, 0), true);

    auto *rename = new RenamePresetRequest(device, Index(5, true, 0), QStringLiteral("New name"));
    QSignalSpy finished(rename, &AbstractRequest::finished);
    QSignalSpy failed(rename, &AbstractRequest::failed);
    QList<double> progress;
    connect(rename, &AbstractRequest::progressed, this, [&progress](double p) { progress << p; });
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 30000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(progress.last(), 1.0);

    // The device holds the renamed image, and was told to recall slot 5
    // silently, keeping its changes: mode 9, user slot, index 5.
    QCOMPARE(zor->nameIn(emuDevice->writtenData(0x06)), QStringLiteral("New name"));
    QCOMPARE(emuDevice->writtenData(0x06).size(), zor->imageNamed(QStringLiteral("Old name")).size());
    QCOMPARE(emuDevice->writtenData(0x04).toHex(), QByteArray("090a05000000"));
}

void TestSyncersEndToEnd::flashResetRefreshes()
{
    emuDevice->setReadData(0x03, listBlock({{Index(1, true, 0), "Vocal"}, {Index(4, true, 0), "Speech"}}));
    emuDevice->setAnswerPayload(0x04, activeRecord(0x02, 4, 4));
    QSignalSpy retrieved(syncer, &PresetListSyncer::retrievedPresetList);
    QSignalSpy refs(syncer, &PresetListSyncer::activePresetReferenceChanged);
    syncer->retrievePresetList();
    QVERIFY(retrieved.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(refs.count(), 1, 20000);

    // A reset of the stored presets: the list is read again.
    emuDevice->setReadData(0x03, QByteArray::fromHex("10000000"));
    emuDevice->setAnswerPayload(0x04, activeRecord(0x00, 255, 255));
    SimpleCommandRequest *reset = device->resetFlash(8);
    QSignalSpy resetDone(reset, &AbstractRequest::finished);
    QTRY_COMPARE_WITH_TIMEOUT(retrieved.count(), 2, 30000);
    QCOMPARE(resetDone.count(), 1);
    QCOMPARE(emuDevice->writtenData(0x07).toHex(), QByteArray("00010000"));
    QCOMPARE(syncer->presetList().count(0), 0);
    QTRY_COMPARE_WITH_TIMEOUT(refs.count(), 2, 20000);
    QCOMPARE(*syncer->activeIdx(), Index(255, false, 0));

    // A reset of the audio state: only the active preset is read again.
    emuDevice->setAnswerPayload(0x04, activeRecord(0x01, 255, 255));
    device->resetFlash(10);
    QTRY_COMPARE_WITH_TIMEOUT(refs.count(), 3, 30000);
    QVERIFY(syncer->activeDirty());
    QCOMPARE(retrieved.count(), 2);
    QCOMPARE(emuDevice->writtenData(0x07).toHex(), QByteArray("02010000"));
}

HALCYRA_TEST_MAIN(TestSyncersEndToEnd)
#include "tst_syncers_e2e.moc"
