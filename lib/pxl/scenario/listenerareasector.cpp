/*
 * Builds the sector area on ListenerAreaObject, with its shape, its key dependencies and a small
 * painted picture.
 */
#include "pxl/scenario/listenerareasector.h"

#include <QPainter>
#include <QPainterPath>

namespace Pxl {

ListenerAreaSector::ListenerAreaSector(ListenerObjectsModel *model, const QSqlRecord &row)
    : ListenerAreaObject(model, row, AreaShape::Sector)
{
    setDependencies({{QStringLiteral("geom.pos_x"), {QStringLiteral("calc.l_total")}},
                     {QStringLiteral("geom.pos_z"), {QStringLiteral("calc.l_total")}}});
}

ListenerAreaSector::~ListenerAreaSector() = default;

QPixmap ListenerAreaSector::iconPixmap(const QColor &border, const QColor &fill) const
{
    QPixmap pixmap(32, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(iconPen(border));
    painter.setBrush(fill);
    const int r = pixmap.width() - 3;
    // drawPie() counts in sixteenths of a degree: from -20 degrees over 40, opening to the right.
    // With r = 29 the tip lies at (1, 11) and the arc reaches x = 30.
    painter.drawPie(QRect(1 - r, 11 - r, 2 * r, 2 * r), -320, 640);
    painter.end();
    return pixmap;
}

} // namespace Pxl
