/*
 * Runs the ConnectionPulser against an emulated device and judges it by the pulses that device
 * took. init starts a new link before each test and cleanup drops it, so that recorded pulses and
 * injected errors do not carry over. Pulses arrive asynchronously, so the tests poll for a state
 * or a number of pulses before they pick payloads by index.
 */
#include <QtTest>
#include <memory>

#include "pxa/core/metatypes.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/sync/connectionpulser.h"

#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

constexpr quint32 Uid = 0x5A110001;

// The payloads of the connection pulses the emulated device took, in order.
QList<QByteArray> pulsesOnTheWire(const Emu::EmulatedDevice *device)
{
    return device->payloadsOfType(0x09, 5);
}

// These readers index up to byte 4 and need a pulse of at least five bytes.
bool takeOverOf(const QByteArray &pulse) { return pulse.at(1) != 0; }
int timeoutOf(const QByteArray &pulse) { return quint8(pulse.at(2)) | (quint8(pulse.at(3)) << 8); }
int monitoringOf(const QByteArray &pulse) { return quint8(pulse.at(4)); }

} // namespace

class TestConnectionPulserEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerMetaTypes(); }
    void init();
    void cleanup() { link.reset(); }
    void pulsesTakeOverAndClose();
    void refusalStopsAndClosingPulseFollows();

private:
    std::unique_ptr<Emu::EmulatedDeviceLink> link;
};

void TestConnectionPulserEndToEnd::init()
{
    link = std::make_unique<Emu::EmulatedDeviceLink>(Uid);
    QVERIFY(link->start());
}

void TestConnectionPulserEndToEnd::pulsesTakeOverAndClose()
{
    auto *pulser = new ConnectionPulser(link->device);
    // Set before the start, so the first pulse already carries 10.
    pulser->setMonitoringPeriod(10);
    pulser->startPulsing(20, 7000, true);
    QTRY_VERIFY(pulser->isActive());
    QTRY_VERIFY(pulsesOnTheWire(link->emulated).size() >= 3);

    // A copy, so pulses that arrive during the checks do not change the list.
    QList<QByteArray> pulses = pulsesOnTheWire(link->emulated);
    QVERIFY(takeOverOf(pulses.at(0)));
    for (int i = 1; i < pulses.size(); ++i)
        QVERIFY2(!takeOverOf(pulses.at(i)), qPrintable(QString::number(i)));
    for (const QByteArray &p : pulses) {
        QCOMPARE(timeoutOf(p), 7000);
        QCOMPARE(monitoringOf(p), 10);
    }

    // A pulse still on its way may arrive before the closing one; the closing
    // pulse is the last one.
    pulser->stop();
    QTRY_COMPARE(timeoutOf(pulsesOnTheWire(link->emulated).last()), 0);
    // last() needs a non-empty list, which the wait for three pulses has ensured.
    const QByteArray closing = pulsesOnTheWire(link->emulated).last();
    QCOMPARE(timeoutOf(closing), 0);
    QCOMPARE(monitoringOf(closing), 0);
    QVERIFY(!takeOverOf(closing));
}

void TestConnectionPulserEndToEnd::refusalStopsAndClosingPulseFollows()
{
    link->emulated->faults().errorCode = 3;
    // One error only: the first pulse is refused and the closing pulse gets through.
    link->emulated->faults().errorCount = 1;
    auto *pulser = new ConnectionPulser(link->device);
    QSignalSpy states(pulser, &ConnectionPulser::connectionStateChanged);
    pulser->startPulsing(20, 7000, false);
    QTRY_COMPARE(pulser->state(), ConnectionPulser::Stopped);
    QCOMPARE(states.last().at(1).value<ConnectionPulser::ErrorCode>(), ConnectionPulser::PulseRejected);
    // BUSY without the take-over flag.
    QVERIFY(!pulser->mayTakeOver());
    // The refused pulse counts as taken too, so the closing one is at index 1.
    QTRY_COMPARE(pulsesOnTheWire(link->emulated).size(), 2);
    QCOMPARE(timeoutOf(pulsesOnTheWire(link->emulated).at(1)), 0);
}

HALCYRA_TEST_MAIN(TestConnectionPulserEndToEnd)
#include "tst_connectionpulser_e2e.moc"
