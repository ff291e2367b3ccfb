/*
 * Lists the presets that fit one device, and lets the user load, sync, rename, delete or add them.
 * An inner filter narrows the presets model to the device's profile; m_rows copies the filter's
 * rows together with the result of checking each preset against the device. Structural changes in
 * the filter reach views as a full reset, while changes of the device or its mapping refresh the
 * affected cells or the filter. An extra row after the presets, shown between beginNewPreset and
 * cancelNewPreset, takes the name of a new preset.
 */
#include "pxl/libraries/localpresetlibrarymodel.h"

#include <QDateTime>
#include <QDebug>

#include "pxa/devices/presetlistsyncer.h"
#include "pxl/core/itemroles.h"
#include "pxl/libraries/localuserpresetmimedata.h"
#include "pxl/libraries/presetlibrarydevicelink.h"
#include "pxl/libraries/presetlibrarydownloads.h"
#include "pxl/libraries/userpresetlistdecorations.h"
#include "pxl/scenario/abstractmappeddevice.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicespecmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenarioerrors.h"

namespace Pxl {

namespace {

constexpr int localLibraryColumns = 4;
// The syncState() value that a mapped device must have before a preset can be loaded and synced in
// one go.
constexpr int localLibraryInSync = 6;

} // namespace

LocalPresetLibraryModel::FilterModel::FilterModel(PresetsSystemModel *presets, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_presets(presets)
{
    setSourceModel(presets);
}

void LocalPresetLibraryModel::FilterModel::setDeviceSpec(const PresetDeviceSpec &spec)
{
    m_spec = spec;
    // The filter then reports rows that come or go, and those signals rebuild the outer model.
    invalidateFilter();
}

// The preset with id 1 is hidden whatever the profile. A profile with device type 0 and no system
// type means no restriction; with any other, a preset that has no profile of its own is left out.
bool LocalPresetLibraryModel::FilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    PresetObject *preset = m_presets ? m_presets->presetObjectAt(sourceRow) : nullptr;
    if (!preset || preset->id() == 1)
        return false;
    if (m_spec.deviceTypeId == 0 && m_spec.systemType.isEmpty())
        return true;
    DeviceSpecObject *spec = preset->deviceSpec();
    return spec && spec->spec() == m_spec;
}

LocalPresetLibraryModel::LocalPresetLibraryModel(PresetsSystemModel *presets, PresetLibraryDeviceLink *link,
                                                 QObject *parent)
    : LocalPresetLibraryTableModel(presets, link, localLibraryColumns, parent)
    , m_filter(new FilterModel(presets, this))
{
    // Any structural change becomes a reset, which avoids keeping row numbers in step with the
    // filter. The filter can report one change as several separate ranges, and each range then
    // causes its own reset.
    auto begin = [this]() { beginResetModel(); };
    auto end = [this]() {
        rebuildRows();
        endResetModel();
    };
    // These four signals come before the change and the next four after it. They must stay paired,
    // so that each beginResetModel is followed by an endResetModel.
    connect(m_filter, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(m_filter, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(m_filter, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(m_filter, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, end);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, end);
    connect(m_filter, &QAbstractItemModel::modelReset, this, end);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, end);
    connect(m_filter, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), localLibraryColumns - 1), roles);
            });
    if (m_link)
        connect(m_link, &PresetLibraryDeviceLink::mappingChanged, this, &LocalPresetLibraryModel::mappingChanged);
    rebuildRows();
}

LocalPresetLibraryModel::~LocalPresetLibraryModel() = default;

void LocalPresetLibraryModel::setDevice(DeviceObject *device)
{
    if (device == m_device)
        return;
    // Without this, changes of the previous device would still refresh the table and could alter
    // the filter.
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    // The device is set before the filter's profile, because the new profile can rebuild the rows
    // at once and buildRow checks the presets against m_device.
    m_device = device;
    m_mapped = m_link && device ? m_link->mappedDevice(device) : nullptr;
    if (m_device) {
        m_filter->setDeviceSpec(m_device->presetDeviceSpec());
        connect(m_device, &AbstractPersistentObject::somethingChanged, this,
                &LocalPresetLibraryModel::onDeviceValueChanged);
    }
    // Needed even when the filter reports nothing: two devices of the same profile accept the same
    // rows, but the compatibility of each preset is checked against the device itself.
    beginResetModel();
    rebuildRows();
    endResetModel();
}

// Must run inside a model reset, except in the constructor. It leaves the new-preset row alone,
// which simply moves to the new end of the table.
void LocalPresetLibraryModel::rebuildRows()
{
    m_rows.clear();
    for (int r = 0; r < m_filter->rowCount(); ++r)
        m_rows.append(buildRow(r));
}

LocalPresetLibraryModel::Row LocalPresetLibraryModel::buildRow(int filterRow)
{
    Row row;
    // Filter rows and source rows differ as soon as one preset is hidden, so the row is mapped
    // back before the preset is looked up.
    const QModelIndex source = m_filter->mapToSource(m_filter->index(filterRow, 0));
    row.preset = m_presets ? m_presets->presetObjectAt(source.row()) : nullptr;
    // An empty text means compatible. The result is stored, so it stays as it was until the rows
    // are rebuilt; without a device it is empty.
    if (m_device && row.preset)
        row.incompatibility = m_device->verifyPreset(row.preset->preset());
    return row;
}

// Loading needs a compatible preset, and syncing also a mapped device in state 6. A compatible
// preset with the device in state 3 can thus be loaded but not synced; without a mapped device the
// state counts as 0.
RowCommands LocalPresetLibraryModel::rowCommands(int r) const
{
    if (!isPresetRow(r) || !m_rows.at(r).preset)
        return {};
    const Row &row = m_rows.at(r);
    const QString name = row.preset->name();
    const bool compatible = row.incompatibility.isEmpty();
    const int state = m_mapped ? m_mapped->syncState() : 0;
    return {rowCommand(LoadCommand, tr("Load \"%1\" to Scenario").arg(name), "turnright32", compatible),
            rowCommand(LoadAndSyncCommand, tr("Load \"%1\" and Sync to Device").arg(name), "turnright32",
                       state == localLibraryInSync && compatible, state != 0),
            RowCommand(),
            rowCommand(RenameCommand, tr("Rename this Preset"), "pencil32"),
            RowCommand(),
            rowCommand(DeleteCommand, tr("Delete \"%1\"").arg(name), "minus32")};
}

void LocalPresetLibraryModel::mappingChanged()
{
    m_mapped = m_link && m_device ? m_link->mappedDevice(m_device) : nullptr;
    // The commands in each row depend on the sync state, so all preset rows are refreshed. An
    // empty table has no valid last index, hence the check.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, localLibraryColumns - 1));
}

// Sorts the device's changes by what they touch: two keys affect just the marker of the active
// preset in column 2, two are ignored, and any other key may mean a new profile.
void LocalPresetLibraryModel::onDeviceValueChanged(const QString &key)
{
    if (key == QLatin1String("calc.is_preset_modified") || key == QLatin1String("dsp.local_preset_id")) {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 2), index(m_rows.size() - 1, 2));
        return;
    }
    if (key == QLatin1String("dsp.user_preset") || key == QLatin1String("calc.preset_audio"))
        return;
    // Compared first, so that ordinary value changes don't refilter the table.
    if (m_device && !(m_device->presetDeviceSpec() == m_filter->deviceSpec()))
        m_filter->setDeviceSpec(m_device->presetDeviceSpec());
}

void LocalPresetLibraryModel::runCommand(Command command, PresetObject *preset)
{
    switch (command) {
    case LoadCommand:
        loadPreset(preset);
        break;
    case LoadAndSyncCommand:
        loadAndSyncPreset(preset);
        break;
    case RenameCommand:
        emit presetRenameRequested(preset);
        break;
    // The preset is deleted here, not the row; m_rows follows when the filter reports the removal.
    case DeleteCommand:
        // The row goes with the presets model's removal.
        preset->removeFromDb();
        break;
    }
}

// Reports a failed verification through loadingPresetFailed and returns false, so callers need not
// tell the user again. Without a device or a preset it returns false with no signal. Other
// exceptions pass through.
bool LocalPresetLibraryModel::loadInto(PresetObject *preset)
{
    if (!m_device || !preset)
        return false;
    try {
        m_device->setLocalPreset(preset);
        return true;
    } catch (const PresetVerificationError &e) {
        emit loadingPresetFailed(preset->name(), e.message());
        return false;
    }
}

void LocalPresetLibraryModel::loadPreset(PresetObject *preset)
{
    loadInto(preset);
}

void LocalPresetLibraryModel::loadAndSyncPreset(PresetObject *preset)
{
    // Asked now, as when the action was offered: the device may have gone
    // since the menu was built. Loading changes the state, so it is asked first.
    AbstractMappedDevice *mapped = m_link && m_device ? m_link->mappedDevice(m_device) : nullptr;
    const bool canSync = mapped && mapped->syncState() == localLibraryInSync;
    if (!loadInto(preset))
        return;
    // The preset is already loaded at this point and stays loaded; the signal tells the user that
    // only the sync was left out.
    if (!canSync) {
        emit syncNotDone(preset->name(), tr("The device is not connected and in sync. The preset was loaded to the "
                                            "scenario only; nothing was sent to the device."));
        return;
    }
    // The link can't be null here, since canSync is true only if the link supplied a mapped
    // device.
    m_link->sync(m_device);
}

int LocalPresetLibraryModel::rowCount(const QModelIndex &parent) const
{
    // The new-preset row comes last: with three presets it is row 3 of four. Its index therefore
    // equals m_rows.size(), which is why it must never be used to read m_rows.
    return parent.isValid() ? 0 : m_rows.size() + (m_newPresetShown ? 1 : 0);
}

// Reads the clock on each call, so the name offered in the new row changes with the minute until
// it is stored.
QString LocalPresetLibraryModel::defaultUserPresetName()
{
    return tr("Preset %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd HH:mm")));
}

QVariant LocalPresetLibraryModel::data(const QModelIndex &index, int role) const
{
    if (!m_device || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    // The new row has no entry in m_rows, so it must be answered before the lookup below. It
    // offers a name and an editor type in column 0 and nothing elsewhere.
    if (!isPresetRow(index.row())) {
        if (index.column() != 0)
            return QVariant();
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return defaultUserPresetName();
        if (role == EditorTypeRole)
            return QStringLiteral("validated");
        return QVariant();
    }
    const Row &row = m_rows.at(index.row());
    PresetObject *preset = row.preset;
    if (!preset)
        return QVariant();
    if (role == RowCommandsRole)
        return QVariant::fromValue(rowCommands(index.row()));
    if (role == ObjectRole)
        return QVariant::fromValue(static_cast<QObject *>(preset));
    const UserPresetListDecorations &decorations = *m_decorations;
    switch (index.column()) {
    case 0:
        // The result of the check does double duty: its text goes along to the name cell, and its
        // presence switches the name to the alert colour.
        return nameCellData(*preset, role, row.incompatibility,
                            row.incompatibility.isEmpty() ? QVariant() : QVariant(decorations.alertTextColour()));
    case 1: {
        const QString base = preset->basePresetName();
        switch (role) {
        case Qt::DisplayRole:
            return base.isEmpty() ? QString() : tr("(%1)").arg(base);
        case Qt::ToolTipRole:
            return base.isEmpty() ? QString() : tr("based on %1").arg(base);
        case Qt::ForegroundRole:
            return decorations.weakTextColour();
        case Qt::SizeHintRole:
            // The 2 stands for the parentheses around the name, and the width is capped at 15: a
            // name of 8 characters asks for 10, one of 20 for 15, and an empty one for 0.
            return decorations.sizeHintData(qMin(base.isEmpty() ? 0 : base.size() + 2, 15));
        default:
            return QVariant();
        }
    }
    case 2: {
        // Found by comparing object pointers, so at most the rows holding the device's own preset
        // object are marked. The modified flag belongs to the device and is asked only for the
        // active preset.
        const bool active = m_device->localPreset() == preset;
        const bool modified = active && m_device->isPresetModified();
        return trailingCellData(role, active ? (modified ? tr("active*") : tr("active")) : QString(),
                                active ? (modified ? tr("A modified version of the preset is currently active")
                                                   : tr("Preset is currently active"))
                                       : QString(),
                                7);
    }
    case 3:
        return role == EditorItemsRole ? QVariant::fromValue(rowCommands(index.row())) : decorations.menuCellData(role);
    default:
        return QVariant();
    }
}

bool LocalPresetLibraryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    qDebug().noquote() << "setData" << index << value << role;
    if (role == RunRowCommandRole)
        return index.isValid() && runRowCommand(index.row(), value);
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    // Committing a name in the new row stores the device's settings as a new preset and makes that
    // preset the active one. The row itself stays until cancelNewPreset is called.
    if (!isPresetRow(index.row())) {
        if (!m_device || !m_presets)
            return false;
        // Adding the preset can reset this model through the filter, so the index must not be used
        // after this call. A negative id means that nothing was added, and the device is then left
        // unchanged.
        const int id = m_presets->addDevicePreset(m_device, value.toString());
        if (id < 0)
            return false;
        m_device->setValue(QStringLiteral("dsp.local_preset_id"), id);
        return true;
    }
    return renamePreset(index.row(), value);
}

// Stricter than the global library: the source must have the very identity that this device's
// profile stands for, not just one the libraries know.
bool LocalPresetLibraryModel::acceptsDevicePresets(const UserPresetMimeData &presets) const
{
    if (!m_device)
        return false;
    DeviceSpecModel *specs = m_presets ? m_presets->deviceSpecModel() : nullptr;
    const Pxa::DeviceIdentity identity =
        deviceSpecIdentity(m_device->presetDeviceSpec(), specs ? specs->speakerLibrary() : nullptr);
    return presets.sourceDevice() == identity;
}

bool LocalPresetLibraryModel::downloadDevicePresets(const UserPresetMimeData &presets)
{
    // Without a device there is no profile to store the presets under.
    if (!m_device)
        return false;
    m_downloads->download(presets.presetListSyncer(), presets.devicePresetIndexes(), m_device->presetDeviceSpec());
    return true;
}

// Calling it again while the row is shown adds nothing and returns the index of the same row,
// ready for editing.
QModelIndex LocalPresetLibraryModel::beginNewPreset()
{
    if (!m_newPresetShown) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
        // rowCount depends on this flag, so it must change between the begin and end calls;
        // cancelNewPreset keeps the same order.
        m_newPresetShown = true;
        endInsertRows();
    }
    return index(m_rows.size(), 0);
}

void LocalPresetLibraryModel::cancelNewPreset()
{
    if (!m_newPresetShown)
        return;
    // The row number is worked out afresh, because presets may have come or gone since the row was
    // shown.
    beginRemoveRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_newPresetShown = false;
    endRemoveRows();
}

DeviceObject *LocalPresetLibraryModel::device() const
{
    return m_device;
}

} // namespace Pxl
