#pragma once

#include <QRegularExpressionValidator>

namespace Pxa {
class DeviceIdentity;
}

namespace Pxl {

// Validates device names and device texts with the pattern of the device type:
// kind 1 is a device name (1 to 22 characters), any other kind a longer device
// text (1 to 31 characters); neither starts or ends with a space. Until a kind
// is set it validates general device names.
class DeviceStringValidator : public QRegularExpressionValidator
{
    Q_OBJECT

public:
    explicit DeviceStringValidator(QObject *parent = nullptr);

    // Sets the pattern and emits changed, so that attached fields validate again.
    void setDeviceKind(const Pxa::DeviceIdentity &identity, int kind);
};

} // namespace Pxl
