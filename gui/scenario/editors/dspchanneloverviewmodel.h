#pragma once

#include <QAbstractListModel>
#include <QMetaObject>
#include <QPointer>
#include <QVector>

#include "pxa/tree/tiaddr.h"

namespace Pxl {
class DeviceMapper;
class DeviceObject;
class DevicesModel;
class ScenarioDbManager;
class SystemConnectedDevicesModel;
} // namespace Pxl

// Every DSP channel with an EQ of every DSP device of the scenario, one row
// per channel ("<device>: <channel label>"), inputs before outputs per device,
// whether or not a channel is in use. Role Qt::UserRole gives the device
// (Pxl::DeviceObject*), Qt::UserRole + 1 the channel address (Pxa::TIAddr),
// Qt::UserRole + 2 the sync state of the device's mapped device (Unmapped
// without one). The rows change only on rebuild(); in between, a row whose
// device is gone reads as nothing, and a state change of a first-generation
// amplifier's mapped device signals that amplifier's rows.
class DspChannelOverviewModel : public QAbstractListModel
{
public:
    enum Roles { DeviceRole = Qt::UserRole, ChannelRole = Qt::UserRole + 1, SyncStateRole = Qt::UserRole + 2 };

    // Neither is owned; either may be null.
    DspChannelOverviewModel(Pxl::ScenarioDbManager *scenario, Pxl::SystemConnectedDevicesModel *connectedDevices,
                            QObject *parent = nullptr);
    ~DspChannelOverviewModel() override;

    // Lists the channels anew (a model reset).
    void rebuild();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Null when the row's device is gone (or for a row outside the list).
    Pxl::DeviceObject *device(int row) const;
    Pxa::TIAddr channelAddress(int row) const;

private:
    struct Entry
    {
        QPointer<Pxl::DeviceObject> device;
        Pxa::TIAddr channel;
    };

    void disconnectAll();

    QPointer<Pxl::DevicesModel> m_devices;
    QPointer<Pxl::DeviceMapper> m_mapper;
    QVector<Entry> m_entries;
    QVector<QMetaObject::Connection> m_connections;
};
