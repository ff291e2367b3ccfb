#pragma once

#include <QPointer>
#include <QRegularExpressionValidator>

#include "pxl/scenario/presetdevicespec.h"

namespace Pxl {

class AbstractPersistentObjectsModel;
class DeviceObject;
class PresetObject;

// Checks the name of a preset of the scenario's library while it is typed:
// the name must match the device type's name pattern, and no other preset of
// the scenario made for the same hardware (an equal device profile) may carry
// it already. The preset being named is left out; a deleted preset or device
// counts as unset.
class UserPresetLocalNameValidator : public QRegularExpressionValidator
{
    Q_OBJECT
public:
    // The model is not owned; each of its rows holding a preset object takes
    // part in the check.
    explicit UserPresetLocalNameValidator(AbstractPersistentObjectsModel *presets, QObject *parent = nullptr);

    void setPreset(PresetObject *preset);
    // Takes the name pattern of the device's type.
    void setDevice(DeviceObject *device);

    State validate(QString &input, int &pos) const override;

    // The profile names are compared under: the named preset's, else the
    // device's, else the empty profile.
    PresetDeviceSpec referenceSpec() const;

private:
    QPointer<AbstractPersistentObjectsModel> m_presets;
    QPointer<DeviceObject> m_device;
    QPointer<PresetObject> m_preset;
};

} // namespace Pxl
