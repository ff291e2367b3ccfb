#pragma once

#include <memory>

#include "manager/firmware/abstractbatchfwdialog.h"

namespace Pxa {
class FirmwareUploader;
}

// Puts one firmware file, chosen and identified beforehand, on the selected
// devices.
class BatchFwUploadDialog : public AbstractBatchFwDialog
{
    Q_OBJECT
public:
    // Devices whose own "Upload Custom Firmware..." entry is shown and which
    // take the file's kind.
    class FwFilterModel : public BatchFwFilterModel
    {
    public:
        FwFilterModel(const Pxa::FirmwareUploader *uploader, QObject *parent);

    protected:
        bool acceptsForSelection(int sourceRow, Pxa::DirectlyConnectedDevice *device) const override;

    private:
        const Pxa::FirmwareUploader *m_uploader;
    };

    // Takes over the prepared uploader, which names the file.
    BatchFwUploadDialog(DeviceOverviewModel *source, Pxl::FirmwareRepositoryUniversal *repository,
                        Pxa::FirmwareUploader *uploader, QWidget *parent = nullptr);
    ~BatchFwUploadDialog() override;

protected:
    QString runningText(int devices) const override;
    QString successText(int devices) const override;
    QVariant startValue() const override;
    void selectAll() override;

private:
    std::unique_ptr<Pxa::FirmwareUploader> m_uploader;
};
