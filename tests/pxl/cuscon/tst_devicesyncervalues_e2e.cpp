/*
 * Runs a DeviceSyncer against three emulated devices over loopback links and compares the payloads
 * they receive byte for byte. Each device first serves its part of one shared definition and the
 * default values, so the syncer starts complete and in sync. One sequence of steps follows, each
 * building on the last: a gain set by the program, a delay changed on one device and copied to the
 * others, then an erase. Received commands accumulate over the run, so the later checks also
 * expect the earlier commands.
 */
#include <QtTest>

#include <memory>
#include <vector>

#include "pxa/converter/binaryconverter.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/link/basicheader.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/registry/dcruniversal.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/testmain.h"

using namespace Pxa;
using namespace Pxl;
using Pxl::Cus::DeviceSyncer;

namespace {

const TIAddr deviceSyncerEndToEndInput0{"device", "input", 0};

// These are positions in the control list {gain, delay} handed to the definition below, and they
// index ctlValues, so the two orders must stay the same.
enum EndToEndCtl { EndToEndGainCtl = 0, EndToEndDelayCtl = 1 };

} // namespace

// A custom controller over emulated devices on loopback: what the syncer
// sends is checked as the devices receive it.
class TestDeviceSyncerEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesReachEmulatedDevices();

private:
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestDeviceSyncerEndToEnd::initTestCase()
{
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDeviceSyncerEndToEnd::valuesReachEmulatedDevices()
{
    // Three emulated devices on 127.0.0.2 to 127.0.0.4 that store their
    // share of the definition and their values; the test reads the messages
    // they receive.
    const QList<quint32> uids{0xE1, 0xE2, 0xE3};
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    CusConCtlDefinition delay;
    delay.name = "Wait";
    delay.type = Pxa::Delay;
    for (quint32 uid : uids) {
        gain.connections.append({uid, deviceSyncerEndToEndInput0});
        delay.connections.append({uid, deviceSyncerEndToEndInput0});
    }
    const QByteArray id("desk-0123456789abcdefgh");
    const QByteArray idField = QByteArray::fromHex("6465736b2d303132333435363738396162636465666768");
    const CusConDefinition definition = CusConDefinition::restored(
        id, {gain, delay}, "Desk", QColor(Qt::blue), {uids.at(0), uids.at(1), uids.at(2)}, 3, true, true);
    const BinaryConverter *converter = m_registry->binaryConverter();
    const QByteArray defaults = converter->cusConValuesToBinary(definition.defaultValues());

    // Each link installs its timing profile; this puts back the one in use
    // whatever order the links go in.
    const LinkTimingGuard timing(LinkTiming::current());
    // Declared after the timing guard: when a failed check returns early, the links are destroyed
    // first and the guard restores the timing last.
    std::vector<std::unique_ptr<Emu::EmulatedDeviceLink>> links;
    for (int i = 0; i < 3; ++i) {
        Emu::EmulatedDeviceLink::Setup setup;
        setup.hostNumber = 2 + i;
        links.push_back(std::make_unique<Emu::EmulatedDeviceLink>(uids.at(i), setup));
        Emu::EmulatedDevice *emulated = links.back()->emulated;
        emulated->setReadData(0x0D, definition.devicePart(uids.at(i), *m_registry));
        // All three devices start with equal values, so the first read can end in InSync instead
        // of a conflict.
        emulated->setReadData(0x10, defaults);
        QVERIFY(links.back()->start());
        const DeviceData data = ::device(176, "1.2.0.0");
        emulated->setAnswerPayload(0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), DeviceData::EntrySize));
        links.back()->device->init(data, m_registry->binaryConverter(), m_registry->presetPreprocessorForDeviceType(176),
                                   1, {}, new PresetListSyncerAmp2(links.back()->device));
    }
    // Picks the live commands out of everything device i has received, in order of arrival. The
    // whole list is scanned on each call, so results grow through the test and are not reset
    // between steps.
    auto liveCommandsTo = [&](int i) {
        QList<QByteArray> payloads;
        for (const QByteArray &message : links.at(size_t(i))->emulated->commands()) {
            const BasicHeader header(message);
            if (header.type() == 14 && header.flag(BasicHeader::EXP) && header.component() == 0xFF)
                payloads.append(header.payload());
        }
        return payloads;
    };

    QPointer<DeviceSyncer> syncer = new DeviceSyncer(definition.announcement(), nullptr, this);
    QSignalSpy added(syncer.data(), &Cus::AbstractCusCon::deviceAddedToDefinition);
    // Values are read while someone listens, so the listener is in place before the first device
    // is added.
    syncer->addValueListener();
    for (const auto &link : links)
        syncer->addDevice(link->device);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 3, 10000);
    QCOMPARE(syncer->definitionState(), Cus::Complete);
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Cus::InSync, 10000);

    // A change from the program reaches every device as one live command.
    syncer->setValue(EndToEndGainCtl, QVariant::fromValue(CusConGainValue(true, -6.0)));
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Cus::InSync, 10000);
    const QByteArray gainCmd = QByteArray::fromHex("0000") + idField + QByteArray::fromHex("0000" "01e402");
    for (int i = 0; i < 3; ++i)
        QCOMPARE(liveCommandsTo(i), QList<QByteArray>{gainCmd});

    // The second device's delay was changed elsewhere: it wins, and the
    // others get the delay, nothing else.
    CusConValues changed = definition.defaultValues();
    // Repeats the gain that was just sent. With the default gain here, control 0 would differ as
    // well and the conflict set would hold more than the delay.
    changed.ctlValues[EndToEndGainCtl].value = QVariant::fromValue(CusConGainValue(true, -6.0));
    changed.ctlValues[EndToEndDelayCtl].value = 960;
    links.at(1)->emulated->setReadData(0x10, converter->cusConValuesToBinary(changed));
    // Replacing the stored answer sends nothing by itself; the syncer learns of the new delay
    // through this read.
    syncer->requestValues(links.at(1)->device);
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Cus::InSyncConflict, 10000);
    QCOMPARE(syncer->conflictingCtls(), QSet<int>{EndToEndDelayCtl});
    syncer->triggerInterDeviceSync(links.at(1)->device);
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Cus::InSync, 10000);
    // The delay travels as four bytes, lowest first: 960 is 0x03C0, hence c0 03 00 00.
    const QByteArray delayCmd = QByteArray::fromHex("0000") + idField + QByteArray::fromHex("0101" "c0030000");
    // The parentheses keep the comma inside the braces from splitting the macro argument.
    QCOMPARE(liveCommandsTo(0), (QList<QByteArray>{gainCmd, delayCmd}));
    // The device that served as the source already holds the delay, so its list still ends with
    // the gain command.
    QCOMPARE(liveCommandsTo(1), QList<QByteArray>{gainCmd});
    QCOMPARE(liveCommandsTo(2), (QList<QByteArray>{gainCmd, delayCmd}));

    // Erasing sends the erase command to every device and ends the syncer.
    QVERIFY(!syncer->erase());
    // The syncer deletes itself once the erase is through; the QPointer turns null then, which
    // makes the end observable.
    QTRY_VERIFY_WITH_TIMEOUT(syncer.isNull(), 10000);
    for (const auto &link : links)
        QCOMPARE(link->emulated->payloadsOfType(0x0F).size(), 1);
    // The syncer was given raw pointers to the links' devices, so the links go after it is gone.
    links.clear();
}

HALCYRA_TEST_MAIN(TestDeviceSyncerEndToEnd)
#include "tst_devicesyncervalues_e2e.moc"
