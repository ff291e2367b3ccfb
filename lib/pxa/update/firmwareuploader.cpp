/*
 * Takes one firmware file through its check, the transfer and the device's return, and holds the
 * state that these steps share. start() checks the file, then picks and runs a strategy, which
 * sets a status and calls reportUploadFinished(). A failure ends the update there, while success
 * leads on to awaitDevice(). The wait ends in finishWithDeviceBack() or, when the timer runs out,
 * in onDeviceNotComingBack(). m_state goes from Idle through Uploading and Finishing back to Idle,
 * and the late steps test it first, so a stale signal has no effect.
 */
#include "pxa/update/firmwareuploader.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <limits>

#include "pxa/core/logcategories.h"
#include "pxa/core/metatypes.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/request/abstractrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/update/abstractuploadstrategy.h"
#include "pxa/update/v1uploadstrategy.h"
#include "pxa/update/v2tov1downgradestrategy.h"
#include "pxa/update/v2uploadstrategy.h"

namespace Pxa {

namespace {

// QTimer takes an int, so the 64-bit interval is clamped rather than cut off: 3000000000 ms
// becomes 2147483647, and a negative value becomes 0.
int timerInterval(qint64 milliseconds)
{
    return int(qBound<qint64>(0, milliseconds, std::numeric_limits<int>::max()));
}

} // namespace

FirmwareUploader::FirmwareUploader(const QString &temporaryFolderName, AbstractBootloaderRepository *repository,
                                   QObject *parent)
    : QObject(parent)
    , m_temporaryFolderName(temporaryFolderName)
    , m_repository(repository)
    , m_comeBackTimer(new QTimer(this))
    , m_fileFormat(FirmwareFile::UnknownFormat)
    , m_productKind(FirmwareFile::UnknownKind)
{
    registerMetaTypes();
    // One wait gives up at most once; awaitDevice() starts the timer anew for each wait.
    m_comeBackTimer->setSingleShot(true);
    m_comeBackTimer->setInterval(timerInterval(m_supervisionInterval));
    connect(m_comeBackTimer, &QTimer::timeout, this, &FirmwareUploader::onDeviceNotComingBack);
}

FirmwareUploader::~FirmwareUploader()
{
    // The strategy goes first, while this object is whole: it cancels its
    // requests and joins its worker thread. Nothing it does on the way is
    // reported any more.
    m_destroying = true;
    m_comeBackTimer->stop();
    disconnectDevice();
    // Left to QObject's own child cleanup, the strategy would die only after this class's members,
    // which its destructor may still reach through the uploader.
    delete m_strategy.data();
}

// Null before start(), and again once the device object has been destroyed, so callers test it on
// each use.
Device *FirmwareUploader::device() const
{
    return m_device.data();
}

FirmwareUploader::AbstractUploadStrategy *FirmwareUploader::strategy() const
{
    return m_strategy.data();
}

void FirmwareUploader::setSupervisionInterval(qint64 milliseconds)
{
    // The getter returns the value as given; only the timer sees the clamped one.
    m_supervisionInterval = milliseconds;
    m_comeBackTimer->setInterval(timerInterval(milliseconds));
}

// Forgets the image of an earlier check, so that firmwareImage() cannot return bytes belonging to
// another path. start() checks the path kept here and then overwrites the format and the kind with
// its own findings.
void FirmwareUploader::identifyFile(const QString &path)
{
    m_filePath = path;
    m_checked = false;
    m_checkedImage.clear();
    const FirmwareFile::Identification id = FirmwareFile::identify(path);
    m_fileFormat = id.format;
    m_productKind = id.productKind;
}

int FirmwareUploader::fileFormatOf(const QString &path)
{
    // Identification needs only the path, so a throwaway uploader without folder or repository
    // will do.
    FirmwareUploader uploader(QString(), nullptr);
    uploader.identifyFile(path);
    return uploader.fileFormat();
}

QString FirmwareUploader::fileName() const
{
    return QFileInfo(m_filePath).fileName();
}

QByteArray FirmwareUploader::firmwareImage() const
{
    // After the check the file is not read again, so a change on disk during the update cannot
    // alter what is sent.
    if (m_checked)
        return m_checkedImage;
    return FirmwareFile::firmwareImage(m_filePath, m_fileFormat, m_repository);
}

void FirmwareUploader::start(Device *device, bool reportDone)
{
    // m_started is not reset, so a start that failed also uses up the uploader.
    if (m_started) {
        qCWarning(lcUpdate).noquote() << "An uploader serves one update; not starting it again";
        return;
    }
    m_started = true;
    m_device = device;
    m_reportDone = reportDone;
    // Copied because later messages still need the name when the device object is gone.
    m_deviceName = device ? device->displayName() : QString();
    qCDebug(lcUpdate).noquote() << "Starting upload of firmware file" << m_filePath;
    // Set before the first possible failure: reportUploadFinished() ignores calls in any other
    // state, and failInit() would then end without emitting finished().
    m_state = Uploading;

    // Nothing that changes the device runs before the whole file has passed
    // its check, its product kind included; what passed is exactly what is
    // sent.
    const int requiredKind =
        device ? requiredFirmwareKind(device->deviceData(), device->connectionInfo().isSerial()) : -1;
    // Runs even without a device, with -1 as the kind, so a refused file is reported ahead of a
    // missing device.
    const FirmwareFile::Check check = FirmwareFile::check(m_filePath, m_repository, requiredKind);
    if (!check.accepted) {
        qCWarning(lcUpdate).noquote() << "Refusing firmware file" << m_filePath << ":" << check.refusal;
        failInit(check.refusal);
        return;
    }
    m_fileFormat = check.identification.format;
    m_productKind = check.identification.productKind;
    m_checkedImage = check.image;
    m_checked = true;
    if (!device) {
        failInit(tr("The device is not available."));
        return;
    }

    const QList<AbstractDeviceCommandFactory *> factories = device->commandFactories();
    // The first factory decides, and its protocolVersion() of 0 means a version-1 device. With an
    // empty list or a null first entry the choice falls to the file format below.
    const bool version1 = !factories.isEmpty() && factories.first() && factories.first()->protocolVersion() == 0;
    AbstractUploadStrategy *strategy;
    if (version1)
        strategy = new V1UploadStrategy(this, m_temporaryFolderName);
    else if (m_fileFormat == FirmwareFile::Image)
        strategy = new V2toV1DowngradeStrategy(this, m_temporaryFolderName);
    else
        strategy = new V2UploadStrategy(this);
    if (m_strategy)
        m_strategy->deleteLater();
    // Stored before run(), which may fail and report back at once, so that strategy() and the
    // destructor already know it.
    m_strategy = strategy;
    strategy->run();
}

void FirmwareUploader::failInit(const QString &reason)
{
    // m_status starts as Success, so without this line reportUploadFinished() would go on to wait
    // for the device.
    setStatus(InitFailed);
    report(tr("Init Fail"), tr("<b>Error:</b> %1").arg(reason));
    reportUploadFinished();
}

void FirmwareUploader::report(const QString &title, const QString &message)
{
    if (m_destroying)
        return;
    // Both texts are stored before the signal, which carries only the message; a slot can fetch
    // the matching title.
    m_title = title;
    m_message = message;
    emit logOutputAvailable(message);
}

void FirmwareUploader::setTransferProgress(double fraction)
{
    if (m_destroying)
        return;
    // A half-finished transfer shows as 0.45 and a complete one as 0.9; finishWithDeviceBack()
    // supplies the rest.
    m_progress = fraction * 0.9;
    emit transferProgressed(m_progress);
}

// Only records the outcome. It takes effect when reportUploadFinished() reads it, which for a
// version-1 transfer is after the server's thread has ended.
void FirmwareUploader::setStatus(Status status)
{
    m_status = status;
}

void FirmwareUploader::setDeviceConnection(const QMetaObject::Connection &connection)
{
    // Dropping the previous connection first keeps a repeated wait from reacting twice to one
    // change.
    disconnectDevice();
    m_deviceConnection = connection;
}

bool FirmwareUploader::isDeviceConnected() const
{
    return bool(m_deviceConnection);
}

void FirmwareUploader::disconnectDevice()
{
    if (m_deviceConnection)
        disconnect(m_deviceConnection);
    m_deviceConnection = QMetaObject::Connection();
}

void FirmwareUploader::reportUploadFinished()
{
    // The transfer ends once; a strategy's late report has no effect.
    if (m_destroying || m_state != Uploading)
        return;
    if (m_status == Success) {
        awaitDevice();
        return;
    }
    // Idle before the signal, so slots see the update as ended and a further report is turned
    // away.
    m_state = Idle;
    emit finished(m_status);
}

void FirmwareUploader::awaitDevice()
{
    // Must come before the calls below, as onDeviceBackOnline() does nothing outside Finishing.
    m_state = Finishing;
    // Without reportDone the update ends right after the transfer, with neither a wait nor a
    // version comparison.
    if (!m_reportDone) {
        onDeviceBackOnline();
        return;
    }
    if (m_device && m_device->isOnline()) {
        qCDebug(lcUpdate).noquote() << "Device is already online, finishing update immediately.";
        onDeviceBackOnline();
        return;
    }
    report(tr("Processing..."),
           tr("%1 is busy carrying out the update. I'm waiting for it to come back online...")
               .arg(m_deviceName.toHtmlEscaped()));
    // If the device object is gone there is nothing to listen to, and the timer alone ends the
    // wait as DeviceMissing.
    if (m_device)
        setDeviceConnection(connect(m_device, &Device::deviceDataChanged, this, &FirmwareUploader::onDeviceDataChanged));
    // A wait entered again after a failed read gets the full interval once more.
    m_comeBackTimer->start();
}

void FirmwareUploader::onDeviceDataChanged()
{
    qCDebug(lcUpdate).noquote() << "Device is back online, finishing update.";
    // Data that changes while the device is still away does not end the
    // supervision: a device that never comes online must still end the update.
    if (!m_device || !m_device->isOnline())
        return;
    m_comeBackTimer->stop();
    disconnectDevice();
    onDeviceBackOnline();
}

void FirmwareUploader::onDeviceBackOnline()
{
    // m_readingDeviceData keeps a second call, possible as this is a public slot, from sending
    // another read while one is pending.
    if (m_destroying || m_state != Finishing || m_readingDeviceData)
        return;
    m_comeBackTimer->stop();
    disconnectDevice();
    // With a version to expect, the firmware the device runs now is read
    // afresh: the data the device had before may still be what is known.
    auto *direct = qobject_cast<DirectlyConnectedDevice *>(m_device.data());
    const bool expected = m_expectedVersion.isValid();
    // Other kinds of device are not asked; finishWithDeviceBack() judges them by the version
    // already known.
    if (m_reportDone && expected && direct) {
        m_readingDeviceData = true;
        QPointer<FirmwareUploader> self(this);
        AbstractRequest *read = direct->retrieveDeviceData();
        // Wraps the next step so that the reading flag is cleared first. A failed read can lead
        // through awaitDevice() straight back into onDeviceBackOnline(), which would return at
        // once if the flag were still set.
        const auto then = [self](void (FirmwareUploader::*next)()) {
            return [self, next] {
                if (!self)
                    return;
                self->m_readingDeviceData = false;
                (self.data()->*next)();
            };
        };
        // Queued, so the next step runs from the event loop and not inside the request's own
        // signal.
        connect(read, &AbstractRequest::finished, this, then(&FirmwareUploader::finishWithDeviceBack),
                Qt::QueuedConnection);
        connect(read, &AbstractRequest::failed, this, then(&FirmwareUploader::onDeviceDataReadFailed),
                Qt::QueuedConnection);
        return;
    }
    finishWithDeviceBack();
}

void FirmwareUploader::onDeviceDataReadFailed()
{
    if (m_destroying || m_state != Finishing)
        return;
    // With a limit of 3, the first and second failures ask again, and the third lets the update be
    // judged by the data at hand.
    if (++m_failedDeviceDataReads < MaxDeviceDataReads) {
        qCDebug(lcUpdate).noquote() << "Reading the device data of" << m_deviceName << "failed; asking again.";
        awaitDevice();
        return;
    }
    finishWithDeviceBack();
}

void FirmwareUploader::finishWithDeviceBack()
{
    if (m_destroying || m_state != Finishing)
        return;
    const bool expected = m_expectedVersion.isValid();
    // A destroyed device counts as running a default-constructed version number.
    const FirmwareVersionNumber running = m_device ? m_device->firmwareVersion() : FirmwareVersionNumber();
    if (m_reportDone && expected && running != m_expectedVersion) {
        // The device restarted, but not into the firmware of the file: the
        // update did not take, whatever the transfer said.
        qCWarning(lcUpdate).noquote() << m_deviceName << "came back running firmware" << running.toDisplayString()
                                      << "instead of" << m_expectedVersion.toDisplayString();
        // State and status are set before anything is emitted, so slots of either signal already
        // read the failure.
        m_state = Idle;
        m_status = UploadFailed;
        report(tr("Update Not Taken"),
               tr("<b>Error:</b> %1 came back running firmware %2, not the version %3 of the update.")
                   .arg(m_deviceName.toHtmlEscaped(), running.toDisplayString().toHtmlEscaped(),
                        m_expectedVersion.toDisplayString().toHtmlEscaped()));
        emit finished(UploadFailed);
        return;
    }
    // Reached only when the update counts as successful; after a version mismatch the progress
    // stays at the transfer's share.
    m_progress = 1.0;
    emit transferProgressed(1.0);
    m_state = Idle;
    if (m_reportDone) {
        report(tr("Done"), tr("%1 is now up and running with the new firmware.").arg(m_deviceName.toHtmlEscaped()));
    }
    m_status = Success;
    emit finished(Success);
}

void FirmwareUploader::onDeviceNotComingBack()
{
    if (m_destroying || m_state != Finishing)
        return;
    // A device that turns up later no longer changes the outcome, and the state set below also
    // makes a pending read's answer void.
    disconnectDevice();
    qCDebug(lcUpdate).noquote() << m_deviceName << "is not coming back. Giving up waiting.";
    report(tr("Device Missing"), tr("<b>Warning:</b> The firmware update seems to have worked, but the device cannot "
                                    "be found back on the network."));
    m_status = DeviceMissing;
    m_state = Idle;
    emit finished(DeviceMissing);
}

} // namespace Pxa
