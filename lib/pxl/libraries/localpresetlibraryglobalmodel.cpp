#include "pxl/libraries/localpresetlibraryglobalmodel.h"

#include <QCoreApplication>
#include <QMetaMethod>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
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
    : QAbstractTableModel(parent)
    , m_manager(manager)
    , m_presets(manager ? qobject_cast<PresetsSystemModel *>(manager->presetsModel()) : nullptr)
    , m_link(link)
    , m_decorations(std::make_shared<UserPresetListDecorations>())
{
    m_downloads = new PresetLibraryDownloads(m_presets, this);
    connect(m_downloads, &PresetLibraryDownloads::downloadStarted, this,
            &LocalPresetLibraryGlobalModel::downloadStarted);
    connect(m_downloads, &PresetLibraryDownloads::downloadFinished, this,
            &LocalPresetLibraryGlobalModel::downloadFinished);
    connect(m_downloads, &PresetLibraryDownloads::downloadFailed, this,
            &LocalPresetLibraryGlobalModel::downloadFailed);
    if (m_presets) {
        connect(m_presets, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        connect(m_presets, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int r = first; r <= last; ++r)
                m_rows.insert(r, buildRow(r));
            endInsertRows();
        });
        connect(m_presets, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
        connect(m_presets, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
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
                    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), globalLibraryColumns - 1),
                                     roles);
                });
    }
    rebuildRows();
}

LocalPresetLibraryGlobalModel::~LocalPresetLibraryGlobalModel() = default;

void LocalPresetLibraryGlobalModel::setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations)
{
    beginResetModel();
    m_decorations = decorations ? std::move(decorations) : std::make_shared<UserPresetListDecorations>();
    rebuildRows();
    endResetModel();
}

void LocalPresetLibraryGlobalModel::rebuildRows()
{
    m_rows.clear();
    const int count = m_presets ? m_presets->rowCount() : 0;
    for (int r = 0; r < count; ++r)
        m_rows.append(buildRow(r));
}

LocalPresetLibraryGlobalModel::Row LocalPresetLibraryGlobalModel::buildRow(int sourceRow)
{
    static const QMetaMethod onTriggered = staticMetaObject.method(staticMetaObject.indexOfSlot("onActionTriggered()"));
    Row row;
    row.preset = m_presets ? m_presets->presetObjectAt(sourceRow) : nullptr;
    const QString name = row.preset ? row.preset->name() : QString();
    const struct
    {
        QString text;
        const char *icon;
    } specs[] = {{tr("Rename this Preset"), "pencil32"}, {QString(), nullptr}, {tr("Delete \"%1\"").arg(name), "minus32"}};
    for (const auto &spec : specs) {
        const bool separator = !spec.icon;
        QObject *action =
            m_decorations->createAction(spec.text, separator ? QString() : QString::fromLatin1(spec.icon), separator);
        row.actions.append(QSharedPointer<QObject>(action, &QObject::deleteLater));
        const int signal = action->metaObject()->indexOfSignal("triggered(bool)");
        if (!separator && signal >= 0)
            connect(action, action->metaObject()->method(signal), this, onTriggered);
    }
    return row;
}

void LocalPresetLibraryGlobalModel::onActionTriggered()
{
    QObject *action = sender();
    for (const Row &row : qAsConst(m_rows)) {
        if (!row.preset)
            continue;
        if (row.actions.value(0).data() == action) {
            emit presetRenameRequested(row.preset);
            return;
        }
        if (row.actions.value(2).data() == action) {
            // Removing the preset removes its row through the presets model.
            QPointer<PresetObject> preset = row.preset;
            preset->removeFromDb();
            return;
        }
    }
}

int LocalPresetLibraryGlobalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int LocalPresetLibraryGlobalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : globalLibraryColumns;
}

QVariant LocalPresetLibraryGlobalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Name");
    if (section == 1)
        return tr("Type");
    return QString();
}

Qt::ItemFlags LocalPresetLibraryGlobalModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant LocalPresetLibraryGlobalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    PresetObject *preset = row.preset;
    if (!preset)
        return QVariant();
    if (role == ObjectRole)
        return QVariant::fromValue(static_cast<QObject *>(preset));
    DeviceSpecObject *spec = preset->deviceSpec();
    const UserPresetListDecorations &decorations = *m_decorations;
    switch (index.column()) {
    case 0:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return preset->name();
        case Qt::ForegroundRole:
            // Presets for which the scenario has no device are dimmed; one
            // without a profile is shown plainly.
            if (!spec || spec->isUsedInScenario())
                return QVariant();
            return decorations.weakTextColour();
        case Qt::SizeHintRole:
            return decorations.sizeHintData(preset->name().size());
        case KindRole:
            return QStringLiteral("validated");
        default:
            return QVariant();
        }
    case 1:
        switch (role) {
        case Qt::DisplayRole:
            return spec ? spec->name() : QStringLiteral("?");
        case Qt::ToolTipRole:
            return spec ? spec->label() : QStringLiteral("?");
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return decorations.weakTextColour();
        default:
            return QVariant();
        }
    case 2:
        return decorations.menuCellData(role, KindRole, ActionsRole, row.actions);
    default:
        return QVariant();
    }
}

bool LocalPresetLibraryGlobalModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    PresetObject *preset = m_rows.at(index.row()).preset;
    if (!preset)
        return false;
    preset->setValue(QStringLiteral("name"), value);
    return true;
}

Qt::DropActions LocalPresetLibraryGlobalModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

QMimeData *LocalPresetLibraryGlobalModel::mimeData(const QModelIndexList &indexes) const
{
    QList<PresetObject *> presets;
    for (const QModelIndex &index : indexes) {
        PresetObject *preset = index.isValid() && index.row() < m_rows.size() ? m_rows.at(index.row()).preset : nullptr;
        if (preset && (presets.isEmpty() || presets.last() != preset))
            presets.append(preset);
    }
    return new LocalUserPresetMimeData(presets);
}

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

bool LocalPresetLibraryGlobalModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                                    const QModelIndex &) const
{
    const auto *presets = qobject_cast<const UserPresetMimeData *>(data);
    if (!presets || presets->isLocal() || action != Qt::CopyAction)
        return false;
    const Pxa::DeviceIdentity identity = presets->sourceDevice();
    return !identity.modelIds.isEmpty() && knowsIdentity(identity);
}

QVector<PresetDeviceSpec> LocalPresetLibraryGlobalModel::candidateSpecs(const UserPresetMimeData &data) const
{
    Pxa::PresetListSyncer *syncer = data.presetListSyncer();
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
    if (m_manager && m_manager->speakerLibrary())
        return m_manager->speakerLibrary()->deviceSpecsFor(identity);
    return {};
}

bool LocalPresetLibraryGlobalModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                                 const QModelIndex &)
{
    Q_UNUSED(action)
    const auto *presets = qobject_cast<const UserPresetMimeData *>(data);
    if (!presets)
        return false;
    const QVector<PresetDeviceSpec> candidates = candidateSpecs(*presets);
    if (candidates.size() != 1) {
        emit presetSourceIdentificationFailed();
        return true;
    }
    m_downloads->download(presets->presetListSyncer(), presets->devicePresetIndexes(), candidates.first());
    return true;
}

int LocalPresetLibraryGlobalModel::rowOfPreset(const PresetObject *preset) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (preset && m_rows.at(r).preset == preset)
            return r;
    }
    return -1;
}

} // namespace Pxl
