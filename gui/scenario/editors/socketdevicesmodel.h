#pragma once

#include <QSortFilterProxyModel>

namespace Pxl {
class DevicesModel;
}

// The devices of a scenario that have sockets in one direction: 0 output
// sockets, 1 input sockets (any other direction accepts nothing).
class SocketDevicesModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum Direction { Outputs = 0, Inputs = 1 };

    SocketDevicesModel(Pxl::DevicesModel *devices, int direction, QObject *parent = nullptr);

    int direction() const { return m_direction; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_direction;
};
