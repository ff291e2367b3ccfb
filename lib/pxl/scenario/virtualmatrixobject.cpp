/*
 * Ties the virtual matrix device to its preset, which it does not store but looks up through the
 * devices and presets models on each use. Construction insists that the preset exists, yet later
 * calls still allow for a null result. The warnings compare the loudspeaker systems that share an
 * auto-EQ row, which is what a subsystem is here.
 */
#include "pxl/scenario/virtualmatrixobject.h"

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/objectinputs.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/virtualmatrixpresetobject.h"

#include <QCoreApplication>
#include <QHash>

namespace Pxl {

VirtualMatrixObject::VirtualMatrixObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row)
    : DeviceObject(model, row)
{
    // The presets model must already hold the virtual matrix preset when this object is built,
    // otherwise construction fails.
    VirtualMatrixPresetObject *preset = presetObject();
    if (!preset)
        throw ScenarioDataInconsistency(QStringLiteral("Virtual matrix preset missing"));
    // One signal is connected straight to another, so the changed key passes on unaltered.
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
    DevicesModel *devices = devicesModel();
    if (!devices)
        return {};
    // Maps each subsystem to the input class of the first system found in it; later systems are
    // measured against that. If subsystem 2 starts with class 0 and a system of class 1 follows, 2
    // is noted as mixed.
    QHash<int, int> classes;
    QList<int> mixed;
    for (LoudspeakerSystemObject *system : devices->loudspeakerSystems()) {
        const int inputClass = inputClassOfObject(system);
        const int subsystem = system->autoEqRow();
        const auto found = classes.constFind(subsystem);
        if (found == classes.constEnd())
            classes.insert(subsystem, inputClass);
        else if (found.value() != inputClass)
            mixed.append(subsystem);
    }
    if (mixed.isEmpty())
        return {};
    VirtualMatrixPresetObject *preset = presetObject();
    QStringList names;
    for (int subsystem : qAsConst(mixed))
        names << QLatin1Char('"') + (preset ? preset->outputName(subsystem) : QString()) + QLatin1Char('"');
    // All mixed subsystems share one warning, their quoted names joined by commas.
    return {Warning(1, QCoreApplication::translate("Pxl::VirtualMatrixObject",
                                                   "Subsystem(s) %1<br/>contain both analog and digital sources."
                                                   "<br/>Some functions won't work properly.")
                           .arg(names.join(QStringLiteral(", "))))};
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
