#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSharedPointer>
#include <QSortFilterProxyModel>
#include <QVector>

#include <memory>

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
// marked ("active", "active*" when modified), per preset the actions Load,
// Load and Sync, Rename and Delete, an extra row that stores the device's
// current settings as a new preset, and downloads of user presets dropped
// from a found device of the same identity.
class LocalPresetLibraryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { ObjectRole = 257, KindRole = 512, ActionsRole = 513, ContextActionsRole = 517 };
    enum Action { LoadAction = 0, LoadAndSyncAction = 1, RenameAction = 3, DeleteAction = 5 };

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

    void setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations);
    void setDevice(DeviceObject *device);
    DeviceObject *device() const { return m_device; }
    FilterModel *filterModel() const { return m_filter; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::DropActions supportedDropActions() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // Shows the new-preset row and answers its name cell.
    QModelIndex beginNewPreset();
    void cancelNewPreset();
    bool isNewPresetShown() const { return m_newPresetShown; }
    int rowOfPreset(const PresetObject *preset) const;
    // "Preset <yy-MM-dd HH:mm>" of now.
    static QString defaultUserPresetName();

    void loadPreset(PresetObject *preset);
    void loadAndSyncPreset(PresetObject *preset);

signals:
    void presetRenameRequested(const Pxl::PresetObject *preset);
    void downloadStarted(const QString &text);
    void downloadFinished();
    void downloadFailed(const QString &report);
    void loadingPresetFailed(const QString &name, const QString &reason);
    // Load and Sync loaded the preset into the scenario but could not sync
    // it: no found device is mapped to the scenario device (any more).
    void syncNotDone(const QString &name, const QString &reason);

private slots:
    void onActionTriggered();

private:
    struct Row
    {
        QPointer<PresetObject> preset;
        QVector<QSharedPointer<QObject>> actions;
        QString incompatibility;
    };

    void rebuildRows();
    Row buildRow(int filterRow);
    void updateRowActions(Row &row);
    void updateAllRowActions();
    void onDeviceValueChanged(const QString &key);
    void onSourceObjectChanged(int sourceRow, const QString &key);
    bool loadInto(PresetObject *preset);
    bool isPresetRow(int row) const { return row >= 0 && row < m_rows.size(); }

    QPointer<PresetsSystemModel> m_presets;
    QPointer<PresetLibraryDeviceLink> m_link;
    FilterModel *m_filter;
    QVector<Row> m_rows;
    QPointer<DeviceObject> m_device;
    QPointer<AbstractMappedDevice> m_mapped;
    PresetLibraryDownloads *m_downloads;
    bool m_newPresetShown = false;
    std::shared_ptr<const UserPresetListDecorations> m_decorations;
};

} // namespace Pxl
