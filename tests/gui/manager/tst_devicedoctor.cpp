/*
 * Drives the device doctor dialog through its real widgets and checks what it shows, which
 * commands leave for the device and how it ends. Several tests use WirelessDevice, whose
 * communicator queues commands that the test answers itself, or leaves unanswered; the full repair
 * and the failing repairs run against an emulated device behind a link instead. Taken together,
 * the expectations fix the repair order as firmware, then presets, then name, with a failed step
 * ending the run. The firmware step goes through a callback that a test must install before it
 * clicks Okay. The temporary folder and the firmware repository belong to the fixture, and the
 * dialogs only borrow the repository pointer.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

#include "common/style/applicationstyle.h"
#include "manager/doctor/devicedoctordialog.h"
#include "manager/firmware/firmwareupdatedialog.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/zormanagerwindow.h"
#include "pxl/registry/dcruniversal.h"
#include "support/managerwindowrig.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/update/firmwareuploader.h"
#include "pxl/core/metatypes.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "support/emulateddevice.h"
#include "support/screenroom.h"
#include "support/emulateddevicelink.h"
#include "support/firmwarefiles.h"
#include "support/inconsistentdevicefixture.h"
#include "support/presetlistrig.h"
#include "support/recordingprompter.h"
#include "support/requestfakes.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace DeviceDoctorTest {

using Index = Pxa::PresetInfoList::Index;
using Entry = Pxa::PresetInfoList::Entry;
using Lists = QList<QVector<Entry>>;
using InconsistentDevice::components;
using InconsistentDevice::listBlock;
using InconsistentDevice::preset;


namespace {

// Upper bound in milliseconds for waits on the emulated device. The waits return as soon as the
// signal or condition arrives, so a large value costs time only when a test fails.
constexpr int doctorWait = 30000;

// Looks the widget up by object name through the whole child tree and yields null if name or type
// do not match. The callers use the result unchecked, so renaming a widget in the dialog makes
// these tests crash rather than fail.
template<typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// Clicks the radio button's indicator, as a user would.
void clickRadio(QRadioButton *button)
{
    // The style decides where the indicator sits, so its rectangle is asked from the style with
    // the button's current geometry and state. A click at the centre of a wide button could land
    // beside its text and toggle nothing.
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
}

// Runs the update dialog as the user would, without its modal loop: Start,
// then Close once the uploader has finished. The screenshot shows the end.
void runUpdateDialog(Pxa::FirmwareUploader *uploader, Pxa::Device *device, QWidget *parent, const QString &shot)
{
    // A failing QVERIFY or QTRY_COMPARE here returns from this helper only; the calling test
    // carries on and sees the failure through the uploader's status or message.
    FirmwareUpdateDialog dialog(uploader, device, parent);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The spy must exist before Start is clicked, or a finish emitted during the click would be
    // missed.
    QSignalSpy finished(uploader, &Pxa::FirmwareUploader::finished);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
    // wait() reacts to new emissions only. If the signal already came during the click, the count
    // is 1 and waiting would run into the time-out.
    QVERIFY(finished.count() == 1 || finished.wait(doctorWait));
    // Polled, because the dialog may turn to its last page after the uploader's signal has reached
    // the spy.
    QTRY_COMPARE(dialog.currentPage(), int(FirmwareUpdateDialog::ClosePage));
    SAVE_SCREENSHOT(&dialog, shot);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// Reads the display text through the model in row order, so comparisons with the result check the
// order of the rows as well as their content.
QStringList column0(const QTableView *table)
{
    QStringList names;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        names << table->model()->index(r, 0).data().toString();
    return names;
}

// A device over a communicator without wire whose components report the
// device data and preset lists given.
struct WirelessDevice : PresetListRig
{
    // Initialises the device with all components at once, asks for the preset lists and answers
    // those requests by hand. When the constructor returns the device is in the state the dialog
    // expects, without any event loop wait in the test.
    WirelessDevice(const Pxa::DeviceData &data, const Lists &lists)
    {
        device.init(data, nullptr, nullptr, data.count(), {}, syncer);
        syncer->retrievePresetList();
        settle();
        // Starts at the first command not yet looked at and reads the size anew each turn, so
        // requests queued while answering are served too. The command is copied, which keeps it
        // valid if the queue grows. A component without an entry in lists gets an empty list from
        // value().
        for (int i = seen; i < comm.queued.size(); ++i) {
            const Pxa::DeviceCommand c = comm.queued.at(i);
            if (kindOf(c) == QLatin1String("list"))
                comm.answer(c, QByteArray(),
                            InconsistentDevice::listBlock(lists.value(c.header->component())));
        }
        settle();
        // Drops the setup commands from the record, so that the first fresh() in a test reports
        // just what the dialog sent.
        fresh();
    }
};

// Three components that disagree in everything: names, firmware and presets.
const QStringList Names{"Stage", "Stage", "Stage L"};
const QStringList Firmware{"1.0.0.0", "1.1.0.0", "1.0.0.0"};
// Vocals is equal on all three components. Drums sits at index 1 everywhere but differs on the
// first component (2 as third argument), which makes it incompatible. Keys is missing on the
// second component, which makes it incomplete. The expected tables and erase commands below all
// follow from this.
const Lists Presets{{preset(0, "Vocals"), preset(1, "Drums", 2), preset(2, "Keys")},
                    {preset(0, "Vocals"), preset(1, "Drums")},
                    {preset(0, "Vocals"), preset(1, "Drums"), preset(2, "Keys")}};

} // namespace

// Qt Test finds the private slots by name: initTestCase() runs once, init() and cleanup() run
// around each data row, and a slot ending in _data supplies the rows for the slot of the same
// name. Renaming one of such a pair breaks the link.
class TestDeviceDoctor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sectionsFollowTheInconsistencies_data();
    void sectionsFollowTheInconsistencies();
    void firmwareOptionNamesTheAvailableVersion_data();
    void firmwareOptionNamesTheAvailableVersion();
    void presetOptionsSortThePresets_data();
    void presetOptionsSortThePresets();
    void okayButtonFollowsChoicesAndOnlineState();
    void changedIdentityClosesTheDialog();
    void cancelChangesNothing();
    void repairsAnEmulatedDevice();
    void runningRepairKeepsTheDialogOpen();
    void stepWithoutAnswerEndsAfterItsTimeOut();
    void failedStepIsReportedAndEndsTheRepairs_data();
    void failedStepIsReportedAndEndsTheRepairs();
    void managerWindowRunsTheDoctor();

private:
    // The repository offering a firmware file of the product kind and version
    // for vendor-1 type-176 devices of variant 0.
    Pxl::FirmwareRepositoryUniversal *repositoryWith(int kind, const QString &version,
                                                     const QByteArray &firmware = QByteArray("firmware"));

    // Declared before the repository, so that on destruction the repository goes first and its
    // folder after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the repository whose raw pointer repositoryWith() hands out. That pointer is valid
    // until the next call of repositoryWith() or until cleanup().
    std::unique_ptr<Pxl::FirmwareRepositoryUniversal> m_repository;
    // The complete file last written by repositoryWith(), kept to compare with what the emulated
    // components have installed after an update.
    QByteArray m_firmwareFile;
};

// Process-wide setup shared by all tests. The metatypes have to be registered before a signal spy
// or a queued connection copies arguments of the library's types.
void TestDeviceDoctor::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("tst_devicedoctor"));
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    // The look the dialogs get from the manager window, their parent.
    qApp->setStyleSheet(loadApplicationStyle());
}

// A new folder for each data row keeps firmware files of one row from being offered in the next.
// If the folder can't be created, the failed check makes Qt Test skip the test function.
void TestDeviceDoctor::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The repository is released before the folder it was built on. The dialogs that borrowed it are
// locals of the test functions and are gone by now.
void TestDeviceDoctor::cleanup()
{
    m_repository.reset();
    m_dir.reset();
}

Pxl::FirmwareRepositoryUniversal *TestDeviceDoctor::repositoryWith(int kind, const QString &version,
                                                                   const QByteArray &firmware)
{
    const QString folder = m_dir->filePath(QStringLiteral("firmware%1").arg(kind));
    QDir().mkpath(folder);
    m_firmwareFile = FirmwareFiles::fwu(FirmwareFiles::productTag(kind), firmware);
    FirmwareFiles::write(folder, QStringLiteral("fw-01-200-v%1.sfwu").arg(version), m_firmwareFile);
    m_repository = std::make_unique<Pxl::FirmwareRepositoryUniversal>(folder, QString());
    return m_repository.get();
}

// One row for each kind of inconsistency, one with all of them and two that need no repair. An
// empty firmware list stands for components that agree on their version. The expected sections are
// listed in the order in which the dialog holds them, presets first and firmware last.
void TestDeviceDoctor::sectionsFollowTheInconsistencies_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("firmware");
    QTest::addColumn<bool>("flagsDiffer");
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<QStringList>("sections");

    // Both components hold the same single preset, so rows using this list have no preset
    // inconsistency.
    const Lists same{{preset(0, "A")}, {preset(0, "A")}};
    QTest::newRow("consistent") << QStringList{"A", "A"} << QStringList{} << false << same << QStringList{};
    QTest::newRow("flags only") << QStringList{"A", "A"} << QStringList{} << true << same << QStringList{};
    QTest::newRow("names") << QStringList{"A", "B"} << QStringList{} << false << same
                           << QStringList{"deviceNameBox"};
    QTest::newRow("firmware") << QStringList{"A", "A"} << QStringList{"1.0.0.0", "1.1.0.0"} << false << same
                              << QStringList{"firmwareBox"};
    QTest::newRow("presets") << QStringList{"A", "A"} << QStringList{} << false << Lists{{preset(0, "A")}, {}}
                             << QStringList{"presetLibBox"};
    QTest::newRow("all") << Names << Firmware << false << Presets
                         << QStringList{"presetLibBox", "deviceNameBox", "firmwareBox"};
}

// Builds a device from the row and expects a section for an inconsistency exactly when the row has
// one, with needsRepair() agreeing with the dialog.
void TestDeviceDoctor::sectionsFollowTheInconsistencies()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, firmware);
    QFETCH(bool, flagsDiffer);
    QFETCH(Lists, lists);
    QFETCH(QStringList, sections);

    Pxa::DeviceData data = components(176, names, firmware);
    // Sets the flag on the second component alone and joins the two entries again, since the
    // change is made on a copy of the component's data. The row expects no section: components may
    // differ in this flag without needing a repair.
    if (flagsDiffer) {
        Pxa::DeviceData second = data.componentData(1);
        second.setFlag(Pxa::DeviceData::PinSet, true);
        Pxa::DeviceData both = data.componentData(0);
        both.append(QByteArray(second.firstEntry(), Pxa::DeviceData::EntrySize));
        data = both;
    }
    WirelessDevice rig(data, lists);
    // On a desktop's screen the dialog opens at its own size.
    const HalcyraTest::ScreenRoomGuard desktop;
    DeviceDoctorDialog dialog(&rig.device, repositoryWith(5, QStringLiteral("1.1.0.0")));
    QCOMPARE(DeviceDoctorDialog::needsRepair(&rig.device), !sections.isEmpty());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Device Doctor"));
    // The same size is expected for every row, so it must not depend on how many sections the
    // device needs.
    QCOMPARE(dialog.size(), QSize(1176, 563));
    QStringList shown;
    // findChildren() also returns hidden widgets, so a section that is not needed must not exist
    // at all; hiding it would fail the comparison.
    for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
        shown << box->objectName();
    QCOMPARE(shown, sections);
    QVERIFY(child<QPushButton>(&dialog, "okayButton")->isDefault());

    // Only the row with all inconsistencies has three sections, so the content of the tables is
    // checked there.
    if (sections.size() == 3) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SAVE_SCREENSHOT(&dialog, QStringLiteral("devicedoctor_all_sections"));
        // The dialog has just opened, so this is the sorting of the preselected option: Drums is
        // kept although it is incompatible, and only the incomplete Keys is to be removed.
        QCOMPARE(column0(child<QTableView>(&dialog, "presetsKeptTable")), (QStringList{"Vocals", "Drums"}));
        QCOMPARE(column0(child<QTableView>(&dialog, "presetsRemovedTable")), QStringList{"Keys"});
        // Three components but two rows: equal names are merged, in order of first appearance. One
        // row is selected from the start, so there is a name to use without a click.
        QCOMPARE(column0(child<QTableView>(&dialog, "deviceNameTable")), (QStringList{"Stage", "Stage L"}));
        QCOMPARE(child<QTableView>(&dialog, "deviceNameTable")->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(child<QTableView>(&dialog, "firmwareTable")->model()->rowCount(), 3);
        QVERIFY(child<QLabel>(&dialog, "label_2")->property("isWarning").toBool());
    }
}

// The wording depends on how the components compare with the offered 1.1.0.0. One older and one
// equal is an update, one equal and one newer is a downgrade, and one older with one newer is
// neither, hence the neutral "Install". Without a repository there is nothing to offer.
void TestDeviceDoctor::firmwareOptionNamesTheAvailableVersion_data()
{
    QTest::addColumn<QStringList>("firmware");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("updateText");
    QTest::addColumn<QString>("doNothingText");

    const QString doNothing = QStringLiteral("Do nothing (may lead to unexpected behaviour)");
    QTest::newRow("update") << QStringList{"1.0.0.0", "1.1.0.0"} << true
                            << QStringLiteral("Update firmware to v1.1.0.0 on all DSPs") << doNothing;
    QTest::newRow("downgrade") << QStringList{"1.1.0.0", "1.2.0.0"} << true
                               << QStringLiteral("Downgrade firmware to v1.1.0.0 on all DSPs") << doNothing;
    QTest::newRow("install") << QStringList{"1.0.0.0", "1.2.0.0"} << true
                             << QStringLiteral("Install firmware v1.1.0.0 on all DSPs") << doNothing;
    QTest::newRow("none") << QStringList{"1.0.0.0", "1.2.0.0"} << false << QStringLiteral("No firmware available")
                          << QStringLiteral("No automatic firmware update possible.\nPlease contact support for help.");
}

// Checks texts, enabled states and the preselected option together, because all of them follow
// from whether a firmware is available.
void TestDeviceDoctor::firmwareOptionNamesTheAvailableVersion()
{
    QFETCH(QStringList, firmware);
    QFETCH(bool, available);
    QFETCH(QString, updateText);
    QFETCH(QString, doNothingText);

    // Equal names and empty preset lists leave firmware as the only inconsistency, so the state of
    // the Okay button depends on the firmware option alone.
    WirelessDevice rig(components(176, {"A", "A"}, firmware), Lists{{}, {}});
    DeviceDoctorDialog dialog(&rig.device, available ? repositoryWith(5, QStringLiteral("1.1.0.0")) : nullptr);
    auto *update = child<QRadioButton>(&dialog, "optFWUpdate");
    auto *doNothing = child<QRadioButton>(&dialog, "optFWDoNothing");
    QCOMPARE(update->text(), updateText);
    QCOMPARE(doNothing->text(), doNothingText);
    QCOMPARE(update->isEnabled(), available);
    QCOMPARE(update->isChecked(), available);
    QCOMPARE(doNothing->isChecked(), !available);
    // Nothing to repair from the start: nothing to perform.
    QCOMPARE(child<QPushButton>(&dialog, "okayButton")->isEnabled(), available);
    // Row and column count from 0: this is the version of the second component, in the column
    // after the first.
    QCOMPARE(child<QTableView>(&dialog, "firmwareTable")->model()->index(1, 1).data().toString(), firmware.at(1));
    if (!available) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SAVE_SCREENSHOT(&dialog, QStringLiteral("devicedoctor_no_firmware"));
    }
}

// Each option applied to the same three presets. The options remove more from row to row: Keys
// alone, then also the incompatible Drums, then everything; the last one removes nothing.
void TestDeviceDoctor::presetOptionsSortThePresets_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("removed");

    QTest::newRow("only incomplete") << "optPresetOnlyIncomplete" << QStringList{"Vocals", "Drums"}
                                     << QStringList{"Keys"};
    QTest::newRow("incomplete and incompatible") << "optPresetIncompleteAndIncompat" << QStringList{"Vocals"}
                                                 << QStringList{"Drums", "Keys"};
    QTest::newRow("reset flash") << "optPresetResetFlash" << QStringList{}
                                 << QStringList{"Vocals", "Drums", "Keys"};
    QTest::newRow("do nothing") << "optPresetDoNothing" << QStringList{"Vocals", "Drums", "Keys"} << QStringList{};
}

// Names and firmware agree here, so the dialog shows the preset section alone and needs no
// repository.
void TestDeviceDoctor::presetOptionsSortThePresets()
{
    QFETCH(QString, option);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, removed);

    WirelessDevice rig(components(176, {"A", "A", "A"}), Presets);
    DeviceDoctorDialog dialog(&rig.device, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Away from the option and back: every toggle sorts again.
    clickRadio(child<QRadioButton>(&dialog, "optPresetDoNothing"));
    // In the row for "do nothing" this second click hits an option that is already checked and
    // changes nothing; there the first click did the sorting.
    clickRadio(child<QRadioButton>(&dialog, qPrintable(option)));
    QCOMPARE(column0(child<QTableView>(&dialog, "presetsKeptTable")), kept);
    QCOMPARE(column0(child<QTableView>(&dialog, "presetsRemovedTable")), removed);
    // The row's tag becomes part of the file name with its spaces replaced, for example
    // devicedoctor_presets_reset_flash.
    SAVE_SCREENSHOT(&dialog, QStringLiteral("devicedoctor_presets_") + QString(QTest::currentDataTag()).replace(' ', '_'));
}

// The Okay button needs two things at once: a device that is online and at least one section with
// something to do. The test changes one of them at a time.
void TestDeviceDoctor::okayButtonFollowsChoicesAndOnlineState()
{
    WirelessDevice rig(components(176, Names, Firmware), Presets);
    DeviceDoctorDialog dialog(&rig.device, repositoryWith(5, QStringLiteral("1.1.0.0")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *okay = child<QPushButton>(&dialog, "okayButton");
    QVERIFY(okay->isEnabled());
    // One option from each of the three sections. The button goes off only after the last of them,
    // as any remaining repair would keep it on.
    for (const char *name : {"optPresetDoNothing", "optInfoDoNothing", "optFWDoNothing"})
        clickRadio(child<QRadioButton>(&dialog, name));
    QVERIFY(!okay->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("devicedoctor_nothing_chosen"));

    // A single section with a repair is enough to enable the button again.
    clickRadio(child<QRadioButton>(&dialog, "optInfoUseName"));
    QVERIFY(okay->isEnabled());
    rig.device.setOnline(false);
    QVERIFY(!okay->isEnabled());
    // Making a choice while the device is offline updates the choices but must not enable the
    // button.
    clickRadio(child<QRadioButton>(&dialog, "optPresetResetFlash"));
    QVERIFY(!okay->isEnabled());
    // No option is touched after this, so the button has to be worked out again from the choices
    // made earlier, including the one made offline.
    rig.device.setOnline(true);
    QVERIFY(okay->isEnabled());
}

// While the dialog is open it listens to the device's data. The test emits the signal by hand,
// first with unchanged data and then with another vendor, and expects the dialog to react before
// the emit returns.
void TestDeviceDoctor::changedIdentityClosesTheDialog()
{
    // Message boxes are recorded by the prompter, so the test can inspect them and no modal box
    // blocks it.
    RecordingPrompterGuard prompter;
    WirelessDevice rig(components(176, {"A", "B"}), Lists{{}, {}});
    DeviceDoctorDialog dialog(&rig.device, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Data that keeps the identity passes.
    emit rig.device.deviceDataChanged(&rig.device);
    QVERIFY(dialog.isVisible());
    QCOMPARE(prompter->boxes.size(), 0);

    // Names and component count stay as they were; the vendor id is the one thing changed, so it
    // alone must count as another identity.
    Pxa::DeviceData other = components(176, {"A", "B"});
    other.setVendorId(Pxa::VendorId(4));
    rig.device.init(other, nullptr, nullptr, 2, {}, rig.syncer);
    emit rig.device.deviceDataChanged(&rig.device);
    // Exactly one box in total: neither the new init() nor the closing of the dialog may report
    // the change a second time.
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Unexpected Change of Device Configuration"));
    QCOMPARE(box.text, QStringLiteral("An unexpected change of the device configuration occurred during the "
                                      "execution of Device Doctor."));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Starts from a device with all inconsistencies and repairs preselected, so anything that ran on
// Cancel would show.
void TestDeviceDoctor::cancelChangesNothing()
{
    WirelessDevice rig(components(176, Names, Firmware), Presets);
    DeviceDoctorDialog dialog(&rig.device, repositoryWith(5, QStringLiteral("1.1.0.0")));
    bool ran = false;
    // The runner merely notes that it was called, which would reveal a firmware step that starts
    // in spite of Cancel.
    dialog.setFirmwareUpdateRunner([&ran](Pxa::FirmwareUploader *, Pxa::Device *, QWidget *) { ran = true; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(child<QPushButton>(&dialog, "cancelButton"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!ran);
    // No command was queued since the rig was set up, so the device was not even asked for
    // anything.
    QCOMPARE(rig.fresh(), QStringList{});
}

// Holds a repair in the middle by not answering its commands, tries to close the dialog in that
// state, and then answers to let it end normally.
void TestDeviceDoctor::runningRepairKeepsTheDialogOpen()
{
    RecordingPrompterGuard prompter;
    // Only the presets differ, so the repair starts with the preset step and no firmware runner is
    // needed.
    WirelessDevice rig(components(176, {"A", "A", "A"}), Presets);
    DeviceDoctorDialog dialog(&rig.device, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(child<QPushButton>(&dialog, "okayButton"), Qt::LeftButton);
    // Keys goes from #1 and #3, then the list is read.
    QCOMPARE(rig.fresh(), (QStringList{"erase", "erase", "list", "list", "list"}));
    // The wait cursor belongs to the running repair. It has to be removed again on each way out,
    // which the tests check after success, time-out and failure.
    QVERIFY(QApplication::overrideCursor());
    // Escape and closing the window are refused, and the dialog says why.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);
    // One box for each refused attempt: the first for Escape, the second for close().
    QCOMPARE(prompter->boxes.size(), 2);
    for (const RecordingPrompter::Box &box : qAsConst(prompter->boxes)) {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Repair Running"));
        QCOMPARE(box.text, QStringLiteral("The repairs are still running and cannot be interrupted. "
                                          "Please wait until they have finished."));
        QCOMPARE(box.parent.data(), &dialog);
    }
    SAVE_SCREENSHOT(&dialog, QStringLiteral("devicedoctor_repair_running"));

    // The last five commands are the ones just checked: two erases and three list requests.
    const QList<Pxa::DeviceCommand> sent = rig.comm.queued.mid(rig.comm.queued.size() - 5);
    // Erases are confirmed with an empty answer, and each list request gets the same list, so the
    // components agree when the step ends.
    for (const Pxa::DeviceCommand &c : sent) {
        rig.comm.answer(c, QByteArray(),
                        SyncerRig::kindOf(c) == QLatin1String("list") ? listBlock({preset(0, "Vocals")}) : QByteArray());
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(!QApplication::overrideCursor());
}

// Sends the same five commands as a normal preset repair but lets them run into the step's time
// limit.
void TestDeviceDoctor::stepWithoutAnswerEndsAfterItsTimeOut()
{
    RecordingPrompterGuard prompter;
    WirelessDevice rig(components(176, {"A", "A", "A"}), Presets);
    DeviceDoctorDialog dialog(&rig.device, nullptr);
    // A short limit of 300 ms keeps the test fast. The wait below allows 5000 ms, so a slow
    // machine does not turn into a failure.
    dialog.setStepTimeout(300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(child<QPushButton>(&dialog, "okayButton"), Qt::LeftButton);
    QCOMPARE(rig.fresh(), (QStringList{"erase", "erase", "list", "list", "list"}));
    // The device never answers: the step ends as timed out and the dialog closes.
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Failed Repairing Preset Library"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Request to \"%1\" timed out while repairing Preset Library.").arg(rig.device.displayName()));
    // Answers that come after the end change nothing.
    const QList<Pxa::DeviceCommand> sent = rig.comm.queued.mid(rig.comm.queued.size() - 5);
    // The dialog still exists as a local object, so a handler left connected after the time-out
    // would react to these answers with a second finish or another box.
    for (const Pxa::DeviceCommand &c : sent)
        rig.comm.answer(c, QByteArray(),
                        SyncerRig::kindOf(c) == QLatin1String("list") ? listBlock({preset(0, "Vocals")}) : QByteArray());
    // Gives queued deliveries one turn of the event loop; without it the checks below could pass
    // before a late answer has been handled.
    QTest::qWait(0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(prompter->boxes.size(), 1);
}

// Repairs all three inconsistencies in one run and then reads the results from the emulated
// device, not from the dialog or the device object.
void TestDeviceDoctor::repairsAnEmulatedDevice()
{
    RecordingPrompterGuard prompter;
    const QByteArray firmware = FirmwareFiles::pattern(3000, 7);
    Pxl::FirmwareRepositoryUniversal *repository = repositoryWith(5, QStringLiteral("1.1.0.0"), firmware);
    Emu::EmulatedDeviceLink link(0xD0C70001u);
    const Pxa::DeviceData data = components(176, Names, Firmware);
    link.emulated->setDeviceDataStore(InconsistentDevice::entries(data), {QByteArray(), QByteArray(), QByteArray()});
    // Each component serves its own preset list when it is read, which is how the inconsistency
    // reaches the device object over the link.
    for (int c = 0; c < Presets.size(); ++c)
        link.emulated->setComponentReadData(0x03, c, listBlock(Presets.at(c)));
    link.emulated->updateBehaviour().offlineMs = 100;
    QVERIFY(link.start());
    auto *syncer = new Pxa::PresetListSyncerUserBase(link.device);
    QSignalSpy dataRead(link.device, &Pxa::Device::deviceDataChanged);
    // Only the first component's data is handed over, together with the count of 3. The others
    // have to be read over the link, so the test waits until all three are known before it asks
    // for presets.
    link.device->init(data.componentData(0), nullptr, nullptr, 3, {}, syncer);
    QTRY_VERIFY_WITH_TIMEOUT(link.device->deviceData().count() == 3, doctorWait);
    // Created before the request, so that the answer can't slip past it.
    QSignalSpy listRead(syncer, &Pxa::PresetListSyncer::retrievedPresetList);
    syncer->retrievePresetList();
    QVERIFY(listRead.wait(doctorWait));
    QCOMPARE(DeviceDoctorDialog::findInconsistencies(link.device),
             DeviceInconsistency::PresetLibrary | DeviceInconsistency::DeviceName | DeviceInconsistency::Firmware);

    DeviceDoctorDialog dialog(link.device, repository);
    // Starts with a failure value, so Success at the end proves that the runner was called and the
    // upload went through.
    Pxa::FirmwareUploader::Status status = Pxa::FirmwareUploader::InitFailed;
    // Stands in for the modal update dialog. The status is read inside the callback, while the
    // uploader is known to exist.
    dialog.setFirmwareUpdateRunner([&](Pxa::FirmwareUploader *uploader, Pxa::Device *device, QWidget *parent) {
        runUpdateDialog(uploader, device, parent, QStringLiteral("devicedoctor_firmware_update"));
        status = uploader->status();
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The name of the third component for the whole device.
    QTableView *names = child<QTableView>(&dialog, "deviceNameTable");
    // Equal names are merged, so row 1 is "Stage L", the name of the third component. The click
    // goes to the viewport because item views take their mouse events there and visualRect() uses
    // its coordinates.
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualRect(names->model()->index(1, 0)).center());
    clickRadio(child<QRadioButton>(&dialog, "optPresetIncompleteAndIncompat"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("devicedoctor_before_repair"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(child<QPushButton>(&dialog, "okayButton"), Qt::LeftButton);
    // The update dialog runs its own event loops inside the click, so the repair may be over
    // before the click returns.
    QVERIFY(finished.count() == 1 || finished.wait(doctorWait));
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QCOMPARE(status, Pxa::FirmwareUploader::Success);
    QCOMPARE(prompter->boxes.size(), 0);
    QVERIFY(!QApplication::overrideCursor());

    // Every component runs the file's firmware.
    for (int c = 0; c < 3; ++c)
        QVERIFY2(link.emulated->firmwareComponent(c).installedFirmware == m_firmwareFile, qPrintable(QString::number(c)));
    // Drums (on all components) from every component, Keys from #1 and #3.
    QList<QPair<int, QByteArray>> erased;
    // Picks the erase commands out of the raw messages: type 0x05 in byte 0, the component in byte
    // 10 and four bytes of preset data from byte 12. The cast to quint8 keeps component 255 from
    // being read as -1 where char is signed.
    for (const QByteArray &m : link.emulated->commands()) {
        if (quint8(m.at(0)) == 0x05)
            erased.append({quint8(m.at(10)), m.mid(12, 4)});
    }
    // Component 255 addresses all components, so Drums takes one command. Keys is erased from
    // components 0 and 2 separately, as the second component never had it. The third byte of the
    // data is the preset's index: 1 for Drums, 2 for Keys.
    QCOMPARE(erased, (QList<QPair<int, QByteArray>>{{255, QByteArray::fromHex("01000100")},
                                                    {0, QByteArray::fromHex("01000200")},
                                                    {2, QByteArray::fromHex("01000200")}}));
    // The name chosen is every component's name now.
    for (int c = 0; c < 3; ++c) {
        // Decodes the entry the emulated device has stored, which shows that the name was written
        // to it and not just changed locally.
        Pxa::DeviceData stored;
        stored.append(link.emulated->storedEntry(c));
        QCOMPARE(stored.name(), QStringLiteral("Stage L"));
    }
}

// Each row breaks one step and says how far the repairs may get. An empty text means that the box
// must repeat the uploader's own message, which is known only after the upload has failed.
void TestDeviceDoctor::failedStepIsReportedAndEndsTheRepairs_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("firmwareSent");
    QTest::addColumn<bool>("presetsSent");

    QTest::newRow("firmware refused") << "firmware" << "Failed Repairing Firmware" << QString() << true << false;
    QTest::newRow("incompatible firmware") << "kind" << "No Compatible Firmware Found"
                                           << "The software could not finde a compatible firmware for the device."
                                           << false << false;
    QTest::newRow("removal refused")
        << "erase" << "Failed Repairing Preset Library"
        << "Request to \"Stage\" was rejected by the device while repairing Preset Library." << false << true;
}

// Runs the repairs with one fault built in and expects one critical box, a rejected dialog and no
// trace of the steps after the failed one.
void TestDeviceDoctor::failedStepIsReportedAndEndsTheRepairs()
{
    QFETCH(QString, fault);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, firmwareSent);
    QFETCH(bool, presetsSent);

    RecordingPrompterGuard prompter;
    // For "kind" the file has a matching name and version but the tag of another product kind, so
    // a file is there and still none is compatible.
    Pxl::FirmwareRepositoryUniversal *repository =
        repositoryWith(fault == QLatin1String("kind") ? 0 : 5, QStringLiteral("1.1.0.0"));
    Emu::EmulatedDeviceLink link(0xD0C70002u);
    // For "erase" the firmware is left consistent. With no firmware step, the refused removal is
    // the first thing the repair does.
    const Pxa::DeviceData data = components(176, Names, fault == QLatin1String("erase") ? QStringList{} : Firmware);
    link.emulated->setDeviceDataStore(InconsistentDevice::entries(data), {QByteArray(), QByteArray(), QByteArray()});
    for (int c = 0; c < Presets.size(); ++c)
        link.emulated->setComponentReadData(0x03, c, listBlock(Presets.at(c)));
    // The fault has to be in place before the link starts and the repair sends its first command.
    if (fault == QLatin1String("firmware"))
        link.emulated->updateBehaviour().refuseFirmware = true;
    if (fault == QLatin1String("erase"))
        link.emulated->setRefusedTypes({0x05}, 1);
    QVERIFY(link.start());
    auto *syncer = new Pxa::PresetListSyncerUserBase(link.device);
    link.device->init(data.componentData(0), nullptr, nullptr, 3, {}, syncer);
    QTRY_VERIFY_WITH_TIMEOUT(link.device->deviceData().count() == 3, doctorWait);
    QSignalSpy listRead(syncer, &Pxa::PresetListSyncer::retrievedPresetList);
    syncer->retrievePresetList();
    QVERIFY(listRead.wait(doctorWait));

    DeviceDoctorDialog dialog(link.device, repository);
    QString uploaderMessage;
    bool ran = false;
    // Notes the call and keeps the uploader's message. In the "kind" row this must not run at all,
    // since the repair ends before an upload.
    dialog.setFirmwareUpdateRunner([&](Pxa::FirmwareUploader *uploader, Pxa::Device *device, QWidget *parent) {
        ran = true;
        runUpdateDialog(uploader, device, parent, QStringLiteral("devicedoctor_firmware_update_failed"));
        uploaderMessage = uploader->message();
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(child<QPushButton>(&dialog, "okayButton"), Qt::LeftButton);
    QVERIFY(finished.count() == 1 || finished.wait(doctorWait));
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!QApplication::overrideCursor());

    QCOMPARE(ran, firmwareSent);
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, title);
    // The row without a text compares with the message taken from the uploader.
    QCOMPARE(box.text, text.isEmpty() ? uploaderMessage : text);
    // Needed for that same row: if the uploader gave no message, both sides above would be empty
    // and the comparison would pass without showing the user anything.
    QVERIFY(!box.text.isEmpty());
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    bool erased = false;
    // A refused erase counts as sent too, so this tells whether the preset step was reached, not
    // whether it succeeded.
    for (const QByteArray &m : link.emulated->commands())
        erased = erased || quint8(m.at(0)) == 0x05;
    QCOMPARE(erased, presetsSent);
    // No later step ran: every component keeps its own name.
    for (int c = 0; c < 3; ++c) {
        // The name step comes last, so the original names show that it was not reached in any of
        // the rows.
        Pxa::DeviceData stored;
        stored.append(link.emulated->storedEntry(c));
        QCOMPARE(stored.name(), Names.at(c));
    }
}

// The device menu's "Restore Device Consistency..." and the window's slot run
// the doctor modally with the window as parent; no device, no doctor.
void TestDeviceDoctor::managerWindowRunsTheDoctor()
{
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    // Bound to a free port chosen by the system and never read, so the window's network services
    // have a local partner that stays silent.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress(QHostAddress::LocalHost), 0));
    ZorManagerWindow window(loopbackManagerServices(&registry, silent.localPort()));
    std::vector<std::unique_ptr<Pxa::MockDevice>> devices;
    Pxa::MockDevice *device =
        addDemoDevice(&registry, window.deviceManager(), devices, 176, QStringLiteral("Stage"));
    QAction *restore = window.deviceOverviewModel()->actionOf(device, ManagerDeviceEntry::RestoreConsistency);
    QVERIFY(restore);
    // A consistent device is not offered the doctor.
    QVERIFY(!restore->isVisible());

    QStringList seen;
    // Runs inside the modal dialog's event loop, notes the class of the dialog and closes it with
    // Escape. Without a modal widget it does nothing, which covers the call without a device.
    auto closeDoctor = [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen << QString::fromLatin1(modal->metaObject()->className());
        QCOMPARE(modal->parentWidget(), &window);
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    // Must be armed before the trigger: the dialog is modal, so trigger() does not return until
    // this timer has closed it.
    QTimer::singleShot(0, this, closeDoctor);
    restore->trigger();
    QTimer::singleShot(0, this, closeDoctor);
    window.openDeviceDoctor(device);
    QTimer::singleShot(0, this, closeDoctor);
    // No dialog opens here, so no event loop runs and the timer is still pending when the call
    // returns. The processEvents() after it lets the timer fire while the locals it refers to are
    // alive, and seen stays at two entries.
    window.openDeviceDoctor(nullptr);
    QCoreApplication::processEvents();
    QCOMPARE(seen, (QStringList{"DeviceDoctorDialog", "DeviceDoctorDialog"}));
    // Called by hand because the application does not quit at this point; the registry, the socket
    // and the devices all still exist.
    window.deviceManager()->onAboutToQuit();
}

} // namespace DeviceDoctorTest

using DeviceDoctorTest::TestDeviceDoctor;

// The macro takes the plain class name, hence the using declaration outside the namespace. The moc
// file is included because the class with Q_OBJECT is defined in this source file and not in a
// header.
HALCYRA_WIDGET_TEST_MAIN(TestDeviceDoctor)
#include "tst_devicedoctor.moc"
