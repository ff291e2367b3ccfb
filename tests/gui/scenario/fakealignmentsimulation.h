/*
 * Answers the four kinds of question of an AlignmentSimulation from public fields that a test sets
 * directly. Arrival times and levels go through one private helper, which logs the request and
 * hands out a future that stays pending until finish() completes it. Processing delays and
 * responses are answered at once. Setting a field emits no signal, so a test calls rebuild(),
 * changeBand() or changeInputSignal() to announce a change.
 */
#pragma once

// A simulation for the delay alignment and spectrum views whose futures the
// test finishes, cancels or leaves running. It records every request and
// refuses (a cancelled future) the systems the test names.

#include <QList>
#include <QSet>
#include <QVector3D>

#include <map>

#include "pxa/future/deferredfuture.h"
#include "scenario/analysis/alignmentsimulation.h"

class FakeAlignmentSimulation : public AlignmentSimulation
{
public:
    enum Kind { ArrivalTime, Level };
    struct Request
    {
        Kind kind;
        Pxl::LoudspeakerSystemObject *system;
        QVector3D point;
        Pxa::DeferredFuture<double> future;
    };

    bool isSimulationOn() const override { return on; }
    bool hasInputSignal() const override { return inputSignal; }
    QFuture<double> arrivalTime(const QVector3D &point, Pxl::LoudspeakerSystemObject *system) override
    {
        return request(ArrivalTime, point, system);
    }
    QFuture<double> level(const QVector3D &point, Pxl::LoudspeakerSystemObject *system) override
    {
        return request(Level, point, system);
    }
    std::optional<double> processingDelay(Pxl::LoudspeakerSystemObject *system) override
    {
        // Counted before the refusal check, so questions about refused systems are included.
        ++delayQuestions;
        if (refused.contains(system) || !hasDelay)
            return std::nullopt;
        return delay;
    }
    Response response(const QVector3D &point, Pxl::LoudspeakerSystemObject *system,
                      const Pxa::FrequencyGrid &grid) override
    {
        responsePoints.append(point);
        responseGrid = grid;
        if (refused.contains(system))
            return {};
        // Without responseOf, every grid point gets the same value {1.0, 0.0}, a flat response.
        return responseOf ? responseOf(grid) : Response(grid.pointCount, {1.0, 0.0});
    }

    // The requests of one kind for one system, oldest first.
    QList<Request> requestsOf(Kind kind, Pxl::LoudspeakerSystemObject *system) const
    {
        QList<Request> out;
        for (const Request &r : requests) {
            if (r.kind == kind && r.system == system)
                out.append(r);
        }
        return out;
    }
    int countOf(Kind kind) const
    {
        int n = 0;
        for (const Request &r : requests)
            n += r.kind == kind ? 1 : 0;
        return n;
    }
    // Finishes the newest request of the kind for the system.
    void finish(Kind kind, Pxl::LoudspeakerSystemObject *system, double value)
    {
        QList<Request> list = requestsOf(kind, system);
        if (!list.isEmpty())
            list.last().future.complete(value);
    }

    void rebuild() { emit audioSystemChanged(); }
    void changeBand() { emit frequencyBandChanged(); }
    void changeInputSignal() { emit inputSignalChanged(); }

    bool on = true;
    bool inputSignal = true;
    bool hasDelay = true;
    double delay = 0.0;
    int delayQuestions = 0;
    // Looked up when a question arrives: adding a system here leaves its earlier pending futures
    // untouched.
    QSet<Pxl::LoudspeakerSystemObject *> refused;
    QList<Request> requests;
    QList<QVector3D> responsePoints;
    Pxa::FrequencyGrid responseGrid;
    std::function<Response(const Pxa::FrequencyGrid &)> responseOf;

private:
    QFuture<double> request(Kind kind, const QVector3D &point, Pxl::LoudspeakerSystemObject *system)
    {
        Pxa::DeferredFuture<double> future;
        // Switched off or refused requests are cancelled but still logged below, so countOf() and
        // requestsOf() include them.
        if (!on || refused.contains(system))
            future.cancel();
        requests.append({kind, system, point, future});
        return future.future();
    }
};
