/*
 * Shows a device's user presets as table rows and turns row commands, edits and drops into
 * requests to the device. The rows are a snapshot: a request leaves them as they are, and they
 * change when the syncer announces a newly retrieved list. An action announces itself through
 * startAction, and watchAction ties its request to finishAction or reportFailure. Copies differ in
 * that their reads and writes share m_pendingCopies, which ends the batch once it is empty and
 * lets one failure cancel the rest. An extra row for entering a new preset may follow the rows
 * without being part of them.
 */
#include "pxl/libraries/userpresetlistmodel.h"

#include <QDebug>
#include <algorithm>
#include <exception>

#include "pxa/converter/binaryconverter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/devices/renamepresetrequest.h"
#include "pxa/image/presetvalues.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/logcategories.h"
#include "pxl/deviceinfo/presetpositions.h"
#include "pxl/libraries/userpresetlistdecorations.h"
#include "pxl/libraries/userpresetlisthelpers.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/sync/syncmanagerbase.h"
#include "pxl/upload/presethelpers.h"
#include "pxl/userpresets/userpresetmimedata.h"

namespace Pxl {

namespace {

// The one row state treated specially: it blocks recalling and renaming by command and disables
// the cells outside the menu column.
constexpr int StateIncompatible = 2;
constexpr quint8 AllComponents = 255;
// The length limit given to makeUniqueName, which leaves 20 characters for the name itself and two
// for the counter.
constexpr int NameLength = 22;

const char *const UnexpectedError = "<p>Unexpected Error</p>";

QString indexText(const Pxa::PresetInfoList::Index &index)
{
    QString text;
    // The temporary stream writes into the string and is destroyed at the end of this statement,
    // so the text is complete before it is returned.
    QDebug(&text).nospace().noquote() << index;
    return text;
}

} // namespace

// The sync manager must not be null, as it is used at once to get the syncer. The syncer may be
// null, and the model then has no preset rows.
UserPresetListModel::UserPresetListModel(SyncManagerBase *syncManager, const Pxa::DeviceConfigRepo *repository,
                                         QObject *parent)
    : QAbstractTableModel(parent)
    , m_syncer(syncManager->presetListSyncer())
    , m_syncManager(syncManager)
    , m_repository(repository)
    , m_decorations(std::make_shared<UserPresetListDecorations>())
{
    if (m_syncer) {
        connect(m_syncer.data(), &Pxa::PresetListSyncer::retrievedPresetList, this, &UserPresetListModel::rebuildRows);
        connect(m_syncer.data(), &Pxa::PresetListSyncer::activePresetReferenceChanged, this,
                &UserPresetListModel::onActivePresetReferenceChanged);
    }
    // Fills the rows from a list the syncer may already hold, as no signal will come for that one.
    rebuildRows();
}

UserPresetListModel::~UserPresetListModel() = default;

void UserPresetListModel::setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations)
{
    // Null brings back the defaults, so data can use the pointer without a check.
    m_decorations = decorations ? std::move(decorations) : std::make_shared<UserPresetListDecorations>();
    rebuildRows();
}

// The full reset makes views drop their selection and open editors. The flag of the new-preset row
// is not touched, so that row, if shown, is still there afterwards.
void UserPresetListModel::rebuildRows()
{
    beginResetModel();
    m_rows.clear();
    if (m_syncer) {
        const Pxa::PresetInfoList list = m_syncer->presetList();
        const Pxa::DeviceData deviceData = m_syncer->deviceData();
        const int kind = userPresetKind(deviceData);
        const bool withBase = hasBasePresetInfo(deviceData);
        for (int i = 0; i < list.count(0); ++i) {
            const Pxa::PresetInfoList::Index index = list.indexAt(i);
            // Presets of the other kind are left out, so a row number is not a position in the
            // syncer's list.
            if (presetAddrMatches(index, kind))
                addRow(index, list.nameAt(i), withBase ? list.baseNameAt(i) : QString(), list.combinedStateAt(i));
        }
    }
    endResetModel();
}

void UserPresetListModel::addRow(const Pxa::PresetInfoList::Index &index, const QString &name,
                                 const QString &baseName, int state)
{
    m_rows.append(Row{index, name, baseName, state});
}

// A row outside the presets, such as the new-preset row, gets no commands, and runRowCommand
// relies on this for its range check.
RowCommands UserPresetListModel::rowCommands(int r) const
{
    if (r < 0 || r >= m_rows.size())
        return {};
    const Row &row = m_rows.at(r);
    const Pxa::DeviceData deviceData = m_syncer ? m_syncer->deviceData() : Pxa::DeviceData();
    const bool reorder = canReorderUserPresets(deviceData);
    const bool oneComponent = hasOneComponent();
    const bool compatible = row.state != StateIncompatible;
    RowCommand separator;
    // Hidden when neither moving nor renaming is offered, since two separators would otherwise
    // meet just above Delete.
    separator.visible = reorder || oneComponent;
    return {
        {RecallAction, tr("Recall \"%1\"").arg(row.name), QStringLiteral("turnright32"), compatible, true},
        {RowCommand::Separator, {}, {}, true, true},
        {MoveUpAction, tr("Move Up in List"), QStringLiteral("arrowup"), r > 0, reorder},
        {MoveDownAction, tr("Move Down in List"), QStringLiteral("arrowdown"), r != m_rows.size() - 1, reorder},
        {RenameAction, tr("Rename Preset"), QStringLiteral("pencil32"), true, oneComponent && compatible},
        separator,
        {DeleteAction, tr("Delete \"%1\"").arg(row.name), QStringLiteral("minus32"), true, true},
    };
}

// Without a syncer or repository the answer is no, which hides the rename command and makes preset
// names read-only.
bool UserPresetListModel::hasOneComponent() const
{
    if (!m_syncer || !m_repository)
        return false;
    return m_repository->ddeCount(m_syncer->deviceData()) == 1;
}

bool UserPresetListModel::upFlag() const
{
    // Uses the syncer unchecked, so callers must have made sure that there is one.
    return userPresetKind(m_syncer->deviceData()) != 0;
}

// The commands are worked out afresh instead of trusting the caller, so one that has been disabled
// since the menu was opened, or a row that is gone, is ignored.
void UserPresetListModel::runRowCommand(int row, int command)
{
    const auto commands = rowCommands(row);
    const auto chosen = std::find_if(commands.cbegin(), commands.cend(), [command](const RowCommand &c) {
        return !c.isSeparator() && c.id == command && c.enabled;
    });
    if (chosen == commands.cend())
        return;
    // Copied rather than referenced, because an action or a slot of its signals may lead to
    // rebuildRows, which would leave references into m_rows dangling.
    const Pxa::PresetInfoList::Index index = m_rows.at(row).index;
    const QString name = m_rows.at(row).name;
    switch (command) {
    case RecallAction:
        recallPreset(index, name);
        break;
    case MoveUpAction:
    case MoveDownAction:
        // Moving row 3 up swaps rows 3 and 2; moving it down swaps rows 3 and 4.
        swapRows(row, command == MoveUpAction ? row - 1 : row + 1);
        break;
    case RenameAction:
        // No new name is known yet, so nothing is sent here; the rename request is made in setData
        // once a name is entered.
        emit presetRenameRequested(index);
        break;
    case DeleteAction:
        deletePreset(index, name);
        break;
    default:
        break;
    }
}

void UserPresetListModel::onActivePresetReferenceChanged()
{
    // Without presets the last row would be -1 and the range invalid.
    if (m_rows.isEmpty())
        return;
    // The active preset affects the state texts alone, so a narrow update is enough and keeps
    // selection and editors.
    emit dataChanged(index(0, StateColumn), index(m_rows.size() - 1, StateColumn));
}

int UserPresetListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The new-preset row comes last, at row m_rows.size(), and is counted here although it has no
    // entry in m_rows.
    return m_rows.size() + (m_newPresetRowShown ? 1 : 0);
}

int UserPresetListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant UserPresetListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    // Must come before the access to m_rows, which has no entry for this row. Its name cell offers
    // the name proposed by the sync manager.
    if (isNewPresetRow(index.row())) {
        if (index.column() == NameColumn && (role == Qt::DisplayRole || role == Qt::EditRole) && m_syncManager)
            return m_syncManager->newUserPresetName();
        return QVariant();
    }
    const Row &row = m_rows.at(index.row());
    const UserPresetListDecorations &decorations = *m_decorations;
    // Answered for every column, so a context menu can ask whichever cell was clicked.
    if (role == RowCommandsRole)
        return QVariant::fromValue(rowCommands(index.row()));

    switch (index.column()) {
    case NameColumn:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return row.name;
        case Qt::SizeHintRole:
            return decorations.sizeHintData(row.name.size());
        case EditorTypeRole:
            return QStringLiteral("validated");
        default:
            return QVariant();
        }
    case BaseColumn: {
        const QString shown = row.baseName.isEmpty() ? QString() : tr("(%1)").arg(row.baseName);
        switch (role) {
        case Qt::DisplayRole:
            return shown;
        case Qt::ToolTipRole:
            return row.baseName.isEmpty() ? QString() : tr("based on %1").arg(row.baseName);
        case Qt::ForegroundRole:
            return decorations.weakTextColour();
        case Qt::SizeHintRole:
            // Measures the text with its parentheses and caps it at 15: a base name of 5
            // characters asks for 7, one of 30 asks for 15. The tooltip carries the full name.
            return decorations.sizeHintData(qMin(shown.size(), 15));
        default:
            return QVariant();
        }
    }
    case StateColumn: {
        const bool incompatible = row.state == StateIncompatible;
        const std::optional<Pxa::PresetInfoList::Index> active = m_syncer ? m_syncer->activeIdx() : std::nullopt;
        const bool isActive = active && *active == row.index;
        // An active row implies a syncer, so the pointer needs no check after isActive.
        const bool modified = isActive && m_syncer->activeDirty();
        switch (role) {
        case Qt::DisplayRole:
            // Incompatibility takes precedence over being active, in the tooltip below as well.
            if (incompatible)
                return tr("incompatible");
            if (isActive)
                return modified ? tr("active*") : tr("active");
            return QString();
        case Qt::ToolTipRole:
            if (incompatible)
                return tr("The preset is incompatiblie to the current device configuration");
            if (isActive)
                return modified ? tr("A modified version of the preset is currently active")
                                : tr("Preset is currently active");
            return QString();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return decorations.weakTextColour();
        case Qt::SizeHintRole:
            // Twelve characters fit "incompatible", the longest of the untranslated state texts.
            return decorations.sizeHintData(12);
        default:
            return QVariant();
        }
    }
    case MenuColumn:
        // The entries depend on the row and come from this model; the look of the cell comes from
        // the decorations.
        return role == EditorItemsRole ? QVariant::fromValue(rowCommands(index.row())) : decorations.menuCellData(role);
    default:
        return QVariant();
    }
}

// True means that the edit was taken up, not that the device accepted it. No dataChanged is
// emitted, because the rows follow the device's list.
bool UserPresetListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == RunRowCommandRole) {
        if (!index.isValid() || index.row() >= m_rows.size())
            return false;
        // The result is true for any preset row, even if runRowCommand ignores the command.
        runRowCommand(index.row(), value.toInt());
        return true;
    }
    // Edits are refused while the preset list is out of step with the device, since the index
    // taken from a row might then address another preset.
    if (role != Qt::EditRole || !m_syncManager || !m_syncer || !index.isValid()
        || m_syncManager->categorySyncState(AbstractSyncManager::PresetList) != AbstractSyncManager::InSync)
        return false;

    if (isNewPresetRow(index.row())) {
        const QString name = value.toString();
        // Announced before a possible resync, so the progress text covers both steps and
        // submitNewPreset need not start the action again.
        startAction(tr("Submitting New Preset..."));
        // Saving also needs the Preset category to be in sync; otherwise a resync runs first and
        // the preset is submitted when it succeeds.
        if (m_syncManager->categorySyncState(AbstractSyncManager::Preset) == AbstractSyncManager::InSync) {
            submitNewPreset(name);
        } else {
            // These callbacks are plain functions without a receiver object, so nothing drops them
            // when the model is destroyed; the guarded pointer makes a late call do nothing.
            QPointer<UserPresetListModel> self(this);
            m_syncManager->resync(
                [self, name]() {
                    if (self)
                        self->submitNewPreset(name);
                },
                [self]() {
                    if (self)
                        self->reportText(QStringLiteral("Syncing Device State"), QString::fromLatin1(UnexpectedError));
                });
        }
        return true;
    }
    if (index.row() >= m_rows.size())
        return false;

    auto *request = new Pxa::RenamePresetRequest(m_syncer->device(), m_rows.at(index.row()).index, value.toString());
    // The syncer may be gone by the time the device answers, so the callback holds it weakly.
    QPointer<Pxa::PresetListSyncer> syncer = m_syncer;
    connect(request, &Pxa::AbstractRequest::finished, this, [this, syncer]() {
        // Fetching the list again is what brings the new name into the rows, through
        // retrievedPresetList and rebuildRows.
        if (syncer)
            syncer->retrievePresetList();
        finishAction();
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this, request](Pxa::AbstractRequest::FailureReason reason) {
        reportFailure(QStringLiteral("Renaming Preset"), reason, request->errorCode().code);
    });
    startAction(tr("Renaming Preset..."));
    return true;
}

// Called from setData, either at once or after the resync. A null request from the sync manager is
// reported as a failure by watchAction.
void UserPresetListModel::submitNewPreset(const QString &name)
{
    if (!m_syncManager)
        return;
    watchAction(m_syncManager->saveAsUserPreset(name), QStringLiteral("Submitting New Preset"));
}

void UserPresetListModel::recallPreset(const Pxa::PresetInfoList::Index &index, const QString &name)
{
    // A missing manager yields a null request, which watchAction reports as a failure after the
    // start has been announced, so listeners get an end to every start.
    Pxa::AbstractRequest *request = m_syncManager ? m_syncManager->recallPresetByIndex(index) : nullptr;
    startAction(tr("Recalling \"%1\"...").arg(name));
    // The failure title becomes part of an HTML report, so the name is escaped here but not in the
    // progress text.
    watchAction(request, tr("Recalling Preset \"%1\"").arg(name.toHtmlEscaped()));
}

// The row is not removed here; it goes when a list without the preset arrives and the rows are
// rebuilt.
void UserPresetListModel::deletePreset(const Pxa::PresetInfoList::Index &index, const QString &name)
{
    Pxa::AbstractRequest *request = m_syncer ? m_syncer->erasePreset(index, false, AllComponents) : nullptr;
    startAction(tr("Deleting \"%1\"...").arg(name));
    watchAction(request, tr("Deleting Preset \"%1\"").arg(name.toHtmlEscaped()));
}

// Appends the rows' device index numbers in display order, as reorderPresets takes them. Every row
// must have the up flag of the device's preset kind, because the number alone would not tell the
// kinds apart. On a mismatch the failure is reported and the order, possibly part filled, must not
// be used.
bool UserPresetListModel::orderOfRows(QList<int> &order)
{
    const bool up = upFlag();
    for (const Row &row : qAsConst(m_rows)) {
        if (row.index.up != up) {
            qCWarning(lcUserPresets).noquote()
                << QStringLiteral("Unexpected preset category on%1:%2. Ignoring swap request")
                       .arg(m_syncer->logPrefix(), indexText(row.index));
            reportText(QStringLiteral("Reordering Presets"), QString::fromLatin1(UnexpectedError));
            return false;
        }
        order.append(row.index.index);
    }
    return true;
}

void UserPresetListModel::swapRows(int a, int b)
{
    // Also rejects the new-preset row, whose number equals m_rows.size().
    if (!m_syncer || a < 0 || b < 0 || a >= m_rows.size() || b >= m_rows.size())
        return;
    const bool up = upFlag();
    QList<int> order;
    for (int i = 0; i < m_rows.size(); ++i) {
        // Row a stands in for row b and the other way round. With index numbers 0, 1, 2, 3,
        // swapping rows 2 and 1 gives the order 0, 2, 1, 3.
        const Row &row = m_rows.at(i == a ? b : i == b ? a : i);
        if (row.index.up != up) {
            qCWarning(lcUserPresets).noquote()
                << QStringLiteral("Unexpected preset category on%1:%2. Ignoring swap request")
                       .arg(m_syncer->logPrefix(), indexText(row.index));
            reportText(QStringLiteral("Reordering Presets"), QString::fromLatin1(UnexpectedError));
            return;
        }
        order.append(row.index.index);
    }
    // The whole order is sent, not just the two positions, and m_rows stays unchanged.
    Pxa::AbstractRequest *request = m_syncer->reorderPresets(order, up);
    startAction(tr("Swapping Preset Positions %1 and %2...").arg(a).arg(b));
    watchAction(request, QStringLiteral("Reordering Presets"));
}

QList<int> UserPresetListModel::movedOrder(QList<int> order, const QList<int> &dropped, int row)
{
    for (int k = dropped.size() - 1; k >= 0; --k) {
        const int pos = order.indexOf(dropped.at(k));
        // A dropped number that is no longer in the list is skipped.
        if (pos < 0)
            continue;
        // The row names a gap counted before the preset is taken out, so a preset coming from
        // above lands one place earlier: moving 0 to row 3 in 0, 1, 2, 3 gives target 2 and the
        // order 1, 2, 0, 3. The upper bound covers a drop below the new-preset row: with four
        // presets, row 5 gives 4 and is cut to 3.
        const int target = qMin(pos < row ? row - 1 : row, order.size() - 1);
        order.move(pos, target);
    }
    return order;
}

// Needs a syncer, which dropMimeData has checked. A false result means that orderOfRows has
// already reported the failure.
bool UserPresetListModel::movePresets(const UserPresetMimeData &data, int row)
{
    QList<int> order;
    if (!orderOfRows(order))
        return false;
    QList<int> dropped;
    for (const Pxa::PresetInfoList::Index &index : data.devicePresetIndexes())
        dropped.append(index.index);
    Pxa::AbstractRequest *request = m_syncer->reorderPresets(movedOrder(order, dropped, row), upFlag());
    startAction(tr("Reordering Presets..."));
    watchAction(request, QStringLiteral("Reordering Presets"));
    return true;
}

QMimeData *UserPresetListModel::mimeData(const QModelIndexList &indexes) const
{
    QModelIndexList presetIndexes;
    for (const QModelIndex &index : indexes) {
        // Drops the new-preset row, which presetIndexesOf cannot look up.
        if (index.isValid() && index.row() < m_rows.size())
            presetIndexes.append(index);
    }
    QList<Pxa::PresetInfoList::Index> dragged;
    for (const Pxa::PresetInfoList::Index &index : presetIndexesOf(presetIndexes, *this)) {
        // A selected row supplies one model index per selected column, so neighbouring repeats are
        // folded into one preset.
        if (dragged.isEmpty() || dragged.last() != index)
            dragged.append(index);
    }
    return new DeviceUserPresetMimeData(m_syncer.data(), dragged);
}

bool UserPresetListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                          const QModelIndex &) const
{
    const auto *presets = qobject_cast<const UserPresetMimeData *>(data);
    if (!presets || !m_syncer)
        return false;
    // Presets of another syncer can be copied only if they come from a device of the same
    // identity, and only as a copy.
    if (presets->presetListSyncer() != m_syncer.data())
        return presets->sourceDevice() == Pxa::deviceIdentityOfSyncer(m_syncer.data()) && action == Qt::CopyAction;
    // Within one device a drop means reordering, which needs a gap between rows; Qt passes row -1
    // for a drop onto a cell.
    return canReorderUserPresets(m_syncer->deviceData()) && action == Qt::MoveAction && row >= 0;
}

bool UserPresetListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                       const QModelIndex &parent)
{
    const auto *presets = qobject_cast<const UserPresetMimeData *>(data);
    if (!presets || !m_syncer)
        return false;
    qCDebug(lcUserPresets) << "Dropping MimeData" << QVector<Pxa::PresetInfoList::Index>::fromList(
        presets->devicePresetIndexes()) << action << "to" << row << column << parent;
    // The source decides between copying and moving, as in canDropMimeData; a copy ignores the
    // row, since the drop position plays no part in where it is stored.
    if (presets->presetListSyncer() != m_syncer.data())
        return copyPresets(*presets);
    if (row < 0)
        return false;
    return movePresets(*presets, row);
}

Qt::DropActions UserPresetListModel::supportedDropActions() const
{
    // Copying serves presets from elsewhere and moving serves reordering within the list;
    // canDropMimeData decides which one applies.
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::ItemFlags UserPresetListModel::flags(const QModelIndex &index) const
{
    // The space between rows takes drops; Qt's views ask the root for that.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    const bool newRow = index.isValid() && isNewPresetRow(index.row());
    const bool presetRow = index.isValid() && index.row() < m_rows.size();
    // The menu cell stays enabled for an incompatible preset, so that it can still be deleted.
    if (newRow || index.column() == MenuColumn || (presetRow && m_rows.at(index.row()).state != StateIncompatible))
        f |= Qt::ItemIsEnabled;
    if (!m_syncer || !isOldZorFirmware(m_syncer->deviceData()))
        f |= Qt::ItemIsDragEnabled;
    // The name of an incompatible preset gets the editable flag too, but its cell is not enabled,
    // so views do not open an editor.
    if (index.column() == NameColumn && (newRow || (presetRow && hasOneComponent())))
        f |= Qt::ItemIsEditable;
    return f;
}

// Takes the new-preset row away again. The flag changes between the begin and end calls, so that
// rowCount agrees with what views are told at each point.
void UserPresetListModel::revert()
{
    if (!m_newPresetRowShown)
        return;
    beginRemoveRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_newPresetRowShown = false;
    endRemoveRows();
}

// Calling this again while the row is shown adds nothing and returns the same name cell, ready to
// be edited.
QModelIndex UserPresetListModel::beginNewPreset()
{
    if (!m_newPresetRowShown) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
        m_newPresetRowShown = true;
        endInsertRows();
    }
    return index(m_rows.size(), NameColumn);
}

int UserPresetListModel::rowOf(const Pxa::PresetInfoList::Index &index) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).index == index)
            return r;
    }
    // Not found gives the number of presets, which is also the row of the new-preset entry if that
    // is shown, so callers must compare before using it.
    return m_rows.size();
}

bool UserPresetListModel::canCopyPresets() const
{
    // Without a syncer the answer is yes, matching the drag flag set in flags.
    return !m_syncer || !isOldZorFirmware(m_syncer->deviceData());
}

// Appends a counter padded to two characters: "Lead" becomes "Lead 1", then "Lead 2", and "Lead10"
// for the tenth. With a limit of 22, a name of 22 characters is first cut to 20. The loop ends
// because the list of names is finite. A counter is added in any case, so callers first check
// whether the name is taken.
QString UserPresetListModel::makeUniqueName(const QString &name, const QStringList &names, int maxLength)
{
    const QString base = name.size() > maxLength - 2 ? name.left(maxLength - 2) : name;
    for (int counter = 1;; ++counter) {
        const QString candidate = QStringLiteral("%1%2").arg(base).arg(counter, 2, 10, QLatin1Char(' '));
        if (!names.contains(candidate))
            return candidate;
    }
}

// Starts one read per preset on the source device; each finished read leads to a write on this
// device through onPresetRead. True means that the reads were started, and the outcome comes later
// through the signals.
bool UserPresetListModel::copyPresets(const UserPresetMimeData &data)
{
    qCDebug(lcUserPresets).noquote() << "Copying UserPresets from" << data.sourceText() << "to"
                                     << (m_syncer ? m_syncer->logPrefix() : QString()) << "...";
    if (data.isLocal()) {
        // Presets of the local library arrive as library ids; the library
        // hands its presets to submitLocalPreset itself.
        return false;
    }
    Pxa::PresetListSyncer *source = data.presetListSyncer();
    if (!source || !source->device())
        return false;
    // Names are looked up in this copy of the source's list, so a later change of that list does
    // not affect the batch.
    const Pxa::PresetInfoList sourceList = source->presetList();
    QPointer<Pxa::Device> sourceDevice = source->device();
    for (const Pxa::PresetInfoList::Index &index : data.devicePresetIndexes()) {
        const QString name = sourceList.nameOf(index);
        Pxa::RetrievePresetRequest *read = sourceDevice->createRetrievePresetRequest(index, std::nullopt);
        connect(read, &Pxa::AbstractRequest::finished, this,
                [this, read, index, name]() { onPresetRead(read, read->images(), index, name); });
        // The source device is held weakly, as it is used only to name the device in a report and
        // may be gone by then.
        connect(read, &Pxa::AbstractRequest::failed, this,
                [this, read, sourceDevice](Pxa::AbstractRequest::FailureReason reason) {
                    onCopyFailed(read, reason, true, sourceDevice.data());
                });
        m_pendingCopies.append(read);
    }
    // One announcement covers the whole batch; its end comes from trackCopyWrite when the last
    // write is done.
    startAction(tr("Copying Presets..."));
    return true;
}

void UserPresetListModel::onPresetRead(Pxa::AbstractRequest *read, const QVector<QByteArray> &blocks,
                                       const Pxa::PresetInfoList::Index &index, const QString &name)
{
    // The read leaves the pending list before its write joins it. The list may be empty in
    // between, but the batch does not end there, as only a finished write checks for that.
    m_pendingCopies.removeAll(read);
    Pxa::AbstractRequest *write = nullptr;
    // Exceptions must not escape from a slot into Qt's event handling, so one is logged and then
    // treated like a missing request.
    try {
        write = submitReadPreset(blocks, index.up, name);
    } catch (const std::exception &e) {
        qCWarning(lcUserPresets).noquote() << "Copied preset" << name << "cannot be stored:" << e.what();
    }
    if (!write) {
        // One preset that cannot be stored ends the batch, and cancelling first means no further
        // writes are started for it.
        cancelPendingCopies();
        reportFailure(QStringLiteral("Copying Presets (writing)"), Pxa::AbstractRequest::ApplicationError, 0);
        return;
    }
    trackCopyWrite(write);
}

Pxa::AbstractRequest *UserPresetListModel::submitReadPreset(QVector<QByteArray> blocks, bool up, const QString &name)
{
    if (!m_syncManager || !m_syncer || !m_syncer->device())
        return nullptr;
    const QStringList names = presetNamesOf(m_rows);
    // A name already in the list is changed inside the raw images, as the device reads it from
    // there: "Lead" would be stored as "Lead 1".
    if (names.contains(name)) {
        const QString unique = makeUniqueName(name, names, NameLength);
        blocks = patchedPresetImages(blocks, *m_syncer->device()->binaryConverter, unique);
    }
    // The source's up flag is passed on as index number 1 or 0, with the second argument false and
    // bank 0.
    return m_syncManager->submitPreset(blocks, Pxa::PresetInfoList::Index(up ? 1 : 0, false, 0));
}

Pxa::AbstractRequest *UserPresetListModel::submitLocalPreset(const Pxa::DPreset &preset)
{
    if (!m_syncManager)
        return nullptr;
    const QStringList names = presetNamesOf(m_rows);
    // Works on a clone, so that a changed name does not reach the caller's preset.
    Pxa::DPreset *copy = preset.clone();
    const QString name = Pxa::presetDeviceName(preset);
    if (names.contains(name))
        copy->setValue(Pxa::TIAddr{QStringLiteral("device"), QStringLiteral("name")},
                       makeUniqueName(name, names, NameLength));
    // Null is returned to the caller without a report, and nothing is announced as started here. A
    // valid request joins the pending copies, so several local presets finish as one batch.
    Pxa::AbstractRequest *request = m_syncManager->submitUserPreset(copy, true);
    if (request)
        trackCopyWrite(request);
    return request;
}

// Common to device and local copies. The action ends when the last pending request is done, so a
// write that finishes while other reads are running stays silent.
void UserPresetListModel::trackCopyWrite(Pxa::AbstractRequest *request)
{
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request]() {
        m_pendingCopies.removeAll(request);
        if (m_pendingCopies.isEmpty())
            finishAction();
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this, request](Pxa::AbstractRequest::FailureReason reason) {
        onCopyFailed(request, reason, false, nullptr);
    });
    m_pendingCopies.append(request);
}

void UserPresetListModel::onCopyFailed(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason,
                                       bool reading, Pxa::Device *sourceDevice)
{
    m_pendingCopies.removeAll(request);
    // The error code is read before the other requests are cancelled, while this request has just
    // failed.
    const int code = request->errorCode().code;
    cancelPendingCopies();
    // Cancelled requests may fail as aborted in turn; staying silent on those leaves one report
    // for the failure that started it.
    if (reason == Pxa::AbstractRequest::Aborted)
        return;
    if (reading)
        reportFailure(QStringLiteral("Copying Presets (reading)"), reason, code, sourceDevice);
    else
        reportFailure(QStringLiteral("Copying Presets (writing)"), reason, code);
}

void UserPresetListModel::cancelPendingCopies()
{
    // Works on a copy and empties the member first, because cancel may report a failure at once
    // and lead back here; that inner call then finds nothing left to cancel and cannot disturb
    // this loop.
    const QVector<QPointer<Pxa::AbstractRequest>> pending = m_pendingCopies;
    m_pendingCopies.clear();
    for (const auto &request : pending) {
        if (request)
            request->cancel();
    }
}

void UserPresetListModel::startAction(const QString &progressText)
{
    m_progressText = progressText;
    emit startedSending(progressText);
}

// Call after startAction, since a null request is reported as failed at once. Otherwise exactly
// the request's own finished or failed signal ends the action.
void UserPresetListModel::watchAction(Pxa::AbstractRequest *request, const QString &failureAction)
{
    if (!request) {
        reportText(failureAction, QString::fromLatin1(UnexpectedError));
        return;
    }
    connect(request, &Pxa::AbstractRequest::finished, this, &UserPresetListModel::finishAction);
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, failureAction](Pxa::AbstractRequest::FailureReason reason) {
                reportFailure(failureAction, reason, request->errorCode().code);
            });
}

void UserPresetListModel::finishAction()
{
    m_progressText.clear();
    emit finishedSending();
}

void UserPresetListModel::reportFailure(const QString &action, Pxa::AbstractRequest::FailureReason reason,
                                        int errorCode, Pxa::Device *device)
{
    // Unless a copy names its source device, the failure is put down to the device of this list.
    if (!device && m_syncer)
        device = m_syncer->device();
    const QString deviceName = device ? device->displayName() : QString();
    QString text;
    switch (reason) {
    case Pxa::AbstractRequest::Aborted:
        text = tr("<p>Aborted</p>");
        break;
    case Pxa::AbstractRequest::Rejected:
        text = tr("<p>Our request was rejected by \"%1\" (error code %2)</p>")
                   .arg(deviceName.toHtmlEscaped())
                   .arg(uint(quint16(errorCode)));
        break;
    case Pxa::AbstractRequest::TimedOut:
        text = tr("<p>Our request to \"%1\" timed out</p>").arg(deviceName.toHtmlEscaped());
        break;
    default:
        text = tr("<p>Unexpected Error</p>");
        break;
    }
    reportText(action, text);
}

// The action is inserted into the HTML as it is, so callers escape names in it. The text is
// appended after the replacement, so a percent sign in it is not taken for a placeholder.
void UserPresetListModel::reportText(const QString &action, const QString &text)
{
    m_progressText.clear();
    emit failedSending(tr("<h3>Failed %1:</h3>").arg(action) + text);
}

} // namespace Pxl
