#include "pxa/update/v1uploadstrategy.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include "pxa/core/savefiles.h"
#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/link/linktiming.h"
#include "pxa/link/tftpserver.h"
#include "pxa/request/simplecommandrequest.h"

namespace Pxa {

using V1Strategy = FirmwareUploader::V1UploadStrategy;

V1Strategy::V1UploadStrategy(FirmwareUploader *uploader, const QString &temporaryFolderName, QObject *parent)
    : AbstractUploadStrategy(uploader, parent)
    , m_startTimer(new QTimer(this))
    , m_temporaryDir(QDir(QDir::tempPath()).filePath(temporaryFolderName))
{
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(LinkTiming::defaults().tftpStartTimeoutMs);
    connect(m_startTimer, &QTimer::timeout, this, &V1Strategy::onStartTimeout);
}

V1Strategy::~V1UploadStrategy()
{
    m_startTimer->stop();
    if (m_thread) {
        // Nothing of the ending transfer reaches this object or the uploader.
        disconnect(m_thread, nullptr, this, nullptr);
        if (m_thread->isRunning()) {
            // Once stopping has begun the server may already be gone with its
            // thread; before, the thread cannot end without this stop.
            if (!m_stopping && m_server) {
                disconnect(m_server, nullptr, this, nullptr);
                m_stopping = true;
                QMetaObject::invokeMethod(m_server, "stop", Qt::QueuedConnection);
            }
            m_thread->wait();
        }
        delete m_thread.data();
    }
    m_server = nullptr;
    if (m_switchRequest && !m_switchRequest->isStarted())
        delete m_switchRequest.data();
    leaveQueue();
}

QList<V1Strategy *> &V1Strategy::transferQueue()
{
    static QList<V1UploadStrategy *> queue;
    return queue;
}

QString V1Strategy::prepareFirmwareBin(QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QString();
    };
    if (!m_temporaryDir.isValid())
        return refuse(tr("The temporary folder for the firmware upload could not be created."));
    const QString target = QDir(m_temporaryDir.path()).filePath(QStringLiteral("firmware.bin"));
    if (QFile::exists(target) && !QFile::remove(target))
        return refuse(tr("The file \"firmware.bin\" could not be replaced."));

    const int format = m_uploader->fileFormat();
    const QByteArray image = m_uploader->firmwareImage();
    QByteArray bytes;
    switch (format) {
    case FirmwareFile::FWU:
        qCDebug(lcUpdate).noquote() << "Copying SFWU file without header to" << target;
        bytes = image.mid(FirmwareFile::HeaderSize);
        break;
    case FirmwareFile::FWE:
        // A device never gets the cipher text: the deciphered FWU file
        // without its header is what it fetches.
        qCDebug(lcUpdate).noquote() << "Deciphering FWE file without header to" << target;
        if (image.isEmpty())
            return refuse(tr("The enciphered firmware file cannot be deciphered."));
        bytes = image.mid(FirmwareFile::HeaderSize);
        break;
    default:
        qCDebug(lcUpdate).noquote() << "Copying FWU file to" << target;
        bytes = image;
        break;
    }
    if (bytes.isEmpty())
        return refuse(tr("The firmware file holds no firmware."));
    if (bytes.size() > TftpServer::MaxFileSize)
        return refuse(tr("The firmware is too large to be fetched over TFTP (%1 bytes, at most %2).")
                          .arg(bytes.size())
                          .arg(TftpServer::MaxFileSize));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitSaveFile(file))
        return refuse(tr("The file \"firmware.bin\" could not be written."));
    if (why)
        why->clear();
    return target;
}

bool V1Strategy::prepare()
{
    if (m_prepared)
        return true;
    Device *device = m_uploader->device();
    m_devicePeer = device ? device->ipAddress() : QHostAddress();
    if (m_devicePeer.isNull()) {
        // The server serves the device's address alone: without one there is
        // nobody to serve.
        qCWarning(lcUpdate).noquote() << "The device has no IP address from which it could fetch the firmware";
        failInit(tr("<b>Error:</b> Failed to initialize the server for firmware update."));
        return false;
    }
    QString why;
    m_firmwareBin = prepareFirmwareBin(&why);
    if (m_firmwareBin.isEmpty()) {
        qCWarning(lcUpdate).noquote() << "Could not prepare the firmware for the upload:" << why;
        failInit(tr("<b>Error:</b> %1").arg(why));
        return false;
    }
    // Into the bootloader; made now, it keeps the local address through
    // which the device is reached, where the server then listens.
    m_switchRequest = device->createRebootRequest(true);
    m_prepared = true;
    return true;
}

bool V1Strategy::checkServerCanListen()
{
    if (!prepare())
        return false;
    // A transfer of the program holds the port: this one takes its turn after it.
    if (!transferQueue().isEmpty())
        return true;
    const QHostAddress local = m_switchRequest ? m_switchRequest->localAddress() : QHostAddress();
    const quint16 port = TftpServer::configuredPort();
    QString why;
    if (TftpServer::canListen(local, port, &why))
        return true;
    qCWarning(lcUpdate).noquote() << "The TFTP port" << port << "cannot be bound:" << why;
    qCWarning(lcUpdate).noquote() << "The TFTP server for the firmware update could not be initialized.";
    failInit(tr("<b>Error:</b> Failed to initialize the server for firmware update."));
    return false;
}

void V1Strategy::failInit(const QString &message)
{
    m_uploader->setStatus(failureStatus(FirmwareUploader::InitFailed));
    m_uploader->report(tr("Init Fail"), failureMessage(message));
    m_uploader->reportUploadFinished();
}

FirmwareUploader::Status V1Strategy::failureStatus(FirmwareUploader::Status status) const
{
    // The device no longer runs what it ran before.
    return m_bootloaderReplaced ? FirmwareUploader::UploadFailed : status;
}

QString V1Strategy::failureMessage(const QString &message) const
{
    if (!m_bootloaderReplaced)
        return message;
    return message + QStringLiteral("<br>")
        + tr("The bootloader of the device has already been replaced by a version-1 bootloader.");
}

bool V1Strategy::isDevicePeer(const QHostAddress &peer) const
{
    if (peer.isEqual(m_devicePeer))
        return true;
    qCDebug(lcUpdate).noquote() << "Ignoring the transfer to" << peer.toString() << ", not the device being updated";
    return false;
}

void V1Strategy::run()
{
    if (m_inQueue || m_begun)
        return;
    if (!prepare())
        return;
    m_inQueue = true;
    transferQueue().append(this);
    if (transferQueue().first() == this)
        beginTransfer();
    else
        qCDebug(lcUpdate).noquote() << "Firmware upload to" << m_uploader->deviceName()
                                    << "waits for another transfer to end";
}

void V1Strategy::leaveQueue()
{
    if (!m_inQueue)
        return;
    m_inQueue = false;
    QList<V1UploadStrategy *> &queue = transferQueue();
    const bool hadTurn = !queue.isEmpty() && queue.first() == this;
    queue.removeOne(this);
    if (hadTurn && !queue.isEmpty()) {
        V1UploadStrategy *next = queue.first();
        // Later, not inside whatever ends this transfer; a next one that is
        // destroyed before hands the turn on in turn.
        QMetaObject::invokeMethod(next, [next]() { next->beginTransfer(); }, Qt::QueuedConnection);
    }
}

void V1Strategy::beginTransfer()
{
    if (m_begun || !m_inQueue)
        return;
    m_begun = true;
    const QHostAddress local = m_switchRequest ? m_switchRequest->localAddress() : QHostAddress();
    m_server = new TftpServer(m_firmwareBin, local, m_devicePeer);
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("TftpServer"));

    connect(m_thread, &QThread::started, m_server, &TftpServer::start);
    // quit() may be called from any thread: straight from the server's thread.
    connect(m_server, &TftpServer::finished, m_thread, &QThread::quit, Qt::DirectConnection);
    // The server ends with its thread, in its thread.
    connect(m_thread, &QThread::finished, m_server, &QObject::deleteLater, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, this, &V1Strategy::onThreadFinished, Qt::QueuedConnection);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater, Qt::QueuedConnection);

    connect(m_server, &TftpServer::started, this, &V1Strategy::onServerStarted, Qt::QueuedConnection);
    connect(m_server, &TftpServer::startingTransfer, this, &V1Strategy::onTransferStarting, Qt::QueuedConnection);
    connect(m_server, &TftpServer::transferFinished, this, &V1Strategy::onTransferFinished, Qt::QueuedConnection);
    connect(m_server, &TftpServer::transferFailed, this, &V1Strategy::onTransferFailed, Qt::QueuedConnection);
    connect(m_server, &TftpServer::startFailed, this, &V1Strategy::onServerStartFailed, Qt::QueuedConnection);
    connect(m_server, &TftpServer::transferProgressed, this, &V1Strategy::onTransferProgressed,
            Qt::QueuedConnection);

    m_server->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
    m_startTimer->start(LinkTiming::current().tftpStartTimeoutMs);
}

void V1Strategy::stopServer()
{
    if (m_stopping || !m_server)
        return;
    m_stopping = true;
    // Runs in the server's thread; the stopped server ends the thread.
    QMetaObject::invokeMethod(m_server, "stop", Qt::QueuedConnection);
}

void V1Strategy::onServerStarted()
{
    if (m_stopping)
        return;
    qCDebug(lcUpdate).noquote() << "Switching device to bootloader mode...";
    m_uploader->report(tr("Preparing..."),
                       tr("The firmware upload server is running, now switching device to bootloader mode..."));
    // Its result is not watched: the start timer covers a device that does not react.
    if (m_switchRequest)
        m_switchRequest->send();
}

void V1Strategy::onTransferStarting(const QHostAddress &peer)
{
    if (m_stopping || !isDevicePeer(peer))
        return;
    m_startTimer->stop();
    // The device fetches: it has taken the switch. The switch message gets
    // no answer the link can match, so it would go on being resent, and a
    // resend that reaches the device once it has restarted with the new
    // firmware would send it back into its bootloader.
    if (m_switchRequest && m_switchRequest->isStarted() && !m_switchRequest->isFinished())
        m_switchRequest->cancel();
    qCDebug(lcUpdate).noquote() << "Upload of firmware has started...";
    m_uploader->report(tr("Uploading..."), tr("Uploading firmware to device..."));
}

void V1Strategy::onTransferProgressed(double fraction, const QHostAddress &peer)
{
    if (m_stopping || !isDevicePeer(peer))
        return;
    m_uploader->setTransferProgress(fraction);
}

void V1Strategy::onTransferFinished(const QHostAddress &peer)
{
    if (m_stopping || !isDevicePeer(peer))
        return;
    m_uploader->setStatus(FirmwareUploader::Success);
    stopServer();
    qCDebug(lcUpdate).noquote() << "The firmware upload is complete. Shutting down the server...";
    m_uploader->report(tr("Upload Complete"), tr("The firmware upload is finished."));
}

void V1Strategy::onTransferFailed(const QHostAddress &peer)
{
    if (m_stopping || !isDevicePeer(peer))
        return;
    m_uploader->setStatus(failureStatus(FirmwareUploader::UploadFailed));
    stopServer();
    qCWarning(lcUpdate).noquote() << "The firmware upload could not be completed. Shutting down the server...";
    m_uploader->report(tr("Upload Fail"),
                       failureMessage(tr("<b>Error:</b> The firmware update could not be completed.")));
}

void V1Strategy::onStartTimeout()
{
    if (m_stopping)
        return;
    m_uploader->setStatus(failureStatus(FirmwareUploader::InitFailed));
    stopServer();
    qCWarning(lcUpdate).noquote() << "The firmware upload could not be initialized. Shutting down the server...";
    m_uploader->report(tr("Init Fail"),
                       failureMessage(tr("<b>Error:</b> The firmware update could not be initialized.\nThis may "
                                         "have happened because of a conflict with your system's firewall.")));
}

void V1Strategy::onServerStartFailed()
{
    if (m_stopping)
        return;
    m_uploader->setStatus(failureStatus(FirmwareUploader::InitFailed));
    stopServer();
    qCWarning(lcUpdate).noquote() << "The TFTP server for the firmware update could not be initialized.";
    m_uploader->report(tr("Init Fail"),
                       failureMessage(tr("<b>Error:</b> Failed to initialize the server for firmware update.")));
    m_startTimer->stop();
    if (m_switchRequest && !m_switchRequest->isStarted())
        m_switchRequest->deleteLater();
}

void V1Strategy::onThreadFinished()
{
    // The server has been deleted with its thread; the port is free.
    m_server = nullptr;
    leaveQueue();
    m_uploader->reportUploadFinished();
}

} // namespace Pxa
