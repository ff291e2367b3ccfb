#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include <memory>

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
// kind of hardware each preset is for and a menu of row actions (rename,
// delete). Its rows mirror the scenario's presets model. User presets dropped
// from a device are downloaded into the library under the device profile
// worked out from the source device.
class LocalPresetLibraryGlobalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { ObjectRole = 257, KindRole = 512, ActionsRole = 513 };

    // The manager and the link are not owned; the link may be null.
    LocalPresetLibraryGlobalModel(ScenarioDbManager *manager, PresetLibraryDeviceLink *link,
                                  QObject *parent = nullptr);
    ~LocalPresetLibraryGlobalModel() override;

    void setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::DropActions supportedDropActions() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    int rowOfPreset(const PresetObject *preset) const;
    // The profiles the presets of the source device could be stored under:
    // the mapped scenario device's, else an amplifier profile of an identity
    // the DSP library knows, else those the speaker library derives.
    QVector<PresetDeviceSpec> candidateSpecs(const UserPresetMimeData &data) const;

signals:
    void presetRenameRequested(const Pxl::PresetObject *preset);
    void downloadStarted(const QString &text);
    void downloadFinished();
    void downloadFailed(const QString &report);
    void presetSourceIdentificationFailed();

private slots:
    void onActionTriggered();

private:
    struct Row
    {
        QPointer<PresetObject> preset;
        QVector<QSharedPointer<QObject>> actions;
    };

    Row buildRow(int sourceRow);
    void rebuildRows();
    bool knowsIdentity(const Pxa::DeviceIdentity &identity) const;

    QPointer<ScenarioDbManager> m_manager;
    QPointer<PresetsSystemModel> m_presets;
    QPointer<PresetLibraryDeviceLink> m_link;
    QVector<Row> m_rows;
    PresetLibraryDownloads *m_downloads;
    std::shared_ptr<const UserPresetListDecorations> m_decorations;
};

} // namespace Pxl
