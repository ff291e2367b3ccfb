#pragma once

#include "pxl/scenario/listenerareaobject.h"

namespace Pxl {

// An annular sector: the ring between the radii r1 and r2 around the reference
// point, opening angle alpha centred on the direction.
class ListenerAreaAnnularSector : public ListenerAreaObject
{
    Q_OBJECT
public:
    ListenerAreaAnnularSector(ListenerObjectsModel *model, const QSqlRecord &row);
    ~ListenerAreaAnnularSector() override;

protected:
    QPixmap iconPixmap(const QColor &border, const QColor &fill) const override;
};

} // namespace Pxl
