/*
 * Sends data from the manager window to one device in three ways: a DDD file the user picks, the
 * designer's project, or a selection of presets. The DDD route opens the file, compares its
 * identity and feature bits with the device, has the firmware checked, and only then hands the
 * file over. The designer route may offer a firmware update first and has the working preset saved
 * before uploading. The routes end in static functions of ProjectDeviceUploader and share
 * m_uploadDialogs. The first two test the device again after dialogs, since it can be destroyed
 * while one is open.
 */
#include "manager/window/zormanagerwindow.h"

#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "manager/actions/managerdeviceactions.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/windowlogcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/identity/modelrecords.h"
#include "pxl/core/devicetypes.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/projectsettings.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/upload/projectdeviceuploader.h"
#include "pxl/upload/projectuploadchecks.h"

namespace {

const char *const uploadsDddKind = "DDD";
const char *const uploadsDddSuffix = "ddd";
const char *const uploadsDddPathKey = "dddUploadFnam";
constexpr int uploadsAmp2Type = 176;
constexpr quint32 uploadsDsp4Feature = 0x100;

// Equal type ids pass. A device reporting the generic type also accepts a DDD of an amplifier
// type, but not the reverse: a generic DDD fails on a device with a specific type.
bool uploadsTypeTestPasses(const Pxa::DeviceIdentity &ddd, const Pxa::DeviceIdentity &device)
{
    return device.deviceTypeId == ddd.deviceTypeId
        || (device.deviceTypeId == Pxl::GenericDeviceTypeId && Pxl::isZorAmpType(ddd.deviceTypeId));
}

// Looser than plain equality when the device reports no model: with vendor 7 it accepts a DDD of
// vendor 7, and with vendor 255 or 1 it accepts a DDD of whatever vendor. A device of type 176
// passes regardless of identity, so for it the type test alone decides.
bool uploadsIdentityTestPasses(const Pxa::DeviceIdentity &ddd, const Pxa::DeviceIdentity &device)
{
    const bool noModel = device.firstModelId() == Pxa::DeviceIdentity::NoModel;
    return ddd == device || (ddd.vendor == device.vendor && noModel) || device.deviceTypeId == uploadsAmp2Type
        || (noModel && (device.vendor == 255 || device.vendor == 1));
}

// The designer's project, shared with an upload without passing ownership.
QSharedPointer<Pxl::AbstractPresetDb> uploadsBorrowed(Pxl::AbstractPresetDb *project)
{
    // The empty deleter means that dropping the last shared reference leaves the project alive.
    // Its owner must therefore keep it for as long as the upload uses it.
    return QSharedPointer<Pxl::AbstractPresetDb>(project, [](Pxl::AbstractPresetDb *) {});
}

} // namespace

// Returns the reasons against an upload as lines for a bullet list; an empty list is the verdict
// "compatible". The optional missing output is written in either case, so the caller can log the
// bits.
QStringList ZorManagerWindow::dddIncompatibilities(const Pxa::DeviceIdentity &ddd, const QString &dddModel,
                                                   quint32 requiredFeatures, const Pxa::DeviceIdentity &device,
                                                   const QString &deviceModel, quint32 deviceFeatures,
                                                   quint32 *missing)
{
    const QString kind = QString::fromLatin1(uploadsDddKind);
    // Bits the DDD requires and the device does not have: required 0x105 against available 0x005
    // leaves 0x100, while extra device features have no effect.
    const quint32 lacking = requiredFeatures & ~deviceFeatures;
    if (missing)
        *missing = lacking;
    QStringList lines;
    // Failing either test gives the same pair of lines, device first and DDD second, so the user
    // can compare the two identities.
    if (!uploadsTypeTestPasses(ddd, device) || !uploadsIdentityTestPasses(ddd, device)) {
        // Rich text: the model names are escaped.
        lines << tr("<pre>Device Model: %1 (%2)</pre>").arg(device.toString(), deviceModel.toHtmlEscaped())
              << tr("<pre>%3 Model:    %1 (%2)</pre>").arg(ddd.toString(), dddModel.toHtmlEscaped(), kind);
    }
    if (lacking != 0) {
        // The specific wording needs an amplifier type and exactly this one bit. If 0x101 is
        // lacking, the general line is used, because it lists every missing bit.
        if (Pxl::isZorAmpType(device.deviceTypeId) && lacking == uploadsDsp4Feature)
            lines << tr("%1 requires DSP version 4").arg(kind);
        else
            lines << tr("Device lacks required hardware features. (%1)").arg(Pxl::featureBitsText(lacking));
    }
    return lines;
}

void ZorManagerWindow::uploadDdd(const ManagerDeviceEntry *entry)
{
    // A QPointer turns null when the device object is destroyed, which is what makes the repeated
    // tests below meaningful.
    QPointer<Pxa::Device> device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    const QString kind = QString::fromLatin1(uploadsDddKind);
    const QString start =
        QSettings()
            .value(QLatin1String(uploadsDddPathKey), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
            .toString();
    const QString path = PxaGui::Prompter::instance().openFileName(
        this, tr("Upload %1 to \"%2\"").arg(kind, device->displayName()), start,
        tr("Device Definition Data (*.%1)").arg(QLatin1String(uploadsDddSuffix)), nullptr);
    // An empty path means the user cancelled, so nothing is reported.
    if (path.isEmpty())
        return;
    // Closed again on every path that does not hand it to an upload.
    std::unique_ptr<Pxl::DbManager> ddd = openDddFile(path);
    // Covers both a file that could not be opened and a device that went away while the file was
    // being chosen or opened.
    if (!ddd || !device)
        return;

    const Pxl::ProjectSettings *settings = ddd->projectSettings();
    const Pxa::DeviceIdentity dddIdentity = Pxl::projectIdentity(settings);
    const QString dddModel = ddd->modelName();
    const Pxa::DeviceIdentity deviceIdentity = Pxa::deviceIdentityOf(device);
    const QString deviceModel = Pxa::modelNameOf(device->deviceDataExtensions(), 0);
    quint32 missing = 0;
    // Without project settings the required features count as 0, so the feature test cannot fail
    // and only the type and identity tests remain.
    const QStringList lines =
        dddIncompatibilities(dddIdentity, dddModel, settings ? settings->requiredHwFeatures() : 0, deviceIdentity,
                             deviceModel, Pxl::deviceHardwareOptions(device), &missing);
    const QString name = device->displayName();
    if (!lines.isEmpty()) {
        PxaGui::Prompter::instance().message(
            this, QMessageBox::Critical, tr("%1 incompatible with \"%2\"").arg(kind, name),
            tr("\n\t\t\t\t\t  <p>The selected DDD is not compatible with \"%1\":</p>\n\t\t\t\t\t  ")
                    .arg(name.toHtmlEscaped())
                + PxaGui::toHtmlBulletList(lines),
            QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
        // Logs the raw identities and the missing bits as well, since the message box shows only
        // the lines that were built for the user.
        qCDebug(lcManagerWindow).noquote()
            << QStringLiteral("Blocking incompatible upload: dev = %1 (%2), %6 = %3 (%4), missing features: 0b%5")
                   .arg(deviceIdentity.toString(), deviceModel, dddIdentity.toString(), dddModel,
                        Pxl::featureBitsText(missing), kind.toLower());
        return;
    }
    // The predicate is negated because the helper asks whether the firmware is good, while the
    // uploader answers whether an update is recommended. Without a helper this step is skipped.
    if (m_firmwareHelper) {
        const bool good = m_firmwareHelper->ensureFirmwareGood(
            device,
            [](const Pxa::Device *d) { return !Pxl::ProjectDeviceUploader::firmwareUpdateRecommended(d); },
            tr("Before uploading a %2 to \"%1\", the firmware on the device needs to be updated.").arg(name, kind),
            false);
        if (!good || !device)
            return;
    }
    // Ownership passes from the unique pointer to a shared one here, after the last early return.
    // From now on the opened file lives as long as somebody holds a reference, which lets it
    // outlast this function.
    const QSharedPointer<Pxl::AbstractPresetDb> project(ddd.release());
    // Type 176 takes the preset library route; other types get the whole project, with a null
    // vendor name list when there are no device actions.
    if (device->deviceTypeId() == uploadsAmp2Type) {
        Pxl::ProjectDeviceUploader::uploadPresetLibrary(project, device, m_uploadDialogs, this);
    } else {
        Pxl::ProjectDeviceUploader::uploadProject(project, device, false,
                                                  m_deviceActions ? &m_deviceActions->vendorNames() : nullptr,
                                                  m_uploadDialogs, this);
    }
}

void ZorManagerWindow::uploadDeveloperProject(const ManagerDeviceEntry *entry)
{
    QPointer<Pxa::Device> device = entry ? entry->device() : nullptr;
    if (!device || !m_designerProject)
        return;
    // The user can override this check, unlike in the DDD route: Ok updates first, Ignore uploads
    // anyway, and Cancel, the default, stops.
    if (Pxl::ProjectDeviceUploader::firmwareUpdateRecommended(device)) {
        const QMap<QMessageBox::StandardButton, QString> texts{
            {QMessageBox::Ok, tr("Update Firmware Now (Recommended)")},
            {QMessageBox::Ignore, tr("Skip the update - I know what I'm doing!")}};
        const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().messageWithButtonTexts(
            this, QMessageBox::Information, tr("Firmware Update Recommended"),
            tr("The current firmware on \"%1\" doesn't support all features needed by our software. This means that "
               "uploading the project without firmware update may lead to malfunction. Therefore, we strongly "
               "recommend updating the firmware first.")
                .arg(device->displayName()),
            QMessageBox::Ok | QMessageBox::Ignore | QMessageBox::Cancel, QMessageBox::Cancel, texts);
        if (answer == QMessageBox::Ok) {
            // A missing helper, a failed update or a device lost during the update ends the upload
            // here.
            if (!m_firmwareHelper || !m_firmwareHelper->updateFirmware(device) || !device)
                return;
        } else if (answer != QMessageBox::Ignore) {
            return;
        }
    }
    // The upload may run after this function has returned, so the lambda holds guarded pointers to
    // the window and the device instead of using this directly.
    QPointer<ZorManagerWindow> window(this);
    auto upload = [window, device]() {
        // Tested again at the time of running, because the window, the device or the designer
        // project may have gone since the lambda was made.
        if (!window || !device || !window->m_designerProject)
            return;
        const QSharedPointer<Pxl::AbstractPresetDb> project = uploadsBorrowed(window->m_designerProject.get());
        Pxl::ProjectDeviceUploader *uploader = nullptr;
        if (device->deviceTypeId() == uploadsAmp2Type) {
            uploader = Pxl::ProjectDeviceUploader::uploadPresetLibrary(project, device, window->m_uploadDialogs, window);
        } else {
            uploader = Pxl::ProjectDeviceUploader::uploadProject(
                project, device, true, window->m_deviceActions ? &window->m_deviceActions->vendorNames() : nullptr,
                window->m_uploadDialogs, window);
        }
        // A failure is told by the uploader; success is told here, naming the device.
        if (uploader) {
            // The name is copied now, as the device may no longer exist when the success message
            // is shown.
            const QString name = device->displayName();
            QObject::connect(
                uploader, &Pxl::ProjectDeviceUploader::succeeded, window,
                [window, name] {
                    if (window)
                        PxaGui::Prompter::instance().message(
                            window, QMessageBox::Information, tr("Project Uploaded"),
                            tr("The designer project has been uploaded to \"%1\".").arg(name), QMessageBox::Ok,
                            QMessageBox::Ok);
                },
                Qt::QueuedConnection);
        }
    };
    // With a preset manager, the upload is handed over as the step to follow the save of the
    // working preset; otherwise it starts at once.
    if (m_presetManager)
        m_presetManager->saveWorkingPresetThen(upload);
    else
        upload();
}

void ZorManagerWindow::uploadPresetSelection(const ManagerDeviceEntry *entry, const Pxl::XoverPresetMimeData *data)
{
    // A plain pointer is enough here, because no dialog runs between the test and the call.
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device || !data)
        return;
    Pxl::ProjectDeviceUploader::uploadPresets(data->store(), device, data->rows(), m_uploadDialogs, this);
}
