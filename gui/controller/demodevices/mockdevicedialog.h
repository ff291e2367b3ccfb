#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace Pxl {
class DCRUniversal;
class DeviceManager;
class FirmwareRepositoryUniversal;
class MockDeviceBuilder;
class MockDeviceListModel;
} // namespace Pxl

namespace TarnixCon {

// The form of the virtual device manager, built in code with its object names.
struct Ui_MockDeviceDialog
{
    QListView *deviceListView = nullptr;
    QPushButton *toggleOnlineButton = nullptr;
    QLabel *label = nullptr;
    QLineEdit *nameEdit = nullptr;
    QPushButton *buildButton = nullptr;

    void setupUi(QDialog *dialog);
};

// "Virtual Device Manager": builds demo second-generation amplifiers,
// hands them to the device manager like found devices and switches them on-
// and offline, so that the windows can be used without hardware.
class MockDeviceDialog : public QDialog
{
    Q_OBJECT

public:
    MockDeviceDialog(Pxl::DCRUniversal *registry, Pxl::DeviceManager *deviceManager,
                     Pxl::FirmwareRepositoryUniversal *firmwareRepository, QWidget *parent = nullptr);
    ~MockDeviceDialog() override;

    Pxl::MockDeviceListModel *deviceListModel() const { return m_deviceListModel; }

private:
    void onNameChanged();
    void buildDevice();
    void toggleOnline();

    std::unique_ptr<Ui_MockDeviceDialog> ui;
    std::unique_ptr<Pxl::MockDeviceBuilder> builder;
    Pxl::DeviceManager *m_deviceManager;
    Pxl::FirmwareRepositoryUniversal *m_firmwareRepository;
    Pxl::MockDeviceListModel *m_deviceListModel;
};

} // namespace TarnixCon
