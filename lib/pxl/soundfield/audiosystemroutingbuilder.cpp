/*
 * Turns a copied routing snapshot, the built speakers and the DSP models into one connected
 * acoustic model with its input levels. The constructor fills the model with speakers and DSPs;
 * build then joins beam channels to their elements, gives amplifier inputs a source row, and
 * connects the routing rows. When two systems claim one input with different rows, build returns
 * only the conflicting ids. With an excitation spectrum the levels follow, either computed from
 * each system's limiting level or taken from an earlier build, and are written into the source
 * gains. These steps share the model in m_result, so their order matters.
 */
#include "pxl/soundfield/audiosystemroutingbuilder.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <numeric>

#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/core/exception.h"
#include "pxa/dsp/excitationspectrum.h"
#include "pxa/dsp/excitationspectrumfilter.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxl/core/logcategories.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/scenario/portids.h"

namespace Pxl {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// ln(10) / 20: a level in dB to an amplitude factor.
constexpr double kDbToFactor = 0.1151292546497023;

void setRoutingEnvironment(Pxa::AudioSystem &audioSystem, double temperature, double humidity, bool airAbsorption)
{
    // The model's own environment object is changed in place through the shared pointer, so
    // everyone holding that pointer sees the new values.
    const std::shared_ptr<Pxa::RadiatorEnvironment> &environment = audioSystem.environment();
    environment->setTemperature(temperature);
    environment->setHumidity(humidity);
    environment->airAbsorption = airAbsorption;
}

// Beam-steering channels drive the elements one DSP channel after the other;
// with the flying-from-bottom flag the channels are taken from the lowest
// component up while the elements stay numbered from the top.
void connectBeamChannels(Pxa::AudioSystem &audioSystem, const LoudspeakerSystemRecord &system,
                         const Pxa::AudioSystem::Speaker &speaker, const Pxa::AudioSystem::DSP &dsp)
{
    // Element number at which each component starts, counted from the top. With two components of
    // 4 elements this is {0, 4}, and route 2 of the second component reaches element 6.
    QVector<int> firstElement;
    int elements = 0;
    for (const BeamComponentRecord &component : system.components) {
        firstElement.append(elements);
        elements += component.elementCount;
    }
    // Only the order in which components take DSP channels is reversed; firstElement stays as it
    // is. In the two-component case channel 0 then goes to a route of component 1 and drives an
    // element from 4 upward.
    QVector<int> order;
    for (int c = 0; c < system.components.size(); ++c)
        order.append(c);
    if (system.flyingRoutedFromBottom)
        std::reverse(order.begin(), order.end());

    // The channels' routes count elements: only when the components' element
    // counts add up to the radiators built does a route reach its own
    // element. A speaker that could not be built (reported where it failed)
    // has none and stays silent.
    const int radiators = int(speaker.radiators().size());
    if (radiators > 0 && elements != radiators)
        throw Pxa::AudioSystemInconsistency(QStringLiteral("AudioSystemInconsistency:The components of %1 name %2 "
                                                           "elements, but %3 radiators were built")
                                                .arg(system.name)
                                                .arg(elements)
                                                .arg(radiators)
                                                .toStdString());
    // Runs on across all components, because the DSP numbers its outputs through the whole system
    // and not per component.
    uint32_t channel = 0;
    for (int c : order) {
        for (const QVector<int> &routes : system.components[c].channelRoutes) {
            for (int route : routes) {
                const int element = firstElement[c] + route;
                if (element >= 0 && element < radiators)
                    audioSystem.connect(dsp.output(channel), speaker.input(uint32_t(element)));
                // A route without a matching element still uses up its channel; otherwise all
                // later routes would shift to the wrong DSP output.
                ++channel;
            }
        }
    }
}

} // namespace

AudioSystemRoutingBuilder::AudioSystemRoutingBuilder(RoutingSnapshot snapshot,
                                                     QHash<int, Pxa::AudioSystem::Speaker> speakers,
                                                     DeviceDspMap dspMap, std::shared_ptr<SourceDsp> source)
    : m_snapshot(std::move(snapshot))
    , m_dspMap(std::move(dspMap))
    , m_source(std::move(source))
{
    // The source model is entered under the virtual matrix's id, so rows leaving the matrix find
    // their outputs in m_dspMap like those of any other device. m_source is kept as well, because
    // the gains are set through it.
    if (m_source)
        m_dspMap.insert(m_snapshot.virtualMatrixId, DeviceDsp{m_source->dsp, nullptr});
    Pxa::AudioSystem &audioSystem = m_result.audioSystem;
    // The snapshot holds the threshold in hertz while the model takes an angular frequency: 1000
    // Hz is passed as about 6283.19 rad/s.
    audioSystem.setCoherentThreshold(m_snapshot.coherentThresholdHz * kTwoPi);
    setRoutingEnvironment(audioSystem, m_snapshot.temperature, m_snapshot.humidity, m_snapshot.airAbsorption);
    m_result.speakers = std::move(speakers);
    // A fixed order (by device id) keeps the model the same from build to build.
    QList<int> speakerIds = m_result.speakers.keys();
    std::sort(speakerIds.begin(), speakerIds.end());
    for (int id : speakerIds)
        audioSystem.addSpeaker(m_result.speakers.value(id));
    QList<int> dspIds = m_dspMap.keys();
    std::sort(dspIds.begin(), dspIds.end());
    for (int id : dspIds)
        audioSystem.addDsp(m_dspMap.value(id).dsp);
}

// Connects the model and, if a spectrum is given, settles its levels. The result is a copy of
// m_result, which stays in the builder so that levels() can be read afterwards. Connections are
// added to the model the constructor prepared, which is not reset here.
AudioSystemRoutingBuilder::ExtendedSystem
AudioSystemRoutingBuilder::build(std::shared_ptr<const Pxa::ExcitationSpectrum> excitationSpectrum,
                                 const DefaultLevels &defaultLevels, const ComputedLevels *reuse)
{
    m_levelsComputed = false;
    // Noted before the pointer is moved from. connectionsOf also reads this flag to decide whether
    // a missing matrix DSP deserves a warning.
    m_spectrumGiven = excitationSpectrum != nullptr;
    if (m_spectrumGiven)
        m_result.audioSystem.excitation()->setSpectrum(std::move(excitationSpectrum));
    connectBeamSystems();
    const QVector<int> conflicts = routeConnections();
    if (!conflicts.isEmpty()) {
        qCDebug(lcAcoustics) << "Refusing to build AudioSystem due to conflicting speakers";
        // A fresh result is returned because m_result already holds the beam connections at this
        // point; the caller gets the conflicting ids and an otherwise default model.
        ExtendedSystem refused;
        refused.conflictingSystems = conflicts;
        return refused;
    }
    if (m_spectrumGiven) {
        // Reused levels spare the walk over all radiators. m_levelsComputed stays false then,
        // which tells levels worked out by this build from those handed in.
        if (reuse) {
            takeLevels(*reuse);
        } else {
            computeInputLevels(defaultLevels);
            m_levelsComputed = true;
        }
    }
    return m_result;
}

// The levels as build left them, in the form a later build accepts as its reuse argument. The
// system levels in it are already relative to the input levels.
AudioSystemRoutingBuilder::ComputedLevels AudioSystemRoutingBuilder::levels() const
{
    return {m_result.levels, m_result.analogInputLevels, m_result.digitalInputLevels};
}

// Takes over levels from an earlier build. The system levels are stored as they are, since the
// input level was subtracted when they were computed; only the source gains have to be set again
// on this build's own source model.
void AudioSystemRoutingBuilder::takeLevels(const ComputedLevels &levels)
{
    m_result.levels = levels.levels;
    m_result.analogInputLevels = levels.analogInputLevels;
    m_result.digitalInputLevels = levels.digitalInputLevels;
    // Bounded by the shortest list, so kept levels of another source count cannot index past the
    // end. Without a source model sourceCount() is 0 and the loop never touches m_source.
    const int n = std::min({sourceCount(), int(levels.analogInputLevels.size()), int(levels.digitalInputLevels.size())});
    for (int s = 0; s < n; ++s)
        setSourceGains(s, levels.analogInputLevels[s], levels.digitalInputLevels[s]);
}

// Needs a source model and an index below sourceCount(). A level that is not valid counts as 0 dB,
// a factor of 1; a level of 20 dB gives exp(20 * 0.11513), a factor of 10.
void AudioSystemRoutingBuilder::setSourceGains(int source, const InputLevel &analog, const InputLevel &digital)
{
    m_source->analogSourceGains[std::size_t(source)]->setGain(std::exp((analog.valid ? analog.level : 0.0) * kDbToFactor));
    m_source->digitalSourceGains[std::size_t(source)]->setGain(
        std::exp((digital.valid ? digital.level : 0.0) * kDbToFactor));
}

// Finds the amplifier inputs behind a port id of the form "hwi.N" with N from 0 to 25. Any other
// id gives no inputs and leaves the class at analog. Without an amplifier the class is still
// reported, but the list is empty.
QVector<int> AudioSystemRoutingBuilder::amplifierInputsOfPort(const QString &portId,
                                                              const AmplifierRecord *amplifier, int *inputClass)
{
    if (inputClass)
        *inputClass = AnalogInput;
    const QStringList parts = portId.split(QLatin1Char('.'));
    bool ok = false;
    const int id = parts.size() == 2 ? parts[1].toInt(&ok, 10) : -1;
    if (parts.size() != 2 || parts[0] != QLatin1String("hwi") || !ok || id < 0 || id > 25) {
        qCDebug(lcAcoustics) << "Unsupported port id:" << portId;
        return {};
    }
    if (inputClass)
        *inputClass = inputClassForInputType(id);
    QVector<int> inputs;
    if (!amplifier)
        return inputs;
    // Several inputs can resolve to the same id under the amplifier's current user input, so one
    // port may feed more than one DSP input.
    for (int j = 0; j < amplifier->inputTypes.size(); ++j) {
        if (combinedUserInputId(amplifier->inputTypes[j], amplifier->userInput) == id)
            inputs.append(j);
    }
    return inputs;
}

// Joins the DSP outputs of systems with their own DSP to their speaker elements. These connections
// come from the component records, not from routing rows; rows only reach such a system's DSP at
// input 0. Systems without a DSP entry are passed over.
void AudioSystemRoutingBuilder::connectBeamSystems()
{
    QList<int> ids = m_result.speakers.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        const auto system = m_snapshot.systems.constFind(id);
        if (system == m_snapshot.systems.cend() || !system->hasOwnDsp())
            continue;
        const auto entry = m_dspMap.constFind(id);
        if (entry == m_dspMap.cend())
            continue;
        connectBeamChannels(m_result.audioSystem, *system, m_result.speakers.value(id), entry->dsp);
    }
}

// Records for each DSP input which source row feeds it and returns the systems that disagree. Ids
// are visited in ascending order, so the first claim stands: if systems 3 (row 0) and 7 (row 1)
// share an input, 3 keeps it and 7 is reported.
QVector<int> AudioSystemRoutingBuilder::assignSources(SourceMap &sourceOfInput) const
{
    QVector<int> conflicts;
    QList<int> ids = m_result.speakers.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        const LoudspeakerSystemRecord system = m_snapshot.systems.value(id);
        const int row = system.autoEqRow;
        if (system.hasOwnDsp()) {
            const auto entry = m_dspMap.constFind(id);
            if (entry != m_dspMap.cend())
                sourceOfInput[entry->dsp.input(0)] = row;
            continue;
        }
        // Each pair is an amplifier id and an input id on it. Pairs whose amplifier has no record
        // or no DSP model are skipped, so they can neither claim an input nor conflict.
        for (const QPair<int, int> &feeding : system.feedingInputs) {
            const auto amplifier = m_snapshot.amplifiers.constFind(feeding.first);
            const auto entry = m_dspMap.constFind(feeding.first);
            if (amplifier == m_snapshot.amplifiers.cend() || entry == m_dspMap.cend())
                continue;
            const QVector<int> inputs = amplifierInputsOfPort(QStringLiteral("hwi.%1").arg(feeding.second),
                                                              &*amplifier, nullptr);
            for (int j : inputs) {
                const Input port = entry->dsp.input(uint32_t(j));
                const auto assigned = sourceOfInput.find(port);
                // A negative row, meaning no auto-EQ, takes part in the comparison too: an input
                // claimed with -1 conflicts with a later system of row 0. Systems sharing an input
                // with the same row are fine.
                if (assigned == sourceOfInput.end())
                    sourceOfInput.emplace(port, row);
                else if (assigned->second != row && !conflicts.contains(id))
                    conflicts.append(id);
                // One conflict is enough to report the system; the second check below leaves the
                // loop over its feeding pairs.
                if (conflicts.contains(id))
                    break;
            }
            if (conflicts.contains(id))
                break;
        }
    }
    return conflicts;
}

// Resolves one routing row to pairs of destination input and driving output. It first finds the
// destinations from the receiving device, then picks the output for each from the sending device.
// An unresolved end gives an empty list, not an error.
QVector<QPair<AudioSystemRoutingBuilder::Input, AudioSystemRoutingBuilder::Output>>
AudioSystemRoutingBuilder::connectionsOf(const RoutingRowRecord &row, const SourceMap &sourceOfInput) const
{
    QVector<QPair<Input, Output>> pairs;
    const auto inSystem = m_snapshot.systems.constFind(row.inDeviceId);
    const bool isSystem = inSystem != m_snapshot.systems.cend();
    const auto inDsp = m_dspMap.constFind(row.inDeviceId);

    QVector<Input> destinations;
    int inputClass = AnalogInput;
    // The order of these cases matters: a system with a DSP entry is fed at its DSP's input 0,
    // another device with a DSP through its ports, and a system without a DSP directly at its
    // radiators.
    if (inDsp != m_dspMap.cend() && isSystem) {
        destinations.append(inDsp->dsp.input(0));
    } else if (inDsp != m_dspMap.cend()) {
        const auto amplifier = m_snapshot.amplifiers.constFind(row.inDeviceId);
        const QVector<int> inputs = amplifierInputsOfPort(
            row.inPortId, amplifier == m_snapshot.amplifiers.cend() ? nullptr : &*amplifier, &inputClass);
        for (int j : inputs)
            destinations.append(inDsp->dsp.input(uint32_t(j)));
    } else if (isSystem && m_result.speakers.contains(row.inDeviceId)) {
        inputClass = ComponentInput;
        // A port that is not among the system's inputs gives no connection.
        const Pxa::AudioSystem::Speaker speaker = m_result.speakers.value(row.inDeviceId);
        if (row.inPortIndex >= 0 && std::size_t(row.inPortIndex) < speaker.radiators().size())
            destinations.append(speaker.input(uint32_t(row.inPortIndex)));
    }
    if (destinations.isEmpty())
        return pairs;

    const auto outDsp = m_dspMap.constFind(row.outDeviceId);
    const bool fromMatrix = row.outDeviceId == m_snapshot.virtualMatrixId;
    if (outDsp == m_dspMap.cend()) {
        // Without a spectrum a missing matrix DSP passes silently; with one, or for any other
        // device, the missing output is worth a warning.
        if (m_spectrumGiven || !fromMatrix) {
            const QString name = deviceName(row.outDeviceId);
            qCWarning(lcAcoustics).noquote() << "Connection refers to non-existing output device"
                                             << (name.isNull() ? QStringLiteral("null") : name);
        }
        return pairs;
    }
    // For the matrix the output follows from the destination's source row and not from the row's
    // own output port; other devices use the port index.
    for (const Input &destination : destinations) {
        int source = -1;
        if (fromMatrix) {
            if (isSystem) {
                source = inSystem->autoEqRow;
            } else {
                const auto assigned = sourceOfInput.find(destination);
                if (assigned == sourceOfInput.end())
                    continue;
                source = assigned->second;
            }
            // A destination without a source channel (no auto-EQ) stays
            // unconnected; digital inputs take the digital copies.
            if (source < 0)
                continue;
            // The source model's outputs hold the analog copies first and the digital ones after
            // them: with 4 sources, row 1 uses output 1 for an analog input and output 5 for a
            // digital one.
            if (inputClass == DigitalInput)
                source += sourceCount();
        } else {
            source = row.outPortIndex;
        }
        if (source < 0)
            continue;
        pairs.append({destination, outDsp->dsp.output(uint32_t(source))});
    }
    return pairs;
}

// Source rows must be settled for every system before the first row is connected, because
// connectionsOf looks them up. On a conflict it returns before connecting any routing row.
QVector<int> AudioSystemRoutingBuilder::routeConnections()
{
    SourceMap sourceOfInput;
    const QVector<int> conflicts = assignSources(sourceOfInput);
    if (!conflicts.isEmpty())
        return conflicts;
    for (const RoutingRowRecord &row : qAsConst(m_snapshot.rows)) {
        for (const QPair<Input, Output> &pair : connectionsOf(row, sourceOfInput))
            m_result.audioSystem.connect(pair.second, pair.first);
    }
    // A DSP output fed back into its own inputs has no response: refuse the
    // model before anything walks it.
    m_result.audioSystem.checkForLoops();
    return {};
}

// The limiting level of each system fed by the given source row, which is the smallest found over
// its radiator inputs. A system without radiators, or with nothing limiting it, keeps the largest
// double as its level.
QHash<int, Pxa::AudioSystem::LimitingLevel> AudioSystemRoutingBuilder::limitingLevels(int source) const
{
    QVector<int> systems;
    for (auto it = m_result.speakers.cbegin(); it != m_result.speakers.cend(); ++it) {
        if (m_snapshot.systems.value(it.key()).autoEqRow == source)
            systems.append(it.key());
    }
    // The systems' levels are independent walks of the read-only model: one
    // system per task on the pool, this thread taking part. The error of the
    // first system (in system order) that fails is raised here as it was.
    QVector<std::exception_ptr> errors(systems.size());
    // Exceptions are caught inside the task because QtConcurrent would pass on one not derived
    // from QException as a QUnhandledException, losing its type. Each task writes only the error
    // slot of its own index.
    const std::function<Pxa::AudioSystem::LimitingLevel(int)> levelOf = [this, &systems, &errors](int i) {
        Pxa::AudioSystem::LimitingLevel smallest;
        smallest.level = std::numeric_limits<double>::max();
        smallest.limitedBy = Pxa::AudioSystem::LimitingLevel::BandLimiter;
        try {
            const Pxa::AudioSystem::Speaker speaker = m_result.speakers.value(systems[i]);
            for (std::size_t r = 0; r < speaker.radiators().size(); ++r) {
                const Pxa::AudioSystem::LimitingLevel level =
                    m_result.audioSystem.limitingLevel(speaker.input(uint32_t(r)));
                if (level.level < smallest.level)
                    smallest = level;
            }
        } catch (...) {
            errors[i] = std::current_exception();
        }
        return smallest;
    };
    QVector<int> indices(systems.size());
    std::iota(indices.begin(), indices.end(), 0);
    // Blocks until every system is done and keeps the order of indices, so found[i] belongs to
    // systems[i].
    const QVector<Pxa::AudioSystem::LimitingLevel> found = QtConcurrent::blockingMapped(indices, levelOf);
    for (const std::exception_ptr &error : qAsConst(errors)) {
        if (error)
            std::rethrow_exception(error);
    }
    QHash<int, Pxa::AudioSystem::LimitingLevel> levels;
    for (int i = 0; i < systems.size(); ++i)
        levels.insert(systems[i], found[i]);
    return levels;
}

// Works out the input levels source by source. Systems whose row is not a source index are never
// visited and get no entry in the result's levels.
void AudioSystemRoutingBuilder::computeInputLevels(const DefaultLevels &defaultLevels)
{
    const int n = sourceCount();
    m_result.analogInputLevels = QVector<InputLevel>(n);
    m_result.digitalInputLevels = QVector<InputLevel>(n);
    for (int s = 0; s < n; ++s) {
        QHash<int, Pxa::AudioSystem::LimitingLevel> systemLevels = limitingLevels(s);
        DefaultLevels levels = defaultLevels;
        // One valid default is enough to use the defaults for every source. Otherwise the most
        // limited system sets the level: analog systems limited at 12 and 18 dB give an analog
        // level of 12 dB.
        if (!levels.analog.valid && !levels.digital.valid) {
            // The largest double is only a start value for the minimum. If no system lowers it,
            // valid stays false and setSourceGains uses 0 dB instead.
            levels.analog.level = std::numeric_limits<double>::max();
            levels.digital.level = std::numeric_limits<double>::max();
            for (auto it = systemLevels.cbegin(); it != systemLevels.cend(); ++it) {
                // A system that nothing limits sets no level (its source
                // would otherwise get an infinite gain).
                if (it.value().level >= std::numeric_limits<double>::max())
                    continue;
                const int inputClass = m_snapshot.systems.value(it.key()).inputClass;
                if (inputClass != DigitalInput) {
                    levels.analog.level = std::min(levels.analog.level, it.value().level);
                    levels.analog.valid = true;
                }
                // A system of undetermined class counts towards both levels, so neither copy of
                // the source is set above what it can take.
                if (inputClass == DigitalInput || inputClass == UndeterminedInput) {
                    levels.digital.level = std::min(levels.digital.level, it.value().level);
                    levels.digital.valid = true;
                }
            }
        }
        // Must follow the search for the minimum and precede the insert below, since it turns the
        // absolute system levels into relative ones in place.
        applyInputLevels(s, levels, systemLevels);
        m_result.analogInputLevels[s] = levels.analog;
        m_result.digitalInputLevels[s] = levels.digital;
        for (auto it = systemLevels.cbegin(); it != systemLevels.cend(); ++it)
            m_result.levels.insert(it.key(), it.value());
    }
}

// Sets the source's gains and leaves in each system level what remains above the input level: with
// an analog level of 12 dB, systems at 12 and 18 dB keep 0 and 6 dB. A level of the largest double
// is unchanged by such a subtraction.
void AudioSystemRoutingBuilder::applyInputLevels(int source, const DefaultLevels &levels,
                                                 QHash<int, Pxa::AudioSystem::LimitingLevel> &systemLevels)
{
    setSourceGains(source, levels.analog, levels.digital);
    for (auto it = systemLevels.begin(); it != systemLevels.end(); ++it) {
        if (m_snapshot.systems.value(it.key()).inputClass == AnalogInput) {
            if (levels.analog.valid)
                it.value().level -= levels.analog.level;
            else
                qCWarning(lcAcoustics) << "analog input level couldn't be determined";
        } else {
            if (levels.digital.valid)
                it.value().level -= levels.digital.level;
            else
                qCWarning(lcAcoustics) << "digital input level couldn't be determined";
        }
    }
}

// Null for an id without a name, which the warning in connectionsOf prints as "null".
QString AudioSystemRoutingBuilder::deviceName(int id) const
{
    return m_snapshot.deviceNames.value(id);
}

int AudioSystemRoutingBuilder::sourceCount() const
{
    return m_source ? int(m_source->analogSourceGains.size()) : 0;
}

// Builds the model of a single beam system without a builder: its DSP, its speaker and the
// channels between them. Neither routing rows nor source gains take part, and a mismatch between
// elements and radiators throws as it does in build.
void buildBeamSystemAudioSystem(Pxa::AudioSystem &audioSystem, const LoudspeakerSystemRecord &system,
                                const Pxa::AudioSystem::Speaker &speaker, const DeviceDsp &dspEntry,
                                double temperature, double humidity, bool airAbsorption)
{
    // Whatever the caller's model held before is dropped, so the same object can be filled again.
    audioSystem = Pxa::AudioSystem();
    audioSystem.addDsp(dspEntry.dsp);
    audioSystem.addSpeaker(speaker);
    setRoutingEnvironment(audioSystem, temperature, humidity, airAbsorption);
    connectBeamChannels(audioSystem, system, speaker, dspEntry.dsp);
}

} // namespace Pxl
