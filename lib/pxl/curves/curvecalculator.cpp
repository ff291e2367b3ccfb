/*
 * Computes designer curves on demand, with one state machine per calculator and dependencies
 * between calculators. A request on an invalid calculator passes down to its invalid dependencies
 * and starts a zero-interval timer. When the timer fires, the calculator either waits for its
 * dependencies or runs compute, which has to end in notifyCompleted or failComputation. Preset
 * changes, dependency signals and completions go to the current state object, which chooses the
 * next state. Results are announced through queued calls, so listeners hear of them in a later
 * event-loop turn.
 */
#include "pxl/curves/curvecalculator.h"

#include "pxl/curves/curvefunctions.h"

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/logcategories.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace Pxl {

CurveCalculator::CurveCalculator() = default;
CurveCalculator::~CurveCalculator() = default;

Pxa::SampledResponse CurveCalculator::spectrum() const
{
    return Pxa::SampledResponse();
}

Pxa::SampledResponse CurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &) const
{
    return Pxa::SampledResponse();
}

CurvePoints CurveCalculator::curve() const
{
    return CurvePoints();
}

const Pxa::FirFilter *CurveCalculator::firFilter() const
{
    return nullptr;
}

std::shared_ptr<const Pxa::FirFilter> CurveCalculator::sharedFirFilter() const
{
    return nullptr;
}

DeferredSpectrumPtr CurveCalculator::deferredSpectrum() const
{
    return std::make_shared<const DeferredSpectrum>(spectrum());
}

QString CurveCalculator::errorText() const
{
    return QString();
}

// Cuts only the connections from this object's signals; signals from other objects still arrive,
// which is why CurveCalculatorBase also keeps a flag.
void CurveCalculator::retire()
{
    disconnect(this, nullptr, nullptr, nullptr);
}

// A state object: the calculator owns exactly one; a handler that requests a
// transition touches nothing of its own afterwards (the transition destroys it).
class CurveCalculatorBase::InternalState
{
public:
    explicit InternalState(CurveCalculatorBase *calculator) : c(calculator) {}
    virtual ~InternalState() = default;
    virtual ResultStatus status() const = 0;
    virtual void dependencyInvalidated() {}
    virtual void dependencyCompleted() {}
    virtual void relevantChange() {}
    // Only the computing and the scheduled state expect a completion and override this; in the
    // others it is logged and changes nothing.
    virtual void notifyCompleted()
    {
        qCCritical(lcCurves).noquote() << QStringLiteral("CC%1: Unexpected notifyCompleted").arg(name());
    }
    virtual QString name() const = 0;

protected:
    CurveCalculatorBase *c;
};

class CurveCalculatorBase::CCInvalid : public InternalState
{
public:
    using InternalState::InternalState;
    ResultStatus status() const override { return Invalid; }
    QString name() const override { return QStringLiteral("Invalid"); }
};

// Entered by onTimer while a dependency is incomplete. Each completion restarts the timer, so that
// onTimer checks the whole list again. Preset changes need no handling, because compute has yet to
// read the preset.
class CurveCalculatorBase::CCWaitingForDependencies : public InternalState
{
public:
    using InternalState::InternalState;
    ResultStatus status() const override { return Busy; }
    void dependencyInvalidated() override { c->requestDependencies(); }
    void dependencyCompleted() override { c->startTimer(); }
    QString name() const override { return QStringLiteral("WaitingForDependencies"); }
};

class CurveCalculatorBase::CCActuallyComputing : public InternalState
{
public:
    using InternalState::InternalState;
    ResultStatus status() const override { return Busy; }
    void dependencyInvalidated() override
    {
        // Copied because enterState deletes this state object, and the member c with it.
        CurveCalculatorBase *calc = c;
        calc->cancelComputation();
        calc->requestDependencies();
        calc->enterState<CCScheduledForRecomputation>();
    }
    void relevantChange() override { c->enterState<CCScheduledForRecomputation>(); }
    void notifyCompleted() override
    {
        CurveCalculatorBase *calc = c;
        // If the result is invalidated before this call is delivered, listeners still get the
        // completion first and the invalidation after it, as both are queued to the same object.
        QMetaObject::invokeMethod(calc, "emitCompleted", Qt::QueuedConnection);
        calc->enterState<CCComplete>();
    }
    QString name() const override { return QStringLiteral("ActuallyComputing"); }
};

// The running computation is out of date, but its end is still awaited: only notifyCompleted
// starts the timer for the next run. A cancelled computation must therefore still report
// completion later, or the calculator stays busy.
class CurveCalculatorBase::CCScheduledForRecomputation : public InternalState
{
public:
    using InternalState::InternalState;
    ResultStatus status() const override { return Busy; }
    void dependencyInvalidated() override { c->requestDependencies(); }
    void notifyCompleted() override { c->startTimer(); }
    QString name() const override { return QStringLiteral("ScheduledForRecomputation"); }
};

class CurveCalculatorBase::CCComplete : public InternalState
{
public:
    using InternalState::InternalState;
    ResultStatus status() const override { return Complete; }
    void dependencyInvalidated() override { c->enterState<CCInvalid>(); }
    void relevantChange() override { c->enterState<CCInvalid>(); }
    QString name() const override { return QStringLiteral("Complete"); }
};

template<typename State>
void CurveCalculatorBase::enterState()
{
    m_state.reset(new State(this));
    if (std::is_same<State, CCInvalid>::value)
        QMetaObject::invokeMethod(this, "emitInvalidated", Qt::QueuedConnection);
}

CurveCalculatorBase::CurveCalculatorBase(int type, int side, int index, Pxa::DPreset *preset)
    : m_curveId(type, side, index)
{
    registerFullCurveIdMetaType();
    m_recomputeTimer = new QTimer(this);
    m_recomputeTimer->setSingleShot(true);
    m_recomputeTimer->setInterval(0);
    connect(m_recomputeTimer, &QTimer::timeout, this, &CurveCalculatorBase::onTimer, Qt::DirectConnection);
    // A state must exist before the preset is connected, because the handlers and status() use
    // m_state without a null check.
    enterState<CCInvalid>();
    if (preset) {
        connect(preset, &Pxa::DPreset::valueChanged, this, &CurveCalculatorBase::onPresetValueChanged);
        connect(preset, &Pxa::DPreset::structureChanged, this, &CurveCalculatorBase::onPresetStructureChanged);
    }
}

CurveCalculatorBase::~CurveCalculatorBase() = default;

CurveCalculator::ResultStatus CurveCalculatorBase::status() const
{
    return m_state->status();
}

QString CurveCalculatorBase::stateName() const
{
    return m_state->name();
}

// The flag is needed besides the stopped timer: queued announcements may be pending, and the
// preset and the dependencies remain connected to this object.
void CurveCalculatorBase::retire()
{
    m_retired = true;
    m_recomputeTimer->stop();
    CurveCalculator::retire();
}

void CurveCalculatorBase::emitCompleted()
{
    if (!m_retired)
        emit resultCompleted(m_curveId);
}

void CurveCalculatorBase::emitInvalidated()
{
    if (!m_retired)
        emit resultInvalidated(m_curveId);
}

bool CurveCalculatorBase::isRelevantChange(const Pxa::TIAddr &) const
{
    return true;
}

void CurveCalculatorBase::addDependency(const CurveCalculatorPtr &dependency)
{
    // Delivered to whatever state is current when the signal arrives.
    connect(dependency.get(), &CurveCalculator::resultInvalidated, this,
            &CurveCalculatorBase::onDependencyInvalidated, Qt::DirectConnection);
    connect(dependency.get(), &CurveCalculator::resultCompleted, this,
            &CurveCalculatorBase::onDependencyCompleted, Qt::DirectConnection);
    dependencies.append(dependency);
}

void CurveCalculatorBase::onDependencyInvalidated()
{
    if (!m_retired)
        m_state->dependencyInvalidated();
}

void CurveCalculatorBase::onDependencyCompleted()
{
    if (!m_retired)
        m_state->dependencyCompleted();
}

// On a failed check, failComputation sets the error text and calls this method again. The text
// then skips the check, so the second call goes straight to the state and the recursion ends.
void CurveCalculatorBase::notifyCompleted()
{
    // A result that is not finite has failed: it would plot as nothing and
    // turn every sum it joins into NaN.
    if (m_errorText.isEmpty() && !m_retired && m_state->status() == Busy && !hasFiniteResult()) {
        failComputation(tr("The result is not a finite number"));
        return;
    }
    m_state->notifyCompleted();
}

bool CurveCalculatorBase::hasFiniteResult() const
{
    const auto finite = [](const std::complex<double> &v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); };
    const CurvePoints points = curve();
    if (!std::all_of(points.response.cbegin(), points.response.cend(), finite))
        return false;
    // Spectra worked out only when first read are judged by their readers.
    const DeferredSpectrumPtr record = deferredSpectrum();
    if (!record || !record->isEvaluated())
        return true;
    const arma::cx_fvec &values = record->record().values;
    return std::all_of(values.cbegin(), values.cend(), [](const std::complex<float> &v) {
        return std::isfinite(v.real()) && std::isfinite(v.imag());
    });
}

void CurveCalculatorBase::failComputation(const QString &text)
{
    qCWarning(lcCurves).noquote() << m_curveId.toString() << "failed:" << text;
    clearResult();
    m_errorText = text;
    notifyCompleted();
}

void CurveCalculatorBase::relevantChange()
{
    m_state->relevantChange();
}

// The first watched address that contains the change decides, so a change covered by two
// overlapping addresses is handled once.
void CurveCalculatorBase::onPresetValueChanged(const Pxa::TIAddr &changedAddress)
{
    if (m_retired)
        return;
    for (const Pxa::TIAddr &watched : qAsConst(watchedAddresses)) {
        if (!changedAddress.startsWith(watched))
            continue;
        if (isRelevantChange(changedAddress))
            m_state->relevantChange();
        return;
    }
}

// For a watched address a(0).output(1) and parent a(0), a child output with index 1 or -1 touches
// it, and one with index 0 does not. Without a child, any change at an ancestor counts.
void CurveCalculatorBase::onPresetStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType,
                                                   const Pxa::TIAddr &child)
{
    if (m_retired)
        return;
    // The children of parent with the child's tag (all of them for index -1)
    // were added, removed or replaced.
    const bool tagged = !child.isEmpty();
    const Pxa::TIAddr::Part changed = tagged ? child.at(0) : Pxa::TIAddr::Part();
    for (const Pxa::TIAddr &watched : qAsConst(watchedAddresses)) {
        // Inside a watched subtree, or replacing the watched item or one of
        // its ancestors.
        bool touches = parent.startsWith(watched);
        if (!touches && watched.size() > parent.size() && watched.startsWith(parent)) {
            // In range because the watched address is longer than parent: this is its first part
            // below parent.
            const Pxa::TIAddr::Part &below = watched.at(parent.size());
            touches = !tagged || (below.tag == changed.tag && (changed.index < 0 || changed.index == below.index));
        }
        if (!touches)
            continue;
        // Index -1 means all children of the tag, so index 0 stands in for them when the subclass
        // judges relevance.
        const Pxa::TIAddr address = tagged ? parent.child(changed.tag, changed.index < 0 ? 0 : changed.index) : parent;
        if (isRelevantChange(address))
            m_state->relevantChange();
        return;
    }
}

// The state stays Invalid until the timer fires, so a second request in the same turn only
// restarts the timer.
void CurveCalculatorBase::requestRecompute()
{
    if (m_retired)
        return;
    if (status() != Invalid) {
        qCDebug(lcCurves).noquote() << "Curve is already in state" << m_state->name();
        return;
    }
    requestDependencies();
    startTimer();
}

// Dependencies must not form a cycle: a requested calculator still reports Invalid here, so a
// cycle would recurse without end.
void CurveCalculatorBase::requestDependencies()
{
    // A copy: a dependency's request never changes this list, but keep the
    // loop independent of it.
    const QList<CurveCalculatorPtr> deps = dependencies;
    for (const CurveCalculatorPtr &dependency : deps)
        if (dependency->status() == Invalid)
            dependency->requestRecompute();
}

void CurveCalculatorBase::startTimer()
{
    if (!m_retired)
        m_recomputeTimer->start();
}

void CurveCalculatorBase::onTimer()
{
    // A retired calculator may outlive the preset it reads.
    if (m_retired)
        return;
    for (const CurveCalculatorPtr &dependency : qAsConst(dependencies)) {
        if (dependency->status() != Complete) {
            enterState<CCWaitingForDependencies>();
            return;
        }
    }
    // Set before compute runs, since a computation that finishes at once calls notifyCompleted
    // from inside it.
    enterState<CCActuallyComputing>();
    runCompute();
}

void CurveCalculatorBase::runCompute()
{
    // A failed computation must not reach the event loop nor leave the
    // calculator computing for ever: it completes with an empty result.
    m_errorText.clear();
    // A curve computed from a failed one fails with its error.
    for (const CurveCalculatorPtr &dependency : qAsConst(dependencies)) {
        const QString failed = dependency->errorText();
        if (!failed.isEmpty()) {
            failComputation(failed);
            return;
        }
    }
    // Catches only what compute throws before it returns; work that finishes later has to call
    // failComputation itself.
    try {
        compute();
    } catch (const Pxa::Exception &e) {
        failComputation(e.message());
    } catch (const std::exception &e) {
        failComputation(QString::fromLocal8Bit(e.what()));
    }
}

// The two callbacks run at different times. onPoints runs before this function returns, and only
// if there are plot frequencies. onGrid runs when the record is first read, so whatever it
// captures must live that long. The lambda shares ownership of the spectrum below, which stays
// readable after the source has computed again, and changes a copy of it.
ChainedResult chainOnto(const CurveCalculator &source, const QVector<double> &frequencies,
                        std::function<void(Pxa::SampledResponse &)> onGrid,
                        const std::function<void(QVector<std::complex<double>> &)> &onPoints)
{
    ChainedResult result;
    const DeferredSpectrumPtr below = source.deferredSpectrum();
    result.record = std::make_shared<const DeferredSpectrum>(below->grid(), [below, onGrid = std::move(onGrid)]() {
        Pxa::SampledResponse record = below->record();
        onGrid(record);
        return record;
    });
    if (!frequencies.isEmpty()) {
        const CurvePoints in = source.curve();
        result.curve.frequencies = frequencies;
        // The plotted points below are reused only if the frequencies match and there is one value
        // for each. Otherwise the spectrum below is read now, which evaluates it if that was still
        // deferred.
        result.curve.response = in.frequencies == frequencies && in.response.size() == frequencies.size()
                                    ? in.response
                                    : spectrumAtFrequencies(below->record(), frequencies);
        onPoints(result.curve.response);
    }
    return result;
}

} // namespace Pxl
