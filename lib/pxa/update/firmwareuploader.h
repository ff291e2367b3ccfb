#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "pxa/identity/firmwareversionnumber.h"

class QTimer;

namespace Pxa {

class AbstractBootloaderRepository;
class Device;

// Drives one firmware update of one device: identifies the firmware file,
// checks the whole file before the device is touched, runs the upload
// strategy that suits the device's protocol version and the file's format,
// waits for the device to come back after the update, and reports every step
// as a short title and a longer message (HTML), the progress as a fraction
// and the outcome as a Status.
//
// An uploader serves one update; a second start() is refused. Destroying the
// uploader cancels a running update: requests still under way are cancelled
// (a version-2 device then keeps its firmware, as the update is only
// triggered after a complete transfer), a version-1 transfer's server is
// stopped and its worker thread joined, and nothing is emitted any more.
class FirmwareUploader : public QObject
{
    Q_OBJECT
public:
    enum State {
        Idle = 0,
        Uploading = 2,
        Finishing = 3,
    };
    Q_ENUM(State)

    enum Status {
        InitFailed = 0,   // the transfer could not be started; the device keeps its firmware
        UploadFailed = 1, // the transfer or the device's update procedure failed
        DeviceMissing = 2, // the update seems to have worked, but the device did not come back
        Success = 3,      // also the value while no failure has happened
    };
    Q_ENUM(Status)

    class AbstractUploadStrategy;
    class V1UploadStrategy;
    class V2UploadStrategy;
    class V2toV1DowngradeStrategy;

    static constexpr qint64 DefaultSupervisionInterval = 30000;

    FirmwareUploader(const QString &temporaryFolderName, AbstractBootloaderRepository *repository,
                     QObject *parent = nullptr);
    ~FirmwareUploader() override;

    // How long the device may take to come back after the update.
    void setSupervisionInterval(qint64 milliseconds);
    qint64 supervisionInterval() const { return m_supervisionInterval; }

    // Keeps the path and identifies the file's format and product kind; an
    // unreadable or unrecognised file leaves FirmwareFile::UnknownFormat and
    // FirmwareFile::UnknownKind.
    void identifyFile(const QString &path);
    static int fileFormatOf(const QString &path);
    // The identified file's name without its folder.
    QString fileName() const;
    // The bytes a version-2 transfer sends: once start() has checked the
    // file, exactly the checked bytes (the deciphered FWU file for FWE).
    QByteArray firmwareImage() const;

    // The firmware version the file brings, when it is known (the version the
    // program delivers for the device). The device is then asked for its data
    // once it is back, and an update after which it runs another version ends
    // as UploadFailed: it did not take.
    void setExpectedFirmwareVersion(const FirmwareVersionNumber &version) { m_expectedVersion = version; }
    FirmwareVersionNumber expectedFirmwareVersion() const { return m_expectedVersion; }

    // Starts the update. A failure at once (a file that does not pass the
    // check included) is reported, and finished() emitted, before start()
    // returns: connect first.
    void start(Device *device, bool reportDone);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    double progress() const { return m_progress; }
    State state() const { return m_state; }
    Status status() const { return m_status; }
    QString filePath() const { return m_filePath; }
    int fileFormat() const { return m_fileFormat; }
    int productKind() const { return m_productKind; }

    QString temporaryFolderName() const { return m_temporaryFolderName; }
    AbstractBootloaderRepository *repository() const { return m_repository; }
    Device *device() const;
    // The device's display name as taken at start.
    QString deviceName() const { return m_deviceName; }
    bool reportDone() const { return m_reportDone; }
    AbstractUploadStrategy *strategy() const;
    // Runs for the supervision interval while the device is awaited.
    const QTimer *comeBackTimer() const { return m_comeBackTimer; }

    // What the strategies use.
    // Sets the title and the message, then emits logOutputAvailable.
    void report(const QString &title, const QString &message);
    // The progress becomes fraction × 0.9 (the transfer's share).
    void setTransferProgress(double fraction);
    void setStatus(Status status);
    // The one device connection the current wait holds.
    void setDeviceConnection(const QMetaObject::Connection &connection);
    bool isDeviceConnected() const;
    void disconnectDevice();

signals:
    void finished(Pxa::FirmwareUploader::Status status);
    void transferProgressed(double progress);
    void logOutputAvailable(QString message);

public slots:
    // The end of the transfer: awaits the device after success, otherwise
    // ends the update with the failure's status.
    void reportUploadFinished();
    void onDeviceBackOnline();
    void onDeviceNotComingBack();

private:
    void awaitDevice();
    void onDeviceDataChanged();
    // The end of a successful update with the device back: its firmware
    // compared with the expected one, when there is one.
    void finishWithDeviceBack();
    // A device just back may miss the question for its firmware (its link
    // still settling, or declared gone once more): asks again, awaiting the
    // device first when it is away, before the update is judged by what was
    // known of the device before it.
    void onDeviceDataReadFailed();
    void failInit(const QString &reason);

    QString m_temporaryFolderName;
    AbstractBootloaderRepository *m_repository;
    QPointer<Device> m_device;
    QString m_deviceName;
    qint64 m_supervisionInterval = DefaultSupervisionInterval;
    QTimer *m_comeBackTimer;
    QMetaObject::Connection m_deviceConnection;
    QPointer<AbstractUploadStrategy> m_strategy;
    State m_state = Idle;
    Status m_status = Success;
    double m_progress = 0.0;
    QString m_message;
    QString m_title;
    QString m_filePath;
    int m_fileFormat;
    int m_productKind;
    bool m_reportDone = false;
    bool m_started = false;
    bool m_destroying = false;
    bool m_checked = false;
    QByteArray m_checkedImage;
    FirmwareVersionNumber m_expectedVersion;
    bool m_readingDeviceData = false;
    // Reads of the device's data after its return that failed.
    int m_failedDeviceDataReads = 0;
    static constexpr int MaxDeviceDataReads = 3;
};

} // namespace Pxa
