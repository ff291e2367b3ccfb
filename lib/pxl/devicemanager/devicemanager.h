#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSerialPortInfo>
#include <QSet>
#include <memory>
#include <vector>

#include "pxa/link/connectioninfo.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/sync/syncmanageramp.h"

class QTimer;

namespace Pxa {
class BinaryConverter;
class Device;
class DirectlyConnectedDevice;
class RetrieveDeviceDataRequest;
class SlipDataExchanger;
class V2DeviceCommandFactory;
} // namespace Pxa

namespace Pxl {

class DCRUniversal;
class DeviceResourceState;
class SyncCategoryDemand;
class SyncManagerBase;
class UserPresetListModel;

// Turns what the data exchangers see on the network and on serial ports into
// initialised device objects with their sync managers. Devices are kept for
// the whole run: one that moves to another address, or to a serial port,
// keeps its object; one whose device data cannot be read is asked again every
// few seconds. Every sync manager it makes stays connected with its preset
// list and device data in step while the manager lives. A device object that
// is destroyed (a demo one switched off) takes everything the manager
// kept for it along in the same turn: its sync manager with its demand, its
// resource state, its user preset list model, its retry and addresses; a
// device registered later gets its own, even at the same address.
class DeviceManager : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 SerialFirstSequenceNumber = 5000;

    // Tests pass a loopback listen address and the port of their devices.
    DeviceManager(DCRUniversal *repository, const QHostAddress &localAddress, QObject *parent = nullptr,
                  quint16 devicePort = Pxa::IpDataExchanger::DefaultDevicePort);
    ~DeviceManager() override;

    void initIpPolling();
    void registerNewProtocol(const QHostAddress &address, uint uniqueId, int versionIndex);
    void onlineStateChanged(const QHostAddress &address, uint uniqueId, int versionIndex, bool online);
    Pxa::RetrieveDeviceDataRequest *queryDeviceDataOnSerialPort(const QSerialPortInfo &port);
    // A device that needs no initialisation (a demo one).
    void addDevice(Pxa::Device *device);

    SyncManagerBase *syncManager(Pxa::Device *device) const;
    DeviceResourceState *resourceState(Pxa::Device *device) const;
    // Made on first demand for a device with a sync manager; null without one.
    UserPresetListModel *userPresetListModel(Pxa::Device *device);
    bool isPortBusy(const Pxa::ConnectionInfo &connection) const;
    // Stops every keep-alive and lets the stop messages leave.
    void onAboutToQuit();

    Pxa::IpDataExchanger *ipExchanger() const { return m_ipExchanger; }
    Pxa::SlipDataExchanger *slipExchanger() const { return m_slipExchanger; }
    // Initialised devices by unique id.
    const QMap<quint32, Pxa::Device *> &devices() const { return m_devices; }
    // Every device given a sync manager: initialised and demo ones.
    const QSet<Pxa::Device *> &knownDevices() const { return m_knownDevices; }
    // The same devices, found and simulated alike, in the order of their unique ids.
    QList<Pxa::Device *> knownDevicesById() const;
    int pendingRetryCount() const { return m_retryTimers.size(); }

signals:
    void deviceFound(Pxa::Device *device);
    void syncFailed(Pxa::Device *device, Pxl::SyncFail fail, Pxa::AbstractRequest::FailureReason reason);
    void activeSerialPortsChanged();
    void deviceInitFailed(QSerialPortInfo port);
    void portBusyStateChanged(QSerialPortInfo port);

private:
    void moveDevice(const QHostAddress &address, quint32 uniqueId);
    void resyncStandingDemand(Pxa::Device *device);
    void prepareDevice(const QHostAddress &address, quint32 uniqueId);
    void queryDeviceData(Pxa::DirectlyConnectedDevice *device);
    void onDeviceDataRead(Pxa::RetrieveDeviceDataRequest *request);
    void onDeviceInitFailed(Pxa::RetrieveDeviceDataRequest *request);
    void onSerialDeviceDataRead(Pxa::RetrieveDeviceDataRequest *request, const QSerialPortInfo &port);
    void initDevice(Pxa::DirectlyConnectedDevice *device, const Pxa::RetrieveDeviceDataRequest *request,
                    int componentCount);
    void createSyncManager(Pxa::Device *device);
    // The device object is being destroyed: its address serves only as the
    // key of the tables, nothing of the device is read.
    void onDeviceDestroyed(QObject *object);
    // The sync manager of the device's family, or null for a family without one.
    SyncManagerBase *createFamilySyncManager(Pxa::Device *device);

    DCRUniversal *m_repository;
    std::unique_ptr<Pxa::BinaryConverter> m_binaryConverter;
    std::unique_ptr<Pxa::V2DeviceCommandFactory> m_serialCommandFactory;
    Pxa::SlipDataExchanger *m_slipExchanger;
    Pxa::IpDataExchanger *m_ipExchanger;
    QMap<Pxa::Device *, QTimer *> m_retryTimers;
    QMap<quint32, Pxa::DirectlyConnectedDevice *> m_uninitializedDevices;
    QMap<quint32, Pxa::Device *> m_devices;
    QSet<Pxa::Device *> m_knownDevices;
    QHash<Pxa::Device *, SyncManagerBase *> m_syncManagers;
    QHash<Pxa::Device *, DeviceResourceState *> m_resourceStates;
    QHash<Pxa::Device *, UserPresetListModel *> m_userPresetListModels;
    std::vector<std::unique_ptr<SyncCategoryDemand>> m_categoryDemands;
    QMap<Pxa::Device *, QSerialPortInfo> m_serialPorts;
    QMap<Pxa::Device *, QHostAddress> m_ipAddresses;
    // The pointers of each watched device object, taken while it was whole:
    // when it is destroyed only its QObject part is left, so it is found by
    // that address and never cast.
    struct WatchedDevice
    {
        Pxa::Device *device = nullptr;
        Pxa::DirectlyConnectedDevice *direct = nullptr;
    };
    QHash<QObject *, WatchedDevice> m_watchedDevices;
};

} // namespace Pxl
