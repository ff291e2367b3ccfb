/*
 * Checks the texts, channel lists and default equalizer values that the Pxl::Cus helpers and
 * Pxl::eqBandText produce. Most tests come in pairs: the slot ending in _data fills a table, and
 * Qt Test then runs the slot without that suffix once per row, which reads its row with QFETCH.
 * Metatypes are registered once before the first table is built. The tests share no state; where a
 * device is needed, each one builds its own fake on a local communicator.
 */
#include <QtTest>

#include "pxa/link/connectioninfo.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/deviceinfo/eqbandtext.h"
#include "support/devicedatafixture.h"
#include "support/requestfakes.h"
#include "support/cusconvaluefixture.h"
#include "support/testmain.h"

// Needed before these types can be table columns or sit in a QVariant. The macro specializes a
// template in the global namespace, so it has to stay outside the test namespace and ahead of the
// first addColumn or QFETCH.
Q_DECLARE_METATYPE(Pxa::CusConCtlValue)
Q_DECLARE_METATYPE(Pxa::EqBand)

namespace CusConFunctionsTest {

using namespace Pxa;

namespace {

// The type and the payload are stored without checking that they fit together, so rows can pair
// them wrongly on purpose, such as a Gain control holding a string.
CusConCtlValue ctlValue(CusConCtlType type, const QVariant &value, bool bypass = false)
{
    CusConCtlValue v;
    v.type = quint8(type);
    v.value = value;
    v.isBypass = bypass;
    return v;
}

// Callers declare the communicator before the device, so it is destroyed after the device that was
// given its pointer.
std::unique_ptr<FakeDevice> fakeDevice(FakeCommunicator *comm, quint16 type, quint32 uid = 0x11)
{
    auto device = std::make_unique<FakeDevice>(comm, ConnectionInfo());
    // The leading :: is required: the local variable named device hides the global helper function
    // of the same name.
    device->data = ::device(type, "1.0.0.0");
    device->data.setName(QStringLiteral("Stage Left"));
    device->uid = uid;
    return device;
}

// The band count is cast to unsigned, so a negative argument would wrap to a huge number of bands.
CusConCtlDefinition eqControl(int bands, const QList<CusConConnection> &connections)
{
    CusConCtlDefinition control;
    control.name = "EQ";
    control.type = EqParametric;
    control.connections = connections;
    control.defaultValueEq = Pxl::Cus::defaultEqValue(unsigned(bands));
    return control;
}

} // namespace

class TestCusConFunctions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void bandText_data();
    void bandText();
    void valueText_data();
    void valueText();
    void deviceLabel();
    void channelLabel_data();
    void channelLabel();
    void connectableChannels_data();
    void connectableChannels();
    void defaultEqValue_data();
    void defaultEqValue();
    void eqBandCountAt();
};

void TestCusConFunctions::bandText_data()
{
    QTest::addColumn<EqBand>("band");
    QTest::addColumn<QString>("text");
    // Two roundings in one row: -3.04 becomes -3.0 with one decimal and 0.7071 becomes 0.71 with
    // two.
    QTest::newRow("bell on") << eqBand(1000, 4, 0.7071, -3.04, true)
                             << QStringLiteral("Bell  (on): f=1000.0Hz, g=-3.0dB, q=0.71");
    // 80.25 has an exact binary form, so this is a true tie at one decimal; the expected text
    // rounds it up to 80.3, where rounding half to even would give 80.2.
    QTest::newRow("short name off") << eqBand(80.25, 2, 0.5, 0, false)
                                    << QStringLiteral("HP6  (off): f=80.3Hz, g=0.0dB, q=0.50");
    QTest::newRow("last type") << eqBand(500, 10, 1, 1.5, true)
                               << QStringLiteral("AP12  (on): f=500.0Hz, g=1.5dB, q=1.00");
    // Type 11 is one past the last type that has a name. The name is left out, but the state and
    // the figures must still be printed.
    QTest::newRow("unknown type") << eqBand(500, 11, 1, 0, true) << QStringLiteral("  (on): f=500.0Hz, g=0.0dB, q=1.00");
    QTest::newRow("negative type") << eqBand(500, -1, 1, 0, false)
                                   << QStringLiteral(" (off): f=500.0Hz, g=0.0dB, q=1.00");
}

void TestCusConFunctions::bandText()
{
    QFETCH(EqBand, band);
    QFETCH(QString, text);
    QCOMPARE(Pxl::eqBandText(band), text);
}

void TestCusConFunctions::valueText_data()
{
    QTest::addColumn<CusConCtlValue>("value");
    QTest::addColumn<QString>("text");
    // The first argument is the mute flag, the second the level in dB.
    const QVariant gain = QVariant::fromValue(CusConGainValue(false, -3.0));
    QTest::newRow("gain") << ctlValue(Gain, gain) << QStringLiteral("-3.0 dB");
    // The nesting order matters: mute wraps the level, and bypass wraps the whole result.
    QTest::newRow("gain muted, bypassed") << ctlValue(Gain, QVariant::fromValue(CusConGainValue(true, -3.0)), true)
                                          << QStringLiteral("Bypass [Mute (-3.0 dB)]");
    QTest::newRow("gain rounds to one decimal") << ctlValue(Gain, QVariant::fromValue(CusConGainValue(false, 6.25)))
                                                << QStringLiteral("6.3 dB");
    // A payload that is no gain value must not fail; it reads like an unmuted gain of 0 dB.
    QTest::newRow("gain of another kind") << ctlValue(Gain, QVariant(QStringLiteral("loud")))
                                          << QStringLiteral("0.0 dB");
    QTest::newRow("delay") << ctlValue(Delay, QVariant(96)) << QStringLiteral("96 smp (192 kHz)");
    // A number stored as a double has to print as a whole sample count, without decimals.
    QTest::newRow("delay as double") << ctlValue(Delay, QVariant(192.0)) << QStringLiteral("192 smp (192 kHz)");
    QTest::newRow("mute muted") << ctlValue(Mute, QVariant::fromValue(Muted)) << QStringLiteral("Mute On");
    QTest::newRow("mute not muted") << ctlValue(Mute, QVariant::fromValue(NotMuted)) << QStringLiteral("Mute Off");
    // The payload may be a plain bool instead of the mute enum, and true has to mean muted. An
    // invalid variant, as in the next row, counts as not muted.
    QTest::newRow("mute from a file") << ctlValue(Mute, QVariant(true)) << QStringLiteral("Mute On");
    QTest::newRow("mute of nothing") << ctlValue(Mute, QVariant()) << QStringLiteral("Mute Off");
    QTest::newRow("level meter") << ctlValue(LevelMeter, QVariant()) << QStringLiteral("?");
    // The bypass wrapper goes on even where the control type has no value text of its own.
    QTest::newRow("level meter bypassed") << ctlValue(LevelMeter, QVariant(), true) << QStringLiteral("Bypass [?]");
    // Bands are joined by one newline in band order, with none after the last band.
    const CusConEqValue two({eqBand(100, 4, 0.7, 0, true), eqBand(2200, 7, 1, -2, false)});
    QTest::newRow("eq two bands") << ctlValue(EqParametric, QVariant::fromValue(two))
                                  << QStringLiteral("Bell  (on): f=100.0Hz, g=0.0dB, q=0.70\n"
                                                    "HS6  (off): f=2200.0Hz, g=-2.0dB, q=1.00");
    // QString treats a null and an empty string as equal, so this row and the next accept either
    // one.
    QTest::newRow("eq no bands") << ctlValue(EqParametric, QVariant::fromValue(CusConEqValue())) << QString();
    QTest::newRow("eq of another kind") << ctlValue(EqParametric, QVariant(5)) << QString();
}

void TestCusConFunctions::valueText()
{
    QFETCH(CusConCtlValue, value);
    QFETCH(QString, text);
    QCOMPARE(Pxl::Cus::valueText(value), text);
}

void TestCusConFunctions::deviceLabel()
{
    FakeCommunicator comm;
    const auto device = fakeDevice(&comm, 176);
    // When the device is there its name wins, and the id passed in plays no part: it differs from
    // the device's own 0x11 here.
    QCOMPARE(Pxl::Cus::deviceLabel(device.get(), 0x1A2B), QStringLiteral("Stage Left"));
    // Missing devices are shown by id, in lower case and padded to eight hex digits, so 0x1A2B
    // becomes 0x00001a2b.
    QCOMPARE(Pxl::Cus::deviceLabel(nullptr, 0x1A2B), QStringLiteral("ID 0x00001a2b (not found)"));
    // The top bit is set, so this would come out wrong if the id were handled as a signed number.
    QCOMPARE(Pxl::Cus::deviceLabel(nullptr, 0xDEADBEEF), QStringLiteral("ID 0xdeadbeef (not found)"));
}

void TestCusConFunctions::channelLabel_data()
{
    QTest::addColumn<TIAddr>("address");
    QTest::addColumn<QString>("text");
    // Channel indexes count from zero and labels from one, so index 2 reads as Input 3.
    QTest::newRow("third input") << TIAddr{"device", "input", 2} << QStringLiteral("Input 3");
    QTest::newRow("first output") << TIAddr{"device", "output", 0} << QStringLiteral("Output 1");
    // Anything after the index rules out the short label, even under a known tag; the text is then
    // the address's own toString.
    const TIAddr deep{"device", "output", 1, "gain"};
    QTest::newRow("three parts") << deep << deep.toString();
    const TIAddr other{"device", "speaker", 1};
    QTest::newRow("other tag") << other << other.toString();
    // An address without tag and index must take the same fallback instead of reading parts that
    // are not there.
    const TIAddr root{"device"};
    QTest::newRow("root") << root << root.toString();
}

void TestCusConFunctions::channelLabel()
{
    QFETCH(TIAddr, address);
    QFETCH(QString, text);
    QCOMPARE(Pxl::Cus::channelLabel(address), text);
}

void TestCusConFunctions::connectableChannels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("outputs");
    QTest::newRow("second generation") << 176 << 0;
    QTest::newRow("type 154") << 154 << 4;
    QTest::newRow("first zor type") << 128 << 6;
    QTest::newRow("last zor type") << 157 << 6;
    // 134 lies between 128 and 157 and still has no outputs, so a plain range check on the type
    // would break this row.
    QTest::newRow("134 is no zor type") << 134 << 0;
    QTest::newRow("other") << 200 << 0;
}

void TestCusConFunctions::connectableChannels()
{
    QFETCH(int, type);
    QFETCH(int, outputs);
    FakeCommunicator comm;
    const auto device = fakeDevice(&comm, quint16(type));
    // List comparison depends on order: inputs first, then outputs, each by rising index. The four
    // inputs are expected for each type in the table.
    QList<TIAddr> expected;
    for (int i = 0; i < 4; ++i)
        expected.append(TIAddr{"device", "input", i});
    for (int i = 0; i < outputs; ++i)
        expected.append(TIAddr{"device", "output", i});
    // The control type makes no difference to the channels offered, so one expected list serves
    // all five.
    for (CusConCtlType control : {Gain, Delay, Mute, LevelMeter, EqParametric})
        QCOMPARE(Pxl::Cus::connectableChannels(device.get(), control), expected);
    QVERIFY(Pxl::Cus::connectableChannels(nullptr, Gain).isEmpty());
}

void TestCusConFunctions::defaultEqValue_data()
{
    QTest::addColumn<unsigned>("count");
    QTest::addColumn<QList<double>>("frequencies");
    QTest::newRow("none") << 0u << QList<double>();
    // The spacing formula below divides by the band count minus one, which is zero here; a single
    // band sits at 1000 Hz, the middle of 100 to 10000 on a logarithmic scale.
    QTest::newRow("one") << 1u << QList<double>{1000};
    QTest::newRow("two") << 2u << QList<double>{100, 10000};
    QTest::newRow("three") << 3u << QList<double>{100, 1000, 10000};
    // Frequencies are rounded to two significant digits: 10^(2 + 2/3) is 464.2 and becomes 460,
    // 10^(2 + 4/3) is 2154.4 and becomes 2200.
    QTest::newRow("four") << 4u << QList<double>{100, 460, 2200, 10000};
    // 10^(2 + 2i/5): 100, 251.19, 630.96, 1584.9, 3981.1, 10000
    QTest::newRow("six") << 6u << QList<double>{100, 250, 630, 1600, 4000, 10000};
}

void TestCusConFunctions::defaultEqValue()
{
    QFETCH(unsigned, count);
    QFETCH(QList<double>, frequencies);
    const CusConEqValue eq = Pxl::Cus::defaultEqValue(count);
    // Has to come before the loop: a failed QCOMPARE leaves the function, so the loop cannot index
    // past the bands.
    QCOMPARE(eq.bandCount(), frequencies.size());
    for (int i = 0; i < frequencies.size(); ++i) {
        const EqBand &b = eq.bands().at(size_t(i));
        QCOMPARE(b.frequency, frequencies.at(i));
        // Type 4 is the one that eqBandText prints as Bell.
        QCOMPARE(b.eqType, 4);
        QCOMPARE(b.quality, 0.7);
        QCOMPARE(b.gain, 0.0);
        QVERIFY(b.active);
    }
}

void TestCusConFunctions::eqBandCountAt()
{
    FakeCommunicator comm;
    const auto device = fakeDevice(&comm, 176, 0x11);
    const TIAddr in0{"device", "input", 0};
    const TIAddr in1{"device", "input", 1};
    CusConCtlDefinition gain;
    gain.type = Gain;
    gain.connections = {{0x11, in0}};
    gain.defaultValueEq = Pxl::Cus::defaultEqValue(5); // not an EQ control: never counts
    const QList<CusConCtlDefinition> controls{
        eqControl(3, {{0x11, in0}, {0x22, in0}, {0x11, in1}}),
        eqControl(2, {{0x11, in0}, {0x11, in0}}), // connected twice: counts twice
        gain,
    };
    // The first control adds 3 bands once, as its 0x22 connection belongs to another device. The
    // second adds 2 bands for each of its two connections, giving 3 + 4 = 7.
    QCOMPARE(Pxl::Cus::eqBandCountAt(controls, *device, in0), 3 + 2 * 2);
    QCOMPARE(Pxl::Cus::eqBandCountAt(controls, *device, in1), 3);
    QCOMPARE(Pxl::Cus::eqBandCountAt(controls, *device, TIAddr{"device", "input", 2}), 0);
    // The same object under a new id now matches only the 0x22 connection of the first control, so
    // the count falls to 3: devices are matched by id, not by pointer.
    device->uid = 0x22;
    QCOMPARE(Pxl::Cus::eqBandCountAt(controls, *device, in0), 3);
}

} // namespace CusConFunctionsTest

using CusConFunctionsTest::TestCusConFunctions;

// The using-declaration above lets the macro take the class name unqualified. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
HALCYRA_TEST_MAIN(TestCusConFunctions)
#include "tst_cusconfunctions.moc"
