#pragma once

#include "pxa/dsp/frequencygrid.h"
#include "pxa/dsp/sampledresponse.h"
#include "pxa/tree/changetype.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/fullcurveid.h"
#include "pxl/curves/deferredspectrum.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <complex>
#include <functional>
#include <memory>

namespace Pxa {
class DPreset;
class FirFilter;
} // namespace Pxa

namespace Pxl {

// The plot form of a curve: point k of the response belongs to frequency k (Hz).
struct CurvePoints
{
    QVector<std::complex<double>> response;
    QVector<double> frequencies;
};

// What a calculator can deliver.
enum class CurveResultKind : int {
    Spectrum = 0,
    Curve = 1,
    FirFilter = 2,
    GridResponse = 3,
};

// One response curve of the preset designer, computed on demand. Results are
// announced by signals that always arrive in a later event-loop turn.
class CurveCalculator : public QObject
{
    Q_OBJECT
public:
    enum ResultStatus : int { Invalid = 0, Busy = 1, Complete = 2 };

    CurveCalculator();
    ~CurveCalculator() override;

    virtual ResultStatus status() const = 0;
    virtual QList<CurveResultKind> resultKinds() const = 0;
    virtual FullCurveId id() const = 0;
    virtual void requestRecompute() = 0;
    virtual Pxa::SampledResponse spectrum() const;
    virtual Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const;
    virtual CurvePoints curve() const;
    // Owned by the calculator; null when it holds none.
    virtual const Pxa::FirFilter *firFilter() const;
    // The same filter, shared: results computed from it may keep it after the
    // calculator has replaced it. Null when the calculator holds none.
    virtual std::shared_ptr<const Pxa::FirFilter> sharedFirFilter() const;
    // The spectrum of the last computation with its grid; its values may be
    // worked out only when read. The default wraps spectrum().
    virtual DeferredSpectrumPtr deferredSpectrum() const;
    // Why the last computation failed; empty when it did not. A failed
    // computation completes with an empty result.
    virtual QString errorText() const;
    // Called when the graph that owns the calculator drops it: it stops
    // announcing results, reading the preset and computing, and gives up work
    // that has not started. Calculators that other dropped calculators still
    // hold may outlive the preset.
    virtual void retire();

signals:
    void resultInvalidated(const Pxl::FullCurveId &id);
    void resultCompleted(const Pxl::FullCurveId &id);
};

using CurveCalculatorPtr = std::shared_ptr<CurveCalculator>;

// The result of a calculator that applies its own chain to the result of the
// level below: the grid spectrum is worked out when first read, the plotted
// curve at once from the plotted curve below (or, when that has other
// frequencies, from the spectrum below at the plot frequencies).
struct ChainedResult
{
    DeferredSpectrumPtr record;
    CurvePoints curve;
};
ChainedResult chainOnto(const CurveCalculator &source, const QVector<double> &frequencies,
                        std::function<void(Pxa::SampledResponse &)> onGrid,
                        const std::function<void(QVector<std::complex<double>> &)> &onPoints);

// A shared pointer whose release retires the calculator and deletes it in a
// later event-loop turn, so that a calculator never goes while one of its own
// handlers runs.
template<typename T, typename... Args>
std::shared_ptr<T> makeCurveCalculator(Args &&...args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *calculator) {
        calculator->retire();
        calculator->deleteLater();
    });
}

// The state machine shared by the calculators: a calculator recomputes only
// when asked, after every dependency is complete, in a later turn (a
// zero-time single-shot timer: after the events already queued, so that the
// changes of one turn are computed once, without an idle wait per level of
// curves); a relevant preset change or an invalidated dependency
// makes a complete result invalid, and a change during a computation makes
// the calculator compute once more before it announces a result.
class CurveCalculatorBase : public CurveCalculator
{
    Q_OBJECT
public:
    // Without a preset the calculator sees no preset changes.
    CurveCalculatorBase(int type, int side, int index, Pxa::DPreset *preset);
    ~CurveCalculatorBase() override;

    ResultStatus status() const override;
    FullCurveId id() const override { return m_curveId; }
    void requestRecompute() override;
    QString errorText() const override { return m_errorText; }
    void retire() override;

    // The name of the current state ("Invalid", "WaitingForDependencies",
    // "ActuallyComputing", "ScheduledForRecomputation", "Complete").
    QString stateName() const;

public slots:
    void emitCompleted();
    void emitInvalidated();

protected:
    // The subclass's work; it ends, at once or later, with notifyCompleted
    // (or failComputation).
    virtual void compute() = 0;
    virtual void cancelComputation() {}
    virtual bool isRelevantChange(const Pxa::TIAddr &changedAddress) const;
    // Empties the stored result after a failed computation.
    virtual void clearResult() {}

    void addDependency(const CurveCalculatorPtr &dependency);
    void notifyCompleted();
    // Logs the failure, empties the result, keeps the text and completes.
    void failComputation(const QString &text);
    // A change outside the preset tree that the result depends on.
    void relevantChange();

    QList<Pxa::TIAddr> watchedAddresses;
    QList<CurveCalculatorPtr> dependencies;

private:
    class InternalState;
    class CCInvalid;
    class CCWaitingForDependencies;
    class CCActuallyComputing;
    class CCScheduledForRecomputation;
    class CCComplete;

    template<typename State>
    void enterState();
    void onPresetValueChanged(const Pxa::TIAddr &changedAddress);
    // Children added, removed or replaced below parent (child: their tag and
    // index, -1 for all of the tag) count as a change of what they replace.
    void onPresetStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child);
    void onTimer();
    void requestDependencies();
    void startTimer();
    void runCompute();
    void onDependencyInvalidated();
    void onDependencyCompleted();
    // False when the plotted curve, or a spectrum already worked out, holds a
    // value that is not finite.
    bool hasFiniteResult() const;

    std::unique_ptr<InternalState> m_state;
    FullCurveId m_curveId;
    QTimer *m_recomputeTimer = nullptr;
    QString m_errorText;
    bool m_retired = false;
};

} // namespace Pxl
