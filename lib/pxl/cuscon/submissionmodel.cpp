/*
 * Installs a custom-controller definition on a set of devices, sends values to them and removes an
 * older version, with one table row for each device. Each step starts one request per device and
 * records it as pending; the answers update the device's entry, and once nothing is pending
 * checkFinished() emits the result signal that belongs to the current phase. submitDefinition()
 * starts a new table, while submitValues(), scheduleRemoveOldVersion() and resend() build on the
 * definition, devices and entries it left. The devices are not owned: a destroyed one drops out of
 * the table.
 */
#include "pxl/cuscon/submissionmodel.h"

#include <QSet>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/identity/firmwareversionnumber.h"
#include "pxa/request/submitcuscondefinitionrequest.h"
#include "pxa/request/submitcusconvaluerequest.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/cuscon/modeldecorations.h"

namespace Pxl {
namespace Cus {

namespace {

constexpr int ColumnCount = 5;
// Column widths in characters, indexed by column number, so a new or moved column needs its place
// here as well as in ColumnCount.
constexpr int SizeHintChars[ColumnCount] = {32, 16, 14, 14, 14};

} // namespace

SubmissionModel::SubmissionModel(Manager *manager, QObject *parent)
    : QAbstractTableModel(parent), m_manager(manager)
{
}

SubmissionModel::~SubmissionModel()
{
    disconnectDevices();
}

int SubmissionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_devices.size());
}

int SubmissionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SubmissionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case DeviceColumn:
        return tr("Device");
    case TypeColumn:
        return tr("Type");
    case ConnectionColumn:
        return tr("Connection");
    case FirmwareColumn:
        return tr("Firmware");
    case StateColumn:
        return tr("State");
    default:
        return QVariant();
    }
}

// The install and replace flags say what a finished row means: install alone reads "Installed",
// both flags read "Replaced", and without install the row reads "Removed". States and failure
// reasons not handled here give an empty text.
QString SubmissionModel::stateText(const DeviceEntry &entry)
{
    switch (entry.state) {
    case DeviceEntry::InProgress:
        return tr("In Progress");
    case DeviceEntry::Done:
        if (!entry.install)
            return tr("Removed");
        return entry.replace ? tr("Replaced") : tr("Installed");
    case DeviceEntry::Failed:
        // Comes before the failure reason because no request was made for such a device, so there
        // is no reason to show.
        if (!entry.reached)
            return tr("Not Reached");
        switch (entry.failureReason) {
        case Pxa::AbstractRequest::Aborted:
            return tr("Aborted");
        case Pxa::AbstractRequest::Rejected:
            // The code is shown in hexadecimal, padded with spaces to four places: 31 appears as "
            // 1f".
            return tr("Rejected (%1)").arg(entry.errorCode.code, 4, 16, QLatin1Char(' '));
        case Pxa::AbstractRequest::TimedOut:
            return tr("Timeout");
        case Pxa::AbstractRequest::ApplicationError:
            return tr("Error");
        }
        break;
    default:
        break;
    }
    return QString();
}

QVariant SubmissionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_devices.size()) || index.column() >= ColumnCount)
        return QVariant();
    Pxa::Device *device = m_devices.at(size_t(index.row()));
    // A copy, and a default entry if the device has none, so that reading a cell never adds to the
    // map.
    const DeviceEntry entry = m_entries.value(device);
    const int column = index.column();
    const ModelDecorations &style = ModelDecorations::instance();

    if (role == Qt::SizeHintRole) {
        const QSize size = style.sizeHintForChars(SizeHintChars[column]);
        // An invalid size is passed on as no value, which leaves the view to its own size.
        return size.isValid() ? QVariant(size) : QVariant();
    }
    if (role == Qt::ForegroundRole) {
        if (column == StateColumn) {
            if (entry.state == DeviceEntry::InProgress)
                return style.semiAlertTextColour();
            if (entry.state == DeviceEntry::Failed)
                return style.alertTextColour();
            return QVariant();
        }
        // Only the state column is coloured by progress; the other columns turn weak while the
        // device is offline.
        return device->isOnline() ? QVariant() : QVariant(style.weakTextColour());
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case DeviceColumn:
        return device->displayName();
    case TypeColumn:
        return deviceTypeName(device->deviceTypeId());
    case ConnectionColumn:
        if (!device->isOnline())
            return tr("Offline");
        if (qobject_cast<Pxa::DirectlyConnectedDevice *>(device))
            return device->connectionInfo().toString();
        return tr("Virtual");
    case FirmwareColumn:
        return device->firmwareVersion().toDisplayString();
    case StateColumn:
        return stateText(entry);
    default:
        return QVariant();
    }
}

// Starts over with the given devices and keeps the definition for resend(), submitValues() and
// eraseSubmitted(). Requests still running are not cancelled, only forgotten: clearing the pending
// map makes their late answers fail the check in the handlers. A device listed twice gets one row,
// and the answer to its second request counts.
void SubmissionModel::submitDefinition(const QList<Pxa::Device *> &devices,
                                       QSharedPointer<const Pxa::CusConDefinition> definition)
{
    // Has to happen before the devices are added again; otherwise a device used in two submissions
    // would be connected twice and report each change twice.
    disconnectDevices();
    beginResetModel();
    m_definition = std::move(definition);
    m_devices.clear();
    m_entries.clear();
    m_pendingRequests.clear();
    for (Pxa::Device *device : devices) {
        qCDebug(lcCusCon).noquote() << "Sending to" << device->toString();
        addDevice(device);
        DeviceEntry entry;
        entry.install = true;
        m_entries.insert(device, entry);
        startRequest(device, new Pxa::SubmitCusConDefinitionRequest(device, m_definition));
    }
    endResetModel();
    m_phase = Install;
    if (devices.isEmpty())
        qCWarning(lcCusCon).noquote() << "No devices to install the CusCon on";
}

void SubmissionModel::submitValues(const Pxa::CusConValues &values)
{
    beginResetModel();
    const QByteArray listEntry = m_definition ? m_definition->listEntry() : QByteArray();
    for (Pxa::Device *device : m_devices) {
        // Devices that are listed only because an old version was removed from them have no new
        // controller to take the values.
        if (!m_entries.value(device).install)
            continue;
        qCDebug(lcCusCon).noquote() << "Sending values to" << device->toString();
        startRequest(device, new Pxa::SubmitCusConValueRequest(device, listEntry, values));
    }
    m_phase = Values;
    endResetModel();
    // Needed for the case that no request was started, where no answer would ever come to end the
    // phase.
    checkFinished();
}

// Erases the old controller from its devices and adds those that are not yet in the table. A null
// controller is reported as a failure at once, with the table left as it was.
void SubmissionModel::scheduleRemoveOldVersion(DeviceSyncer *oldController)
{
    if (!oldController) {
        emit removeOldVersionFailed();
        return;
    }
    beginResetModel();
    // In a stable order, whatever order the controller keeps its devices in.
    QList<Pxa::Device *> oldDevices = oldController->devices().values();
    std::sort(oldDevices.begin(), oldDevices.end(),
              [](const Pxa::Device *a, const Pxa::Device *b) { return a->uniqueId() < b->uniqueId(); });
    for (Pxa::Device *device : oldDevices) {
        qCDebug(lcCusCon).noquote() << "Scheduling remove from" << device->toString();
        addDevice(device);
        // Taken by reference so that a device from the installation keeps its install flag; with
        // replace added, its row counts as replaced rather than removed.
        DeviceEntry &entry = m_entries[device];
        entry.replace = true;
        if (Pxa::AbstractRequest *request = oldController->eraseOn(device)) {
            startRequest(device, request);
        } else {
            // Without a request nothing becomes pending for this device, so its failure is
            // recorded here, and checkFinished() below covers the case that this happened to all
            // of them.
            entry.state = DeviceEntry::Failed;
            entry.reached = false;
        }
    }
    m_phase = RemoveOld;
    endResetModel();
    checkFinished();
}

// Sends the definition again to the devices that are neither done nor still waiting for an answer.
// With one device done, one pending and one failed, only the failed one gets a new request.
void SubmissionModel::resend()
{
    for (Pxa::Device *device : m_devices) {
        if (m_entries.value(device).state == DeviceEntry::Done || m_pendingRequests.contains(device))
            continue;
        qCDebug(lcCusCon).noquote() << "Re-sending to" << device->toString();
        // A fresh entry drops the failure reason and error code of the previous attempt.
        DeviceEntry entry;
        entry.install = true;
        m_entries.insert(device, entry);
        startRequest(device, new Pxa::SubmitCusConDefinitionRequest(device, m_definition));
        // The row shows "In Progress" again at once.
        stateChangedAt(device);
    }
    m_phase = Install;
}

// Goes through the manager's syncer for the submitted definition's id rather than through requests
// of this table, so the rows and the phase stay unchanged. Does nothing if the manager has no such
// syncer.
void SubmissionModel::eraseSubmitted()
{
    if (!m_manager || !m_definition)
        return;
    if (DeviceSyncer *controller = m_manager->syncerByName(m_definition->id()))
        controller->erase();
}

// True for an empty table as well.
bool SubmissionModel::allDevicesOnline() const
{
    for (const Pxa::Device *device : m_devices) {
        if (!device->isOnline())
            return false;
    }
    return true;
}

QList<Pxa::Device *> SubmissionModel::devices() const
{
    return QList<Pxa::Device *>(m_devices.begin(), m_devices.end());
}

int SubmissionModel::succeededCount() const
{
    int n = 0;
    for (const DeviceEntry &entry : m_entries)
        n += entry.state == DeviceEntry::Done ? 1 : 0;
    return n;
}

// This count and the two below sort entries by their flags alone, whatever their state: install
// only is new, replace only is removed, both is replaced. An entry falls into one of them at most,
// and a failed device is counted too.
int SubmissionModel::newlyInstalledCount() const
{
    int n = 0;
    for (const DeviceEntry &entry : m_entries)
        n += entry.install && !entry.replace ? 1 : 0;
    return n;
}

int SubmissionModel::removedCount() const
{
    int n = 0;
    for (const DeviceEntry &entry : m_entries)
        n += entry.replace && !entry.install ? 1 : 0;
    return n;
}

int SubmissionModel::replacedCount() const
{
    int n = 0;
    for (const DeviceEntry &entry : m_entries)
        n += entry.install && entry.replace ? 1 : 0;
    return n;
}

// Adds a row and its connections once per device; a repeated call changes nothing. Callers wrap it
// in a model reset, since it announces no inserted row itself.
void SubmissionModel::addDevice(Pxa::Device *device)
{
    if (rowOf(device) >= 0)
        return;
    m_devices.push_back(device);
    QList<QMetaObject::Connection> &connections = m_deviceConnections[device];
    connections.append(connect(device, &Pxa::Device::onlineStateChanged, this,
                               [this](Pxa::Device *dev) { onDeviceOnlineChanged(dev); }));
    connections.append(connect(device, &QObject::destroyed, this, &SubmissionModel::onDeviceDestroyed));
}

// Makes the request the one the device waits for. An earlier request of the same device is
// displaced, and its answer is then ignored.
void SubmissionModel::startRequest(Pxa::Device *device, Pxa::AbstractRequest *request)
{
    // A request already started (an erase) reports in a later turn of the
    // event loop, so connecting now loses nothing.
    if (!request->isStarted()) {
        if (auto *deviceRequest = qobject_cast<Pxa::BasicRequest *>(request))
            deviceRequest->send();
    }
    m_pendingRequests.insert(device, request);
    m_entries[device].state = DeviceEntry::InProgress;
    connect(request, &Pxa::AbstractRequest::finished, this,
            [this, device, request]() { onRequestFinished(device, request); });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, device, request](Pxa::AbstractRequest::FailureReason reason) {
                onRequestFailed(device, request, reason);
            });
}

void SubmissionModel::onRequestFinished(Pxa::Device *device, Pxa::AbstractRequest *request)
{
    // The answer of a request the table no longer waits for changes nothing.
    if (m_pendingRequests.value(device) != request)
        return;
    m_entries[device].state = DeviceEntry::Done;
    // Must be removed before checkFinished(), which returns early while anything is pending.
    m_pendingRequests.remove(device);
    stateChangedAt(device);
    checkFinished();
}

void SubmissionModel::onRequestFailed(Pxa::Device *device, Pxa::AbstractRequest *request,
                                      Pxa::AbstractRequest::FailureReason reason)
{
    // Compares pointers only, before the device is used, so an answer for a device that has left
    // the table ends here.
    if (m_pendingRequests.value(device) != request)
        return;
    DeviceEntry &entry = m_entries[device];
    // A request was made, so the row shows the reason for the failure instead of "Not Reached".
    entry.reached = true;
    entry.failureReason = reason;
    entry.state = DeviceEntry::Failed;
    entry.errorCode = request->errorCode();
    m_pendingRequests.remove(device);

    QString message;
    switch (m_phase) {
    case Install:
        message = QStringLiteral("Installing CusCon on %1 failed: %2");
        break;
    case RemoveOld:
        message = QStringLiteral("Removing old CusCon on %1 failed: %2");
        break;
    default:
        message = QStringLiteral("Submitting CusCon values on %1 failed: %2");
        break;
    }
    message = message.arg(device->toString(), Pxa::AbstractRequest::failureReasonText(reason));
    if (reason == Pxa::AbstractRequest::Rejected)
        message += QStringLiteral(" (") + entry.errorCode.toString() + QStringLiteral(")");
    qCWarning(lcCusCon).noquote() << message;

    stateChangedAt(device);
    checkFinished();
}

// Ends the phase once the last answer is in: asks the manager for fresh lists from the listed
// devices, then emits one signal for the outcome. All entries count, not just those the last step
// touched.
void SubmissionModel::checkFinished()
{
    if (!m_pendingRequests.isEmpty())
        return;
    if (m_manager) {
        QSet<Pxa::Device *> listed;
        for (Pxa::Device *device : m_devices)
            listed.insert(device);
        m_manager->requestCusConLists(listed);
    }
    const Phase phase = m_phase;
    // Reset before the signals, because a slot may start the next step directly, and a reset
    // afterwards would wipe out the phase that step has set.
    m_phase = Idle;
    // Two devices done and one failed leave both flags false, which is a partial failure of an
    // installation. With no entries both stay true, and since allDone is tested first, that counts
    // as finished.
    bool allDone = true;
    bool allFailed = true;
    for (const DeviceEntry &entry : m_entries) {
        allDone = allDone && entry.state == DeviceEntry::Done;
        allFailed = allFailed && entry.state == DeviceEntry::Failed;
    }
    switch (phase) {
    case Install:
        if (allDone)
            emit submissionFinished();
        else if (allFailed)
            emit submissionFailed();
        else
            emit submissionFailedPartially();
        break;
    case RemoveOld:
        if (allDone)
            emit removeOldVersionFinished();
        else
            emit removeOldVersionFailed();
        break;
    case Values:
    case Idle:
        if (allDone)
            emit valueSubmissionFinished();
        else
            emit valueSubmissionFailed();
        break;
    }
}

void SubmissionModel::onDeviceOnlineChanged(Pxa::Device *device)
{
    const int row = rowOf(device);
    if (row < 0)
        return;
    // The online state affects the connection text and the text colour of these columns, but not
    // the state column.
    emit dataChanged(index(row, DeviceColumn), index(row, FirmwareColumn));
    emit deviceOnlineStateChanged();
}

void SubmissionModel::onDeviceDestroyed(QObject *object)
{
    // A device that goes away leaves the table; its request went with it.
    auto *device = static_cast<Pxa::Device *>(object);
    const int row = rowOf(device);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_devices.erase(m_devices.begin() + row);
    m_entries.remove(device);
    m_deviceConnections.remove(device);
    const bool wasPending = m_pendingRequests.remove(device) > 0;
    endRemoveRows();
    // This may have been the last answer awaited, so the phase has to be closed here. It runs
    // after endRemoveRows() so that slots see a consistent table, and the lost device no longer
    // affects the outcome.
    if (wasPending)
        checkFinished();
}

void SubmissionModel::disconnectDevices()
{
    for (const QList<QMetaObject::Connection> &connections : qAsConst(m_deviceConnections)) {
        for (const QMetaObject::Connection &connection : connections)
            disconnect(connection);
    }
    m_deviceConnections.clear();
}

// Compares addresses without touching the device, so it also works for one being destroyed. Gives
// -1 for a device not in the table.
int SubmissionModel::rowOf(const Pxa::Device *device) const
{
    for (size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i] == device)
            return int(i);
    }
    return -1;
}

void SubmissionModel::stateChangedAt(const Pxa::Device *device)
{
    const int row = rowOf(device);
    if (row >= 0)
        emit dataChanged(index(row, StateColumn), index(row, StateColumn));
}

} // namespace Cus
} // namespace Pxl
