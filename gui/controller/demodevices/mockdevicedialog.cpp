#include "controller/demodevices/mockdevicedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "common/core/logcategories.h"
#include "common/inputs/devicestringvalidator.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/demodevices/mockdevicelistmodel.h"

namespace TarnixCon {

namespace {

constexpr quint16 Amp2DeviceTypeId = 176;
constexpr quint8 DemoVendorId = 4;
// Demo devices answer one queued command per tick of this interval.
constexpr int CommandIntervalMs = 50;

} // namespace

void Ui_MockDeviceDialog::setupUi(QDialog *dialog)
{
    dialog->resize(400, 256);
    auto *horizontalLayout_2 = new QHBoxLayout(dialog);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));

    auto *verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    deviceListView = new QListView(dialog);
    deviceListView->setObjectName(QStringLiteral("deviceListView"));
    verticalLayout->addWidget(deviceListView);
    toggleOnlineButton = new QPushButton(QStringLiteral("Toggle Online State"), dialog);
    toggleOnlineButton->setObjectName(QStringLiteral("toggleOnlineButton"));
    toggleOnlineButton->setAutoDefault(false);
    verticalLayout->addWidget(toggleOnlineButton);
    horizontalLayout_2->addLayout(verticalLayout);

    auto *verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    label = new QLabel(QStringLiteral("<h2>VIRTUAL DEVICES</h2>"), dialog);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout_2->addWidget(label);
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    nameEdit = new QLineEdit(QStringLiteral("My Tarnix"), dialog);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    verticalLayout_2->addWidget(nameEdit);
    buildButton = new QPushButton(QStringLiteral("Build Device"), dialog);
    buildButton->setObjectName(QStringLiteral("buildButton"));
    buildButton->setDefault(true);
    verticalLayout_2->addWidget(buildButton);
    horizontalLayout_2->addLayout(verticalLayout_2);
}

MockDeviceDialog::MockDeviceDialog(Pxl::DCRUniversal *registry, Pxl::DeviceManager *deviceManager,
                                   Pxl::FirmwareRepositoryUniversal *firmwareRepository, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui_MockDeviceDialog>())
    , builder(std::make_unique<Pxl::MockDeviceBuilder>(registry))
    , m_deviceManager(deviceManager)
    , m_firmwareRepository(firmwareRepository)
    , m_deviceListModel(new Pxl::MockDeviceListModel(this))
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Virtual Device Manager"));
    ui->deviceListView->setModel(m_deviceListModel);
    ui->deviceListView->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *validator = new Pxl::DeviceStringValidator(ui->nameEdit);
    Pxa::DeviceIdentity identity;
    identity.deviceTypeId = Amp2DeviceTypeId;
    validator->setDeviceKind(identity, 0);
    ui->nameEdit->setValidator(validator);

    connect(ui->nameEdit, &QLineEdit::textChanged, this, &MockDeviceDialog::onNameChanged);
    connect(ui->buildButton, &QPushButton::clicked, this, &MockDeviceDialog::buildDevice);
    connect(ui->toggleOnlineButton, &QPushButton::clicked, this, &MockDeviceDialog::toggleOnline);
    onNameChanged();
}

MockDeviceDialog::~MockDeviceDialog() = default;

void MockDeviceDialog::onNameChanged()
{
    const bool acceptable = ui->nameEdit->hasAcceptableInput();
    ui->buildButton->setEnabled(acceptable);
    if (!acceptable)
        return;
    builder->setDeviceTypeId(Amp2DeviceTypeId);
    builder->setVendorId(DemoVendorId);
    builder->setName(ui->nameEdit->text());
    const Pxa::FirmwareVersionNumber version =
        m_firmwareRepository ? m_firmwareRepository->availableVersion(builder->deviceData())
                             : Pxa::FirmwareVersionNumber();
    builder->setFirmwareVersion(quint8(version.major()), quint8(version.minor()), quint8(version.patch()),
                                quint8(version.build()));
}

void MockDeviceDialog::buildDevice()
{
    if (!ui->buildButton->isEnabled())
        return;
    std::unique_ptr<Pxa::MockDevice> device = builder->build();
    device->setResponseDelay(CommandIntervalMs);
    if (m_deviceManager)
        m_deviceManager->addDevice(device.get());
    m_deviceListModel->addDevice(std::move(device));
}

void MockDeviceDialog::toggleOnline()
{
    const QModelIndexList rows = ui->deviceListView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        qCWarning(PxaGui::lcController) << "What shall I toggle? No device selected.";
        return;
    }
    for (const QModelIndex &row : rows) {
        Pxa::MockDevice *device = m_deviceListModel->deviceAt(row.row());
        if (device->isOnline()) {
            device->setOnline(false);
        } else {
            device->setOnline(true);
            if (m_deviceManager)
                m_deviceManager->addDevice(device);
        }
    }
}

} // namespace TarnixCon
