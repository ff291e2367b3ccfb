#pragma once

#include "pxl/scenario/listenerareaobject.h"

namespace Pxl {

// A rectangular audience area: length L along the direction from the front
// edge (whose middle is the reference point) and width W.
class ListenerAreaRect : public ListenerAreaObject
{
    Q_OBJECT
public:
    ListenerAreaRect(ListenerObjectsModel *model, const QSqlRecord &row);
    ~ListenerAreaRect() override;

protected:
    QPixmap iconPixmap(const QColor &border, const QColor &fill) const override;
};

} // namespace Pxl
