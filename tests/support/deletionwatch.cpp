/*
 * Records the deletion of chosen heap blocks by replacing the global operator new and delete. A
 * watch puts block addresses into a fixed table of atomics shared by the whole process; the
 * replaced delete looks each address up there and marks its slot before releasing the memory, and
 * the queries read that mark. The table needs no heap or lock, so a delete on another thread can
 * update it without re-entering the allocator.
 */
#include "support/deletionwatch.h"

#include <QThread>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr int slotCount = 64;

struct Slot
{
    std::atomic<const void *> block{nullptr};
    std::atomic<Qt::HANDLE> freedBy{nullptr};
    std::atomic<bool> freed{false};
};

Slot g_slots[slotCount];
std::atomic<int> g_watched{0};

Slot *slotOf(const void *block)
{
    for (Slot &s : g_slots) {
        if (s.block.load(std::memory_order_acquire) == block)
            return &s;
    }
    return nullptr;
}

// Skips the scan while nothing is watched, since it runs on every delete handled here.
void noteFree(void *block)
{
    if (!block || g_watched.load(std::memory_order_acquire) == 0)
        return;
    for (Slot &s : g_slots) {
        // Once freed, the address may be handed out again; testing the flag keeps the first free
        // on record when the new owner deletes it too.
        if (s.block.load(std::memory_order_acquire) == block && !s.freed.load(std::memory_order_acquire)) {
            // Stored before the flag, so a reader that sees freed set also sees the thread.
            s.freedBy.store(QThread::currentThreadId(), std::memory_order_release);
            s.freed.store(true, std::memory_order_release);
        }
    }
}

} // namespace

DeletionWatch::DeletionWatch(std::initializer_list<const void *> blocks)
{
    for (const void *block : blocks)
        watch(block);
}

DeletionWatch::~DeletionWatch()
{
    // One watch at a time in practice; a watch forgets every block.
    for (Slot &s : g_slots) {
        if (s.block.exchange(nullptr, std::memory_order_acq_rel))
            g_watched.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void DeletionWatch::watch(const void *block)
{
    if (slotOf(block))
        return;
    for (Slot &s : g_slots) {
        // A failed exchange overwrites empty with the slot's block, so it is reset for each slot.
        const void *empty = nullptr;
        if (s.block.compare_exchange_strong(empty, block, std::memory_order_acq_rel)) {
            s.freed.store(false, std::memory_order_release);
            s.freedBy.store(nullptr, std::memory_order_release);
            g_watched.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
    }
    qFatal("DeletionWatch: more than %d blocks watched", slotCount);
}

bool DeletionWatch::isFreed(const void *block) const
{
    const Slot *s = slotOf(block);
    if (!s)
        qFatal("DeletionWatch: block not watched");
    return s->freed.load(std::memory_order_acquire);
}

Qt::HANDLE DeletionWatch::freeingThread(const void *block) const
{
    const Slot *s = slotOf(block);
    if (!s)
        qFatal("DeletionWatch: block not watched");
    return s->freed.load(std::memory_order_acquire) ? s->freedBy.load(std::memory_order_acquire) : nullptr;
}

// The replaced global allocation functions.
void *operator new(std::size_t size)
{
    // malloc(0) may return null, which would look like exhausted memory here; size 0 therefore
    // asks for one byte.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    noteFree(block);
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    noteFree(block);
    std::free(block);
}
