#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include <memory>

#include "pxl/libraries/rowaction.h"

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
    // Item data roles beyond Qt's own, as the preset tables' delegates read
    // them: the row's preset (an AbstractPersistentObject pointer), the cell's
    // kind ("validated" for the name cell, "menu" for the menu cell), the
    // actions of a menu cell and those of a row's context menu (both lists of
    // RowAction pointers).
    enum Role { ObjectRole = 257, KindRole = 512, ActionsRole = 513, ContextActionsRole = 517 };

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
    // What a row action does with the row's preset.
    enum class Command { Load, LoadAndSync, Rename, Delete };

    struct Row
    {
        QPointer<PresetObject> preset;
        QVector<QSharedPointer<RowAction>> actions;
        QString incompatibility;
    };

    // The presets model and the link are not owned; either may be null.
    LocalPresetLibraryTableModel(PresetsSystemModel *presets, PresetLibraryDeviceLink *link, int columns,
                                 QObject *parent);

    virtual void rebuildRows() = 0;
    // Whether the table takes the user presets of that device, and takes them.
    virtual bool acceptsDevicePresets(const UserPresetMimeData &presets) const = 0;
    virtual bool downloadDevicePresets(const UserPresetMimeData &presets) = 0;
    // A row action's command was given for the preset.
    virtual void runCommand(Command command, const QPointer<PresetObject> &preset) = 0;
    // A row action that gives the command for the preset when triggered.
    QSharedPointer<RowAction> makeAction(const QString &text, const char *icon, Command command,
                                         const QPointer<PresetObject> &preset);
    // A separator between a row's actions.
    QSharedPointer<RowAction> makeSeparator() const;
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
