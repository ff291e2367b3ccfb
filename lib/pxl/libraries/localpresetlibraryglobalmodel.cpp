/*
 * Mirrors the scenario's presets model row by row and serves it as a three-column table. Signals
 * from the source model drive m_rows, and each change is bracketed by this model's own begin and
 * end calls, so views see the two models move together. Edits and row commands act on the preset
 * or are passed on as signals, and a deleted row vanishes when the source reports the removal. For
 * dropped device presets, acceptsDevicePresets checks the source identity against the libraries,
 * then downloadDevicePresets needs candidateSpecs to come down to a single profile.
 */
#include "pxl/libraries/localpresetlibraryglobalmodel.h"

#include <QCoreApplication>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxl/core/itemroles.h"
#include "pxl/libraries/localuserpresetmimedata.h"
#include "pxl/libraries/presetlibrarydevicelink.h"
#include "pxl/libraries/presetlibrarydownloads.h"
#include "pxl/libraries/userpresetlistdecorations.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

namespace {

constexpr int globalLibraryColumns = 3;

} // namespace

LocalPresetLibraryGlobalModel::LocalPresetLibraryGlobalModel(ScenarioDbManager *manager,
                                                             PresetLibraryDeviceLink *link, QObject *parent)
    : LocalPresetLibraryTableModel(manager ? qobject_cast<PresetsSystemModel *>(manager->presetsModel()) : nullptr,
                                   link, globalLibraryColumns, parent)
    , m_manager(manager)
{
    // Row numbers are the same in both models, so first and last pass through unchanged. Each
    // begin call is tied to the source's signal before the change and each end call to the one
    // after it; m_rows must change between the two, or rowCount would disagree with what the views
    // were told.
    if (m_presets) {
        connect(m_presets, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        connect(m_presets, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            // The source already holds the new presets at this point, so they can be read by their
            // final row. Going upwards keeps each insert position right: for rows 2 to 4, row 3 is
            // inserted after row 2 is in place.
            for (int r = first; r <= last; ++r)
                m_rows.insert(r, buildRow(r));
            endInsertRows();
        });
        connect(m_presets, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
        connect(m_presets, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            // The last row is included: removing 2 to 4 takes out 4 - 2 + 1 = 3 rows.
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
        });
        connect(m_presets, &QAbstractItemModel::modelAboutToBeReset, this, [this]() { beginResetModel(); });
        connect(m_presets, &QAbstractItemModel::modelReset, this, [this]() {
            rebuildRows();
            endResetModel();
        });
        connect(m_presets, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                    // A change in any source column is reported for the full width of the row,
                    // since the columns here are put together from several properties of the
                    // preset.
                    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), globalLibraryColumns - 1),
                                     roles);
                });
    }
    // The first fill needs no reset signals, as no view can be attached during construction. It
    // runs after the base is built, because a virtual call from the base constructor would not
    // reach this class.
    rebuildRows();
}

LocalPresetLibraryGlobalModel::~LocalPresetLibraryGlobalModel() = default;

// Sends no signals itself; once views are attached it must run inside a model reset.
void LocalPresetLibraryGlobalModel::rebuildRows()
{
    m_rows.clear();
    const int count = m_presets ? m_presets->rowCount() : 0;
    for (int r = 0; r < count; ++r)
        m_rows.append(buildRow(r));
}

LocalPresetLibraryGlobalModel::Row LocalPresetLibraryGlobalModel::buildRow(int sourceRow)
{
    Row row;
    row.preset = m_presets ? m_presets->presetObjectAt(sourceRow) : nullptr;
    return row;
}

// An index out of range or a row whose preset is null yields an empty list. The blank command in
// the middle is the separator.
RowCommands LocalPresetLibraryGlobalModel::rowCommands(int row) const
{
    PresetObject *preset = row >= 0 && row < m_rows.size() ? m_rows.at(row).preset.data() : nullptr;
    if (!preset)
        return {};
    return {rowCommand(RenameCommand, tr("Rename this Preset"), "pencil32"), RowCommand(),
            rowCommand(DeleteCommand, tr("Delete \"%1\"").arg(preset->name()), "minus32")};
}

// Renaming is only requested here; the new name comes back through setData. The preset must not be
// null, as deleting calls straight into it.
void LocalPresetLibraryGlobalModel::runCommand(Command command, PresetObject *preset)
{
    if (command == RenameCommand)
        emit presetRenameRequested(preset);
    else if (command == DeleteCommand)
        preset->removeFromDb(); // removing the preset removes its row through the presets model
}

int LocalPresetLibraryGlobalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant LocalPresetLibraryGlobalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Name");
    if (section == 1)
        return tr("Type");
    // The menu column gets an empty heading.
    return QString();
}

QVariant LocalPresetLibraryGlobalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    PresetObject *preset = row.preset;
    // A row may hold no preset; it then stays in the table but gives no data until the source
    // removes or rebuilds it.
    if (!preset)
        return QVariant();
    // These two roles are answered alike in each column, so a caller need not know which column
    // holds the menu. The cast to QObject matters because a QVariant keeps the exact pointer type
    // it was given.
    if (role == ObjectRole)
        return QVariant::fromValue(static_cast<QObject *>(preset));
    if (role == RowCommandsRole)
        return QVariant::fromValue(rowCommands(index.row()));
    DeviceSpecObject *spec = preset->deviceSpec();
    const UserPresetListDecorations &decorations = *m_decorations;
    switch (index.column()) {
    case 0:
        // Presets for which the scenario has no device are dimmed; one
        // without a profile is shown plainly.
        return nameCellData(*preset, role, QString(),
                            !spec || spec->isUsedInScenario() ? QVariant() : QVariant(decorations.weakTextColour()));
    // A preset without a profile shows a question mark as both name and label.
    case 1:
        return trailingCellData(role, spec ? spec->name() : QStringLiteral("?"),
                                spec ? spec->label() : QStringLiteral("?"), -1);
    case 2:
        return role == EditorItemsRole ? QVariant::fromValue(rowCommands(index.row())) : decorations.menuCellData(role);
    default:
        return QVariant();
    }
}

bool LocalPresetLibraryGlobalModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Running a command comes in as a setData call and is handled before the edit checks, since
    // its role is not EditRole. An edit renames the preset of the row whatever the column.
    if (role == RunRowCommandRole)
        return index.isValid() && runRowCommand(index.row(), value);
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    return renamePreset(index.row(), value);
}

// The DSP library is asked only about an identity with exactly one model id. Others, and those it
// doesn't know, go to the speaker library, which compares vendor and device type but not the
// models.
bool LocalPresetLibraryGlobalModel::knowsIdentity(const Pxa::DeviceIdentity &identity) const
{
    if (!m_manager)
        return false;
    if (identity.modelIds.size() == 1 && m_manager->dspLibrary()
        && m_manager->dspLibrary()->knowsDefinition(identity.toString()))
        return true;
    return m_manager->speakerLibrary()
        && m_manager->speakerLibrary()->hasSystemWithDsp(identity.vendor, identity.deviceTypeId);
}

bool LocalPresetLibraryGlobalModel::acceptsDevicePresets(const UserPresetMimeData &presets) const
{
    const Pxa::DeviceIdentity identity = presets.sourceDevice();
    // The check for model ids is needed because the speaker library's test ignores them and could
    // accept an identity that has none.
    return !identity.modelIds.isEmpty() && knowsIdentity(identity);
}

// The sources are tried from the most to the least certain, and the first that answers wins. The
// conditions for the DSP library match those in knowsIdentity and should change together with
// them.
QVector<PresetDeviceSpec> LocalPresetLibraryGlobalModel::candidateSpecs(const UserPresetMimeData &data) const
{
    Pxa::PresetListSyncer *syncer = data.presetListSyncer();
    // A mapped scenario device already has a profile, so nothing has to be derived from the
    // identity.
    if (m_link && syncer) {
        if (DeviceObject *object = m_link->scenarioDeviceFor(syncer->device()))
            return {object->presetDeviceSpec()};
    }
    const Pxa::DeviceIdentity identity = data.sourceDevice();
    if (identity.modelIds.size() == 1 && m_manager && m_manager->dspLibrary()
        && m_manager->dspLibrary()->knowsDefinition(identity.toString())) {
        PresetDeviceSpec spec;
        spec.category = 0;
        spec.vendorId = identity.vendor;
        spec.deviceTypeId = identity.deviceTypeId;
        spec.modelId = identity.modelIds.first();
        return {spec};
    }
    // This can yield several profiles when more than one fits the source device, or none.
    if (m_manager && m_manager->speakerLibrary())
        return m_manager->speakerLibrary()->deviceSpecsFor(identity);
    return {};
}

bool LocalPresetLibraryGlobalModel::downloadDevicePresets(const UserPresetMimeData &presets)
{
    const QVector<PresetDeviceSpec> candidates = candidateSpecs(presets);
    // Storing needs one definite profile, so none and several are treated alike. The result is
    // true here too, although nothing was downloaded and the signal was sent instead.
    if (candidates.size() != 1) {
        emit presetSourceIdentificationFailed();
        return true;
    }
    m_downloads->download(presets.presetListSyncer(), presets.devicePresetIndexes(), candidates.first());
    return true;
}

} // namespace Pxl
