#include "manager/firmware/batchfwupdatedialog.h"

#include <QItemSelection>
#include <QLabel>
#include <QPushButton>

#include "common/views/rowwisehovertableview.h"
#include "manager/firmware/devicefirmwareoverviewmodel.h"
#include "manager/overview/deviceoverviewmodel.h"

bool BatchFwUpdateDialog::FwFilterModel::acceptsForSelection(int sourceRow, Pxa::DirectlyConnectedDevice *) const
{
    const auto *model = qobject_cast<const DeviceFirmwareOverviewModel *>(sourceModel());
    return overviewFlag(sourceRow, DeviceOverviewModel::FirmwareUpdateVisibleRole)
        && DeviceFirmwareOverviewModel::isKnown(model->availableVersion(sourceRow));
}

BatchFwUpdateDialog::BatchFwUpdateDialog(DeviceOverviewModel *source, Pxl::FirmwareRepositoryUniversal *repository,
                                         QWidget *parent)
    : AbstractBatchFwDialog(source, repository, true, parent)
{
    setObjectName(QStringLiteral("BatchFwUpdateDialog"));
    setWindowTitle(tr("Update Firmware on Multiple Devices..."));
    setUp(new FwFilterModel(this), QStringLiteral("label"));
    m_instructionLabel->setText(
        tr("<p>Before starting the update, please make sure that ...</p>\n<ul>\n<li>... your computer is attached to "
           "a reliable power supply.</li>\n<li>... your computer is connected to the devices via a reliable "
           "(wired)\n\tnetwork.</li>\n</ul>\n<p>Select devices to be updated to the latest firmware version:</p>"));
    m_selectAllButton->setText(tr("Select All Updates"));
    m_okayButton->setText(tr("Update Selected Devices"));
}

BatchFwUpdateDialog::~BatchFwUpdateDialog() = default;

QString BatchFwUpdateDialog::runningText(int devices) const
{
    return tr("Updating firmware on %n device(s). This may take a few minutes...", "", devices);
}

QString BatchFwUpdateDialog::successText(int devices) const
{
    return tr("Successfully updated firmware on %n device(s):", "", devices);
}

QVariant BatchFwUpdateDialog::startValue() const
{
    return QVariant();
}

void BatchFwUpdateDialog::selectAll()
{
    QItemSelection selection;
    const QAbstractItemModel *model = m_table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto installed = model->index(row, DeviceFirmwareOverviewModel::DeviceFirmwareColumn)
                                   .data(DeviceFirmwareOverviewModel::FirmwareVersionRole)
                                   .value<Pxa::FirmwareVersionNumber>();
        const auto available = model->index(row, DeviceFirmwareOverviewModel::LatestFirmwareColumn)
                                   .data(DeviceFirmwareOverviewModel::FirmwareVersionRole)
                                   .value<Pxa::FirmwareVersionNumber>();
        if (available > installed)
            selection.select(model->index(row, 0), model->index(row, DeviceFirmwareOverviewModel::ColumnCount - 1));
    }
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
