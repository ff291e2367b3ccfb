#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>

#include "pxl/core/rowcommand.h"

namespace Pxl {

class PresetLibraryDeviceLink;
class PresetLibraryDownloads;
class PresetObject;
class PresetsSystemModel;
class UserPresetListDecorations;
class UserPresetMimeData;

// What the scenario's preset library tables share: one row per preset with
// its menu of row commands, the decorations they are drawn with, drags of the
// presets, renames and the downloads of user presets dropped from a device.
class LocalPresetLibraryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The row's preset (an AbstractPersistentObject pointer); the other roles
    // are the shared item roles (pxl/core/itemroles.h).
    enum Role { ObjectRole = 257 };
    // The ids of the row commands: what a row command does with the row's preset.
    enum Command { LoadCommand, LoadAndSyncCommand, RenameCommand, DeleteCommand };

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
    // The menu of a preset row, as the row's state allows; empty for another row.
    virtual RowCommands rowCommands(int row) const = 0;

signals:
    void presetRenameRequested(const Pxl::PresetObject *preset);
    void downloadStarted(const QString &text);
    void downloadFinished();
    void downloadFailed(const QString &report);

protected:
    struct Row
    {
        QPointer<PresetObject> preset;
        QString incompatibility;
    };

    // The presets model and the link are not owned; either may be null.
    LocalPresetLibraryTableModel(PresetsSystemModel *presets, PresetLibraryDeviceLink *link, int columns,
                                 QObject *parent);

    virtual void rebuildRows() = 0;
    // Whether the table takes the user presets of that device, and takes them.
    virtual bool acceptsDevicePresets(const UserPresetMimeData &presets) const = 0;
    virtual bool downloadDevicePresets(const UserPresetMimeData &presets) = 0;
    // A row command was chosen for the preset.
    virtual void runCommand(Command command, PresetObject *preset) = 0;
    // Runs a command that a preset row offers (a view's setData with
    // RunRowCommandRole); false otherwise.
    bool runRowCommand(int row, const QVariant &command);
    // A row command with the application style's icon of that name.
    static RowCommand rowCommand(Command id, const QString &text, const char *iconName, bool enabled = true,
                              bool visible = true);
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

private:
    int m_columns;
};

} // namespace Pxl
