#include "pxl/soundfield/splmapping.h"

#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/splmap.h"
#include "pxl/soundfield/splpartspool.h"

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

// Starts one task per block of the state's points, at the pool priority;
// block(first, last) returns the levels of those points.
QFuture<double> startSplBlocks(const std::shared_ptr<SplMappingState> &state, int blockSize, QThreadPool *pool,
                               int priority, std::function<std::vector<double>(int, int)> block)
{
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
    auto shared = std::make_shared<std::function<std::vector<double>(int, int)>>(std::move(block));
    for (int b = 0; b < blocks; ++b) {
        const int first = b * blockSize;
        const int last = std::min(count, first + blockSize);
        pool->start(QRunnable::create([state, shared, first, last]() {
            if (!state->iface.isCanceled()) {
                const std::vector<double> levels = (*shared)(first, last);
                state->iface.reportResults(QVector<double>(levels.begin(), levels.end()), first, last - first);
                state->iface.setProgressValue(++state->done);
            }
            state->blockDone();
        }),
                    priority);
    }
    return future;
}

} // namespace

// A running map's hand-over point for the parts of a map asked ahead of it.
struct SplMapAheadLink
{
    struct Ahead
    {
        std::shared_ptr<const SplMapParts> parts;
        // Per point of the running map: its index among the ahead map's, or -1.
        std::vector<int> index;
    };
    // The running map's parts (not kept alive by the link).
    std::weak_ptr<const SplMapParts> parts;
    // Set once, read by the blocks as they start (std::atomic_load).
    std::shared_ptr<const Ahead> ahead;
};

QFuture<double> mapSplValues(std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system,
                             QVector<Pxa::Point> points, int blockSize, QThreadPool *pool, int priority)
{
    auto state = std::make_shared<SplMappingState>();
    state->system = std::move(system);
    state->points = std::move(points);
    SplMappingState *s = state.get();
    return startSplBlocks(state, blockSize, pool, priority, [s](int first, int last) {
        const Pxa::Point *begin = s->points.constData();
        return Pxa::splMap(*s->system, begin + first, begin + last);
    });
}

std::size_t SplMapParts::bytesFor(const Pxa::PrecomputedBandAudioSystem &system, int points, bool coherent)
{
    return system.system().speakers().size() * std::size_t(points)
           * (sizeof(double) + (coherent ? system.coherentCount() * sizeof(std::complex<double>) : 0));
}

std::size_t SplMapParts::storageBytes() const
{
    std::vector<const double *> seen;
    std::size_t total = 0;
    for (const std::shared_ptr<const Speaker> &speaker : speakers) {
        if (!speaker || std::find(seen.begin(), seen.end(), speaker->storage.get()) != seen.end())
            continue;
        seen.push_back(speaker->storage.get());
        total += speaker->storageBytes;
    }
    return total;
}

int splMapBlockSize(const Pxa::PrecomputedBandAudioSystem &system)
{
    const std::size_t frequencies = std::max<std::size_t>(1, system.bands().frequencies.size());
    const std::size_t size = std::size_t(kSplMapBlockSize) * kSplMapBlockFrequencies / frequencies;
    return int(std::clamp<std::size_t>(size, kSplMapLeastBlockSize, kSplMapBlockSize));
}

bool samePoints(const QVector<Pxa::Point> &a, const QVector<Pxa::Point> &b)
{
    // Shared lists (a kept map's points handed on) compare at once.
    return a == b;
}

SplMapRun mapSplValuesKeepingParts(std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system,
                                   QVector<Pxa::Point> points, std::shared_ptr<const SplMapParts> previous,
                                   int blockSize, QThreadPool *pool, int priority, const SplPartsStorage &storageFor,
                                   bool keepCoherent)
{
    auto parts = std::make_shared<SplMapParts>();
    parts->system = system;
    parts->points = points;
    // Unset: the blocks write them (their new memory is first touched there,
    // not in the thread that starts the map).
    parts->levels.resize(std::size_t(points.size()));
    blockSize = std::max(1, blockSize);
    parts->blockSize = blockSize;
    parts->blocksDone = std::vector<std::atomic<bool>>((std::size_t(points.size()) + blockSize - 1) / blockSize);
    const std::size_t speakers = system ? system->system().speakers().size() : 0;
    const std::size_t coherent = system ? system->coherentCount() : 0;
    // The coherent values the parts hold per point: all or none.
    const std::size_t keptCoherent = keepCoherent ? coherent : 0;
    parts->coherentKept = keepCoherent;
    const std::size_t n = std::size_t(points.size());
    if (previous && (!previous->system || !samePoints(previous->points, points) || previous->coherentKept != keepCoherent))
        previous.reset();
    // Per speaker: the part kept by the previous map, or a new one to fill.
    // Without coherent values a part serves only a speaker whose coherent
    // values alone evaluate as among all the band's, in a band of incoherent
    // frequencies too (PrecomputedBandAudioSystem::coherentBand).
    const bool coherentApart = system && coherent < system->bands().frequencies.size();
    std::vector<const SplMapParts::Speaker *> sources(speakers, nullptr);
    std::vector<SplMapParts::Speaker *> filled(speakers, nullptr);
    SplMapRun run;
    std::vector<std::shared_ptr<const SplMapParts::Speaker>> kept(speakers);
    std::size_t fresh = 0;
    for (std::size_t s = 0; s < speakers; ++s) {
        if (previous && (keepCoherent || (coherentApart && system->coherentApart(s)))) {
            const std::size_t others = previous->speakers.size();
            // The speaker of the same place in the list first.
            for (std::size_t k = 0; k < others && !kept[s]; ++k) {
                const std::size_t t = (s + k) % others;
                if (previous->speakers[t] && system->evaluatesAs(s, *previous->system, t))
                    kept[s] = previous->speakers[t];
            }
        }
        fresh += kept[s] ? 0 : 1;
    }
    // The new parts in one piece of memory, unset.
    const std::size_t perSpeaker = n * (1 + 2 * keptCoherent);
    SplPartsPool::Piece piece;
    if (fresh > 0)
        piece = storageFor ? storageFor(fresh * perSpeaker) : SplPartsPool(0).allocate(fresh * perSpeaker);
    const std::shared_ptr<double> &storage = piece.values;
    const std::size_t storageBytes = piece.bytes;
    double *next = storage.get();
    for (std::size_t s = 0; s < speakers; ++s) {
        if (kept[s]) {
            ++run.reused;
        } else {
            auto part = std::make_shared<SplMapParts::Speaker>();
            part->storage = storage;
            part->storageBytes = storageBytes;
            part->incoherent = next;
            part->coherentValues = keptCoherent > 0 ? next + n : nullptr;
            next += perSpeaker;
            filled[s] = part.get();
            kept[s] = std::move(part);
        }
        sources[s] = kept[s].get();
        parts->speakers.push_back(std::move(kept[s]));
    }
    auto state = std::make_shared<SplMappingState>();
    state->system = std::move(system);
    state->points = std::move(points);
    SplMappingState *st = state.get();
    SplMapParts *out = parts.get();
    // The state keeps the parts alive while blocks run.
    auto link = std::make_shared<SplMapAheadLink>();
    link->parts = parts;
    run.future = startSplBlocks(state, blockSize, pool, priority,
                                [st, out, sources, filled, coherent, keptCoherent, parts, link](int first, int last) {
        const Pxa::PrecomputedBandAudioSystem &band = *st->system;
        // Read only: the points are shared with the parts (a non-const access would copy them).
        const Pxa::Point *points = st->points.constData();
        const std::size_t begin = std::size_t(first), count = std::size_t(last - first);
        // The points whose parts the ahead map has written (offset in the
        // block, index there) and those to evaluate.
        const std::shared_ptr<const SplMapAheadLink::Ahead> given = std::atomic_load(&link->ahead);
        const SplMapParts *ahead = given ? given->parts.get() : nullptr;
        thread_local std::vector<std::pair<std::size_t, std::size_t>> taken;
        thread_local std::vector<std::size_t> own;
        taken.clear();
        own.clear();
        for (std::size_t i = 0; ahead && i < count; ++i) {
            const int j = given->index[begin + i];
            if (j >= 0 && ahead->blocksDone[std::size_t(j / ahead->blockSize)].load(std::memory_order_acquire))
                taken.emplace_back(i, std::size_t(j));
            else
                own.push_back(i);
        }
        thread_local std::vector<Pxa::Point> ownPoints;
        thread_local std::vector<double> ownIncoherent;
        thread_local std::vector<double> blockIncoherent;
        thread_local std::vector<std::complex<double>> ownCoherent, blockCoherent;
        if (!taken.empty()) {
            ownPoints.clear();
            for (const std::size_t i : own)
                ownPoints.push_back(points[begin + i]);
            ownIncoherent.resize(own.size());
            ownCoherent.resize(own.size() * coherent);
        }
        blockIncoherent.resize(count);
        blockCoherent.resize(count * coherent);
        const Pxa::PrecomputedBandAudioSystem *coherentBand = keptCoherent < coherent ? band.coherentBand() : nullptr;
        // Speaker after speaker: the new parts of the block's points written
        // (the coherent values into the part, or beside it where the parts
        // keep none), then every point's terms added in speaker order, as
        // PrecomputedBandAudioSystem::splAt adds them (the same numbers), so
        // that each speaker's parts are read in one contiguous run.
        std::vector<double> incoherent(count, 0.0);
        std::vector<std::complex<double>> sums(count * coherent, std::complex<double>(0.0, 0.0));
        for (std::size_t s = 0; s < sources.size(); ++s) {
            const std::complex<double> *pressures = nullptr;
            if (SplMapParts::Speaker *f = filled[s]) {
                std::complex<double> *into = keptCoherent > 0 ? f->coherent() + begin * coherent : blockCoherent.data();
                if (taken.empty()) {
                    band.speakerParts(points + begin, count, s, f->incoherent + begin, into);
                } else {
                    // Only with coherent values kept (a map asked ahead hands
                    // none otherwise).
                    if (!own.empty())
                        band.speakerParts(ownPoints.data(), own.size(), s, ownIncoherent.data(), ownCoherent.data());
                    for (std::size_t k = 0; k < own.size(); ++k) {
                        f->incoherent[begin + own[k]] = ownIncoherent[k];
                        std::copy_n(ownCoherent.data() + k * coherent, coherent, into + own[k] * coherent);
                    }
                    const SplMapParts::Speaker &aheadPart = *ahead->speakers[s];
                    for (const auto &[i, j] : taken) {
                        f->incoherent[begin + i] = aheadPart.incoherent[j];
                        std::copy_n(aheadPart.coherent() + j * coherent, coherent, into + i * coherent);
                    }
                }
                pressures = into;
            } else if (keptCoherent > 0) {
                pressures = sources[s]->coherent() + begin * coherent;
            } else if (coherent > 0) {
                // A kept part without coherent values: those evaluated alone.
                coherentBand->speakerParts(points + begin, count, s, blockIncoherent.data(), blockCoherent.data());
                pressures = blockCoherent.data();
            }
            const double *part = sources[s]->incoherent + begin;
            for (std::size_t i = 0; i < count; ++i)
                incoherent[i] += part[i];
            for (std::size_t k = 0; k < count * coherent; ++k)
                sums[k] += pressures[k];
        }
        std::vector<double> levels(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double level = band.levelOfParts(incoherent[i], sums.data() + i * coherent);
            levels[i] = level;
            out->levels[begin + i] = level;
        }
        out->blocksDone[begin / std::size_t(out->blockSize)].store(true, std::memory_order_release);
        return levels;
    });
    run.parts = std::move(parts);
    run.aheadLink = std::move(link);
    return run;
}

bool takeAheadParts(const std::shared_ptr<SplMapAheadLink> &running, std::shared_ptr<const SplMapParts> ahead)
{
    const std::shared_ptr<const SplMapParts> parts = running ? running->parts.lock() : nullptr;
    if (!parts || !ahead || !parts->system || ahead->system != parts->system || !parts->coherentKept
        || !ahead->coherentKept || ahead->speakers.size() != parts->speakers.size() || ahead->points.isEmpty()
        || ahead->points.size() > parts->points.size() || std::atomic_load(&running->ahead))
        return false;
    // Whether the ahead map's points are among the running map's in their
    // order (given up as soon as the points left cannot hold those still
    // unmatched), then per point of the running map its index among the
    // ahead map's, or -1; no memory is taken for a map that does not match.
    const Pxa::Point *all = parts->points.constData();
    const Pxa::Point *some = ahead->points.constData();
    const std::size_t n = std::size_t(parts->points.size()), m = std::size_t(ahead->points.size());
    std::size_t j = 0;
    for (std::size_t i = 0; i < n && j < m && n - i >= m - j; ++i) {
        if (all[i] == some[j])
            ++j;
    }
    if (j != m)
        return false;
    auto given = std::make_shared<SplMapAheadLink::Ahead>();
    given->index.reserve(n);
    mapPagesNow(given->index.data(), n * sizeof(int));
    given->index.assign(n, -1);
    j = 0;
    for (std::size_t i = 0; i < n && j < m; ++i) {
        if (all[i] == some[j])
            given->index[i] = int(j++);
    }
    given->parts = std::move(ahead);
    std::atomic_store(&running->ahead, std::shared_ptr<const SplMapAheadLink::Ahead>(std::move(given)));
    return true;
}

bool SplMapHandOver::started(const SplMapRun &run, bool ahead)
{
    const std::shared_ptr<const SplMapParts> parts = run.parts;
    if (!parts || !run.aheadLink)
        return false;
    m_maps.erase(std::remove_if(m_maps.begin(), m_maps.end(),
                                [&parts](const Map &map) {
                                    const std::shared_ptr<const SplMapParts> other = map.parts.lock();
                                    return !other || other->system != parts->system
                                           || (!map.ahead && map.link.expired());
                                }),
                 m_maps.end());
    bool paired = false;
    // The newest first: a view asks for its coarse raster next to its full map.
    for (auto it = m_maps.rbegin(); it != m_maps.rend() && !paired; ++it) {
        if (it->ahead == ahead)
            continue;
        paired = ahead ? takeAheadParts(it->link.lock(), parts) : takeAheadParts(run.aheadLink, it->parts.lock());
    }
    m_maps.push_back({ahead, run.aheadLink, parts});
    return paired;
}

} // namespace Pxl
