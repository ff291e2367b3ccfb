/*
 * Builds a form from the device's stored vendor data and, on Ok, packs the edited values into one
 * entry and submits it to the device. The constructor creates the widgets, calls load() to fill
 * them, and only then connects the spin boxes to the text fields that explain their ids. The flag
 * check boxes and their labels sit in two lists indexed by bit number, which loading, labelling
 * and sending rely on. Option bits without a check box are carried over from the device when the
 * entry is built.
 */
#include "manager/devicedialogs/vendordatadialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/editors/formutils.h"
#include "manager/devicedialogs/devicedataentries.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxl/core/devicetypes.h"
#include "pxl/deviceinfo/devicetexts.h"

namespace {

// Bits of the hardware option word that the dialog edits.
constexpr quint32 EditedFlagsMask = (1u << VendorDataDialog::FlagCount) - 1;

// The range has to be set before a value is, because a QSpinBox stops at 99 by default and clamps
// larger values.
QSpinBox *spinBox(const char *name, int maximum, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    return box;
}

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

VendorDataDialog::VendorDataDialog(Pxa::Device *device, const Pxl::VendorNameMap *vendorNames, QWidget *parent)
    : QDialog(parent), m_device(device), m_vendorNames(vendorNames)
{
    setObjectName(QStringLiteral("VendorDataDialog"));
    resize(340, 362);
    setWindowTitle(tr("System Vendor Data"));
    auto *layout = new QVBoxLayout(this);
    m_connLabel = label("connLabel", QString(), this);
    // Plain text keeps markup characters in a device name from being interpreted.
    m_connLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_connLabel);

    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    layout->addLayout(grid);
    grid->addWidget(label("deviceIdLabel", tr("Device Type Id"), this), 0, 0);
    // The maximum matches the quint16 that accept() casts to, so the cast loses nothing; the
    // vendor box likewise ends at 255 for its quint8.
    m_deviceIdBox = spinBox("deviceIdBox", 65535, this);
    m_deviceIdBox->setMinimumWidth(55);
    grid->addWidget(m_deviceIdBox, 0, 1);
    m_deviceIdDisplay = new QLineEdit(this);
    m_deviceIdDisplay->setObjectName(QStringLiteral("deviceIdDisplay"));
    m_deviceIdDisplay->setReadOnly(true);
    grid->addWidget(m_deviceIdDisplay, 0, 2, 1, 2);
    grid->addWidget(label("serialNumberLabel", tr("Serial Number"), this), 1, 0);
    m_serialNumberSpinBox = spinBox("serialNumberSpinBox", 65535, this);
    grid->addWidget(m_serialNumberSpinBox, 1, 1);
    grid->addWidget(label("vendorIdLabel", tr("Vendor Id"), this), 2, 0);
    m_vidBox = spinBox("vidBox", 255, this);
    m_vidBox->setMinimumWidth(55);
    grid->addWidget(m_vidBox, 2, 1);
    m_vidDisplay = new QLineEdit(this);
    m_vidDisplay->setObjectName(QStringLiteral("vidDisplay"));
    grid->addWidget(m_vidDisplay, 2, 2, 1, 2);
    for (int n = 0; n < FlagCount; ++n) {
        auto *flagLabel = label(qPrintable(QStringLiteral("flagLabel%1").arg(n)), QString(), this);
        auto *flagBox = new QCheckBox(this);
        flagBox->setObjectName(QStringLiteral("flagBox%1").arg(n));
        // Rows 0 to 2 hold the id fields, so the flags start at row 3, in two blocks of nine. Flag
        // 13 lands in row 3 + 13 % 9 = 7, with its label in column 2 and its check box in column
        // 3.
        const int row = 3 + n % 9;
        const int column = n < 9 ? 0 : 2;
        if (n < 9)
            flagLabel->setMinimumWidth(100);
        grid->addWidget(flagLabel, row, column);
        grid->addWidget(flagBox, row, column + 1);
        // Appended in bit order: position n in both lists must stay bit n of the option word.
        m_flagLabels.append(flagLabel);
        m_flagBoxes.append(flagBox);
    }

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &VendorDataDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &VendorDataDialog::reject);

    const QString name = m_device ? m_device->displayName() : QString();
    const QString connection = m_device ? m_device->connectionInfo().toString() : QString();
    // A device without a port or an address (a demo device) has no connection to name.
    m_connLabel->setText(connection.isEmpty() ? tr("Enter Vendor Data for \"%1\":").arg(name)
                                              : tr("Enter Vendor Data for \"%1\" (%2):").arg(name, connection));
    // Runs before the connections below, so setting the values triggers no handler; load() fills
    // the type name and flag names itself.
    load();
    // Another type id renames the flags but leaves their check marks as they are.
    connect(m_deviceIdBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int id) {
        showDeviceType(id);
        showFlagNames(id);
    });
    connect(m_vidBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int id) {
        m_vidDisplay->setText(Pxl::vendorIdDisplayName(quint8(id), m_vendorNames));
    });
    // Taken once: a device that goes offline later lets the request fail.
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_device && m_device->isOnline());
    // Needed once by hand, since load() set the vendor id before its handler was connected.
    m_vidDisplay->setText(Pxl::vendorIdDisplayName(quint8(m_vidBox->value()), m_vendorNames));
    // Long feature names need more room than the form's default size.
    resize(size().expandedTo(sizeHint()));
}

void VendorDataDialog::load()
{
    // Without a device the form shows the values of a default-constructed DeviceData.
    const Pxa::DeviceData data = m_device ? m_device->deviceData() : Pxa::DeviceData();
    const int type = int(data.deviceTypeId());
    showFlagNames(type);
    showDeviceType(type);
    const quint32 flags = data.hardwareOptions();
    for (int n = 0; n < FlagCount; ++n)
        m_flagBoxes.at(n)->setChecked(flags & (1u << n));
    m_deviceIdBox->setValue(type);
    m_serialNumberSpinBox->setValue(data.pcbSerialNumber());
    m_vidBox->setValue(quint8(data.vendorId()));
}

void VendorDataDialog::showDeviceType(int deviceTypeId)
{
    const QString name = Pxl::deviceTypeName(deviceTypeId);
    m_deviceIdDisplay->setText(name.isEmpty() ? tr("-- unknown --") : name);
    // Scrolls a name longer than the field back to its beginning.
    m_deviceIdDisplay->setCursorPosition(0);
}

void VendorDataDialog::showFlagNames(int deviceTypeId)
{
    for (int n = 0; n < FlagCount; ++n) {
        QString text = tr("Flag %1").arg(n);
        // What a bit means depends on the device type, so the names are looked up per type; a bit
        // without a known name shows just its number.
        const Pxl::HardwareFeature feature = Pxl::hardwareFeatureName(deviceTypeId, n);
        if (feature.known)
            text += tr(" (%1)").arg(feature.name);
        m_flagLabels.at(n)->setText(text);
    }
}

// Does not call QDialog::accept() itself; the request is handed to connectRequestToDialog()
// together with the dialog.
void VendorDataDialog::accept()
{
    // The QPointer turns null if the device is destroyed while the dialog is open.
    if (!m_device)
        return;
    // Keeps bits 18 to 31 as the device holds them now and clears the edited ones. With 0x40005
    // stored and only flag 1 checked, 0x40000 remains here and the result is 0x40002.
    quint32 flags = m_device->deviceData().hardwareOptions() & ~EditedFlagsMask;
    for (int n = 0; n < FlagCount; ++n) {
        if (m_flagBoxes.at(n)->isChecked())
            flags |= 1u << n;
    }
    const QByteArray entry =
        DeviceDataEntries::systemVendorData(flags, quint16(m_deviceIdBox->value()),
                                            quint16(m_serialNumberSpinBox->value()), quint8(m_vidBox->value()));
    Pxa::AbstractRequest *request = m_device->createSubmitDeviceDataRequest(m_device->deviceData(), entry, true,
                                                                            DeviceDataEntries::WholeDevice);
    connectRequestToDialog(this, request, m_device, tr("Sending Vendor Data"), tr("Sending vendor data"));
}
