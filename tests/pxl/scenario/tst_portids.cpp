// Routing port ids: their forms, display names, input classes, output kinds
// and which output may feed which input; output names of a system's
// components; the input class of an object from the channels that feed it.
#include <QtTest>

#include "pxa/tree/tiaddrhash.h"
#include "pxl/scenario/portids.h"
#include "support/testmain.h"

using Pxl::DrivingChannel;
using Pxl::FeedingAmplifier;
using Pxl::RoutedInput;

// QTest::addColumn and QFETCH pass values through Qt's meta type system, so the row type of
// inputClassOfObject has to be declared. The macro specializes a Qt template and must stand
// outside any namespace, before the first use.
Q_DECLARE_METATYPE(QVector<Pxl::RoutedInput>)

class TestPortIds : public QObject
{
    Q_OBJECT

private slots:
    // A component without elements still yields one id, without an element part. One element
    // already yields the longer form, so component 2 gives component.2 for zero elements and
    // component.2.0 for one.
    void componentIdsFollowElementCount_data()
    {
        QTest::addColumn<int>("component");
        QTest::addColumn<int>("elements");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("no elements") << 2 << 0 << QStringList{"component.2"};
        QTest::newRow("one element") << 2 << 1 << QStringList{"component.2.0"};
        QTest::newRow("three elements") << 2 << 3 << QStringList{"component.2.0", "component.2.1", "component.2.2"};
        QTest::newRow("first component") << 0 << 0 << QStringList{"component.0"};
    }
    void componentIdsFollowElementCount()
    {
        QFETCH(int, component);
        QFETCH(int, elements);
        QFETCH(QStringList, ids);
        QCOMPARE(Pxl::componentIds(component, elements), ids);
    }

    void idMakers()
    {
        QCOMPARE(Pxl::systemId(), QStringLiteral("system"));
        // Ids carry the number as it is passed, counted from 0. Only the output display names add
        // one: hwo.0 is shown as Out 1.
        QCOMPARE(Pxl::hardwareInputId(7), QStringLiteral("hwi.7"));
        QCOMPARE(Pxl::hardwareOutputId(0), QStringLiteral("hwo.0"));
        QCOMPARE(Pxl::amplifierOutputId(12), QStringLiteral("amp.12"));
        QCOMPARE(Pxl::matrixDirectOutputId(), QStringLiteral("vm.direct"));
        // What the makers write, the readers classify.
        QCOMPARE(Pxl::inputClassOfPortId(Pxl::hardwareInputId(25)), int(Pxl::DigitalInput));
        QCOMPARE(Pxl::portKind(Pxl::amplifierOutputId(3)), int(Pxl::AmplifierOrHardwareOutput));
        // at(1) needs the two elements asked for here; it is component.1.1, and the element part
        // leaves the class at component.
        QCOMPARE(Pxl::inputClassOfPortId(Pxl::componentIds(1, 2).at(1)), int(Pxl::ComponentInput));
        // The hash of an empty address is its seed.
        QCOMPARE(Pxa::qHashTIAddr(Pxa::TIAddr(), 1234u), 1234u);
    }

    // Every input type code against the published table of names and classes.
    void inputTypeClasses()
    {
        // The two lists share no code. Codes in neither list, such as 0 to 2 and 16 to 19, have no
        // analog or digital class.
        const QVector<int> analog{3, 4, 5, 6, 20, 21, 22};
        const QVector<int> digital{7, 8, 9, 10, 11, 12, 13, 14, 15, 23, 24, 25};
        // The range runs past both ends of the lists: -2 and -1 below, 26 to 30 above the highest
        // listed code 25.
        for (int code = -2; code <= 30; ++code) {
            // 0 is analog, 2 is digital and 3 is undetermined. Class 1 belongs to components and
            // is never expected for an input type code.
            const int expected = analog.contains(code) ? 0 : digital.contains(code) ? 2 : 3;
            // The loop has no data rows, so the message names the code that failed.
            QVERIFY2(Pxl::inputClassForInputType(code) == expected, qPrintable(QString::number(code)));
            // The same code by way of its id: 7 becomes hwi.7 and gives 2. For -2 the id is
            // hwi.-2, whose signed number is refused, so 3 is due.
            QCOMPARE(Pxl::inputClassOfPortId(QStringLiteral("hwi.%1").arg(code)), code < 0 ? 3 : expected);
        }
    }

    // Name and class are looked up separately. Off has a name but class 3, a component has class 1
    // but shows the fallback, and an id with an unusable number gets the fallback and class 3.
    void inputPortNamesAndClasses_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("inputClass");
        QTest::newRow("AES 1") << "hwi.7" << "AES 1" << 2;
        QTest::newRow("Off") << "hwi.16" << "Off" << 3;
        QTest::newRow("Analog 3+4") << "hwi.22" << "Analog 3+4" << 0;
        // Taken alone, a device setting has a name but no class. It gets one only through the user
        // input of an amplifier, as in the row "device setting resolved" further down.
        QTest::newRow("device setting") << "hwi.0" << "Device Setting 1" << 3;
        QTest::newRow("not a number") << "hwi.x" << "fallback" << 3;
        QTest::newRow("beyond the table") << "hwi.99" << "fallback" << 3;
        // QString::toInt reads "+7" as 7, so a reader relying on it alone would show AES 1 here.
        // Only plain digits count as a port number.
        QTest::newRow("signed") << "hwi.+7" << "fallback" << 3;
        QTest::newRow("negative") << "hwi.-3" << "fallback" << 3;
        QTest::newRow("empty number") << "hwi." << "fallback" << 3;
        // The number exceeds 2147483647, the largest 32-bit int, and must be refused rather than
        // wrapped to some valid code.
        QTest::newRow("too large") << "hwi.99999999999" << "fallback" << 3;
        QTest::newRow("upper case") << "HWI.7" << "fallback" << 3;
        QTest::newRow("bare hwi") << "hwi" << "fallback" << 3;
        QTest::newRow("component") << "component.1" << "fallback" << 1;
        QTest::newRow("component element") << "component.1.0" << "fallback" << 1;
        QTest::newRow("system") << "system" << "fallback" << 3;
        QTest::newRow("empty") << "" << "fallback" << 3;
    }
    void inputPortNamesAndClasses()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QFETCH(int, inputClass);
        // Without a naming system, components have no name of their own, which is why their rows
        // expect the fallback.
        QCOMPARE(Pxl::portDisplayName(id, QStringLiteral("fallback"), nullptr), shown);
        QCOMPARE(Pxl::inputClassOfPortId(id), inputClass);
    }

    // Kind 0 is an amplifier or hardware output, 1 the direct matrix output and 2 anything else.
    // Shown numbers count from 1, so amp.2 is Amp Out 3.
    void outputPortNamesAndKinds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("kind");
        QTest::newRow("amp.0") << "amp.0" << "Amp Out 1" << 0;
        QTest::newRow("amp.2") << "amp.2" << "Amp Out 3" << 0;
        QTest::newRow("hwo.3") << "hwo.3" << "Out 4" << 0;
        QTest::newRow("hwo.0") << "hwo.0" << "Out 1" << 0;
        QTest::newRow("direct") << "vm.direct" << "Direct Out" << 1;
        QTest::newRow("vm.other") << "vm.other" << "fallback" << 2;
        QTest::newRow("vm.x") << "vm.x" << "fallback" << 2;
        // The prefix alone settles the kind, while the name needs a number. Inputs differ: hwi.x
        // loses its class as well.
        QTest::newRow("amp without number") << "amp.x" << "fallback" << 0;
        QTest::newRow("system") << "system" << "fallback" << 2;
        // The name ignores what follows vm.direct, but the kind is 1 for the exact id only.
        QTest::newRow("direct with suffix") << "vm.direct.1" << "Direct Out" << 2;
    }
    void outputPortNamesAndKinds()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QFETCH(int, kind);
        QCOMPARE(Pxl::portDisplayName(id, QStringLiteral("fallback"), nullptr), shown);
        QCOMPARE(Pxl::portKind(id), kind);
    }

    // Which output feeds which input: the outputs are amplifier, hardware,
    // matrix and other ports; the inputs a component element, a component,
    // analog and digital hardware inputs and the system.
    void routingCompatibility()
    {
        // In this order the input classes are 1, 1, 0, 2 and 3, so each class occurs at least
        // once.
        const QStringList inputs{"component.1.0", "component.2", "hwi.3", "hwi.7", "system"};
        // The kinds are 0, 0, 1, 2 and 2.
        const QStringList outputs{"amp.0", "hwo.1", "vm.direct", "vm.x", "system"};
        // One row per output and one column per input, in the order of the two lists above; a port
        // added there needs its row or column here. Kind 0 feeds components only, kind 1 feeds
        // every class and kind 2 feeds nothing.
        const QVector<QVector<bool>> feeds{
            {true, true, false, false, false},   // amp.0
            {true, true, false, false, false},   // hwo.1
            {true, true, true, true, true},      // vm.direct
            {false, false, false, false, false}, // vm.x
            {false, false, false, false, false}, // system
        };
        for (int o = 0; o < outputs.size(); ++o) {
            for (int i = 0; i < inputs.size(); ++i) {
                // The input class goes first, the output kind second. For hwo.1 to hwi.3 that is
                // class 0 and kind 0, not compatible; for vm.direct to hwi.3 it is class 0 and
                // kind 1, compatible.
                const bool compatible =
                    Pxl::isRoutingCompatible(Pxl::inputClassOfPortId(inputs[i]), Pxl::portKind(outputs[o]));
                QVERIFY2(compatible == feeds[o][i], qPrintable(outputs[o] + " -> " + inputs[i]));
            }
        }
    }

    // The category picks the source of the name: 0 the components, 1 the cluster elements, 2 the
    // first component, 3 and 4 the device. An empty name makes the display use the fallback.
    void componentOutputNames_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Components A, A, B; cluster elements "Top", "Bottom"; device "Rack 1".
        QTest::newRow("0: first of a kind") << 0 << 0 << "A (1)" << "A (1)";
        // Components of the same name are numbered from 1 in list order. B occurs once and stays
        // without a number.
        QTest::newRow("0: second of a kind") << 0 << 1 << "A (2)" << "A (2)";
        QTest::newRow("0: only of its kind") << 0 << 2 << "B" << "B";
        QTest::newRow("0: beyond") << 0 << 3 << "" << "fallback";
        QTest::newRow("0: negative") << 0 << -1 << "" << "fallback";
        QTest::newRow("1: element") << 1 << 1 << "Bottom" << "Bottom";
        // Past the last element the name is "?", not empty, so the fallback is not used.
        QTest::newRow("1: beyond") << 1 << 2 << "?" << "?";
        QTest::newRow("2: first") << 2 << 0 << "A" << "A";
        QTest::newRow("2: other") << 2 << 1 << "" << "fallback";
        QTest::newRow("3: first") << 3 << 0 << "Rack 1" << "Rack 1";
        QTest::newRow("4: first") << 4 << 0 << "Rack 1" << "Rack 1";
        QTest::newRow("4: other") << 4 << 1 << "" << "fallback";
        QTest::newRow("unknown category") << 9 << 0 << "" << "fallback";
    }
    void componentOutputNames()
    {
        QFETCH(int, category);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // Every row gets the same filled system, so a category that read the wrong source would
        // show a wrong name instead of an empty one.
        Pxl::SystemOutputNaming system;
        system.category = category;
        // The expected names come from the second string of each pair; "line" and "sub" never show
        // up in them.
        system.components = {{"line", "A"}, {"line", "A"}, {"sub", "B"}};
        system.clusterElementNames = QStringList{QStringLiteral("Top"), QStringLiteral("Bottom")};
        system.deviceName = "Rack 1";
        QCOMPARE(Pxl::componentOutputName(system, index), name);
        // The element part of the id is not used.
        QCOMPARE(Pxl::portDisplayName(QStringLiteral("component.%1.5").arg(index), "fallback", &system), shown);
        // Without a loudspeaker system a component shows the fallback.
        QCOMPARE(Pxl::portDisplayName(QStringLiteral("component.%1").arg(index), "fallback", nullptr),
                 QStringLiteral("fallback"));
    }

    void inputClassOfObject_data()
    {
        QTest::addColumn<QVector<RoutedInput>>("inputs");
        QTest::addColumn<int>("inputClass");
        // Input type codes found for amplifier 1, latest entry first: channels 3 and then 4 give
        // {4, 3}.
        QTest::addColumn<QList<int>>("idsOfAmp1");

        FeedingAmplifier amp;
        amp.id = 1;
        amp.name = "Amp";
        amp.dspId = 4;
        amp.hasPreset = true;
        // This is what a device setting channel resolves to: code 0 becomes 7.
        amp.userInput = 2; // AES
        // The amplifier is copied into the input, so the altered copies made below do not touch
        // rows built earlier.
        auto routed = [](const FeedingAmplifier &a, const QVector<DrivingChannel> &channels) {
            RoutedInput input;
            input.routed = true;
            input.fromAmplifier = true;
            input.amplifier = a;
            input.channels = channels;
            return input;
        };
        // Both numbers are the same in each of these channels, so the rows do not tell them apart.
        // Codes 3 and 4 are analog, 7 and 10 digital, 16 is off and 0 a device setting.
        const DrivingChannel analog1{"device/input[0]", 3, 3};
        const DrivingChannel analog2{"device/input[1]", 4, 4};
        const DrivingChannel aes{"device/input[2]", 7, 7};
        const DrivingChannel dante{"device/input[3]", 10, 10};
        const DrivingChannel off{"device/input[4]", 16, 16};
        const DrivingChannel setting{"device/input[5]", 0, 0};

        QTest::newRow("two analog channels") << QVector<RoutedInput>{routed(amp, {analog1, analog2})} << 0
                                             << QList<int>{4, 3};
        QTest::newRow("digital only") << QVector<RoutedInput>{routed(amp, {aes}), routed(amp, {dante})} << 2
                                      << QList<int>{10, 7};
        // Channels of different classes leave the object undetermined, class 3, though each
        // channel has a clear class of its own.
        QTest::newRow("analog and digital") << QVector<RoutedInput>{routed(amp, {analog1, aes})} << 3
                                            << QList<int>{7, 3};
        QTest::newRow("input off") << QVector<RoutedInput>{routed(amp, {off})} << 3 << QList<int>{16};
        // "Device Setting 1" stands for AES 1 under the amplifier's user input.
        QTest::newRow("device setting resolved") << QVector<RoutedInput>{routed(amp, {setting})} << 2
                                                 << QList<int>{7};
        // No channel at all gives class 0, not 3. The rows at the end, whose inputs yield no
        // channels, expect the same.
        QTest::newRow("no inputs") << QVector<RoutedInput>{} << 0 << QList<int>{};
        // One channel feeding two inputs counts once.
        QTest::newRow("same channel twice") << QVector<RoutedInput>{routed(amp, {aes}), routed(amp, {aes})} << 2
                                            << QList<int>{7, 7};

        // A single unrouted input empties the result for the whole object, even though the other
        // input has a digital channel.
        RoutedInput unrouted;
        QTest::newRow("unrouted input") << QVector<RoutedInput>{routed(amp, {aes}), unrouted} << 0 << QList<int>{};
        // The amplifier and the channel stay filled in, so the cleared flag alone has to keep them
        // out.
        RoutedInput fromMatrix = routed(amp, {aes});
        fromMatrix.fromAmplifier = false;
        QTest::newRow("fed by the matrix") << QVector<RoutedInput>{fromMatrix} << 0 << QList<int>{};
        FeedingAmplifier fixed = amp;
        fixed.fixed = true;
        QTest::newRow("fixed amplifier") << QVector<RoutedInput>{routed(fixed, {aes})} << 0 << QList<int>{};
        FeedingAmplifier noDsp = amp;
        // -1 means no DSP. The channel is dropped, which gives class 0 and not the undetermined 3.
        noDsp.dspId = -1;
        QTest::newRow("amplifier without DSP") << QVector<RoutedInput>{routed(noDsp, {aes})} << 0 << QList<int>{};
    }
    void inputClassOfObject()
    {
        QFETCH(QVector<RoutedInput>, inputs);
        QFETCH(int, inputClass);
        QFETCH(QList<int>, idsOfAmp1);
        // Both results are derived from this one list, so an input dropped here is missing from
        // the class and from the ids alike.
        const QVector<Pxl::FeedingChannel> channels = Pxl::feedingChannels(inputs);
        QCOMPARE(Pxl::inputClassOfObject(channels), inputClass);
        QCOMPARE(Pxl::inputIdsByAmplifier(channels).values(1), idsOfAmp1);
    }

    void amplifierWithoutPresetIsUndetermined()
    {
        FeedingAmplifier amp;
        amp.id = 3;
        amp.name = QStringLiteral("Stage left");
        // The DSP id has to be valid: with -1 the channel would be dropped and the object below
        // would get class 0 without a warning.
        amp.dspId = 1;
        // Has to be registered before the call that logs it. Each registration covers one message,
        // and the test fails if that message does not come.
        QTest::ignoreMessage(QtWarningMsg, "Preset for Stage left misses itypepreset - can't determine InputClass");
        // The expected 3 is the undetermined class, not the code 3 of the channel, which is analog
        // and would give 0 with a preset.
        QCOMPARE(Pxl::inputClassOfAmpChannel(amp, {"device/input[0]", 3, 3}), 3);

        RoutedInput input;
        input.routed = true;
        input.fromAmplifier = true;
        input.amplifier = amp;
        input.channels = {{"device/input[0]", 3, 3}};
        QTest::ignoreMessage(QtWarningMsg, "Preset for Stage left misses itypepreset - can't determine InputClass");
        // The undetermined channel makes the whole object undetermined, and the warning is logged
        // once more on this path.
        QCOMPARE(Pxl::inputClassOfObject(Pxl::feedingChannels({input})), 3);
    }
};

// Q_OBJECT in a source file needs the moc output included after the class, hence the include
// below.
HALCYRA_TEST_MAIN(TestPortIds)
#include "tst_portids.moc"
