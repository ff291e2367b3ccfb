#pragma once

#include "pxl/scenario/listenerareaobject.h"

namespace Pxl {

// A symmetric trapezium: depth L along the direction, front width W1 through
// the reference point, back width W2, symmetric to the axis.
class ListenerAreaTrapezium : public ListenerAreaObject
{
    Q_OBJECT
public:
    ListenerAreaTrapezium(ListenerObjectsModel *model, const QSqlRecord &row);
    ~ListenerAreaTrapezium() override;

protected:
    QPixmap iconPixmap(const QColor &border, const QColor &fill) const override;
};

} // namespace Pxl
