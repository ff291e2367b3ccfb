#pragma once

#include <QAbstractTableModel>

namespace Pxa {
class Device;
}

namespace Pxl {

// A table of found devices, one per row.
class AbstractConnectedDevicesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // -1 when the device has no row.
    virtual int rowOfDevice(Pxa::Device *device) const = 0;
    virtual Pxa::Device *deviceAt(int row) const = 0;
};

} // namespace Pxl
