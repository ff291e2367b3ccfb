#pragma once

#include <QAbstractListModel>
#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <QVector>

namespace Pxa {
class Device;
}

namespace Pxl {

class DeviceManager;

namespace Cus {

// Every found device that can carry a custom controller, sorted by unique id.
// The creator's models look devices up by id here. Devices enter once and
// stay; their online state tells whether they are still there.
class DeviceSelectionModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int UniqueIdRole = Qt::UserRole;

    explicit DeviceSelectionModel(DeviceManager *deviceManager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Pxa::Device *deviceByUniqueId(quint32 uniqueId) const;
    const QVector<Pxa::Device *> &devices() const { return m_devices; }
    // The device manager whose devices are listed; it keeps their sync managers.
    DeviceManager *deviceManager() const { return m_deviceManager; }

signals:
    void deviceFound(Pxa::Device *device);

private:
    void onDeviceFound(Pxa::Device *device);

    DeviceManager *m_deviceManager;
    QVector<Pxa::Device *> m_devices;
};

// The devices that a definition being built addresses, by unique id, also
// those not found (yet); one row per id in ascending order.
class DevicesContainedInDescModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int UniqueIdRole = Qt::UserRole;

    explicit DevicesContainedInDescModel(DeviceSelectionModel *selection, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Makes the listed ids exactly these.
    void setDevices(const QSet<quint32> &uniqueIds);
    // The devices found of the listed ids, in id order.
    QVector<Pxa::Device *> devices() const;

signals:
    void controlledDevOnlineStateChanged();

private:
    void onDeviceFound(Pxa::Device *device);
    void follow(Pxa::Device *device);

    DeviceSelectionModel *m_selection;
    QMap<quint32, Pxa::Device *> m_deviceMap;
};

} // namespace Cus
} // namespace Pxl
