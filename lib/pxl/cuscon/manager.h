#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "pxa/request/abstractrequest.h"

class QTimer;

namespace Pxa {
class Device;
class RetrieveCusconListRequest;
} // namespace Pxa

namespace Pxl {

class DeviceManager;

namespace Cus {

class DeviceSyncer;

// Knows every custom controller stored in any device found: asks each
// capable device for its list of controllers, keeps one syncer per
// controller id (a controller spread over several devices is one syncer),
// tells each syncer which devices hold its controller and forgets
// controllers that no device holds any more. GUI thread only.
class Manager : public QObject
{
    Q_OBJECT
public:
    // A device that keeps timing out or answering busy is asked again at
    // most this many times in a row.
    static constexpr int MaxListRetries = 10;

    explicit Manager(DeviceManager *deviceManager, QObject *parent = nullptr);
    ~Manager() override;

    // The controller's syncer, or null.
    DeviceSyncer *syncerByName(const QByteArray &id) const;
    // The ids of the device's last accepted list (empty when none).
    QList<QByteArray> cusConNamesOfDevice(Pxa::Device *device) const;
    // The ids of every device's list, each once, in ascending byte order.
    QList<QByteArray> allCusConNames() const;
    QStringList cusConDisplayNames() const;
    // The devices whose last list request failed in a way worth retrying,
    // with the number of such failures in a row.
    const QHash<Pxa::Device *, int> &retryCounts() const { return m_retryCounts; }

    void requestCusConList(Pxa::Device *device);
    void requestCusConLists(const QSet<Pxa::Device *> &devices);

    // A controller's id in a 64-byte list entry: bytes 7 to 29, up to the first zero byte.
    static QByteArray idOfListEntry(const QByteArray &entry);
    static bool supportsCusCons(const Pxa::Device *device);

public slots:
    // Asks every capable online device for its list again.
    void forceRescan();

signals:
    void cusConFound(QByteArray id);
    void cusConRemoved(QByteArray id);
    void receivedListFromDevice(Pxa::Device *device);

private:
    void onDeviceFound(Pxa::Device *device);
    void onDeviceDestroyed(Pxa::Device *device);
    void onListReceived(Pxa::RetrieveCusconListRequest *request, Pxa::Device *device);
    void onListFailed(Pxa::Device *device, Pxa::AbstractRequest::FailureReason reason, int errorCode);
    void onSyncerDestroyed(const QByteArray &id);
    void retry();

    DeviceManager *m_deviceManager;
    QHash<Pxa::Device *, int> m_retryCounts;
    QHash<QByteArray, DeviceSyncer *> m_syncers;
    QHash<Pxa::Device *, QList<QByteArray>> m_namesOnDevice;
    // The capable devices whose signals are followed.
    QSet<Pxa::Device *> m_devices;
    QTimer *m_retryTimer;
};

} // namespace Cus
} // namespace Pxl
