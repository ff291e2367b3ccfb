/*
 * Decides whether a network device can stand for a scenario object: the two identity texts must
 * agree and be known, and only then is a non-empty list of required model ids compared, element by
 * element.
 */
#include "pxl/scenario/devicematch.h"

#include "pxa/deviceinterface/device.h"
#include "pxl/scenario/deviceobject.h"

namespace Pxl {

bool deviceMatchesObject(const Pxa::Device *device, DeviceObject *object)
{
    if (!device || !object)
        return false;
    static const QString unknown = QStringLiteral("0x??:????:????");
    const QString identity = Pxa::deviceIdentityText(device);
    if (identity == unknown || identity != object->modelIdString())
        return false;
    const QVector<quint16> required = object->requiredModelIds();
    return required.isEmpty() || Pxa::deviceModelIds(device) == required;
}

} // namespace Pxl
