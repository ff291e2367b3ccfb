#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QVector>

#include <memory>
#include <vector>

#include "pxa/cuscon/cusconctldefinition.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class Device;
}

namespace Pxl {

class SyncManagerBase;

namespace Cus {

class DeviceSelectionModel;
class Manager;

// The connections of one control of a custom controller, one row per device
// channel, judged live: whether the device is chosen, online and in step,
// whether the channel is active, used twice or lacks the EQ bands a
// parametric EQ needs, and how many EQ bands are still free on it. Offers the
// device and channel choices for editing and a remove button per row.
class ConnectionModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DeviceColumn = 0, AddressColumn = 1, FreeEqsColumn = 2, RemoveColumn = 3, ColumnCount = 4 };
    enum Role {
        SyncingRole = Qt::UserRole,
        UniqueIdRole = Qt::UserRole + 1,
    };
    // The id of a row's remove command.
    static constexpr int RemoveConnectionCommand = 0;
    enum DeviceState { NoDevice = 0, Ready = 1, Syncing = 2, OutOfSync = 3, Offline = 4 };
    Q_ENUM(DeviceState)
    enum ChannelState { Valid = 0, Inactive = 1, Duplicate = 2, NotEnoughEqs = 3 };
    Q_ENUM(ChannelState)

    struct FreeEqs
    {
        int count = 0;
        bool valid = false;
    };

    // definitionId: the id of the controller the control belongs to; empty
    // for a controller being created.
    ConnectionModel(const Pxa::CusConCtlDefinition &control, DeviceSelectionModel *devices, Manager *manager,
                    const QByteArray &definitionId, QObject *parent = nullptr);
    ~ConnectionModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The device and channel (edit role); RunRowCommandRole with the remove
    // command's id on column 3 removes the row.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void addConnection(const Pxa::CusConConnection &connection);
    void addConnections(const QList<Pxa::CusConConnection> &connections);
    // A row without device on the first input.
    void addEmptyConnection();
    void removeAllConnections();
    void replaceDevice(quint32 oldUniqueId, quint32 newUniqueId);

    QVector<Pxa::CusConConnection> connections() const;
    bool contains(const Pxa::CusConConnection &connection) const;
    QSet<quint32> connectedDeviceIds() const;
    // Not empty, no connection twice, and every device known.
    bool isComplete() const;
    FreeEqs freeEqCount(const Pxa::CusConConnection &connection, bool includeOwn) const;
    DeviceState deviceState(int row) const;
    ChannelState channelState(int row) const;

    Pxa::CusConCtlType ctlType() const { return m_ctlType; }
    int ownEqBands() const { return m_ownEqBands; }
    void setOwnEqBands(int bands);
    // The controls before this one in the definition, with their current connections.
    void setPrecedingControls(QVector<Pxa::CusConCtlDefinition> controls);

signals:
    // A change the user made: connections added, a device or channel chosen,
    // a device replaced, the band count changed.
    void actualDataChanged();

private:
    struct Row;

    void makeRow(const Pxa::CusConConnection &connection);
    void removeConnection(int row);
    void reconnectRow(Row &row);
    void refreshRow(const Row *row);
    void onDeviceFound(Pxa::Device *device);
    void setDevice(Row &row, quint32 uniqueId);
    int rowOf(const Row *row) const;
    Pxa::Device *deviceOf(quint32 uniqueId) const;
    SyncManagerBase *syncManagerOf(Pxa::Device *device) const;
    QString channelName(Pxa::Device *device, const Pxa::TIAddr &address) const;

    Pxa::CusConCtlType m_ctlType;
    QByteArray m_definitionId;
    int m_ownEqBands;
    QVector<Pxa::CusConCtlDefinition> m_precedingControls;
    DeviceSelectionModel *m_devices;
    Manager *m_manager;
    std::vector<std::unique_ptr<Row>> m_rows;
};

} // namespace Cus
} // namespace Pxl
