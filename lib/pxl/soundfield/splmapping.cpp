#include "pxl/soundfield/splmapping.h"

#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <vector>

#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/splmap.h"

namespace Pxl {

namespace {

struct SplMappingState
{
    QFutureInterface<double> iface;
    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system;
    QVector<Pxa::Point> points;
    std::atomic<int> remaining{0};
    std::atomic<int> done{0};

    void blockDone()
    {
        if (remaining.fetch_sub(1) == 1)
            iface.reportFinished();
    }
};

} // namespace

QFuture<double> mapSplValues(std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system,
                             QVector<Pxa::Point> points, int blockSize, QThreadPool *pool)
{
    auto state = std::make_shared<SplMappingState>();
    state->system = std::move(system);
    state->points = std::move(points);
    state->iface.reportStarted();
    QFuture<double> future = state->iface.future();
    const int count = state->points.size();
    if (count == 0 || !state->system) {
        state->iface.reportFinished();
        return future;
    }
    blockSize = std::max(1, blockSize);
    const int blocks = (count + blockSize - 1) / blockSize;
    state->remaining = blocks;
    state->iface.setProgressRange(0, blocks);
    if (!pool)
        pool = QThreadPool::globalInstance();
    for (int b = 0; b < blocks; ++b) {
        const int first = b * blockSize;
        const int last = std::min(count, first + blockSize);
        pool->start(QRunnable::create([state, first, last]() {
            if (!state->iface.isCanceled()) {
                const Pxa::Point *begin = state->points.constData();
                const std::vector<double> levels = Pxa::splMap(*state->system, begin + first, begin + last);
                state->iface.reportResults(QVector<double>(levels.begin(), levels.end()), first, last - first);
                state->iface.setProgressValue(++state->done);
            }
            state->blockDone();
        }));
    }
    return future;
}

} // namespace Pxl
