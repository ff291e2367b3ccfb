#pragma once

#include <cstddef>
#include <memory>

namespace Pxl {

// Memory for the speakers' parts of SPL maps (SplMapParts), used again: a
// piece that no part uses any more comes back here (from whichever thread
// drops its last part) while the free pieces fit in the capacity, and the
// next map that needs a piece of about its size writes into it instead of
// into new memory. On a virtual machine the first touch of new memory cost
// more than the map's own work written into it (a quarter of a new band's
// CPU time: the pages cleared and mapped one by one).
//
// The values of a piece are left unset: what a piece held before is never
// read, its map writes every value first. Pieces from 2 MiB on are whole
// large pages where the system offers them, mapped in one call by a task
// that allocate() queues on the global thread pool ahead of the maps' blocks
// (not by the first writes of the maps' threads, nor in the thread that
// asks for the piece, the GUI thread). Thread-safe; the pieces it
// handed out outlive it (they are then freed when their last user goes).
class SplPartsPool
{
public:
    // Memory for `count` doubles and its size in bytes (the whole piece).
    struct Piece
    {
        std::shared_ptr<double> values;
        std::size_t bytes = 0;
    };

    explicit SplPartsPool(std::size_t capacity);
    ~SplPartsPool();
    SplPartsPool(const SplPartsPool &) = delete;
    SplPartsPool &operator=(const SplPartsPool &) = delete;

    // A free piece for `count` doubles: the smallest that holds them and
    // takes at most twice their bytes; empty when none does.
    Piece take(std::size_t count);
    // New memory for `count` doubles, which comes back to this pool.
    Piece allocate(std::size_t count);

    // The free pieces are kept within this many bytes: beyond it the largest
    // are freed, and a piece that comes back beyond it is freed.
    void setCapacity(std::size_t bytes);
    std::size_t capacity() const;
    // The bytes of the free pieces.
    std::size_t freeBytes() const;
    // The bytes of new memory allocate() took so far.
    std::size_t allocatedBytes() const;

    // The bytes a piece allocated for `count` doubles takes: whole large
    // pages from 2 MiB on, else an eighth more than the doubles in whole
    // cache lines.
    static std::size_t pieceBytes(std::size_t count);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// Maps the whole pages of [memory, memory + bytes) now, in one call, before
// the calling thread writes them: new memory's pages, mapped by the first
// writes one fault at a time, cost a virtual machine's GUI thread several
// milliseconds per megabyte (a view's 40,000 points), about twice what one
// call takes. Pages already mapped stay as they are and what they hold is
// kept; ranges under 64 KiB, and systems without the call, are left to the
// writes.
void mapPagesNow(void *memory, std::size_t bytes);

} // namespace Pxl
