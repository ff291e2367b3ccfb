#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include "pxl/rules/vendornames.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace Pxa {
class Device;
}

// "System Vendor Data": edits the record that fixes a device's vendor, device
// type id, PCB serial number and hardware option bits 0 to 17, and sends it as
// one system vendor data entry.
class VendorDataDialog : public QDialog
{
    Q_OBJECT

public:
    // The vendor-name table may be absent; then vendors show by their ids.
    VendorDataDialog(Pxa::Device *device, const Pxl::VendorNameMap *vendorNames, QWidget *parent = nullptr);

    void accept() override;

    static constexpr int FlagCount = 18;

private:
    void load();
    void showDeviceType(int deviceTypeId);
    void showFlagNames(int deviceTypeId);

    QPointer<Pxa::Device> m_device;
    const Pxl::VendorNameMap *m_vendorNames;
    QLabel *m_connLabel = nullptr;
    QSpinBox *m_deviceIdBox = nullptr;
    QLineEdit *m_deviceIdDisplay = nullptr;
    QSpinBox *m_serialNumberSpinBox = nullptr;
    QSpinBox *m_vidBox = nullptr;
    QLineEdit *m_vidDisplay = nullptr;
    QList<QCheckBox *> m_flagBoxes;
    QList<QLabel *> m_flagLabels;
    QDialogButtonBox *m_buttonBox = nullptr;
};
