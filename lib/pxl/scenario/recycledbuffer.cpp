/*
 * Backs a move-only buffer with a small cache of large blocks that each thread keeps for itself.
 * reserve() searches the calling thread's cache before it allocates, and release() puts a block
 * there or frees it, so a block released on another thread than the one that took it changes
 * caches. The cache is thread_local, so no step here takes a lock. After a thread's cache is
 * destroyed, both paths fall back to plain allocation and freeing.
 */
#include "pxl/scenario/recycledbuffer.h"

#include <new>
#include <utility>

namespace Pxl {

namespace {

constexpr std::size_t kRecycledAlignment = 64;

void *recycledAllocate(std::size_t bytes)
{
    return ::operator new(bytes, std::align_val_t(kRecycledAlignment));
}

// Memory from aligned new must go back through aligned delete with the same alignment, so this and
// recycledAllocate() change together.
void recycledFree(void *data)
{
    ::operator delete(data, std::align_val_t(kRecycledAlignment));
}

struct RecycledPiece
{
    void *data = nullptr;
    std::size_t bytes = 0;
};

// The memory one thread keeps, freed when the thread ends.
struct RecycledPieces
{
    RecycledPiece pieces[RecycledBuffer::kKeptPieces];
    std::size_t count = 0;
    ~RecycledPieces();
};

// Set once the thread's pieces are gone (buffers destroyed later, while the
// thread ends, free their memory). Constant-initialised, so it outlives them.
thread_local bool recycledPiecesGone = false;

RecycledPieces::~RecycledPieces()
{
    for (std::size_t i = 0; i < count; ++i)
        recycledFree(pieces[i].data);
    count = 0;
    recycledPiecesGone = true;
}

RecycledPieces *threadPieces()
{
    // Tested before the thread_local below is touched: a buffer that outlives the cache would
    // otherwise write into a destroyed object.
    if (recycledPiecesGone)
        return nullptr;
    thread_local RecycledPieces pieces;
    return &pieces;
}

} // namespace

RecycledBuffer::~RecycledBuffer()
{
    release();
}

RecycledBuffer::RecycledBuffer(RecycledBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_capacity(std::exchange(other.m_capacity, 0))
{
}

RecycledBuffer &RecycledBuffer::operator=(RecycledBuffer &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void RecycledBuffer::reserve(std::size_t bytes)
{
    if (bytes <= m_capacity)
        return;
    // The old contents are not carried over. The buffer is empty from here on, so it stays valid
    // if the allocation below throws.
    release();
    if (RecycledPieces *kept = bytes >= kSmallest ? threadPieces() : nullptr) {
        // An index equal to count means that no piece fits yet.
        std::size_t best = kept->count;
        for (std::size_t i = 0; i < kept->count; ++i) {
            const std::size_t size = kept->pieces[i].bytes;
            if (size >= bytes && (best == kept->count || size < kept->pieces[best].bytes))
                best = i;
        }
        if (best < kept->count) {
            m_data = kept->pieces[best].data;
            m_capacity = kept->pieces[best].bytes;
            // The last entry fills the gap; the order of the pieces has no meaning.
            kept->pieces[best] = kept->pieces[--kept->count];
            return;
        }
    }
    m_data = recycledAllocate(bytes);
    m_capacity = bytes;
}

void RecycledBuffer::release()
{
    if (!m_data)
        return;
    RecycledPiece piece{std::exchange(m_data, nullptr), std::exchange(m_capacity, 0)};
    RecycledPieces *kept = piece.bytes >= kSmallest && piece.bytes <= kKeptBytes ? threadPieces() : nullptr;
    if (!kept) {
        recycledFree(piece.data);
        return;
    }
    // Room for it: the smaller pieces go, or this one when it is the smallest.
    while (kept->count == kKeptPieces || keptBytes() + piece.bytes > kKeptBytes) {
        // With 8, 4, 2 and 1 MiB kept, releasing 3 MiB first frees the 1 (four pieces already),
        // then the 2 (14 + 3 exceeds 16), and keeps 8, 4 and 3. The cache is never empty here, as
        // a single piece within kKeptBytes fits an empty one.
        std::size_t smallest = 0;
        for (std::size_t i = 1; i < kept->count; ++i) {
            if (kept->pieces[i].bytes < kept->pieces[smallest].bytes)
                smallest = i;
        }
        if (kept->pieces[smallest].bytes >= piece.bytes) {
            recycledFree(piece.data);
            return;
        }
        recycledFree(kept->pieces[smallest].data);
        kept->pieces[smallest] = kept->pieces[--kept->count];
    }
    kept->pieces[kept->count++] = piece;
}

std::size_t RecycledBuffer::keptBytes()
{
    const RecycledPieces *kept = threadPieces();
    std::size_t bytes = 0;
    for (std::size_t i = 0; kept && i < kept->count; ++i)
        bytes += kept->pieces[i].bytes;
    return bytes;
}

} // namespace Pxl
