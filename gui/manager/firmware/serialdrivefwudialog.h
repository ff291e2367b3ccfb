#pragma once

#include <QDialog>
#include <QFile>
#include <QList>

#include "manager/firmware/volumelister.h"

class QDialogButtonBox;
class QLabel;
class QTimer;

namespace Pxa {
class ConnectionInfo;
}
namespace Pxl {
class DeviceManager;
}

// Updates a device on a serial port through the drive it presents in its
// firmware update mode: tells the device to switch, waits for a new volume
// named "ZOR FWU" to show up and replaces the firmware on it with the file.
// Every step and every failure is a text in the one label.
class SerialDriveFwuDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 50;
    static constexpr int PollCount = 200;
    static constexpr qint64 MaxDriveSize = 500000;

    explicit SerialDriveFwuDialog(QWidget *parent = nullptr);
    ~SerialDriveFwuDialog() override;

    // Where the mounted volumes come from; null (the default) is the system.
    // Not owned.
    void setVolumeLister(const VolumeLister *lister);
    // The time between two looks at the volumes; PollIntervalMs unless set.
    void setPollInterval(int milliseconds);

    // The whole procedure including the modal run of the dialog. True when
    // the device was told to switch and the dialog ran its course; false when
    // the procedure stopped before that (the dialog then shows why).
    bool start(const QString &firmwarePath, const Pxa::ConnectionInfo &serialPort, Pxl::DeviceManager *deviceManager);
    // The procedure up to the modal run: checks the file and the port, tells
    // the device to switch and starts watching the volumes. False (with the
    // error in the label) when it stopped before telling the device.
    bool begin(const QString &firmwarePath, const Pxa::ConnectionInfo &serialPort, Pxl::DeviceManager *deviceManager);

    QString text() const;
    // Polls left; -1 before the update started.
    int countdown() const { return m_countdown; }
    bool isWaiting() const;

    // Whether the first 32 bytes add up to 0 as eight little-endian 32-bit words.
    static bool hasValidChecksum(const QByteArray &head);

public slots:
    // Ignored while the dialog waits for the drive, as its Close button is.
    void reject() override;

private:
    void poll();
    bool isKnown(const MountedVolume &volume) const;
    void install(const MountedVolume &volume);
    void finish(const QString &text);
    void showText(const QString &text);

    QLabel *m_label;
    QDialogButtonBox *m_buttonBox;
    QTimer *m_pollTimer;
    const VolumeLister *m_lister = nullptr;
    QFile m_file;
    QString m_firmwarePath;
    int m_countdown = -1;
    QList<MountedVolume> m_knownVolumes;
};
