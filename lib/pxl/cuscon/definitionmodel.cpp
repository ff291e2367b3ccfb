#include "pxl/cuscon/definitionmodel.h"

#include <QIcon>

#include <algorithm>

#include "pxa/deviceinterface/device.h"
#include "pxl/core/itemroles.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/devicemodels.h"
#include "pxl/cuscon/modeldecorations.h"

namespace Pxl {
namespace Cus {

namespace {

const QIcon &definitionModelRemoveIcon()
{
    static const QIcon icon = ModelDecorations::instance().icon(QStringLiteral("minus32"));
    return icon;
}

} // namespace

DefinitionModel::Row::Row() = default;
DefinitionModel::Row::~Row() = default;
DefinitionModel::Row::Row(Row &&) = default;
DefinitionModel::Row &DefinitionModel::Row::operator=(Row &&) = default;

DefinitionModel::DefinitionModel(DeviceManager *deviceManager, Manager *manager, QObject *parent)
    : QAbstractTableModel(parent)
    , m_deviceSelection(new DeviceSelectionModel(deviceManager, this))
    , m_devicesContained(new DevicesContainedInDescModel(m_deviceSelection, this))
    , m_manager(manager)
{
    connect(m_devicesContained, &DevicesContainedInDescModel::controlledDevOnlineStateChanged, this,
            &DefinitionModel::modelStateChanged);
}

DefinitionModel::~DefinitionModel() = default;

QString DefinitionModel::ctlTypeText(Pxa::CusConCtlType type)
{
    switch (type) {
    case Pxa::Gain:
        return tr("Gain");
    case Pxa::Delay:
        return tr("Delay");
    case Pxa::Mute:
        return tr("Mute");
    case Pxa::LevelMeter:
        return tr("Level Meter");
    case Pxa::EqParametric:
        return tr("Parametric EQ");
    default:
        return QString();
    }
}

int DefinitionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DefinitionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DefinitionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == NameColumn)
        return tr("Control Name");
    if (section == TypeColumn)
        return tr("Type");
    return QVariant();
}

Qt::ItemFlags DefinitionModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == NameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DefinitionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Row &row = m_rows.at(size_t(index.row()));
    const int column = index.column();
    const auto type = Pxa::CusConCtlType(row.control.type);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == NameColumn)
            return row.control.nameText();
        if (column == TypeColumn)
            return ctlTypeText(type);
        return QVariant();
    case Qt::DecorationRole:
        return column == RemoveColumn ? QVariant(definitionModelRemoveIcon()) : QVariant();
    case Qt::ToolTipRole:
        return column == TypeColumn ? QVariant(ctlTypeText(type)) : QVariant();
    case Qt::ForegroundRole:
        if (column == NameColumn)
            return row.connectionModel->isComplete() ? QVariant()
                                                     : QVariant(ModelDecorations::instance().alertTextColour());
        if (column == TypeColumn)
            return ModelDecorations::instance().weakTextColour();
        return QVariant();
    case BandCountRole:
        return row.control.defaultValueEq.bandCount();
    case EditorTypeRole:
        return column == RemoveColumn ? QVariant(QStringLiteral("button")) : QVariant();
    case ButtonActionRole:
        return column == RemoveColumn ? QVariant::fromValue(row.removeAction) : QVariant();
    case AlertWhenSelectedRole:
        return column == NameColumn ? QVariant(!row.connectionModel->isComplete()) : QVariant();
    default:
        return QVariant();
    }
}

QString DefinitionModel::uniqueName(int row, const QString &wanted) const
{
    QString text = wanted;
    if (text.size() > MaxNameLength)
        text = text.simplified().left(MaxNameLength);
    if (text.isEmpty())
        text = QStringLiteral("?");
    const auto type = m_rows.at(size_t(row)).control.type;
    QStringList others;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (int(i) != row && m_rows[i].control.type == type)
            others << m_rows[i].control.nameText();
    }
    if (!others.contains(text))
        return text;
    const QString base = text.size() + 2 > MaxNameLength ? text.left(MaxNameLength - 2) : text;
    for (int counter = 1;; ++counter) {
        const QString candidate = QStringLiteral("%1%2").arg(base).arg(counter, 2, 10, QLatin1Char(' '));
        if (!others.contains(candidate))
            return candidate;
    }
}

bool DefinitionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.isValid() && index.column() == RemoveColumn && handedBackCommand(value, role) == RemoveControlCommand) {
        removeControl(index.row());
        return true;
    }
    if (!index.isValid() || index.column() != NameColumn)
        return false;
    Row &row = m_rows.at(size_t(index.row()));
    if (role == Qt::EditRole) {
        row.control.name = uniqueName(index.row(), value.toString()).toLatin1();
        emit dataChanged(index, index);
        emit definitionActuallyChanged();
        return true;
    }
    if (role == BandCountRole) {
        // A count the devices could not take is refused rather than installed.
        bool ok = false;
        const int bands = value.toInt(&ok);
        if (!ok || bands < 1 || bands > MaxEqBands)
            return false;
        row.control.defaultValueEq = defaultEqValue(unsigned(bands));
        row.connectionModel->setOwnEqBands(bands);
        emit nEqsChanged(index);
        return true;
    }
    return false;
}

DefinitionModel::Row DefinitionModel::makeRow(const Pxa::CusConCtlDefinition &control)
{
    Row row;
    row.control = control;
    row.connectionModel = std::make_unique<ConnectionModel>(control, m_deviceSelection, m_manager, QByteArray());
    ConnectionModel *connections = row.connectionModel.get();
    connect(connections, &QAbstractItemModel::rowsRemoved, this, &DefinitionModel::updateControlledDevices);
    connect(connections, &QAbstractItemModel::rowsInserted, this, &DefinitionModel::updateControlledDevices);
    connect(connections, &QAbstractItemModel::dataChanged, this, &DefinitionModel::updateControlledDevices);
    connect(connections, &ConnectionModel::actualDataChanged, this, &DefinitionModel::definitionActuallyChanged);
    row.removeAction.id = RemoveControlCommand;
    row.removeAction.text = tr("Remove Control");
    row.removeAction.iconName = QStringLiteral("minus32");
    return row;
}

void DefinitionModel::removeControl(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    const auto it = m_rows.begin() + r;
    beginRemoveRows(QModelIndex(), r, r);
    // The connection model goes now; its signals must not reach this model any more.
    it->connectionModel->disconnect(this);
    m_rows.erase(it);
    endRemoveRows();
    updateControlledDevices();
    emit definitionActuallyChanged();
}

int DefinitionModel::addControl(const Pxa::CusConCtlDefinition &control)
{
    const int r = rowCount();
    beginInsertRows(QModelIndex(), r, r);
    m_rows.push_back(makeRow(control));
    endInsertRows();
    updateControlledDevices();
    emit definitionActuallyChanged();
    return r;
}

void DefinitionModel::setDefinition(const Pxa::CusConDefinition &definition)
{
    m_resetting = true;
    beginResetModel();
    for (Row &row : m_rows)
        row.connectionModel->disconnect(this);
    m_rows.clear();
    for (const Pxa::CusConCtlDefinition &control : definition.controls())
        m_rows.push_back(makeRow(control));
    endResetModel();
    m_resetting = false;
    updateControlledDevices();
}

std::unique_ptr<Pxa::CusConDefinition> DefinitionModel::definition(const QString &displayName,
                                                                   const QColor &colour) const
{
    auto definition = std::make_unique<Pxa::CusConDefinition>(displayName, colour);
    for (const Row &row : m_rows) {
        Pxa::CusConCtlDefinition control;
        control.name = row.control.name;
        control.type = row.control.type;
        control.defaultValueEq = row.control.defaultValueEq;
        control.connections = row.connectionModel->connections().toList();
        definition->addControl(control);
    }
    return definition;
}

ConnectionModel *DefinitionModel::connectionModel(int row)
{
    updatePrecedingControls(row);
    return m_rows.at(size_t(row)).connectionModel.get();
}

const DefinitionModel::Row &DefinitionModel::control(int row) const
{
    return m_rows.at(size_t(row));
}

QStringList DefinitionModel::controlNames() const
{
    QStringList names;
    for (const Row &row : m_rows)
        names << row.control.nameText();
    return names;
}

QStringList DefinitionModel::controlNames(Pxa::CusConCtlType type) const
{
    QStringList names;
    for (const Row &row : m_rows) {
        if (row.control.type == type)
            names << row.control.nameText();
    }
    return names;
}

QVector<Pxa::Device *> DefinitionModel::devices() const
{
    return m_devicesContained->devices();
}

DefinitionModel::State DefinitionModel::modelState() const
{
    if (m_devicesContained->rowCount() > MaxDevices)
        return TooManyDevices;
    const QVector<Pxa::Device *> known = devices();
    if (known.isEmpty())
        return NoDevices;
    if (std::any_of(known.cbegin(), known.cend(), [](const Pxa::Device *d) { return !d->isOnline(); }))
        return DevicesOffline;
    if (std::any_of(m_rows.cbegin(), m_rows.cend(),
                    [](const Row &r) { return !r.connectionModel || !r.connectionModel->isComplete(); }))
        return ControlsInvalid;
    return AllValid;
}

void DefinitionModel::replaceDevice(quint32 oldUniqueId, quint32 newUniqueId)
{
    for (Row &row : m_rows)
        row.connectionModel->replaceDevice(oldUniqueId, newUniqueId);
}

void DefinitionModel::updateControlledDevices()
{
    if (m_resetting)
        return;
    QSet<quint32> ids;
    for (const Row &row : m_rows)
        ids.unite(row.connectionModel->connectedDeviceIds());
    m_devicesContained->setDevices(ids);
    emit modelStateChanged();
    emit controlledDevicesChanged();
}

void DefinitionModel::updatePrecedingControls(int row)
{
    QVector<Pxa::CusConCtlDefinition> preceding;
    for (int i = 0; i < row && i < rowCount(); ++i) {
        Pxa::CusConCtlDefinition control = m_rows[size_t(i)].control;
        control.connections = m_rows[size_t(i)].connectionModel->connections().toList();
        preceding.append(control);
    }
    m_rows.at(size_t(row)).connectionModel->setPrecedingControls(std::move(preceding));
}

} // namespace Cus
} // namespace Pxl
