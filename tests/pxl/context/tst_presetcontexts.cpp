/*
 * Checks how two preset contexts answer addresses under /context: one from model limits and a
 * device identity, the other from a base preset and an identity. The tests build a fresh context,
 * feed it, and compare the addresses it accepts, the values it returns and the order of its change
 * signals. One test attaches the global context to a preset to see signals, values and limits
 * arrive there. The repository built in initTestCase is shared and supplies both the limits and
 * the presets.
 */
#include <QtTest>

#include "pxl/context/globalpresetcontext.h"
#include "pxl/context/userpresetcontext.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/limits/modellimits.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/preset/dpreset.h"
#include "pxl/registry/dcruniversal.h"
#include "pxa/tree/tiaddr.h"
#include "support/testmain.h"
#include "support/treetesthelpers.h"

using namespace Pxl;

class TestPresetContexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void globalValues_data();
    void globalValues();
    void globalAccepts();
    void globalNotifications();
    void globalThroughPreset();
    void userWithoutBase();
    void userWithBase();
    void userDeviceInfo();

private:
    // Created once before the first test and kept until the test object goes, so the limits handed
    // to the contexts outlive them.
    std::unique_ptr<DCRUniversal> m_repo;
};

void TestPresetContexts::initTestCase()
{
    // Uses default-constructed config files and takes its data from a directory in the Qt
    // resources, so the resources must be linked into the test.
    m_repo = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestPresetContexts::globalValues_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("expected");
    // Vendor 4, type 176, model 1 has its own entry in the model limits.
    QTest::newRow("adc from limits") << 4 << "/context/adc-in-dbu" << 22.6;
    QTest::newRow("extgain from limits") << 4 << "/context/amp-ref[0]/amp-channel[3]/extgain" << 33.6;
    QTest::newRow("dac from limits") << 4 << "/context/amp-ref[0]/amp-channel[3]/dac-out-dbu" << 10.41715;
    // Without an entry the amplifier hardware of type 176 answers.
    QTest::newRow("adc default") << 7 << "/context/adc-in-dbu" << 23.0;
}

void TestPresetContexts::globalValues()
{
    QFETCH(int, vendor);
    QFETCH(QString, address);
    QFETCH(double, expected);
    GlobalPresetContext context(m_repo->modelLimits());
    // Only the vendor varies; type 176 and model 1 are fixed, so a row tests whether that vendor
    // has an entry.
    context.setDeviceInfo(Pxa::DeviceIdentity(quint8(vendor), 176, {1}));
    QCOMPARE(context.value(Pxa::TIAddr::fromString(address)).toDouble(), expected);
    QCOMPARE(context.value(A("/context/device-type-id")).toInt(), 176);
}

// Accepting an address and having a value for it are separate questions: the extgain address is
// refused here, yet value() answers such addresses further down.
void TestPresetContexts::globalAccepts()
{
    GlobalPresetContext context(m_repo->modelLimits());
    QVERIFY(context.accepts(A("/context/device-type-id")));
    QVERIFY(context.accepts(A("/context/adc-in-dbu")));
    QVERIFY(!context.accepts(A("/context/adc-in-dbu[1]")));
    QVERIFY(!context.accepts(A("/context/amp-ref[0]/amp-channel[0]/extgain")));
    QCOMPARE(context.deviceIdentity(), Pxa::DeviceIdentity());
    // Without limits for the identity's amplifier channel: the hardware default.
    context.setDeviceInfo(Pxa::DeviceIdentity(4, 176, {1}));
    const QVariant beyond = context.value(A("/context/amp-ref[0]/amp-channel[4]/extgain"));
    QVERIFY(beyond.isValid());
    // Both addresses lie outside the limits entry, one by channel 4 and one by amplifier 1, so
    // both must yield the same default.
    QCOMPARE(beyond.toDouble(), context.value(A("/context/amp-ref[1]/amp-channel[0]/extgain")).toDouble());
}

void TestPresetContexts::globalNotifications()
{
    GlobalPresetContext context(m_repo->modelLimits());
    QSignalSpy spy(&context, &Pxa::PresetContext::valueChanged);
    context.setDeviceInfo(Pxa::DeviceIdentity(4, 176, {1}));
    // The comparison covers number and order: the type id is announced before the input level.
    QCOMPARE(spiedAddresses(spy), (QList<Pxa::TIAddr>{A("/context/device-type-id"), A("/context/adc-in-dbu")}));
    spy.clear();
    context.setDeviceInfo(Pxa::DeviceIdentity(4, 176, {2})); // new model, same type
    QCOMPARE(spiedAddresses(spy), (QList<Pxa::TIAddr>{A("/context/adc-in-dbu")}));
    spy.clear();
    // Setting an equal identity again must stay silent.
    context.setDeviceInfo(Pxa::DeviceIdentity(4, 176, {2}));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(context.deviceIdentity(), Pxa::DeviceIdentity(4, 176, {2}));
}

void TestPresetContexts::globalThroughPreset()
{
    auto context = QSharedPointer<GlobalPresetContext>::create(m_repo->modelLimits());
    // 4001 is the global preset type that tst_devicetypes.cpp expects for device type 176.
    std::unique_ptr<Pxa::DPreset> preset(m_repo->createPreset(4001));
    preset->setContext(context);
    // The spy starts after setContext, so it counts only what the new identity causes: one signal
    // for the type id and one for the input level.
    QSignalSpy changed(preset.get(), &Pxa::DPreset::valueChanged);
    context->setDeviceInfo(Pxa::DeviceIdentity(4, 176, {1}));
    QCOMPARE(changed.count(), 2);
    QVERIFY(preset->exists(A("/context/adc-in-dbu")));
    QCOMPARE(preset->value(A("/context/adc-in-dbu")).toDouble(), 22.6);
    // The model limits narrow the gain of the input EQ bands of this vendor to -25..15.
    const auto range = preset->valueRange(A("/device/input[0]/eq[0]/gain"));
    QCOMPARE(range.first, -25.0);
    QCOMPARE(range.second, 15.0);
}

void TestPresetContexts::userWithoutBase()
{
    UserPresetContext context;
    for (const char *a : {"/context/base-preset", "/context/input-types", "/context/user-amp",
                          "/context/base-preset/device/name"}) {
        // The address is passed as the message, because the loop would otherwise not show which of
        // the four failed.
        QVERIFY2(!context.accepts(A(a)), a);
        QVERIFY2(!context.value(A(a)).isValid(), a);
    }
}

void TestPresetContexts::userWithBase()
{
    UserPresetContext context;
    QSignalSpy spy(&context, &Pxa::PresetContext::valueChanged);
    Pxa::DPreset *base = m_repo->createPreset(6500);
    base->setValue(A("/device/name"), QStringLiteral("Base 7"), false);
    // Two inputs make indexes 0 and 1 valid; the check on input[2] below relies on this count.
    base->setChildCount(A("/device"), "input", 2);
    base->setValue(A("/device/input[1]/inputtype"), 16, false);
    // A QPointer turns null when its object is destroyed, which later shows that the context owned
    // the preset.
    QPointer<Pxa::DPreset> guard(base);
    context.setBasePreset(base);
    QCOMPARE(spiedAddresses(spy), (QList<Pxa::TIAddr>{A("/context/base-preset"), A("/context/input-types")}));

    QVERIFY(context.accepts(A("/context/base-preset")));
    QCOMPARE(context.value(A("/context/base-preset")).value<Pxa::DPreset *>(), base);
    QVERIFY(context.accepts(A("/context/input-types")));
    // The list holds one type per input, so entry 1 is the 16 written to input[1] above.
    const QList<int> types = context.value(A("/context/input-types")).value<QList<int>>();
    QCOMPARE(types.size(), 2);
    QCOMPARE(types.at(1), 16);
    // The part after /context/base-preset is looked up in the base preset itself, here as
    // /device/name.
    QVERIFY(context.accepts(A("/context/base-preset/device/name")));
    QCOMPARE(context.value(A("/context/base-preset/device/name")).toString(), QString("Base 7"));
    QVERIFY(!context.accepts(A("/context/base-preset/device/input[2]")));
    QVERIFY(!context.accepts(A("/context/user-amp")));
    // A value exists although the address is not accepted; without a base preset, userWithoutBase
    // expects it to be invalid.
    QVERIFY(context.value(A("/context/user-amp")).isValid());

    context.setBasePreset(m_repo->createPreset(6500));
    QVERIFY(guard.isNull()); // the replaced base preset is deleted
    QCOMPARE(context.value(A("/context/base-preset/device/name")).toString(),
             context.basePreset()->value(A("/device/name")).toString());
}

void TestPresetContexts::userDeviceInfo()
{
    UserPresetContext context;
    context.setBasePreset(m_repo->createPreset(6500));
    // Created after setBasePreset, so the signals of the base preset are not counted.
    QSignalSpy spy(&context, &Pxa::PresetContext::valueChanged);
    // A default identity changes nothing in a new context and so raises no signal.
    context.setDeviceInfo(Pxa::DeviceIdentity());
    QCOMPARE(spy.count(), 0);
    context.setDeviceInfo(Pxa::DeviceIdentity(4, 130, {1}));
    QCOMPARE(spiedAddresses(spy), (QList<Pxa::TIAddr>{A("/context/user-amp")}));
    QCOMPARE(context.deviceIdentity(), Pxa::DeviceIdentity(4, 130, {1}));
}

HALCYRA_TEST_MAIN(TestPresetContexts)
#include "tst_presetcontexts.moc"
