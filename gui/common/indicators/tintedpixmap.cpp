/*
 * Recolours an icon by painting one colour through the alpha channel of a converted copy; the
 * caller's image stays unchanged.
 */
#include "common/indicators/tintedpixmap.h"

#include <QPainter>

namespace PxaGui {

QPixmap tintedPixmap(const QImage &image, const QColor &colour)
{
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&copy);
    // SourceIn weighs the fill with the alpha already in the copy, so transparent pixels stay
    // transparent and an opaque image becomes a plain rectangle.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(copy.rect(), colour);
    painter.end();
    return QPixmap::fromImage(copy);
}

} // namespace PxaGui
