#pragma once

#include <QDialog>
#include <QPointer>

class FilterFmiProxyModel;
class QDialogButtonBox;
class QLabel;
class RowWiseHoverTableView;

namespace Pxa {
class Device;
}

namespace Pxl {
class DeviceMapper;
class DeviceObject;
class SystemConnectedDevicesModel;
} // namespace Pxl

// Ties one scenario device object to one of the devices found on the network
// that match it: the user picks the device, compares its name and active
// preset with the object's and confirms; the object then stores the device's
// unique id ("dsp.unique_id"), by which the mapping binds the two. Names and
// preset texts are shown as plain text. The caller runs it modally.
class IdentifyDeviceDialog : public QDialog
{
    Q_OBJECT
public:
    IdentifyDeviceDialog(Pxl::SystemConnectedDevicesModel *devices, Pxl::DeviceObject *object,
                         QWidget *parent = nullptr);

    // The device of the selected row; null when none is selected.
    Pxa::Device *selectedDevice() const;

public slots:
    void accept() override;

private:
    void preselect();
    void updateOkButton();
    void updateDeviceLabels();

    QPointer<Pxl::DeviceMapper> m_mapper;
    QPointer<Pxl::DeviceObject> m_object;
    FilterFmiProxyModel *m_proxy;
    RowWiseHoverTableView *m_table;
    QLabel *m_projectName;
    QLabel *m_projectPreset;
    QLabel *m_deviceName;
    QLabel *m_devicePreset;
    QDialogButtonBox *m_buttons;
};
