#include "pxl/soundfield/simulation.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QException>

#include <algorithm>
#include <cmath>
#include <exception>

#include "pxa/core/exception.h"
#include "pxa/core/quiettimer.h"
#include "pxa/dsp/excitationspectrum.h"
#include "pxa/future/deferredfuture.h"
#include "pxa/future/futurefunctor.h"
#include "pxa/future/futureobserver.h"
#include "pxa/future/unhandledexception.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "pxl/scenario/scenariosignalfilter.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "pxl/soundfield/keptspectrumparts.h"

namespace Pxl {

namespace {

constexpr int kRebuildQuietMs = 5;
// A stream of changes that never pauses for the quiet time starts a build at
// the latest this long after the first change that waits.
constexpr int kRebuildLongestWaitMs = 30;
// Overtaken builds left to run beside the newest; a further one is cancelled
// (the oldest ends first, and the newest models a newer state anyway).
constexpr std::size_t kOvertakenBuildsRunning = 1;

Pxa::FractionalOctaveBands simulationEmptyBand()
{
    Pxa::FractionalOctaveBands band(0, 0, 1);
    band.bandsPerOctave = 0;
    return band;
}

// The text of the exception being handled now.
QString simulationCurrentErrorText()
{
    try {
        throw;
    } catch (const Pxa::Exception &e) {
        return e.message();
    } catch (const Pxa::UnhandledException &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

Simulation::Simulation(ScenarioDbManager *database, QObject *parent)
    : ListenerLevelSource(parent)
    , m_database(database)
    , m_rebuildTimer(new Pxa::QuietTimer(kRebuildQuietMs, kRebuildLongestWaitMs, this))
    , m_buildWatcher(new QFutureWatcher<ExtendedSystem>(this))
    , m_band(simulationEmptyBand())
    , m_keptCurves(std::make_shared<KeptSpectrumParts>(kKeptCurveBytes))
{
    if (m_database) {
        if (auto *filter = qobject_cast<ScenarioSignalFilter *>(m_database->signalFilter()))
            connect(filter, &ScenarioSignalFilter::audioRelevantChange, this, &Simulation::onAudioRelevantChange);
        connect(m_database, &ScenarioDbManager::transitionFinished, this, &Simulation::onTransitionFinished);
        // Definitions replaced, installed or removed: see onSpeakerDefinitionsChanged.
        if (ScenarioSpeakerLibrary *library = m_database->speakerLibrary()) {
            library->connectDefinitionReplaced(this, [this](const QString &) { onSpeakerDefinitionsChanged(); });
            if (auto *model = dynamic_cast<QAbstractItemModel *>(library))
                connect(model, &QAbstractItemModel::modelReset, this, &Simulation::onSpeakerDefinitionsChanged);
        }
    }
    connect(m_buildWatcher, &QFutureWatcherBase::finished, this, [this]() {
        m_buildToTake = false;
        acceptBuild(m_buildWatcher->future(), m_buildSerial, m_buildChanges);
    });
    connect(m_rebuildTimer, &Pxa::QuietTimer::timeout, this, [this]() { m_quietEnded = true; });
    if (updateInputSignal()) {
        requestRebuild();
        emit inputSignalChanged();
    }
}

Simulation::~Simulation() = default;

void Simulation::registerMaker()
{
    ScenarioModelRegistry::Makers makers = ScenarioModelRegistry::makers();
    makers.simulation = [](ScenarioDbManager *database) -> QObject * { return new Simulation(database, database); };
    ScenarioModelRegistry::setMakers(makers);
}

bool Simulation::updateInputSignal()
{
    std::shared_ptr<const Pxa::ExcitationSpectrum> spectrum;
    if (Scenario *row = m_database ? m_database->scenario() : nullptr) {
        try {
            spectrum = row->excitationSpectrum();
        } catch (const std::exception &e) {
            // An index outside the list selects nothing.
            qCWarning(lcAcoustics) << "No excitation spectrum:" << e.what();
        }
    }
    if (spectrum == m_inputSignal)
        return false;
    m_inputSignal = std::move(spectrum);
    return true;
}

void Simulation::setSimulationEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    requestRebuild();
    emit inputSignalChanged();
}

void Simulation::setFrequencyBand(Pxa::FractionalOctaveBands band)
{
    if (lcAcoustics().isDebugEnabled()) {
        const int last = band.firstBand + int(band.frequencies.size()) - 1;
        const double low = band.frequencies.empty() ? 0.0 : band.frequencies.front() / (2.0 * M_PI);
        const double high = band.frequencies.empty() ? 0.0 : band.frequencies.back() / (2.0 * M_PI);
        qCDebug(lcAcoustics).nospace() << "Setting LFS(" << band.firstBand << ".." << last << " / "
                                       << band.bandsPerOctave << " -> " << low << ".." << high << ")";
    }
    m_band = std::move(band);
    emit frequencyBandChanged();
}

bool Simulation::isBuilding() const
{
    return m_buildWatcher->isRunning() || m_buildToTake || !m_overtaken.empty();
}

void Simulation::modelReplaced()
{
    m_keptMaps.modelReplaced();
    // Made again for the new model (from this one where it may, see
    // currentBandSystem).
    m_bandSystemCurrent = false;
    m_currentAudio.reset();
    m_currentFormKey.reset();
    m_latencyCache.clear();
}

void Simulation::dropModel()
{
    if (m_buildWatcher->isRunning())
        m_buildWatcher->future().cancel();
    m_rebuildTimer->stop();
    m_quietEnded = false;
    m_buildToTake = false;
    // Their watchers report the cancelled builds and go.
    for (const OvertakenBuild &build : m_overtaken)
        build.watcher->future().cancel();
    m_overtaken.clear();
    m_current = ExtendedSystem();
    m_hasModel = false;
    m_modelChanges = 0;
    m_keptCurves->clear();
    m_curveForms.reset();
    m_bandSystem.reset();
    modelReplaced();
}

void Simulation::cancelBuildsBefore(quint64 serial)
{
    for (auto it = m_overtaken.begin(); it != m_overtaken.end();) {
        if (it->serial < serial) {
            it->watcher->future().cancel();
            it = m_overtaken.erase(it);
        } else {
            ++it;
        }
    }
}

void Simulation::requestRebuild()
{
    ++m_changes;
    // Switched off, or inside a transition (objects come and go): nothing
    // built or building is used.
    if (!m_enabled || (m_database && m_database->transitionDepth() > 0)) {
        dropModel();
        m_rebuildPending = m_enabled;
        return;
    }
    m_rebuildPending = false;
    if (m_buildWatcher->isRunning() && !m_buildStarted && m_quietEnded) {
        // The quiet time has ended and the build starts in a moment (the
        // chain's next turn): it reads the scenario then, this change
        // included. Waiting for another quiet time would only delay it.
        return;
    }
    if (m_buildWatcher->isRunning()) {
        if (m_buildStarted && m_overtaken.size() < kOvertakenBuildsRunning) {
            // Its build has started: it runs to its end, and its model (of a
            // state one change old) is announced unless a newer one was
            // first. Only this watcher reports it from now on.
            auto *watcher = new QFutureWatcher<ExtendedSystem>(this);
            const quint64 serial = m_buildSerial;
            const quint64 changes = m_buildChanges;
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, changes]() {
                watcher->deleteLater();
                const auto it = std::find_if(m_overtaken.begin(), m_overtaken.end(),
                                             [watcher](const OvertakenBuild &b) { return b.watcher == watcher; });
                if (it == m_overtaken.end()) {
                    // Cancelled since: never accepted.
                    qCDebug(lcAcoustics) << "Audio system is cancelled... toss it!";
                    return;
                }
                m_overtaken.erase(it);
                acceptBuild(watcher->future(), serial, changes);
            });
            watcher->setFuture(m_buildWatcher->future());
            m_overtaken.push_back({serial, watcher});
        } else {
            m_buildWatcher->future().cancel();
        }
    }
    // A running timer counts its quiet time again (up to its longest wait).
    m_rebuildTimer->restart();
    m_buildStarted = false;
    m_quietEnded = false;
    const QFuture<void> timeout = Pxa::observeSignal(m_rebuildTimer, &Pxa::QuietTimer::timeout);
    m_buildToTake = true;
    m_buildWatcher->setFuture(Pxa::chainFuture(this, timeout, [this]() {
        m_buildStarted = true;
        m_buildSerial = ++m_builds;
        m_buildChanges = m_changes;
        return startBuild();
    }));
}

QFuture<Simulation::ExtendedSystem> Simulation::startBuild()
{
    qCDebug(lcAcoustics) << "Building AudioSystem...";
    DevicesModel *devices = m_database ? m_database->devicesModel() : nullptr;
    const QList<LoudspeakerSystemObject *> systems = devices ? devices->loudspeakerSystems()
                                                             : QList<LoudspeakerSystemObject *>();
    m_radiators.beginBuild();
    return buildAudioSystem(this, m_database, systems, true, m_inputSignal,
                            AudioSystemRoutingBuilder::DefaultLevels(), &m_radiators, &m_buildCache);
}

void Simulation::acceptBuild(const QFuture<ExtendedSystem> &future, quint64 serial, quint64 changes)
{
    // Cancelled, or an overtaken build that ended after a newer one.
    if ((future.isCanceled() && !Pxa::FutureDetail::hasException(future)) || serial < m_modelSerial) {
        qCDebug(lcAcoustics) << "Audio system is cancelled... toss it!";
        return;
    }
    m_modelSerial = serial;
    m_modelChanges = changes;
    cancelBuildsBefore(serial);
    try {
        if (future.resultCount() == 0)
            Pxa::FutureDetail::throwPossibleException(future);
        m_current = future.resultCount() > 0 ? future.resultAt(0) : ExtendedSystem();
        m_hasModel = true;
        modelReplaced();
    } catch (...) {
        // The model stays empty; the views show the text instead.
        m_current = ExtendedSystem();
        m_hasModel = false;
        modelReplaced();
        m_lastBuildError = simulationCurrentErrorText();
        qCCritical(lcAcoustics).noquote() << "Building the audio system failed:" << m_lastBuildError;
        emit buildFailed(m_lastBuildError);
        return;
    }
    m_lastBuildError.clear();
    if (DevicesModel *devices = m_database ? m_database->devicesModel() : nullptr) {
        for (LoudspeakerSystemObject *system : devices->loudspeakerSystems())
            system->setSignalConflict(m_current.conflictingSystems.contains(system->id()));
    }
    emit audioSystemChanged();
}

void Simulation::onAudioRelevantChange(const AudioChangeInfo &info)
{
    if (info.inputSignal) {
        if (!updateInputSignal())
            return;
        requestRebuild();
        emit inputSignalChanged();
        return;
    }
    requestRebuild();
}

void Simulation::onSpeakerDefinitionsChanged()
{
    // Radiators built from the definitions as they were are never used
    // again, and a model built from them is rebuilt (its maps, levels and
    // curves would show the old definitions' sound), as after any
    // audio-relevant change. Every install, replacement and removal of a
    // definition resets the library; a model that nothing of the library
    // went into is left alone.
    m_radiators.clear();
    m_buildCache.clear();
    DevicesModel *devices = m_database ? m_database->devicesModel() : nullptr;
    if (devices && (!devices->loudspeakerSystems().isEmpty() || !devices->amplifier2Objects().isEmpty()))
        requestRebuild();
}

void Simulation::onTransitionFinished()
{
    if (m_rebuildPending)
        requestRebuild();
}

QFuture<Pxa::AudioSystem> Simulation::audioSystemFuture() const
{
    Pxa::DeferredFuture<Pxa::AudioSystem> future;
    if (m_buildWatcher->isRunning() || m_buildToTake)
        future.cancel();
    else
        future.complete(m_current.audioSystem);
    return future.future();
}

QFuture<std::shared_ptr<const Pxa::AudioSystem>> Simulation::sharedAudioFuture()
{
    Pxa::DeferredFuture<std::shared_ptr<const Pxa::AudioSystem>> future;
    if (m_buildWatcher->isRunning() || m_buildToTake) {
        future.cancel();
    } else {
        if (!m_currentAudio)
            m_currentAudio = std::make_shared<const Pxa::AudioSystem>(m_current.audioSystem);
        future.complete(m_currentAudio);
    }
    return future.future();
}

int Simulation::systemIdOf(QObject *system) const
{
    auto *object = qobject_cast<AbstractPersistentObject *>(system);
    return object ? object->id() : -1;
}

} // namespace Pxl
