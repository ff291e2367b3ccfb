/*
 * Checks how a snapshot of devices, loudspeaker systems and routing rows is turned into a
 * connected acoustic model, and how the source levels are settled on the way. The builder tests
 * fill a snapshot, make small speakers and DSPs with the helpers, hand them to the builder and
 * read back connections, levels, messages or an exception. The helpers' filters start at unit
 * gain, so the wiring tests ask who feeds whom rather than how loud it is. Feeds are compared by
 * the DSP's identity(), which is why many tests keep their own DSP object beside the one they pass
 * in. The band level test at the end needs no builder and asks an audio system directly.
 */
#include <QtTest>

#include <cmath>
#include <optional>

#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/core/exception.h"
#include "pxa/dsp/excitationspectrum.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxl/acoustics/channeldspmodel.h"
#include "pxl/soundfield/audiosystemroutingbuilder.h"
#include "pxl/soundfield/bandlevels.h"
#include "support/testmain.h"

using Builder = Pxl::AudioSystemRoutingBuilder;
using Speaker = Pxa::AudioSystem::Speaker;
using Dsp = Pxa::AudioSystem::DSP;

namespace {

// A speaker with one piston per element.
Speaker routingSpeaker(int elements, std::optional<double> ratedVoltageSquared = std::nullopt)
{
    // Every element gets a composite of its own, so input e of the speaker stands for piston e.
    // With 0 elements the list stays empty, which the derived level test uses for a system that
    // nothing limits.
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    for (int i = 0; i < elements; ++i) {
        auto composite = std::make_shared<Pxa::CompositeRadiator>();
        composite->addRadiator(std::make_unique<Pxa::PistonRadiator>(0.05));
        // The rating goes on the composite, not on the piston inside it; without an argument it is
        // passed on as nullopt.
        composite->setRatedVoltageSquared(ratedVoltageSquared);
        radiators.push_back(composite);
    }
    return Speaker(radiators);
}

// A DSP with unit filters: inputs, outputs each fed by input 0.
Pxl::DeviceDsp routingDsp(int inputs, int outputs)
{
    // Callers that check feeds hand a copy of the returned DSP to the builder and compare
    // identity() of their own one with the result, so a copy has to keep the identity.
    Dsp dsp;
    auto &model = dsp.internal();
    for (int i = 0; i < inputs; ++i)
        model.inputFilters.push_back(Pxl::makeUnityGainDelayPhaseFilter());
    // Filters, routing and limiters are parallel lists with one entry per output, so the three
    // must grow together. Since each output takes input 0, a DSP with several inputs still passes
    // on nothing but its first.
    for (int o = 0; o < outputs; ++o) {
        model.outputFilters.push_back(Pxl::makeUnityGainDelayPhaseFilter());
        model.routing.push_back({0});
        model.limiters.emplace_back();
    }
    return {dsp, nullptr};
}

// The virtual matrix model: n analog and n digital outputs with their gains.
std::shared_ptr<Pxl::SourceDsp> routingSource(int n)
{
    // Analog outputs come first and digital ones follow, so subsystem row r is output r on the
    // analog side and n + r on the digital side: with n = 3, row 1 is output 1 or output 4.
    auto source = std::make_shared<Pxl::SourceDsp>();
    auto &model = source->dsp.internal();
    model.inputFilters.push_back(Pxl::makeUnityGainDelayPhaseFilter());
    for (int i = 0; i < n; ++i) {
        source->analogSourceGains.push_back(Pxl::makeUnityGainDelayPhaseFilter());
        source->digitalSourceGains.push_back(Pxl::makeUnityGainDelayPhaseFilter());
    }
    // The outputs hold the same filter objects as the two gain lists, not copies of them. A gain
    // that is set through analogSourceGains or digitalSourceGains is therefore at work in the
    // matrix output too.
    for (const auto &gain : source->analogSourceGains)
        model.outputFilters.push_back(gain);
    for (const auto &gain : source->digitalSourceGains)
        model.outputFilters.push_back(gain);
    // The sizes are taken from outputFilters, so both gain lists must have been appended before;
    // 2n outputs then all listen to the one input.
    model.routing.assign(model.outputFilters.size(), {0});
    model.limiters.resize(model.outputFilters.size());
    return source;
}

// The source is given by its port index but the target by its port id text: "component.N" for a
// loudspeaker system, "hwi.N" for an amplifier. The N of "hwi.N" is an input id, not a position:
// "hwi.3" on inputs {7, 16, 3} means position 2.
Pxl::RoutingRowRecord routingRow(int out, int outPort, int in, const QString &inPortId, int inPort = 0)
{
    Pxl::RoutingRowRecord row;
    row.outDeviceId = out;
    row.outPortIndex = outPort;
    row.inDeviceId = in;
    row.inPortId = inPortId;
    row.inPortIndex = inPort;
    return row;
}

// The output that feeds the input, as (owner, index); (null, 0) when none.
QPair<const void *, uint32_t> routingFeed(const Pxa::AudioSystem &system, const Pxa::AudioSystem::Input &input)
{
    // The map is looked up by the input and yields the output that drives it. The null owner is
    // what tells an unconnected input from one that is fed by output 0.
    const auto found = system.connections().find(input);
    if (found == system.connections().end())
        return {nullptr, 0};
    return {found->second.owner, found->second.index};
}

} // namespace

// Wiring of the acoustic model from a scenario's routing: beam-steering
// channels, amplifier hardware inputs, passive systems, the virtual matrix's
// source channels and their input levels, and refused builds.
class TestAudioSystemRouting : public QObject
{
    Q_OBJECT
private slots:
    void everythingIsAddedWithoutRows();
    void beamChannelsFromTheBottomUp();
    void passiveSystemsWithDifferentSourcesOnOneInputAreRefused();
    // Qt Test pairs a slot with its "_data" slot by name and runs it once per row of that table,
    // so the two names must change together.
    void routingLoopsAreInconsistencies_data();
    void routingLoopsAreInconsistencies();
    void amplifierPortIds_data();
    void amplifierPortIds();
    void matrixOutputsByInputClass();
    void matrixRowWithoutSpectrumIsSkippedSilently();
    void defaultLevelsAreNotDerived();
    void derivedLevelsSetTheSourceGains();
    void bandLevelsUpTo20kHz_data();
    void bandLevelsUpTo20kHz();
};

// Speakers and DSPs enter the model even when no row mentions them, and the snapshot's climate
// settings reach its environment.
void TestAudioSystemRouting::everythingIsAddedWithoutRows()
{
    Pxl::RoutingSnapshot snapshot;
    snapshot.temperature = 30.0;
    snapshot.humidity = 70.0;
    snapshot.airAbsorption = true;
    snapshot.coherentThresholdHz = 100.0;
    // Default records are enough here: neither system is a beam-steering one, so no connection
    // arises on its own.
    snapshot.systems.insert(10, {});
    snapshot.systems.insert(11, {});
    Pxl::DeviceDspMap dsps{{20, routingDsp(2, 4)}};
    Builder builder(snapshot, {{10, routingSpeaker(1)}, {11, routingSpeaker(2)}}, dsps);
    const Builder::ExtendedSystem result = builder.build(nullptr, {});
    QCOMPARE(result.audioSystem.speakers().size(), std::size_t(2));
    QCOMPARE(result.audioSystem.dsps().size(), std::size_t(1));
    QVERIFY(result.audioSystem.connections().empty());
    QVERIFY(result.conflictingSystems.isEmpty());
    QCOMPARE(result.speakers.size(), 2);
    QCOMPARE(result.audioSystem.environment()->temperature(), 30.0);
    QCOMPARE(result.audioSystem.environment()->humidity(), 70.0);
    QVERIFY(result.audioSystem.environment()->airAbsorption);
    // The snapshot gives the threshold in Hz, the model holds it as angular frequency: 100 Hz
    // becomes 2 * pi * 100 = 200 * pi, about 628.3 rad/s.
    QVERIFY(std::abs(result.audioSystem.coherentThreshold() - 200.0 * M_PI) < 1e-9);
}

void TestAudioSystemRouting::beamChannelsFromTheBottomUp()
{
    // Component A (2 elements, channel routes 0, 1) above B (3 elements, 0-2).
    Pxl::LoudspeakerSystemRecord beam;
    // Category 3 marks the beam-steering system. Its DSP is found under the system's own id, 5
    // below, and its channels are connected without any routing row.
    beam.category = 3;
    beam.flyingRoutedFromBottom = true;
    // Each component is given as its element count and, per DSP, the element that each channel
    // drives, counted within the component.
    beam.components = {{2, {{0, 1}}}, {3, {{0, 1, 2}}}};
    Pxl::RoutingSnapshot snapshot;
    snapshot.systems.insert(5, beam);
    const Speaker speaker = routingSpeaker(5);
    const Pxl::DeviceDsp dsp = routingDsp(1, 5);
    Builder builder(snapshot, {{5, speaker}}, {{5, dsp}});
    const Builder::ExtendedSystem result = builder.build(nullptr, {});
    // Counting from the bottom, B takes outputs 0 to 2 first and A gets 3 and 4. Elements are
    // still numbered from the top, so A's elements 0 and 1 are fed by 3 and 4, and B's elements 2
    // to 4 by 0, 1 and 2.
    const QVector<uint32_t> expected{3, 4, 0, 1, 2}; // DSP output feeding element 0..4
    for (uint32_t e = 0; e < 5; ++e) {
        const auto feed = routingFeed(result.audioSystem, speaker.input(e));
        QCOMPARE(feed.first, dsp.dsp.identity());
        QCOMPARE(feed.second, expected[int(e)]);
    }

    // Top-down without the flag; the beam-steering model alone connects alike.
    beam.flyingRoutedFromBottom = false;
    // Top-down, A takes outputs 0 and 1 and B takes 2 to 4, so element e is fed by output e. The
    // same speaker and DSP serve again because the connections belong to the audio system, not to
    // them.
    Pxa::AudioSystem alone;
    Pxl::buildBeamSystemAudioSystem(alone, beam, speaker, dsp, 15.0, 40.0, false);
    for (uint32_t e = 0; e < 5; ++e)
        QCOMPARE(routingFeed(alone, speaker.input(e)).second, e);
    QCOMPARE(alone.environment()->temperature(), 15.0);
}

void TestAudioSystemRouting::passiveSystemsWithDifferentSourcesOnOneInputAreRefused()
{
    // Amplifier 20's input 0 carries input id 3 (Analog1) and feeds both
    // systems; they listen to different auto-EQ subsystems.
    Pxl::RoutingSnapshot snapshot;
    // An amplifier record holds its name, the input id at each position and the user input
    // setting. Position 0 has id 3 here, and every output of routingDsp carries position 0.
    snapshot.amplifiers.insert(20, {QStringLiteral("Amp"), {3, 4}, 0});
    Pxl::LoudspeakerSystemRecord first;
    first.autoEqRow = 0;
    first.feedingInputs = {{20, 3}};
    Pxl::LoudspeakerSystemRecord second = first;
    second.autoEqRow = -1;
    // The same feeding input is listed twice on purpose: a repeated entry must not change the
    // outcome, so system 9 is still reported once.
    second.feedingInputs = {{20, 3}, {20, 3}};
    snapshot.systems.insert(7, first);
    snapshot.systems.insert(9, second);
    snapshot.rows = {routingRow(20, 0, 7, QStringLiteral("component.0"))};
    // The expected message has to be announced before the code that logs it runs; Qt Test also
    // fails the test when an announced message never comes.
    QTest::ignoreMessage(QtDebugMsg, "Refusing to build AudioSystem due to conflicting speakers");
    Builder builder(snapshot, {{7, routingSpeaker(1)}, {9, routingSpeaker(1)}}, {{20, routingDsp(2, 2)}},
                    routingSource(1));
    const Builder::ExtendedSystem result = builder.build(nullptr, {});
    QCOMPARE(result.conflictingSystems, QVector<int>{9});
    // A conflict refuses the model as a whole: system 7 is missing too, although only 9 is
    // reported as conflicting.
    QVERIFY(result.audioSystem.speakers().empty());
    QVERIFY(result.audioSystem.connections().empty());

    // The same subsystem on both: built and wired.
    snapshot.systems[9].autoEqRow = 0;
    Builder agreeing(snapshot, {{7, routingSpeaker(1)}, {9, routingSpeaker(1)}}, {{20, routingDsp(2, 2)}},
                     routingSource(1));
    const Builder::ExtendedSystem built = agreeing.build(nullptr, {});
    QVERIFY(built.conflictingSystems.isEmpty());
    // The one connection is the row from amplifier 20 to system 7. System 9 has no row of its own,
    // and no row leads from the matrix to the amplifier.
    QCOMPARE(built.audioSystem.connections().size(), std::size_t(1));
}

void TestAudioSystemRouting::routingLoopsAreInconsistencies_data()
{
    QTest::addColumn<bool>("twoDsps");
    QTest::newRow("an amplifier's output into its own input") << false;
    QTest::newRow("two amplifiers feeding each other") << true;
}

void TestAudioSystemRouting::routingLoopsAreInconsistencies()
{
    QFETCH(bool, twoDsps);
    // Amplifier 20 (and 21) with one analog input (id 3); system 7 hangs off 20.
    Pxl::RoutingSnapshot snapshot;
    snapshot.amplifiers.insert(20, {QStringLiteral("Amp"), {3}, 0});
    // Amplifier 21 is present in both cases, but in the single amplifier case no row touches it,
    // so the loop is 20 into itself. With two, the path is 20 to 21 and back to 20.
    snapshot.amplifiers.insert(21, {QStringLiteral("Amp 2"), {3}, 0});
    snapshot.systems.insert(7, Pxl::LoudspeakerSystemRecord());
    snapshot.rows = {routingRow(20, 0, 7, QStringLiteral("component.0"))};
    if (twoDsps)
        snapshot.rows << routingRow(20, 0, 21, QStringLiteral("hwi.3")) << routingRow(21, 0, 20, QStringLiteral("hwi.3"));
    else
        snapshot.rows << routingRow(20, 0, 20, QStringLiteral("hwi.3"));
    Builder builder(snapshot, {{7, routingSpeaker(1, 1.0)}}, {{20, routingDsp(1, 1)}, {21, routingDsp(1, 1)}},
                    routingSource(1));
    // If build() returns normally the text stays empty and the comparison below fails. An
    // exception of another type is not caught here and so cannot pass for a found loop.
    QString error;
    try {
        builder.build(nullptr, {});
    } catch (const Pxa::AudioSystemInconsistency &e) {
        error = QString::fromUtf8(e.what());
    }
    QCOMPARE(error, QStringLiteral("AudioSystemInconsistency:Routing loop"));
}

void TestAudioSystemRouting::amplifierPortIds_data()
{
    // "inputs" holds the expected positions in the amplifier's input list, not input ids; "debug"
    // tells whether the port id is rejected with a message. A valid id that matches nothing gives
    // an empty list without a message.
    QTest::addColumn<QString>("portId");
    QTest::addColumn<QVector<int>>("inputs");
    QTest::addColumn<bool>("debug");
    // Position 0 has id 0, but the user input setting makes it count as id 7. So "hwi.0" finds
    // nothing and "hwi.7" finds position 0.
    QTest::newRow("hwi.0, accepted, no input") << QStringLiteral("hwi.0") << QVector<int>{} << false;
    QTest::newRow("hwi.3, two inputs") << QStringLiteral("hwi.3") << QVector<int>{1, 2} << false;
    QTest::newRow("hwi.7, the device setting") << QStringLiteral("hwi.7") << QVector<int>{0} << false;
    // From here on the ids are malformed or out of range: a number past the last input id, no
    // number, another prefix, and a part too many.
    QTest::newRow("hwi.26") << QStringLiteral("hwi.26") << QVector<int>{} << true;
    QTest::newRow("hwi.x") << QStringLiteral("hwi.x") << QVector<int>{} << true;
    QTest::newRow("hwo.3") << QStringLiteral("hwo.3") << QVector<int>{} << true;
    QTest::newRow("hwi.3.1") << QStringLiteral("hwi.3.1") << QVector<int>{} << true;
}

void TestAudioSystemRouting::amplifierPortIds()
{
    QFETCH(QString, portId);
    QFETCH(QVector<int>, inputs);
    QFETCH(bool, debug);
    // Inputs: User1 (standing for Aes1 under the AES user input), Analog1, Analog1.
    const Pxl::AmplifierRecord amplifier{QStringLiteral("Amp"), {0, 3, 3}, 2};
    // One announcement covers one message. The direct call and the later build each log the
    // rejection, so it is announced again before the build.
    if (debug)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Unsupported port id: \"%1\"").arg(portId)));
    int inputClass = -1;
    // The lookup needs no builder, only the record. The input class is merely received here; its
    // effect on the matrix outputs has a test of its own.
    QCOMPARE(Builder::amplifierInputsOfPort(portId, &amplifier, &inputClass), inputs);

    // Through a routing row from another amplifier's output 1.
    Pxl::RoutingSnapshot snapshot;
    snapshot.amplifiers.insert(20, amplifier);
    // Device 21 has no amplifier record, only a DSP in the map, and that is enough to act as the
    // source of a row.
    snapshot.rows = {routingRow(21, 1, 20, portId)};
    const Pxl::DeviceDsp target = routingDsp(3, 1), feeder = routingDsp(1, 2);
    if (debug)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Unsupported port id: \"%1\"").arg(portId)));
    Builder builder(snapshot, {}, {{20, target}, {21, feeder}});
    const Builder::ExtendedSystem result = builder.build(nullptr, {});
    // One row can make several connections: "hwi.3" matches positions 1 and 2, and both are then
    // fed by the feeder's output 1.
    QCOMPARE(int(result.audioSystem.connections().size()), inputs.size());
    for (int j : inputs)
        QCOMPARE(routingFeed(result.audioSystem, target.dsp.input(uint32_t(j))),
                 qMakePair(feeder.dsp.identity(), uint32_t(1)));
}

void TestAudioSystemRouting::matrixOutputsByInputClass()
{
    // Amplifier 20: input 0 is AES (digital), input 1 "Off" (class 3),
    // input 2 analog.
    Pxl::RoutingSnapshot snapshot;
    // The three input ids lead to three different cases at the matrix, though the rows below all
    // name its port 0. The output is chosen by the input's class and by the autoEqRow of the
    // system that lists this input as feeding it.
    snapshot.amplifiers.insert(20, {QStringLiteral("Amp"), {7, 16, 3}, 0});
    Pxl::LoudspeakerSystemRecord digital;
    digital.autoEqRow = 1;
    digital.feedingInputs = {{20, 7}};
    Pxl::LoudspeakerSystemRecord undetermined;
    undetermined.autoEqRow = 2;
    undetermined.feedingInputs = {{20, 16}};
    Pxl::LoudspeakerSystemRecord withoutEq;
    withoutEq.feedingInputs = {{20, 3}};
    snapshot.systems.insert(30, digital);
    snapshot.systems.insert(31, undetermined);
    snapshot.systems.insert(32, withoutEq);
    snapshot.rows = {routingRow(1, 0, 20, QStringLiteral("hwi.7")), routingRow(1, 0, 20, QStringLiteral("hwi.16")),
                     routingRow(1, 0, 20, QStringLiteral("hwi.3"))};
    const auto source = routingSource(3);
    const Pxl::DeviceDsp amplifier = routingDsp(3, 1);
    Builder builder(snapshot,
                    {{30, routingSpeaker(1)}, {31, routingSpeaker(1)}, {32, routingSpeaker(1)}},
                    {{20, amplifier}}, source);
    const Builder::ExtendedSystem result = builder.build(nullptr, {});
    const void *matrix = source->dsp.identity();
    // A digital input takes the second half of the matrix outputs: row 1 past the 3 analog ones is
    // output 4.
    QCOMPARE(routingFeed(result.audioSystem, amplifier.dsp.input(0)), qMakePair(matrix, uint32_t(1 + 3)));
    // An input of undetermined class takes the analog half, so row 2 is output 2.
    QCOMPARE(routingFeed(result.audioSystem, amplifier.dsp.input(1)), qMakePair(matrix, uint32_t(2)));
    // Row -1 (no subsystem) makes no connection.
    QCOMPARE(routingFeed(result.audioSystem, amplifier.dsp.input(2)).first, nullptr);
}

void TestAudioSystemRouting::matrixRowWithoutSpectrumIsSkippedSilently()
{
    Pxl::RoutingSnapshot snapshot;
    // Only the matrix has a name. Device 99 has neither name nor DSP, so its warning ends in
    // "null", which makes the two warnings distinguishable.
    snapshot.deviceNames.insert(1, QStringLiteral("Virtual Matrix"));
    snapshot.amplifiers.insert(20, {QStringLiteral("Amp"), {3}, 0});
    snapshot.rows = {routingRow(1, 0, 20, QStringLiteral("hwi.3")), routingRow(99, 0, 20, QStringLiteral("hwi.3"))};
    // Without a spectrum the matrix has no model: only the unknown device warns.
    QTest::ignoreMessage(QtWarningMsg, "Connection refers to non-existing output device null");
    Builder quiet(snapshot, {}, {{20, routingDsp(1, 1)}});
    QVERIFY(quiet.build(nullptr, {}).audioSystem.connections().empty());

    // With a spectrum the same row warns.
    const arma::cx_fvec values(Pxa::FrequencyGrid::standard().pointCount, arma::fill::ones);
    auto spectrum = std::make_shared<const Pxa::ExcitationSpectrum>(values, Pxa::FrequencyGrid::standard());
    QTest::ignoreMessage(QtWarningMsg, "Connection refers to non-existing output device Virtual Matrix");
    QTest::ignoreMessage(QtWarningMsg, "Connection refers to non-existing output device null");
    // No source DSP is given this time either, so the spectrum alone turns the silent skip into a
    // warning. The row still makes no connection.
    Builder loud(snapshot, {}, {{20, routingDsp(1, 1)}});
    QVERIFY(loud.build(spectrum, {}).audioSystem.connections().empty());
}

void TestAudioSystemRouting::defaultLevelsAreNotDerived()
{
    // One analog and one digital passive system on subsystem 0, each fed by
    // the matrix through its own amplifier input.
    Pxl::RoutingSnapshot snapshot;
    snapshot.amplifiers.insert(20, {QStringLiteral("Amp"), {3, 7}, 0});
    Pxl::LoudspeakerSystemRecord analog;
    analog.autoEqRow = 0;
    // Class 0 is an analog system and 2 a digital one; the next test uses 3 for an undetermined
    // one.
    analog.inputClass = 0;
    analog.feedingInputs = {{20, 3}};
    Pxl::LoudspeakerSystemRecord digital = analog;
    digital.inputClass = 2;
    digital.feedingInputs = {{20, 7}};
    snapshot.systems.insert(30, analog);
    snapshot.systems.insert(31, digital);
    snapshot.rows = {routingRow(1, 0, 20, QStringLiteral("hwi.3")), routingRow(1, 0, 20, QStringLiteral("hwi.7")),
                     routingRow(20, 0, 30, QStringLiteral("component.0")),
                     routingRow(20, 1, 31, QStringLiteral("component.0"))};
    const arma::cx_fvec values(Pxa::FrequencyGrid::standard().pointCount, arma::fill::ones);
    auto spectrum = std::make_shared<const Pxa::ExcitationSpectrum>(values, Pxa::FrequencyGrid::standard());
    const auto source = routingSource(1);
    // Only the analog default is given. The digital level must then stay invalid and warn,
    // although system 31 is rated and could yield one: a given default turns derivation off for
    // both.
    Builder::DefaultLevels defaults;
    defaults.analog = {4.0, true};
    QTest::ignoreMessage(QtWarningMsg, "digital input level couldn't be determined");
    Builder builder(snapshot, {{30, routingSpeaker(1, 100.0)}, {31, routingSpeaker(1, 100.0)}},
                    {{20, routingDsp(2, 2)}}, source);
    const Builder::ExtendedSystem result = builder.build(spectrum, defaults);
    QCOMPARE(result.analogInputLevels.size(), 1);
    QCOMPARE(result.analogInputLevels[0].level, 4.0);
    QVERIFY(result.analogInputLevels[0].valid);
    QVERIFY(!result.digitalInputLevels[0].valid);
    // A level in dB becomes a voltage gain: 4 dB is 10^(4/20), about 1.585. The digital source has
    // no valid level and keeps gain 1.
    QVERIFY(std::abs(source->analogSourceGains[0]->gain() - std::pow(10.0, 4.0 / 20.0)) < 1e-12);
    QCOMPARE(source->digitalSourceGains[0]->gain(), 1.0);
    // Both systems get a level entry, even the one whose source level is unknown.
    QCOMPARE(result.levels.size(), 2);
}

void TestAudioSystemRouting::derivedLevelsSetTheSourceGains()
{
    // Without defaults the levels come from the systems: the analog system
    // sets the analog level, an undetermined one both.
    Pxl::RoutingSnapshot snapshot;
    snapshot.amplifiers.insert(20, {QStringLiteral("Amp"), {3}, 0});
    Pxl::LoudspeakerSystemRecord system;
    system.autoEqRow = 0;
    // Class 3 lets this single system decide both levels, which is why they are compared for
    // equality below.
    system.inputClass = 3;
    system.feedingInputs = {{20, 3}};
    snapshot.systems.insert(30, system);
    // The two rows complete the path from matrix through amplifier to speaker, so the speaker's
    // rating can be traced back to a level at the source.
    snapshot.rows = {routingRow(1, 0, 20, QStringLiteral("hwi.3")),
                     routingRow(20, 0, 30, QStringLiteral("component.0"))};
    const arma::cx_fvec values(Pxa::FrequencyGrid::standard().pointCount, arma::fill::ones);
    auto spectrum = std::make_shared<const Pxa::ExcitationSpectrum>(values, Pxa::FrequencyGrid::standard());
    const auto source = routingSource(1);
    Builder builder(snapshot, {{30, routingSpeaker(1, 100.0)}}, {{20, routingDsp(1, 1)}}, source);
    const Builder::ExtendedSystem result = builder.build(spectrum, {});
    QVERIFY(result.analogInputLevels[0].valid);
    QVERIFY(result.digitalInputLevels[0].valid);
    QCOMPARE(result.analogInputLevels[0].level, result.digitalInputLevels[0].level);
    // The tolerance scales with the gain because the derived level, and with it the gain, is not
    // known in advance.
    QVERIFY(std::abs(source->digitalSourceGains[0]->gain()
                     - std::pow(10.0, result.digitalInputLevels[0].level / 20.0))
            < 1e-9 * source->digitalSourceGains[0]->gain());
    // The system's reserve above the source level is then 0 dB.
    QVERIFY(std::abs(result.levels.value(30).level) < 1e-9);

    // A system that nothing limits (it has no elements) gives no level: the
    // source keeps unit gain instead of an infinite one.
    const auto unlimitedSource = routingSource(1);
    // The snapshot and its rows are unchanged; only the speaker differs, so the missing level can
    // come from nothing but the missing elements.
    Builder unlimited(snapshot, {{30, routingSpeaker(0)}}, {{20, routingDsp(1, 1)}}, unlimitedSource);
    QTest::ignoreMessage(QtWarningMsg, "digital input level couldn't be determined");
    const Builder::ExtendedSystem open = unlimited.build(spectrum, {});
    QVERIFY(!open.analogInputLevels[0].valid);
    QVERIFY(!open.digitalInputLevels[0].valid);
    QCOMPARE(unlimitedSource->analogSourceGains[0]->gain(), 1.0);
    QVERIFY(std::isfinite(unlimitedSource->digitalSourceGains[0]->gain()));
}

void TestAudioSystemRouting::bandLevelsUpTo20kHz_data()
{
    QTest::addColumn<int>("bandType");
    QTest::addColumn<int>("bands");
    QTest::addColumn<double>("lastCentre");
    // A positive band count is checked together with lastCentre; -1 leaves both unchecked, and the
    // loop over the bands does the work. A negative lastCentre also marks the case that expects
    // the floor level.
    QTest::newRow("broadband") << int(Pxa::Din::Broadband) << 1 << 2000.0;
    QTest::newRow("octaves") << int(Pxa::Din::Octave) << -1 << 0.0;
    QTest::newRow("thirds") << int(Pxa::Din::Third) << -1 << 0.0;
    QTest::newRow("unknown band system") << 42 << 1 << -1.0;
}

void TestAudioSystemRouting::bandLevelsUpTo20kHz()
{
    QFETCH(int, bandType);
    QFETCH(int, bands);
    QFETCH(double, lastCentre);
    const auto type = Pxa::Din::BandType(bandType);
    Pxa::AudioSystem system;
    system.addSpeaker(routingSpeaker(1));
    const Pxa::Point point{4.0, 1.0, 0.5};
    const QVector<QPointF> levels = Pxl::bandLevelsAt(system, point, type);
    QVERIFY(!levels.isEmpty());
    if (bands > 0) {
        QCOMPARE(levels.size(), bands);
        QCOMPARE(levels.last().x(), lastCentre);
    }
    // Every band but the last stops short of 20 kHz; the last reaches it.
    for (int b = 0; b < levels.size(); ++b) {
        // The unknown band system has no frequencies and is passed over here; its single point is
        // checked after the loop.
        const QVector<double> f = Pxa::Din::bandFrequencies(type, b);
        if (f.isEmpty())
            continue;
        // Comparing two truth values checks both directions: an earlier band that already reaches
        // 20 kHz fails, and so does a last band that falls short of it.
        QCOMPARE(f.last() >= 20000.0, b == levels.size() - 1);
        QCOMPARE(levels[b].x(), Pxa::Din::bandCentreFrequency(type, b));
        // Band frequencies are in Hz while splAt() takes angular ones, so they are converted
        // before the level is worked out again for comparison.
        const std::vector<double> omegas = Pxl::toAngular(std::vector<double>(f.begin(), f.end()));
        QCOMPARE(levels[b].y(), system.splAt(omegas, point));
    }
    // A band system without bands: one point at the floor level.
    if (lastCentre < 0.0)
        QCOMPARE(levels.first().y(), system.splAt({}, point));
}

// The test class is declared in a .cpp with Q_OBJECT, so its moc output has to be included after
// the class, as the last line does.
HALCYRA_TEST_MAIN(TestAudioSystemRouting)
#include "tst_audiosystemrouting.moc"
