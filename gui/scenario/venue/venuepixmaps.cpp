/*
 * Tries the real artwork first and falls back only when it yields a null pixmap: icons to a shape
 * painted here, cursors to a standard shape.
 */
#include "scenario/venue/venuepixmaps.h"

#include <QPainter>
#include <QPainterPath>

namespace VenuePixmaps {

QPixmap iconPixmap(const QIcon &icon, const QSize &size, bool selected, const QColor &fallback, bool pin)
{
    QPixmap pixmap;
    if (!icon.isNull())
        pixmap = icon.pixmap(size, selected ? QIcon::Selected : QIcon::Normal, QIcon::Off);
    if (!pixmap.isNull())
        return pixmap;
    pixmap = QPixmap(size);
    // A new QPixmap's contents are undefined, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(selected ? QColor(Qt::white) : QColor(Qt::black), 1.5));
    painter.setBrush(fallback.isValid() ? fallback : QColor(Qt::gray));
    // The inset keeps the 1.5 wide outline, half of which lies outside the box, from being cut
    // off.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
    if (pin) {
        QPainterPath path;
        const double r = box.width() / 2.0;
        path.addEllipse(QPointF(box.center().x(), box.top() + r), r, r);
        // The triangle's upper corners lie about 0.85 r from the circle's centre, inside it, so
        // the two shapes overlap without a gap.
        path.moveTo(box.center().x() - r * 0.6, box.top() + r * 1.6);
        path.lineTo(box.center().x(), box.bottom());
        path.lineTo(box.center().x() + r * 0.6, box.top() + r * 1.6);
        path.closeSubpath();
        // Simplifying merges both shapes; otherwise the odd-even fill would leave their overlap
        // empty and inner edges would show.
        painter.drawPath(path.simplified());
    } else {
        painter.drawRoundedRect(box, 4, 4);
        painter.drawLine(QPointF(box.center().x(), box.center().y()), QPointF(box.right(), box.center().y()));
    }
    return pixmap;
}

QCursor cursor(const QString &image, int hotX, int hotY, Qt::CursorShape fallback)
{
    const QPixmap pixmap(image);
    if (pixmap.isNull())
        return QCursor(fallback);
    return QCursor(pixmap, hotX, hotY);
}

} // namespace VenuePixmaps
