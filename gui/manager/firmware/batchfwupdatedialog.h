#pragma once

#include "manager/firmware/abstractbatchfwdialog.h"

// Brings the selected devices to the firmware this software delivers for
// each of them.
class BatchFwUpdateDialog : public AbstractBatchFwDialog
{
    Q_OBJECT
public:
    // Devices whose own "Update Firmware..." entry is shown and for which a
    // firmware is delivered.
    class FwFilterModel : public BatchFwFilterModel
    {
    public:
        using BatchFwFilterModel::BatchFwFilterModel;

    protected:
        bool acceptsForSelection(int sourceRow, Pxa::DirectlyConnectedDevice *device) const override;
    };

    BatchFwUpdateDialog(DeviceOverviewModel *source, Pxl::FirmwareRepositoryUniversal *repository,
                        QWidget *parent = nullptr);
    ~BatchFwUpdateDialog() override;

protected:
    QString runningText(int devices) const override;
    QString successText(int devices) const override;
    QVariant startValue() const override;
    // Selects the devices for which a newer firmware is delivered.
    void selectAll() override;
};
