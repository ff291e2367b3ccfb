#pragma once

#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QPointer>

#include "pxa/identity/devicedata.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/rules/vendornames.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QWidget;

namespace Pxa {
class Device;
}
namespace Pxl {
class DeviceStringValidator;
}

// The hardware options of the device data that name input options, joined
// with " + ".
QString inputConfigurationText(const Pxa::DeviceData &data);

// "Device/Network Settings...": the identity of one device, its name, its
// network settings, its device type id with the hardware option flags and its
// vendor serial. Ok uploads the changes in up to three requests: the system
// vendor data entry, the model information entry and the device data.
class DeviceInfoDialog : public QDialog
{
    Q_OBJECT

public:
    // Device type names come from the table that the device-type registry
    // fills; the vendor-name table may be absent.
    DeviceInfoDialog(Pxa::Device *device, const Pxl::VendorNameMap *vendorNames, QWidget *parent = nullptr);

    // Checks the gateway against the subnet and uploads; ends through close().
    void accept() override;

private:
    void buildForm();
    void fill();
    void showDeviceType(int deviceTypeId);
    void showHardwareFlags(int deviceTypeId);
    bool networkSettingsChanged(const Pxa::DeviceData &data) const;
    QHostAddress enteredAddress() const;
    QHostAddress enteredGateway() const;
    int enteredPrefixLength() const;
    void reportFailure(Pxa::AbstractRequest::FailureReason reason);
    void showUploadButton();

    // The upload's steps after the checks.
    void sendModelInfo();
    void sendDeviceData();
    void finish();
    void watch(Pxa::AbstractRequest *request, void (DeviceInfoDialog::*next)());

    QPointer<Pxa::Device> m_device;
    const Pxl::VendorNameMap *m_vendorNames;
    Pxl::DeviceStringValidator *m_nameValidator = nullptr;
    bool m_networkDevice = false;
    // The numeric vendor serial as the box showed it at first (a stored 65535
    // shows as the box's maximum, 65534).
    int m_shownSerialNumber = 0;

    // What the upload sends, decided in accept().
    Pxa::DeviceData m_upload;
    bool m_dataChanged = false;
    enum class SerialChange { None, Number, Text } m_serialChange = SerialChange::None;

    QGroupBox *m_deviceInfoGroup = nullptr;
    QGroupBox *m_networkGroup = nullptr;
    QGroupBox *m_hwFlagsGroup = nullptr;
    QLineEdit *m_deviceNameLineEdit = nullptr;
    QLineEdit *m_vendorLineEdit = nullptr;
    QLineEdit *m_modelLineEdit = nullptr;
    QLineEdit *m_modelIdLineEdit = nullptr;
    QSpinBox *m_deviceIdBox = nullptr;
    QLineEdit *m_deviceTypeLineEdit = nullptr;
    QLineEdit *m_firmwareVersionLineEdit = nullptr;
    QLabel *m_serialNoVendorLabel = nullptr;
    QStackedWidget *m_serialNoVendorStack = nullptr;
    QWidget *m_pageSNNum = nullptr;
    QWidget *m_pageSNString = nullptr;
    QSpinBox *m_serialNoVendorNumBox = nullptr;
    QLineEdit *m_serialNoVendorStringBox = nullptr;
    QLineEdit *m_serialNoLineEdit = nullptr;
    QLineEdit *m_inputConfigurationLineEdit = nullptr;
    QLabel *m_presetLibraryVersionLabel = nullptr;
    QLineEdit *m_presetLibraryVersionLineEdit = nullptr;
    QCheckBox *m_ipBox = nullptr;
    QLineEdit *m_ipEdit = nullptr;
    QLineEdit *m_netmaskEdit = nullptr;
    QLineEdit *m_gatewayEdit = nullptr;
    QList<QCheckBox *> m_flagBoxes;
    QList<QLabel *> m_flagLabels;
    QLabel *m_validationErrorLabel = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
