#include "manager/firmware/batchfwuploaddialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "common/views/rowwisehovertableview.h"
#include "manager/firmware/devicefirmwareoverviewmodel.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/update/firmwareuploader.h"

BatchFwUploadDialog::FwFilterModel::FwFilterModel(const Pxa::FirmwareUploader *uploader, QObject *parent)
    : BatchFwFilterModel(parent), m_uploader(uploader)
{
}

bool BatchFwUploadDialog::FwFilterModel::acceptsForSelection(int sourceRow, Pxa::DirectlyConnectedDevice *device) const
{
    if (!m_uploader || !overviewFlag(sourceRow, DeviceOverviewModel::CustomFirmwareUploadVisibleRole))
        return false;
    const int required = Pxa::requiredFirmwareKind(device->deviceData(), device->connectionInfo().isSerial());
    return Pxa::isFirmwareCompatible(m_uploader->productKind(), required);
}

BatchFwUploadDialog::BatchFwUploadDialog(DeviceOverviewModel *source, Pxl::FirmwareRepositoryUniversal *repository,
                                         Pxa::FirmwareUploader *uploader, QWidget *parent)
    : AbstractBatchFwDialog(source, repository, false, parent), m_uploader(uploader)
{
    if (m_uploader)
        m_uploader->setParent(nullptr);
    setObjectName(QStringLiteral("BatchFwUploadDialog"));
    setWindowTitle(tr("Upload Custom Firmware on Multiple Devices..."));
    setUp(new FwFilterModel(m_uploader.get(), this), QStringLiteral("instructionLabel"));
    m_instructionLabel->setText(
        tr("\n<p>Before starting the update, please make sure that ...</p>\n<ul>\n<li>... your computer is attached "
           "to a reliable power supply.</li>\n<li>... your computer is connected to the devices via a reliable "
           "(wired)\n\tnetwork.</li>\n</ul>\n<p>The chosen firmware <b>%1</b> can be uploaded to:</p>\n")
            .arg(m_uploader ? m_uploader->fileName().toHtmlEscaped() : QString()));
    m_selectAllButton->setText(tr("Select All"));
    m_okayButton->setText(tr("Upload Firmware to Selected Devices"));
    m_table->horizontalHeader()->hideSection(DeviceFirmwareOverviewModel::LatestFirmwareColumn);
}

BatchFwUploadDialog::~BatchFwUploadDialog() = default;

QString BatchFwUploadDialog::runningText(int devices) const
{
    return tr("Uploading <b>%1</b> on %n device(s). This may take a few minutes...", "", devices)
        .arg(m_uploader ? m_uploader->fileName().toHtmlEscaped() : QString());
}

QString BatchFwUploadDialog::successText(int devices) const
{
    return tr("Successfully uploaded <b>%1</b> on %n device(s):", "", devices)
        .arg(m_uploader ? m_uploader->fileName().toHtmlEscaped() : QString());
}

QVariant BatchFwUploadDialog::startValue() const
{
    return m_uploader ? m_uploader->filePath() : QString();
}

void BatchFwUploadDialog::selectAll()
{
    m_table->selectAll();
}
