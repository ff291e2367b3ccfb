#pragma once

#include <QFuture>
#include <QObject>
#include <QVector3D>
#include <QVector>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "pxa/acoustics/point.h"
#include "pxl/soundfield/splmapping.h"
#include "pxl/soundfield/splpartspool.h"

namespace Pxa {
class PrecomputedBandAudioSystem;
}

namespace Pxl {

// The SPL maps the simulation keeps, and all memory of maps: the one owner.
//
// What is kept. A map that ends complete is kept by its band (frequencies)
// and points: its levels, which serve only the model it was made of (its
// generation: modelReplaced() starts the next), and its speakers' parts
// (SplMapParts) when they fit, which serve any later model whose speakers
// evaluate alike (Pxa::PrecomputedBandAudioSystem::evaluatesAs). A map
// cancelled part way keeps nothing.
//
// What a map costs. A map of a band and points kept on the current model is
// answered at once (kept()). Any other map (map()) takes the parts of every
// speaker that evaluates as one of the kept map's of the same points and band
// and evaluates only the others; the levels are the same numbers as a map
// evaluated from scratch.
//
// Memory. At most `budget` bytes hold the kept maps (points, levels and the
// storage of their parts), the parts of maps still running and the memory of
// parts no longer kept that waits for the next map's parts. A map keeps its
// parts only while they take at most budget / kMapPartsShare; one asked
// ahead (a view's coarse raster, whose full map follows) at most budget /
// kAheadPartsShare, so that coarse rasters never push full maps' parts out;
// where the speakers' coherent values would take more, the parts hold the
// incoherent parts alone (a later map evaluates the coherent frequencies of
// every speaker again, the others of the changed speakers only).
// New parts take waiting memory first, then new memory while the budget
// holds it, then the memory of the parts of maps of other bands at least as
// wide (their levels stay). Over the budget, waiting memory goes first, then
// the parts of maps (their levels stay: a band mapped before is shown at
// once while the model is the same), and only then whole maps, the least
// recently used first. Parts go the widest band's first (the most
// frequencies), the least recently used of those: a narrow band's parts are
// small and the band is where a user works, so a visit to broadband or to
// third octaves keeps them, and a move made there and the change back
// evaluate only the moved speakers.
//
// Hand-over. A map asked ahead gives its parts to a map not asked ahead on
// the same band form whose points hold its points in the same order (a
// view's coarse raster and its full raster): the full map's blocks that start
// after a coarse block ended take its points' parts instead of evaluating
// them. Either may be asked first, with other maps asked in between.
//
// GUI thread only; the maps run on the global thread pool.
class KeptSplMaps : public QObject
{
    Q_OBJECT
public:
    // The shares of the budget that one map's parts may take.
    static constexpr std::size_t kMapPartsShare = 4;
    static constexpr std::size_t kAheadPartsShare = 64;

    explicit KeptSplMaps(std::size_t budget, QObject *parent = nullptr);
    ~KeptSplMaps() override;

    std::size_t budget() const { return m_budget; }

    // The points as a map holds them: shared with a kept map of the same
    // points where there is one (a view's 40,000 points take a megabyte of
    // new memory, whose first touch costs the GUI thread more than a copy).
    QVector<Pxa::Point> points(const QVector<QVector3D> &points) const;

    // The levels kept of the points and band on the current model, finished
    // at once; none when there are none.
    std::optional<QFuture<double>> kept(const std::vector<double> &band, const QVector<Pxa::Point> &points);
    // Starts the map of the points on the band form of the current model,
    // its blocks queued on the pool at the priority; ahead: a map asked ahead
    // of others (see Hand-over). Kept once complete.
    QFuture<double> map(const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> &band,
                        const QVector<Pxa::Point> &points, bool ahead, int priority);

    // A new model: the levels kept so far serve the earlier one.
    void modelReplaced();
    // A view no longer maps the points: the maps kept of them give their
    // parts up (their memory waits for the next map's parts); their levels
    // stay.
    void pointsLeft(const QVector<Pxa::Point> &points);

    // What a map started and the memory kept, as the debug log of category
    // "pxl.acoustics.maps" reports each map.
    struct Memory
    {
        // The kept maps' bytes, those waiting for new parts, and the new
        // memory taken for parts so far.
        std::size_t kept = 0;
        std::size_t waiting = 0;
        std::size_t allocated = 0;
    };
    Memory memory() const;

private:
    struct Map
    {
        std::vector<double> band;
        QVector<Pxa::Point> points;
        quint64 generation = 0;
        std::vector<double> levels;
        std::shared_ptr<const SplMapParts> parts;
        quint64 lastUse = 0;
        std::size_t bytes() const;
    };
    Map *find(const std::vector<double> &band, const QVector<Pxa::Point> &points);
    // The kept map whose parts go first (see Memory); with a band, only maps
    // of other bands at least as wide; none when no map qualifies.
    Map *firstToGiveUpParts(const std::vector<double> *forBand);
    void keep(Map map);
    std::size_t keptBytes() const;
    // The pool keeps what the kept maps and the running maps' parts leave
    // of the budget.
    void fitPool();
    // The parts of the map go and their memory to the pool.
    void releaseParts(Map &map);
    SplPartsPool::Piece storage(const std::vector<double> &band, std::size_t count);

    std::size_t m_budget;
    quint64 m_generation = 0;
    quint64 m_uses = 0;
    std::vector<Map> m_maps;
    // The bytes of the parts of maps started and not yet ended.
    std::size_t m_runningBytes = 0;
    SplMapHandOver m_handOver;
    SplPartsPool m_pool;
};

} // namespace Pxl
