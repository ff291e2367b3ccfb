#pragma once

#include "pxa/dsp/frequencygrid.h"
#include "pxa/dsp/responsecurves.h"
#include "pxa/dsp/sampledresponse.h"
#include "pxl/core/firsource.h"
#include "pxl/core/fullcurveid.h"
#include "pxl/deviceinfo/delayunits.h"

#include <QList>
#include <QString>

namespace Pxa {
class DPreset;
class FirFilter;
} // namespace Pxa

namespace Pxl {

// What the designer's plots and the curve export read of the simulation of the
// working preset: the routing, the channels' names and states, and the curves
// by id with the forms in which their results can be read. The signal-flow
// model implements it; tests use small fakes.
class CurveSimulation : public FirSource
{
    Q_OBJECT
public:
    // The forms of a curve's result (curveResultTypes).
    enum ResultType : int {
        AcousticResponse = 0, // a complex spectrum on a frequency grid (curveResponse)
        FilterResponse = 1,   // complex values at plot frequencies (curveFilterResponse)
        FirCoefficients = 2,  // the FIR filter (curveFirFilter, firTiming)
        NothingToPlot = 3,    // values on any grid only (sampledCurve)
        NotReady = 4,         // to be computed again before anything is read
    };

    using FirSource::FirSource;
    ~CurveSimulation() override;

    virtual Pxa::DPreset *workingPreset() const = 0;
    virtual double samplerate() const = 0;
    // The measurement-based curves (measured and acoustic totals) are offered.
    virtual bool acousticCurvesEnabled() const = 0;
    // The outputs the input feeds, in routing order; empty for an input without entry.
    virtual QList<int> outputsOfInput(int input) const = 0;
    // The inputs of the working preset can hold EQ elements.
    virtual bool hasInputEq() const = 0;
    // The "input" items under "device".
    virtual int inputCount() const = 0;
    virtual QString outputName(int output) const = 0;
    virtual bool isOutputMuted(int output) const = 0;
    // "target-delay" of the output's crossover FIR in ms.
    virtual double outputTargetDelay(int output) const = 0;

    virtual bool hasCurve(const FullCurveId &id) const = 0;
    // The id's result is ready (false for an unknown id).
    virtual bool isCurveComplete(const FullCurveId &id) const = 0;
    virtual void requestRecompute(const FullCurveId &id) = 0;
    // ResultType values; empty for an unknown id.
    virtual QList<int> curveResultTypes(const FullCurveId &id) const = 0;
    virtual Pxa::SampledResponse curveResponse(const FullCurveId &id) const = 0;
    virtual Pxa::SampledCurve curveFilterResponse(const FullCurveId &id) const = 0;
    // Owned by the simulation; null when the id holds none.
    virtual const Pxa::FirFilter *curveFirFilter(const FullCurveId &id) const = 0;
    // The start of the output's FIR: its delay in seconds and the sample rate.
    virtual DelayInSeconds firTiming(int output) const = 0;
    // The latency in samples that the FIR of a complete FIR curve introduces;
    // -1 when the curve holds no complete FIR.
    virtual int firLatency(const FullCurveId &id) const
    {
        Q_UNUSED(id)
        return -1;
    }
    // The curve's values on the grid; empty when the curve has none.
    virtual Pxa::SampledResponse sampledCurve(const FullCurveId &id, const Pxa::FrequencyGrid &grid) const = 0;
    // Why the curve's last computation failed; empty when it did not.
    virtual QString curveErrorText(const FullCurveId &id) const = 0;

signals:
    void resultInvalidated(const Pxl::FullCurveId &id);
    void resultCompleted(const Pxl::FullCurveId &id);
    void routingChanged();
    void latencyChanged(int output, double targetDelay);
    void samplerateChanged();
};

} // namespace Pxl
