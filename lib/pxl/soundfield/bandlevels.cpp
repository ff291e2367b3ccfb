#include "pxl/soundfield/bandlevels.h"

#include <QFutureInterface>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <utility>

#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/splmap.h"

#include "pxl/acoustics/channeldspmodel.h"
#include "pxl/soundfield/curvebandforms.h"

namespace Pxl {

QVector<QPointF> bandLevelsAt(const Pxa::AudioSystem &audioSystem, const Pxa::Point &point,
                              Pxa::Din::BandType bandType)
{
    QVector<QPointF> levels;
    for (int band = 0;; ++band) {
        const QVector<double> frequencies = Pxa::Din::bandFrequencies(bandType, band);
        // Past the last band of the system: done (the first band always counts).
        if (frequencies.isEmpty() && band > 0)
            break;
        const std::vector<double> omegas = toAngular(std::vector<double>(frequencies.begin(), frequencies.end()));
        levels.append(
            QPointF(Pxa::Din::bandCentreFrequency(bandType, band), audioSystem.splAt(omegas, point)));
        if (frequencies.isEmpty() || frequencies.last() >= 20000.0)
            break;
    }
    return levels;
}

namespace {

// What the band tasks of one curve share.
struct BandCurveRun
{
    QFutureInterface<QVector<QPointF>> result;
    std::shared_ptr<CurveBandForms> forms;
    QVector<CurveBand> bands;
    std::vector<Pxa::Point> points;
    std::vector<double> weights;
    std::vector<double> levels;
    std::atomic<int> remaining{0};
    std::atomic<int> done{0};
};

void runCurveBand(const std::shared_ptr<BandCurveRun> &run, int n)
{
    if (!run->result.isCanceled()) {
        // Read through const access: the tasks share the list, and a non-const
        // index would detach it on several threads at once.
        const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form = run->forms->form(run->bands.at(n).band);
        const std::vector<double> levels = Pxa::splMap(*form, run->points);
        // Summed in point order, as the points' curves add up one by one.
        double sum = 0.0;
        for (std::size_t i = 0; i < levels.size(); ++i)
            sum = sum + run->weights[i] * levels[i];
        run->levels[std::size_t(n)] = sum;
    }
    run->result.setProgressValue(++run->done);
    if (--run->remaining > 0)
        return;
    if (!run->result.isCanceled()) {
        QVector<QPointF> curve;
        curve.reserve(run->bands.size());
        for (int b = 0; b < run->bands.size(); ++b)
            curve.append(QPointF(run->bands.at(b).centre, run->levels[std::size_t(b)]));
        run->result.reportResult(curve);
    }
    // The forms go with the last curve that holds them.
    run->forms.reset();
    run->result.reportFinished();
}

} // namespace

QFuture<QVector<QPointF>> averagedBandLevels(std::shared_ptr<CurveBandForms> forms, const QVector<CurveBand> &bands,
                                             const std::vector<Pxa::Point> &points, const std::vector<double> &weights)
{
    auto run = std::make_shared<BandCurveRun>();
    run->result.reportStarted();
    const QFuture<QVector<QPointF>> future = run->result.future();
    if (bands.isEmpty() || points.empty()) {
        run->result.reportResult(QVector<QPointF>());
        run->result.reportFinished();
        return future;
    }
    run->forms = std::move(forms);
    run->bands = bands;
    run->points = points;
    run->weights = weights;
    run->weights.resize(points.size(), 0.0);
    run->levels.assign(std::size_t(bands.size()), 0.0);
    run->remaining = bands.size();
    run->result.setProgressRange(0, bands.size());
    for (int n = 0; n < bands.size(); ++n)
        QThreadPool::globalInstance()->start([run, n]() { runCurveBand(run, n); }, kBandCurvePriority);
    return future;
}

} // namespace Pxl
