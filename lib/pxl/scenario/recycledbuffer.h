#pragma once

#include <cstddef>

namespace Pxl {

// Memory for a large working array that is written whole before it is read
// (a beam array's transfer and its prepared panels). Memory a buffer gives up
// stays with the thread that gave it up and serves that thread's next
// request, instead of going back to the system and being mapped and first
// touched afresh: copies of an array made one after another on a pool's
// threads (one per optimisation or per share of frequencies) then reuse the
// pages of the copies before them. Each first touch of a 4 KiB page is a page
// fault (15-50 us each on a virtual machine: for a share of 30 frequencies of
// a 16-channel transfer to 10,000 points, about as much CPU time as its
// values). The contents of memory taken are whatever was last written there.
class RecycledBuffer
{
public:
    RecycledBuffer() = default;
    ~RecycledBuffer();
    RecycledBuffer(const RecycledBuffer &) = delete;
    RecycledBuffer &operator=(const RecycledBuffer &) = delete;
    RecycledBuffer(RecycledBuffer &&other) noexcept;
    RecycledBuffer &operator=(RecycledBuffer &&other) noexcept;

    // At least bytes of memory, aligned for any vector width: the current
    // memory when it is large enough, otherwise the smallest of this
    // thread's kept memory that is, or new memory. The contents are
    // undefined.
    void reserve(std::size_t bytes);
    void *data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }
    // Gives the memory up (kept by this thread when it is large enough).
    void release();

    // Memory below this size is left to the allocator, which keeps it.
    static constexpr std::size_t kSmallest = std::size_t(128) << 10;
    // Each thread keeps at most this many pieces and this many bytes (a pool
    // of 8 threads at most 128 MiB); the smallest pieces go first. All kept
    // memory is freed when the thread ends.
    static constexpr std::size_t kKeptPieces = 4;
    static constexpr std::size_t kKeptBytes = std::size_t(16) << 20;
    // The bytes this thread keeps for later requests.
    static std::size_t keptBytes();

private:
    void *m_data = nullptr;
    std::size_t m_capacity = 0;
};

} // namespace Pxl
