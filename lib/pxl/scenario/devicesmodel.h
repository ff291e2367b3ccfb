#pragma once

#include <QAbstractTableModel>

namespace Pxl {

class DeviceObject;

// The table of the objects of a scenario, one row per object.
class DevicesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DevicesModel(QObject *parent = nullptr);

    // The row's object when it is a device object, else null.
    virtual DeviceObject *deviceObjectAt(int row) const = 0;
};

} // namespace Pxl
