/*
 * Builds the symmetric trapezium on ListenerAreaObject, with its shape, its key dependencies and a
 * small painted picture.
 */
#include "pxl/scenario/listenerareatrapezium.h"

#include <QPainter>
#include <QPainterPath>

namespace Pxl {

ListenerAreaTrapezium::ListenerAreaTrapezium(ListenerObjectsModel *model, const QSqlRecord &row)
    : ListenerAreaObject(model, row, AreaShape::Trapezium)
{
    setDependencies({{QStringLiteral("geom.pos_x"), {QStringLiteral("calc.l_total")}},
                     {QStringLiteral("geom.pos_z"), {QStringLiteral("calc.l_total")}}});
}

ListenerAreaTrapezium::~ListenerAreaTrapezium() = default;

QPixmap ListenerAreaTrapezium::iconPixmap(const QColor &border, const QColor &fill) const
{
    QPixmap pixmap(32, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(iconPen(border));
    painter.setBrush(fill);
    // Both parallel sides are centred on x = 16: the upper runs from 6 to 26, the lower from 1 to
    // 31, so each slanted side moves out by 5.
    painter.drawPolygon(QPolygonF({QPointF(6, 1), QPointF(26, 1), QPointF(31, 18), QPointF(1, 18)}));
    painter.end();
    return pixmap;
}

} // namespace Pxl
