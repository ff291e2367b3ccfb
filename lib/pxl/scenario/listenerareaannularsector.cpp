#include "pxl/scenario/listenerareaannularsector.h"

#include <QPainter>
#include <QPainterPath>

namespace Pxl {

ListenerAreaAnnularSector::ListenerAreaAnnularSector(ListenerObjectsModel *model, const QSqlRecord &row)
    : ListenerAreaObject(model, row, AreaShape::AnnularSector)
{
    setDependencies({{QStringLiteral("geom.pos_x"), {QStringLiteral("calc.l_total")}},
                     {QStringLiteral("geom2.pos_x"), {QStringLiteral("calc.l_total")}},
                     {QStringLiteral("geom.pos_z"), {QStringLiteral("calc.l_total")}}});
}

ListenerAreaAnnularSector::~ListenerAreaAnnularSector() = default;

QPixmap ListenerAreaAnnularSector::iconPixmap(const QColor &border, const QColor &fill) const
{
    QPixmap pixmap(32, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(iconPen(border));
    painter.setBrush(fill);
    const QRectF outer(-15, 1, 62, 62);
    const QRectF inner(0, 16, 32, 32);
    QPainterPath path;
    path.arcMoveTo(outer, 120);
    path.arcTo(inner, 120, -60);
    path.arcTo(outer, 60, 60);
    painter.drawPath(path);
    painter.end();
    return pixmap;
}

} // namespace Pxl
