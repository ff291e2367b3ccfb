#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

#include "pxl/rules/vendornames.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace Pxa {
class Device;
}

// "Change Vendor Id...": assigns a device to another vendor of the vendor-name
// table, keeping the rest of its system vendor data.
class VendorIdDialog : public QDialog
{
    Q_OBJECT

public:
    // The vendor-name table may be absent; then there is no vendor to choose.
    VendorIdDialog(Pxa::Device *device, const Pxl::VendorNameMap *vendorNames, QWidget *parent = nullptr);

    void accept() override;

private:
    // The vendor of the current selector item; none without a current item.
    std::optional<quint8> selectedVendor() const;
    void updateOkButton();

    QPointer<Pxa::Device> m_device;
    const Pxl::VendorNameMap *m_vendorNames;
    QLabel *m_headerLabel = nullptr;
    QLineEdit *m_currentVendorDisplay = nullptr;
    QComboBox *m_vendorSelector = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
