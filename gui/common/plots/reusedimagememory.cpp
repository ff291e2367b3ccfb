/*
 * Hands out images that borrow one malloc block, which is replaced only when a larger image is
 * asked for.
 */
#include "common/plots/reusedimagememory.h"

#include "pxl/soundfield/splpartspool.h"

void ReusedImageMemory::make(QImage &image, const QSize &pixels, qreal ratio)
{
    // Emptied first, because the image may still point into the block freed below.
    image = QImage();
    if (pixels.isEmpty())
        return;
    const std::size_t line = std::size_t(pixels.width()) * 4;
    const std::size_t needed = line * std::size_t(pixels.height());
    if (needed > m_bytes) {
        m_memory.reset();
        // Reset together with the pointer, so that a failed allocation leaves no size claimed for
        // memory that is gone.
        m_bytes = 0;
        auto *memory = static_cast<uchar *>(std::malloc(needed));
        if (!memory) {
            // As QImage does when memory runs out: a null image.
            return;
        }
        Pxl::mapPagesNow(memory, needed);
        m_memory.reset(memory);
        m_bytes = needed;
    }
    image = QImage(m_memory.get(), pixels.width(), pixels.height(), int(line),
                   QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
}

void ReusedImageMemory::release(QImage &image)
{
    image = QImage();
    m_memory.reset();
    m_bytes = 0;
}
