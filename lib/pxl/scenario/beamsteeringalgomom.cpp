/*
 * Drives a two-stage background job: a frequency sweep that yields one filter per steered channel,
 * then a task that folds those filters into FIR stacks. run() checks the input and starts the
 * sweep on a pool thread; its finished handler stores the result and starts the second task, whose
 * handler stores the stacks and reports completion. Both tasks work on a cloned array and hand
 * back an outcome with a result or an error text. Every change of input cancels the pending
 * futures first, and updateState() derives the public state from the watchers, the input and the
 * stored filters.
 */
#include "pxl/scenario/beamsteeringalgomom.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

#include "pxa/dsp/firfilter.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/channelwriteout.h"

namespace Pxl {

namespace {

// The FIR score: the stacks rated with the default settings (sound samples
// every 6 cm), whatever the user chose.
struct MultiFreqRater
{
    Mom::OptimizerInput input;
    std::vector<ChannelFilterStackPtr> stacks;

    // Builds a new rating context on each call, so one rater can be asked for frequencies in any
    // order. Without a sound area or an array it gives a default score.
    Mom::OptimizerScore operator()(double frequency) const
    {
        if (input.areas.soundAreas.empty() || !input.array)
            return {};
        Mom::OptimizerParams params;
        params.sampleSpacing = 0.06;
        Mom::RatingContext context(input.areas, frequency, params, *input.array);
        return context.scoreStacks(stacks);
    }
};

} // namespace

// The progress starts at 1.0, so an object that has never run does not look busy; run() swaps in a
// counter at 0.0.
BeamsteeringAlgoMom::BeamsteeringAlgoMom(QObject *parent)
    : QObject(parent), m_optimizerWatcher(new QFutureWatcher<SweepOutcome>(this)),
      m_firWatcher(new QFutureWatcher<FirOutcome>(this)), m_cancelFlag(std::make_shared<std::atomic<int>>(0)),
      m_progress(std::make_shared<std::atomic<double>>(1.0))
{
    connect(m_optimizerWatcher, &QFutureWatcherBase::finished, this, &BeamsteeringAlgoMom::optimizationFinished);
    connect(m_firWatcher, &QFutureWatcherBase::finished, this, &BeamsteeringAlgoMom::firizationFinished);
}

// Nothing waits for a running task here. The task lambdas capture copies and shared pointers but
// not this object, so a task may outlive it.
BeamsteeringAlgoMom::~BeamsteeringAlgoMom() = default;

// Marks both futures cancelled, which makes the finished handlers drop their outcome.
// QFuture::cancel() does not interrupt a QtConcurrent::run function that is already executing.
void BeamsteeringAlgoMom::cancelWatchers()
{
    m_optimizerWatcher->cancel();
    m_firWatcher->cancel();
}

void BeamsteeringAlgoMom::setVirtualAreas(const Mom::OptimizerAreas &areas)
{
    cancelWatchers();
    m_input.areas = areas;
    updateState();
}

void BeamsteeringAlgoMom::setArray(std::unique_ptr<BeamsteeringArray> array)
{
    setArray(BeamsteeringArrayPtr(std::move(array)));
}

void BeamsteeringAlgoMom::setArray(BeamsteeringArrayPtr array)
{
    cancelWatchers();
    m_input.array = std::move(array);
    updateState();
}

void BeamsteeringAlgoMom::setParams(const Mom::OptimizerParams &params)
{
    // The cancel comes before the input changes, so an outcome computed from the old settings is
    // not stored as if it belonged to the new ones.
    cancelWatchers();
    if (!m_optimizerResult.filters.empty()) {
        // New filters: the old ones may be installed in the system's channels
        // and read by map workers right now.
        OptimizerResult updated = m_optimizerResult;
        updated.filters.clear();
        for (const auto &old : m_optimizerResult.filters) {
            auto filter = std::make_shared<Pxa::BeamsteeringMultiBeamFilter>(params.freqInterpolation, 0);
            for (const auto &beam : old->beams())
                filter->addBeam(std::make_shared<Pxa::BeamsteeringPatchedModulationFilter>(*beam));
            filter->setInterpolation(params.freqInterpolation);
            filter->setUnityAnchor(params.tightenULF);
            updated.filters.push_back(filter);
        }
        m_optimizerResult = updated;
    }
    m_input.params = params;
    updateState();
}

// Returns the first problem found. The order matters: the array is tested before
// channelCoordinates() dereferences it.
QString BeamsteeringAlgoMom::inputProblem(const Mom::OptimizerInput &input)
{
    if (!input.array)
        return QStringLiteral("No beam-steering array");
    if (input.areas.soundAreas.empty())
        return QStringLiteral("No sound area");
    const std::vector<double> xi = Mom::channelCoordinates(*input.array);
    if (xi.size() < 2)
        return QStringLiteral("At least two steered channels are needed");
    for (double v : xi) {
        if (!std::isfinite(v))
            return QStringLiteral("The steered channels are all at one height");
    }
    const QString chain = Mom::frequencyChainProblem(input.params);
    if (!chain.isEmpty())
        return chain;
    if (input.params.population < 4)
        return QStringLiteral("The population must be at least 4");
    if (input.params.nBeams < 1 || input.params.order < 0)
        return QStringLiteral("At least one beam is needed");
    return QString();
}

QString BeamsteeringAlgoMom::run()
{
    qCInfo(lcBeam) << "MOM Run optimizer...";
    const QString problem = inputProblem(m_input);
    if (!problem.isEmpty()) {
        qCWarning(lcBeam).noquote() << "MOM cannot run:" << problem;
        return problem;
    }
    Mom::OptimizerInput input = m_input;
    // The sweep gets its own array, so later changes to m_input.array in the GUI thread cannot
    // reach it.
    input.array = m_input.array->clone();
    // Each run has a new flag and counter. Resetting the old ones instead would revive a cancelled
    // sweep that still shares them.
    m_cancelFlag = std::make_shared<std::atomic<int>>(0);
    m_progress = std::make_shared<std::atomic<double>>(0.0);
    Mom::MultiFreqOptimizer optimizer(input, m_cancelFlag, m_progress);
    m_optimizerWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [optimizer]() mutable {
        SweepOutcome outcome;
        // No exception may leave the task: QtConcurrent would carry it to the GUI thread and throw
        // it there from result(). It becomes part of the outcome instead.
        try {
            outcome.result = optimizer();
        } catch (const Mom::OptimizationCancelled &) {
            outcome.cancelled = true;
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        } catch (...) {
            outcome.error = QStringLiteral("unknown error");
        }
        return outcome;
    }));
    updateState();
    return QString();
}

void BeamsteeringAlgoMom::cancel()
{
    // The flag is what the sweep itself shares; cancelling the watchers alone would only discard
    // its outcome.
    m_cancelFlag->exchange(1);
    cancelWatchers();
    qCInfo(lcBeam) << "MOM cancelled";
}

void BeamsteeringAlgoMom::recomputeFir()
{
    startFirization();
    updateState();
}

// Takes the filters from m_optimizerResult, so a new sweep result must be stored there before this
// call.
void BeamsteeringAlgoMom::startFirization()
{
    Mom::OptimizerInput input = m_input;
    if (input.array)
        input.array = m_input.array->clone();
    const auto filters = m_optimizerResult.filters;
    m_firWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [input, filters]() {
        FirOutcome outcome;
        try {
            outcome.result = firize(input, filters);
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        } catch (...) {
            outcome.error = QStringLiteral("unknown error");
        }
        return outcome;
    }));
}

BeamsteeringAlgoMom::FirResult
BeamsteeringAlgoMom::firize(const Mom::OptimizerInput &input,
                            const std::vector<std::shared_ptr<Pxa::BeamsteeringMultiBeamFilter>> &filters)
{
    FirResult result;
    if (!input.array)
        return result;
    std::vector<ChannelFilterStackPtr> stacks;
    // Counts steered channels only, while the loop runs over all entries. With entries steered,
    // unsteered, steered and two filters, entry 0 gets filter 0, entry 1 keeps its chain and entry
    // 2 gets filter 1.
    size_t next = 0;
    for (const BeamsteeringArray::Channel &channel : input.array->channels()) {
        // The FIR goes into a copy, so the stacks of the array passed in stay as they are; an
        // entry without a stack gets an empty one, which keeps the result aligned with the channel
        // entries.
        ChannelFilterStackPtr copy =
            channel.stack ? std::make_shared<ChannelFilterStack>(*channel.stack) : std::make_shared<ChannelFilterStack>();
        if (channel.isActive() && next < filters.size())
            copy->replaceFir(filters[next++]);
        stacks.push_back(copy);
    }
    result.stacks = firizeChannelStacks(stacks);
    result.score = MultiFreqRater{input, result.stacks};
    return result;
}

void BeamsteeringAlgoMom::optimizationFinished()
{
    const QFuture<SweepOutcome> future = m_optimizerWatcher->future();
    // A cancelled future may hold no result, and result() must not be asked for one, so an empty
    // outcome stands in.
    const SweepOutcome outcome = future.isCanceled() || future.resultCount() == 0 ? SweepOutcome{} : future.result();
    if (future.isCanceled() || outcome.cancelled) {
        qCInfo(lcBeam) << "MOM optimization cancelled";
        updateState();
        emit computationCancelled();
        return;
    }
    if (!outcome.error.isEmpty()) {
        qCWarning(lcBeam).noquote() << "MOM optimization failed:" << outcome.error;
        updateState();
        emit computationFailed(outcome.error);
        return;
    }
    qCInfo(lcBeam) << "MOM optimization finished. Triggering FIRization...";
    m_optimizerResult = outcome.result;
    // Started before updateState(), so the state goes straight from Optimizing to Firizing without
    // a moment of Done between them.
    startFirization();
    updateState();
}

void BeamsteeringAlgoMom::firizationFinished()
{
    qCInfo(lcBeam) << "MOM FIRization finished";
    // stateChanged() can go out here while m_firResult still holds the previous stacks;
    // computationFinished() is the signal that follows the new ones.
    updateState();
    const QFuture<FirOutcome> future = m_firWatcher->future();
    if (future.isCanceled() || future.resultCount() == 0) {
        emit computationCancelled();
        return;
    }
    const FirOutcome outcome = future.result();
    if (!outcome.error.isEmpty()) {
        qCWarning(lcBeam).noquote() << "MOM FIRization failed:" << outcome.error;
        emit computationFailed(outcome.error);
        return;
    }
    m_firResult = outcome.result;
    qCDebug(lcBeam) << "I've just got" << int(m_firResult.stacks.size()) << "filters";
    emit computationFinished();
}

QVector<double> BeamsteeringAlgoMom::channelFirTaps(int index) const
{
    if (!m_input.array || m_input.areas.soundAreas.empty())
        return {};
    if (index < 0 || index >= int(m_firResult.stacks.size()) || !m_firResult.stacks[size_t(index)])
        return QVector<double>(foldedFirTapCount, 0.0);
    // The slot can hold another kind of filter than a FIR, which has no taps to show and gives
    // zeros too.
    const auto *fir = dynamic_cast<const Pxa::FirFilter *>(m_firResult.stacks[size_t(index)]->fir().get());
    if (!fir)
        return QVector<double>(foldedFirTapCount, 0.0);
    QVector<double> taps;
    taps.reserve(int(fir->taps().n_elem));
    for (float t : fir->taps())
        taps.push_back(double(t));
    return taps;
}

void BeamsteeringAlgoMom::updateState()
{
    State next;
    // Running tasks outrank the input, and the sweep outranks the FIR task. Done needs one stored
    // filter per steered channel, so an array with another steered count falls back to Ready.
    if (m_optimizerWatcher->isRunning())
        next = Optimizing;
    else if (m_firWatcher->isRunning())
        next = Firizing;
    else if (!m_input.array || m_input.areas.soundAreas.empty())
        next = NoInput;
    else if (int(m_optimizerResult.filters.size()) == m_input.array->activeChannelCount())
        next = Done;
    else
        next = Ready;
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged();
}

} // namespace Pxl
