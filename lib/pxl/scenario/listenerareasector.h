#pragma once

#include "pxl/scenario/listenerareaobject.h"

namespace Pxl {

// A circular sector: radius R around the reference point, opening angle alpha
// centred on the direction.
class ListenerAreaSector : public ListenerAreaObject
{
    Q_OBJECT
public:
    ListenerAreaSector(ListenerObjectsModel *model, const QSqlRecord &row);
    ~ListenerAreaSector() override;

protected:
    QPixmap iconPixmap(const QColor &border, const QColor &fill) const override;
};

} // namespace Pxl
