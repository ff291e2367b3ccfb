/*
 * Builds small preset trees in memory, hands them to the model builders and checks the filters,
 * limiters, routing and clip levels that internal() of the result exposes. An output's filter,
 * limiter and routing entries are read at the same index, and routing entries are positions in the
 * input list. Expected filters come from the channel filter builders and are compared by frequency
 * response, while shared filters are recognised by pointer identity. Messages a builder should log
 * are registered before it is called. Two further tests check the plain mappings from input type
 * to ids and from DSP type to delay offset.
 */
#include <QtTest>

#include <cmath>
#include <complex>

#include "pxa/dsp/mutefilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxa/xmlpreset/inputtype.h"
#include "pxl/acoustics/channeldspmodel.h"
#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/soundfield/dspmodels.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

using Dsp = Pxa::AudioSystem::DSP;
using Sources = std::vector<uint32_t>;
// Lets QVariant carry the vector, which the Sources column and QFETCH of the routing table need.
// The macro has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(Sources)

namespace {

// Parent under which the tests set the number of inputs, outputs and hardware outputs.
const Pxa::TIAddr dspModelsDevice{"device"};

Pxa::TIAddr dspModelsChannel(const char *tag, int index)
{
    return Pxa::TIAddr::deviceRoot().child(QString::fromLatin1(tag), index);
}

// Tells a muted output by the dynamic type of its filter, not by its response. An empty pointer
// also gives false, since dynamic_cast of null is null.
bool dspModelsIsMute(const Pxa::FilterPtr &filter)
{
    return dynamic_cast<const Pxa::MuteFilter *>(filter.get()) != nullptr;
}

// Two filters answer alike at a few frequencies across the band.
bool dspModelsSameResponse(const Pxa::Filter &a, const Pxa::Filter &b)
{
    // Frequencies are in hertz, but response() is given the angular frequency, so 1000.0 becomes
    // about 6283.2.
    for (double hz : {30.0, 250.0, 1000.0, 4000.0, 16000.0}) {
        const double omega = 2.0 * M_PI * hz;
        const std::complex<double> x = a.response(omega), y = b.response(omega);
        // The tolerance is relative for magnitudes above 1 and absolute below: with |y| = 4 it is
        // 4e-9, with |y| = 0.1 it stays 1e-9, so strongly attenuated responses do not demand
        // impossible precision.
        if (std::abs(x - y) > 1e-9 * std::max(1.0, std::abs(y)))
            return false;
    }
    // Matching responses are not enough; the delays reported by the filters have to agree as well.
    return std::abs(a.delay() - b.delay()) < 1e-12;
}

// Gives the preset exactly one child per entry under the tag and writes the entry as its input
// type. An existing count is replaced, so the list also decides how many inputs or outputs the
// built model starts from.
void dspModelsSetInputTypes(Pxa::DPreset &preset, const char *tag, const QVector<int> &types)
{
    // The count comes first so that the items the loop dereferences exist.
    preset.setChildCount(dspModelsDevice, QString::fromLatin1(tag), types.size());
    for (int i = 0; i < types.size(); ++i)
        preset.item(dspModelsChannel(tag, i))->setChildValue("inputtype", types[i]);
}

} // namespace

// The DSP models of the scenario's devices, from presets made by the
// registry: which inputs an output mixes, the hardware-output mapping of
// amplifiers, input clip levels, second-generation amplifier outputs with
// their loudspeaker presets, beam delay offsets and the virtual matrix.
class TestDspModels : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data before the slot of the same name, and then runs that one
    // once per row.
    void inputIdsOfInputType_data();
    void inputIdsOfInputType();
    void delayOffsetOfDspTypes();
    void hardwareOutputsTakeTheMappedPresetOutput();
    void inputClipLevels_data();
    void inputClipLevels();
    void outputsMixTheInputsTheirCodeSelects_data();
    void outputsMixTheInputsTheirCodeSelects();
    void amplifier2OutputsFromLoudspeakerPresets();
    void beamSystemOutputsGetTheirDelayOffset();
    void virtualMatrixAnalogAndDigitalOutputs();

private:
    // Shared by the test functions; each of them makes its own preset from it, so changes to one
    // preset tree stay within that test.
    DeveloperPresets m_presets;
};

// A single code stands for itself, as 24 gives {24}, while a sum gives its two parts, as 25 gives
// {23, 24}. The parts need not directly precede the sum: 14 gives {10, 11} and 15 gives {12, 13}.
void TestDspModels::inputIdsOfInputType_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QVector<int>>("ids");
    QTest::newRow("User1") << 0 << QVector<int>{0};
    QTest::newRow("UserSum") << 2 << QVector<int>{0, 1};
    QTest::newRow("AnalogSum") << 5 << QVector<int>{3, 4};
    QTest::newRow("AnalogDrc") << 6 << QVector<int>{6};
    QTest::newRow("AesSum") << 9 << QVector<int>{7, 8};
    QTest::newRow("UltimoSum12") << 14 << QVector<int>{10, 11};
    QTest::newRow("UltimoSum34") << 15 << QVector<int>{12, 13};
    QTest::newRow("Off") << 16 << QVector<int>{};
    QTest::newRow("UserSum34") << 19 << QVector<int>{17, 18};
    QTest::newRow("AnalogSum34") << 22 << QVector<int>{20, 21};
    QTest::newRow("AesSum34") << 25 << QVector<int>{23, 24};
    QTest::newRow("Aes4") << 24 << QVector<int>{24};
    // Codes on either side of the valid range 0 to 25 give an empty list, the same answer as Off.
    QTest::newRow("negative") << -1 << QVector<int>{};
    QTest::newRow("past the enumeration") << 26 << QVector<int>{};
}

void TestDspModels::inputIdsOfInputType()
{
    QFETCH(int, code);
    QFETCH(QVector<int>, ids);
    QCOMPARE(Pxl::inputIdsOfInputType(code), ids);
}

void TestDspModels::delayOffsetOfDspTypes()
{
    for (int type : {0x101, 0x111, 0x401})
        QCOMPARE(Pxl::channelDelayOffsetOfType(type), -0.0000104);
    // 0x100 and 0x402 lie right beside accepted types, so a match by range or by the high byte
    // alone would fail here.
    for (int type : {0, 0x100, 0x402, -1})
        QCOMPARE(Pxl::channelDelayOffsetOfType(type), 0.0);
}

void TestDspModels::hardwareOutputsTakeTheMappedPresetOutput()
{
    // Hardware id 154 (0x9A) maps hardware outputs and limits them to four.
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(154);
    std::unique_ptr<Pxa::DPreset> preset = m_presets.make(6500, context);
    dspModelsSetInputTypes(*preset, "input", {Pxa::Analog1, Pxa::Analog2});
    dspModelsSetInputTypes(*preset, "output", {Pxa::Analog1, Pxa::Analog2, Pxa::Analog1, Pxa::Analog2});
    // The gain is set on output 1 alone, so its stack can be told from outputs left at their
    // default gain.
    preset->setValue(dspModelsChannel("output", 1).child("gain"), -6.0);
    // One hardware output fewer than the four the model has, which leaves index 3 without an item.
    preset->setChildCount(dspModelsDevice, QStringLiteral("hardwareoutput"), 3);
    preset->item(dspModelsChannel("hardwareoutput", 0))->setChildValue("output-map", 1);
    // Replaces the Analog2 set above. With the sum, output 1 selects ids 3 and 4, carried by
    // inputs 0 and 1; with Analog2 it would have selected just one input.
    preset->item(dspModelsChannel("output", 1))->setChildValue("inputtype", int(Pxa::AnalogSum));
    // Valid preset outputs are 0 to 3, so 5 points past the end.
    preset->item(dspModelsChannel("hardwareoutput", 1))->setChildValue("output-map", 5);
    preset->item(dspModelsChannel("hardwareoutput", 2))->setChildValue("output-map", -1);

    const Pxl::AmplifierDspDevice device{154, 0, QStringLiteral("Amp")};
    const Dsp dsp = Pxl::buildAmplifierDsp(device, *preset, true);
    const auto &model = dsp.internal();
    QCOMPARE(Pxl::effectiveOutputCount(*preset), 4);
    QCOMPARE(int(model.outputFilters.size()), 4);
    QCOMPARE(model.limiters.size(), model.outputFilters.size());
    QCOMPARE(model.routing.size(), model.outputFilters.size());

    // Hardware output 0: preset output 1's stack, mixing the inputs that
    // output mixes (both analog inputs).
    QVERIFY(!dspModelsIsMute(model.outputFilters[0]));
    const auto expected = Pxl::buildChannelFilters(*preset, dspModelsChannel("output", 1), true, 0);
    QVERIFY(dspModelsSameResponse(*model.outputFilters[0], *expected));
    QCOMPARE(model.routing[0], (Sources{0, 1}));
    // A map past the preset's outputs, -1 and a hardware output the preset
    // lacks: muted, fed by nothing.
    for (int k = 1; k < 4; ++k) {
        // The three cases are k = 1 with map 5, k = 2 with map -1 and k = 3 with no item. The
        // index is passed as the failure message because the loop hides which case broke.
        QVERIFY2(dspModelsIsMute(model.outputFilters[std::size_t(k)]), qPrintable(QString::number(k)));
        QVERIFY(model.routing[std::size_t(k)].empty());
        QVERIFY(model.limiters[std::size_t(k)].empty());
    }

    // Two hardware outputs on one preset output share its filter.
    preset->item(dspModelsChannel("hardwareoutput", 1))->setChildValue("output-map", 1);
    const Dsp shared = Pxl::buildAmplifierDsp(device, *preset, true);
    // Compares the pointers, so two separate filters with equal responses would not pass.
    QCOMPARE(shared.internal().outputFilters[0], shared.internal().outputFilters[1]);
    QCOMPARE(shared.internal().routing[1], (Sources{0, 1}));

    // Without mapping the preset outputs are the model's outputs.
    const Dsp plain = Pxl::buildAmplifierDsp(Pxl::AmplifierDspDevice{136, 0, {}}, *preset, true);
    QCOMPARE(int(plain.internal().outputFilters.size()), 4);
    QVERIFY(dspModelsSameResponse(*plain.internal().outputFilters[1], *expected));
}

void TestDspModels::inputClipLevels_data()
{
    QTest::addColumn<int>("hardwareId");
    QTest::addColumn<int>("inputType");
    QTest::addColumn<int>("userInput");
    QTest::addColumn<double>("level");
    // Taken off the analog levels only: 23.0 becomes about 20.7815, while the AES rows expect a
    // plain 0.0.
    const double headroom = 2.218487487657987;
    QTest::newRow("analog on 0xB0") << 0xB0 << int(Pxa::Analog1) << 0 << 23.0 - headroom;
    QTest::newRow("analog on 0x86") << 0x86 << int(Pxa::Analog2) << 0 << 28.47 - headroom;
    QTest::newRow("AES input") << 0xB0 << int(Pxa::Aes1) << 0 << 0.0;
    // For a User1 input the device's own setting decides the kind: 2 gives the AES level and 1 the
    // analog level of the hardware.
    QTest::newRow("device setting on AES") << 0xB0 << int(Pxa::User1) << 2 << 0.0;
    QTest::newRow("device setting on analog") << 0xB0 << int(Pxa::User1) << 1 << 23.0 - headroom;
    // Hardware id 0 falls back to 22.88 before the headroom is taken off, about 20.6615.
    QTest::newRow("no definition") << 0 << int(Pxa::Analog1) << 0 << 22.88 - headroom;
}

void TestDspModels::inputClipLevels()
{
    QFETCH(int, hardwareId);
    QFETCH(int, inputType);
    QFETCH(int, userInput);
    QFETCH(double, level);
    auto context = QSharedPointer<TestPresetContext>::create();
    // The id goes into both the preset's context and the device passed to the builder, so the two
    // agree in each row.
    context->setCharacteristic(hardwareId);
    std::unique_ptr<Pxa::DPreset> preset = m_presets.make(6500, context);
    dspModelsSetInputTypes(*preset, "input", {inputType});
    dspModelsSetInputTypes(*preset, "output", {inputType});
    const Dsp dsp = Pxl::buildAmplifierDsp(Pxl::AmplifierDspDevice{hardwareId, userInput, {}}, *preset, true);
    QCOMPARE(dsp.internal().inputMaxLevels.size(), std::size_t(1));
    // An absolute tolerance also suits the rows expecting 0.0, where the relative comparison
    // QCOMPARE makes for doubles would accept nothing but an exact zero.
    QVERIFY(std::abs(dsp.internal().inputMaxLevels[0] - level) < 1e-12);
    QCOMPARE(dsp.internal().inputFilters.size(), std::size_t(1));
}

// Sources are input positions, listed in the order of the ids the code selects. UserSum asks for
// ids 0 and 1; with the inputs swapped, id 0 sits at position 1 and id 1 at position 0, giving {1,
// 0}. When two inputs carry the same id the first one wins. A missing id is logged and left out,
// while the ids that are found stay: AnalogSum with only Analog1 present still gives {0}.
void TestDspModels::outputsMixTheInputsTheirCodeSelects_data()
{
    QTest::addColumn<QVector<int>>("inputs");
    QTest::addColumn<int>("code");
    QTest::addColumn<Sources>("sources");
    QTest::addColumn<QString>("critical");
    QTest::newRow("sum of both") << QVector<int>{Pxa::User1, Pxa::User2} << int(Pxa::UserSum) << Sources{0, 1}
                                 << QString();
    QTest::newRow("sum, inputs swapped") << QVector<int>{Pxa::User2, Pxa::User1} << int(Pxa::UserSum)
                                         << Sources{1, 0} << QString();
    QTest::newRow("first of two equal ids") << QVector<int>{Pxa::Aes1, Pxa::Aes1} << int(Pxa::Aes1) << Sources{0}
                                            << QString();
    QTest::newRow("id no input carries") << QVector<int>{Pxa::Analog1} << int(Pxa::Aes1) << Sources{}
                                         << QStringLiteral("Inconsistent Preset: 7 not found in inputs!");
    QTest::newRow("half of a sum missing") << QVector<int>{Pxa::Analog1} << int(Pxa::AnalogSum) << Sources{0}
                                           << QStringLiteral("Inconsistent Preset: 4 not found in inputs!");
    QTest::newRow("off") << QVector<int>{Pxa::Analog1} << int(Pxa::Off) << Sources{} << QString();
}

void TestDspModels::outputsMixTheInputsTheirCodeSelects()
{
    QFETCH(QVector<int>, inputs);
    QFETCH(int, code);
    QFETCH(Sources, sources);
    QFETCH(QString, critical);
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(136);
    std::unique_ptr<Pxa::DPreset> preset = m_presets.make(6500, context);
    dspModelsSetInputTypes(*preset, "input", inputs);
    dspModelsSetInputTypes(*preset, "output", {code});
    // Has to be registered before the build that logs it. Qt Test fails the row if the message
    // never arrives, so this checks the logging too.
    if (!critical.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(critical));
    const Dsp dsp = Pxl::buildAmplifierDsp(Pxl::AmplifierDspDevice{136, 0, {}}, *preset, true);
    QCOMPARE(dsp.internal().routing.size(), std::size_t(1));
    QCOMPARE(dsp.internal().routing[0], sources);
}

// Follows the chain from an amplifier output through its input-ref to an input, from that input's
// speaker-preset-ref to a loudspeaker preset, and from there to the channel named by
// speaker-component-channel-id. A break at the first step leaves the output without routing; a
// break at a later step mutes it but keeps the routing.
void TestDspModels::amplifier2OutputsFromLoudspeakerPresets()
{
    // The lookup hands out shared pointers, so ownership moves from the unique pointer into a
    // shared one.
    std::shared_ptr<Pxa::DPreset> speaker(m_presets.make(4000).release());
    // Two outputs make channels 0 and 1 valid and channel 2 unknown.
    speaker->setChildCount(dspModelsDevice, QStringLiteral("output"), 2);
    speaker->setValue(dspModelsChannel("output", 1).child("gain"), -3.0);
    std::unique_ptr<Pxa::DPreset> amplifier = m_presets.make(4001);
    amplifier->setChildCount(dspModelsDevice, QStringLiteral("input"), 2);
    amplifier->setChildCount(dspModelsDevice, QStringLiteral("output"), 3);
    // The reference sits on input 1, so both outputs that name this input resolve to the same
    // loudspeaker preset.
    const Pxa::TIAddr ref = dspModelsChannel("input", 1).child("speaker-preset-ref");
    amplifier->setValue(ref.child("product-line-id"), QStringLiteral("pl"));
    amplifier->setValue(ref.child("speaker-component-id"), QStringLiteral("sc"));
    amplifier->setValue(ref.child("preset-id"), QStringLiteral("p1"));
    // Output 0 takes no input, output 1 the speaker's channel 1, output 2 a
    // channel the speaker preset does not have.
    amplifier->item(dspModelsChannel("output", 0))->setChildValue("input-ref", -1);
    amplifier->item(dspModelsChannel("output", 1))->setChildValue("input-ref", 1);
    amplifier->item(dspModelsChannel("output", 1))->setChildValue("speaker-component-channel-id", 1);
    amplifier->item(dspModelsChannel("output", 2))->setChildValue("input-ref", 1);
    amplifier->item(dspModelsChannel("output", 2))->setChildValue("speaker-component-channel-id", 2);

    QList<Pxa::XoverPresetInfoList::Key> asked;
    // Captures by reference, so the list of keys and the speaker preset must outlive each call. A
    // key with another preset id gets a null pointer.
    const Pxl::SpeakerPresetLookup lookup = [&](const Pxa::XoverPresetInfoList::Key &key) {
        asked.append(key);
        return key.presetId == QLatin1String("p1") ? std::shared_ptr<const Pxa::DPreset>(speaker) : nullptr;
    };
    QTest::ignoreMessage(QtWarningMsg, "Unknown reference to SCCI 2 in pl.sc.p1");
    const Dsp dsp = Pxl::buildAmplifier2Dsp(*amplifier, lookup, true);
    const auto &model = dsp.internal();
    QCOMPARE(model.inputFilters.size(), std::size_t(2));
    // Unlike the models from buildAmplifierDsp, this one carries no input clip levels.
    QVERIFY(model.inputMaxLevels.empty());
    QCOMPARE(model.outputFilters.size(), std::size_t(3));
    QVERIFY(dspModelsIsMute(model.outputFilters[0]));
    QVERIFY(model.routing[0].empty());
    // The first address is the loudspeaker's channel, the second the amplifier's output; that both
    // have index 1 here follows from the setup.
    const auto combined = Pxl::buildCombinedOutputFilters(*speaker, dspModelsChannel("output", 1), *amplifier,
                                                          dspModelsChannel("output", 1));
    QVERIFY(!dspModelsIsMute(model.outputFilters[1]));
    QVERIFY(dspModelsSameResponse(*model.outputFilters[1], *combined));
    QCOMPARE(model.routing[1], (Sources{1}));
    // The unknown channel is muted but keeps its routing.
    QVERIFY(dspModelsIsMute(model.outputFilters[2]));
    QCOMPARE(model.routing[2], (Sources{1}));
    QVERIFY(model.limiters[2].empty());
    // Outputs 1 and 2 each cause one lookup, though they share an input; output 0 with input-ref
    // -1 causes none.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.first().speakerComponentId, QStringLiteral("sc"));

    // A loudspeaker preset that cannot be found mutes the output too.
    QTest::ignoreMessage(QtWarningMsg, "Unknown reference to SCCI 1 in pl.sc.p1");
    QTest::ignoreMessage(QtWarningMsg, "Unknown reference to SCCI 2 in pl.sc.p1");
    // The lookup is default-constructed and holds no function. Channel 1, found in the first
    // build, now draws the warning as well.
    const Dsp missing = Pxl::buildAmplifier2Dsp(*amplifier, Pxl::SpeakerPresetLookup(), true);
    QVERIFY(dspModelsIsMute(missing.internal().outputFilters[1]));
}

void TestDspModels::beamSystemOutputsGetTheirDelayOffset()
{
    std::unique_ptr<Pxa::DPreset> beam = m_presets.make(6500);
    beam->setChildCount(dspModelsDevice, QStringLiteral("output"), 6);
    // The offset is asked for per output index: outputs 0 to 3 get that of type 0x401, outputs 4
    // and 5 get zero.
    const Dsp dsp = Pxl::buildBeamSystemDsp(
        *beam, [](int i) { return i < 4 ? Pxl::channelDelayOffsetOfType(0x401) : 0.0; }, true);
    const auto &model = dsp.internal();
    QCOMPARE(model.inputFilters.size(), std::size_t(1));
    QCOMPARE(model.outputFilters.size(), std::size_t(6));
    for (std::size_t i = 0; i < 6; ++i) {
        // The offset is readable only through the concrete stack type. QVERIFY leaves the function
        // on a null result, before the pointer is used.
        const auto *stack = dynamic_cast<const Pxl::ChannelFilterStack *>(model.outputFilters[i].get());
        QVERIFY(stack);
        QCOMPARE(stack->delayOffset(), i < 4 ? -0.0000104 : 0.0);
        QCOMPARE(model.routing[i], (Sources{0}));
    }
}

// Each preset output appears twice in the model, so three outputs give six: the analog variants
// come first, and output 0's digital variant is at index 3. All six are fed by input 0.
void TestDspModels::virtualMatrixAnalogAndDigitalOutputs()
{
    std::unique_ptr<Pxa::DPreset> matrix = m_presets.make(6500);
    matrix->setChildCount(dspModelsDevice, QStringLiteral("output"), 3);
    const Pxl::SourceDsp source = Pxl::buildSourceDsp(*matrix);
    const auto &model = source.dsp.internal();
    QCOMPARE(model.inputFilters.size(), std::size_t(1));
    QCOMPARE(model.outputFilters.size(), std::size_t(6));
    QCOMPARE(source.analogSourceGains.size(), std::size_t(3));
    QCOMPARE(source.digitalSourceGains.size(), std::size_t(3));
    for (const Sources &sources : model.routing)
        QCOMPARE(sources, (Sources{0}));
    QCOMPARE(model.limiters.size(), std::size_t(6));

    // Outputs 0 and 3 share output 0's stack and differ in their gain only.
    const auto *analog = dynamic_cast<const Pxa::SerialFilter *>(model.outputFilters[0].get());
    const auto *digital = dynamic_cast<const Pxa::SerialFilter *>(model.outputFilters[3].get());
    QVERIFY(analog && digital);
    QCOMPARE(analog->filters().size(), digital->filters().size());
    const std::size_t last = analog->filters().size() - 1;
    // Pointer comparison again: every stage before the last is the same object in both chains.
    for (std::size_t i = 0; i < last; ++i)
        QCOMPARE(analog->filters()[i], digital->filters()[i]);
    // The last stage is the very gain object returned in the source's list, which is what lets a
    // caller change the gain later without rebuilding the model.
    QCOMPARE(analog->filters()[last], Pxa::FilterPtr(source.analogSourceGains[0]));
    QCOMPARE(digital->filters()[last], Pxa::FilterPtr(source.digitalSourceGains[0]));
    // Also shows that both gains start out equal, which the factor of 0.5 below relies on.
    QVERIFY(dspModelsSameResponse(*analog, *digital));

    // Setting a source gain changes its own output alone.
    source.analogSourceGains[0]->setGain(0.5);
    const double omega = 2.0 * M_PI * 1000.0;
    // The gain is a linear factor, and the digital chain serves as the unchanged reference.
    QVERIFY(std::abs(analog->response(omega) - 0.5 * digital->response(omega)) < 1e-12);
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output is included here, after
// the declaration.
HALCYRA_TEST_MAIN(TestDspModels)
#include "tst_dspmodels.moc"
