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
    // The levels of a block's points (first, last); what it holds (the
    // map's parts, those taken from the map before) goes before the map is
    // reported finished.
    std::function<std::vector<double>(int, int)> block;
    std::atomic<int> remaining{0};
    std::atomic<int> done{0};

    void blockDone()
    {
        if (remaining.fetch_sub(1) != 1)
            return;
        // Every other block has ended its call. Those watching the map act
        // on its end (a view gives its old points' parts up, and the next
        // map asks for memory): the parts this map's blocks held must have
        // come back by then, not whenever the pool's threads get to
        // destroying their tasks.
        block = nullptr;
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
    state->block = std::move(block);
    for (int b = 0; b < blocks; ++b) {
        const int first = b * blockSize;
        const int last = std::min(count, first + blockSize);
        pool->start(QRunnable::create([state, first, last]() {
            if (!state->iface.isCanceled()) {
                const std::vector<double> levels = state->block(first, last);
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
    const std::size_t speakers = system.system().speakers().size();
    return (speakers + Pxa::PrecomputedBandAudioSystem::speakerGroups(speakers)) * std::size_t(points)
           * (sizeof(double) + (coherent ? system.coherentCount() * sizeof(std::complex<double>) : 0));
}

std::size_t SplMapParts::storageBytes() const
{
    std::vector<const double *> seen;
    std::size_t total = 0;
    for (const auto *list : {&speakers, &groups}) {
        for (const std::shared_ptr<const Speaker> &part : *list) {
            if (!part || std::find(seen.begin(), seen.end(), part->storage.get()) != seen.end())
                continue;
            seen.push_back(part->storage.get());
            total += part->storageBytes;
        }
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

namespace {

using KeptSpeakerParts = std::vector<std::shared_ptr<const SplMapParts::Speaker>>;

// Per speaker of the band system: the part of the previous map (of the same
// points) that it evaluates as, or none where the new map must evaluate it.
// Without coherent values a part serves only a speaker whose coherent values
// alone evaluate as among all the band's, in a band of incoherent
// frequencies too (PrecomputedBandAudioSystem::coherentBand).
KeptSpeakerParts partsOfPreviousMap(const Pxa::PrecomputedBandAudioSystem *system, const SplMapParts *previous,
                                    bool keepCoherent)
{
    const std::size_t speakers = system ? system->system().speakers().size() : 0;
    KeptSpeakerParts kept(speakers);
    if (!system || !previous)
        return kept;
    const bool coherentApart = system->coherentCount() < system->bands().frequencies.size();
    for (std::size_t s = 0; s < speakers; ++s) {
        if (!keepCoherent && !(coherentApart && system->coherentApart(s)))
            continue;
        const std::size_t others = previous->speakers.size();
        // The speaker of the same place in the list first.
        for (std::size_t k = 0; k < others && !kept[s]; ++k) {
            const std::size_t t = (s + k) % others;
            if (previous->speakers[t] && system->evaluatesAs(s, *previous->system, t))
                kept[s] = previous->speakers[t];
        }
    }
    return kept;
}

// Per group of speakers: the previous map's sums of the group where the
// group holds the same places there and every speaker of it takes its part
// from the same place of the previous map (the group then sums the same
// parts), else none.
KeptSpeakerParts groupsOfPreviousMap(const KeptSpeakerParts &kept, const SplMapParts *previous)
{
    using Form = Pxa::PrecomputedBandAudioSystem;
    const std::size_t speakers = kept.size();
    KeptSpeakerParts groups(Form::speakerGroups(speakers));
    if (!previous)
        return groups;
    const std::size_t before = previous->speakers.size();
    for (std::size_t g = 0; g < groups.size() && g < previous->groups.size(); ++g) {
        const std::size_t last = Form::firstSpeakerOfGroup(g + 1, speakers);
        bool same = last == Form::firstSpeakerOfGroup(g + 1, before) && previous->groups[g];
        for (std::size_t s = Form::firstSpeakerOfGroup(g, speakers); same && s < last; ++s)
            same = kept[s] && kept[s] == previous->speakers[s];
        if (same)
            groups[g] = previous->groups[g];
    }
    return groups;
}

// The new parts (or groups' sums) a map's blocks fill, per speaker (or
// group): null for a kept one.
struct SplNewParts
{
    std::vector<SplMapParts::Speaker *> speakers;
    std::vector<SplMapParts::Speaker *> groups;
};

// Gives every speaker without a kept part a new one and every group without
// kept sums new ones, all in one piece of unset memory from storageFor, and
// hands them to the map in speaker (and group) order. Returns the new parts
// and sums the blocks fill.
SplNewParts addNewParts(KeptSpeakerParts kept, KeptSpeakerParts keptGroups, std::size_t points,
                        std::size_t keptCoherent, const SplPartsStorage &storageFor, SplMapParts &parts)
{
    const std::size_t fresh = std::size_t(std::count(kept.begin(), kept.end(), nullptr))
                              + std::size_t(std::count(keptGroups.begin(), keptGroups.end(), nullptr));
    const std::size_t perSpeaker = points * (1 + 2 * keptCoherent);
    SplPartsPool::Piece piece;
    if (fresh > 0)
        piece = storageFor ? storageFor(fresh * perSpeaker) : SplPartsPool(0).allocate(fresh * perSpeaker);
    double *next = piece.values.get();
    const auto add = [&](KeptSpeakerParts &list, std::vector<std::shared_ptr<const SplMapParts::Speaker>> &into) {
        std::vector<SplMapParts::Speaker *> filled(list.size(), nullptr);
        for (std::size_t s = 0; s < list.size(); ++s) {
            if (!list[s]) {
                auto part = std::make_shared<SplMapParts::Speaker>();
                part->storage = piece.values;
                part->storageBytes = piece.bytes;
                part->incoherent = next;
                part->coherentValues = keptCoherent > 0 ? next + points : nullptr;
                next += perSpeaker;
                filled[s] = part.get();
                list[s] = std::move(part);
            }
            into.push_back(std::move(list[s]));
        }
        return filled;
    };
    SplNewParts filled;
    filled.speakers = add(kept, parts.speakers);
    filled.groups = add(keptGroups, parts.groups);
    return filled;
}

// Memory a thread reuses from block to block.
struct SplPartsBlockScratch
{
    // The block's points whose parts the ahead map has written (offset in
    // the block, index there) and those to evaluate.
    std::vector<std::pair<std::size_t, std::size_t>> taken;
    std::vector<std::size_t> own;
    // The points to evaluate and their new parts, where some are taken.
    std::vector<Pxa::Point> ownPoints;
    std::vector<double> ownIncoherent;
    std::vector<std::complex<double>> ownCoherent;
    // A speaker's values for the whole block where the parts keep none.
    std::vector<double> blockIncoherent;
    std::vector<std::complex<double>> blockCoherent;
    // The sums of all speakers, and a group's where the parts keep none.
    std::vector<double> incoherent, groupIncoherent;
    std::vector<std::complex<double>> sums, groupCoherent;
};

// One block of a map that keeps its parts: the new parts of its points
// written, then the levels of the points from every group's sums.
class SplPartsBlock
{
public:
    SplPartsBlock(const SplMappingState &state, SplMapParts &out, const SplNewParts &filled,
                  std::size_t keptCoherent, const SplMapAheadLink &link, int first, int last)
        : m_band(*state.system)
        // Read only: the points are shared with the parts (a non-const access would copy them).
        , m_points(state.points.constData())
        , m_out(out)
        , m_filled(filled.speakers)
        , m_filledGroups(filled.groups)
        , m_coherent(m_band.coherentCount())
        , m_keptCoherent(keptCoherent)
        , m_begin(std::size_t(first))
        , m_count(std::size_t(last - first))
        , m_given(std::atomic_load(&link.ahead))
        , m_ahead(m_given ? m_given->parts.get() : nullptr)
    {
    }

    std::vector<double> levels()
    {
        thread_local SplPartsBlockScratch scratch;
        m_scratch = &scratch;
        SplPartsBlockScratch &x = scratch;
        splitByAheadMap();
        const std::size_t n = m_count * m_coherent;
        x.blockIncoherent.resize(m_count);
        x.blockCoherent.resize(n);
        x.groupIncoherent.resize(m_count);
        x.groupCoherent.resize(n);
        x.incoherent.assign(m_count, 0.0);
        x.sums.assign(n, std::complex<double>(0.0, 0.0));
        // Group after group, as Pxa::splMap sums the parts (the same
        // numbers): a group whose sums are kept adds them; any other writes
        // the new parts of its speakers (the coherent values into the part,
        // or beside it where the parts keep none) speaker after speaker, adds
        // them into the group's new sums, and adds those. Each part is read
        // in one contiguous run.
        using Form = Pxa::PrecomputedBandAudioSystem;
        const std::size_t speakers = m_out.speakers.size();
        for (std::size_t g = 0; g < m_out.groups.size(); ++g) {
            SplMapParts::Speaker *fresh = m_filledGroups[g];
            const SplMapParts::Speaker &group = *m_out.groups[g];
            const double *groupIncoherent = group.incoherent + m_begin;
            const std::complex<double> *groupCoherent =
                m_keptCoherent > 0 ? group.coherent() + m_begin * m_coherent : x.groupCoherent.data();
            // Kept sums without coherent values: those summed from the
            // speakers' coherent values evaluated again.
            const bool sumSpeakers = fresh || (m_keptCoherent == 0 && m_coherent > 0);
            if (sumSpeakers) {
                double *into = fresh ? fresh->incoherent + m_begin : x.groupIncoherent.data();
                std::complex<double> *coherentInto =
                    fresh && m_keptCoherent > 0 ? fresh->coherent() + m_begin * m_coherent : x.groupCoherent.data();
                std::fill(into, into + m_count, 0.0);
                std::fill(coherentInto, coherentInto + n, std::complex<double>(0.0, 0.0));
                for (std::size_t s = Form::firstSpeakerOfGroup(g, speakers); s < Form::firstSpeakerOfGroup(g + 1, speakers);
                     ++s) {
                    const std::complex<double> *pressures = speakerPressures(s);
                    Form::addParts(m_count, m_coherent, m_out.speakers[s]->incoherent + m_begin, pressures, into,
                                   coherentInto);
                }
            }
            Form::addParts(m_count, m_coherent, groupIncoherent, groupCoherent, x.incoherent.data(), x.sums.data());
        }
        std::vector<double> levels(m_count);
        for (std::size_t i = 0; i < m_count; ++i) {
            const double level = m_band.levelOfParts(x.incoherent[i], x.sums.data() + i * m_coherent);
            levels[i] = level;
            m_out.levels[m_begin + i] = level;
        }
        m_out.blocksDone[m_begin / std::size_t(m_out.blockSize)].store(true, std::memory_order_release);
        return levels;
    }

private:
    // Which of the block's points take their parts from the map asked ahead
    // (those of its blocks that have ended) and which are evaluated here.
    void splitByAheadMap()
    {
        SplPartsBlockScratch &x = *m_scratch;
        x.taken.clear();
        x.own.clear();
        for (std::size_t i = 0; m_ahead && i < m_count; ++i) {
            const int j = m_given->index[m_begin + i];
            if (j >= 0 && m_ahead->blocksDone[std::size_t(j / m_ahead->blockSize)].load(std::memory_order_acquire))
                x.taken.emplace_back(i, std::size_t(j));
            else
                x.own.push_back(i);
        }
        if (x.taken.empty())
            return;
        x.ownPoints.clear();
        for (const std::size_t i : x.own)
            x.ownPoints.push_back(m_points[m_begin + i]);
        x.ownIncoherent.resize(x.own.size());
        x.ownCoherent.resize(x.own.size() * m_coherent);
    }

    // The coherent values of speaker s at the block's points: its new part
    // written first, or its kept part's, or those evaluated again on the
    // band's coherent frequencies where kept parts hold none.
    const std::complex<double> *speakerPressures(std::size_t s)
    {
        SplPartsBlockScratch &x = *m_scratch;
        if (SplMapParts::Speaker *f = m_filled[s]) {
            std::complex<double> *into = m_keptCoherent > 0 ? f->coherent() + m_begin * m_coherent
                                                            : x.blockCoherent.data();
            if (x.taken.empty())
                m_band.speakerParts(m_points + m_begin, m_count, s, f->incoherent + m_begin, into);
            else
                writeTakenAndOwnParts(s, *f, into);
            return into;
        }
        if (m_keptCoherent > 0)
            return m_out.speakers[s]->coherent() + m_begin * m_coherent;
        if (m_coherent > 0) {
            // A kept part without coherent values: those evaluated alone.
            m_band.coherentBand()->speakerParts(m_points + m_begin, m_count, s, x.blockIncoherent.data(),
                                                x.blockCoherent.data());
            return x.blockCoherent.data();
        }
        return nullptr;
    }

    // Speaker s's new part where the map asked ahead has written some of the
    // points' (only with coherent values kept: a map asked ahead hands none
    // otherwise): the others evaluated, those copied.
    void writeTakenAndOwnParts(std::size_t s, SplMapParts::Speaker &part, std::complex<double> *into)
    {
        SplPartsBlockScratch &x = *m_scratch;
        if (!x.own.empty())
            m_band.speakerParts(x.ownPoints.data(), x.own.size(), s, x.ownIncoherent.data(), x.ownCoherent.data());
        for (std::size_t k = 0; k < x.own.size(); ++k) {
            part.incoherent[m_begin + x.own[k]] = x.ownIncoherent[k];
            std::copy_n(x.ownCoherent.data() + k * m_coherent, m_coherent, into + x.own[k] * m_coherent);
        }
        const SplMapParts::Speaker &aheadPart = *m_ahead->speakers[s];
        for (const auto &[i, j] : x.taken) {
            part.incoherent[m_begin + i] = aheadPart.incoherent[j];
            std::copy_n(aheadPart.coherent() + j * m_coherent, m_coherent, into + i * m_coherent);
        }
    }

    const Pxa::PrecomputedBandAudioSystem &m_band;
    const Pxa::Point *m_points;
    SplMapParts &m_out;
    const std::vector<SplMapParts::Speaker *> &m_filled;
    const std::vector<SplMapParts::Speaker *> &m_filledGroups;
    const std::size_t m_coherent;
    const std::size_t m_keptCoherent;
    const std::size_t m_begin;
    const std::size_t m_count;
    const std::shared_ptr<const SplMapAheadLink::Ahead> m_given;
    const SplMapParts *m_ahead;
    SplPartsBlockScratch *m_scratch = nullptr;
};

} // namespace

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
    // The coherent values the parts hold per point: all or none.
    const std::size_t keptCoherent = keepCoherent && system ? system->coherentCount() : 0;
    parts->coherentKept = keepCoherent;
    if (previous && (!previous->system || !samePoints(previous->points, points) || previous->coherentKept != keepCoherent))
        previous.reset();
    KeptSpeakerParts kept = partsOfPreviousMap(system.get(), previous.get(), keepCoherent);
    KeptSpeakerParts keptGroups = groupsOfPreviousMap(kept, previous.get());
    SplMapRun run;
    run.reused = int(kept.size()) - int(std::count(kept.begin(), kept.end(), nullptr));
    auto filled = std::make_shared<const SplNewParts>(addNewParts(
        std::move(kept), std::move(keptGroups), std::size_t(points.size()), keptCoherent, storageFor, *parts));
    auto state = std::make_shared<SplMappingState>();
    state->system = std::move(system);
    state->points = std::move(points);
    const SplMappingState *st = state.get();
    // The blocks keep the parts alive while they run.
    auto link = std::make_shared<SplMapAheadLink>();
    link->parts = parts;
    run.future = startSplBlocks(state, blockSize, pool, priority,
                                [st, parts, filled, keptCoherent, link](int first, int last) {
        return SplPartsBlock(*st, *parts, *filled, keptCoherent, *link, first, last).levels();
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
