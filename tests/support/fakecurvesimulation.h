#pragma once

// A simulation of the designer's curves whose every answer the test sets:
// routing, channel names and states, and per curve id its result types,
// completeness, error text and results. It declares no signals of its own and
// so needs no meta object; the test emits the base's signals through it.

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

#include "pxa/dsp/firfilter.h"
#include "pxl/curves/curvesimulation.h"

class FakeCurveSimulation : public Pxl::CurveSimulation
{
public:
    using Pxl::CurveSimulation::CurveSimulation;
    using Id = Pxl::FullCurveId;

    // Adds a curve with its result types, complete or not.
    void addCurve(const Id &id, const QList<int> &types, bool isComplete = true)
    {
        resultTypes.insert(id, types);
        if (isComplete)
            complete.insert(id);
        else
            complete.remove(id);
    }
    void completeCurve(const Id &id)
    {
        complete.insert(id);
        emit resultCompleted(id);
    }
    void invalidateCurve(const Id &id)
    {
        complete.remove(id);
        emit resultInvalidated(id);
    }
    void setRouting(const QHash<int, QList<int>> &table)
    {
        routing = table;
        emit routingChanged();
    }

    bool allFirsComplete() const override { return true; }
    const Pxa::FirFilter *outputFir(int output) const override { return curveFirFilter(Id(Id::Fir, 1, output)); }

    Pxa::DPreset *workingPreset() const override { return preset; }
    double samplerate() const override { return rate; }
    bool acousticCurvesEnabled() const override { return acoustic; }
    QList<int> outputsOfInput(int input) const override { return routing.value(input); }
    bool hasInputEq() const override { return inputEq; }
    int inputCount() const override { return inputs; }
    QString outputName(int output) const override { return names.value(output, QStringLiteral("Out %1").arg(output + 1)); }
    bool isOutputMuted(int output) const override { return muted.contains(output); }
    double outputTargetDelay(int output) const override { return targetDelays.value(output); }

    bool hasCurve(const Id &id) const override { return resultTypes.contains(id); }
    bool isCurveComplete(const Id &id) const override { return complete.contains(id); }
    void requestRecompute(const Id &id) override { recomputeRequests.append(id); }
    QList<int> curveResultTypes(const Id &id) const override { return resultTypes.value(id); }
    Pxa::SampledResponse curveResponse(const Id &id) const override { return responses.value(id); }
    Pxa::SampledCurve curveFilterResponse(const Id &id) const override { return filterResponses.value(id); }
    const Pxa::FirFilter *curveFirFilter(const Id &id) const override
    {
        const auto it = firs.find(id);
        return it == firs.end() ? nullptr : it->get();
    }
    Pxl::DelayInSeconds firTiming(int output) const override
    {
        return timings.value(output, Pxl::DelayInSeconds{0.0, 20.0, rate});
    }
    Pxa::SampledResponse sampledCurve(const Id &id, const Pxa::FrequencyGrid &grid) const override
    {
        return sampled ? sampled(id, grid) : Pxa::SampledResponse();
    }
    QString curveErrorText(const Id &id) const override { return errors.value(id); }
    int firLatency(const Id &id) const override { return complete.contains(id) ? latencies.value(id, -1) : -1; }

    Pxa::DPreset *preset = nullptr;
    QHash<int, QList<int>> routing;
    int inputs = 1;
    bool inputEq = true;
    bool acoustic = true;
    double rate = 48000.0;
    QHash<int, QString> names;
    QSet<int> muted;
    QHash<int, double> targetDelays;
    QHash<Id, QList<int>> resultTypes;
    QSet<Id> complete;
    QHash<Id, QString> errors;
    QHash<Id, Pxa::SampledResponse> responses;
    QHash<Id, Pxa::SampledCurve> filterResponses;
    QHash<Id, std::shared_ptr<Pxa::FirFilter>> firs;
    QHash<int, Pxl::DelayInSeconds> timings;
    QHash<Id, int> latencies;
    std::function<Pxa::SampledResponse(const Id &, const Pxa::FrequencyGrid &)> sampled;
    QList<Id> recomputeRequests;
};
