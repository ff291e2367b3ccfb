#include "pxl/soundfield/keptsplmaps.h"

#include <QFutureInterface>
#include <QFutureWatcher>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/future/finishedresults.h"
#include "pxl/core/logcategories.h"
#include "pxl/soundfield/splpartspool.h"

namespace Pxl {

namespace {

// The levels, finished at once.
QFuture<double> keptSplMapsLevels(const std::vector<double> &levels)
{
    QFutureInterface<double> iface;
    iface.reportStarted();
    if (!levels.empty())
        iface.reportResults(QVector<double>(levels.begin(), levels.end()), 0, int(levels.size()));
    iface.reportFinished();
    return iface.future();
}

Pxa::Point keptSplMapsPoint(const QVector3D &v)
{
    return {double(v.x()), double(v.y()), double(v.z())};
}

// True when the points are the same as the held ones, in the same order.
bool keptSplMapsSamePoints(const QVector<Pxa::Point> &held, const QVector<QVector3D> &points)
{
    if (held.size() != points.size())
        return false;
    for (int i = 0; i < points.size(); ++i) {
        if (keptSplMapsPoint(points[i]) != held[i])
            return false;
    }
    return true;
}

} // namespace

KeptSplMaps::KeptSplMaps(std::size_t budget, QObject *parent) : QObject(parent), m_budget(budget), m_pool(budget)
{
}

KeptSplMaps::~KeptSplMaps() = default;

std::size_t KeptSplMaps::Map::bytes() const
{
    std::size_t total = sizeof(Map) + band.size() * sizeof(double) + std::size_t(points.size()) * sizeof(Pxa::Point)
                        + levels.size() * sizeof(double);
    if (parts)
        total += parts->storageBytes();
    return total;
}

QVector<Pxa::Point> KeptSplMaps::points(const QVector<QVector3D> &points) const
{
    for (const Map &map : m_maps) {
        if (keptSplMapsSamePoints(map.points, points))
            return map.points;
    }
    // Written in place: appending point by point cost the GUI thread about
    // a millisecond per view. New memory's pages are mapped in one call
    // first (mapPagesNow).
    QVector<Pxa::Point> held;
    held.reserve(points.size());
    mapPagesNow(held.data(), std::size_t(points.size()) * sizeof(Pxa::Point));
    held.resize(points.size());
    Pxa::Point *out = held.data();
    const QVector3D *in = points.constData();
    for (int i = 0; i < points.size(); ++i)
        out[i] = keptSplMapsPoint(in[i]);
    return held;
}

KeptSplMaps::Map *KeptSplMaps::find(const std::vector<double> &band, const QVector<Pxa::Point> &points)
{
    for (Map &map : m_maps) {
        if (map.band == band && samePoints(map.points, points))
            return &map;
    }
    return nullptr;
}

std::optional<QFuture<double>> KeptSplMaps::kept(const std::vector<double> &band, const QVector<Pxa::Point> &points)
{
    Map *map = find(band, points);
    if (!map || map->generation != m_generation)
        return std::nullopt;
    map->lastUse = ++m_uses;
    qCDebug(lcSplMaps).noquote() << QStringLiteral("SPL map of %1 points: kept").arg(points.size());
    return keptSplMapsLevels(map->levels);
}

QFuture<double> KeptSplMaps::map(const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> &band,
                                 const QVector<Pxa::Point> &points, bool ahead, int priority)
{
    const std::vector<double> &frequencies = band->bands().frequencies;
    Map *kept = find(frequencies, points);
    std::shared_ptr<const SplMapParts> previous = kept ? kept->parts : nullptr;
    if (kept)
        kept->lastUse = ++m_uses;
    const std::size_t speakers = band->system().speakers().size();
    const std::size_t allocatedBefore = m_pool.allocatedBytes();
    SplMapRun run;
    std::size_t runningBytes = 0;
    // The parts with the coherent values where they fit, else the
    // incoherent parts alone (a broad band's coherent values take many times
    // their memory), else none.
    const std::size_t limit = m_budget / (ahead ? kAheadPartsShare : kMapPartsShare);
    const bool keepCoherent = SplMapParts::bytesFor(*band, points.size()) <= limit;
    const bool someIncoherent = band->coherentCount() < frequencies.size();
    const int blockSize = splMapBlockSize(*band);
    if (keepCoherent || (someIncoherent && SplMapParts::bytesFor(*band, points.size(), false) <= limit)) {
        run = mapSplValuesKeepingParts(band, points, std::move(previous), blockSize, nullptr, priority,
                                       [this, &frequencies, &runningBytes](std::size_t count) {
                                           SplPartsPool::Piece piece = storage(frequencies, count);
                                           runningBytes += piece.bytes;
                                           return piece;
                                       },
                                       keepCoherent);
        m_runningBytes += runningBytes;
        m_handOver.started(run, ahead);
    } else {
        run.future = mapSplValues(band, points, blockSize, nullptr, priority);
    }
    qCDebug(lcSplMaps).noquote() << QStringLiteral("SPL map of %1 points: %2 of %3 speakers evaluated, %4 bytes of new memory%5")
                                        .arg(points.size())
                                        .arg(speakers - std::size_t(run.reused))
                                        .arg(speakers)
                                        .arg(m_pool.allocatedBytes() - allocatedBefore)
                                        .arg(ahead ? QStringLiteral(", asked ahead") : QString());
    // Kept once complete.
    auto *watcher = new QFutureWatcher<double>(this);
    const quint64 generation = m_generation;
    const std::shared_ptr<const SplMapParts> parts = run.parts;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation, frequencies, parts, points, runningBytes]() {
        const QFuture<double> future = watcher->future();
        watcher->deleteLater();
        m_runningBytes -= runningBytes;
        // A map finished after a newer model came still keeps its speakers'
        // parts (each is checked against the model before it is taken); its
        // levels serve only the model it was made of. A map whose consumer
        // cancelled it after it ended (its next change came before this
        // turn) is complete all the same; one stopped part way keeps nothing
        // (complete as Pxa::finishedResults tells it). The levels are copied
        // out of the future only when no parts hold them (a copy of 40,000
        // results costs the GUI thread milliseconds).
        const bool complete = future.isFinished() && future.resultCount() == points.size();
        if (!complete || (generation != m_generation && !parts))
            return;
        Map map;
        map.band = frequencies;
        map.points = points;
        map.generation = generation;
        if (parts) {
            map.levels.assign(parts->levels.begin(), parts->levels.end());
            map.parts = parts;
        } else {
            const std::optional<QVector<double>> levels = Pxa::finishedResults(future, points.size());
            map.levels.assign(levels->begin(), levels->end());
        }
        keep(std::move(map));
    });
    watcher->setFuture(run.future);
    return run.future;
}

void KeptSplMaps::keep(Map map)
{
    // A map of an older model that finishes late never replaces a newer one.
    for (const Map &old : m_maps) {
        if (old.band == map.band && samePoints(old.points, map.points) && old.generation > map.generation)
            return;
    }
    map.lastUse = ++m_uses;
    m_maps.erase(std::remove_if(m_maps.begin(), m_maps.end(),
                                [&map](const Map &old) {
                                    return old.band == map.band && samePoints(old.points, map.points);
                                }),
                 m_maps.end());
    m_maps.push_back(std::move(map));
    // Over the budget: the memory waiting for new parts goes first, then the
    // parts of maps (the widest bands' first, see firstToGiveUpParts), then
    // whole maps.
    fitPool();
    while (keptBytes() > m_budget) {
        if (Map *first = firstToGiveUpParts(nullptr)) {
            releaseParts(*first);
        } else if (m_maps.size() > 1) {
            m_maps.erase(std::min_element(m_maps.begin(), m_maps.end(),
                                          [](const Map &a, const Map &b) { return a.lastUse < b.lastUse; }));
            fitPool();
        } else {
            break;
        }
    }
}

std::size_t KeptSplMaps::keptBytes() const
{
    std::size_t total = 0;
    for (const Map &map : m_maps)
        total += map.bytes();
    return total;
}

void KeptSplMaps::fitPool()
{
    // The budget less what the kept maps and the parts of running maps take.
    const std::size_t used = keptBytes() + m_runningBytes;
    m_pool.setCapacity(used < m_budget ? m_budget - used : 0);
}

void KeptSplMaps::releaseParts(Map &map)
{
    const std::shared_ptr<const SplMapParts> released = std::move(map.parts);
    // The pool's room first, so that the pieces fit when they come back
    // (those no other map's parts use come back now, those of a map still
    // running when its blocks end).
    fitPool();
}

KeptSplMaps::Map *KeptSplMaps::firstToGiveUpParts(const std::vector<double> *forBand)
{
    // The widest band's first (the most frequencies: broadband before a
    // third octave before a twelfth), the least recently used of those.
    Map *first = nullptr;
    for (Map &map : m_maps) {
        if (!map.parts)
            continue;
        if (forBand && (map.band == *forBand || map.band.size() < forBand->size()))
            continue;
        if (!first || map.band.size() > first->band.size()
            || (map.band.size() == first->band.size() && map.lastUse < first->lastUse))
            first = &map;
    }
    return first;
}

void KeptSplMaps::pointsLeft(const QVector<Pxa::Point> &points)
{
    for (Map &map : m_maps) {
        if (map.parts && samePoints(map.points, points))
            releaseParts(map);
    }
}

SplPartsPool::Piece KeptSplMaps::storage(const std::vector<double> &band, std::size_t count)
{
    // Memory that parts no longer kept left; else new memory while the
    // budget holds it; else the parts of maps of other bands (the least
    // recently used first) give theirs until some comes back; else new
    // memory all the same (the maps kept then give their parts up, see
    // keep()). Only maps of bands at least as wide give theirs (see
    // firstToGiveUpParts): a broadband map never pushes a narrow band's parts
    // out. A map of another band keeps its levels (a change back to its band
    // shows it at once), and without its parts its next map on a newer model
    // evaluates every speaker.
    SplPartsPool::Piece piece = m_pool.take(count);
    const std::size_t bytes = SplPartsPool::pieceBytes(count);
    while (!piece.values && keptBytes() + m_runningBytes + m_pool.freeBytes() + bytes > m_budget) {
        Map *first = firstToGiveUpParts(&band);
        if (!first)
            break;
        releaseParts(*first);
        piece = m_pool.take(count);
    }
    return piece.values ? std::move(piece) : m_pool.allocate(count);
}

void KeptSplMaps::modelReplaced()
{
    ++m_generation;
}

KeptSplMaps::Memory KeptSplMaps::memory() const
{
    return {keptBytes(), m_pool.freeBytes(), m_pool.allocatedBytes()};
}

} // namespace Pxl
