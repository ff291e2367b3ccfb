#pragma once

#include <QPointer>

#include "pxl/devicemanager/abstractdeviceoverviewmodel.h"

namespace Pxl {
class AbstractConnectedDevicesModel;
}

// The found devices of the scenario's connected-devices model as the device
// table the read-only library dialogs list: the same rows, in the same order,
// following the source's changes.
class ConnectedDevicesOverview : public Pxl::AbstractDeviceOverviewModel
{
    Q_OBJECT
public:
    explicit ConnectedDevicesOverview(Pxl::AbstractConnectedDevicesModel *source, QObject *parent = nullptr);
    ~ConnectedDevicesOverview() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Pxa::Device *deviceAt(int row) const override;
    int rowOf(const Pxa::Device *device) const override;

private:
    QPointer<Pxl::AbstractConnectedDevicesModel> m_source;
};
