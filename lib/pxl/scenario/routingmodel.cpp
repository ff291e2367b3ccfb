/*
 * Shows the routing table as a grid with editable ports and guards which connections get into it.
 * Edits in the grid go through setData() to the row's object, while insertions and the removals by
 * input device run SQL directly and do not reload the model themselves; connectPorts() inserts and
 * then reloads. Insertions are checked for matching port kinds and for loops between devices.
 * checkRouting() grades the loaded rows against the devices as 0 (complete), 1 (ports missing or
 * unconnected) or 2 (a device missing or an input fed twice).
 */
#include "pxl/scenario/routingmodel.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/routingobject.h"

#include <QCoreApplication>
#include <QMultiHash>
#include <QSet>
#include <QSqlQuery>
#include <QVector>

namespace Pxl {

RoutingModel::RoutingModel(DevicesModel *devices, ScenarioDbManager *owner)
    : ScenarioRoutingModel(owner)
    , m_devices(devices)
{
    if (m_devices) {
        // Reloads after devices are removed, so that the rows follow the table again. Exceptions
        // are caught here because Qt does not support throwing out of a slot into the code that
        // emitted the signal. Passing this as context ends the connection with the model.
        connect(m_devices, &QAbstractItemModel::rowsRemoved, this, [this]() {
            try {
                reload();
            } catch (const Pxa::Exception &e) {
                qCCritical(lcScenario).noquote() << e.message();
            }
        });
    }
}

int RoutingModel::columnCount(const QModelIndex &parent) const
{
    // One more than columns() lists: column 6 holds a button and has no stored field.
    return parent.isValid() ? 0 : 7;
}

QString RoutingModel::tableName() const
{
    return QStringLiteral("routing");
}

QStringList RoutingModel::columns() const
{
    // The positions are used as numbers throughout the model (1 and 3 the devices, 2 and 4 their
    // ports), so a change of order must be carried through data(), setData(), headerData() and
    // checkRouting().
    return {QStringLiteral("id"),          QStringLiteral("out_device_id"), QStringLiteral("out_port_id"),
            QStringLiteral("in_device_id"), QStringLiteral("in_port_id"),   QStringLiteral("connection_type")};
}

AbstractPersistentObject *RoutingModel::createObject(const QSqlRecord &row)
{
    return new RoutingObject(this, m_devices, row);
}

RoutingObject *RoutingModel::routingAt(int row) const
{
    return qobject_cast<RoutingObject *>(objectAt(row));
}

QVariant RoutingModel::data(const QModelIndex &index, int role) const
{
    RoutingObject *routing = routingAt(index.row());
    const int column = index.column();
    if (routing && role == EditorKindRole) {
        if (column == 2 || column == 4)
            return QStringLiteral("valuelist");
        if (column == 6)
            return QStringLiteral("button");
        return QVariant();
    }
    if (routing && (role == ValueListRole || role == ValueListDisplayRole)) {
        // Only the two port columns find a device here; the others answer an invalid value. The
        // list holds all ports of the device, including those that setData() will refuse as
        // incompatible with the other end.
        DeviceObject *device = column == 2 ? routing->outDevice() : column == 4 ? routing->inDevice() : nullptr;
        if (!device)
            return QVariant();
        return column == 2 ? device->outputPorts() : device->inputPorts();
    }
    if (routing && role == Qt::DisplayRole && (column == 1 || column == 3)) {
        DeviceObject *device = column == 1 ? routing->outDevice() : routing->inDevice();
        // A row whose device is gone shows the stored id.
        return device ? QVariant(device->name()) : routing->valueAt(column);
    }
    // Answered here because the base class would look for a stored value that this column does not
    // have.
    if (column == 6 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return QVariant();
    return ScenarioRoutingModel::data(index, role);
}

QVariant RoutingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case 1:
        case 3:
            return QCoreApplication::translate("Pxl::RoutingModel", "Device");
        case 2:
            return QCoreApplication::translate("Pxl::RoutingModel", "Output");
        case 4:
            return QCoreApplication::translate("Pxl::RoutingModel", "Input");
        case 6:
            return QString();
        default:
            break;
        }
    }
    return ScenarioRoutingModel::headerData(section, orientation, role);
}

Qt::ItemFlags RoutingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are enabled but not selectable, and only the ports can be edited; the devices of a
    // routing stay as they were inserted.
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    if (index.column() == 2 || index.column() == 4)
        result |= Qt::ItemIsEditable;
    return result;
}

bool RoutingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    RoutingObject *routing = index.isValid() ? routingAt(index.row()) : nullptr;
    if (!routing || role != Qt::EditRole)
        return false;
    // No loop check is needed for an edit: it changes a port, never a device, so the connections
    // between devices stay the same.
    const QString port = value.toString();
    if (index.column() == 4) {
        // An in-port of the row's device that its out-port may feed.
        DeviceObject *device = routing->inDevice();
        if (!device || !device->inputPorts().contains(port)
            || !isRoutingCompatible(inputClassOfPortId(port), portKind(routing->outPortId()))) {
            qCDebug(lcScenario) << "Refusing in-port" << port << "for routing" << routing->id();
            return false;
        }
        routing->setValue(QStringLiteral("in_port_id"), port);
        return true;
    }
    if (index.column() == 2) {
        // An empty or unknown port is refused too unless it is in the list of compatible ports.
        if (!routing->compatibleOutPorts(routing->outDevice()).contains(port)) {
            qCDebug(lcScenario) << "Refusing out-port" << port << "for routing" << routing->id();
            return false;
        }
        routing->setValue(QStringLiteral("out_port_id"), port);
        return true;
    }
    return false;
}

bool RoutingModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid())
        return false;
    for (int i = 0; i < count; ++i) {
        // The index does not advance: this relies on removeFromDb() taking the row out of the
        // model so that the next one moves up. Removing 2 rows from row 3 thus takes the former
        // rows 3 and 4.
        if (AbstractPersistentObject *object = objectAt(row))
            object->removeFromDb();
    }
    return true;
}

// Searches the loaded rows and answers the first match, or null for an unconnected port. A second
// match is not noticed here; checkRouting() reports it.
RoutingObject *RoutingModel::routingForInPort(DeviceObject *device, const QString &inPortId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        RoutingObject *routing = routingAt(row);
        if (routing && routing->inDevice() == device && routing->inPortId() == inPortId)
            return routing;
    }
    return nullptr;
}

void RoutingModel::connectPorts(DeviceObject *outDevice, const QString &outPortId, DeviceObject *inDevice,
                                const QString &inPortId)
{
    if (!outDevice || !inDevice)
        return;
    // Throws when the routing is refused or the insertion fails; the reload is then skipped and
    // the model keeps its rows.
    insertHilevelRouting(outDevice->id(), outPortId, inDevice->id(), inPortId);
    reload();
}

void RoutingModel::insertRouting(int outDeviceId, const QString &outPortId, int inDeviceId, const QString &inPortId,
                                 const QString &connectionType)
{
    // Both checks come before the INSERT, so a refused routing leaves the table untouched. The
    // exception also lets a caller abandon a transaction of several insertions.
    if (!isRoutingCompatible(inputClassOfPortId(inPortId), portKind(outPortId)))
        throw Pxa::DbTransactionFailed(QStringLiteral("Output %1 cannot feed input %2").arg(outPortId, inPortId));
    if (closesLoop(outDeviceId, inDeviceId))
        throw Pxa::DbTransactionFailed(
            QStringLiteral("Routing device %1 to device %2 closes a loop").arg(outDeviceId).arg(inDeviceId));
    QSqlQuery query(database());
    query.prepare(QStringLiteral("\n\t\t\t\t  INSERT INTO routing(out_device_id, out_port_id,\n\t\t\t\t\t\t\t\t\t  "
                                 "in_device_id, in_port_id, connection_type)\n\t\t\t\t  VALUES (?, ?, ?, ?, ?);\n\t"));
    // The values are bound by position and must follow the column list of the statement.
    query.addBindValue(outDeviceId);
    query.addBindValue(outPortId);
    query.addBindValue(inDeviceId);
    query.addBindValue(inPortId);
    query.addBindValue(connectionType);
    execQueryOrThrow(query);
}

// Follows the stored connections onward from the in-device. With 1 to 2 and 2 to 3 stored, adding
// 3 to 1 starts at 1, goes on to 2 and meets 3, the new out-device, so it closes a loop. Adding 1
// to 3 starts at 3, which feeds nothing, and is allowed.
bool RoutingModel::closesLoop(int outDeviceId, int inDeviceId)
{
    if (outDeviceId == inDeviceId)
        return true;
    // Is the new row's out-device reachable from its in-device already? The
    // stored rows, not the model's, so that rows of the running transaction count.
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT out_device_id, in_device_id FROM routing;"));
    execQueryOrThrow(query);
    QMultiHash<int, int> feeds;
    while (query.next())
        feeds.insert(query.value(0).toInt(), query.value(1).toInt());
    // Each device is opened once only. This saves work when several paths lead to it and lets the
    // search end even if the stored rows already contain a loop.
    QSet<int> seen{inDeviceId};
    QVector<int> open{inDeviceId};
    while (!open.isEmpty()) {
        const int device = open.takeLast();
        // Entries with the same key lie next to each other in the hash, so the walk stops at the
        // first other key.
        for (auto it = feeds.constFind(device); it != feeds.cend() && it.key() == device; ++it) {
            if (it.value() == outDeviceId)
                return true;
            if (!seen.contains(it.value())) {
                seen.insert(it.value());
                open.append(it.value());
            }
        }
    }
    return false;
}

void RoutingModel::insertHilevelRouting(int outDeviceId, const QString &outPortId, int inDeviceId,
                                        const QString &inPortId)
{
    insertRouting(outDeviceId, outPortId, inDeviceId, inPortId, QStringLiteral("hilevel"));
}

void RoutingModel::removeComponentInputRouting(int inDeviceId, int component)
{
    // "component.3" and "component.3.<element>", not "component.30": the
    // ports are matched exactly or by their prefix up to the dot, both bound;
    // substr() keeps LIKE's wildcards and case folding out of it.
    const QString port = QStringLiteral("component.%1").arg(component);
    const QString prefix = port + QLatin1Char('.');
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM routing WHERE in_device_id=? AND (in_port_id = ? OR "
                                 "substr(in_port_id, 1, length(?)) = ?);"));
    // The prefix is bound twice, for its length and for the comparison. For component 3 it is the
    // 12 characters "component.3.", which "component.3.1" starts with and "component.30" does not.
    query.addBindValue(inDeviceId);
    query.addBindValue(port);
    query.addBindValue(prefix);
    query.addBindValue(prefix);
    execQueryOrThrow(query);
}

// Removes only what feeds the device; rows in which it is the out-device stay.
void RoutingModel::removeInputRouting(int inDeviceId)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM routing WHERE in_device_id=?;"));
    query.addBindValue(inDeviceId);
    execQueryOrThrow(query);
}

// A 2 is returned at once because nothing can be worse, while a 1 is only remembered, since a
// later row or port may still turn out to be a 2. The first pass looks at the rows, the second at
// the input ports of the devices.
int RoutingModel::checkRouting()
{
    int result = 0;
    for (int row = 0; row < rowCount(); ++row) {
        RoutingObject *routing = routingAt(row);
        if (!routing)
            continue;
        if (!routing->inDevice()) {
            qCDebug(lcScenario) << "Routing misses in-device:" << routing->valueAt(3);
            return 2;
        }
        if (!routing->outDevice()) {
            qCDebug(lcScenario) << "Routing misses out-device:" << routing->valueAt(1);
            return 2;
        }
        if (routing->inPortIndex() < 0) {
            qCDebug(lcScenario) << "Routing to non-existent in-port:" << routing->inPortId();
            result = 1;
        }
        if (routing->outPortIndex() < 0) {
            qCDebug(lcScenario) << "Routing to non-existent out-port:" << routing->outPortId();
            result = 1;
        }
    }
    // Without a devices model there are no ports to go through, so the result rests on the rows
    // alone.
    if (!m_devices)
        return result;
    for (DeviceObject *device : m_devices->deviceObjects()) {
        for (const QString &port : device->inputPorts()) {
            // Each input port needs exactly one row. Outputs are not counted, as one output may
            // feed several inputs.
            int count = 0;
            for (int row = 0; row < rowCount(); ++row) {
                RoutingObject *routing = routingAt(row);
                if (routing && routing->inDevice() == device && routing->inPortId() == port)
                    ++count;
            }
            if (count > 1) {
                qCDebug(lcScenario).nospace() << "Non-unique routing for: " << device->name() << " " << port
                                              << " (count=" << count << ")";
                return 2;
            }
            if (count == 0) {
                qCDebug(lcScenario) << "Missing routing for:" << device->name() << port;
                result = 1;
            }
        }
    }
    return result;
}

} // namespace Pxl
