#pragma once

#include <QPointer>
#include <QVector>

#include "pxl/libraries/localpresetlibrarytablemodel.h"
#include "pxl/scenario/presetdevicespec.h"

namespace Pxa {
class DeviceIdentity;
}

namespace Pxl {

class PresetLibraryDeviceLink;
class PresetLibraryDownloads;
class PresetObject;
class PresetsSystemModel;
class ScenarioDbManager;
class UserPresetListDecorations;
class UserPresetMimeData;

// The scenario's whole preset library as a flat table: name (editable), the
// kind of hardware each preset is for and a menu of row commands (rename,
// delete). Its rows mirror the scenario's presets model. User presets dropped
// from a device are downloaded into the library under the device profile
// worked out from the source device.
class LocalPresetLibraryGlobalModel : public LocalPresetLibraryTableModel
{
    Q_OBJECT
public:
    // The manager and the link are not owned; the link may be null.
    LocalPresetLibraryGlobalModel(ScenarioDbManager *manager, PresetLibraryDeviceLink *link,
                                  QObject *parent = nullptr);
    ~LocalPresetLibraryGlobalModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The profiles the presets of the source device could be stored under:
    // the mapped scenario device's, else an amplifier profile of an identity
    // the DSP library knows, else those the speaker library derives.
    QVector<PresetDeviceSpec> candidateSpecs(const UserPresetMimeData &data) const;
    // Rename, separator, Delete.
    RowCommands rowCommands(int row) const override;

signals:
    void presetSourceIdentificationFailed();

private:
    Row buildRow(int sourceRow);
    void rebuildRows() override;
    void runCommand(Command command, PresetObject *preset) override;
    // Presets of a device whose identity the scenario's libraries know.
    bool acceptsDevicePresets(const UserPresetMimeData &presets) const override;
    // Under the one profile the source device stands for; several or none
    // ask the user (presetSourceIdentificationFailed).
    bool downloadDevicePresets(const UserPresetMimeData &presets) override;
    bool knowsIdentity(const Pxa::DeviceIdentity &identity) const;

    QPointer<ScenarioDbManager> m_manager;
};

} // namespace Pxl
