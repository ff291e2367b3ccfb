#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "common/modules/firmwaregoodcheck.h"
#include "pxa/identity/firmwareversionnumber.h"

class QDialog;
class QWidget;
class DeviceOverviewModel;
class VolumeLister;

namespace Pxa {
class ConnectionInfo;
class Device;
class FirmwareUploader;
} // namespace Pxa
namespace Pxl {
class DeviceManager;
class FirmwareRepositoryUniversal;
} // namespace Pxl

// The manager window's entry to every interactive firmware update: the
// update of one device with the firmware this software delivers, the upload
// of a file the user chose, the update through a removable drive, the batch
// dialogs, and the check that a device's firmware is good enough for a
// feature. It decides which files fit which device, asks before a downgrade
// or a reinstall and runs the dialogs, modally and parented to the window.
//
// The bool results tell whether the update was offered and carried out (for
// ensureFirmwareGood: whether the caller may go on), not the outcome of the
// transfer, which the dialog shows.
class FirmwareUpdateUIHelper : public QObject, public FirmwareGoodCheck
{
    Q_OBJECT
public:
    // How the helper runs its dialogs; exec() unless replaced.
    using DialogRunner = std::function<int(QDialog *)>;

    // None of them is owned; the parent widget is also the QObject parent.
    FirmwareUpdateUIHelper(Pxl::FirmwareRepositoryUniversal *repository, Pxl::DeviceManager *deviceManager,
                           DeviceOverviewModel *deviceOverview, QWidget *parentWidget);
    ~FirmwareUpdateUIHelper() override;

    bool updateFirmware(Pxa::Device *device);
    // deliveredVersion: the version the software offers for the device, or
    // an invalid version for a file the user chose.
    bool updateWithFile(Pxa::Device *device, const QString &filePath,
                        const Pxa::FirmwareVersionNumber &deliveredVersion);
    bool updateViaRemovableDrive(const Pxa::ConnectionInfo &serialPort, const QString &filePath);
    // An uploader for the identified file, owned by the caller; null (after
    // telling the user) when the file is no firmware update.
    Pxa::FirmwareUploader *prepareUploader(const QString &filePath);
    bool ensureFirmwareGood(Pxa::Device *device, const std::function<bool(const Pxa::Device *)> &predicate,
                            const QString &message, bool ignoreAllowed) override;
    void openBatchUpdate();
    void openBatchUpload();

    void setDialogRunner(const DialogRunner &runner);
    // Where the removable-drive update looks for the drive; null: the system.
    void setVolumeLister(const VolumeLister *lister);

private:
    int runDialog(QDialog *dialog);

    QPointer<QWidget> m_parentWidget;
    Pxl::FirmwareRepositoryUniversal *m_repository;
    Pxl::DeviceManager *m_deviceManager;
    QPointer<DeviceOverviewModel> m_deviceOverview;
    DialogRunner m_runner;
    const VolumeLister *m_volumeLister = nullptr;
};
