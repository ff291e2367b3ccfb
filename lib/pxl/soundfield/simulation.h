#pragma once

#include <QFuture>
#include <QByteArray>
#include <QFutureWatcher>
#include <QHash>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVector3D>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/dsp/frequencygrid.h"
#include "pxl/scenario/audiochangeinfo.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/listenerlevelsource.h"
#include "pxl/soundfield/audiosystemroutingbuilder.h"
#include "pxl/soundfield/componentradiatorcache.h"
#include "pxl/soundfield/keptsplmaps.h"
#include "pxl/soundfield/modelbuildcache.h"

namespace Pxa {
class ExcitationSpectrum;
class QuietTimer;
}

namespace Pxl {

class BeamsteeringArray;
class CurveBandForms;
class KeptSpectrumParts;
class LoudspeakerSystemObject;
class ScenarioDbManager;

// The acoustic model of the open scenario, kept up to date: every
// audio-relevant change asks for a rebuild, and a burst of changes less than
// 5 ms apart costs one build (a stream of changes that never pauses for 5 ms
// still starts a build every 30 ms). The build copies the scenario in the GUI
// thread and runs on the global thread pool. A build that a newer change
// overtakes after it started runs to its end and its model is announced
// unless a newer one was announced first: during a drag the model follows
// each move at most one build behind, and the last build always models the
// last state. The views ask it for levels, maps and curves, computed on the
// pool from a copy of the current model. All members are used in the GUI
// thread only.
class Simulation : public ListenerLevelSource, public AutoEqCurveSource
{
    Q_OBJECT
public:
    using ExtendedSystem = AudioSystemRoutingBuilder::ExtendedSystem;
    using Curve = QVector<QPointF>;
    // A point in metres and its weight.
    using WeightedPoint = QPair<QVector3D, double>;

    explicit Simulation(ScenarioDbManager *database, QObject *parent = nullptr);
    ~Simulation() override;

    // Makes the simulation the one every scenario database manager creates.
    static void registerMaker();

    ScenarioDbManager *database() const { return m_database; }
    bool isSimulationEnabled() const { return m_enabled; }
    void setSimulationEnabled(bool enabled);
    const Pxa::FractionalOctaveBands &frequencyBand() const { return m_band; }
    void setFrequencyBand(Pxa::FractionalOctaveBands band);
    const std::shared_ptr<const Pxa::ExcitationSpectrum> &inputSignal() const { return m_inputSignal; }

    void requestRebuild();
    // True while a build is pending or running.
    bool isBuilding() const;
    // Watches the newest build from the change that asked for it (its
    // quiet time included) to its model: running while it waits or builds.
    QFutureWatcherBase *buildWatcher() const { return m_buildWatcher; }
    // The audio-relevant changes (rebuild requests) so far, and how many of
    // them the current model includes (those made before its build read the
    // scenario).
    quint64 changeCount() const { return m_changes; }
    quint64 modelChangeCount() const { return m_modelChanges; }
    // Finished at once: canceled while a build is pending or running, else a
    // copy of the current model's audio system.
    QFuture<Pxa::AudioSystem> audioSystemFuture() const;
    const ExtendedSystem &currentSystem() const { return m_current; }
    // The text of the error that ended the last build; empty after a build
    // that succeeded.
    QString lastBuildError() const { return m_lastBuildError; }

    // The computations; see each for its result while no model exists.
    // Levels (dB) of the points over the frequency band; 0 for every point
    // while the simulation is off. The maps are kept (KeptSplMaps): a map
    // of points and a band already mapped on the current model is answered
    // at once, one of points mapped before evaluates only the speakers that
    // changed since, and a coarse raster asked ahead (kSplMapAheadPriority,
    // its blocks queued before the others) hands its parts to its full map.
    // While a build is pending or running, a map asked ahead is answered
    // from the current model (of a state at most one build old), and any
    // other map is cancelled at once: it would be made obsolete by the next
    // model, which is announced with audioSystemChanged().
    QFuture<double> splValues(const QVector<QVector3D> &points, int priority = 0);
    // A view shows other points now (its raster moved) or has ended: the
    // maps kept of the points it left give their speakers' parts up, and
    // that memory waits for the next map's parts (a moved raster, of the
    // same size, takes it at once instead of new memory). Their levels stay,
    // so a view that comes back to the points on the same model shows them
    // at once.
    void pointsLeft(const QVector<QVector3D> &points);
    // What the builds keep for the next build: the beam systems' DSP models
    // and the last build's limiting levels.
    const ModelBuildCache &buildCache() const { return m_buildCache; }

    // At most this many bytes hold the kept maps and the memory waiting for
    // their parts (KeptSplMaps; SplMapParts::bytesFor: 50 speakers on
    // 40,000 points take 16 MB without coherent frequencies, their four
    // groups' sums 1.3 MB more). A show of 100 systems whose views map about
    // 270,000 points takes some 230 MB per narrow band with the groups'
    // sums: the budget holds two such bands, so that a band visited
    // and left again keeps its parts and a move there evaluates only the
    // moved system (with less, the second band took the first one's parts
    // and the next move evaluated every system of every view again).
    static constexpr std::size_t kKeptMapBytes = std::size_t(512) << 20;
    // A band form made afresh (a band not mapped on a model of these
    // systems) of more frequencies than this is made on the pool, and the
    // maps asked for start once it is there: broadband's form of a hundred
    // systems took the GUI thread 25-30 ms. Narrower forms take it about a
    // millisecond and are made at once.
    static constexpr std::size_t kFormOnPoolFrequencies = 64;
    // The level (dB) of one loudspeaker system at a point over the band.
    QFuture<double> speakerSpl(const QVector3D &point, QObject *system);
    // When the system's sound arrives at the point, in seconds (its chain's
    // latency plus the travel time, as the impulse response shows it); NaN
    // when no sound of it arrives (every channel muted).
    QFuture<double> arrivalTime(const QVector3D &point, QObject *system);
    // The complex pressure of one system at a point on the grid, without the
    // excitation; empty without a model of the system.
    Pxa::AudioSystem::Pressures speakerPressureAt(const QVector3D &point, QObject *system,
                                                  const Pxa::FrequencyGrid &grid) const;
    // The system's headroom and what limits it first; none without a model.
    std::optional<Pxa::AudioSystem::LimitingLevel> systemLevel(QObject *system) const;
    // Level curves: (frequency in Hz, level in dB). Empty while off. A
    // point's curve is the curve of an area of that one point. An area's
    // curve keeps its speakers' sums (KeptSpectrumParts), a level curve per
    // group of speakers, a band curve per speaker and band: the next curve
    // of the same points and frequencies, on a later model, evaluates only
    // the groups or speakers that changed.
    QFuture<Curve> spectrumCurve(const QVector3D &point, const QVector<double> &frequencies);
    QFuture<Curve> averagedSpectrumCurve(const QVector<WeightedPoint> &points, const QVector<double> &frequencies);
    // At most this many bytes hold the kept sums of the level curves (50
    // systems in eight groups on 300 points at 1000 frequencies, 365 of them
    // coherent, take 26 MB).
    static constexpr std::size_t kKeptCurveBytes = std::size_t(128) << 20;
    const KeptSpectrumParts &keptCurveParts() const { return *m_keptCurves; }
    QFuture<Curve> bandSpectrumCurve(const QVector3D &point, int bandType);
    QFuture<Curve> averagedBandSpectrumCurve(const QVector<WeightedPoint> &points, int bandType);
    // The simulated source curve of an auto-EQ at its listener object (its
    // own systems, without the input signal) and its model curve.
    QFuture<Orv::AutoEqCurves> autoEqCurves(AutoEqObject *autoEq);
    QFuture<std::shared_ptr<BeamsteeringArray>> beamArrayFuture(LoudspeakerSystemObject *beamSystem,
                                                                QObject *scenarioRow, bool applyInputSignal);

    // A listener position's total level: the broadband band level.
    QFuture<double> splAt(const QVector3D &point) override;
    QFuture<Orv::AutoEqCurves> computeAutoEqCurves(AutoEqObject *autoEq) override;

    // The standard analysis grid's neutral auto-EQ curves.
    static Orv::AutoEqCurves neutralAutoEqCurves();
    // The frequencies of band n of a band type (0..6) as a band system.
    static std::optional<Pxa::FractionalOctaveBands> bandOfType(int bandType, int n);

signals:
    void frequencyBandChanged();
    void inputSignalChanged();
    // A build ended with an error (its text); the model stays empty.
    void buildFailed(const QString &message);

private:
    void onAudioRelevantChange(const Pxl::AudioChangeInfo &info);
    void onTransitionFinished();
    void onSpeakerDefinitionsChanged();
    void acceptBuild(const QFuture<ExtendedSystem> &future, quint64 serial, quint64 changes);
    QFuture<ExtendedSystem> startBuild();
    // Cancels every build, waiting or running, and empties the model.
    void dropModel();
    // Builds the newest state needs no more: those older than the model.
    void cancelBuildsBefore(quint64 serial);
    bool updateInputSignal();
    int systemIdOf(QObject *system) const;

    void modelReplaced();
    // The band form of the current model and band; null when none is made
    // yet and a new one would take the GUI thread long (see
    // kFormOnPoolFrequencies): mapOnPoolForm() then.
    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> currentBandSystem();
    // The map of the points on the form of the current model and band made
    // on the pool (once for the maps asked meanwhile): started once the form
    // is there, cancelled when the model or the band changed before.
    QFuture<double> mapOnPoolForm(const QVector<Pxa::Point> &points, int priority);
    // As audioSystemFuture(), the current model's audio system shared by
    // the computations asked on it (one copy per model, not one per curve).
    QFuture<std::shared_ptr<const Pxa::AudioSystem>> sharedAudioFuture();
    // What the current model's band forms are made from besides where its
    // systems stand (empty: nothing to compare), worked out once per model.
    const QByteArray &currentFormKey();

    ScenarioDbManager *m_database;
    bool m_rebuildPending = false;
    std::shared_ptr<const Pxa::ExcitationSpectrum> m_inputSignal;
    Pxa::QuietTimer *m_rebuildTimer;
    // The newest build: waiting for the quiet time, or running.
    QFutureWatcher<ExtendedSystem> *m_buildWatcher;
    // Whether its build has started, its number and the changes it includes.
    bool m_buildStarted = false;
    // Whether the newest build's quiet time has ended (its start follows in
    // a later turn).
    bool m_quietEnded = false;
    // Whether the newest build's end is still to be taken: its future may
    // have finished on the pool before its watcher tells this thread, and
    // until then the model is the one before.
    bool m_buildToTake = false;
    quint64 m_buildSerial = 0;
    quint64 m_buildChanges = 0;
    // A build that a newer change overtook after it started, left to end.
    struct OvertakenBuild
    {
        quint64 serial = 0;
        QFutureWatcher<ExtendedSystem> *watcher = nullptr;
    };
    std::vector<OvertakenBuild> m_overtaken;
    quint64 m_builds = 0;
    quint64 m_changes = 0;
    // The current model: its build's number and the changes it includes;
    // whether there is one (a build was accepted since the last drop).
    quint64 m_modelSerial = 0;
    quint64 m_modelChanges = 0;
    bool m_hasModel = false;
    ExtendedSystem m_current;
    // Its audio system shared (made when first asked for the model).
    std::shared_ptr<const Pxa::AudioSystem> m_currentAudio;
    std::optional<QByteArray> m_currentFormKey;
    QHash<int, double> m_latencyCache;
    bool m_enabled = false;
    Pxa::FractionalOctaveBands m_band;
    QString m_lastBuildError;
    KeptSplMaps m_keptMaps{kKeptMapBytes};
    // The band form of the current model and band, shared by every view's
    // maps (made again once the model or the band changed; of the model
    // before while m_bandSystemCurrent is false), and the key of what it is
    // made from besides where the systems stand.
    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> m_bandSystem;
    bool m_bandSystemCurrent = false;
    QByteArray m_bandSystemKey;
    // The form being made on the pool, and of which model and band.
    QFuture<std::shared_ptr<const Pxa::PrecomputedBandAudioSystem>> m_poolForm;
    quint64 m_poolFormModel = 0;
    std::optional<Pxa::FractionalOctaveBands> m_poolFormBand;
    ComponentRadiatorCache m_radiators;
    ModelBuildCache m_buildCache;
    // The band forms that the curves of a model share, and that model's
    // build number: those of the last model a curve ran on, kept while no
    // curve runs (the next model's forms, of a move, are made from them).
    std::shared_ptr<CurveBandForms> m_curveForms;
    quint64 m_curveFormsModel = 0;
    // The level curves' kept sums, shared with the curves that keep them.
    std::shared_ptr<KeptSpectrumParts> m_keptCurves;
};

} // namespace Pxl
