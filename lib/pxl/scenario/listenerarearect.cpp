/*
 * Builds the rectangular kind of audience area on ListenerAreaObject: the constructor passes on
 * the shape and the keys tied to each other, and iconPixmap() paints a small picture in the
 * colours it is given.
 */
#include "pxl/scenario/listenerarearect.h"

#include <QPainter>
#include <QPainterPath>

namespace Pxl {

ListenerAreaRect::ListenerAreaRect(ListenerObjectsModel *model, const QSqlRecord &row)
    : ListenerAreaObject(model, row, AreaShape::Rectangle)
{
    // A shift along x is tied to x keys alone and one along y to y keys, while a turn is tied to
    // both.
    setDependencies({{QStringLiteral("pos_x"), {QStringLiteral("calc.fl_x"), QStringLiteral("calc.br_x")}},
                     {QStringLiteral("pos_y"), {QStringLiteral("calc.fl_y"), QStringLiteral("calc.br_y")}},
                     {QStringLiteral("dir_phi"),
                      {QStringLiteral("calc.fl_x"), QStringLiteral("calc.br_x"), QStringLiteral("calc.fl_y"),
                       QStringLiteral("calc.br_y")}},
                     {QStringLiteral("rect.pos_x"),
                      {QStringLiteral("calc.fl_x"), QStringLiteral("calc.br_x"), QStringLiteral("calc.fl_y"),
                       QStringLiteral("calc.br_y"), QStringLiteral("calc.l_total")}},
                     {QStringLiteral("rect.pos_y"),
                      {QStringLiteral("calc.fl_x"), QStringLiteral("calc.br_x"), QStringLiteral("calc.fl_y"),
                       QStringLiteral("calc.br_y")}},
                     {QStringLiteral("rect.pos_z"), {QStringLiteral("calc.l_total")}}});
}

ListenerAreaRect::~ListenerAreaRect() = default;

QPixmap ListenerAreaRect::iconPixmap(const QColor &border, const QColor &fill) const
{
    QPixmap pixmap(32, 15);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(iconPen(border));
    painter.setBrush(fill);
    // The adjusted rectangle is 30 x 13 at (1, 1). QPainter draws the far edges at x + width and y
    // + height, so they fall on 31 and 14, the last column and row.
    painter.drawRect(pixmap.rect().adjusted(1, 1, -1, -1));
    painter.end();
    return pixmap;
}

} // namespace Pxl
