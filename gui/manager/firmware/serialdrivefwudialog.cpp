/*
 * Updates firmware through a removable drive: start runs begin and then the modal dialog, while
 * begin checks the file and the port, queues the reboot command, notes the volumes already mounted
 * and starts the poll timer. From then on the event loop is in charge: a poll compares the mounted
 * volumes with the noted ones and hands a matching new drive to install, or gives up when the
 * countdown runs out. Both ways end in finish, which stops the timer, shows the result and gives
 * the Close button back. The running timer is the waiting state that isWaiting reports and reject
 * obeys.
 */
#include "manager/firmware/serialdrivefwudialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>

#include "manager/firmware/storageinfovolumelister.h"
#include "pxa/core/logcategories.h"
#include "pxa/link/connectioninfo.h"
#include "pxa/link/slipdataexchanger.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxl/devicemanager/devicemanager.h"

namespace {

const QString DriveName = QStringLiteral("ZOR FWU");
const QString OldFirmwareName = QStringLiteral("firmware.bin");
const QString NewFirmwareName = QStringLiteral("new firmware (PLEASE DON'T TOUCH THIS DRIVE)");
constexpr int ChecksumLength = 32;

} // namespace

SerialDriveFwuDialog::SerialDriveFwuDialog(QWidget *parent)
    : QDialog(parent),
      m_label(new QLabel(tr("What is happening right now?"), this)),
      m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this)),
      m_pollTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("SerialDriveFwuDialog"));
    setWindowTitle(tr("ZOR Firmware Update"));
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setWordWrap(true);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_buttonBox);
    resize(313, 116);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &SerialDriveFwuDialog::poll);
}

SerialDriveFwuDialog::~SerialDriveFwuDialog() = default;

void SerialDriveFwuDialog::setVolumeLister(const VolumeLister *lister)
{
    m_lister = lister;
}

void SerialDriveFwuDialog::setPollInterval(int milliseconds)
{
    m_pollTimer->setInterval(milliseconds);
}

QString SerialDriveFwuDialog::text() const
{
    return m_label->text();
}

bool SerialDriveFwuDialog::isWaiting() const
{
    return m_pollTimer->isActive();
}

bool SerialDriveFwuDialog::hasValidChecksum(const QByteArray &head)
{
    // Too short a head is turned down before the loop, which reads 32 bytes without a check of its
    // own.
    if (head.size() < ChecksumLength)
        return false;
    // The sum wraps modulo 2^32, which is how the words can cancel out: 0x00000001, 0xFFFFFFFF and
    // six zero words give 0.
    quint32 sum = 0;
    for (int i = 0; i < ChecksumLength; i += 4)
        sum += qFromLittleEndian<quint32>(head.constData() + i);
    return sum == 0;
}

bool SerialDriveFwuDialog::start(const QString &firmwarePath, const Pxa::ConnectionInfo &serialPort,
                                 Pxl::DeviceManager *deviceManager)
{
    const bool begun = begin(firmwarePath, serialPort, deviceManager);
    // Runs after a failed begin too, so that the user can read the error. A successful begin has
    // only started the timer; the polls happen inside this event loop.
    exec();
    m_file.close();
    return begun;
}

bool SerialDriveFwuDialog::begin(const QString &firmwarePath, const Pxa::ConnectionInfo &serialPort,
                                 Pxl::DeviceManager *deviceManager)
{
    m_file.close();
    m_file.setFileName(firmwarePath);
    if (!m_file.open(QIODevice::ReadOnly)) {
        showText(tr("ERROR: I cannot open the firmware file."));
        return false;
    }
    // A file shorter than the checksummed head is no firmware either.
    if (!hasValidChecksum(m_file.read(ChecksumLength))) {
        showText(tr("ERROR: I cannot identify this file as a valid ZOR firmware."));
        return false;
    }
    if (!serialPort.isSerial() || !deviceManager || !deviceManager->slipExchanger()) {
        showText(tr("ERROR: I cannot connect to the device."));
        return false;
    }
    m_firmwarePath = firmwarePath;
    showText(tr("Device is now being updated. There may be OS dialogues popping up and asking you what to do "
                        "with the newly connected device. Please ignore or close them. <b>Interference of the update "
                        "process may break the device!</b>"));
    qCDebug(Pxa::lcFirmware) << "Triggering FWU on" << serialPort.serialPortName() << "file is" << firmwarePath;

    // The device answers by leaving its normal mode; no response is awaited.
    Pxa::V2DeviceCommandFactory factory(Pxa::ConnectionInfo::fromSerialLocation(serialPort.serialLocation()));
    deviceManager->slipExchanger()->queueCmd(factory.reboot(false));

    const VolumeLister *lister = m_lister ? m_lister : StorageInfoVolumeLister::instance();
    // The baseline for the polls: a volume in this list is not a candidate, even if it already
    // carries the drive name.
    m_knownVolumes = lister->mountedVolumes();
    m_buttonBox->setEnabled(false);
    // 200 polls at the default 50 ms give the drive about 10 seconds to show up.
    m_countdown = PollCount;
    m_pollTimer->start();
    return true;
}

void SerialDriveFwuDialog::showText(const QString &text)
{
    m_label->setText(text);
    // Grows to show the whole text; never shrinks below the size it has.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    if (needed > height())
        resize(width(), needed);
}

void SerialDriveFwuDialog::reject()
{
    // The Escape key and the window's own close button end up here as well, so disabling the
    // button box alone would not keep the dialog open.
    if (isWaiting())
        return;
    QDialog::reject();
}

bool SerialDriveFwuDialog::isKnown(const MountedVolume &volume) const
{
    for (const MountedVolume &known : m_knownVolumes) {
        if (known.isSameVolume(volume))
            return true;
    }
    return false;
}

void SerialDriveFwuDialog::poll()
{
    const VolumeLister *lister = m_lister ? m_lister : StorageInfoVolumeLister::instance();
    for (const MountedVolume &volume : lister->mountedVolumes()) {
        if (isKnown(volume))
            continue;
        // The name alone is not enough: the total size must be under 500000 bytes, so 499999
        // passes and 500000 does not, and the volume must be ready before its files can be
        // replaced.
        if (volume.name == DriveName && volume.bytesTotal < MaxDriveSize && volume.ready) {
            m_pollTimer->stop();
            install(volume);
            return;
        }
        // Looked at once: a drive that was not ready when it showed up is not taken later either.
        m_knownVolumes.append(volume);
    }
    // Counted after the look at the volumes, so the last poll can still find the drive: the 200th
    // look brings the count from 1 to 0 and ends the wait.
    if (--m_countdown <= 0)
        finish(tr("ERROR: I could not detect any device being switched to firmware update mode."));
}

void SerialDriveFwuDialog::install(const MountedVolume &volume)
{
    const QDir root(volume.rootPath);
    // QFile::remove also fails when the file is not there, so a drive without the old firmware
    // file gets nothing copied to it.
    if (!QFile::remove(root.filePath(OldFirmwareName))) {
        finish(tr("ERROR: I failed removing the old firmware from the device."));
        return;
    }
    // QFile::copy does not overwrite: a file of the new name already on the drive makes it fail.
    if (!QFile::copy(m_firmwarePath, root.filePath(NewFirmwareName))) {
        finish(tr("ERROR: I failed copying the new firmware to the device."));
        return;
    }
    finish(tr("The new firmware has successfully been copied to the device. To finish the update process, please "
              "reboot the device."));
}

void SerialDriveFwuDialog::finish(const QString &text)
{
    m_pollTimer->stop();
    showText(text);
    m_buttonBox->setEnabled(true);
}
