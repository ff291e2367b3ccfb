/*
 * Checks the values AmplifierCharacteristic derives from an id and a variant: channels, output
 * maps, power over load, voltages and input sources. Expectations are literal numbers or formulas
 * written out here, so a change to the class's data must be matched in these tests. The output map
 * and power tests are table-driven, while the others construct the objects they need directly.
 */
#include <QtTest>

#include "pxa/core/metatypes.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "support/testmain.h"

using namespace Pxa;
using OutputMap = QList<QPair<int, bool>>;

// Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so both
// names must change together.
class TestAmplifierCharacteristic : public QObject
{
    Q_OBJECT
private slots:
    void variantKeptOnlyWithChannels();
    void channelsOfKeys();
    void outputMaps_data();
    void outputMaps();
    void powerOverLoad_data();
    void powerOverLoad();
    void voltage();
    void inputSourcesAndConstants();
    void dacBeyondChannels();
    void metaType();
};

// A variant for which the id has no channels falls back to 0: id 145 keeps 3 but turns 5 into 0.
void TestAmplifierCharacteristic::variantKeptOnlyWithChannels()
{
    QCOMPARE(AmplifierCharacteristic(145, 5).variant(), 0);
    QCOMPARE(AmplifierCharacteristic(145, 3).variant(), 3);
    QCOMPARE(AmplifierCharacteristic(130, 1).variant(), 0);
}

void TestAmplifierCharacteristic::channelsOfKeys()
{
    const AmplifierCharacteristic a134(134, 0);
    QCOMPARE(a134.dacOutputCount(), 4);
    // DAC outputs and power maps are independent: this id has four outputs and no map, and its
    // minimum impedance then reads 0.0.
    QVERIFY(a134.hasNoPowerMap());
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(a134.minimumImpedance(i), 0.0);
        QCOMPARE(a134.dacOutputLevelDbu(i), 18.02);
    }
    const AmplifierCharacteristic a145(145, 1);
    QCOMPARE(a145.dacOutputCount(), 3);
    QCOMPARE(a145.maxPowerAtImpedance(0, 4.0), 1050.0);
    QCOMPARE(a145.amplifierGainDb(0), 32.0);
    QCOMPARE(a145.minimumImpedance(1), 2.0);
    QCOMPARE(AmplifierCharacteristic(155, 0).dacOutputLevelDbu(3), -0.92);
    // An id without any entry yields an empty object, not an error.
    const AmplifierCharacteristic none(200, 0);
    QVERIFY(none.hasNoDacOutputs());
    QVERIFY(none.hasNoPowerMap());
    QCOMPARE(AmplifierCharacteristic(176, 0).dacOutputCount(), 6);
    QCOMPARE(AmplifierCharacteristic(137, 2).dacOutputCount(), 3);
}

// Each pair holds a channel index and a flag, listed by hardware output. For 145/1, outputs 0 and
// 1 both use channel 0, the second with the flag set, followed by channels 1 and 2.
void TestAmplifierCharacteristic::outputMaps_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("variant");
    QTest::addColumn<OutputMap>("map");
    const QPair<int, bool> c0{0, false}, c0b{0, true}, c1{1, false}, c1b{1, true}, c2{2, false}, c2b{2, true},
        c3{3, false}, none{-1, false};
    QTest::newRow("145/1") << 145 << 1 << OutputMap{c0, c0b, c1, c2};
    QTest::newRow("145/3") << 145 << 3 << OutputMap{c0, c0b, c1, c1b};
    QTest::newRow("128/0") << 128 << 0 << OutputMap{c0, c1};
    QTest::newRow("128/1") << 128 << 1 << OutputMap{c0, c0b};
    QTest::newRow("132/1") << 132 << 1 << OutputMap{c0, c1, c1b};
    // Channels may repeat and appear out of order, and -1 marks an output without a channel, so
    // the map's length says nothing about the channel count.
    QTest::newRow("137/2") << 137 << 2 << OutputMap{c0, c0, c0b, none, c2, c1};
    QTest::newRow("142/0") << 142 << 0 << OutputMap{c0, c1, none, c2};
    QTest::newRow("143/1") << 143 << 1 << OutputMap{c0, c1, c2, c2b};
    QTest::newRow("140") << 140 << 0 << OutputMap{c0};
    // An empty map does not mean no channels: this id has four DAC outputs.
    QTest::newRow("134") << 134 << 0 << OutputMap{};
    QTest::newRow("64") << 64 << 0 << OutputMap{};
    QTest::newRow("176") << 176 << 0 << OutputMap{};
    QTest::newRow("157/0") << 157 << 0 << OutputMap{c0, c1, c2, c3};
}

void TestAmplifierCharacteristic::outputMaps()
{
    QFETCH(int, id);
    QFETCH(int, variant);
    // QFETCH is a macro, so the pair type's comma would split its arguments; the alias avoids
    // that.
    QFETCH(OutputMap, map);
    QCOMPARE(AmplifierCharacteristic(id, variant).hardwareOutputMap(), map);
}

// Power is interpolated linearly over 1/impedance, not over impedance. At 3 ohms the segment from
// 4 to 8 is extended: 245 * (0.3333 - 0.125) / 0.125 + 245, about 653.3 W.
void TestAmplifierCharacteristic::powerOverLoad_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("impedance");
    QTest::addColumn<double>("power");
    // map A (kind c1 of 128/0): 2.7: 725, 4: 490, 8: 245
    QTest::newRow("A at 8") << 128 << 0 << 0 << 8.0 << 245.0;
    // Past the last point power falls in inverse proportion to impedance: 245 * 8 / 16 = 122.5.
    QTest::newRow("A at 16") << 128 << 0 << 0 << 16.0 << 122.5;
    QTest::newRow("A at 4") << 128 << 0 << 0 << 4.0 << 490.0;
    // Between 2.7 and 4 the segment that starts at 4 is used (extended).
    QTest::newRow("A at 3") << 128 << 0 << 0 << 3.0 << (245.0 * (1.0 / 3 - 1.0 / 8) / (1.0 / 4 - 1.0 / 8) + 245.0);
    // Tells the segments apart at the point itself: extending the one from 4 to 8 would give about
    // 725.93 instead of 725.
    QTest::newRow("A at 2.7") << 128 << 0 << 0 << 2.7 << 725.0;
    // Below the first point the first segment is extended.
    QTest::newRow("A at 2") << 128 << 0 << 0 << 2.0 << (235.0 * (0.5 - 0.25) / (1.0 / 2.7 - 0.25) + 490.0);
    // map G (kind c8 of 156/1): flat 1500 W
    QTest::newRow("G at 5") << 156 << 1 << 0 << 5.0 << 1500.0;
    // map F (one point, kind c7 of 129/1)
    QTest::newRow("F at 4") << 129 << 1 << 0 << 4.0 << 2800.0;
}

void TestAmplifierCharacteristic::powerOverLoad()
{
    QFETCH(int, id);
    QFETCH(int, variant);
    QFETCH(int, channel);
    QFETCH(double, impedance);
    QFETCH(double, power);
    // The expected values come from the same kind of floating-point arithmetic, so small rounding
    // differences are allowed.
    QVERIFY(qAbs(AmplifierCharacteristic(id, variant).maxPowerAtImpedance(channel, impedance) - power) < 1e-9);
}

void TestAmplifierCharacteristic::voltage()
{
    // 0.7746 V * 10^(10.85/20) / 1.1817
    const double v = AmplifierCharacteristic(128, 0).maxOutputVoltage(0);
    QVERIFY(qAbs(v - 0.7746 * std::pow(10.0, 10.85 / 20.0) / 1.1817) < 1e-12);
    // A rounded literal backs up the formula above, which could share a mistake with the class.
    // The formula gives about 2.286 V.
    QVERIFY(qAbs(v - 2.2853) < 1e-3);
    // No division by 1.1817 for this id: a level of 12 dBu gives about 3.084 V.
    QCOMPARE(AmplifierCharacteristic(176, 0).maxOutputVoltage(0), 0.7746 * std::pow(10.0, 12.0 / 20.0));
}

void TestAmplifierCharacteristic::inputSourcesAndConstants()
{
    // The extra parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(AmplifierCharacteristic(64).restrictedInputSources(), (QList<int>{3, 4, 10, 11, 12, 13}));
    // An id without an entry gets defaults, including the largest int as its output limit, meaning
    // no limit.
    const AmplifierCharacteristic unknown(200);
    QCOMPARE(unknown.inputSources(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14}));
    QCOMPARE(unknown.adcFullScaleDbu(), 22.88);
    QCOMPARE(unknown.gainFactor(), 1.0);
    QVERIFY(!unknown.isFlaggedId());
    QCOMPARE(unknown.outputCountLimit(), std::numeric_limits<int>::max());
    QCOMPARE(AmplifierCharacteristic(154).outputCountLimit(), 4);
    QCOMPARE(AmplifierCharacteristic(154).inputSources().size(), 24);
    QCOMPARE(AmplifierCharacteristic(1025).adcFullScaleDbu(), 24.2);
    QCOMPARE(AmplifierCharacteristic(273).adcFullScaleDbu(), 28.15);
    // The factor is not a simple threshold on the id: 134 has 1.0, 135 has 1.1817 and 154 has 1.0
    // again.
    QCOMPARE(AmplifierCharacteristic(134).gainFactor(), 1.0);
    QCOMPARE(AmplifierCharacteristic(135).gainFactor(), 1.1817);
    QCOMPARE(AmplifierCharacteristic(154).gainFactor(), 1.0);
    QVERIFY(AmplifierCharacteristic(65).isFlaggedId());
    QVERIFY(AmplifierCharacteristic(176).isFlaggedId());
}

// Channels 0 and 1 exist here, so 2 is the first index out of range. Such an access warns and
// reads as 0 dBu.
void TestAmplifierCharacteristic::dacBeyondChannels()
{
    const AmplifierCharacteristic a(128, 0);
    QTest::ignoreMessage(QtWarningMsg, "Trying to access DAC out 2");
    QCOMPARE(a.dacOutputLevelDbu(2), 0.0);
    QTest::ignoreMessage(QtWarningMsg, "Trying to access DAC out 5");
    // At 0 dBu the power of ten is 1, which leaves 0.7746 / 1.1817, about 0.6555 V.
    QCOMPARE(a.maxOutputVoltage(5), 0.7746 / 1.1817);
}

void TestAmplifierCharacteristic::metaType()
{
    Pxa::registerMetaTypes();
    QCOMPARE(QByteArray(QMetaType::typeName(qMetaTypeId<const AmplifierCharacteristic *>())),
             QByteArray("const Pxa::AmplifierCharacteristic*"));
    const AmplifierCharacteristic a(145, 1);
    // The variant stores only the pointer, so the object must outlive it.
    const QVariant v = QVariant::fromValue(&a);
    QCOMPARE(v.value<const AmplifierCharacteristic *>()->variant(), 1);
}

HALCYRA_TEST_MAIN(TestAmplifierCharacteristic)
#include "tst_amplifiercharacteristic.moc"
