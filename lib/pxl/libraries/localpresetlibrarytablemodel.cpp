/*
 * Backs the scenario's preset tables with the row list m_rows, which the subclass refills in
 * rebuildRows and the methods here read. A row command passes from runRowCommand through the
 * subclass's rowCommands, which says what the row offers, to its runCommand. A drag out is packed
 * by mimeData as local preset data, while a drop is judged by canDropMimeData and handed by
 * dropMimeData to the subclass. Rows hold their presets by guarded pointer, so a row can outlast
 * its preset and then counts as a row without one.
 */
#include "pxl/libraries/localpresetlibrarytablemodel.h"

#include <algorithm>

#include "pxl/core/itemroles.h"
#include "pxl/libraries/localuserpresetmimedata.h"
#include "pxl/libraries/presetlibrarydevicelink.h"
#include "pxl/libraries/presetlibrarydownloads.h"
#include "pxl/libraries/userpresetlistdecorations.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"

namespace Pxl {

// The rows start empty: rebuildRows is pure virtual here and cannot reach the subclass during this
// constructor. The downloads object is a child of the model and is deleted with it.
LocalPresetLibraryTableModel::LocalPresetLibraryTableModel(PresetsSystemModel *presets,
                                                           PresetLibraryDeviceLink *link, int columns,
                                                           QObject *parent)
    : QAbstractTableModel(parent)
    , m_presets(presets)
    , m_link(link)
    , m_downloads(new PresetLibraryDownloads(presets, this))
    , m_decorations(std::make_shared<UserPresetListDecorations>())
    , m_columns(columns)
{
    connect(m_downloads, &PresetLibraryDownloads::downloadStarted, this,
            &LocalPresetLibraryTableModel::downloadStarted);
    connect(m_downloads, &PresetLibraryDownloads::downloadFinished, this,
            &LocalPresetLibraryTableModel::downloadFinished);
    connect(m_downloads, &PresetLibraryDownloads::downloadFailed, this,
            &LocalPresetLibraryTableModel::downloadFailed);
}

LocalPresetLibraryTableModel::~LocalPresetLibraryTableModel() = default;

// A null argument is replaced by default decorations, because the cell methods use m_decorations
// without testing it. The rows are rebuilt inside a model reset, so indexes taken before this call
// are no longer valid.
void LocalPresetLibraryTableModel::setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations)
{
    beginResetModel();
    m_decorations = decorations ? std::move(decorations) : std::make_shared<UserPresetListDecorations>();
    rebuildRows();
    endResetModel();
}

RowCommand LocalPresetLibraryTableModel::rowCommand(Command id, const QString &text, const char *iconName, bool enabled,
                                                 bool visible)
{
    return RowCommand{int(id), text, QString::fromLatin1(iconName), enabled, visible};
}

bool LocalPresetLibraryTableModel::runRowCommand(int row, const QVariant &command)
{
    // The row may go while the command runs (a delete removes it).
    const QPointer<PresetObject> preset = row >= 0 && row < m_rows.size() ? m_rows.at(row).preset : nullptr;
    if (!preset)
        return false;
    const int id = command.toInt();
    // The command checks again what the menu showed when it was opened: the
    // device may have gone meanwhile, which the command tells.
    const RowCommands offered = rowCommands(row);
    // Only the id has to match. A command that is offered but disabled or hidden still reaches
    // runCommand, so its state has to be tested there.
    const bool runs = std::any_of(offered.cbegin(), offered.cend(),
                                  [id](const RowCommand &c) { return !c.isSeparator() && c.id == id; });
    if (!runs)
        return false;
    runCommand(Command(id), preset);
    // True means that the command was handed over; runCommand returns nothing, so its outcome is
    // not known here.
    return true;
}

QVariant LocalPresetLibraryTableModel::nameCellData(PresetObject &preset, int role, const QString &toolTip,
                                                   const QVariant &foreground) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return preset.name();
    case Qt::ToolTipRole:
        return toolTip.isEmpty() ? preset.name() : toolTip;
    case Qt::ForegroundRole:
        return foreground;
    case Qt::SizeHintRole:
        return m_decorations->sizeHintData(preset.name().size());
    case EditorTypeRole:
        return QStringLiteral("validated");
    default:
        return QVariant();
    }
}

// True tells that the row had a preset to take the name, not that setValue accepted it.
bool LocalPresetLibraryTableModel::renamePreset(int row, const QVariant &name)
{
    PresetObject *preset = row >= 0 && row < m_rows.size() ? m_rows.at(row).preset.data() : nullptr;
    if (!preset)
        return false;
    preset->setValue(QStringLiteral("name"), name);
    return true;
}

// The table is flat, so a valid parent, being a cell, has no columns beneath it.
int LocalPresetLibraryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

Qt::ItemFlags LocalPresetLibraryTableModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the area outside the cells; the flag lets drops land there,
    // also while the table has no rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// The cast recognises the drag by its class, so drags of other kinds are refused. Presets dragged
// out of a scenario table answer isLocal with true and are refused too. The drop position plays no
// part.
bool LocalPresetLibraryTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                                   const QModelIndex &) const
{
    const auto *presets = qobject_cast<const UserPresetMimeData *>(data);
    if (!presets || presets->isLocal() || action != Qt::CopyAction)
        return false;
    return acceptsDevicePresets(*presets);
}

bool LocalPresetLibraryTableModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                                const QModelIndex &)
{
    const auto *presets = qobject_cast<const UserPresetMimeData *>(data);
    return presets && downloadDevicePresets(*presets);
}

QVariant LocalPresetLibraryTableModel::trailingCellData(int role, const QString &text, const QString &toolTip,
                                                       int sizeHintChars) const
{
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::ToolTipRole:
        return toolTip;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return m_decorations->weakTextColour();
    case Qt::SizeHintRole:
        // A negative count gives an invalid variant, which leaves the size to the view: 12 asks
        // the decorations for 12 characters, -1 for nothing.
        return sizeHintChars < 0 ? QVariant() : m_decorations->sizeHintData(sizeHintChars);
    default:
        return QVariant();
    }
}

// Drags out are copies as well, since Qt takes the supported drag actions from here unless they
// are set separately.
Qt::DropActions LocalPresetLibraryTableModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

// A selected row arrives as one index per cell, so a preset equal to the last one added is
// skipped: cells of rows A, A, B, B give A, B. This relies on the cells of a row following one
// another. The caller owns the returned object.
QMimeData *LocalPresetLibraryTableModel::mimeData(const QModelIndexList &indexes) const
{
    QList<PresetObject *> presets;
    for (const QModelIndex &index : indexes) {
        // A row without a preset (a new-preset row) adds nothing to the drag.
        PresetObject *preset = index.isValid() && index.row() < m_rows.size() ? m_rows.at(index.row()).preset : nullptr;
        if (preset && (presets.isEmpty() || presets.last() != preset))
            presets.append(preset);
    }
    return new LocalUserPresetMimeData(presets);
}

int LocalPresetLibraryTableModel::rowOfPreset(const PresetObject *preset) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        // The null test keeps a null argument from matching a row that has no preset.
        if (preset && m_rows.at(r).preset == preset)
            return r;
    }
    return -1;
}

} // namespace Pxl
