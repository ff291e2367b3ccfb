/*
 * Lets the user pick a vendor from the name table and submits the device's system vendor data with
 * just the vendor id replaced. The constructor shows the present vendor, fills the selector and
 * preselects the matching item. selectedVendor() turns the selector's state into an optional id,
 * which updateOkButton() uses to decide whether Ok is available and accept() uses to build the
 * entry.
 */
#include "manager/devicedialogs/vendoriddialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/editors/formutils.h"
#include "manager/devicedialogs/devicedataentries.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxl/deviceinfo/devicetexts.h"

VendorIdDialog::VendorIdDialog(Pxa::Device *device, const Pxl::VendorNameMap *vendorNames, QWidget *parent)
    : QDialog(parent), m_device(device), m_vendorNames(vendorNames)
{
    setObjectName(QStringLiteral("VendorIdDialog"));
    resize(332, 122);
    setWindowTitle(tr("Change Vendor Id..."));
    auto *layout = new QVBoxLayout(this);
    // Ties the dialog to its size hint, so it fits a long device name or vendor name and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_headerLabel = new QLabel(this);
    m_headerLabel->setObjectName(QStringLiteral("headerLabel"));
    m_headerLabel->setTextFormat(Qt::RichText);
    layout->addWidget(m_headerLabel);

    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto *currentLabel = new QLabel(tr("Device currently belongs to"), this);
    currentLabel->setObjectName(QStringLiteral("deviceCurrentlyBelongsToLabel"));
    m_currentVendorDisplay = new QLineEdit(this);
    m_currentVendorDisplay->setObjectName(QStringLiteral("currentVendorDisplay"));
    m_currentVendorDisplay->setReadOnly(true);
    form->addRow(currentLabel, m_currentVendorDisplay);
    auto *assignedLabel = new QLabel(tr("Device will be assigned to"), this);
    assignedLabel->setObjectName(QStringLiteral("deviceWillBeAssignedToLabel"));
    m_vendorSelector = new QComboBox(this);
    m_vendorSelector->setObjectName(QStringLiteral("vendorSelector"));
    form->addRow(assignedLabel, m_vendorSelector);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &VendorIdDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &VendorIdDialog::reject);

    // The device's name is its own text: escaped before it goes into rich text.
    const QString name = m_device ? m_device->displayName() : QString();
    m_headerLabel->setText(tr("<h2>Change Vendor Id for \"%1\":</h2>").arg(name.toHtmlEscaped()));
    // Without a device, id 255 is looked up for the current vendor field.
    const quint8 stored = m_device ? quint8(m_device->deviceData().vendorId()) : quint8(255);
    m_currentVendorDisplay->setText(Pxl::vendorIdDisplayName(stored, m_vendorNames));
    // Each item carries its id as an int, the same type findData() is given below and
    // selectedVendor() reads back.
    if (m_vendorNames) {
        for (auto it = m_vendorNames->cbegin(); it != m_vendorNames->cend(); ++it)
            m_vendorSelector->addItem(QIcon(), Pxl::vendorIdDisplayName(it.key(), m_vendorNames), int(it.key()));
    }
    // A stored vendor that is not in the table gives index -1, which leaves the selector without a
    // current item: with ids 1 and 2 listed and 7 stored, nothing is selected and Ok stays
    // disabled until the user picks one.
    m_vendorSelector->setCurrentIndex(m_vendorSelector->findData(int(stored)));

    updateOkButton();
    connect(m_vendorSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VendorIdDialog::updateOkButton);
    // The device can go offline or come back while the dialog is open, so Ok follows its state.
    if (m_device)
        connect(m_device, &Pxa::Device::onlineStateChanged, this, &VendorIdDialog::updateOkButton);
}

std::optional<quint8> VendorIdDialog::selectedVendor() const
{
    // Without this test the empty item data would convert to 0 and pass for vendor 0.
    if (m_vendorSelector->currentIndex() < 0)
        return std::nullopt;
    return quint8(m_vendorSelector->currentData().toInt());
}

void VendorIdDialog::updateOkButton()
{
    // Ok needs an online device and a selection that differs from the vendor id the device data
    // holds at this moment, so an unchanged vendor cannot be submitted through the button.
    const std::optional<quint8> selected = selectedVendor();
    const bool enabled = m_device && m_device->isOnline() && selected
        && *selected != quint8(m_device->deviceData().vendorId());
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(enabled);
}

void VendorIdDialog::accept()
{
    const std::optional<quint8> selected = selectedVendor();
    // Checked again here because the device may have been destroyed since Ok was last updated.
    if (!m_device || !selected)
        return;
    // One snapshot serves both the entry and the request. The entry carries all four values of the
    // record, so the option word, type id and serial number have to be copied along with the new
    // vendor.
    const Pxa::DeviceData data = m_device->deviceData();
    const QByteArray entry = DeviceDataEntries::systemVendorData(data.hardwareOptions(), quint16(data.deviceTypeId()),
                                                                 data.pcbSerialNumber(), *selected);
    Pxa::AbstractRequest *request =
        m_device->createSubmitDeviceDataRequest(data, entry, true, DeviceDataEntries::WholeDevice);
    connectRequestToDialog(this, request, m_device, tr("Setting Vendor ID"), tr("Setting vendor ID"));
}
