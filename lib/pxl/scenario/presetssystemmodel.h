#pragma once

#include <QList>

#include <functional>

#include "pxl/scenario/presetdevicespec.h"
#include "pxl/scenario/scenariopresetsmodel.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class DCRUniversal;
class DeviceObject;
class DeviceSpecModel;
class PresetObject;
class VirtualMatrixPresetObject;

// The presets of a scenario (table "preset"): one preset object per row, the
// row with id 1 the virtual matrix's. Adds presets with their device profile,
// reuses a stored preset equal to one being added, validates the presets for
// the scenario check and keeps the virtual matrix preset in step with the
// auto-EQs.
class PresetsSystemModel : public ScenarioPresetsModel
{
    Q_OBJECT
public:
    PresetsSystemModel(DCRUniversal *registry, ScenarioDbManager *owner);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QString tableName() const override;
    QStringList columns() const override;

    DCRUniversal *registry() const { return m_registry; }
    DeviceSpecModel *deviceSpecModel() const;

    // The id of the new row, or -1 when the transaction failed.
    int addPreset(const Pxa::DPreset &preset, const PresetDeviceSpec &spec);
    // The device's working preset, renamed, with the device's profile.
    int addDevicePreset(DeviceObject *device, const QString &name);
    // The id of a stored preset equal to the given one under its name (or a
    // numbered name free for the profile), else of a new row; -1 on failure.
    // The preset's name item takes the name it is stored under.
    int findOrAddPreset(Pxa::DPreset &preset, const PresetDeviceSpec &spec);

    QList<PresetObject *> allPresets() const;
    QList<PresetObject *> userPresets() const;
    int userPresetCount() const;
    PresetObject *presetObjectAt(int row) const;
    PresetObject *findPreset(const QString &name, const PresetDeviceSpec &spec) const;
    bool validatePresets();

    bool checkVirtualMatrixPreset();
    void fitVirtualMatrixPreset();
    void editVirtualMatrixPreset(const std::function<void(Pxa::DPreset *)> &edit);
    VirtualMatrixPresetObject *virtualMatrixPresetObject() const;
    Pxa::DPreset *virtualMatrixPreset() const;

    // The scenario database manager's names of the above.
    void updateVirtualMatrixPreset() override { fitVirtualMatrixPreset(); }
    bool isVirtualMatrixPresetValid() override { return checkVirtualMatrixPreset(); }
    bool arePresetsValid() override { return validatePresets(); }

protected:
    AbstractPersistentObject *createObject(const QSqlRecord &row) override;

private:
    bool hasAutoEqs() const;
    int autoEqCount() const;
    void saveVirtualMatrixPreset();

    DCRUniversal *m_registry;
};

} // namespace Pxl
