#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include <memory>

namespace Pxl {

class PresetLibraryDeviceLink;
class PresetLibraryDownloads;
class PresetObject;
class PresetsSystemModel;
class UserPresetListDecorations;
class UserPresetMimeData;

// What the scenario's preset library tables share: one row per preset with
// its menu of actions, the decorations they are drawn with, drags of the
// presets, renames and the downloads of user presets dropped from a device.
class LocalPresetLibraryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ~LocalPresetLibraryTableModel() override;

    void setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Every cell drags and takes drops; names are edited in place.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    // Copies of user presets from a found device, as the table accepts them.
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    // The presets of the preset rows among the indexes, each once.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    int rowOfPreset(const PresetObject *preset) const;

signals:
    void presetRenameRequested(const Pxl::PresetObject *preset);
    void downloadStarted(const QString &text);
    void downloadFinished();
    void downloadFailed(const QString &report);

protected:
    // The role the delegates read a cell's kind from ("validated" for the name cell).
    static constexpr int KindRole = 512;

    struct Row
    {
        QPointer<PresetObject> preset;
        QVector<QSharedPointer<QObject>> actions;
        QString incompatibility;
    };

    // The presets model and the link are not owned; either may be null.
    LocalPresetLibraryTableModel(PresetsSystemModel *presets, PresetLibraryDeviceLink *link, int columns,
                                 QObject *parent);

    virtual void rebuildRows() = 0;
    // Whether the table takes the user presets of that device, and takes them.
    virtual bool acceptsDevicePresets(const UserPresetMimeData &presets) const = 0;
    virtual bool downloadDevicePresets(const UserPresetMimeData &presets) = 0;
    // The action at that place of a row's menu was triggered for its preset.
    virtual void actionTriggered(int action, const QPointer<PresetObject> &preset) = 0;
    // A menu action of a row (a separator without icon) whose trigger
    // reaches actionTriggered.
    QSharedPointer<QObject> makeAction(const QString &text, const char *icon);
    // The name cell of a preset row: the name, the tool tip (the name when
    // empty) and the foreground the table gives it.
    QVariant nameCellData(PresetObject &preset, int role, const QString &toolTip,
                          const QVariant &foreground) const;
    // A trailing text column: weak, right-aligned, with a size hint of that
    // many characters unless it is negative.
    QVariant trailingCellData(int role, const QString &text, const QString &toolTip, int sizeHintChars) const;
    // Renames the preset of a preset row; false without one.
    bool renamePreset(int row, const QVariant &name);

    QPointer<PresetsSystemModel> m_presets;
    QPointer<PresetLibraryDeviceLink> m_link;
    QVector<Row> m_rows;
    PresetLibraryDownloads *m_downloads;
    std::shared_ptr<const UserPresetListDecorations> m_decorations;

private slots:
    void onActionTriggered();

private:
    int m_columns;
};

} // namespace Pxl
