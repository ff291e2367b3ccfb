#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/core/turnbudget.h"
#include "pxa/future/deferredfuture.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "pxl/soundfield/audiosystemroutingbuilder.h"
#include "pxl/soundfield/dspmodels.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class BeamLoudspeakerSystemObject;
class LoudspeakerSystemObject;
class ScenarioDbManager;

// The limiting levels of one build of the model, kept for the next build
// whose level key is the same: the key holds everything the levels depend on
// (the wiring, each system's components, gains and DSP models, the presets
// of the amplifiers and of the virtual matrix, the excitation and the
// default levels) and nothing of where the systems stand, so a move of a
// system reuses them. Written and read by the builds' wiring on the pool
// threads.
class BuildLevelsStore
{
public:
    std::optional<AudioSystemRoutingBuilder::ComputedLevels> find(const QByteArray &key) const;
    // What the key names by its address (the excitation) is held while the
    // key is kept, so that no other object takes that address meanwhile.
    void store(const QByteArray &key, const AudioSystemRoutingBuilder::ComputedLevels &levels,
               std::shared_ptr<const void> named = nullptr);
    void clear();
    // How many builds computed their levels (none was kept for their key).
    int computations() const;

private:
    mutable QMutex m_mutex;
    QByteArray m_key;
    AudioSystemRoutingBuilder::ComputedLevels m_levels;
    std::shared_ptr<const void> m_named;
    int m_computations = 0;
};

// What the builds of a scenario's acoustic model keep from one build to the
// next, so that a build redoes only what its change touched:
//  - the DSP model of each beam-steering system, made again only when its
//    preset changed (counted from the preset's change signals, the same that
//    ask for a rebuild) or what else its builder reads (the channels' delay
//    offsets, whether the input signal applies) differs; it is designed on
//    the global thread pool from a copy of the preset (its FIR filters' and
//    responses' design takes milliseconds per system), and the kept model is
//    only read by the models that share it. The copies of one turn of the
//    event loop take at most copyBudgetMs (a hundred systems' presets took
//    the first build's turn 10-15 ms): the presets asked for beyond it are
//    copied in the next turns, in the order asked, each as it is then, and
//    its model is kept for the preset's revision at its copy;
//  - the limiting levels of the last build (BuildLevelsStore);
//  - what the builds read of each loudspeaker system (its speaker's record
//    and its part of the wiring, but the row of its auto-EQ, which other
//    rows move), kept until the system announces a change of any of its
//    values or its components'; all of it goes when anything else of the
//    devices or the routing changes (rows added, removed or reset, another
//    device's value, a routing row), when the amplifiers' models are made
//    from other presets (their part of the level key), when the definitions
//    change (clear()) and when another scenario is built. A move of one
//    system reads that system alone.
// Used in the thread that owns the scenario; the levels store is shared with
// the pool threads.
class ModelBuildCache : public QObject
{
    Q_OBJECT
public:
    explicit ModelBuildCache(QObject *parent = nullptr);
    // Designs whose presets wait for their copy end cancelled.
    ~ModelBuildCache() override;

    // The changes of the preset so far: equal numbers, equal presets.
    quint64 presetRevision(Pxa::DPreset *preset);
    // The beam system's DSP model from its beam preset, kept while its key
    // stays the same. What the design reads (a copy of the preset, the
    // channels' delay offsets) is taken here; the design runs on the global
    // thread pool and its future carries what the builder throws. A design
    // still running is shared by the builds that ask for it meanwhile.
    PendingDsp beamSystemDsp(BeamLoudspeakerSystemObject &system, bool applyInputSignal);
    const std::shared_ptr<BuildLevelsStore> &levels() const { return m_levels; }
    // The speaker definitions changed: nothing kept is used again.
    void clear();

    // Before a build of the database's systems reads them: watches the
    // database's devices and routing (once), and forgets every system's
    // records when the amplifiers' part of the build's key differs from the
    // last build's.
    void watchSystems(ScenarioDbManager *database, const QByteArray &amplifiers);
    // The kept records of the system (null: none kept, read it and keep it).
    const SpeakerBuildRecord *keptSpeaker(LoudspeakerSystemObject *system) const;
    const LoudspeakerSystemRecord *keptWiring(LoudspeakerSystemObject *system) const;
    void keepSpeaker(LoudspeakerSystemObject *system, const SpeakerBuildRecord &record);
    void keepWiring(LoudspeakerSystemObject *system, const LoudspeakerSystemRecord &record);
    // How many times the builds read a system since the cache was made (its
    // part of the wiring, and its speaker's record where it is built); those
    // taken from the cache are not counted.
    int systemReads() const { return m_systemReads; }

    // How many beam DSP models were designed since the cache was made.
    int dspBuilds() const { return m_dspBuilds; }
    // The time the presets' copies of one turn may take (see above), and
    // how many presets wait for a later turn's copy.
    static constexpr int kCopyBudgetMs = 4;
    void setCopyBudgetMs(int ms) { m_copyTurns.setBudgetMs(ms); }
    int waitingCopies() const { return int(m_waitingCopies.size()); }
    // Changes with every clear(): part of the level key.
    quint64 generation() const { return m_generation; }

private:
    struct BeamDsp
    {
        const Pxa::DPreset *preset = nullptr;
        quint64 revision = 0;
        bool applyInputSignal = false;
        // The delay offset of every output channel of the preset.
        QVector<double> offsets;
        PendingDsp dsp;
    };
    void watch(Pxa::DPreset *preset);
    // A beam system's design whose preset is copied in a later turn.
    struct WaitingCopy
    {
        QPointer<Pxa::DPreset> preset;
        int systemId = 0;
        quint64 design = 0;
        QVector<double> offsets;
        bool applyInputSignal = false;
        Pxa::DeferredFuture<Pxa::AudioSystem::DSP> designed;
    };
    // The turn that copied presets has ended: those waiting are copied,
    // as many as this turn's budget takes.
    void copyWaiting();
    // Copies the preset as it is now and hands its design to the pool.
    void copyAndDesign(const Pxa::DPreset &preset, const QVector<double> &offsets, bool applyInputSignal,
                       Pxa::DeferredFuture<Pxa::AudioSystem::DSP> designed);
    struct SystemRecords
    {
        QPointer<LoudspeakerSystemObject> object;
        std::optional<SpeakerBuildRecord> speaker;
        std::optional<LoudspeakerSystemRecord> wiring;
        // A beam system's delay offset of each output channel.
        std::optional<QVector<double>> beamOffsets;
    };
    const SystemRecords *keptRecords(LoudspeakerSystemObject *system) const;
    SystemRecords *keptRecordsOf(LoudspeakerSystemObject *system);
    SystemRecords &recordsOf(LoudspeakerSystemObject *system);
    void forgetSystems();
    void onDeviceChanged(int row);
    // The designs waiting to be handed to the global thread pool; shared
    // with the task that hands them over.
    class DesignQueue : public std::enable_shared_from_this<DesignQueue>
    {
    public:
        void add(std::function<void()> design);

    private:
        QMutex m_mutex;
        std::vector<std::function<void()>> m_designs;
        bool m_launching = false;
    };

    QHash<const Pxa::DPreset *, quint64> m_revisions;
    QHash<int, BeamDsp> m_beamDsps;
    std::shared_ptr<BuildLevelsStore> m_levels = std::make_shared<BuildLevelsStore>();
    QHash<int, SystemRecords> m_systems;
    QPointer<ScenarioDbManager> m_watched;
    QVector<QMetaObject::Connection> m_watches;
    QByteArray m_amplifiers;
    int m_systemReads = 0;
    std::shared_ptr<DesignQueue> m_designQueue = std::make_shared<DesignQueue>();
    int m_dspBuilds = 0;
    std::deque<WaitingCopy> m_waitingCopies;
    // The presets' copies of one turn; those beyond it wait for the next.
    Pxa::TurnBudget m_copyTurns{kCopyBudgetMs, [this] { copyWaiting(); }};
    quint64 m_designs = 0;
    quint64 m_generation = 0;
    quint64 m_nextRevision = 0;
};

} // namespace Pxl
