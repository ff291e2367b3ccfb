#include "pxl/scenario/beamrelativespl.h"

#include <QFutureInterface>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/beamsteeringbandlevel.h"

namespace Pxl {

namespace {

// Points per task: a point takes a few microseconds, so single points would
// spend more time handing results over than computing them.
constexpr int kRelativeSplBlock = 64;

// One run: its blocks are separate tasks of the pool (none waits for
// another); the last one to end hands over all results or none.
struct RelativeSplRun
{
    QFutureInterface<double> iface;
    std::shared_ptr<const BeamsteeringBandLevel> level;
    double reference = 0.0;
    QVector<QVector3D> points;
    std::vector<double> out;
    std::atomic<int> remaining{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};

    void runBlock(int start)
    {
        if (!iface.isCanceled()) {
            try {
                const int end = std::min(start + kRelativeSplBlock, int(points.size()));
                for (int j = start; j < end && !iface.isCanceled(); ++j) {
                    // at(): the points are shared with the caller's vector,
                    // and a non-const access from several threads detaches.
                    const QVector3D &p = points.at(j);
                    out[size_t(j)] =
                        level->levelAt(Pxa::Point{double(p.x()), double(p.y()), double(p.z())}) - reference;
                }
            } catch (...) {
                failed = true;
            }
            iface.setProgressValue(done.fetch_add(1) + 1);
        }
        if (remaining.fetch_sub(1) == 1)
            finish();
    }

    void finish()
    {
        if (failed)
            iface.reportCanceled();
        else if (!iface.isCanceled())
            iface.reportResults(QVector<double>(out.begin(), out.end()), 0, int(out.size()));
        iface.reportFinished();
    }
};

} // namespace

QFuture<double> computeRelativeSpl(const BeamsteeringArray &array, const QVector<QVector3D> &points,
                                   const QVector<double> &frequencies)
{
    // One private copy serves the reference and every point: the band level
    // only reads it.
    std::shared_ptr<const BeamsteeringArray> copy = array.clone();
    auto run = std::make_shared<RelativeSplRun>();
    run->level = std::make_shared<const BeamsteeringBandLevel>(copy, frequencies);
    run->reference = run->level->levelAt(copy->acousticCentre(Pxa::Point{1.0, 0.0, 0.0}));
    run->points = points;
    run->out.assign(size_t(points.size()), 0.0);
    const int blocks = (points.size() + kRelativeSplBlock - 1) / kRelativeSplBlock;
    run->remaining = blocks;
    run->iface.reportStarted();
    run->iface.setProgressRange(0, blocks);
    const QFuture<double> future = run->iface.future();
    if (blocks == 0) {
        run->iface.reportFinished();
        return future;
    }
    for (int b = 0; b < blocks; ++b)
        QtConcurrent::run([run, b]() { run->runBlock(b * kRelativeSplBlock); });
    return future;
}

} // namespace Pxl
