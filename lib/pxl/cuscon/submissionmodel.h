#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSharedPointer>

#include <vector>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxa/link/deviceerrorcode.h"
#include "pxa/request/abstractrequest.h"

namespace Pxa {
class Device;
}

namespace Pxl {
namespace Cus {

class DeviceSyncer;
class Manager;

// Stores a custom controller in its devices, one step at a time: installing
// the definition, sending the initial values, removing an old version, and
// sending the definition again where it failed. Each step sends one request
// per device at once; the table shows per device its type, connection,
// firmware and how its request went, and the step's end is told by one of
// the finished or failed signals. GUI thread only.
class SubmissionModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DeviceColumn = 0, TypeColumn = 1, ConnectionColumn = 2, FirmwareColumn = 3, StateColumn = 4 };
    enum Phase { Idle = 0, Install = 1, RemoveOld = 2, Values = 3 };
    Q_ENUM(Phase)

    struct DeviceEntry
    {
        enum State { InProgress = 0, Done = 1, Failed = 2 };

        bool install = false;
        bool replace = false;
        int state = InProgress;
        Pxa::AbstractRequest::FailureReason failureReason = Pxa::AbstractRequest::Aborted;
        bool reached = false;
        Pxa::DeviceErrorCode errorCode;
    };

    explicit SubmissionModel(Manager *manager, QObject *parent = nullptr);
    ~SubmissionModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Install step: the table is reset to these devices. An empty list sends
    // nothing and reports no outcome (a warning says so).
    void submitDefinition(const QList<Pxa::Device *> &devices, QSharedPointer<const Pxa::CusConDefinition> definition);
    // Values step for every device that got the new definition.
    void submitValues(const Pxa::CusConValues &values);
    // RemoveOld step: erases the old controller from its devices; an offline
    // one is "Not Reached" at once. A null controller fails at once.
    void scheduleRemoveOldVersion(DeviceSyncer *oldController);
    // Install step again for every device that has not taken the definition.
    void resend();
    // Erases the controller of the installed definition from all its devices.
    void eraseSubmitted();

    bool allDevicesOnline() const;
    Phase phase() const { return m_phase; }
    QList<Pxa::Device *> devices() const;
    DeviceEntry entry(Pxa::Device *device) const { return m_entries.value(device); }
    QSharedPointer<const Pxa::CusConDefinition> definition() const { return m_definition; }

    int succeededCount() const;
    int newlyInstalledCount() const;
    int removedCount() const;
    int replacedCount() const;

    // The text of the State column for an entry.
    static QString stateText(const DeviceEntry &entry);

signals:
    void submissionFinished();
    void submissionFailed();
    void submissionFailedPartially();
    void removeOldVersionFinished();
    void removeOldVersionFailed();
    void valueSubmissionFinished();
    void valueSubmissionFailed();
    void deviceOnlineStateChanged();

private:
    void addDevice(Pxa::Device *device);
    void startRequest(Pxa::Device *device, Pxa::AbstractRequest *request);
    void onRequestFinished(Pxa::Device *device, Pxa::AbstractRequest *request);
    void onRequestFailed(Pxa::Device *device, Pxa::AbstractRequest *request,
                         Pxa::AbstractRequest::FailureReason reason);
    void onDeviceOnlineChanged(Pxa::Device *device);
    void onDeviceDestroyed(QObject *device);
    void checkFinished();
    void disconnectDevices();
    int rowOf(const Pxa::Device *device) const;
    void stateChangedAt(const Pxa::Device *device);

    Manager *m_manager;
    std::vector<Pxa::Device *> m_devices;
    QSharedPointer<const Pxa::CusConDefinition> m_definition;
    QHash<Pxa::Device *, Pxa::AbstractRequest *> m_pendingRequests;
    QHash<Pxa::Device *, DeviceEntry> m_entries;
    QHash<Pxa::Device *, QList<QMetaObject::Connection>> m_deviceConnections;
    Phase m_phase = Idle;
};

} // namespace Cus
} // namespace Pxl
