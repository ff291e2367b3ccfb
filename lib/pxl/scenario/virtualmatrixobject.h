#pragma once

#include "pxl/scenario/deviceobject.h"

namespace Pxl {

class VirtualMatrixPresetObject;

// The scenario's virtual matrix (device id 1), the source that feeds every
// device through its port "vm.direct"; it works on the virtual matrix preset
// (preset id 1) and repeats every change of that preset.
class VirtualMatrixObject : public DeviceObject
{
    Q_OBJECT
public:
    // Throws ScenarioDataInconsistency ("Virtual matrix preset missing") when
    // the scenario has no preset with id 1.
    VirtualMatrixObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row);

    VirtualMatrixPresetObject *presetObject() const;

    bool isVirtual() const override { return true; }
    bool isFixed() const override { return true; }
    QList<Warning> warnings() const override;
    QStringList outputPorts() override;
    QIcon icon() override;
    Pxa::DPreset *activePreset() override;

signals:
    void somethingChangedOnPreset(const QString &key);
};

} // namespace Pxl
