// The guided firmware update of one device: the dialog that runs a prepared
// uploader against the emulated device, and its refusal to close while the
// update runs.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

#include "manager/firmware/firmwareupdatedialog.h"
#include "pxa/core/metatypes.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/update/firmwareuploader.h"
#include "pxl/core/metatypes.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/firmwarefiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"

using Emu::EmulatedDevice;
using Emu::EmulatedDeviceLink;

namespace {

constexpr int Wait = 30000;
const QString DeviceName = QStringLiteral("Stage Left");

// One emulated device on 127.0.0.host of the protocol version (0: version 1)
// with the library's device object, named Stage Left, firmware 1.2.3.4.
struct DeviceRig
{
    DeviceRig(quint32 uid, int protocolVersionIndex, int host)
        : link(uid, EmulatedDeviceLink::Setup{protocolVersionIndex, host}, timing())
    {
        if (link.emulated)
            link.emulated->updateBehaviour().offlineMs = 100;
    }
    static Pxa::LinkTiming timing()
    {
        Pxa::LinkTiming t = EmulatedDeviceLink::quickTiming();
        t.tftpStartTimeoutMs = 10000;
        return t;
    }
    bool start(const char *firmware = "1.2.3.4")
    {
        if (!link.emulated || !link.start())
            return false;
        Pxa::DeviceData data = device(0x1F, firmware);
        data.setName(DeviceName);
        return link.initDevice(data, 1);
    }
    EmulatedDeviceLink link;
};

} // namespace

class TestFirmwareUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialogStartsWithTheNote();
    void versionsWordTheConfirmation_data();
    void versionsWordTheConfirmation();
    void guidedUpdateEndToEnd_data();
    void guidedUpdateEndToEnd();
    void escapeWhileBusyKeepsTheUpdateRunning();

private:
    std::unique_ptr<Pxa::FirmwareUploader> makeUploader(const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Pxl::FirmwareRepositoryUniversal> m_repository;
    std::unique_ptr<RecordingPrompterGuard> m_prompter;
};

void TestFirmwareUpdate::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    useEmptyTestSettings(QStringLiteral("tst_firmwareupdate"));
    Pxa::registerMetaTypes();
    Pxl::registerMetaTypes();
}

void TestFirmwareUpdate::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_repository = std::make_unique<Pxl::FirmwareRepositoryUniversal>(m_dir->path(), QString());
    m_prompter = std::make_unique<RecordingPrompterGuard>();
    // A port the system picks now, free for the TFTP server of a version-1 update.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = probe.localPort();
    probe.close();
    QSettings().setValue(QStringLiteral("tftp/port"), port);
}

void TestFirmwareUpdate::cleanup()
{
    m_prompter.reset();
    m_repository.reset();
    m_dir.reset();
}

std::unique_ptr<Pxa::FirmwareUploader> TestFirmwareUpdate::makeUploader(const QByteArray &bytes)
{
    static int n = 0;
    const QString path = FirmwareFiles::write(m_dir->path(), QStringLiteral("fw%1.sfwu").arg(++n), bytes);
    auto uploader = std::make_unique<Pxa::FirmwareUploader>(QStringLiteral("tftp_tmp"), m_repository.get());
    uploader->setSupervisionInterval(Wait);
    uploader->identifyFile(path);
    return uploader;
}

void TestFirmwareUpdate::dialogStartsWithTheNote()
{
    DeviceRig rig(0xF1A00001, 1, 2);
    QVERIFY(rig.start());
    auto uploader = makeUploader(FirmwareFiles::fwu(FirmwareFiles::productTag(2), FirmwareFiles::pattern(100, 1)));
    FirmwareUpdateDialog dialog(uploader.get(), rig.link.device);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Firmware Upload on Stage Left"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("textLabel"));
    QVERIFY(text);
    QCOMPARE(text->text(), FirmwareUpdateDialog::note());
    QVERIFY(text->text().startsWith(QStringLiteral("\n\t<p>Please note:</p>\n\t<p><strong>Interrupting the update")));
    auto *start = dialog.findChild<QPushButton *>(QStringLiteral("startButton"));
    QVERIFY(start && start->isVisible());
    QCOMPARE(start->text(), QStringLiteral("Start"));
    QCOMPARE(dialog.currentPage(), int(FirmwareUpdateDialog::ConfirmPage));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("firmwareupdatedialog_chosenfile"));

    // Cancel before the start closes the dialog and leaves the device alone.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(uploader->state(), Pxa::FirmwareUploader::Idle);
    QCOMPARE(rig.link.emulated->firmwareComponent(0).firmwareUploads, 0);
    QVERIFY(m_prompter->prompter().boxes.isEmpty());
}

void TestFirmwareUpdate::versionsWordTheConfirmation_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::newRow("newer") << "1.2.4.0"
                           << "<p>You are about to update the firmware on \"Stage Left\" from version 1.2.3.4 to "
                              "version 1.2.4.0.</p>"
                           << "Start Update";
    QTest::newRow("newer beta") << "1.2.3.100"
                                << "<p>You are about to update the firmware on \"Stage Left\" from version 1.2.3.4 "
                                   "to version 1.2.3.100-beta.</p>"
                                << "Start Update";
    QTest::newRow("older") << "1.2.3.3"
                           << "<p>You are about to <strong>downgrade</strong> \"Stage Left\" from firmware version "
                              "1.2.3.4 to version 1.2.3.3.</p>"
                           << "Downgrade Firmware";
    QTest::newRow("same") << "1.2.3.4"
                          << "<p>You are about to <strong>reinstall firmware version 1.2.3.4</strong> on Stage "
                             "Left.</p>"
                          << "Reinstall Firmware";
}

void TestFirmwareUpdate::versionsWordTheConfirmation()
{
    QFETCH(QString, version);
    QFETCH(QString, text);
    QFETCH(QString, button);
    DeviceRig rig(0xF1A00002, 1, 3);
    QVERIFY(rig.start());
    auto uploader = makeUploader(FirmwareFiles::fwu(FirmwareFiles::productTag(2), FirmwareFiles::pattern(100, 1)));
    FirmwareUpdateDialog dialog(uploader.get(), rig.link.device);
    dialog.setVersions(Pxa::FirmwareVersionNumber(version));
    dialog.show();
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("textLabel"))->text(), text + FirmwareUpdateDialog::note());
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("startButton"))->text(), button);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("firmwareupdatedialog_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
}

void TestFirmwareUpdate::guidedUpdateEndToEnd_data()
{
    QTest::addColumn<int>("protocolVersionIndex");
    QTest::newRow("version 1, over TFTP") << 0;
    QTest::newRow("version 2") << 1;
}

// The start button runs the update; the dialog shows the uploader's messages
// and its progress, and offers Close once the device runs the new firmware.
void TestFirmwareUpdate::guidedUpdateEndToEnd()
{
    QFETCH(int, protocolVersionIndex);
    DeviceRig rig(0xF1A00010 + quint32(protocolVersionIndex), protocolVersionIndex, 4 + protocolVersionIndex);
    QVERIFY(rig.start());
    const QByteArray firmware = FirmwareFiles::pattern(30000, 7);
    const QByteArray fwu = FirmwareFiles::fwu(FirmwareFiles::productTag(2), firmware);
    auto uploader = makeUploader(fwu);
    FirmwareUpdateDialog dialog(uploader.get(), rig.link.device);
    dialog.setVersions(Pxa::FirmwareVersionNumber(1, 3, 0, 0));
    dialog.show();
    auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("textLabel"));
    int highest = 0;
    connect(uploader.get(), &Pxa::FirmwareUploader::transferProgressed, this,
            [&] { highest = qMax(highest, progress->value()); });

    QSignalSpy finished(uploader.get(), &Pxa::FirmwareUploader::finished);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
    QCOMPARE(dialog.currentPage(), int(FirmwareUpdateDialog::ProgressPage));
    QVERIFY(progress->isVisible());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("firmwareupdatedialog_running_v%1").arg(protocolVersionIndex + 1));
    QVERIFY(finished.wait(Wait));
    QCOMPARE(uploader->status(), Pxa::FirmwareUploader::Success);
    QCOMPARE(dialog.currentPage(), int(FirmwareUpdateDialog::ClosePage));
    QCOMPARE(text->text(), QStringLiteral("Stage Left is now up and running with the new firmware."));
    QVERIFY(highest >= 90); // the transfer alone fills the bar up to 90
    QCOMPARE(progress->value(), 100);
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
    QVERIFY(close->isVisible());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("firmwareupdatedialog_done_v%1").arg(protocolVersionIndex + 1));

    // The device runs what was sent: the firmware proper for a version-1
    // bootloader, the whole FWU file for a version-2 device.
    const EmulatedDevice::FirmwareComponent &component = rig.link.emulated->firmwareComponent(0);
    QCOMPARE(component.installs, 1);
    QVERIFY(component.installedFirmware == (protocolVersionIndex == 0 ? firmware : fwu));

    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(m_prompter->prompter().boxes.isEmpty());
}

// Escape (and closing) while the uploader runs is refused with a message;
// the update goes on and the dialog closes once it has finished.
void TestFirmwareUpdate::escapeWhileBusyKeepsTheUpdateRunning()
{
    DeviceRig rig(0xF1A00020, 1, 6);
    rig.link.emulated->updateBehaviour().offlineMs = 300;
    QVERIFY(rig.start());
    const QByteArray fwu = FirmwareFiles::fwu(FirmwareFiles::productTag(2), FirmwareFiles::pattern(20000, 8));
    auto uploader = makeUploader(fwu);
    FirmwareUpdateDialog dialog(uploader.get(), rig.link.device);
    dialog.show();
    QSignalSpy finished(uploader.get(), &Pxa::FirmwareUploader::finished);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
    QVERIFY(dialog.isBusy());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_prompter->prompter().boxes.size(), 2);
    for (const RecordingPrompter::Box &box : m_prompter->prompter().boxes) {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Firmware Update Running"));
        QCOMPARE(box.text, QStringLiteral("The firmware update on \"Stage Left\" is still running and cannot be "
                                          "interrupted. Please wait until it has finished."));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.parent.data(), &dialog);
    }
    QCOMPARE(uploader->state() == Pxa::FirmwareUploader::Idle, false);

    QVERIFY(finished.count() == 1 || finished.wait(Wait));
    QCOMPARE(uploader->status(), Pxa::FirmwareUploader::Success);
    QCOMPARE(rig.link.emulated->firmwareComponent(0).installs, 1);
    QVERIFY(rig.link.emulated->firmwareComponent(0).installedFirmware == fwu);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(m_prompter->prompter().boxes.size(), 2);
}

QTEST_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
