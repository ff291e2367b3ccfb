#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

namespace Pxa {
class Device;
}

namespace Pxl {
class DeviceObject;
class SystemConnectedDevicesModel;
} // namespace Pxl

// The found devices that could stand for one scenario device object: the
// rows of the connected-devices model whose device matches the object (none
// once the object is gone), with the status column saying whether the
// device can be identified with it. Only devices ready to be identified are
// enabled; every row can be selected.
class FilterFmiProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    FilterFmiProxyModel(Pxl::SystemConnectedDevicesModel *source, Pxl::DeviceObject *object,
                        QObject *parent = nullptr);

    // The found device of a row of this model; null outside the rows.
    Pxa::Device *deviceAt(int row) const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool isReady(Pxa::Device *device) const;

    QPointer<Pxl::SystemConnectedDevicesModel> m_devices;
    QPointer<Pxl::DeviceObject> m_object;
};
