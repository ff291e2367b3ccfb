#include "pxl/scenario/virtualmatrixobject.h"

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/virtualmatrixpresetobject.h"

namespace Pxl {

VirtualMatrixObject::VirtualMatrixObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row)
    : DeviceObject(model, row)
{
    VirtualMatrixPresetObject *preset = presetObject();
    if (!preset)
        throw ScenarioDataInconsistency(QStringLiteral("Virtual matrix preset missing"));
    connect(preset, &AbstractPersistentObject::somethingChanged, this, &VirtualMatrixObject::somethingChangedOnPreset);
}

VirtualMatrixPresetObject *VirtualMatrixObject::presetObject() const
{
    DevicesModel *devices = devicesModel();
    PresetsSystemModel *presets = devices ? devices->presetsModel() : nullptr;
    return presets ? presets->virtualMatrixPresetObject() : nullptr;
}

QList<DeviceObject::Warning> VirtualMatrixObject::warnings() const
{
    // Which subsystems mix analog and digital sources needs the loudspeaker
    // systems and their auto-EQs; none of them are part of the devices yet.
    return {};
}

QStringList VirtualMatrixObject::outputPorts()
{
    return {matrixDirectOutputId()};
}

QIcon VirtualMatrixObject::icon()
{
    return QIcon(QStringLiteral(":/systemvm.png"));
}

Pxa::DPreset *VirtualMatrixObject::activePreset()
{
    VirtualMatrixPresetObject *preset = presetObject();
    return preset ? preset->preset() : nullptr;
}

} // namespace Pxl
