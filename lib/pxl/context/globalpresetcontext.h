#pragma once

#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/presetcontext.h"

namespace Pxa {
class ModelLimits;
}

namespace Pxl {

// Context of the running (global) settings of a device: its device type and
// the converter levels and amplifier constants of its model.
class GlobalPresetContext : public Pxa::PresetContext
{
    Q_OBJECT
public:
    explicit GlobalPresetContext(const Pxa::ModelLimits *modelLimits);
    ~GlobalPresetContext() override;

    QVariant value(const Pxa::TIAddr &address) const override;
    bool accepts(const Pxa::TIAddr &address) const override;
    Pxa::DeviceIdentity deviceIdentity() const override;

    void setDeviceInfo(const Pxa::DeviceIdentity &identity);

private:
    const Pxa::ModelLimits *m_modelLimits;
    Pxa::DeviceIdentity m_identity;
};

} // namespace Pxl
