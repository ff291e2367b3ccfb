/*
 * Accepts a typed preset name when it fits the device type's pattern and no other preset with an
 * equal device spec has it. The setters store what the check depends on and signal the change, so
 * that users of the validator can check again. Each check runs the pattern first, then compares
 * the name with the model's rows.
 */
#include "pxl/libraries/userpresetlocalnamevalidator.h"

#include "pxl/core/devicetypes.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/presetobject.h"

namespace Pxl {

UserPresetLocalNameValidator::UserPresetLocalNameValidator(AbstractPersistentObjectsModel *presets, QObject *parent)
    : QRegularExpressionValidator(deviceNameRegex(154), parent)
    , m_presets(presets)
{
}

void UserPresetLocalNameValidator::setPreset(PresetObject *preset)
{
    m_preset = preset;
    emit changed();
}

void UserPresetLocalNameValidator::setDevice(DeviceObject *device)
{
    // A null device keeps the previous pattern and only changes the reference spec.
    m_device = device;
    // A new pattern announces the change itself.
    if (device && regularExpression() != deviceNameRegex(device->deviceTypeId()))
        setRegularExpression(deviceNameRegex(device->deviceTypeId()));
    else
        emit changed();
}

PresetDeviceSpec UserPresetLocalNameValidator::referenceSpec() const
{
    // A preset or device removed from the scenario counts as unset.
    if (m_preset && !m_preset->isRemoved()) {
        // A preset without a spec falls through to the device.
        if (DeviceSpecObject *spec = m_preset->deviceSpec())
            return spec->spec();
    }
    if (m_device && !m_device->isRemoved())
        return m_device->presetDeviceSpec();
    return PresetDeviceSpec();
}

QValidator::State UserPresetLocalNameValidator::validate(QString &input, int &pos) const
{
    const State state = QRegularExpressionValidator::validate(input, pos);
    if (state != Acceptable || !m_presets)
        return state;
    const PresetDeviceSpec reference = referenceSpec();
    for (int row = 0; row < m_presets->rowCount(); ++row) {
        auto *preset = qobject_cast<PresetObject *>(m_presets->objectAt(row));
        if (!preset || preset == m_preset)
            continue;
        DeviceSpecObject *spec = preset->deviceSpec();
        if (!spec)
            continue;
        // Intermediate, not Invalid, lets typing go on: with "Kick" taken, "Kick 2" must still be
        // reachable through it.
        if (preset->name() == input && spec->spec() == reference)
            return Intermediate;
    }
    return Acceptable;
}

} // namespace Pxl
