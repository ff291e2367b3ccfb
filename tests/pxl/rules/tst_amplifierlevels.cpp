#include <QtTest>

#include <limits>

#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

using HardwareOutputMap = Pxl::HardwareOutputMap;
Q_DECLARE_METATYPE(HardwareOutputMap)

namespace {

const Pxa::TIAddr device{"device"};

void setOutputCount(Pxa::DPreset &preset, int n)
{
    preset.setChildCount(device, QStringLiteral("output"), n);
}

Pxa::TreeItem *outputItem(const Pxa::DPreset &preset, int i, const char *tag)
{
    return preset.item(Pxl::outputAddr(i).child(QString::fromLatin1(tag)));
}

HardwareOutputMap hardwareOutputsOf(const Pxa::DPreset &preset)
{
    HardwareOutputMap map;
    const Pxa::TreeItem *deviceItem = preset.item(device);
    for (const Pxa::TreeItem *output : deviceItem->children(QStringLiteral("hardwareoutput")))
        map.append({output->childValue(QStringLiteral("output-map")).toInt(),
                    output->childValue(QStringLiteral("phase-inversion")).toBool()});
    return map;
}

} // namespace

// The context's amplifier, the limits it sets, the output values derived from
// it and the conversion of an output's maximum level between volts and dBu.
//
// The expected numbers are worked by hand from the amplifier tables:
// 0 dBu = 0.7746 V; level(maxv) = 20 log10(gainFactor * maxv / 0.7746);
// maxv(level) = 0.7746 * 10^(level / 20) / gainFactor; stored maxv has 0.01 V
// steps, impedance 0.01 ohm, extgain 0.1 dB and maxw 1 W (halves round up).
class TestAmplifierLevels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void characteristicFromContext();
    void firTapCapacity_data();
    void firTapCapacity();
    void effectiveOutputCount_data();
    void effectiveOutputCount();

    void maxLevelAndOverallGain_data();
    void maxLevelAndOverallGain();
    void setMaxLevel_data();
    void setMaxLevel();
    void withoutAmplifier();

    void updateOutputAmplifierData_data();
    void updateOutputAmplifierData();
    void updateNeedsEveryAmplifierOutput();
    void changedGainRedesignsStoredFir_data();
    void changedGainRedesignsStoredFir();
    void appliedGainAfterAnAmplifierChange_data();
    void appliedGainAfterAnAmplifierChange();

    void adaptHardwareOutputs_data();
    void adaptHardwareOutputs();
    void hardwareOutputMapThatDoesNotFit_data();
    void hardwareOutputMapThatDoesNotFit();

private:
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestAmplifierLevels::initTestCase()
{
    qRegisterMetaType<HardwareOutputMap>();
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestAmplifierLevels::characteristicFromContext()
{
    auto context = QSharedPointer<TestPresetContext>::create();
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    QCOMPARE(Pxl::amplifierCharacteristic(*preset), nullptr);

    context->setCharacteristic(145, 1);
    QCOMPARE(Pxl::amplifierCharacteristic(*preset), context->characteristic());

    context->clearCharacteristic();
    QCOMPARE(Pxl::amplifierCharacteristic(*preset), nullptr);

    std::unique_ptr<Pxa::DPreset> withoutContext = m_presets->make(6500);
    QCOMPARE(Pxl::amplifierCharacteristic(*withoutContext), nullptr);
}

void TestAmplifierLevels::firTapCapacity_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("deviceTypeId");
    QTest::addColumn<qulonglong>("features");
    QTest::addColumn<int>("capacity");

    QTest::newRow("crossover preset, any device") << 4000 << 136 << qulonglong(0x100)
                                                  << std::numeric_limits<int>::max();
    QTest::newRow("device type 134") << 2000 << 134 << qulonglong(0x100) << 5200;
    QTest::newRow("outside the amplifier family") << 6500 << 154 << qulonglong(0x100) << 2048;
    QTest::newRow("6401 device") << 6401 << 64 << qulonglong(0x100) << 2048;
    QTest::newRow("amplifier with feature bit 8") << 6500 << 136 << qulonglong(0x100) << 5632;
    QTest::newRow("amplifier with other bits") << 6500 << 136 << qulonglong(0xFEFF) << 2048;
    QTest::newRow("amplifier without features") << 6500 << 157 << qulonglong(0) << 2048;
}

void TestAmplifierLevels::firTapCapacity()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, deviceTypeId);
    QFETCH(qulonglong, features);
    QFETCH(int, capacity);
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setDeviceTypeId(deviceTypeId);
    context->setValue(QStringLiteral("required-hw-features"), QVariant::fromValue(quint64(features)));
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    QCOMPARE(Pxl::requiredHardwareFeatures(*preset), quint64(features));
    QCOMPARE(Pxl::firTapCapacity(*preset), capacity);
}

void TestAmplifierLevels::effectiveOutputCount_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("hardwareId"); // -1: no amplifier
    QTest::addColumn<int>("count");

    QTest::newRow("6500, amplifier without limit") << 6500 << 136 << 6;
    QTest::newRow("6500, amplifier limited to 4") << 6500 << 154 << 4;
    QTest::newRow("6500, no amplifier") << 6500 << -1 << 6;
    QTest::newRow("2000") << 2000 << 134 << 4;
    QTest::newRow("6401") << 6401 << 64 << 6;
}

void TestAmplifierLevels::effectiveOutputCount()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, hardwareId);
    QFETCH(int, count);
    auto context = QSharedPointer<TestPresetContext>::create();
    if (hardwareId >= 0)
        context->setCharacteristic(hardwareId);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    QCOMPARE(Pxl::effectiveOutputCount(*preset), count);
    QCOMPARE(Pxl::effectiveOutputCount(*preset->description(), context->characteristic()), count);
}

void TestAmplifierLevels::maxLevelAndOverallGain_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("hardwareId");
    QTest::addColumn<int>("output");
    QTest::addColumn<double>("maxv");    // < 0: the preset has no maxv
    QTest::addColumn<double>("extgain");
    QTest::addColumn<double>("levelDbu");
    QTest::addColumn<double>("overallGainDb");

    // 136 (gain factor 1.1817, ADC 22.88 dBu), maxv 2.29 V:
    // 1.1817 * 2.29 = 2.706093; / 0.7746 = 3.493536; log10 = 0.543265;
    // level 10.86530 dBu; overall 26 - 22.88 + 10.86530 = 13.98530 dB.
    QTest::newRow("6500 on 136, maxv 2.29 V") << 6500 << 136 << 1 << 2.29 << 26.0 << 10.86530 << 13.98530;
    // 64 (gain factor 1, ADC 0 dBu), maxv 7.75 V: 7.75 / 0.7746 = 10.005164;
    // log10 = 1.000224; level 20.00448 dBu; overall 20 - 0 + 20.00448 = 40.00448 dB.
    QTest::newRow("6401 on 64, maxv 7.75 V") << 6401 << 64 << 0 << 7.75 << 20.0 << 20.00448 << 40.00448;
    // No maxv: the DAC level of the table. 134: 18.02 dBu on every channel, ADC
    // 28.47 dBu; overall 6 - 28.47 + 18.02 = -4.45 dB.
    QTest::newRow("2000 on 134, output 3") << 2000 << 134 << 3 << -1.0 << 6.0 << 18.02 << -4.45;
    // 176: 12.0 dBu, ADC 23 dBu; overall 26 - 23 + 12 = 15 dB.
    QTest::newRow("4000 on 176, output 5") << 4000 << 176 << 5 << -1.0 << 26.0 << 12.0 << 15.0;
}

void TestAmplifierLevels::maxLevelAndOverallGain()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, hardwareId);
    QFETCH(int, output);
    QFETCH(double, maxv);
    QFETCH(double, extgain);
    QFETCH(double, levelDbu);
    QFETCH(double, overallGainDb);
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(hardwareId);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    if (Pxl::outputCount(*preset) <= output)
        setOutputCount(*preset, output + 1);
    const Pxa::TIAddr address = Pxl::outputAddr(output);
    QCOMPARE(preset->exists(address.child(QStringLiteral("maxv"))), maxv >= 0);
    if (maxv >= 0)
        outputItem(*preset, output, "maxv")->setValue(maxv);
    outputItem(*preset, output, "extgain")->setValue(extgain);

    QVERIFY2(qAbs(Pxl::amplifierMaxLevelDbu(*preset, address) - levelDbu) < 1e-5,
             qPrintable(QString::number(Pxl::amplifierMaxLevelDbu(*preset, address), 'g', 10)));
    QVERIFY2(qAbs(Pxl::outputOverallGainDb(*preset, address) - overallGainDb) < 1e-5,
             qPrintable(QString::number(Pxl::outputOverallGainDb(*preset, address), 'g', 10)));
}

void TestAmplifierLevels::setMaxLevel_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("hardwareId");
    QTest::addColumn<double>("levelDbu");
    QTest::addColumn<double>("storedMaxv");
    QTest::addColumn<double>("levelBack");

    // 136: 0.7746 * 10^(20/20) / 1.1817 = 7.746 / 1.1817 = 6.554963 V, stored
    // 6.55 V; back: 1.1817 * 6.55 / 0.7746 = 9.992428, 20 log10 = 19.99342 dBu.
    QTest::newRow("136, 20 dBu") << 6500 << 136 << 20.0 << 6.55 << 19.99342;
    // 136 at its DAC level 10.85 dBu: 10^0.5425 = 3.487386; * 0.7746 / 1.1817
    // = 2.285969 V, stored 2.29 V; back as in the 2.29 V case: 10.86530 dBu.
    QTest::newRow("136, DAC level") << 6500 << 136 << 10.85 << 2.29 << 10.86530;
    // 64 (gain factor 1): 0 dBu is 0.7746 V, stored 0.77 V; back:
    // 0.77 / 0.7746 = 0.994061, 20 log10 = -0.05174 dBu.
    QTest::newRow("64, 0 dBu") << 6401 << 64 << 0.0 << 0.77 << -0.05174;
    // 64: 26 dBu = 0.7746 * 19.952623 = 15.45530 V, stored 15.46 V; back:
    // 15.46 / 0.7746 = 19.958688, 20 log10 = 26.00264 dBu.
    QTest::newRow("64, 26 dBu") << 6401 << 64 << 26.0 << 15.46 << 26.00264;
}

void TestAmplifierLevels::setMaxLevel()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, hardwareId);
    QFETCH(double, levelDbu);
    QFETCH(double, storedMaxv);
    QFETCH(double, levelBack);
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(hardwareId);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    const Pxa::TIAddr address = Pxl::outputAddr(0);

    Pxl::setAmplifierMaxLevelDbu(*preset, address, levelDbu);
    QCOMPARE(preset->value(address.child(QStringLiteral("maxv"))).toDouble(), storedMaxv);
    // The way back differs from the level only by the 0.01 V step of maxv.
    const double back = Pxl::amplifierMaxLevelDbu(*preset, address);
    QVERIFY2(qAbs(back - levelBack) < 1e-5, qPrintable(QString::number(back, 'g', 10)));
    QVERIFY(qAbs(back - levelDbu) < 0.06);
}

void TestAmplifierLevels::withoutAmplifier()
{
    auto context = QSharedPointer<TestPresetContext>::create();
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    const Pxa::TIAddr address = Pxl::outputAddr(0);
    outputItem(*preset, 0, "maxv")->setValue(7.75);

    // Setting a level needs the amplifier's gain factor: nothing is written.
    QTest::ignoreMessage(QtWarningMsg,
                         "Maximum level not set: no amplifier characteristic in the preset context");
    Pxl::setAmplifierMaxLevelDbu(*preset, address, 0.0);
    QCOMPARE(preset->value(address.child(QStringLiteral("maxv"))).toDouble(), 7.75);

    // Reading one counts with an amplifier that no table lists (gain factor 1,
    // ADC 22.88 dBu): 20 log10(7.75 / 0.7746) = 20.00448 dBu.
    QTest::ignoreMessage(QtWarningMsg, "amplifierMaxLevelDbu: no amplifier characteristic in the preset context");
    QVERIFY(qAbs(Pxl::amplifierMaxLevelDbu(*preset, address) - 20.00448) < 1e-5);

    // Data and hardware outputs stay as they are.
    std::unique_ptr<Pxa::DPreset> before(preset->clone());
    QTest::ignoreMessage(QtWarningMsg,
                         "Output amplifier data not updated: no amplifier characteristic in the preset context");
    Pxl::updateOutputAmplifierData(*preset);
    QTest::ignoreMessage(QtWarningMsg,
                         "Hardware outputs not adapted: no amplifier characteristic in the preset context");
    Pxl::adaptHardwareOutputs(*preset);
    QVERIFY(Pxa::subtreesEqual(before->root(), preset->root()));
}

void TestAmplifierLevels::updateOutputAmplifierData_data()
{
    QTest::addColumn<int>("hardwareId");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("output");
    QTest::addColumn<double>("impedance");
    QTest::addColumn<double>("expectedImpedance");
    QTest::addColumn<double>("maxw");
    QTest::addColumn<double>("extgain");
    QTest::addColumn<double>("maxv");

    // Map A (2.7: 725, 4: 490, 8: 245 W), minimum 2 ohm, 26 dB, 10.85 dBu:
    // maxv 0.7746 * 3.487386 / 1.1817 = 2.285969 -> 2.29 V.
    // 6 ohm lies between 4 and 8: (490 - 245) * (1/6 - 1/8) / (1/4 - 1/8) + 245
    // = 245 * (1/24) / (1/8) + 245 = 81.667 + 245 = 326.667 -> 327 W.
    QTest::newRow("136, above the minimum") << 136 << 0 << 0 << 6.0 << 6.0 << 327.0 << 26.0 << 2.29;
    // 1.5 ohm is raised to 2; 2 <= 2.7 takes the segment 2.7..4:
    // (725 - 490) * (1/2 - 1/4) / (1/2.7 - 1/4) + 490 = 58.75 / 0.120370 + 490
    // = 488.08 + 490 = 978.08 -> 978 W.
    QTest::newRow("136, below the minimum") << 136 << 0 << 1 << 1.5 << 2.0 << 978.0 << 26.0 << 2.29;
    // Beyond the last point: 245 * 8 / 16 = 122.5 -> 123 W.
    QTest::newRow("136, beyond the last point") << 136 << 0 << 2 << 16.0 << 16.0 << 123.0 << 26.0 << 2.29;
    // Channel 3 of 155 is c2: 10^(-0.92/20) = 0.899498; * 0.7746 / 1.1817
    // = 0.589617 -> 0.59 V; map A at 8 ohm: 245 W.
    QTest::newRow("155, channel 3") << 155 << 0 << 3 << 8.0 << 8.0 << 245.0 << 26.0 << 0.59;
    // 145 bridged (variant 1): channel 0 is c6, map E (4: 1050, 8: 900),
    // minimum 4 ohm, 32 dB; 3 ohm is raised to 4: 1050 W.
    QTest::newRow("145/1, bridged channel") << 145 << 1 << 0 << 3.0 << 4.0 << 1050.0 << 32.0 << 2.29;
    // 157/1 channel 0 is c8, map G (4: 1500, 6.67: 1500), 33.6 dB: 5 ohm on the
    // segment 4..6.67 gives 1500 W.
    QTest::newRow("157/1, flat segment") << 157 << 1 << 0 << 5.0 << 5.0 << 1500.0 << 33.6 << 2.29;
}

void TestAmplifierLevels::updateOutputAmplifierData()
{
    QFETCH(int, hardwareId);
    QFETCH(int, variant);
    QFETCH(int, output);
    QFETCH(double, impedance);
    QFETCH(double, expectedImpedance);
    QFETCH(double, maxw);
    QFETCH(double, extgain);
    QFETCH(double, maxv);
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(hardwareId, variant);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    setOutputCount(*preset, context->characteristic()->dacOutputCount());
    outputItem(*preset, output, "impedance")->setValue(impedance);
    outputItem(*preset, output, "maxw")->setValue(5000.0);
    outputItem(*preset, output, "extgain")->setValue(0.0);
    outputItem(*preset, output, "maxv")->setValue(100.0);

    Pxl::updateOutputAmplifierData(*preset);
    QCOMPARE(outputItem(*preset, output, "impedance")->value().toDouble(), expectedImpedance);
    QCOMPARE(outputItem(*preset, output, "maxw")->value().toDouble(), maxw);
    QCOMPARE(outputItem(*preset, output, "extgain")->value().toDouble(), extgain);
    QCOMPARE(outputItem(*preset, output, "maxv")->value().toDouble(), maxv);
}

// An output's FIR design reaches its target level through the output's
// amplifier gain: when the amplifier values are brought in line with the
// channel (another amplifier mode, a repaired preset) and the gain or the
// maximum voltage changes, stored taps of a computed FIR (algorithm-id 3) are
// marked for a new design (0), as a write through the preset does; a FIR of
// another origin (254) and an output whose values already fit keep theirs.
void TestAmplifierLevels::changedGainRedesignsStoredFir_data()
{
    QTest::addColumn<double>("extgain");
    QTest::addColumn<double>("maxv");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("expected");

    // 136, channel 0: 26 dB and 2.29 V (see updateOutputAmplifierData).
    QTest::newRow("gain of another channel kind") << 32.0 << 2.29 << 3 << 0;
    QTest::newRow("maximum voltage of another channel") << 26.0 << 1.0 << 3 << 0;
    QTest::newRow("values that fit") << 26.0 << 2.29 << 3 << 3;
    QTest::newRow("FIR of another origin") << 32.0 << 2.29 << 254 << 254;
}

void TestAmplifierLevels::changedGainRedesignsStoredFir()
{
    QFETCH(double, extgain);
    QFETCH(double, maxv);
    QFETCH(int, algorithm);
    QFETCH(int, expected);
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(136);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    setOutputCount(*preset, context->characteristic()->dacOutputCount());
    Pxl::updateOutputAmplifierData(*preset);
    outputItem(*preset, 0, "extgain")->setValue(extgain);
    outputItem(*preset, 0, "maxv")->setValue(maxv);
    for (int o = 0; o < 2; ++o)
        preset->item(Pxl::outputAddr(o).child(QStringLiteral("crossover-fir")).child(QStringLiteral("algorithm-id")))
            ->setValue(algorithm);

    Pxl::updateOutputAmplifierData(*preset);
    QCOMPARE(outputItem(*preset, 0, "extgain")->value().toDouble(), 26.0);
    const auto algorithmOf = [&preset](int o) {
        return preset->value(Pxl::outputAddr(o).child(QStringLiteral("crossover-fir")).child(QStringLiteral("algorithm-id")))
            .toInt();
    };
    QCOMPARE(algorithmOf(0), expected);
    // The other output's values fitted already: its FIR stays.
    QCOMPARE(algorithmOf(1), algorithm);
}

// The gain the prediction applies to an output and what a change of the
// amplifier does to stored FIRs. Two physical outputs with extgain 32 dB (the
// value their limiter pages show), or output 1 made virtual, each with a
// computed FIR (algorithm-id 3); the amplifier changes from (fromId, fromVariant)
// to (toId, toVariant), and extgain is brought in line with a table where the
// new amplifier has one. Expected per output: the applied gain after the
// change and the algorithm-id left.
void TestAmplifierLevels::appliedGainAfterAnAmplifierChange_data()
{
    QTest::addColumn<int>("fromId");
    QTest::addColumn<int>("fromVariant");
    QTest::addColumn<int>("toId");
    QTest::addColumn<int>("toVariant");
    QTest::addColumn<bool>("secondVirtual");
    QTest::addColumn<QList<double>>("gains");
    QTest::addColumn<QList<int>>("algorithms");

    // 132 bridged: c5 c9, both 32 dB.
    // To 131 (c5 c4): output 1 now plays at 26 dB.
    QTest::newRow("132/1 to 131, another channel kind") << 132 << 1 << 131 << 0 << false
                                                         << QList<double>{32, 26} << QList<int>{3, 0};
    // To 135, an amplifier without a table: the typed 32 dB stay the gain.
    QTest::newRow("132/1 to 135, no table") << 132 << 1 << 135 << 0 << false << QList<double>{32, 32}
                                            << QList<int>{3, 3};
    // Output 1 virtual: the gain of the channel its place names (c9, 32 dB
    // on 132; none on 130, whose one channel is output 0's).
    QTest::newRow("virtual output 1, 132/1 to 130") << 132 << 1 << 130 << 0 << true << QList<double>{32, 0}
                                                    << QList<int>{3, 0};
    // A virtual output of an amplifier without a table plays through none.
    QTest::newRow("virtual output 1, 132/1 to 154") << 132 << 1 << 154 << 0 << true << QList<double>{32, 0}
                                                    << QList<int>{3, 0};
    // The same amplifier: nothing to design again.
    QTest::newRow("132/1 to 132/1") << 132 << 1 << 132 << 1 << false << QList<double>{32, 32}
                                    << QList<int>{3, 3};
}

void TestAmplifierLevels::appliedGainAfterAnAmplifierChange()
{
    QFETCH(int, fromId);
    QFETCH(int, fromVariant);
    QFETCH(int, toId);
    QFETCH(int, toVariant);
    QFETCH(bool, secondVirtual);
    QFETCH(QList<double>, gains);
    QFETCH(QList<int>, algorithms);
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(fromId, fromVariant);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    setOutputCount(*preset, 2);
    const auto algorithmItem = [&preset](int o) {
        return preset->item(Pxl::outputAddr(o).child(QStringLiteral("crossover-fir")).child(QStringLiteral("algorithm-id")));
    };
    for (int o = 0; o < 2; ++o) {
        outputItem(*preset, o, "extgain")->setValue(32.0);
        algorithmItem(o)->setValue(3);
    }
    if (secondVirtual)
        preset->setValue(Pxl::outputAddr(1).child(QStringLiteral("virtual")), true);
    QCOMPARE(Pxl::appliedAmplifierGainDb(*preset, Pxl::outputAddr(0)), 32.0);
    const QVector<double> before = Pxl::appliedOutputGainsDb(*preset);
    QCOMPARE(before, (QVector<double>{32.0, 32.0}));

    context->setCharacteristic(toId, toVariant);
    if (!secondVirtual && !context->characteristic()->hasNoPowerMap()) {
        for (int o = 0; o < 2; ++o)
            outputItem(*preset, o, "extgain")->setValue(context->characteristic()->amplifierGainDb(o));
    }
    const bool anyReset = Pxl::resetFirsOfChangedGains(*preset, before);
    QCOMPARE(Pxl::appliedOutputGainsDb(*preset), gains.toVector());
    QCOMPARE((QList<int>{algorithmItem(0)->value().toInt(), algorithmItem(1)->value().toInt()}), algorithms);
    QCOMPARE(anyReset, algorithms.contains(0));
    // A FIR of another origin keeps its taps whatever the gain does.
    algorithmItem(0)->setValue(3);
    algorithmItem(1)->setValue(254);
    QVERIFY(Pxl::resetFirsOfChangedGains(*preset, {99.0, 99.0}));
    QCOMPARE(algorithmItem(0)->value().toInt(), 0);
    QCOMPARE(algorithmItem(1)->value().toInt(), 254);
}

void TestAmplifierLevels::updateNeedsEveryAmplifierOutput()
{
    // Four amplifier outputs, two preset outputs: nothing is written.
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(136);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    setOutputCount(*preset, 2);
    outputItem(*preset, 0, "impedance")->setValue(1.0);
    std::unique_ptr<Pxa::DPreset> before(preset->clone());

    QTest::ignoreMessage(QtWarningMsg, "Output amplifier data not updated: the amplifier has 4 outputs, the "
                                       "preset has no output \"/device[0]/output[2]\" with impedance and extgain");
    Pxl::updateOutputAmplifierData(*preset);
    QVERIFY(Pxa::subtreesEqual(before->root(), preset->root()));
}

void TestAmplifierLevels::adaptHardwareOutputs_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("hardwareId");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("count");          // -1: the preset has no hardware outputs
    QTest::addColumn<HardwareOutputMap>("map"); // empty: only the count is fixed

    QTest::newRow("136/1 bridged first channel")
        << 6500 << 136 << 1 << 4 << HardwareOutputMap{{0, false}, {0, true}, {1, false}, {2, false}};
    QTest::newRow("137/2 six outputs")
        << 6500 << 137 << 2 << 6
        << HardwareOutputMap{{0, false}, {0, false}, {0, true}, {-1, false}, {2, false}, {1, false}};
    QTest::newRow("130 one output") << 6500 << 130 << 0 << 1 << HardwareOutputMap{{0, false}};
    QTest::newRow("135 no map: the schema's maximum") << 6500 << 135 << 0 << 6 << HardwareOutputMap();
    QTest::newRow("154 no map: its limit of 4") << 6500 << 154 << 0 << 4 << HardwareOutputMap();
    QTest::newRow("2000 has no hardware outputs") << 2000 << 134 << 0 << -1 << HardwareOutputMap();
    QTest::newRow("6401 has no hardware outputs") << 6401 << 64 << 0 << -1 << HardwareOutputMap();
}

void TestAmplifierLevels::adaptHardwareOutputs()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, hardwareId);
    QFETCH(int, variant);
    QFETCH(int, count);
    QFETCH(HardwareOutputMap, map);
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(hardwareId, variant);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    std::unique_ptr<Pxa::DPreset> before(preset->clone());

    Pxl::adaptHardwareOutputs(*preset);
    if (count < 0) {
        QVERIFY(Pxa::subtreesEqual(before->root(), preset->root()));
        return;
    }
    QCOMPARE(preset->childCount(device, QStringLiteral("hardwareoutput")), count);
    if (!map.isEmpty())
        QCOMPARE(hardwareOutputsOf(*preset), map);
}

void TestAmplifierLevels::hardwareOutputMapThatDoesNotFit_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<HardwareOutputMap>("map");
    QTest::addColumn<QString>("warning");

    HardwareOutputMap seven;
    for (int k = 0; k < 7; ++k)
        seven.append({k % 4, false});
    QTest::newRow("more than the schema allows")
        << 6500 << seven << "Hardware output map of 7 outputs not applied: the preset allows 1 to 6 hardware outputs";
    QTest::newRow("empty map")
        << 6500 << HardwareOutputMap()
        << "Hardware output map of 0 outputs not applied: the preset allows 1 to 6 hardware outputs";
    QTest::newRow("channel outside the item's range")
        << 6500 << HardwareOutputMap{{0, false}, {6, false}}
        << "Hardware output map not applied: output map 6 is outside -1 to 5";
    QTest::newRow("preset without hardware outputs")
        << 2000 << HardwareOutputMap{{0, false}}
        << "Hardware output map of 1 outputs not applied: the preset allows 0 to 0 hardware outputs";
}

void TestAmplifierLevels::hardwareOutputMapThatDoesNotFit()
{
    QFETCH(int, presetTypeId);
    QFETCH(HardwareOutputMap, map);
    QFETCH(QString, warning);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId);
    std::unique_ptr<Pxa::DPreset> before(preset->clone());

    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    Pxl::applyHardwareOutputMap(*preset, map);
    QVERIFY(Pxa::subtreesEqual(before->root(), preset->root()));
}

HALCYRA_TEST_MAIN(TestAmplifierLevels)
#include "tst_amplifierlevels.moc"
