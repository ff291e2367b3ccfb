#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include <map>
#include <memory>

#include "pxa/acoustics/audiosystem.h"
#include "pxl/soundfield/dspmodels.h"

namespace Pxa {
class ExcitationSpectrum;
}

namespace Pxl {

// What wiring the acoustic model needs of a scenario, copied from the
// scenario's objects in the thread that owns them, so that the wiring can run
// on any thread while the user goes on editing. Devices are named by their
// ids in the scenario.
struct RoutingRowRecord
{
    int outDeviceId = -1;
    // The row's source port as a position among the out device's output
    // ports; -1 when it is not one of them.
    int outPortIndex = -1;
    int inDeviceId = -1;
    QString inPortId;
    // The destination port as a position among the in device's input ports.
    int inPortIndex = -1;
};

// A component of a beam-steering system: its number of elements and, per
// DSP of its description in order, the "route" of each channel (the element
// the channel drives).
struct BeamComponentRecord
{
    int elementCount = 0;
    QVector<QVector<int>> channelRoutes;
};

struct LoudspeakerSystemRecord
{
    QString name;
    // The category of the system's description: 3 and 4 are beam-steering
    // systems with their own DSP.
    int category = 0;
    bool flyingRoutedFromBottom = false;
    QVector<BeamComponentRecord> components;
    // The row of the system's auto-EQ subsystem; -1 without one.
    int autoEqRow = -1;
    // 0 analog (or component), 2 digital, 3 mixed or undetermined.
    int inputClass = 3;
    // The amplifier inputs that feed a passive system: (amplifier id, input id).
    QVector<QPair<int, int>> feedingInputs;

    bool hasOwnDsp() const { return category == 3 || category == 4; }
};

struct AmplifierRecord
{
    QString name;
    // "inputtype" of each input of the amplifier's preset, in order.
    QVector<int> inputTypes;
    int userInput = 0;
};

struct RoutingSnapshot
{
    double coherentThresholdHz = 250.0;
    double temperature = 20.0;
    double humidity = 50.0;
    bool airAbsorption = false;
    int virtualMatrixId = 1;
    QHash<int, QString> deviceNames;
    // The routing table in row order.
    QVector<RoutingRowRecord> rows;
    QHash<int, LoudspeakerSystemRecord> systems;
    QHash<int, AmplifierRecord> amplifiers;
};

// Wires the prepared speakers and DSP models of a scenario into one acoustic
// model: beam-steering systems to their own DSP channel by channel, the
// routing table's rows from DSP outputs to DSP and speaker inputs (the first
// connection to an input wins), the virtual matrix's source channels by the
// systems' auto-EQ subsystems, and, with an excitation spectrum, the input
// level of each source channel at which the first fed system reaches its
// limit. One builder serves one build.
class AudioSystemRoutingBuilder
{
public:
    struct InputLevel
    {
        double level = 0.0;
        bool valid = false;
    };
    struct DefaultLevels
    {
        InputLevel analog;  // dBu
        InputLevel digital; // dBFS
    };

    struct ExtendedSystem
    {
        Pxa::AudioSystem audioSystem;
        // By system id: the headroom in dB above the source level and what
        // limits first.
        QHash<int, Pxa::AudioSystem::LimitingLevel> levels;
        QHash<int, Pxa::AudioSystem::Speaker> speakers;
        QVector<InputLevel> analogInputLevels;
        QVector<InputLevel> digitalInputLevels;
        // Systems that need different source channels from one amplifier
        // input; a build that lists any is refused.
        QVector<int> conflictingSystems;
        // The level key of the build (AudioSystemBuildInput::levelKey; empty
        // where it has none): two models of equal keys differ only in where
        // their systems (and their components) stand and how they are turned.
        QByteArray levelKey;
    };

    // What the input levels of a build come to: the systems' limiting levels
    // (headroom above their source's level) and each source's levels. A
    // build whose levels depend on nothing that differs from an earlier
    // build's takes that build's instead of computing them again.
    struct ComputedLevels
    {
        QHash<int, Pxa::AudioSystem::LimitingLevel> levels;
        QVector<InputLevel> analogInputLevels;
        QVector<InputLevel> digitalInputLevels;
    };

    // source: the virtual matrix's model, when the sources are modelled.
    AudioSystemRoutingBuilder(RoutingSnapshot snapshot, QHash<int, Pxa::AudioSystem::Speaker> speakers,
                              DeviceDspMap dspMap, std::shared_ptr<SourceDsp> source = nullptr);

    // With reuse, the levels of an earlier build of equal levels are taken
    // (the sources' gains set from them) instead of being computed.
    ExtendedSystem build(std::shared_ptr<const Pxa::ExcitationSpectrum> excitationSpectrum,
                         const DefaultLevels &defaultLevels, const ComputedLevels *reuse = nullptr);
    // Whether the last build computed its levels (an excitation given, no
    // conflict, nothing reused), and what they came to.
    bool computedLevels() const { return m_levelsComputed; }
    ComputedLevels levels() const;

    // The DSP inputs of an amplifier that a "hwi.<N>" port feeds, ascending,
    // and the class of input N; no inputs (class 0) for any other port id.
    static QVector<int> amplifierInputsOfPort(const QString &portId, const AmplifierRecord *amplifier,
                                              int *inputClass);

private:
    using Input = Pxa::AudioSystem::Input;
    using Output = Pxa::AudioSystem::Output;
    using SourceMap = std::map<Input, int>;

    void connectBeamSystems();
    QVector<int> assignSources(SourceMap &sourceOfInput) const;
    QVector<QPair<Input, Output>> connectionsOf(const RoutingRowRecord &row, const SourceMap &sourceOfInput) const;
    QVector<int> routeConnections();
    QHash<int, Pxa::AudioSystem::LimitingLevel> limitingLevels(int source) const;
    void computeInputLevels(const DefaultLevels &defaultLevels);
    void applyInputLevels(int source, const DefaultLevels &levels,
                          QHash<int, Pxa::AudioSystem::LimitingLevel> &systemLevels);
    void setSourceGains(int source, const InputLevel &analog, const InputLevel &digital);
    void takeLevels(const ComputedLevels &levels);
    QString deviceName(int id) const;
    int sourceCount() const;

    RoutingSnapshot m_snapshot;
    DeviceDspMap m_dspMap;
    std::shared_ptr<SourceDsp> m_source;
    bool m_spectrumGiven = true;
    bool m_levelsComputed = false;
    ExtendedSystem m_result;
};

// The small acoustic model of one beam-steering system: its DSP and its
// speaker, connected channel by channel, in the given air.
void buildBeamSystemAudioSystem(Pxa::AudioSystem &audioSystem, const LoudspeakerSystemRecord &system,
                                const Pxa::AudioSystem::Speaker &speaker, const DeviceDsp &dspEntry,
                                double temperature, double humidity, bool airAbsorption);

} // namespace Pxl
