#include "pxl/soundfield/splpartspool.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace Pxl {

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// Maps a new piece's pages in one call on a thread of the global pool, queued
// ahead of every map block: in the thread that asks for the piece (the GUI
// thread) it blocked for tens of milliseconds per map of a new band. Blocks
// that write the piece before it is mapped fault their pages themselves; a
// page already mapped is left as it is, so no value is lost either way. The
// task holds the piece: it is not given back while it is being mapped.
// mapPagesNow takes the piece's whole pages: a piece from malloc starts
// inside a page, which the call alone refuses.
void splPartsPoolMapOnPool(const std::shared_ptr<double> &values, std::size_t bytes)
{
    QThreadPool::globalInstance()->start(QRunnable::create([values, bytes]() { mapPagesNow(values.get(), bytes); }),
                                         std::numeric_limits<int>::max());
}
#endif

} // namespace

struct SplPartsPool::Shared
{
    mutable std::mutex mutex;
    // Free pieces: memory and bytes.
    std::vector<std::pair<void *, std::size_t>> free;
    std::size_t freeBytes = 0;
    std::size_t capacity = 0;
    std::size_t allocated = 0;

    ~Shared()
    {
        for (const auto &piece : free)
            std::free(piece.first);
    }

    // Frees the largest pieces while the free ones exceed the capacity.
    // Called with the mutex held.
    void trim()
    {
        while (freeBytes > capacity && !free.empty()) {
            auto largest = std::max_element(free.begin(), free.end(),
                                            [](const auto &a, const auto &b) { return a.second < b.second; });
            freeBytes -= largest->second;
            std::free(largest->first);
            free.erase(largest);
        }
    }

    void giveBack(void *memory, std::size_t bytes)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (freeBytes + bytes <= capacity) {
                free.emplace_back(memory, bytes);
                freeBytes += bytes;
                return;
            }
        }
        std::free(memory);
    }

    // A piece over the memory that comes back here when its last user goes
    // (or is freed once the pool is gone).
    static Piece piece(const std::shared_ptr<Shared> &shared, void *memory, std::size_t bytes)
    {
        const std::weak_ptr<Shared> pool = shared;
        return {std::shared_ptr<double>(static_cast<double *>(memory),
                                        [pool, bytes](double *values) {
                                            if (const std::shared_ptr<Shared> owner = pool.lock())
                                                owner->giveBack(values, bytes);
                                            else
                                                std::free(values);
                                        }),
                bytes};
    }
};

SplPartsPool::SplPartsPool(std::size_t capacity) : m_shared(std::make_shared<Shared>())
{
    m_shared->capacity = capacity;
}

SplPartsPool::~SplPartsPool() = default;

std::size_t SplPartsPool::pieceBytes(std::size_t count)
{
    const std::size_t bytes = std::max<std::size_t>(1, count) * sizeof(double);
    if (bytes >= kLargePage)
        return (bytes + kLargePage - 1) / kLargePage * kLargePage;
    // An eighth more, in whole cache lines: a view's next raster is often a
    // little larger than its last (a side view whose range grew with a moved
    // area) and then still fits.
    return (bytes + bytes / 8 + 63) / 64 * 64;
}

SplPartsPool::Piece SplPartsPool::take(std::size_t count)
{
    const std::size_t bytes = std::max<std::size_t>(1, count) * sizeof(double);
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    auto best = m_shared->free.end();
    for (auto it = m_shared->free.begin(); it != m_shared->free.end(); ++it) {
        if (it->second >= bytes && it->second <= 2 * bytes && (best == m_shared->free.end() || it->second < best->second))
            best = it;
    }
    if (best == m_shared->free.end())
        return {};
    const std::pair<void *, std::size_t> piece = *best;
    m_shared->free.erase(best);
    m_shared->freeBytes -= piece.second;
    return Shared::piece(m_shared, piece.first, piece.second);
}

SplPartsPool::Piece SplPartsPool::allocate(std::size_t count)
{
    const std::size_t bytes = pieceBytes(count);
    void *memory = nullptr;
    if (bytes >= kLargePage) {
        memory = std::aligned_alloc(kLargePage, bytes);
#ifdef __linux__
        if (memory)
            madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    } else {
        memory = std::malloc(bytes);
    }
    if (!memory)
        throw std::bad_alloc();
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->allocated += bytes;
    }
    Piece piece = Shared::piece(m_shared, memory, bytes);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Mapped in one call rather than by the first writes of the maps'
    // threads, whose page faults at once cost several times the CPU time on
    // a virtual machine (a kernel without the call says so and the writes
    // map the memory as before).
    if (bytes >= kLargePage)
        splPartsPoolMapOnPool(piece.values, bytes);
#endif
    return piece;
}

void mapPagesNow(void *memory, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kLeast = std::size_t(64) << 10;
    if (!memory || bytes < kLeast)
        return;
    // The call takes whole pages: those inside the range.
    const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + kPage - 1) & ~std::uintptr_t(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~std::uintptr_t(kPage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)bytes;
#endif
}

void SplPartsPool::setCapacity(std::size_t bytes)
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->capacity = bytes;
    m_shared->trim();
}

std::size_t SplPartsPool::capacity() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->capacity;
}

std::size_t SplPartsPool::freeBytes() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->freeBytes;
}

std::size_t SplPartsPool::allocatedBytes() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->allocated;
}

} // namespace Pxl
