/*
 * Switches a regular expression validator between the name patterns of device types, starting with
 * the pattern for type 0.
 */
#include "common/inputs/devicestringvalidator.h"

#include "pxa/identity/deviceidentity.h"
#include "pxl/core/devicetypes.h"

namespace Pxl {

DeviceStringValidator::DeviceStringValidator(QObject *parent)
    : QRegularExpressionValidator(Pxl::deviceNameRegex(0), parent)
{
}

void DeviceStringValidator::setDeviceKind(const Pxa::DeviceIdentity &identity, int kind)
{
    const QRegularExpression &pattern =
        kind == 1 ? deviceNameRegex(identity.deviceTypeId) : nameRegexForDeviceType(identity.deviceTypeId);
    // Setting an equal expression emits nothing, so changed is emitted by hand to keep the promise
    // that attached fields validate again.
    if (regularExpression() == pattern)
        emit changed();
    else
        setRegularExpression(pattern); // emits changed
}

} // namespace Pxl
