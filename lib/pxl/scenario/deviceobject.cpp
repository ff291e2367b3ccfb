#include "pxl/scenario/deviceobject.h"

namespace Pxl {

DeviceObject::DeviceObject(QObject *parent) : QObject(parent) {}

QList<DeviceObject::Warning> DeviceObject::warnings() const
{
    return {};
}

} // namespace Pxl
