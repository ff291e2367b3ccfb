#pragma once

#include <QAbstractTableModel>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

#include "pxa/tree/tiaddr.h"
#include "pxl/cuscon/connectionmodel.h"

namespace Pxa {
class Device;
}

namespace Pxl {

class SyncManagerBase;

namespace Cus {

class DeviceSelectionModel;

// Every input channel of every selectable second-generation amplifier, with
// the EQ bands still free on it for the selected control and an Add button
// (a row command) that asks for a connection of that control to the
// channel. Follows the amplifiers' presets, so names and the channel list
// stay current.
class ChannelOverview : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DeviceColumn = 0, AddressColumn = 1, FreeEqsColumn = 2, AddColumn = 3, ColumnCount = 4 };
    // The id of a row's Add command.
    static constexpr int AddChannelCommand = 0;
    // A control takes at most this many connections.
    static constexpr int MaxConnections = 250;

    explicit ChannelOverview(DeviceSelectionModel *devices, QObject *parent = nullptr);
    ~ChannelOverview() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // RunRowCommandRole with the Add command's id on an enabled Add cell asks
    // for the connection (addChannelRequested).
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The selected control's connections; null when no control is selected.
    void setConnectionModel(ConnectionModel *model);
    ConnectionModel *connectionModel() const { return m_connectionModel; }
    Pxa::Device *device(int row) const;
    Pxa::TIAddr channelAddress(int row) const;
    // The input exists and feeds at least one output.
    bool isChannelActive(int row) const;

signals:
    void addChannelRequested(Pxa::Device *device, Pxa::TIAddr address);

private:
    struct Entry;

    void refresh();
    void onDeviceFound(Pxa::Device *device);
    SyncManagerBase *amp2SyncManager(Pxa::Device *device) const;
    void addDevice(SyncManagerBase *syncManager);
    void refreshAddColumn();

    DeviceSelectionModel *m_devices;
    QPointer<ConnectionModel> m_connectionModel;
    QVector<QMetaObject::Connection> m_connectionModelConnections;
    QVector<QMetaObject::Connection> m_presetConnections;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace Cus
} // namespace Pxl
