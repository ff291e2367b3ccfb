/*
 * Builds the right trapezium on ListenerAreaObject, with its shape, its key dependencies and a
 * small painted picture.
 */
#include "pxl/scenario/listenerarearighttrapezium.h"

#include <QPainter>
#include <QPainterPath>

namespace Pxl {

ListenerAreaRightTrapezium::ListenerAreaRightTrapezium(ListenerObjectsModel *model, const QSqlRecord &row)
    : ListenerAreaObject(model, row, AreaShape::RightTrapezium)
{
    setDependencies({{QStringLiteral("geom.pos_x"), {QStringLiteral("calc.l_total")}},
                     {QStringLiteral("geom.pos_z"), {QStringLiteral("calc.l_total")}}});
}

ListenerAreaRightTrapezium::~ListenerAreaRightTrapezium() = default;

QPixmap ListenerAreaRightTrapezium::iconPixmap(const QColor &border, const QColor &fill) const
{
    QPixmap pixmap(32, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(iconPen(border));
    painter.setBrush(fill);
    // The left side stays at x = 1, which gives the two right angles; only the right side slants,
    // from 21 to 31, so the widths are 20 and 30.
    painter.drawPolygon(QPolygonF({QPointF(1, 1), QPointF(21, 1), QPointF(31, 18), QPointF(1, 18)}));
    painter.end();
    return pixmap;
}

} // namespace Pxl
