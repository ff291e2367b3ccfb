// The guided firmware update of one device: the dialog that runs a prepared
// uploader against the emulated device, and its refusal to close while the
// update runs.
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextDocument>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

#include "manager/actions/managerdeviceactions.h"
#include "manager/firmware/batchfwuploaddialog.h"
#include "manager/firmware/firmwareupdatedialog.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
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
#include "support/widgettestmain.h"

using Emu::EmulatedDevice;
using Emu::EmulatedDeviceLink;

namespace {

// In milliseconds where it limits the waits for the finished signal and the close page.
// makeUploader also passes the same number to the uploader as its supervision interval, so
// changing it here moves both.
constexpr int Wait = 30000;
// The expected texts in the tests spell this name out as "Stage Left" instead of inserting the
// constant, so a new value here has to be carried into them as well.
const QString DeviceName = QStringLiteral("Stage Left");

// One emulated device on 127.0.0.host of the protocol version (0: version 1)
// with the library's device object, named Stage Left, firmware 1.2.3.4.
struct DeviceRig
{
    // Each test that needs a rig passes its own uid and host number, from 2 up to 14, so no two
    // tests share an address. The rows of one data-driven test reuse theirs, which works because
    // the rig is a local that is gone before the next row starts.
    DeviceRig(quint32 uid, int protocolVersionIndex, int host)
        : link(uid, EmulatedDeviceLink::Setup{protocolVersionIndex, host}, timing())
    {
        // The link may come without an emulated device. The constructor cannot report that, so it
        // only skips the setting here, and start() returns false for the same condition.
        if (link.emulated)
            link.emulated->updateBehaviour().offlineMs = 100;
    }
    static Pxa::LinkTiming timing()
    {
        // Nothing is lost on the way: a busy machine must not make the device resend.
        Pxa::LinkTiming t = EmulatedDeviceLink::patientTiming();
        // This concerns the version-1 update, the one that goes over TFTP. The remaining values
        // stay as patientTiming() gives them.
        t.tftpStartTimeoutMs = 10000;
        return t;
    }
    // Starts the link first and then gives the library's device object its data: type, firmware
    // and name. The result must be checked, because link.device is used right afterwards. The
    // default type 0x1F goes with files of product tag 2, while tests with type 176 use tags 4 and
    // 5.
    bool start(const char *firmware = "1.2.3.4", quint16 type = 0x1F, const QString &name = DeviceName)
    {
        if (!link.emulated || !link.start())
            return false;
        Pxa::DeviceData data = device(type, firmware, 1);
        data.setName(name);
        return link.initDevice(data, 1);
    }
    EmulatedDeviceLink link;
};

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so directory, repository, prompter, window and manager are new each time. Only
// the registry from initTestCase() is shared. A test starts a DeviceRig, then either drives a
// FirmwareUpdateDialog directly with an uploader from makeUploader(), or calls the helper from
// makeHelper(), whose dialogs are recorded or driven by a callback. Message boxes and file dialogs
// end up in the recording prompter, where their texts and number are checked.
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

    void filesOfNoKnownKindAreRefused_data();
    void filesOfNoKnownKindAreRefused();
    void fileKindMustFitTheDevice_data();
    void fileKindMustFitTheDevice();
    void deliveredVersionNotNewerAsksFirst_data();
    void deliveredVersionNotNewerAsksFirst();
    void updateFirmwareEndToEnd_data();
    void updateFirmwareEndToEnd();
    void updateFirmwareRefusals_data();
    void updateFirmwareRefusals();
    void ensureFirmwareGood_data();
    void ensureFirmwareGood();
    void batchUploadAsksForTheFile();
    void deviceMenuRunsTheUpdates();

private:
    // A helper over the repository of the test, recording the dialogs it runs
    // instead of running them modally (or handing them to the driver).
    std::unique_ptr<FirmwareUpdateUIHelper> makeHelper(const std::function<int(QDialog *)> &driver = {});
    // Returns the path of the written file, ready for updateWithFile() or as the prompter's file
    // answer.
    QString writeFirmware(const QString &name, const QByteArray &bytes);
    void useRepository(const QMap<QString, QByteArray> &files);

    std::unique_ptr<Pxa::FirmwareUploader> makeUploader(const QByteArray &bytes);

    // cleanup() resets these by hand in a chosen order, except for the registry. The registry is
    // declared before the manager that gets a raw pointer to it, so it is also destroyed after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Pxl::FirmwareRepositoryUniversal> m_repository;
    std::unique_ptr<RecordingPrompterGuard> m_prompter;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::DeviceManager> m_manager;
    std::unique_ptr<QWidget> m_window;
    // A QPointer turns null when its dialog is deleted, so after a run only the number of entries
    // is dependable. The class names are therefore kept separately as strings in m_dialogTypes.
    QList<QPointer<QDialog>> m_dialogsRun;
    QStringList m_dialogTypes;
};

void TestFirmwareUpdate::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The same name turns up in the texts that filesOfNoKnownKindAreRefused() expects ("Not a
    // tst_firmwareupdate firmware"), so the two have to be changed together.
    useEmptyTestSettings(QStringLiteral("tst_firmwareupdate"));
    // The types must be known to the meta-object system before a signal spy records them or a
    // queued connection carries them, so this comes before any test runs.
    Pxa::registerMetaTypes();
    Pxl::registerMetaTypes();
    qRegisterMetaType<Pxa::Device *>();
    qRegisterMetaType<const ManagerDeviceEntry *>();
    // Built once from the resources under :/fax and kept for the whole run. init() gives each new
    // manager a pointer to this one registry.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Runs before every test function and every data row. If one of the checks in here fails, Qt Test
// does not run the test body for that row.
void TestFirmwareUpdate::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The repository starts on a new, empty directory, so nothing is delivered for any device
    // unless the test calls useRepository(). The refusal tests depend on that.
    m_repository = std::make_unique<Pxl::FirmwareRepositoryUniversal>(m_dir->path(), QString());
    m_prompter = std::make_unique<RecordingPrompterGuard>();
    m_window = std::make_unique<QWidget>();
    m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 0);
    m_dialogsRun.clear();
    m_dialogTypes.clear();
    // A port the system picks now, free for the TFTP server of a version-1 update.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = probe.localPort();
    // The probe has to let go of the port before the TFTP server can bind it. The number travels
    // through the settings and is written anew for each test.
    probe.close();
    QSettings().setValue(QStringLiteral("tftp/port"), port);
}

// The test's own locals, such as rig, uploader, helper and dialogs, are already destroyed here.
// The manager and the window go while prompter and repository still exist, and the directory goes
// last because the repository was opened on a path inside it.
void TestFirmwareUpdate::cleanup()
{
    m_manager.reset();
    m_window.reset();
    m_prompter.reset();
    m_repository.reset();
    m_dir.reset();
}

// Writes the bytes to a file and lets the uploader identify it, but starts nothing. The transfer
// begins only when the dialog's start button is clicked. The uploader is given a raw pointer to
// the current repository, so that must stay in place while the uploader is in use.
std::unique_ptr<Pxa::FirmwareUploader> TestFirmwareUpdate::makeUploader(const QByteArray &bytes)
{
    // The counter runs on across tests and rows, giving fw1.sfwu, fw2.sfwu and so on, so two
    // uploaders within one test never share a file.
    static int n = 0;
    const QString path = FirmwareFiles::write(m_dir->path(), QStringLiteral("fw%1.sfwu").arg(++n), bytes);
    auto uploader = std::make_unique<Pxa::FirmwareUploader>(QStringLiteral("tftp_tmp"), m_repository.get());
    uploader->setSupervisionInterval(Wait);
    uploader->identifyFile(path);
    return uploader;
}

// setVersions() is not called here, which is the case of a file the user picked: the label holds
// the note alone and the button says just "Start".
void TestFirmwareUpdate::dialogStartsWithTheNote()
{
    DeviceRig rig(0xF1A00001, 1, 2);
    QVERIFY(rig.start());
    auto uploader = makeUploader(FirmwareFiles::fwu(FirmwareFiles::productTag(2), FirmwareFiles::pattern(100, 1)));
    // The dialog gets plain pointers to the uploader and the device. Declared after both, it is
    // destroyed before them, and the other tests that build a dialog keep the same order.
    FirmwareUpdateDialog dialog(uploader.get(), rig.link.device);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Firmware Upload on Stage Left"));
    // Without this flag the title bar offers no close button, so leaving goes through the dialog's
    // own buttons or Escape.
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
    // An idle uploader and an upload count of zero on the emulated side together show that
    // cancelling sent nothing. The empty box list shows that leaving before the start needs no
    // confirmation either.
    QCOMPARE(uploader->state(), Pxa::FirmwareUploader::Idle);
    QCOMPARE(rig.link.emulated->firmwareComponent(0).firmwareUploads, 0);
    QVERIFY(m_prompter->prompter().boxes.isEmpty());
}

void TestFirmwareUpdate::versionsWordTheConfirmation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::newRow("newer") << DeviceName << "1.2.4.0"
                           << "<p>You are about to update the firmware on \"Stage Left\" from version 1.2.3.4 to "
                              "version 1.2.4.0.</p>"
                           << "Start Update";
    // Versions compare number by number: 100 is above 4, so this row counts as newer, although
    // "100" would sort before "4" as text. The expected text also shows that this version is
    // displayed with the suffix "-beta".
    QTest::newRow("newer beta") << DeviceName << "1.2.3.100"
                                << "<p>You are about to update the firmware on \"Stage Left\" from version 1.2.3.4 "
                                   "to version 1.2.3.100-beta.</p>"
                                << "Start Update";
    QTest::newRow("older") << DeviceName << "1.2.3.3"
                           << "<p>You are about to <strong>downgrade</strong> \"Stage Left\" from firmware version "
                              "1.2.3.4 to version 1.2.3.3.</p>"
                           << "Downgrade Firmware";
    // This wording puts the name without quotation marks, unlike the newer and older ones, so the
    // three texts cannot be built from one pattern.
    QTest::newRow("same") << DeviceName << "1.2.3.4"
                          << "<p>You are about to <strong>reinstall firmware version 1.2.3.4</strong> on Stage "
                             "Left.</p>"
                          << "Reinstall Firmware";
    // A name that looks like markup is shown as it is, in every wording.
    const QString markup = QStringLiteral("<i>Stage</i> <u>L</u>");
    // The form the name must have inside the label's HTML. The device itself is given the
    // unescaped name.
    const QString escaped = QStringLiteral("&lt;i&gt;Stage&lt;/i&gt; &lt;u&gt;L&lt;/u&gt;");
    QTest::newRow("markup name, newer")
        << markup << "1.2.4.0"
        << QStringLiteral("<p>You are about to update the firmware on \"%1\" from version 1.2.3.4 to version "
                          "1.2.4.0.</p>").arg(escaped)
        << "Start Update";
    QTest::newRow("markup name, older")
        << markup << "1.2.3.3"
        << QStringLiteral("<p>You are about to <strong>downgrade</strong> \"%1\" from firmware version 1.2.3.4 to "
                          "version 1.2.3.3.</p>").arg(escaped)
        << "Downgrade Firmware";
    QTest::newRow("markup name, same")
        << markup << "1.2.3.4"
        << QStringLiteral("<p>You are about to <strong>reinstall firmware version 1.2.3.4</strong> on %1.</p>")
               .arg(escaped)
        << "Reinstall Firmware";
}

void TestFirmwareUpdate::versionsWordTheConfirmation()
{
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(QString, text);
    QFETCH(QString, button);
    DeviceRig rig(0xF1A00002, 1, 3);
    QVERIFY(rig.start("1.2.3.4", 0x1F, name));
    auto uploader = makeUploader(FirmwareFiles::fwu(FirmwareFiles::productTag(2), FirmwareFiles::pattern(100, 1)));
    FirmwareUpdateDialog dialog(uploader.get(), rig.link.device);
    dialog.setVersions(Pxa::FirmwareVersionNumber(version));
    dialog.show();
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("textLabel"));
    QCOMPARE(label->text(), text + FirmwareUpdateDialog::note());
    // Because the label renders HTML, an unescaped device name would be taken as markup, which is
    // what the plain-text check below is about.
    QCOMPARE(label->textFormat(), Qt::RichText);
    // What the user reads holds the name literally.
    QTextDocument shown;
    // Parsing the HTML the way a rich text label does turns &lt;i&gt; back into a visible <i>. If
    // the name went in unescaped, the tags would vanish and the plain text would read "Stage L",
    // so the search for the full name would fail.
    shown.setHtml(label->text());
    QVERIFY2(shown.toPlainText().contains(name), qPrintable(shown.toPlainText()));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("startButton"))->text(), button);
    // The row's tag becomes part of the file name with blanks replaced, so "newer beta" is saved
    // as firmwareupdatedialog_newer_beta and the rows do not overwrite one another.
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
    // The index shifts both uid and host: version 1 runs as 0xF1A00010 on host 4, version 2 as
    // 0xF1A00011 on host 5.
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
    // Reads the bar itself and not the signal's arguments, so it checks what the user sees. The
    // final value of 100 alone would not show that the bar moved during the transfer.
    connect(uploader.get(), &Pxa::FirmwareUploader::transferProgressed, this,
            [&] { highest = qMax(highest, progress->value()); });

    // The spy is in place before the click, so the signal is counted however early it comes.
    QSignalSpy finished(uploader.get(), &Pxa::FirmwareUploader::finished);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
    // No waiting here: the page has to have changed by the time the click returns.
    QCOMPARE(dialog.currentPage(), int(FirmwareUpdateDialog::ProgressPage));
    QVERIFY(progress->isVisible());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("firmwareupdatedialog_running_v%1").arg(protocolVersionIndex + 1));
    // Waiting runs the event loop, which the transfer between uploader and emulated device needs
    // to make progress.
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
    // Exactly one install: a transfer that was repeated in full and installed again would pass the
    // comparison of the bytes but fail here.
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
    // Replaces the 100 ms from the rig's constructor. The device stays away longer after the
    // transfer, which lengthens the time in which the update counts as running.
    rig.link.emulated->updateBehaviour().offlineMs = 300;
    QVERIFY(rig.start());
    const QByteArray fwu = FirmwareFiles::fwu(FirmwareFiles::productTag(2), FirmwareFiles::pattern(20000, 8));
    auto uploader = makeUploader(fwu);
    FirmwareUpdateDialog dialog(uploader.get(), rig.link.device);
    dialog.show();
    QSignalSpy finished(uploader.get(), &Pxa::FirmwareUploader::finished);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
    // Precondition for what follows: if the update were not running yet, Escape would simply close
    // the dialog, as it does in dialogStartsWithTheNote() with Cancel.
    QVERIFY(dialog.isBusy());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    // QWidget::close() returns false when the widget turns the close event down. Escape and
    // close() are two separate ways out, and each must be refused with its own message, hence two
    // boxes below.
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
    // Refusing to close must not stop the uploader as a side effect, so it still has to be at work
    // here.
    QCOMPARE(uploader->state() == Pxa::FirmwareUploader::Idle, false);

    // The update may have finished while the keys were handled. wait() returns true only for a
    // signal that arrives after the call, so the count is looked at first; otherwise the test
    // could sit out the whole limit and fail.
    QVERIFY(finished.count() == 1 || finished.wait(Wait));
    QCOMPARE(uploader->status(), Pxa::FirmwareUploader::Success);
    QCOMPARE(rig.link.emulated->firmwareComponent(0).installs, 1);
    QVERIFY(rig.link.emulated->firmwareComponent(0).installedFirmware == fwu);
    // With the update finished, the same key now closes the dialog, and the number of boxes stays
    // at two because nothing is left to refuse.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(m_prompter->prompter().boxes.size(), 2);
}

std::unique_ptr<FirmwareUpdateUIHelper> TestFirmwareUpdate::makeHelper(const std::function<int(QDialog *)> &driver)
{
    auto helper = std::make_unique<FirmwareUpdateUIHelper>(m_repository.get(), m_manager.get(), nullptr,
                                                           m_window.get());
    // Leaves the unique_ptr as the only owner, whatever parent the constructor may have set. The
    // window passed to the constructor still serves as parent of the message boxes, as
    // filesOfNoKnownKindAreRefused() checks.
    helper->setParent(nullptr);
    // Takes the place of running the dialog modally, which would block the test. Each dialog is
    // noted before the driver sees it, so it is on record even if the driver gives up early. The
    // driver is captured by value because the helper outlives this call.
    helper->setDialogRunner([this, driver](QDialog *dialog) {
        m_dialogsRun.append(dialog);
        m_dialogTypes.append(QString::fromLatin1(dialog->metaObject()->className()));
        // Without a driver the dialog is never shown and counts as cancelled, which is enough for
        // tests that only ask whether one would have opened.
        return driver ? driver(dialog) : int(QDialog::Rejected);
    });
    return helper;
}

QString TestFirmwareUpdate::writeFirmware(const QString &name, const QByteArray &bytes)
{
    return FirmwareFiles::write(m_dir->path(), name, bytes);
}

// Call this before makeHelper(), makeUploader() or building an overview model: they take a raw
// pointer to the repository, and the assignment at the end destroys the old one. The files are
// written before the new repository is constructed on the folder.
void TestFirmwareUpdate::useRepository(const QMap<QString, QByteArray> &files)
{
    const QString folder = m_dir->filePath(QStringLiteral("firmware"));
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(!FirmwareFiles::write(folder, it.key(), it.value()).isEmpty());
    m_repository = std::make_unique<Pxl::FirmwareRepositoryUniversal>(folder, QString());
}

// Two ways to fail: a well-formed file whose product tag is not a known kind, and bytes without
// any file header. Both must lead to the same message.
void TestFirmwareUpdate::filesOfNoKnownKindAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("kind 1") << FirmwareFiles::fwu(FirmwareFiles::productTag(1), FirmwareFiles::pattern(100, 1));
    QTest::newRow("no firmware") << FirmwareFiles::pattern(300, 2);
}

void TestFirmwareUpdate::filesOfNoKnownKindAreRefused()
{
    QFETCH(QByteArray, bytes);
    DeviceRig rig(0xF1A00030, 1, 7);
    QVERIFY(rig.start());
    auto helper = makeHelper();
    // An expected message that never comes also fails the test, so it is announced only for the
    // row that logs it, and before the call that does.
    if (QByteArray(QTest::currentDataTag()) == "no firmware")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No magic header found")));
    // The empty version number marks a file the user chose, so no version is compared and the file
    // alone decides.
    QVERIFY(!helper->updateWithFile(rig.link.device, writeFirmware(QStringLiteral("x.sfwu"), bytes),
                                    Pxa::FirmwareVersionNumber()));
    QCOMPARE(m_prompter->prompter().boxes.size(), 1);
    const RecordingPrompter::Box box = m_prompter->prompter().boxes.at(0);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Not a tst_firmwareupdate firmware"));
    QCOMPARE(box.text, QStringLiteral("The selected file could not be identified as a tst_firmwareupdate firmware "
                                      "update."));
    QCOMPARE(box.parent.data(), m_window.get());
    QVERIFY(m_dialogsRun.isEmpty());
}

void TestFirmwareUpdate::fileKindMustFitTheDevice_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("fileKind");
    QTest::addColumn<bool>("accepted");
    // Type 176 needs QOJ (5) from 0.103.0.0 on and YEL (4) below.
    QTest::newRow("YEL file for a QOJ device") << "1.2.0.0" << 4 << true;
    QTest::newRow("QOJ file for a QOJ device") << "1.2.0.0" << 5 << true;
    QTest::newRow("QOJ file for a YEL device") << "0.102.0.0" << 5 << false;
    QTest::newRow("ZOR file for a QOJ device") << "1.2.0.0" << 2 << false;
}

// A user-chosen file that fits opens the dialog at once, with the note alone
// and "Start"; one that does not fit is refused.
void TestFirmwareUpdate::fileKindMustFitTheDevice()
{
    QFETCH(QString, firmware);
    QFETCH(int, fileKind);
    QFETCH(bool, accepted);
    DeviceRig rig(0xF1A00040, 1, 8);
    QVERIFY(rig.start(qPrintable(firmware), 176));
    QString text;
    QString button;
    // Copies the two texts while the dialog exists, since it may be gone once updateWithFile()
    // returns. Answering Rejected means that no update is started.
    auto helper = makeHelper([&](QDialog *dialog) {
        text = dialog->findChild<QLabel *>(QStringLiteral("textLabel"))->text();
        button = dialog->findChild<QPushButton *>(QStringLiteral("startButton"))->text();
        return int(QDialog::Rejected);
    });
    const QString path = writeFirmware(QStringLiteral("custom.sfwu"),
                                       FirmwareFiles::fwu(FirmwareFiles::productTag(fileKind), FirmwareFiles::pattern(200, 3)));
    // The result says whether the file got as far as the dialog, not whether an update took place:
    // accepted rows expect true although the driver rejects the dialog.
    QCOMPARE(helper->updateWithFile(rig.link.device, path, Pxa::FirmwareVersionNumber()), accepted);
    if (accepted) {
        QCOMPARE(m_dialogTypes, QStringList{"FirmwareUpdateDialog"});
        QCOMPARE(text, FirmwareUpdateDialog::note());
        QCOMPARE(button, QStringLiteral("Start"));
        QVERIFY(m_prompter->prompter().boxes.isEmpty());
    } else {
        QVERIFY(m_dialogsRun.isEmpty());
        QCOMPARE(m_prompter->prompter().boxes.size(), 1);
        QCOMPARE(m_prompter->prompter().boxes.at(0).icon, QMessageBox::Critical);
        QCOMPARE(m_prompter->prompter().boxes.at(0).title, QStringLiteral("Firmware incompatible with device"));
        QCOMPARE(m_prompter->prompter().boxes.at(0).text,
                 QStringLiteral("The selected firmware is not compatible with the device."));
    }
}

// An empty word means that no question is expected. An empty button means that the update dialog
// must not open, so the driver never fills in its text.
void TestFirmwareUpdate::deliveredVersionNotNewerAsksFirst_data()
{
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("button");
    QTest::newRow("same, no") << "1.2.3.4" << int(QMessageBox::No) << "Reinstall" << "the same as" << "";
    QTest::newRow("same, yes") << "1.2.3.4" << int(QMessageBox::Yes) << "Reinstall" << "the same as"
                               << "Reinstall Firmware";
    QTest::newRow("older, yes") << "1.2.3.3" << int(QMessageBox::Yes) << "Downgrade" << "older than"
                                << "Downgrade Firmware";
    // Closing the question without choosing arrives as Cancel and must count as a no.
    QTest::newRow("older, closed") << "1.2.3.3" << int(QMessageBox::Cancel) << "Downgrade" << "older than" << "";
    QTest::newRow("newer") << "1.3.0.0" << int(QMessageBox::Yes) << "" << "" << "Start Update";
}

void TestFirmwareUpdate::deliveredVersionNotNewerAsksFirst()
{
    QFETCH(QString, delivered);
    QFETCH(int, answer);
    QFETCH(QString, word);
    QFETCH(QString, phrase);
    QFETCH(QString, button);
    DeviceRig rig(0xF1A00050, 1, 9);
    QVERIFY(rig.start("1.2.3.4"));
    QString startText;
    auto helper = makeHelper([&](QDialog *dialog) {
        startText = dialog->findChild<QPushButton *>(QStringLiteral("startButton"))->text();
        return int(QDialog::Rejected);
    });
    // The prompter answers at once with this value, so it has to be set before the helper asks.
    m_prompter->prompter().answer = QMessageBox::StandardButton(answer);
    const QString path =
        writeFirmware(QStringLiteral("fw.sfwu"), FirmwareFiles::fwu(FirmwareFiles::productTag(2), FirmwareFiles::pattern(200, 4)));
    // Only Yes lets the upload go on. The "newer" row is never asked, but carries Yes as its
    // answer so that this rule yields true for it too.
    const bool expected = answer == QMessageBox::Yes;
    QCOMPARE(helper->updateWithFile(rig.link.device, path, Pxa::FirmwareVersionNumber(delivered)), expected);
    if (word.isEmpty()) {
        QVERIFY(m_prompter->prompter().boxes.isEmpty());
    } else {
        QCOMPARE(m_prompter->prompter().boxes.size(), 1);
        const RecordingPrompter::Box box = m_prompter->prompter().boxes.at(0);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Firmware %1").arg(word));
        QCOMPARE(box.text, QStringLiteral("<p>The firmware version %1 delivered with this software seems to be %2 the "
                                          "one installed on the device.</p><p>Are you sure you want to upload it?</p>")
                               .arg(Pxa::FirmwareVersionNumber(delivered).toDisplayString(), phrase));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.buttonTexts.value(QMessageBox::No), QStringLiteral("No, Forget It!"));
        QCOMPARE(box.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Yes, Please %1").arg(word));
    }
    // startText keeps its empty initial value when no dialog is run, which matches the empty
    // button column of the two refused rows.
    QCOMPARE(m_dialogsRun.size(), expected ? 1 : 0);
    QCOMPARE(startText, button);
}

void TestFirmwareUpdate::updateFirmwareEndToEnd_data()
{
    QTest::addColumn<int>("protocolVersionIndex");
    // The firmware the device reports when it is back; empty: it reports nothing new.
    QTest::addColumn<QString>("cameBackWith");
    QTest::addColumn<QString>("message");
    const QString done = QStringLiteral("Stage Left is now up and running with the new firmware.");
    const QString notTaken = QStringLiteral("<b>Error:</b> Stage Left came back running firmware 1.2.3.4, not the "
                                            "version 1.3.0.0 of the update.");
    QTest::newRow("version 1") << 0 << "1.3.0.0" << done;
    QTest::newRow("version 2") << 1 << "1.3.0.0" << done;
    // Restarted fresh, with the firmware it had: the update did not take.
    QTest::newRow("version 2, old firmware back") << 1 << "1.2.3.4" << notTaken;
}

// "Update Firmware..." as the helper runs it: the repository's file for the
// device, the confirmation, the transfer; the device ends with that firmware.
void TestFirmwareUpdate::updateFirmwareEndToEnd()
{
    QFETCH(int, protocolVersionIndex);
    QFETCH(QString, cameBackWith);
    QFETCH(QString, message);
    const QByteArray firmware = FirmwareFiles::pattern(25000, 9);
    const QByteArray fwu = FirmwareFiles::fwu(FirmwareFiles::productTag(2), firmware);
    useRepository({{QStringLiteral("zor-01-1-v1.3.0.0.sfwu"), fwu}});
    DeviceRig rig(0xF1A00060 + quint32(protocolVersionIndex), protocolVersionIndex, 10 + protocolVersionIndex);
    QVERIFY(rig.start());
    // Back from its restart, the device answers with the data of the firmware it runs.
    connect(rig.link.emulated, &EmulatedDevice::cameBack, this, [&rig, cameBackWith] {
        Pxa::DeviceData data = device(0x1F, qPrintable(cameBackWith), 1);
        data.setName(DeviceName);
        // Copies the entry's raw bytes, since data is a local of this lambda and the emulated
        // device needs the bytes after it has returned.
        const QByteArray entry(data.firstEntry(), Pxa::DeviceData::EntrySize);
        // Both forms are set whatever the protocol: the version-2 answer carries two zero bytes in
        // front of the entry, while version 1 reads the bare entry. The device asks only in the
        // form of its own version.
        rig.link.emulated->setAnswerPayload(0x02, QByteArray(2, '\0') + entry); // a version-2 read
        rig.link.emulated->setReadData(0x2D, entry);                            // a version-1 read
    });
    QString shown;
    // Plays the user: shows the dialog, clicks Start, waits for the close page, keeps the final
    // text and clicks Close. QVERIFY cannot be used in here because it leaves with a plain return
    // and this lambda returns an int. Every early exit leaves "shown" empty, so the comparison
    // with the expected message fails.
    auto helper = makeHelper([&](QDialog *dialog) -> int {
        auto *update = qobject_cast<FirmwareUpdateDialog *>(dialog);
        if (!update)
            return int(QDialog::Rejected);
        dialog->show();
        if (!dialog->grab().save(screenshotPath(QStringLiteral("firmwareupdatedialog_helper_v%1").arg(protocolVersionIndex + 1))))
            return -2;
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
        // The helper creates the uploader itself, so there is no finished signal to watch here and
        // the dialog's page is polled instead.
        if (!QTest::qWaitFor([update] { return update->currentPage() == FirmwareUpdateDialog::ClosePage; }, Wait))
            return -1;
        shown = dialog->findChild<QLabel *>(QStringLiteral("textLabel"))->text();
        if (!dialog->grab().save(screenshotPath(
                QStringLiteral("firmwareupdatedialog_helper_v%1_back_%2").arg(protocolVersionIndex + 1).arg(cameBackWith))))
            return -2;
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        return dialog->result();
    });
    // True is expected for the row with the old firmware too: the update was run, and only the
    // dialog's text tells that it did not take.
    QVERIFY(helper->updateFirmware(rig.link.device));
    QCOMPARE(shown, message);
    QCOMPARE(rig.link.device->firmwareVersion().toDisplayString(), cameBackWith);
    QCOMPARE(m_dialogTypes, QStringList{"FirmwareUpdateDialog"});
    QVERIFY(m_prompter->prompter().boxes.isEmpty());
    const EmulatedDevice::FirmwareComponent &component = rig.link.emulated->firmwareComponent(0);
    QCOMPARE(component.installs, 1);
    QVERIFY(component.installedFirmware == (protocolVersionIndex == 0 ? firmware : fwu));
}

void TestFirmwareUpdate::updateFirmwareRefusals_data()
{
    // Either the word "demo" or the firmware version the emulated device starts with.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("demo") << "demo" << "Firmwareupdate unsupported"
                               << "This software is not able to update the firmware on this device.";
    QTest::newRow("ZOR below 1.0.2.0") << "1.0.1.9" << "Automatic Update Not Supported"
                                       << "The current firmware on \"Stage Left\" does not support automatic "
                                          "updating. Please contact your technical support on what to do.";
    QTest::newRow("no firmware delivered") << "1.0.2.0" << "Failed Initializing Automatic Update"
                                           << "The proper firmware file for this device could not be identified.";
}

void TestFirmwareUpdate::updateFirmwareRefusals()
{
    QFETCH(QString, device);
    QFETCH(QString, title);
    QFETCH(QString, text);
    DeviceRig rig(0xF1A00070, 1, 12);
    std::unique_ptr<Pxa::MockDevice> demoDevice;
    Pxa::Device *target = nullptr;
    // The demo device comes from the builder and needs no network, so the rig is left unstarted in
    // this row. demoDevice owns it, and target only borrows from there or from the rig.
    if (device == "demo") {
        Pxl::MockDeviceBuilder builder(m_registry.get());
        builder.setDeviceTypeId(176);
        builder.setFirmwareVersion(1, 0, 4, 0);
        demoDevice = builder.build();
        target = demoDevice.get();
    } else {
        QVERIFY(rig.start(qPrintable(device)));
        target = rig.link.device;
    }
    auto helper = makeHelper();
    QVERIFY(!helper->updateFirmware(target));
    QCOMPARE(m_prompter->prompter().boxes.size(), 1);
    QCOMPARE(m_prompter->prompter().boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(m_prompter->prompter().boxes.at(0).title, title);
    QCOMPARE(m_prompter->prompter().boxes.at(0).text, text);
    QVERIFY(m_dialogsRun.isEmpty());
}

// The result tells the caller whether to go on: true if the firmware is good or the user chose to
// ignore it, false on cancel or when the update cannot be run.
void TestFirmwareUpdate::ensureFirmwareGood_data()
{
    QTest::addColumn<bool>("good");
    QTest::addColumn<bool>("ignoreAllowed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::newRow("good") << true << false << int(QMessageBox::Ok) << true;
    QTest::newRow("cancel") << false << false << int(QMessageBox::Cancel) << false;
    QTest::newRow("ignore") << false << true << int(QMessageBox::Ignore) << true;
    // The update is refused (nothing delivered), so the caller may not go on.
    QTest::newRow("update refused") << false << true << int(QMessageBox::Ok) << false;
}

void TestFirmwareUpdate::ensureFirmwareGood()
{
    QFETCH(bool, good);
    QFETCH(bool, ignoreAllowed);
    QFETCH(int, answer);
    QFETCH(bool, result);
    DeviceRig rig(0xF1A00080, 1, 13);
    QVERIFY(rig.start());
    auto helper = makeHelper();
    m_prompter->prompter().answer = QMessageBox::StandardButton(answer);
    // The helper logs a warning when the check is ignored. It must be announced beforehand and
    // contain the device's own text, which is why it is put together here from toString().
    if (answer == QMessageBox::Ignore)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Purposely ignoring FW update on ")
                                                      + rig.link.device->toString()));
    const QString message = QStringLiteral("Needs newer firmware.");
    // The check is passed in as a function, so the row decides the verdict whatever firmware the
    // device really has.
    QCOMPARE(helper->ensureFirmwareGood(
                 rig.link.device, [good](const Pxa::Device *) { return good; }, message, ignoreAllowed),
             result);
    // Good firmware must go through without any box, so there is nothing further to compare and
    // at(0) below would have no entry.
    if (good) {
        QVERIFY(m_prompter->prompter().boxes.isEmpty());
        return;
    }
    const RecordingPrompter::Box box = m_prompter->prompter().boxes.at(0);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("Firmware Update Needed"));
    QCOMPARE(box.text, message);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if (ignoreAllowed)
        buttons |= QMessageBox::Ignore;
    QCOMPARE(box.buttons, buttons);
    QCOMPARE(box.buttonTexts.value(QMessageBox::Ok), QStringLiteral("Update Firmware Now"));
    // value() returns a null string for a button that has no text of its own, which equals the
    // QString() expected when Ignore is not offered.
    QCOMPARE(box.buttonTexts.value(QMessageBox::Ignore),
             ignoreAllowed ? QStringLiteral("Ignore (FOR TESTING ONLY)") : QString());
    if (answer == QMessageBox::Ok) {
        QCOMPARE(m_prompter->prompter().boxes.size(), 2);
        QCOMPARE(m_prompter->prompter().boxes.at(1).title, QStringLiteral("Failed Initializing Automatic Update"));
    }
}

// The batch upload asks for a file, remembers it and opens the dialog for it.
void TestFirmwareUpdate::batchUploadAsksForTheFile()
{
    auto helper = makeHelper();
    // An empty file name stands for a cancelled file dialog: the helper must have asked once and
    // then open nothing.
    m_prompter->prompter().fileAnswer = QString();
    helper->openBatchUpload();
    QCOMPARE(m_prompter->prompter().fileDialogs.size(), 1);
    const RecordingPrompter::FileDialog asked = m_prompter->prompter().fileDialogs.at(0);
    QCOMPARE(asked.caption, QStringLiteral("Choose Firmware..."));
    QCOMPARE(asked.filter, QStringLiteral("Secure Firmware Update (*.sfwu)"));
    // The desktop is the starting folder only while no file is remembered under "sfwuFnam". init()
    // does not clear the settings, and deviceMenuRunsTheUpdates() stores that key. It is declared
    // after this test, and Qt Test runs the functions in the order of declaration.
    QCOMPARE(asked.directory, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QVERIFY(m_dialogsRun.isEmpty());

    const QString path =
        writeFirmware(QStringLiteral("many.sfwu"), FirmwareFiles::fwu(FirmwareFiles::productTag(5), FirmwareFiles::pattern(100, 5)));
    m_prompter->prompter().fileAnswer = path;
    QString instruction;
    // Replaces the runner from makeHelper(), so m_dialogsRun stays empty from here on and only the
    // class names are recorded.
    helper->setDialogRunner([&](QDialog *dialog) {
        m_dialogTypes.append(QString::fromLatin1(dialog->metaObject()->className()));
        instruction = dialog->findChild<QLabel *>(QStringLiteral("instructionLabel"))->text();
        return int(QDialog::Rejected);
    });
    helper->openBatchUpload();
    QCOMPARE(m_dialogTypes, QStringList{"BatchFwUploadDialog"});
    // The instruction shows the file name alone in bold, without the folder it lies in.
    QVERIFY(instruction.contains(QStringLiteral("<b>many.sfwu</b>")));
    QCOMPARE(QSettings().value(QStringLiteral("sfwuFnam")).toString(), path);
    // The third request, index 2 after the cancelled and the accepted one, must open at the path
    // remembered from the second.
    helper->openBatchUpload();
    QCOMPARE(m_prompter->prompter().fileDialogs.at(2).directory, path);
}

// The device menu's firmware entries go through the helper: "Upload Custom
// Firmware..." asks for a file and runs the update dialog for it, "Update
// Firmware..." takes the repository's file.
void TestFirmwareUpdate::deviceMenuRunsTheUpdates()
{
    const QByteArray fwu = FirmwareFiles::fwu(FirmwareFiles::productTag(5), FirmwareFiles::pattern(100, 6));
    useRepository({{QStringLiteral("amp-01-200-v1.3.0.0.sfwu"), fwu}});
    DeviceRig rig(0xF1A00090, 1, 14);
    QVERIFY(rig.start("1.2.0.0", 176));
    // Created after useRepository(), because it is given a raw pointer to the repository, which
    // that call replaces.
    DeviceOverviewModel overview(m_manager.get(), m_registry.get(), m_repository.get(), m_window.get());
    // The device is handed to the model directly instead of being found by the manager, so its
    // actions exist at once.
    overview.onDeviceFound(rig.link.device);
    ManagerDeviceActions actions(m_manager.get(), &overview, m_window.get());
    actions.connectSignals(nullptr);
    auto helper = makeHelper();
    actions.setFirmwareUpdateHelper(helper.get());
    QAction *update = overview.actionOf(rig.link.device, ManagerDeviceEntry::UpdateFirmware);
    QAction *upload = overview.actionOf(rig.link.device, ManagerDeviceEntry::UploadCustomFirmware);
    // trigger() does nothing on a disabled action, so this check makes a failure show up here and
    // not as a missing dialog further down.
    QVERIFY(update->isVisible() && update->isEnabled());
    QVERIFY(upload->isVisible() && upload->isEnabled());

    m_prompter->prompter().fileAnswer = writeFirmware(QStringLiteral("mine.sfwu"), fwu);
    upload->trigger();
    QCOMPARE(m_prompter->prompter().fileDialogs.size(), 1);
    QCOMPARE(m_prompter->prompter().fileDialogs.at(0).caption, QStringLiteral("Choose Firmware..."));
    QCOMPARE(m_prompter->prompter().fileDialogs.at(0).filter, QStringLiteral("Secure Firmware Update (*.sfwu)"));
    QCOMPARE(m_dialogTypes, QStringList{"FirmwareUpdateDialog"});
    // The custom upload remembers its file under the same key as the batch upload, so each of the
    // two starts from the other's last choice.
    QCOMPARE(QSettings().value(QStringLiteral("sfwuFnam")).toString(), m_prompter->prompter().fileAnswer);

    update->trigger();
    // The list has to be put in parentheses, since the preprocessor would take the comma between
    // the braces as a separator of macro arguments.
    QCOMPARE(m_dialogTypes, (QStringList{"FirmwareUpdateDialog", "FirmwareUpdateDialog"}));
    QVERIFY(m_prompter->prompter().boxes.isEmpty());
}

// The class with Q_OBJECT is defined in a source file and not in a header, so its generated
// meta-object code has to be included after it, which the .moc line does.
HALCYRA_WIDGET_TEST_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
