/*
 * Tests the request that brings presets and a library onto an amplifier as one chain of steps: a
 * reset, the erases, the stores, the library and a final read of the list. The tests run it
 * against a mock amplifier, record its phase and progress signals while the event loop runs, and
 * then read slots back from the device. One test follows the chain to its end for different
 * numbers of steps, the other has the library refused and checks what remains.
 */
#include <QtTest>

#include <memory>

#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/image/presetvalues.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/upload/presetlibuploadrequest.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxa;
using namespace Pxl;
using Index = PresetInfoList::Index;

namespace {

// A brand table of one manufacturer, as a second-generation amplifier takes it.
QByteArray brandTable()
{
    // One id with its display name is enough for a table that the device accepts; the failure test
    // passes other bytes to be refused.
    return manufacturerTableBytes({{QStringLiteral("acme"), QStringLiteral("Acme")}});
}

// What a running upload reports: the phase after every finished step and its progress.
struct Trace
{
    // Gets one entry for each phase signal, so a phase that stays the same over two steps appears
    // twice.
    QVector<int> phases;
    QVector<double> progress;
};

// The name of the preset stored on the device at the slot; empty when there is none.
QString presetLibUploadStoredName(Device *device, const Index &index)
{
    Outcome o;
    RetrievePresetRequest *read = device->presetListSyncer->retrievePreset(index);
    QByteArray image;
    QObject::connect(read, &AbstractRequest::finished, [&]() { image = read->images().value(0); });
    watch(read, o);
    // A slot without an image gives an empty name, which is what the test expects of the erased
    // slots.
    if (!QTest::qWaitFor([&] { return o.finished + o.failed == 1; }, 5000) || image.isEmpty())
        return QString();
    std::unique_ptr<DPreset> preset(device->binaryConverter->presetFromBinary(image));
    return presetDeviceName(*preset);
}

void trace(PresetLibUploadRequest *request, Trace &t)
{
    // The signal brings no value, so the phase is read from the request at the moment the signal
    // arrives. Connect before the event loop runs, or the first steps are missed.
    QObject::connect(request, &PresetLibUploadRequest::uploadPhaseChanged,
                     [&t, request]() { t.phases << request->phase(); });
    QObject::connect(request, &AbstractRequest::progressed, [&t](double p) { t.progress << p; });
}

} // namespace

class TestPresetLibUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stepsWeighEquallyAndRunInOrder_data();
    void stepsWeighEquallyAndRunInOrder();
    void aFailureInTheMiddleEndsTheUploadOnce();

private:
    std::unique_ptr<MockDevice> buildAmp2();
    void store(MockDevice *device, const QString &name, const Index &index);
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestPresetLibUpload::initTestCase()
{
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

std::unique_ptr<MockDevice> TestPresetLibUpload::buildAmp2()
{
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    std::unique_ptr<MockDevice> device = builder.build();
    device->setResponseDelay(1);
    return device;
}

// Puts a named preset into a slot and waits for the end, so the slot is filled before the upload
// under test begins. A failed check returns only from this helper: the caller carries on, but the
// test still counts as failed.
void TestPresetLibUpload::store(MockDevice *device, const QString &name, const Index &index)
{
    std::unique_ptr<DPreset> preset(m_registry->createPreset(4000));
    preset->setValue(TIAddr{"device", "name"}, name);
    Outcome o;
    watch(device->presetListSyncer->submitPresetAt(preset.get(), index, false), o);
    QTRY_COMPARE_WITH_TIMEOUT(o.finished + o.failed, 1, 5000);
    QCOMPARE(o.finished, 1);
}

void TestPresetLibUpload::stepsWeighEquallyAndRunInOrder_data()
{
    QTest::addColumn<int>("erases");
    QTest::addColumn<int>("stores");
    QTest::addColumn<QVector<int>>("phases");
    // Phase after each finished step: reset, erases, stores, library, list read.
    QTest::newRow("library only") << 0 << 0 << QVector<int>{3, 4, 5};
    // Six steps give six entries: 1 after the reset as erases follow, 1 after the first erase, 2
    // after the second, 3 after the store, 4 after the library, 5 after the list read. Without
    // erases and stores the reset leads straight to 3, as in the row above.
    QTest::newRow("two erases, one store") << 2 << 1 << QVector<int>{1, 1, 2, 3, 4, 5};
}

void TestPresetLibUpload::stepsWeighEquallyAndRunInOrder()
{
    QFETCH(int, erases);
    QFETCH(int, stores);
    QFETCH(QVector<int>, phases);
    const auto device = buildAmp2();
    QVector<Index> toErase;
    for (int i = 0; i < erases; ++i) {
        // The slots to erase start at 10 and the new presets go to 20 and up, so no store can
        // refill a slot that was erased.
        toErase << Index(quint8(10 + i), false, 0);
        store(device.get(), QStringLiteral("Old %1").arg(i), toErase.last());
    }
    // The upload is given the raw pointer, so the preset has to live until the request has ended.
    std::unique_ptr<DPreset> fresh(m_registry->createPreset(4000));
    fresh->setValue(TIAddr{"device", "name"}, QStringLiteral("Fresh"));
    QVector<PresetLibUploadRequest::PresetAt> toStore;
    for (int i = 0; i < stores; ++i)
        toStore << PresetLibUploadRequest::PresetAt(fresh.get(), Index(quint8(20 + i), false, 0));

    auto *request = new PresetLibUploadRequest(toStore, toErase, brandTable(), 0x0700, device.get());
    Outcome o;
    Trace t;
    watch(request, o);
    trace(request, t);
    // Nothing has run yet, as the event loop has not been entered since the request was made.
    QCOMPARE(request->phase(), 0);
    // The three fixed steps are the reset, the library and the list read. With two erases and one
    // store this gives 2 + 1 + 3 = 6 steps, each weighing 1/6.
    const int steps = erases + stores + 3;
    QCOMPARE(request->subRequests().size(), steps);
    for (const auto &step : request->subRequests())
        QVERIFY(qFuzzyCompare(step.weight, 1.0 / steps));

    QTRY_COMPARE_WITH_TIMEOUT(o.finished + o.failed, 1, 10000);
    QCOMPARE(o.finished, 1);
    QCOMPARE(t.phases, phases);
    QVERIFY(!t.progress.isEmpty());
    QVERIFY(qFuzzyCompare(t.progress.last(), 1.0));

    // The device took the library with its leading value, and the final read
    // brought the program's list up to date without reads in between.
    auto *amp = qobject_cast<Amp2MockDevice *>(device.get());
    // The request was given 0x0700 as leading value, and the selection reported by the device is
    // its high byte, 7.
    QCOMPARE(amp->brandSelection(), quint8(7));
    for (const Index &index : toErase)
        QCOMPARE(presetLibUploadStoredName(device.get(), index), QString());
    for (const auto &preset : toStore)
        QCOMPARE(presetLibUploadStoredName(device.get(), preset.second), QStringLiteral("Fresh"));
}

// With one store and no erases, the phase is 2 after the reset and 3 after the store; then the
// library is refused and the chain ends. The sum of 1 below shows that the failure is reported
// once, although a step was still to come.
void TestPresetLibUpload::aFailureInTheMiddleEndsTheUploadOnce()
{
    const auto device = buildAmp2();
    std::unique_ptr<DPreset> fresh(m_registry->createPreset(4000));
    fresh->setValue(TIAddr{"device", "name"}, QStringLiteral("Kept"));
    // The library is not a brand table: the device refuses it after the store.
    auto *request = new PresetLibUploadRequest({{fresh.get(), Index(3, false, 0)}}, {},
                                               QByteArray("\x02\x00", 2), 0, device.get());
    Outcome o;
    Trace t;
    watch(request, o);
    trace(request, t);
    QTRY_COMPARE_WITH_TIMEOUT(o.finished + o.failed, 1, 10000);
    QCOMPARE(o.failed, 1);
    // The reason has to be the device's refusal, as another failure, such as a missing answer,
    // would also count as failed.
    QCOMPARE(o.reason, AbstractRequest::Rejected);
    // No phase change for the failed upload nor for the cancelled list read.
    QCOMPARE(t.phases, (QVector<int>{2, 3}));

    // The preset stored before the failure stays on the device.
    QCOMPARE(presetLibUploadStoredName(device.get(), Index(3, false, 0)), QStringLiteral("Kept"));
}

HALCYRA_TEST_MAIN(TestPresetLibUpload)
#include "tst_presetlibupload.moc"
