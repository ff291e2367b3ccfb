#pragma once

#include <QFuture>
#include <QVector>

#include <atomic>
#include <complex>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "pxa/acoustics/point.h"
#include "pxl/soundfield/splpartspool.h"

class QThreadPool;

namespace Pxa {
class PrecomputedBandAudioSystem;
}

namespace Pxl {

// The points of an SPL map in blocks of this many, one task per block.
constexpr int kSplMapBlockSize = 256;
// A block's work grows with the band's frequencies: in a band of more than
// this many, a block holds proportionally fewer points (at least
// kSplMapLeastBlockSize), so that a block asked ahead (a view's coarse
// raster) waits behind running blocks of another map for about as long as
// in a narrow band, and a map's blocks spread evenly over the threads.
constexpr int kSplMapBlockFrequencies = 16;
constexpr int kSplMapLeastBlockSize = 32;
// The pool priority of the blocks of a map wanted ahead of the others (a
// view's coarse raster): queued blocks of a higher priority run first.
constexpr int kSplMapAheadPriority = 1;

// Sound pressure levels (dB) of a band system at the points, computed on the
// pool in blocks of blockSize points. Result i belongs to point i whatever the
// number of threads or the split into blocks: every point is evaluated on its
// own, in a fixed order. Cancelling the future stops the remaining blocks.
// The blocks are queued on the pool at the priority.
QFuture<double> mapSplValues(std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system,
                             QVector<Pxa::Point> points, int blockSize = kSplMapBlockSize,
                             QThreadPool *pool = nullptr, int priority = 0);

// An allocator whose vectors leave the values they grow by unset (a
// std::vector<double> clears them): memory that its users write in full
// before they read it.
template <typename T>
struct SplUnsetAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = SplUnsetAllocator<U>;
    };
    SplUnsetAllocator() noexcept = default;
    template <typename U>
    SplUnsetAllocator(const SplUnsetAllocator<U> &) noexcept
    {
    }
    template <typename U>
    void construct(U *at) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        ::new (static_cast<void *>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U *at, Args &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }
};

// What an SPL map keeps of each speaker of its band system: the speaker's
// part of every point's level (Pxa::PrecomputedBandAudioSystem::speakerPart),
// so that a later map of the same points whose speakers partly evaluate as
// these evaluates only the others; and each group of speakers' sums of
// those parts (Pxa::PrecomputedBandAudioSystem::kSpeakerGroupSize), so that
// a later map adds a group whose speakers' parts it takes from here at
// once. Memory: per speaker and per group, per point 8 bytes and 16 per
// coherent frequency (bytesFor).
struct SplMapParts
{
    // The values are left unset when parts are made (the blocks of their
    // map write every one): a map of a new band needs tens of megabytes of
    // parts, and zeroing them where the map starts (the GUI thread) took
    // longer than the blocks that then overwrote them. The parts a map makes
    // share one piece of memory (storage), so that the pages are large ones
    // where the system offers them: first touching small pages cost more
    // than the map's own work on a virtual machine.
    struct Speaker
    {
        std::shared_ptr<double> storage;
        // The bytes of the storage (all parts it holds, whichever are kept).
        std::size_t storageBytes = 0;
        double *incoherent = nullptr;
        // coherentCount values per point, point after point; std::complex
        // would zero them on construction, so they are kept as pairs of
        // doubles (the layout std::complex guarantees).
        double *coherentValues = nullptr;
        std::complex<double> *coherent() { return reinterpret_cast<std::complex<double> *>(coherentValues); }
        const std::complex<double> *coherent() const
        {
            return reinterpret_cast<const std::complex<double> *>(coherentValues);
        }
    };

    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system;
    QVector<Pxa::Point> points;
    std::vector<std::shared_ptr<const Speaker>> speakers;
    // Per group of speakers: the sums of its speakers' parts (of the same
    // shape as a speaker's part), made with the speakers' parts above. With
    // coherentKept false they hold the incoherent sums alone.
    std::vector<std::shared_ptr<const Speaker>> groups;
    // Whether the parts hold the speakers' coherent values (else only their
    // incoherent parts: a map that takes them evaluates the coherent values
    // again, on PrecomputedBandAudioSystem::coherentBand()).
    bool coherentKept = true;
    // The levels of the points, left unset when the map starts (its blocks
    // write every one): clearing them where the map starts (the GUI thread)
    // first touched their new memory there.
    std::vector<double, SplUnsetAllocator<double>> levels;
    // The map's points in blocks of blockSize: a block's flag is set once
    // its parts and levels are written (a map of more points may then take
    // them instead of evaluating those points again).
    int blockSize = 1;
    std::vector<std::atomic<bool>> blocksDone;

    static std::size_t bytesFor(const Pxa::PrecomputedBandAudioSystem &system, int points, bool coherent = true);
    // The memory the parts keep in use: every storage they take parts (or
    // groups' sums) from, whole (a part made with others keeps their storage while it is
    // kept, even where a later map replaced those others).
    std::size_t storageBytes() const;
};

struct SplMapAheadLink;

// A map that keeps its parts: they (and the levels) are complete once the
// future has finished without being cancelled. reused counts the speakers
// whose parts came from the previous map.
struct SplMapRun
{
    QFuture<double> future;
    std::shared_ptr<const SplMapParts> parts;
    int reused = 0;
    // Where a map asked ahead of some of its points is handed to its blocks
    // (takeAheadParts).
    std::shared_ptr<SplMapAheadLink> aheadLink;
};

// Where a map's new parts go: memory for that many doubles, unset (in the
// thread that starts the map).
using SplPartsStorage = std::function<SplPartsPool::Piece(std::size_t count)>;

// As mapSplValues, keeping the speakers' parts, and taking those of the
// speakers that evaluate as one of the previous map's speakers (of the same
// points) from it instead of evaluating them; a group of speakers all taken
// from the previous map's same places takes that map's sums of the group
// (the previous map's parts must not change while this map runs: parts are
// written once, by their own map). The levels are the same
// numbers a map without kept parts gives. The new parts are written into
// one piece of memory from storageFor (new memory without it). Without
// keepCoherent the parts hold the speakers' incoherent parts only (a broad
// band's coherent values take many times their memory): a speaker taken
// from the previous map then has its coherent values evaluated again, on the
// band's coherent frequencies alone.
SplMapRun mapSplValuesKeepingParts(std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system,
                                   QVector<Pxa::Point> points, std::shared_ptr<const SplMapParts> previous,
                                   int blockSize = kSplMapBlockSize, QThreadPool *pool = nullptr,
                                   int priority = 0, const SplPartsStorage &storageFor = {},
                                   bool keepCoherent = true);

// A map of some of the running map's points on the same band system, asked
// ahead of it (a view's coarse raster: its points in the same order among
// the full raster's), gives the parts of its points as its blocks end: a
// block of the running map that starts after this takes those of its points
// whose block of the ahead map has ended, and evaluates the others (the same
// numbers: a point's part does not depend on the points evaluated with it).
// False (nothing handed) when the ahead map's points are not among the
// running map's in that order, its band system is another, either keeps no
// coherent values, or the running map has been handed one already.
bool takeAheadParts(const std::shared_ptr<SplMapAheadLink> &running, std::shared_ptr<const SplMapParts> ahead);

// Pairs the maps asked ahead with the maps they hand their parts to
// (takeAheadParts), whichever of the two starts first and whatever maps
// start in between: a map started with its parts is paired with the newest
// map of the other kind on the same band system that takes (or hands) its
// points. Maps on another band system than the newest one's, and full maps
// whose blocks have all run, are forgotten. GUI thread only.
class SplMapHandOver
{
public:
    // True when the map was paired with one started before.
    bool started(const SplMapRun &run, bool ahead);

private:
    struct Map
    {
        bool ahead = false;
        std::weak_ptr<SplMapAheadLink> link;
        std::weak_ptr<const SplMapParts> parts;
    };
    std::vector<Map> m_maps;
};

// The points of a block of a map on the band system (see kSplMapBlockFrequencies).
int splMapBlockSize(const Pxa::PrecomputedBandAudioSystem &system);

// True when the two lists hold the same points in the same order.
bool samePoints(const QVector<Pxa::Point> &a, const QVector<Pxa::Point> &b);

} // namespace Pxl
