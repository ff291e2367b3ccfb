#pragma once

#include <QAbstractTableModel>

namespace Pxa {
class Device;
}

namespace Pxl {

// A table with one row per device, for the parts of the program that need to
// find a device's row without knowing the window that shows it.
class AbstractDeviceOverviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit AbstractDeviceOverviewModel(QObject *parent = nullptr);
    ~AbstractDeviceOverviewModel() override;

    virtual Pxa::Device *deviceAt(int row) const = 0;
    // -1 when no row holds the device.
    virtual int rowOf(const Pxa::Device *device) const = 0;
};

} // namespace Pxl
