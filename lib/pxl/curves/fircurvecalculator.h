#pragma once

#include "pxl/curves/curvecalculator.h"
#include "pxl/deviceinfo/delayunits.h"

#include <QFutureWatcher>

#include <atomic>
#include <memory>

namespace Pxa {
class ChannelCrossoverTarget;
class FirFilter;
} // namespace Pxa

namespace Pxl {

// What a FIR design job hands back: the filter, or why there is none.
struct FirDesignOutcome
{
    std::shared_ptr<Pxa::FirFilter> filter;
    QString error;
};

// The FIR of one output as the device runs it, with its "FIR + Delay" curve:
// a unit tap when bypassed, the stored taps, or a crossover FIR designed on
// the global thread pool from the response at the FIR input.
class FirCurveCalculator : public CurveCalculatorBase
{
    Q_OBJECT
public:
    FirCurveCalculator(const CurveCalculatorPtr &source, const QVector<double> &frequencies, Pxa::DPreset *preset,
                       const Pxa::TIAddr &channelAddress);
    ~FirCurveCalculator() override;

    QList<CurveResultKind> resultKinds() const override
    {
        return {CurveResultKind::Curve, CurveResultKind::FirFilter, CurveResultKind::GridResponse};
    }
    CurvePoints curve() const override { return m_curve; }
    const Pxa::FirFilter *firFilter() const override { return m_filter.get(); }
    std::shared_ptr<const Pxa::FirFilter> sharedFirFilter() const override { return m_filter; }
    Pxa::SampledResponse responseOnGrid(const Pxa::FrequencyGrid &grid) const override;
    void retire() override;

    int latencySamples() const { return m_latencySamples; }
    DelayInSeconds preFirDelay() const { return m_preFirDelay; }
    // Whether a design job is running for this calculator.
    bool isDesigning() const { return m_watcher->isRunning(); }

    // The lock in which the channel is map entry 1 - d; empty when none.
    static Pxa::TIAddr lockEntryFor(const Pxa::DPreset *preset, int channel, int d);
    // "device"/"output"[b]/"crossover-fir" with b the lock's map entry d.
    static Pxa::TIAddr partnerFirAddress(const Pxa::DPreset *preset, const Pxa::TIAddr &lock, int d);
    // The channel's crossover target with the overlapping partners of its locks.
    static std::shared_ptr<Pxa::ChannelCrossoverTarget> crossoverTargetFor(Pxa::DPreset *preset, int channel);

protected:
    void compute() override;
    bool isRelevantChange(const Pxa::TIAddr &changedAddress) const override;
    void clearResult() override;

private:
    void onDesignFinished();
    void curveStep();

    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_channelAddress;
    CurveCalculatorPtr m_source;
    QVector<double> m_frequencies;
    // Where m_filter came from, so that a computation whose bypass or stored
    // taps are the ones of the last keeps its filter and curve.
    enum class FilterOrigin { None, Bypass, StoredTaps, Designed };

    std::shared_ptr<Pxa::FirFilter> m_filter;
    FilterOrigin m_origin = FilterOrigin::None;
    double m_originRate = 0.0;
    QVector<float> m_originTaps;
    CurvePoints m_curve;
    // Counts the filters installed; m_curve belongs to filter m_curveSerial
    // and the pre-FIR delay m_curveDelay.
    quint64 m_filterSerial = 0;
    quint64 m_curveSerial = 0;
    double m_curveDelay = 0.0;
    DelayInSeconds m_preFirDelay{0.0, 20.0, 48000.0};
    int m_latencySamples = -1;
    QFutureWatcher<FirDesignOutcome> *m_watcher;
    // Set when the calculator is dropped: a job that has not started skips its design.
    std::shared_ptr<std::atomic<bool>> m_dropped;
};

} // namespace Pxl
