#include "common/style/numbericons.h"

#include <QPainter>
#include <QRectF>

#include "common/utils/uiscaler.h"

QPixmap drawNumberBadge(const QSize &size, const QPen &outline, const QBrush &fill, const QFont &font,
                        const QColor &textColour, const QString &text, double dy)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = outline.widthF();
    const QRectF circle(w / 2 + 1, w / 2 + 1, size.width() - (w + 2), size.height() - (w + 2));
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(circle.translated(0, dy), Qt::AlignCenter, text);
    return pixmap;
}

namespace {

QPixmap badge(int number, const QColor &fill, const QColor &outline)
{
    QFont font;
    font.setPixelSize(PxaGui::UiScaler::px(12));
    const QPen pen(outline, PxaGui::UiScaler::pxF(1), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return drawNumberBadge(PxaGui::UiScaler::size(QSize(24, 24)), pen, QBrush(fill), font, Qt::white,
                           QString::number(number), PxaGui::UiScaler::pxF(-1));
}

} // namespace

QIcon makeNumberIcon(int number)
{
    QIcon icon(badge(number, QColor(39, 65, 40), QColor(88, 176, 40)));
    icon.addPixmap(badge(number, QColor(39, 65, 40), QColor(88, 176, 52)), QIcon::Active, QIcon::Off);
    icon.addPixmap(badge(number, QColor(51, 51, 51), QColor(68, 68, 68)), QIcon::Disabled, QIcon::Off);
    return icon;
}

QIcon makeHighlightedNumberIcon(int number)
{
    QIcon icon(badge(number, QColor(51, 51, 51), QColor(151, 149, 255)));
    icon.addPixmap(badge(number, QColor(30, 27, 194), QColor(151, 149, 255)), QIcon::Normal, QIcon::On);
    return icon;
}
