#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

#include "pxl/libraries/localpresetlibrarytablemodel.h"
#include "pxl/scenario/presetdevicespec.h"

namespace Pxl {

class AbstractMappedDevice;
class DeviceObject;
class PresetLibraryDeviceLink;
class PresetLibraryDownloads;
class PresetObject;
class PresetsSystemModel;
class UserPresetListDecorations;

// The library presets of one scenario device: those whose device profile
// equals the device's current profile, with the device's active preset
// marked ("active", "active*" when modified), per preset the row commands
// Load, Load and Sync, Rename and Delete, an extra row that stores the device's
// current settings as a new preset, and downloads of user presets dropped
// from a found device of the same identity.
class LocalPresetLibraryModel : public LocalPresetLibraryTableModel
{
    Q_OBJECT
public:
    // Selects the presets of a profile; a profile of device type 0 without
    // a system type selects every preset. The virtual matrix preset and, with
    // a profile set, presets without a profile are never listed.
    class FilterModel : public QSortFilterProxyModel
    {
    public:
        FilterModel(PresetsSystemModel *presets, QObject *parent);
        void setDeviceSpec(const PresetDeviceSpec &spec);
        const PresetDeviceSpec &deviceSpec() const { return m_spec; }

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

    private:
        QPointer<PresetsSystemModel> m_presets;
        PresetDeviceSpec m_spec;
    };

    // The presets model and the link are not owned; the link may be null.
    LocalPresetLibraryModel(PresetsSystemModel *presets, PresetLibraryDeviceLink *link, QObject *parent = nullptr);
    ~LocalPresetLibraryModel() override;

    void setDevice(DeviceObject *device);
    DeviceObject *device() const;
    FilterModel *filterModel() const { return m_filter; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Shows the new-preset row and answers its name cell.
    QModelIndex beginNewPreset();
    void cancelNewPreset();
    bool isNewPresetShown() const { return m_newPresetShown; }
    // "Preset <yy-MM-dd HH:mm>" of now.
    static QString defaultUserPresetName();

    void loadPreset(PresetObject *preset);
    // Load, Load and Sync (shown while a found device is mapped, enabled when
    // it is in step), separator, Rename, separator, Delete.
    RowCommands rowCommands(int row) const override;
    void loadAndSyncPreset(PresetObject *preset);

signals:
    void loadingPresetFailed(const QString &name, const QString &reason);
    // Load and Sync loaded the preset into the scenario but could not sync
    // it: no found device is mapped to the scenario device (any more).
    void syncNotDone(const QString &name, const QString &reason);

private:
    void rebuildRows() override;
    void runCommand(Command command, PresetObject *preset) override;
    // Presets of a device of the device's own identity, stored under its profile.
    bool acceptsDevicePresets(const UserPresetMimeData &presets) const override;
    bool downloadDevicePresets(const UserPresetMimeData &presets) override;
    Row buildRow(int filterRow);
    void mappingChanged();
    void onDeviceValueChanged(const QString &key);
    bool loadInto(PresetObject *preset);
    bool isPresetRow(int row) const { return row >= 0 && row < m_rows.size(); }

    FilterModel *m_filter;
    QPointer<DeviceObject> m_device;
    QPointer<AbstractMappedDevice> m_mapped;
    bool m_newPresetShown = false;
};

} // namespace Pxl
