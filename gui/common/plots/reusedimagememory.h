#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdlib>
#include <memory>

// The memory of an image that a canvas makes anew at each new size (a layer,
// a frame): kept and used again while a new image fits in it, so that a
// canvas that narrows (the colour bar shown when the simulation is switched
// on) writes into pages already mapped instead of new ones, which this
// machine's kernel maps a page at a time on first touch. Memory that must
// grow is mapped in one call.
class ReusedImageMemory
{
public:
    ReusedImageMemory() = default;
    ReusedImageMemory(const ReusedImageMemory &) = delete;
    ReusedImageMemory &operator=(const ReusedImageMemory &) = delete;

    // An image of this size in ARGB32 premultiplied at this pixel ratio over
    // the kept memory, its pixels undefined. It, and every copy of it, is
    // valid until the next call or release(); the image handed out by the
    // call before is emptied first (it is the caller's, passed in here).
    void make(QImage &image, const QSize &pixels, qreal ratio);

    // The memory given back (the image passed in is emptied first).
    void release(QImage &image);

private:
    struct Free
    {
        void operator()(uchar *memory) const { std::free(memory); }
    };
    std::unique_ptr<uchar, Free> m_memory;
    std::size_t m_bytes = 0;
};
