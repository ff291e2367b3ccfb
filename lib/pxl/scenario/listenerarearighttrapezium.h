#pragma once

#include "pxl/scenario/listenerareaobject.h"

namespace Pxl {

// A right trapezium: depth L, front width W1, back width W2, its right angles
// on the left (+n) side, where its straight side lies (W1 + W2) / 4 from the axis.
class ListenerAreaRightTrapezium : public ListenerAreaObject
{
    Q_OBJECT
public:
    ListenerAreaRightTrapezium(ListenerObjectsModel *model, const QSqlRecord &row);
    ~ListenerAreaRightTrapezium() override;

protected:
    QPixmap iconPixmap(const QColor &border, const QColor &fill) const override;
};

} // namespace Pxl
