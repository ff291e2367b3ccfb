#include "manager/firmware/firmwareupdateuihelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "common/prompt/prompter.h"
#include "manager/firmware/batchfwupdatedialog.h"
#include "manager/firmware/batchfwuploaddialog.h"
#include "manager/firmware/firmwareupdatedialog.h"
#include "manager/firmware/serialdrivefwudialog.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "pxa/core/logcategories.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/update/firmwareuploader.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/registry/devicecapabilities.h"

using Pxa::FirmwareFile;
using Pxa::FirmwareVersionNumber;

namespace {

const QString LastFileKey = QStringLiteral("sfwuFnam");
constexpr qint64 SupervisionInterval = 120000;
// Network devices of the ZOR kind update automatically from this firmware on.
const FirmwareVersionNumber firmwareUpdateUIHelperFirstAutoUpdatingZor(1, 0, 2, 0);

bool isKnown(const FirmwareVersionNumber &v)
{
    return v.major() >= 0 && v.minor() >= 0 && v.patch() >= 0 && v.build() >= 0;
}

} // namespace

FirmwareUpdateUIHelper::FirmwareUpdateUIHelper(Pxl::FirmwareRepositoryUniversal *repository,
                                               Pxl::DeviceManager *deviceManager, DeviceOverviewModel *deviceOverview,
                                               QWidget *parentWidget)
    : QObject(parentWidget),
      m_parentWidget(parentWidget),
      m_repository(repository),
      m_deviceManager(deviceManager),
      m_deviceOverview(deviceOverview),
      m_runner([](QDialog *dialog) { return dialog->exec(); })
{
}

FirmwareUpdateUIHelper::~FirmwareUpdateUIHelper() = default;

void FirmwareUpdateUIHelper::setDialogRunner(const DialogRunner &runner)
{
    m_runner = runner ? runner : DialogRunner([](QDialog *dialog) { return dialog->exec(); });
}

void FirmwareUpdateUIHelper::setVolumeLister(const VolumeLister *lister)
{
    m_volumeLister = lister;
}

int FirmwareUpdateUIHelper::runDialog(QDialog *dialog)
{
    return m_runner(dialog);
}

Pxa::FirmwareUploader *FirmwareUpdateUIHelper::prepareUploader(const QString &filePath)
{
    auto uploader = std::make_unique<Pxa::FirmwareUploader>(QStringLiteral("tftp_tmp"), m_repository, this);
    uploader->setSupervisionInterval(SupervisionInterval);
    uploader->identifyFile(filePath);
    switch (uploader->productKind()) {
    case FirmwareFile::QAT:
    case FirmwareFile::ZOR:
    case FirmwareFile::WOZ:
    case FirmwareFile::YEL:
    case FirmwareFile::QOJ:
        return uploader.release();
    default: {
        const QString app = QCoreApplication::applicationName();
        PxaGui::Prompter::critical(m_parentWidget, tr("Not a %1 firmware").arg(app),
                                   tr("The selected file could not be identified as a %1 firmware update.").arg(app));
        return nullptr;
    }
    }
}

bool FirmwareUpdateUIHelper::updateWithFile(Pxa::Device *device, const QString &filePath,
                                            const FirmwareVersionNumber &deliveredVersion)
{
    if (!device)
        return false;
    std::unique_ptr<Pxa::FirmwareUploader> uploader(prepareUploader(filePath));
    if (!uploader)
        return false;
    const int required = Pxa::requiredFirmwareKind(device->deviceData(), device->connectionInfo().isSerial());
    if (!Pxa::isFirmwareCompatible(uploader->productKind(), required)) {
        PxaGui::Prompter::critical(m_parentWidget, tr("Firmware incompatible with device"),
                                   tr("The selected firmware is not compatible with the device."));
        return false;
    }
    FirmwareUpdateDialog dialog(uploader.get(), device, m_parentWidget);
    if (isKnown(deliveredVersion)) {
        const FirmwareVersionNumber installed = device->firmwareVersion();
        if (!(deliveredVersion > installed)) {
            const bool same = deliveredVersion == installed;
            const QString word = same ? tr("Reinstall") : tr("Downgrade");
            const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().messageWithButtonTexts(
                m_parentWidget, QMessageBox::Warning, tr("Firmware %1").arg(word),
                tr("<p>The firmware version %1 delivered with this software seems to be %2 the one installed on "
                   "the device.</p><p>Are you sure you want to upload it?</p>")
                    .arg(deliveredVersion.toDisplayString().toHtmlEscaped(),
                         same ? tr("the same as") : tr("older than")),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                {{QMessageBox::No, tr("No, Forget It!")}, {QMessageBox::Yes, tr("Yes, Please %1").arg(word)}},
                Qt::RichText);
            if (answer != QMessageBox::Yes)
                return false;
        }
        dialog.setVersions(deliveredVersion);
        // The device must come back running it.
        uploader->setExpectedFirmwareVersion(deliveredVersion);
    }
    runDialog(&dialog);
    return true;
}

bool FirmwareUpdateUIHelper::updateViaRemovableDrive(const Pxa::ConnectionInfo &serialPort, const QString &filePath)
{
    QTemporaryDir folder;
    QString path = filePath;
    // "fw.SFWU" is as much a secure firmware update as "fw.sfwu".
    if (filePath.endsWith(QLatin1String(".sfwu"), Qt::CaseInsensitive)) {
        if (Pxa::FirmwareUploader::fileFormatOf(filePath) != FirmwareFile::FWU) {
            PxaGui::Prompter::critical(
                m_parentWidget, tr("Failed Identifying SFWU"),
                tr("The file \"%1\" could not be identified as a Secure Firmware Update.").arg(filePath));
            return false;
        }
        if (!folder.isValid()) {
            PxaGui::Prompter::critical(m_parentWidget, tr("Failed Preparing Firmware Update"),
                                       tr("Ouch! I failed to prepare the update. Details: A temporary directory could "
                                          "not be created"));
            return false;
        }
        const QString target = QDir(folder.path()).filePath(QStringLiteral("firmware.bin"));
        qCDebug(Pxa::lcFirmware) << "dropping FW to" << target;
        if (!Pxa::copyFirmwareWithoutHeader(filePath, target)) {
            PxaGui::Prompter::critical(m_parentWidget, tr("Failed Preparing Firmware Update"),
                                       tr("Ouch! I failed to prepare the update. Details: The firmware couldn't be "
                                          "extracted from \"%1\"")
                                           .arg(filePath));
            return false;
        }
        path = target;
    }
    SerialDriveFwuDialog dialog(m_parentWidget);
    dialog.setVolumeLister(m_volumeLister);
    const bool begun = dialog.begin(path, serialPort, m_deviceManager);
    runDialog(&dialog);
    return begun;
}

bool FirmwareUpdateUIHelper::updateFirmware(Pxa::Device *device)
{
    if (!qobject_cast<Pxa::DirectlyConnectedDevice *>(device)) {
        PxaGui::Prompter::critical(m_parentWidget, tr("Firmwareupdate unsupported"),
                                   tr("This software is not able to update the firmware on this device."));
        return false;
    }
    const Pxa::DeviceData data = device->deviceData();
    const Pxa::ConnectionInfo connection = device->connectionInfo();
    const int required = Pxa::requiredFirmwareKind(data, connection.isSerial());
    if (required == FirmwareFile::ZOR && device->firmwareVersion() < firmwareUpdateUIHelperFirstAutoUpdatingZor) {
        PxaGui::Prompter::critical(m_parentWidget, tr("Automatic Update Not Supported"),
                                   tr("The current firmware on \"%1\" does not support automatic updating. Please "
                                      "contact your technical support on what to do.")
                                       .arg(device->displayName()));
        return false;
    }
    const QString path = m_repository ? m_repository->firmwarePath(data) : QString();
    qCDebug(Pxa::lcFirmware).noquote() << "Got FW file for:" << Qt::hex << Qt::showbase << "vid"
                                       << data.vendorId().value() << "dti" << int(data.deviceTypeId()) << "variant"
                                       << data.firmwareVariant() << "  -->  " << path;
    if (path.isEmpty()) {
        PxaGui::Prompter::critical(m_parentWidget, tr("Failed Initializing Automatic Update"),
                                   tr("The proper firmware file for this device could not be identified."));
        return false;
    }
    if (connection.isSerial() && !Pxl::isType154OrDaOrMinFirmware(data))
        return updateViaRemovableDrive(connection, path);
    return updateWithFile(device, path, m_repository->availableVersion(data));
}

bool FirmwareUpdateUIHelper::ensureFirmwareGood(Pxa::Device *device,
                                                const std::function<bool(const Pxa::Device *)> &predicate,
                                                const QString &message, bool ignoreAllowed)
{
    if (!device)
        return false;
    if (predicate(device))
        return true;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel;
    QMap<QMessageBox::StandardButton, QString> texts{{QMessageBox::Ok, tr("Update Firmware Now")}};
    if (ignoreAllowed) {
        buttons |= QMessageBox::Ignore;
        texts.insert(QMessageBox::Ignore, tr("Ignore (FOR TESTING ONLY)"));
    }
    const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().messageWithButtonTexts(
        m_parentWidget, QMessageBox::Information, tr("Firmware Update Needed"), message, buttons, QMessageBox::Ok,
        texts);
    if (answer == QMessageBox::Ignore && ignoreAllowed) {
        qCWarning(Pxa::lcFirmware).noquote() << "Purposely ignoring FW update on" << device->toString();
        return true;
    }
    if (answer != QMessageBox::Ok)
        return false;
    QPointer<Pxa::Device> guard(device);
    if (!updateFirmware(device))
        return false;
    if (guard && !predicate(guard))
        qCCritical(Pxa::lcFirmware).noquote() << "FW not good despite update on" << guard->toString();
    return true;
}

void FirmwareUpdateUIHelper::openBatchUpdate()
{
    BatchFwUpdateDialog dialog(m_deviceOverview, m_repository, m_parentWidget);
    runDialog(&dialog);
}

void FirmwareUpdateUIHelper::openBatchUpload()
{
    QSettings settings;
    const QString start =
        settings.value(LastFileKey, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).toString();
    const QString path = PxaGui::Prompter::instance().openFileName(
        m_parentWidget, tr("Choose Firmware..."), start, tr("Secure Firmware Update (*.sfwu)"), nullptr);
    if (path.isEmpty())
        return;
    Pxa::FirmwareUploader *uploader = prepareUploader(path);
    if (!uploader)
        return;
    settings.setValue(LastFileKey, path);
    BatchFwUploadDialog dialog(m_deviceOverview, m_repository, uploader, m_parentWidget);
    runDialog(&dialog);
}
