#pragma once

// A simulation for the venue views whose level at a point is an analytic
// function of the point: 100 - 20 log10 of the distance to one source (at
// least 1 cm). It answers at once, on the thread pool, or holds every
// computation until the test ends it; it counts what it was asked. The
// views' coarse rasters (asked ahead) it declines unless `ahead` is set;
// then it answers them as the others, counted apart.

#include <QFutureInterface>
#include <QVector3D>
#include <QVector>
#include <QtConcurrent>

#include <cmath>

#include "scenario/venue/venuesimulation.h"

class FakeVenueSimulation : public VenueSimulation
{
public:
    enum Answer { AtOnce, OnPool, Held };

    static double levelAt(const QVector3D &source, const QVector3D &point)
    {
        const double distance = std::max(double((point - source).length()), 0.01);
        return 100.0 - 20.0 * std::log10(distance);
    }

    bool isSimulationEnabled() const override { return enabled; }
    void setSimulationEnabled(bool on) override
    {
        if (on == enabled)
            return;
        enabled = on;
        ++switchWrites;
        emit inputSignalChanged();
    }
    void setFrequencyBand(const Pxa::FractionalOctaveBands &band) override
    {
        bandPoints = int(band.frequencies.size());
        bandFirst = band.firstBand;
        ++bandWrites;
        emit frequencyBandChanged();
    }

    int bandFrequencyCount() const override { return bandPoints; }
    QFuture<double> splAtPoints(const QVector<QVector3D> &points) override
    {
        ++splRequests;
        lastPoints = points;
        return levels(points, false);
    }
    QFuture<double> splAtPointsAhead(const QVector<QVector3D> &points) override
    {
        if (!ahead) {
            QFutureInterface<double> declined;
            declined.reportStarted();
            declined.cancel();
            declined.reportFinished();
            return declined.future();
        }
        ++aheadRequests;
        return levels(points, true);
    }
    void pointsLeft(const QVector<QVector3D> &points) override { left.append(points); }
    QFuture<double> levels(const QVector<QVector3D> &points, bool isAhead)
    {
        const QVector3D at = source;
        if (answer == OnPool)
            return QtConcurrent::mapped(points, std::function<double(const QVector3D &)>(
                                                    [at](const QVector3D &p) { return levelAt(at, p); }));
        QFutureInterface<double> work;
        work.reportStarted();
        work.setProgressRange(0, points.size());
        if (answer == Held) {
            held.append(work);
            heldPoints.append(points);
            heldAhead.append(isAhead);
            return work.future();
        }
        QVector<double> values;
        values.reserve(points.size());
        for (const QVector3D &p : points)
            values.append(levelAt(at, p));
        work.reportResults(values);
        work.setProgressValue(points.size());
        work.reportFinished();
        return work.future();
    }
    // Ends held computation i with the analytic levels.
    void finishHeld(int i)
    {
        QVector<double> values;
        for (const QVector3D &p : heldPoints.at(i))
            values.append(levelAt(source, p));
        held[i].reportResults(values);
        held[i].reportFinished();
    }
    void finishAllHeld()
    {
        for (int i = 0; i < held.size(); ++i) {
            if (!held[i].isFinished())
                finishHeld(i);
        }
    }

    QFuture<Spectrum> spectrumAt(const QVector3D &, const QVector<double> &frequencies) override
    {
        ++spectrumRequests;
        lastFrequencyCount = frequencies.size();
        return spectrumFuture();
    }
    QFuture<Spectrum> bandSpectrumAt(const QVector3D &, Pxa::Din::BandType type) override
    {
        ++bandSpectrumRequests;
        lastBandType = type;
        return spectrumFuture();
    }
    QFuture<Spectrum> averageSpectrum(const WeightedPoints &, const QVector<double> &frequencies) override
    {
        ++spectrumRequests;
        lastFrequencyCount = frequencies.size();
        return spectrumFuture();
    }
    QFuture<Spectrum> averageBandSpectrum(const WeightedPoints &, Pxa::Din::BandType type) override
    {
        ++bandSpectrumRequests;
        lastBandType = type;
        return spectrumFuture();
    }

    void rebuild() { emit audioSystemChanged(); }

    Answer answer = AtOnce;
    bool enabled = false;
    QVector3D source{0.0f, 0.0f, 1.0f};
    int splRequests = 0;
    // The points the views said they left, in order.
    QVector<QVector<QVector3D>> left;
    bool ahead = false;
    int aheadRequests = 0;
    int switchWrites = 0;
    int bandWrites = 0;
    int bandPoints = 0;
    int bandFirst = 0;
    QVector<QVector3D> lastPoints;
    QVector<QFutureInterface<double>> held;
    QVector<QVector<QVector3D>> heldPoints;
    // Whether held computation i was asked ahead (a coarse raster).
    QVector<bool> heldAhead;
    // What spectra answer (at once).
    Spectrum spectrum{{1000.0, 90.0}};
    int spectrumRequests = 0;
    int bandSpectrumRequests = 0;
    int lastFrequencyCount = 0;
    Pxa::Din::BandType lastBandType = Pxa::Din::Broadband;

private:
    QFuture<Spectrum> spectrumFuture()
    {
        QFutureInterface<Spectrum> work;
        work.reportStarted();
        work.reportResult(spectrum);
        work.reportFinished();
        return work.future();
    }
};
