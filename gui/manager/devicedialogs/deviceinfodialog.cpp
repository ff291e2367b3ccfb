/*
 * Shows the stored settings of a device in a form and uploads what the user changes. The form is
 * built first and then filled, and the signals that reveal the upload button are connected last,
 * so filling does not look like an edit. accept() checks the name and network input before
 * anything is sent, then starts a chain of up to three requests: type and hardware options, vendor
 * serial, and finally name and network settings. Each finished request starts the next step, and a
 * step with nothing to send passes straight on. The chain reads its work from m_upload,
 * m_serialChange and m_dataChanged.
 */
#include "manager/devicedialogs/deviceinfodialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtEndian>

#include "common/inputs/devicestringvalidator.h"
#include "common/inputs/ipvalidator.h"
#include "common/inputs/namevalidator.h"
#include "common/inputs/netmaskvalidator.h"
#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "manager/devicedialogs/devicedataentries.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/identityerrors.h"
#include "pxa/identity/modelrecords.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxl/core/devicetypes.h"
#include "pxl/deviceinfo/devicedataelements.h"
#include "pxl/deviceinfo/devicetexts.h"

namespace {

// Only hardware option bits 0 to 8 get a check box. Higher bits are carried over from the stored
// options as long as the device type stays the same.
constexpr int FlagCount = 9;
// Offsets within the first device-data entry. The system vendor data entry holds the same two
// values at other offsets, so the two layouts must not be mixed.
constexpr int DeviceTypeIdAt = 0;
constexpr int HardwareOptionsAt = 22;
constexpr quint16 TypeLockBit = 0x0001;
// The digit places of this mask are optional, so short octets can be typed without leading zeros;
// an empty place shows as an underscore.
const char IpInputMask[] = "000.000.000.000;_";

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("ver4_style", QStringLiteral("secondary"));
    return label;
}

QLineEdit *lineEdit(const char *name, bool readOnly, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

// Writes the device type id and the whole hardware option word of the first
// device-data entry.
void writeTypeAndOptions(Pxa::DeviceData &data, quint16 deviceTypeId, quint32 options)
{
    // Points into the data itself, so the writes below change the caller's object. Without a first
    // entry the data stays as it was.
    char *entry = data.mutableFirstEntry();
    if (!entry)
        return;
    qToLittleEndian(deviceTypeId, entry + DeviceTypeIdAt);
    qToLittleEndian(options, entry + HardwareOptionsAt);
}

} // namespace

// Walks the option bits from 0 to 31 and joins the names of the listed features that are set with
// " + ". A clear bit 0 can also add a piece: "Analog DRC" for the ZOR family, or "No Dante" for
// type 176 from the given firmware version on. Bits that are not listed add nothing, not even
// these alternatives. With no pieces the text is empty.
QString inputConfigurationText(const Pxa::DeviceData &data)
{
    const int type = int(data.deviceTypeId());
    const quint32 options = data.hardwareOptions();
    QStringList pieces;
    for (int bit = 0; bit < 32; ++bit) {
        const Pxl::HardwareFeature feature = Pxl::hardwareFeatureName(type, bit);
        if (!feature.listed)
            continue;
        if (options & (1u << bit))
            pieces.append(feature.name);
        else if (bit == 0 && Pxl::isZorFamilyType(type))
            pieces.append(QStringLiteral("Analog DRC"));
        else if (bit == 0 && type == 176 && data.firmwareVersion() >= Pxa::FirmwareVersionNumber(0, 104, 1, 0))
            pieces.append(QStringLiteral("No Dante"));
    }
    return pieces.join(QStringLiteral(" + "));
}

DeviceInfoDialog::DeviceInfoDialog(Pxa::Device *device, const Pxl::VendorNameMap *vendorNames, QWidget *parent)
    : QDialog(parent), m_device(device), m_vendorNames(vendorNames)
{
    // The order matters: fill() writes into the widgets that buildForm() creates.
    buildForm();
    fill();
}

// Creates the widgets, layouts and tab order without reading the device. What depends on the
// device, such as visible rows, flag names and validators, is left to fill().
void DeviceInfoDialog::buildForm()
{
    setObjectName(QStringLiteral("DeviceInfoDialog"));
    resize(516, 692);
    setWindowTitle(tr("Device/Network Settings..."));
    auto *grid = new QGridLayout(this);
    // Ties the dialog to its size hint, so it shrinks or grows when fill() hides a group or the
    // error label appears.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Device information.
    m_deviceInfoGroup = new QGroupBox(tr("Device Information"), this);
    m_deviceInfoGroup->setObjectName(QStringLiteral("deviceInfoGroup"));
    auto *info = new QFormLayout(m_deviceInfoGroup);
    info->setSizeConstraint(QLayout::SetFixedSize);
    m_deviceNameLineEdit = lineEdit("deviceNameLineEdit", false, m_deviceInfoGroup);
    m_deviceNameLineEdit->setMaxLength(31);
    info->addRow(secondaryLabel(tr("Device Name"), m_deviceInfoGroup), m_deviceNameLineEdit);
    m_vendorLineEdit = lineEdit("vendorLineEdit", true, m_deviceInfoGroup);
    info->addRow(secondaryLabel(tr("Vendor"), m_deviceInfoGroup), m_vendorLineEdit);
    m_modelLineEdit = lineEdit("modelLineEdit", true, m_deviceInfoGroup);
    m_modelLineEdit->setPlaceholderText(tr("not set"));
    info->addRow(secondaryLabel(tr("Model Name"), m_deviceInfoGroup), m_modelLineEdit);
    m_modelIdLineEdit = lineEdit("modelIdLineEdit", true, m_deviceInfoGroup);
    info->addRow(secondaryLabel(tr("Model Id"), m_deviceInfoGroup), m_modelIdLineEdit);
    auto *dtiLayout = new QHBoxLayout;
    dtiLayout->setObjectName(QStringLiteral("dtiLayout"));
    dtiLayout->setSpacing(0);
    m_deviceIdBox = new QSpinBox(m_deviceInfoGroup);
    m_deviceIdBox->setObjectName(QStringLiteral("deviceIdBox"));
    m_deviceIdBox->setRange(0, 65535);
    m_deviceIdBox->setMinimumSize(107, 32);
    m_deviceIdBox->setStyleSheet(QStringLiteral("margin-right: 3px;"));
    m_deviceTypeLineEdit = lineEdit("deviceTypeLineEdit", true, m_deviceInfoGroup);
    dtiLayout->addWidget(m_deviceIdBox);
    dtiLayout->addWidget(m_deviceTypeLineEdit);
    info->addRow(secondaryLabel(tr("Device Type"), m_deviceInfoGroup), dtiLayout);
    m_firmwareVersionLineEdit = lineEdit("firmwareVersionLineEdit", true, m_deviceInfoGroup);
    info->addRow(secondaryLabel(tr("Firmware Version"), m_deviceInfoGroup), m_firmwareVersionLineEdit);
    m_serialNoVendorLabel = new QLabel(tr("Serial No. (Vendor)"), m_deviceInfoGroup);
    m_serialNoVendorLabel->setObjectName(QStringLiteral("serialNoVendorLabel"));
    // Holds one page for a numeric serial and one for a text serial. fill() selects the page that
    // matches the kind of serial the device has, or hides the whole row.
    m_serialNoVendorStack = new QStackedWidget(m_deviceInfoGroup);
    m_serialNoVendorStack->setObjectName(QStringLiteral("serialNoVendorStack"));
    m_pageSNNum = new QWidget;
    m_pageSNNum->setObjectName(QStringLiteral("pageSNNum"));
    auto *numLayout = new QHBoxLayout(m_pageSNNum);
    numLayout->setContentsMargins(0, 0, 0, 0);
    m_serialNoVendorNumBox = new QSpinBox(m_pageSNNum);
    m_serialNoVendorNumBox->setObjectName(QStringLiteral("serialNoVendorNumBox"));
    // The range ends at 65534, so a stored 65535 would be shown as 65534. fill() remembers the
    // shown value so that accept() does not take this for an edit.
    m_serialNoVendorNumBox->setRange(0, 65534);
    numLayout->addWidget(m_serialNoVendorNumBox);
    m_pageSNString = new QWidget;
    m_pageSNString->setObjectName(QStringLiteral("pageSNString"));
    auto *stringLayout = new QHBoxLayout(m_pageSNString);
    stringLayout->setContentsMargins(0, 0, 0, 0);
    m_serialNoVendorStringBox = lineEdit("serialNoVendorStringBox", false, m_pageSNString);
    stringLayout->addWidget(m_serialNoVendorStringBox);
    m_serialNoVendorStack->addWidget(m_pageSNNum);
    m_serialNoVendorStack->addWidget(m_pageSNString);
    info->addRow(m_serialNoVendorLabel, m_serialNoVendorStack);
    m_serialNoLineEdit = lineEdit("serialNoLineEdit", true, m_deviceInfoGroup);
    info->addRow(secondaryLabel(tr("Serial No. (PCB)"), m_deviceInfoGroup), m_serialNoLineEdit);
    m_inputConfigurationLineEdit = lineEdit("inputConfigurationLineEdit", true, m_deviceInfoGroup);
    info->addRow(secondaryLabel(tr("Input Configuration"), m_deviceInfoGroup), m_inputConfigurationLineEdit);
    m_presetLibraryVersionLabel = new QLabel(tr("Preset Library Version"), m_deviceInfoGroup);
    m_presetLibraryVersionLabel->setObjectName(QStringLiteral("presetLibraryVersionLabel"));
    m_presetLibraryVersionLineEdit = lineEdit("presetLibraryVersionLineEdit", true, m_deviceInfoGroup);
    info->addRow(m_presetLibraryVersionLabel, m_presetLibraryVersionLineEdit);
    grid->addWidget(m_deviceInfoGroup, 0, 0);

    // Network settings.
    m_networkGroup = new QGroupBox(tr("Network Settings"), this);
    m_networkGroup->setObjectName(QStringLiteral("networkGroup"));
    auto *network = new QFormLayout(m_networkGroup);
    network->setObjectName(QStringLiteral("formLayout_3"));
    auto *warning = new QLabel(
        tr("Warning: Changing these settings may lead to the device becoming unreachable over network!"),
        m_networkGroup);
    warning->setWordWrap(true);
    warning->setProperty("isWarning", true);
    network->addRow(warning);
    m_ipBox = new QCheckBox(m_networkGroup);
    m_ipBox->setObjectName(QStringLiteral("ipBox"));
    network->addRow(secondaryLabel(tr("Use DHCP"), m_networkGroup), m_ipBox);
    m_ipEdit = lineEdit("ipEdit", false, m_networkGroup);
    network->addRow(secondaryLabel(tr("Static IP"), m_networkGroup), m_ipEdit);
    m_netmaskEdit = lineEdit("netmaskEdit", false, m_networkGroup);
    network->addRow(secondaryLabel(tr("Netmask"), m_networkGroup), m_netmaskEdit);
    m_gatewayEdit = lineEdit("gatewayEdit", false, m_networkGroup);
    network->addRow(secondaryLabel(tr("Gateway"), m_networkGroup), m_gatewayEdit);
    for (QLineEdit *edit : {m_ipEdit, m_netmaskEdit, m_gatewayEdit}) {
        edit->setInputMask(QLatin1String(IpInputMask));
        // Connected before fill() sets the DHCP box, so that checking it there already disables
        // the three address fields. A box that stays unchecked emits nothing, and the fields keep
        // their enabled default.
        connect(m_ipBox, &QCheckBox::toggled, edit, &QWidget::setDisabled);
    }
    grid->addWidget(m_networkGroup, 1, 0);

    // Hardware flags.
    m_hwFlagsGroup = new QGroupBox(tr("Hardware Flags"), this);
    m_hwFlagsGroup->setObjectName(QStringLiteral("hwFlagsGroup"));
    m_hwFlagsGroup->setMinimumWidth(140);
    auto *flags = new QGridLayout(m_hwFlagsGroup);
    flags->setObjectName(QStringLiteral("gridLayout_2"));
    // The position in both lists is the bit number in the hardware options: the box at index 3
    // stands for 1u << 3, which is 8. Filling, relabelling and uploading all rely on this.
    for (int n = 0; n < FlagCount; ++n) {
        QLabel *label = secondaryLabel(tr("Flag %1").arg(n), m_hwFlagsGroup);
        label->setObjectName(QStringLiteral("flagLabel%1").arg(n));
        auto *box = new QCheckBox(m_hwFlagsGroup);
        box->setObjectName(QStringLiteral("flag%1Box").arg(n));
        flags->addWidget(label, n, 0);
        flags->addWidget(box, n, 1);
        m_flagLabels.append(label);
        m_flagBoxes.append(box);
    }
    flags->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), FlagCount, 0);
    flags->setColumnStretch(0, 1);
    flags->setColumnMinimumWidth(0, 80);
    grid->addWidget(m_hwFlagsGroup, 0, 1, 2, 1);

    m_validationErrorLabel = new QLabel(tr("Validation Error..."), this);
    m_validationErrorLabel->setObjectName(QStringLiteral("validationErrorLabel"));
    m_validationErrorLabel->setWordWrap(true);
    // Plain text keeps any markup characters in a message from being interpreted.
    m_validationErrorLabel->setTextFormat(Qt::PlainText);
    m_validationErrorLabel->setProperty("isAlert", true);
    grid->addWidget(m_validationErrorLabel, 2, 0, 1, 2);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttonBox, 3, 0, 1, 2);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &DeviceInfoDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &DeviceInfoDialog::reject);

    QWidget *order[] = {m_deviceNameLineEdit, m_vendorLineEdit, m_modelLineEdit, m_modelIdLineEdit,
                        m_deviceIdBox, m_deviceTypeLineEdit, m_firmwareVersionLineEdit, m_serialNoLineEdit,
                        m_inputConfigurationLineEdit, m_ipBox, m_ipEdit, m_netmaskEdit, m_gatewayEdit};
    // setTabOrder() links pairs, so each widget is chained to the one before it. The variable is
    // carried over into the second loop, which hangs the flag boxes on after the gateway field.
    QWidget *previous = nullptr;
    for (QWidget *w : order) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    for (QCheckBox *box : qAsConst(m_flagBoxes)) {
        setTabOrder(previous, box);
        previous = box;
    }
}

// Loads the device's current data into the form, sets the validators and finally connects the edit
// signals. It is meant to run once: another call would add a second set of connections and
// validators. Without a device the form is filled from default-constructed data.
void DeviceInfoDialog::fill()
{
    const Pxa::ConnectionInfo connection = m_device ? m_device->connectionInfo() : Pxa::ConnectionInfo();
    // Without a connection address the network group is hidden, and networkSettingsChanged() then
    // reports no change whatever the fields hold.
    m_networkDevice = !connection.address.isNull();
    const Pxa::DeviceData data = m_device ? m_device->deviceData() : Pxa::DeviceData();
    const QVector<QByteArray> elements = m_device ? m_device->deviceDataExtensions() : QVector<QByteArray>();
    const quint8 vendor = quint8(data.vendorId());

    m_nameValidator = new Pxl::DeviceStringValidator(this);
    // The validator is told the kind of device before it is attached, so that the name is judged
    // by that device's rules from the start.
    m_nameValidator->setDeviceKind(Pxa::deviceIdentityOf(m_device), 0);
    m_deviceNameLineEdit->setValidator(m_nameValidator);
    m_deviceNameLineEdit->setText(data.name());

    const int type = int(data.deviceTypeId());
    // Called directly, because the spin box signal that normally triggers these two updates is
    // connected only further down.
    showDeviceType(type);
    showHardwareFlags(type);
    m_deviceIdBox->setValue(type);

    m_firmwareVersionLineEdit->setText(data.firmwareVersion().toDisplayString());
    m_inputConfigurationLineEdit->setText(inputConfigurationText(data));
    m_inputConfigurationLineEdit->setCursorPosition(0);
    m_serialNoLineEdit->setText(QString::number(data.pcbSerialNumber()));
    m_vendorLineEdit->setText(Pxl::vendorIdDisplayName(vendor, m_vendorNames));
    m_modelLineEdit->setText(Pxa::modelNameOf(elements, 0));
    m_modelIdLineEdit->setText(Pxa::deviceIdentityOf(m_device).toString());

    m_serialNoVendorStringBox->setValidator(new PxaGui::NameValidator(19, this));
    const Pxl::ModelInfo serial = Pxl::deviceModelInfo(data, elements, 0);
    const bool hasSerial = serial.kind != Pxl::ModelInfo::NoModel;
    m_serialNoVendorLabel->setVisible(hasSerial);
    m_serialNoVendorStack->setVisible(hasSerial);
    if (serial.kind == Pxl::ModelInfo::ModelId) {
        m_serialNoVendorStack->setCurrentWidget(m_pageSNNum);
        m_serialNoVendorNumBox->setValue(serial.modelId);
        // Read back from the box instead of copied from the serial, because setValue() clamps to
        // the range of the box. accept() compares with this value to tell a real edit from
        // clamping.
        m_shownSerialNumber = m_serialNoVendorNumBox->value();
    } else if (serial.kind == Pxl::ModelInfo::ModelName) {
        m_serialNoVendorStack->setCurrentWidget(m_pageSNString);
        m_serialNoVendorStringBox->setText(serial.name);
    }

    const Pxa::PresetListSyncer *syncer = m_device ? m_device->presetListSyncer : nullptr;
    // Without a syncer, or while it has no version to report, both the label and the field of this
    // row are hidden.
    const std::optional<quint8> libraryVersion = syncer ? syncer->listVersion() : std::nullopt;
    m_presetLibraryVersionLabel->setVisible(libraryVersion.has_value());
    m_presetLibraryVersionLineEdit->setVisible(libraryVersion.has_value());
    if (libraryVersion)
        m_presetLibraryVersionLineEdit->setText(Pxl::presetLibVersionText(*libraryVersion, true));

    m_deviceNameLineEdit->setReadOnly(false);
    if (data.typeLockBits() & TypeLockBit) {
        // With the lock bit set the type can be read but not typed or stepped. The style is
        // refreshed only if the box was not read-only already.
        const bool wasReadOnly = m_deviceIdBox->isReadOnly();
        m_deviceIdBox->setReadOnly(true);
        m_deviceIdBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
        if (!wasReadOnly)
            PxaGui::repolish(m_deviceIdBox);
    }

    m_validationErrorLabel->hide();
    m_networkGroup->setVisible(m_networkDevice);

    m_ipEdit->setValidator(new PxaGui::IpValidator(this));
    m_gatewayEdit->setValidator(new PxaGui::IpValidator(this));
    m_netmaskEdit->setValidator(new PxaGui::NetmaskValidator(this));

    m_ipEdit->setText(data.staticIpAddress().toString());
    m_ipBox->setChecked(data.usesDhcp());
    const QHostAddress mask = data.netmask();
    m_netmaskEdit->setText(mask.isNull() ? QString() : mask.toString());
    m_gatewayEdit->setText(data.gateway().toString());

    QPushButton *upload = m_buttonBox->button(QDialogButtonBox::Ok);
    upload->setText(tr("Upload Changes"));
    // The button stays hidden until one of the signals connected below reports an edit.
    upload->hide();
    const quint32 options = data.hardwareOptions();
    // Set before stateChanged is connected, so that showing the stored bits does not reveal the
    // upload button.
    for (int n = 0; n < FlagCount; ++n)
        m_flagBoxes.at(n)->setChecked(options & (1u << n));

    // A new type changes the names and visibility of the flags but not their check marks. A box
    // that stays visible therefore carries its state over to the new type, and accept() writes it.
    connect(m_deviceIdBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int id) {
        showDeviceType(id);
        showHardwareFlags(id);
    });
    for (QCheckBox *box : qAsConst(m_flagBoxes))
        connect(box, &QCheckBox::stateChanged, this, &DeviceInfoDialog::showUploadButton);
    connect(m_deviceIdBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &DeviceInfoDialog::showUploadButton);
    connect(m_serialNoVendorNumBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DeviceInfoDialog::showUploadButton);
    connect(m_serialNoVendorStringBox, &QLineEdit::textChanged, this, &DeviceInfoDialog::showUploadButton);
    connect(m_deviceNameLineEdit, &QLineEdit::textChanged, this, &DeviceInfoDialog::showUploadButton);
    // Uses clicked, which is emitted for user action and not for setChecked().
    connect(m_ipBox, &QCheckBox::clicked, this, &DeviceInfoDialog::showUploadButton);
    // An edited name reveals the button through the connection above; this one enables it only
    // while the validator accepts the text. The repolish lets the field's style follow its
    // validity.
    connect(m_deviceNameLineEdit, &QLineEdit::textChanged, this, [this] {
        m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_deviceNameLineEdit->hasAcceptableInput());
        PxaGui::repolish(m_deviceNameLineEdit);
    });
    for (QLineEdit *edit : {m_ipEdit, m_gatewayEdit, m_netmaskEdit}) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            PxaGui::repolish(edit);
            showUploadButton();
        });
    }
}

// Only reveals the button and does not hide it again when the user restores the old values.
// accept() then finds nothing to send and simply closes the dialog.
void DeviceInfoDialog::showUploadButton()
{
    m_buttonBox->button(QDialogButtonBox::Ok)->show();
}

void DeviceInfoDialog::showDeviceType(int deviceTypeId)
{
    const QString name = Pxl::deviceTypeName(deviceTypeId);
    m_deviceTypeLineEdit->setText(name.isEmpty() ? tr("-- unknown --") : name);
    // Scrolls a long name back to its beginning, since setText() leaves the cursor at the end.
    m_deviceTypeLineEdit->setCursorPosition(0);
}

// Adapts the flag rows to a device type. Unknown flags are hidden, and accept() leaves their bits
// alone; fixed flags are shown but cannot be clicked. The check marks are not touched.
void DeviceInfoDialog::showHardwareFlags(int deviceTypeId)
{
    for (int n = 0; n < FlagCount; ++n) {
        const Pxl::HardwareFeature feature = Pxl::hardwareFeatureName(deviceTypeId, n);
        m_flagBoxes.at(n)->setVisible(feature.known);
        m_flagLabels.at(n)->setVisible(feature.known);
        if (feature.known) {
            m_flagLabels.at(n)->setText(feature.name);
            m_flagBoxes.at(n)->setEnabled(!feature.fixed);
        }
    }
}

QHostAddress DeviceInfoDialog::enteredAddress() const
{
    // Text that does not parse gives a null address, which the subnet check in accept() does not
    // let through.
    return QHostAddress(PxaGui::normalizedIpv4Text(m_ipEdit->text()));
}

QHostAddress DeviceInfoDialog::enteredGateway() const
{
    return QHostAddress(PxaGui::normalizedIpv4Text(m_gatewayEdit->text()));
}

// Counts the leading one bits of the netmask and then compares the mask with one made of just that
// many ones. For example, 0xFFFFFF00 gives 24, while 0xFF00FF00 counts 8 ones, differs from
// 0xFF000000 and gives -1. An empty or unreadable mask also gives -1. A mask of zero is handled
// apart, because shifting a 32-bit value by 32 is undefined.
int DeviceInfoDialog::enteredPrefixLength() const
{
    const QHostAddress mask(PxaGui::normalizedIpv4Text(m_netmaskEdit->text()));
    if (mask.protocol() != QAbstractSocket::IPv4Protocol)
        return -1;
    const quint32 bits = mask.toIPv4Address();
    int ones = 0;
    while (ones < 32 && (bits & (0x80000000u >> ones)))
        ++ones;
    // The ones must be contiguous from the top.
    const quint32 expected = ones == 0 ? 0u : quint32(0xFFFFFFFFu << (32 - ones));
    return bits == expected ? ones : -1;
}

// Tells whether accept() has network data to write. Switching DHCP on or off always counts as a
// change. If DHCP was on and stays on, the disabled static fields are ignored. Otherwise the
// address, gateway and prefix length are compared, and an invalid netmask counts as a change
// through its -1, so accept() gets to check it.
bool DeviceInfoDialog::networkSettingsChanged(const Pxa::DeviceData &data) const
{
    if (!m_networkDevice)
        return false;
    const bool storedDhcp = data.usesDhcp();
    if (m_ipBox->isChecked() != storedDhcp)
        return true;
    if (storedDhcp)
        return false;
    return enteredAddress() != data.staticIpAddress() || enteredGateway() != data.gateway()
        || enteredPrefixLength() != int(data.netmaskPrefixLength());
}

// Validates the input, works out what differs from the stored data and starts the upload chain.
// All changes go into a copy, so an early return leaves the device untouched and the dialog open
// for another try. The dialog is closed by the end of the chain, not here.
void DeviceInfoDialog::accept()
{
    if (!m_device)
        return;
    const Pxa::DeviceData stored = m_device->deviceData();
    const QVector<QByteArray> elements = m_device->deviceDataExtensions();
    Pxa::DeviceData copy = stored;
    // Both are reset on each attempt. Otherwise a name change noted before a rejected gateway
    // would still count after the user had restored the old name.
    m_dataChanged = false;
    m_serialChange = SerialChange::None;

    const QString name = m_deviceNameLineEdit->text();
    if (name != stored.name()) {
        try {
            // Setting the name can throw for a name that is not allowed; the message is shown and
            // nothing has been sent yet.
            copy.setName(name);
        } catch (const Pxa::IllegalDeviceName &e) {
            m_validationErrorLabel->setText(e.message());
            m_validationErrorLabel->show();
            return;
        }
        m_dataChanged = true;
    }

    if (networkSettingsChanged(stored)) {
        if (m_ipBox->isChecked()) {
            // Switching to DHCP is written as an all-zero static address; gateway and netmask keep
            // their stored values. The cast selects the IPv4 number constructor, since a plain 0
            // would also match a pointer.
            copy.setStaticIpAddress(QHostAddress(quint32(0)));
        } else {
            const QHostAddress address = enteredAddress();
            const QHostAddress gateway = enteredGateway();
            const int prefix = enteredPrefixLength();
            // This check also catches an invalid netmask: isInSubnet() answers false for a prefix
            // of -1, so the narrowing to quint8 below only sees 0 to 32.
            if (!gateway.isInSubnet(address, prefix)) {
                m_validationErrorLabel->setText(
                    tr("The chosen gateway %1 was outside of the subnet. Click \"Upload Changes\" again to use our "
                       "suggestion.")
                        .arg(gateway.toString()));
                m_validationErrorLabel->show();
                // Without a valid netmask there is no subnet to propose a gateway in.
                if (prefix >= 0 && address.protocol() == QAbstractSocket::IPv4Protocol) {
                    // Proposes the first host of the subnet. With prefix 24 the mask is
                    // 0xFFFFFF00, so an address ending in 50 is cut to 0 and the proposed gateway
                    // ends in 1. The user has to confirm it with another upload.
                    const quint32 mask = prefix == 0 ? 0u : quint32(0xFFFFFFFFu << (32 - prefix));
                    m_gatewayEdit->setText(QHostAddress((address.toIPv4Address() & mask) + 1).toString());
                }
                return;
            }
            copy.setStaticIpAddress(address);
            copy.setGateway(gateway);
            copy.setNetmaskPrefixLength(quint8(prefix));
        }
        m_dataChanged = true;
    }

    const Pxl::ModelInfo serial = Pxl::deviceModelInfo(stored, elements, 0);
    // A number the box cannot show is written only when the user changed the box.
    if (serial.kind == Pxl::ModelInfo::ModelId && m_serialNoVendorNumBox->value() != serial.modelId
        && m_serialNoVendorNumBox->value() != m_shownSerialNumber)
        m_serialChange = SerialChange::Number;
    else if (serial.kind == Pxl::ModelInfo::ModelName && m_serialNoVendorStringBox->text() != serial.name)
        m_serialChange = SerialChange::Text;

    const quint16 type = quint16(m_deviceIdBox->value());
    // With an unchanged type the stored word is the starting point, so bits without a visible box
    // survive. A new type starts from zero, because the old bits may mean something else there.
    // For example, with stored options 5, flag 0 hidden and flag 2 unchecked, the result is 1.
    quint32 options = type == stored.deviceTypeId() ? stored.hardwareOptions() : 0u;
    for (int n = 0; n < FlagCount; ++n) {
        // isHidden() reports whether the box itself was hidden by showHardwareFlags(). isVisible()
        // would also depend on whether its parents are on screen.
        if (m_flagBoxes.at(n)->isHidden())
            continue;
        if (m_flagBoxes.at(n)->isChecked())
            options |= 1u << n;
        else
            options &= ~(1u << n);
    }
    const bool typeChanged = type != stored.deviceTypeId() || options != stored.hardwareOptions();
    // The copy gets the new type and options too, so that the last request does not carry the old
    // ones.
    if (typeChanged)
        writeTypeAndOptions(copy, type, options);
    m_upload = copy;

    // From here on the upload runs; it cannot be started twice.
    m_buttonBox->setEnabled(false);
    // The type and options travel in their own vendor data entry, sent along with the still
    // unmodified stored data. Name and network changes wait for the last step, which matters
    // because new network settings can make the device unreachable. A changed type alone does not
    // set m_dataChanged, so that last step is then skipped.
    if (typeChanged) {
        watch(m_device->createSubmitDeviceDataRequest(
                  stored,
                  DeviceDataEntries::systemVendorData(options, type, copy.pcbSerialNumber(), quint8(copy.vendorId())),
                  true, DeviceDataEntries::WholeDevice),
              &DeviceInfoDialog::sendModelInfo);
    } else {
        sendModelInfo();
    }
}

// Second step of the chain: writes the vendor serial if accept() found it changed, otherwise moves
// on at once. The device is checked again because time has passed since the previous request was
// started.
void DeviceInfoDialog::sendModelInfo()
{
    if (m_serialChange == SerialChange::None || !m_device) {
        sendDeviceData();
        return;
    }
    // Fetches the device's current entry and replaces only the serial in it, so the model name and
    // model id go back as they were.
    QByteArray entry = Pxa::modelInfoElement(m_device->deviceDataExtensions(), 0);
    if (m_serialChange == SerialChange::Text)
        DeviceDataEntries::setVendorSerialText(entry, m_serialNoVendorStringBox->text());
    else
        DeviceDataEntries::setVendorSerialNumber(entry, quint16(m_serialNoVendorNumBox->value()));
    watch(m_device->createSubmitDeviceDataRequest(m_device->deviceData(), entry, true, 0),
          &DeviceInfoDialog::sendDeviceData);
}

// Last step: sends the prepared copy with the new name and network settings. If neither changed,
// or the device is gone, the dialog closes without another request.
void DeviceInfoDialog::sendDeviceData()
{
    if (!m_dataChanged || !m_device) {
        finish();
        return;
    }
    watch(m_device->createSubmitDeviceDataRequest(m_upload, QByteArray(), false, DeviceDataEntries::WholeDevice),
          &DeviceInfoDialog::finish);
}

void DeviceInfoDialog::finish()
{
    // Closes the dialog without calling QDialog::accept(), so callers cannot rely on an Accepted
    // result to learn of a successful upload.
    close();
}

// Ties a request to the chain: its failure is reported, its completion calls the given member
// function. The dialog is the context of both connections, so they end with it and no step runs on
// a destroyed dialog.
void DeviceInfoDialog::watch(Pxa::AbstractRequest *request, void (DeviceInfoDialog::*next)())
{
    connect(request, &Pxa::AbstractRequest::failed, this, &DeviceInfoDialog::reportFailure);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, next] { (this->*next)(); });
}

// Tells the user why a request failed and closes the dialog. Steps that finished earlier are not
// undone, so a failed last request can leave a new type or serial on the device. The name stays
// empty if the device is gone.
void DeviceInfoDialog::reportFailure(Pxa::AbstractRequest::FailureReason reason)
{
    const QString name = m_device ? m_device->displayName() : QString();
    QString text;
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        text = tr("Request to set Device Info was rejected by \"%1\".").arg(name);
        break;
    case Pxa::AbstractRequest::TimedOut:
        text = tr("Request to set Device Info on \"%1\" timed out.").arg(name);
        break;
    case Pxa::AbstractRequest::ApplicationError:
        text = tr("Setting Device Info on \"%1\" failed due to a system error.").arg(name);
        break;
    // Every reason not named above is reported as an abort.
    default:
        text = tr("Setting Device Info on %1 failed:\nRequest was aborted.").arg(name);
        break;
    }
    PxaGui::Prompter::critical(this, tr("Failed Setting Device Info"), text);
    close();
}
