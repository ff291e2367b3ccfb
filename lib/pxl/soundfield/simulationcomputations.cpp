// The computations the views ask of the simulation: each chains onto a copy
// of the current audio system and runs its work on the global thread pool.
#include "pxl/soundfield/simulation.h"

#include <QByteArray>
#include <QDataStream>
#include <QDebug>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QHash>
#include <QIODevice>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <armadillo>
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pxa/acoustics/precomputedaudiosystem.h"
#include "pxa/core/exception.h"
#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/dsp/spectrumhelpers.h"
#include "pxa/future/deferredfuture.h"
#include "pxa/future/finishedresults.h"
#include "pxa/future/futurefunctor.h"
#include "pxa/future/futureobserver.h"
#include "pxa/tables/din.h"
#include "pxl/acoustics/channeldspmodel.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "pxl/soundfield/bandlevels.h"
#include "pxl/soundfield/curvebandforms.h"
#include "pxl/soundfield/splmapping.h"

namespace Pxl {

namespace {

using SimulationCurve = Simulation::Curve;

template<typename T>
QFuture<T> computationFinished(const T &value)
{
    Pxa::DeferredFuture<T> done;
    done.complete(value);
    return done.future();
}

template<typename T>
QFuture<T> computationCanceled()
{
    Pxa::DeferredFuture<T> done;
    done.cancel();
    return done.future();
}

// `count` levels of `value`, finished at once.
QFuture<double> computationFinishedLevels(std::size_t count, double value)
{
    QFutureInterface<double> iface;
    iface.reportStarted();
    if (count > 0)
        iface.reportResults(QVector<double>(int(count), value), 0, int(count));
    iface.reportFinished();
    return iface.future();
}

Pxa::Point computationPoint(const QVector3D &v)
{
    return {double(v.x()), double(v.y()), double(v.z())};
}

// The points in metres and their weights, in their order.
void computationWeightedPoints(const QVector<Simulation::WeightedPoint> &points, std::vector<Pxa::Point> &at,
                               std::vector<double> &weights)
{
    at.reserve(std::size_t(points.size()));
    weights.reserve(std::size_t(points.size()));
    for (const Simulation::WeightedPoint &p : points) {
        at.push_back(computationPoint(p.first));
        weights.push_back(p.second);
    }
}

// What the forms of a model are made from besides where its systems stand:
// its build's level key and the systems of its speakers in their order (the
// forms of two models correspond speaker by speaker). Empty where the build
// has no level key.
QByteArray computationFormKey(const Simulation::ExtendedSystem &model)
{
    if (model.levelKey.isEmpty())
        return QByteArray();
    QHash<const void *, int> ids;
    for (auto it = model.speakers.cbegin(); it != model.speakers.cend(); ++it)
        ids.insert(it->identity(), it.key());
    QByteArray order;
    QDataStream out(&order, QIODevice::WriteOnly);
    for (const Pxa::AudioSystem::Speaker &speaker : model.audioSystem.speakers()) {
        const auto id = ids.constFind(speaker.identity());
        if (id == ids.cend())
            return QByteArray();
        out << *id;
    }
    return model.levelKey + order;
}

// The forms the curves of the model (its build number) share: those made
// for it before, else new ones, made from the forms of the model before
// where that model's system differs only in where its systems stand (equal
// level keys).
std::shared_ptr<CurveBandForms> computationCurveForms(std::shared_ptr<CurveBandForms> &shared, quint64 &sharedModel,
                                                      quint64 model, const QByteArray &levelKey,
                                                      const Pxa::AudioSystem &audio)
{
    if (!shared || sharedModel != model) {
        shared = std::make_shared<CurveBandForms>(audio, model, levelKey, shared.get());
        sharedModel = model;
    }
    return shared;
}

// The pressures of a level curve (dB) in single precision.
arma::fvec computationPressures(const std::vector<double> &levels)
{
    arma::fvec pressures(levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k)
        pressures[k] = float(2e-5 * std::pow(10.0, levels[k] / 20.0));
    return pressures;
}

Orv::AutoEqCurves computationAutoEqFromLevels(const Pxa::AutoEqConfig &config, const std::vector<double> &levels,
                                              const Pxa::FrequencyGrid &grid)
{
    const arma::vec source = Pxa::normaliseToMidband(computationPressures(levels), grid);
    // Systems silent between 750 and 1500 Hz there (every output muted) give
    // no level to refer a source curve to: nothing to realise, as without a
    // listener.
    if (!source.is_finite())
        return Simulation::neutralAutoEqCurves();
    Orv::AutoEqCurves curves;
    curves.grid = grid;
    curves.sourceCurve = QVector<double>(source.begin(), source.end());
    curves.modelCurve = autoEqModelCurveOrEmpty(config, curves.sourceCurve, grid);
    return curves;
}

std::vector<double> computationGridOmegas(const Pxa::FrequencyGrid &grid)
{
    std::vector<double> omegas(grid.pointCount);
    for (uint32_t i = 0; i < grid.pointCount; ++i)
        omegas[i] = i * grid.angularStep;
    return omegas;
}

} // namespace

Orv::AutoEqCurves Simulation::neutralAutoEqCurves()
{
    Orv::AutoEqCurves curves;
    curves.grid = Pxa::FrequencyGrid::standard();
    curves.sourceCurve = QVector<double>(int(curves.grid.pointCount), 0.0);
    curves.modelCurve = QVector<double>(int(curves.grid.pointCount), 0.0);
    return curves;
}

std::optional<Pxa::FractionalOctaveBands> Simulation::bandOfType(int bandType, int n)
{
    static const int counts[] = {241, 73, 25, 9, 5, 3, 2};
    if (bandType < 0 || bandType > 6 || n < 0)
        return std::nullopt;
    int first = 0;
    switch (bandType) {
    case 0: first = n; break;
    case 1: first = 72 * n + 24; break;
    case 2: first = 24 * n; break;
    case 3: first = 8 * n; break;
    case 4: first = 4 * n + 4; break;
    case 5: first = 2 * n + 2; break;
    default: first = n + 1; break;
    }
    return Pxa::FractionalOctaveBands(counts[bandType], first - 132, 24);
}

QFuture<double> Simulation::splValues(const QVector<QVector3D> &points, int priority)
{
    if (!m_enabled) {
        // Off: a level of 0 for every point.
        return computationFinishedLevels(std::size_t(points.size()), 0.0);
    }
    // The map has a result per point, which a chain (one result) cannot
    // carry: the band form is made here, from the current model, and the
    // points are mapped in blocks on the pool. While a newer model is being
    // built, a map asked ahead (a view's coarse raster) shows the current
    // one, of a state at most one build old; a full map would be made
    // obsolete by the next model before it ends.
    if (isBuilding() && (priority <= 0 || !m_hasModel))
        return computationCanceled<double>();
    if (m_band.frequencies.empty()) {
        // A band mean needs a frequency: without a band every point gets the floor.
        return computationFinishedLevels(std::size_t(points.size()), Pxa::AudioSystem::levelOf(0.0));
    }
    const QVector<Pxa::Point> mapped = m_keptMaps.points(points);
    if (const std::optional<QFuture<double>> kept = m_keptMaps.kept(m_band.frequencies, mapped))
        return *kept;
    if (const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form = currentBandSystem())
        return m_keptMaps.map(form, mapped, priority > 0, priority);
    return mapOnPoolForm(mapped, priority);
}

QFuture<double> Simulation::mapOnPoolForm(const QVector<Pxa::Point> &points, int priority)
{
    using Form = std::shared_ptr<const Pxa::PrecomputedBandAudioSystem>;
    const auto sameBand = [](const Pxa::FractionalOctaveBands &a, const Pxa::FractionalOctaveBands &b) {
        return a.frequencies == b.frequencies && a.firstBand == b.firstBand && a.bandsPerOctave == b.bandsPerOctave;
    };
    if (m_poolFormModel != m_modelSerial || !m_poolFormBand || !sameBand(*m_poolFormBand, m_band)
        || m_poolForm.isCanceled()) {
        m_poolFormModel = m_modelSerial;
        m_poolFormBand = m_band;
        m_poolForm = QtConcurrent::run([audio = m_current.audioSystem, band = m_band]() -> Form {
            return std::make_shared<const Pxa::PrecomputedBandAudioSystem>(audio, band);
        });
    }
    // The map's levels, its progress and its end follow the map started on
    // the form; a cancel of this future cancels that map. As a map started
    // at once, it runs on the model and band it was asked on, whatever
    // comes meanwhile: kept (KeptSplMaps) while they are still the current
    // ones (a model dropped since is not), else only evaluated.
    auto out = std::make_shared<QFutureInterface<double>>();
    out->reportStarted();
    const quint64 model = m_modelSerial;
    const Pxa::FractionalOctaveBands band = m_band;
    // Follows the map once it runs; gone with the simulation, it ends the
    // future cancelled if nothing else ended it.
    auto *follow = new QFutureWatcher<double>(this);
    connect(follow, &QObject::destroyed, [out]() {
        if (!out->isFinished()) {
            out->reportCanceled();
            out->reportFinished();
        }
    });
    const auto cancelled = [out, follow]() {
        out->reportCanceled();
        out->reportFinished();
        follow->deleteLater();
    };
    Pxa::observeFuture<Form>(
        this, m_poolForm,
        [this, out, points, priority, model, band, sameBand, follow, cancelled](const QFuture<Form> &made) {
            if (out->isCanceled() || made.resultCount() == 0) {
                cancelled();
                return;
            }
            const Form form = made.result();
            QFuture<double> map;
            if (m_hasModel && model == m_modelSerial && sameBand(band, m_band)) {
                if (!m_bandSystemCurrent || !m_bandSystem || !sameBand(m_bandSystem->bands(), band)) {
                    m_bandSystem = form;
                    m_bandSystemKey = currentFormKey();
                    m_bandSystemCurrent = true;
                }
                map = m_keptMaps.map(m_bandSystem, points, priority > 0, priority);
            } else {
                map = mapSplValues(form, points, splMapBlockSize(*form), nullptr, priority);
            }
            auto *consumer = new QFutureWatcher<double>(follow);
            connect(follow, &QFutureWatcherBase::progressRangeChanged, follow,
                    [out](int minimum, int maximum) { out->setProgressRange(minimum, maximum); });
            connect(follow, &QFutureWatcherBase::progressValueChanged, follow,
                    [out](int value) { out->setProgressValue(value); });
            connect(follow, &QFutureWatcherBase::finished, follow, [out, follow, cancelled]() {
                const QFuture<double> done = follow->future();
                const std::optional<QVector<double>> levels = Pxa::finishedResults(done, done.resultCount());
                if (!levels || done.isCanceled() || out->isCanceled()) {
                    cancelled();
                    return;
                }
                out->reportResults(*levels, 0, levels->size());
                out->reportFinished();
                follow->deleteLater();
            });
            connect(consumer, &QFutureWatcherBase::canceled, follow, [follow]() { follow->future().cancel(); });
            follow->setFuture(map);
            consumer->setFuture(out->future());
            out->setProgressRange(map.progressMinimum(), map.progressMaximum());
            out->setProgressValue(map.progressValue());
        },
        cancelled);
    return out->future();
}

void Simulation::pointsLeft(const QVector<QVector3D> &points)
{
    m_keptMaps.pointsLeft(m_keptMaps.points(points));
}

const QByteArray &Simulation::currentFormKey()
{
    if (!m_currentFormKey)
        m_currentFormKey = computationFormKey(m_current);
    return *m_currentFormKey;
}

std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> Simulation::currentBandSystem()
{
    // One band form per model and band, shared by the maps of every view.
    const bool sameBand = m_bandSystem && m_bandSystem->bands().frequencies == m_band.frequencies
                          && m_bandSystem->bands().firstBand == m_band.firstBand
                          && m_bandSystem->bands().bandsPerOctave == m_band.bandsPerOctave;
    if (sameBand && m_bandSystemCurrent)
        return m_bandSystem;
    // The form of the model before, where this model differs from it only
    // in where its systems stand, gives its chains and tables to this one.
    const QByteArray key = currentFormKey();
    if (sameBand && !key.isEmpty() && key == m_bandSystemKey)
        m_bandSystem = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(m_current.audioSystem, *m_bandSystem);
    else if (m_band.frequencies.size() > kFormOnPoolFrequencies)
        return nullptr;
    else
        m_bandSystem = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(m_current.audioSystem, m_band);
    m_bandSystemKey = key;
    m_bandSystemCurrent = true;
    return m_bandSystem;
}

QFuture<double> Simulation::speakerSpl(const QVector3D &point, QObject *system)
{
    if (!m_enabled)
        return computationCanceled<double>();
    const int id = systemIdOf(system);
    const Pxa::Point at = computationPoint(point);
    // The speaker of the model the audio system is copied from now: by the
    // time the step runs a newer model may have come, whose speakers are not
    // in that copy.
    const Pxa::AudioSystem::Speaker speaker = m_current.speakers.value(id);
    return Pxa::chainFuture(this, audioSystemFuture(), [this, speaker, at](const Pxa::AudioSystem &audio) {
        const Pxa::FractionalOctaveBands band = m_band;
        return QtConcurrent::run([audio, speaker, band, at]() {
            if (band.frequencies.empty())
                return Pxa::AudioSystem::levelOf(0.0);
            return audio.speakerBandSpl(band, at, speaker);
        });
    });
}

QFuture<double> Simulation::arrivalTime(const QVector3D &point, QObject *system)
{
    const int id = systemIdOf(system);
    if (isBuilding() || !m_current.speakers.contains(id))
        return computationCanceled<double>();
    const Pxa::AudioSystem::Speaker speaker = m_current.speakers.value(id);
    if (speaker.radiators().empty())
        return computationCanceled<double>();
    auto cached = m_latencyCache.constFind(id);
    if (cached == m_latencyCache.cend())
        cached = m_latencyCache.insert(id, m_current.audioSystem.chainFilter(speaker.input(0), true)->delay());
    const double latency = *cached;
    auto *object = qobject_cast<LoudspeakerSystemObject *>(system);
    const QVector3D position = object ? object->position() : QVector3D();
    const float distance = (position - point).length();
    double temperature = 20.0;
    if (Scenario *row = m_database ? m_database->scenario() : nullptr) {
        const QVariant t = row->value(QStringLiteral("temperature"));
        if (t.isValid() && !t.isNull())
            temperature = t.toDouble();
    }
    const double travel = double(distance) / (331.3 * std::sqrt(1.0 + temperature / 273.15));
    const double shift = 8192.0 / 48000.0 - latency - travel;
    const Pxa::AudioSystem audio = m_current.audioSystem;
    const Pxa::Point at = computationPoint(point);
    return QtConcurrent::run([audio, speaker, at, shift]() {
        const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
        const std::vector<double> omegas = computationGridOmegas(grid);
        const Pxa::AudioSystem::Pressures p = audio.speakerPressure(omegas, at, speaker, false);
        // A system that radiates nothing there (every channel muted) has no
        // onset to find: its sound never arrives.
        if (std::none_of(p.cbegin(), p.cend(), [](const std::complex<double> &v) { return std::abs(v) > 0.0; }))
            return std::numeric_limits<double>::quiet_NaN();
        arma::cx_vec spectrum(p.size());
        for (std::size_t k = 0; k < p.size(); ++k)
            spectrum[k] = p[k] * std::polar(1.0, -omegas[k] * shift);
        const double onset = Pxa::impulseOnsetIndex(spectrum, 20.0);
        return onset / grid.sampleRate - shift;
    });
}

Pxa::AudioSystem::Pressures Simulation::speakerPressureAt(const QVector3D &point, QObject *system,
                                                          const Pxa::FrequencyGrid &grid) const
{
    const int id = systemIdOf(system);
    const auto speaker = m_current.speakers.constFind(id);
    if (speaker == m_current.speakers.cend())
        return {};
    return m_current.audioSystem.speakerPressure(computationGridOmegas(grid), computationPoint(point), *speaker,
                                                 false);
}

std::optional<Pxa::AudioSystem::LimitingLevel> Simulation::systemLevel(QObject *system) const
{
    const auto level = m_current.levels.constFind(systemIdOf(system));
    if (level == m_current.levels.cend())
        return std::nullopt;
    return *level;
}

QFuture<SimulationCurve> Simulation::spectrumCurve(const QVector3D &point, const QVector<double> &frequencies)
{
    // A point's curve is the mean of an area of that one point: the same
    // numbers as the point in an area's curve.
    return averagedSpectrumCurve({{point, 1.0}}, frequencies);
}

QFuture<SimulationCurve> Simulation::averagedSpectrumCurve(const QVector<WeightedPoint> &points,
                                                           const QVector<double> &frequencies)
{
    if (!m_enabled)
        return QtConcurrent::run([]() { return SimulationCurve(); });
    std::vector<Pxa::Point> at;
    std::vector<double> weights;
    computationWeightedPoints(points, at, weights);
    // The form at the frequencies (the chains, the members' filters and
    // tables, the air) is made once, on the pool, for all curves that run on
    // the model; the points are evaluated in its point lanes.
    const quint64 model = m_modelSerial;
    const QByteArray key = currentFormKey();
    return Pxa::chainFuture(this, sharedAudioFuture(),
                            [this, model, key, frequencies, at,
                             weights](const std::shared_ptr<const Pxa::AudioSystem> &audio) {
                                return averagedSpectrumLevels(
                                    computationCurveForms(m_curveForms, m_curveFormsModel, model, key, *audio),
                                    frequencies, at, weights, m_keptCurves);
                            });
}

QFuture<SimulationCurve> Simulation::bandSpectrumCurve(const QVector3D &point, int bandType)
{
    // A point's band curve is the band curve of an area of that one point:
    // evaluated on the bands' forms of the model in their point lanes, and
    // after a move only the speakers that changed (the others' parts kept).
    return averagedBandSpectrumCurve({{point, 1.0}}, bandType);
}

QFuture<SimulationCurve> Simulation::averagedBandSpectrumCurve(const QVector<WeightedPoint> &points, int bandType)
{
    if (!m_enabled || bandType < 0 || bandType > 6)
        return QtConcurrent::run([]() { return SimulationCurve(); });
    QVector<CurveBand> bands;
    // The highest band of any type lies far below this many bands.
    for (int n = 0; n < 1000; ++n) {
        const std::optional<Pxa::FractionalOctaveBands> band = bandOfType(bandType, n);
        if (!band)
            break;
        bands.append({Pxa::Din::bandCentreFrequency(Pxa::Din::BandType(bandType), n), *band});
        if (band->frequencies.back() / (2.0 * M_PI) >= 20000.0)
            break;
    }
    std::vector<Pxa::Point> at;
    std::vector<double> weights;
    computationWeightedPoints(points, at, weights);
    // The bands' forms are made on the pool, below the maps' blocks, once
    // for all curves that run on the model (the areas' curves are asked
    // together).
    const quint64 model = m_modelSerial;
    const QByteArray key = currentFormKey();
    return Pxa::chainFuture(this, sharedAudioFuture(),
                            [this, model, key, bands, at, weights](const std::shared_ptr<const Pxa::AudioSystem> &audio) {
                                return averagedBandLevels(
                                    computationCurveForms(m_curveForms, m_curveFormsModel, model, key, *audio), bands,
                                    at, weights, m_keptCurves);
                            });
}



QFuture<Orv::AutoEqCurves> Simulation::autoEqCurves(AutoEqObject *autoEq)
{
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
    auto *listener = autoEq ? qobject_cast<ListenerObject *>(autoEq->listenerObject()) : nullptr;
    if (!listener || !listener->hasPoints())
        return QtConcurrent::run([]() { return neutralAutoEqCurves(); });
    const Pxa::AutoEqConfig config = autoEq->config();
    const QPointer<ListenerObject> weakListener(listener);
    // The auto-EQ's own systems, without the input signal.
    const QFuture<ExtendedSystem> build = buildAudioSystem(this, m_database, autoEq->speakers(), false, nullptr,
                                                           AudioSystemRoutingBuilder::DefaultLevels());
    QObject *self = this;
    return Pxa::chainFuture(this, build, [self, weakListener, config, grid](const ExtendedSystem &built) {
        if (!weakListener || !weakListener->hasPoints())
            return computationFinished(neutralAutoEqCurves());
        const Pxa::AudioSystem audio = built.audioSystem;
        const std::vector<double> omegas = computationGridOmegas(grid);
        if (auto *position = qobject_cast<ListenerPosition *>(weakListener.data())) {
            const Pxa::Point at = computationPoint(position->position());
            return QtConcurrent::run([audio, omegas, at, config, grid]() {
                try {
                    return computationAutoEqFromLevels(config, audio.spectrumAt(omegas, at), grid);
                } catch (const Pxa::AudioSystemInconsistency &e) {
                    qCCritical(lcAcoustics).noquote() << "threadedComputeModelCurveFromPosition failed:"
                                                      << e.what();
                    return neutralAutoEqCurves();
                }
            });
        }
        const QVector<ListenerObject::WeightedPoint> samples = weakListener->weightedPoints(1.0);
        if (samples.isEmpty())
            return computationFinished(neutralAutoEqCurves());
        auto precomputed = std::make_shared<const Pxa::PrecomputedAudioSystem>(audio, omegas);
        using Contribution = QPair<std::vector<double>, double>;
        const std::function<Contribution(const ListenerObject::WeightedPoint &)> map =
            [precomputed](const ListenerObject::WeightedPoint &sample) {
            try {
                return qMakePair(precomputed->spectrumAt(computationPoint(sample.point)), sample.weight);
            } catch (const Pxa::AudioSystemInconsistency &e) {
                qCCritical(lcAcoustics).noquote() << "threadedComputeModelCurveFromSamples failed:" << e.what();
                return qMakePair(std::vector<double>(precomputed->frequencies().size(), -100.0), 0.0);
            }
        };
        const auto reduce = [](std::vector<double> &sum, const Contribution &contribution) {
            if (sum.empty())
                sum.assign(contribution.first.size(), 0.0);
            for (std::size_t k = 0; k < sum.size() && k < contribution.first.size(); ++k)
                sum[k] += contribution.second * contribution.first[k];
        };
        const QFuture<std::vector<double>> summed = QtConcurrent::mappedReduced<std::vector<double>>(
            samples, map, reduce, QtConcurrent::OrderedReduce | QtConcurrent::SequentialReduce);
        return Pxa::chainFuture(self, summed, [config, grid](const std::vector<double> &levels) {
            return QtConcurrent::run([config, grid, levels]() {
                return computationAutoEqFromLevels(config, levels, grid);
            });
        });
    });
}

QFuture<Orv::AutoEqCurves> Simulation::computeAutoEqCurves(AutoEqObject *autoEq)
{
    return autoEqCurves(autoEq);
}

QFuture<std::shared_ptr<BeamsteeringArray>> Simulation::beamArrayFuture(LoudspeakerSystemObject *beamSystem,
                                                                        QObject *scenarioRow, bool applyInputSignal)
{
    return Pxl::beamArrayFuture(this, beamSystem, scenarioRow, applyInputSignal);
}

QFuture<double> Simulation::splAt(const QVector3D &point)
{
    return Pxa::chainFuture(this, bandSpectrumCurve(point, 0), [](const SimulationCurve &curve) {
        Pxa::DeferredFuture<double> level;
        if (curve.isEmpty())
            level.cancel();
        else
            level.complete(curve.first().y());
        return level.future();
    });
}

} // namespace Pxl
