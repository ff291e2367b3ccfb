// The read-only library dialogs driven as a user would, over emulated
// type-273 amplifiers on loopback: the upload to two devices with one
// rejection and its report, the examine dialog's comparison (agreeing, no
// mapping, changed preset, wrong size) and libraries with duplicates.

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>
#include <QtEndian>

#include <memory>
#include <vector>

#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicelibuploadmodel.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/views/readonlylibexaminedialog.h"
#include "scenario/views/readonlylibuploaddialog.h"
#include "support/emulatedmanagerrig.h"
#include "support/encoderlibrarydevice.h"
#include "support/founddevicestable.h"
#include "support/presetlibraryfixture.h"
#include "common/style/applicationstyle.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace {

// Each preset in these tests is made for this one spec; 273 is the type of the emulated
// amplifiers.
const Pxl::PresetDeviceSpec dialogsSpecM = PresetLibraryFixture::amplifierSpec(29, 273, 1);

// Finds a child by type and object name. Both must match, otherwise it returns null and prints the
// name, which tells which widget is missing when a test stops there.
template<typename T>
T *dialogsChild(QWidget *dialog, const char *name)
{
    T *child = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qWarning() << "no child" << name;
    return child;
}

// Clicks the row of the table, adding it to the selection with Ctrl.
void dialogsClickRow(QTableView *table, int row, bool add)
{
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // table. The row must be laid out and scrolled into view, as otherwise the rectangle is empty;
    // the dialog is therefore shown first.
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, add ? Qt::ControlModifier : Qt::NoModifier, rect.center());
}

} // namespace

// Each test builds its own scenario, emulated devices and table of found devices, and then drives
// real dialogs over them with clicks and keys. Only the registry is shared.
class TestReadOnlyLibDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void uploadThenExamine();
    void dialogsFitTheScreen_data();
    void dialogsFitTheScreen();
    void duplicatesAreNeverUploaded();
    void deviceGoneDuringTheUploadEndsIt();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestReadOnlyLibDialogs::initTestCase()
{
    // Done before any dialog exists, so that settings left on the machine can't influence the
    // tests.
    useEmptyTestSettings(QStringLiteral("TestReadOnlyLibDialogs"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

void TestReadOnlyLibDialogs::uploadThenExamine()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    // The library version is taken from this text: the upload dialog must report 12 and show it in
    // its summary.
    QVERIFY(scenario.manager->scenario()->setValue(QStringLiteral("description"),
                                                   QStringLiteral("Encoder library, Version: 12")));
    // Kept by name because B01 is changed further down, after the upload.
    QMap<QString, Pxl::PresetObject *> presets;
    for (const char *name : {"A01", "A02 Talk", "B01", "C01"})
        presets.insert(QString::fromLatin1(name), scenario.addPreset(QString::fromLatin1(name), dialogsSpecM));

    // The counters and records of each emulated device, by its number. The map is declared before
    // the rig, whose setup function writes into it by reference, so it also outlives the rig.
    QMap<int, std::shared_ptr<EncoderLibraryDeviceState>> states;
    // Amp 2 and Amp 3 fit the library (Amp 3 refuses its third preset);
    // Amp 4 is of another model and is not listed.
    EmulatedManagerRig rig(m_registry.get(), 3, [&](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        makeEncoderAmplifier(data, d, n == 4 ? 2 : 1);
        // The last argument is the preset write to refuse: the third on Amp 3, none where it is 0.
        states.insert(n, serveEncoderLibrary(d, n == 3 ? 3 : 0));
    });
    QVERIFY(rig.waitForDevices(3));
    // All three devices are offered, Amp 4 included, so that leaving out the other model is the
    // dialogs' own doing.
    FoundDevicesTable devices({rig.device(2), rig.device(3), rig.device(4)});

    {
        ReadOnlyLibUploadDialog dialog(scenario.presets(), &devices, scenario.manager->scenario());
        QCOMPARE(int(dialog.libraryVersion()), 12);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *table = dialogsChild<QTableView>(&dialog, "deviceTable");
        auto *upload = dialogsChild<QPushButton>(&dialog, "uploadButton");
        auto *summary = dialogsChild<QTextBrowser>(&dialog, "projectSummaryBrowser");
        QVERIFY(table && upload && summary);
        QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Three devices are in the table of found devices, but only the two of the fitting model
        // are listed.
        QCOMPARE(table->model()->rowCount(), 2);
        QVERIFY(summary->toPlainText().contains(QStringLiteral("Version: 12")));
        // Nothing is selected yet, so there is nothing to upload to.
        QVERIFY(!upload->isEnabled());
        settleForScreenshot(&dialog);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("readonlylibupload_intro"));

        // The plain click replaces the selection and the Ctrl click adds to it, which gives both
        // devices.
        dialogsClickRow(table, 0, false);
        dialogsClickRow(table, 1, true);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 2);
        QVERIFY(upload->isEnabled());
        // Both messages must be registered before the click that starts the uploads. Each has to
        // come once, or the test fails.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Upload failed for .*: reason= 1$"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Upload failed for .*: reason= 0$"));
        QTest::mouseClick(upload, Qt::LeftButton);
        auto *buttons = dialogsChild<QStackedWidget>(&dialog, "buttonStack");
        // The whole stack of buttons is locked while the upload runs and is released again with
        // the report.
        QVERIFY(!buttons->isEnabled());
        settleForScreenshot(&dialog);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("readonlylibupload_running"));

        auto *intro = dialogsChild<QStackedWidget>(&dialog, "introStack");
        // The uploads run over loopback in the event loop, which this wait keeps going; the report
        // page comes when both devices are done.
        QTRY_COMPARE_WITH_TIMEOUT(intro->currentWidget()->objectName(), QStringLiteral("reportPage"), 30000);
        QCOMPARE(buttons->currentWidget()->objectName(), QStringLiteral("closeButtonPage"));
        QVERIFY(buttons->isEnabled());
        QCOMPARE(dialogsChild<QLabel>(&dialog, "reportLabel")->text(),
                 QStringLiteral("<b>Upload failed on 1 of 2 devices</b>"));
        QVERIFY(dialogsChild<QLabel>(&dialog, "errorIcon")->isVisible());
        settleForScreenshot(&dialog);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("readonlylibupload_report"));
        // Amp 3 refused a preset, so its mapping was never written and can't point to presets it
        // does not hold. Amp 2 took all four and got its mapping in one write.
        QCOMPARE(rig.readEmulated<int>(3, [&](Emu::EmulatedDevice *) { return states.value(3)->mappingWrites; }), 0);
        QCOMPARE(rig.readEmulated<int>(2, [&](Emu::EmulatedDevice *) { return states.value(2)->mappingWrites; }), 1);
        QTest::mouseClick(dialogsChild<QPushButton>(&dialog, "closeButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    {
        ReadOnlyLibExamineDialog dialog(scenario.presets(), &devices);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *selector = dialogsChild<QComboBox>(&dialog, "deviceSelector");
        auto *status = dialogsChild<QTextBrowser>(&dialog, "libStatusView");
        QCOMPARE(selector->count(), 2);
        QVERIFY(selector->isEnabled());
        // The first fitting device is selected without any action by the user.
        QCOMPARE(dialog.selectedDevice(), rig.device(2));
        // The text comes only after the mapping has been read from the device, so it is waited
        // for. Amp 2 was just uploaded and has to agree.
        QTRY_COMPARE_WITH_TIMEOUT(status->toPlainText(), QStringLiteral("Encoder-preset-mapping agrees with ORV scenario"),
                                  10000);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("readonlylibexamine_agrees"));
        // The device whose upload failed holds no mapping.
        selector->setFocus();
        // With the focus on it, the closed selector moves to its next entry on the Down key, as
        // for a user.
        QTest::keyClick(selector, Qt::Key_Down);
        QCOMPARE(dialog.selectedDevice(), rig.device(3));
        QTRY_COMPARE_WITH_TIMEOUT(status->toPlainText(), QStringLiteral("No encoder-preset-mapping found on device"),
                                  10000);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("readonlylibexamine_nomapping"));
    }

    // A device that returns one record too few.
    rig.onEmulated(3, [&](Emu::EmulatedDevice *) { states.value(3)->mappingRecords = QByteArray(674 * 6, '\0'); });
    {
        ReadOnlyLibExamineDialog dialog(scenario.presets(), &devices);
        auto *selector = dialogsChild<QComboBox>(&dialog, "deviceSelector");
        auto *status = dialogsChild<QTextBrowser>(&dialog, "libStatusView");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Waits for the result of the first device before moving on, so that the text checked next
        // belongs to the second one.
        QTRY_VERIFY_WITH_TIMEOUT(status->toPlainText().contains(QLatin1String("agrees")), 10000);
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key_Down);
        // The 4044 bytes set above are 674 entries of six bytes each, one short of the 675
        // expected. The size alone is reported; no entries are compared.
        QTRY_COMPARE_WITH_TIMEOUT(status->toPlainText(),
                                  QStringLiteral("Device returns mapping of unexpected size: 674 (should be 675) entries"),
                                  10000);
    }

    // A preset changed in the scenario: every position that selects it differs.
    Pxl::PresetObject *b01 = presets.value(QStringLiteral("B01"));
    b01->preset()->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")), QStringLiteral("B01 changed"));
    // Comes after setValue() so that it writes the changed name. The device still holds the preset
    // as it was uploaded, which makes the two differ.
    b01->writeXml();
    {
        ReadOnlyLibExamineDialog dialog(scenario.presets(), &devices);
        auto *status = dialogsChild<QTextBrowser>(&dialog, "libStatusView");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // B01 is the preset behind the positions M/B01 to M/B15, so changing it must list all
        // fifteen. The numbers are padded to two digits, 1 becoming 01.
        QStringList positions;
        for (int number = 1; number <= 15; ++number)
            positions << QStringLiteral("M/B%1").arg(number, 2, 10, QLatin1Char('0'));
        QTRY_COMPARE_WITH_TIMEOUT(status->toPlainText(),
                                  QStringLiteral("The following entries differ on device:\n") + positions.join(", "),
                                  10000);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("readonlylibexamine_differs"));
    }
}

void TestReadOnlyLibDialogs::duplicatesAreNeverUploaded()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    QVERIFY(scenario.addPreset(QStringLiteral("A01"), dialogsSpecM));
    // Both names start with A01, and that part decides the position. The text after it does not
    // make them distinct, so the two presets claim the same place.
    QVERIFY(scenario.addPreset(QStringLiteral("A01 Speech"), dialogsSpecM));
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        makeEncoderAmplifier(data, d, 1);
        serveEncoderLibrary(d);
    });
    QVERIFY(rig.waitForDevices(1));
    // The only emulated device has the number 2, as in the other tests the numbers start there.
    FoundDevicesTable devices({rig.device(2)});

    ReadOnlyLibUploadDialog upload(scenario.presets(), &devices, scenario.manager->scenario());
    upload.show();
    QVERIFY(QTest::qWaitForWindowExposed(&upload));
    auto *table = dialogsChild<QTableView>(&upload, "deviceTable");
    QCOMPARE(table->model()->rowCount(), 1);
    dialogsClickRow(table, 0, false);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    // The device fits and is selected, which would enable the button for a valid library. Here the
    // duplicates alone keep it disabled.
    QVERIFY(!dialogsChild<QPushButton>(&upload, "uploadButton")->isEnabled());
    QVERIFY(dialogsChild<QTextBrowser>(&upload, "projectSummaryBrowser")
                ->toPlainText()
                .startsWith(QLatin1String("Preset Lib contains duplicate assignments")));
    settleForScreenshot(&upload);
    SAVE_SCREENSHOT(&upload, QStringLiteral("readonlylibupload_duplicates"));
    QTest::mouseClick(dialogsChild<QPushButton>(&upload, "cancelButton"), Qt::LeftButton);
    // Cancelling remains possible and ends the dialog as rejected, with no upload started.
    QCOMPARE(upload.result(), int(QDialog::Rejected));

    ReadOnlyLibExamineDialog examine(scenario.presets(), &devices);
    examine.show();
    QVERIFY(QTest::qWaitForWindowExposed(&examine));
    // With a library that is not valid there is nothing to compare a device with, so no device can
    // be chosen.
    QVERIFY(!dialogsChild<QComboBox>(&examine, "deviceSelector")->isEnabled());
    QVERIFY(dialogsChild<QTextBrowser>(&examine, "libStatusView")
                ->toPlainText()
                .startsWith(QLatin1String("Preset Lib not valid: contains duplicate assignments")));
    SAVE_SCREENSHOT(&examine, QStringLiteral("readonlylibexamine_duplicates"));
}

// The device object is destroyed while its upload runs (after its second
// preset write, with the third unanswered): the upload ends as failed and the
// dialog shows its report instead of waiting for ever.
void TestReadOnlyLibDialogs::deviceGoneDuringTheUploadEndsIt()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    for (const char *name : {"A01", "A02", "B01", "C01"})
        QVERIFY(scenario.addPreset(QString::fromLatin1(name), dialogsSpecM));
    // Captured by reference before the device exists and filled in after the rig has found it. It
    // turns null when the device is destroyed, which the test waits for.
    QPointer<Pxa::Device> doomed;
    // Only serves as the target of the queued call: the deletion runs in the thread this object
    // was created in, that of the test.
    QObject receiver;
    // An atomic counter held by a shared pointer, because the callback has its own copy of the
    // pointer and may count while the test's thread reads.
    auto writes = std::make_shared<QAtomicInt>(0);
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        makeEncoderAmplifier(data, d, 1);
        serveEncoderLibrary(d);
        // Preset writes: the third is never answered, and the device object
        // is destroyed in the program's thread as it arrives.
        d->setRefusalSource([writes, &doomed, &receiver](const QByteArray &command) {
            // Byte 0 is the command and bytes 2 and 3 are the flags, low byte first, so at least
            // four bytes are needed. Commands other than 0x06, and those with flag 0x04 set, are
            // let through by returning 0 and are not counted.
            const quint16 flags = qFromLittleEndian<quint16>(command.constData() + 2);
            if (quint8(command.at(0)) != 0x06 || (flags & 0x04))
                return 0;
            // The fetch returns the count before adding. The first write gives 0 + 1 = 1 and the
            // second 2, both below 3 and answered as usual; the third gives 3 and goes on to the
            // deletion.
            if (writes->fetchAndAddOrdered(1) + 1 < 3)
                return 0;
            // Queued, so the device is destroyed from the event loop of the test's thread and not
            // inside this callback. Should another write queue it again, the pointer is already
            // null and the delete does nothing.
            QMetaObject::invokeMethod(&receiver, [&doomed] { delete doomed.data(); }, Qt::QueuedConnection);
            // Leaves the write unanswered, so the upload is still waiting for a reply when the
            // device goes.
            return -1;
        });
    });
    QVERIFY(rig.waitForDevices(1));
    // Must be set before the upload starts, as the callback deletes whatever this points to.
    doomed = rig.device(2);
    FoundDevicesTable devices({rig.device(2)});

    ReadOnlyLibUploadDialog dialog(scenario.presets(), &devices, scenario.manager->scenario());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *table = dialogsChild<QTableView>(&dialog, "deviceTable");
    QCOMPARE(table->model()->rowCount(), 1);
    dialogsClickRow(table, 0, false);
    QTest::ignoreMessage(QtDebugMsg, "Library upload failed: the device went away");
    QTest::mouseClick(dialogsChild<QPushButton>(&dialog, "uploadButton"), Qt::LeftButton);
    auto *buttons = dialogsChild<QStackedWidget>(&dialog, "buttonStack");
    QVERIFY(!buttons->isEnabled());
    // The wait runs the event loop, in which the queued deletion takes place. The dialog's report
    // is waited for separately afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(doomed.isNull(), 20000);
    auto *intro = dialogsChild<QStackedWidget>(&dialog, "introStack");
    QTRY_COMPARE_WITH_TIMEOUT(intro->currentWidget()->objectName(), QStringLiteral("reportPage"), 10000);
    QVERIFY(buttons->isEnabled());
    QCOMPARE(buttons->currentWidget()->objectName(), QStringLiteral("closeButtonPage"));
    QCOMPARE(dialogsChild<QLabel>(&dialog, "reportLabel")->text(),
             QStringLiteral("<b>Upload failed on 1 of 1 devices</b>"));
    // Shows that the device went after its third preset write arrived and not for some other
    // reason.
    QVERIFY(writes->loadAcquire() >= 3);
    settleForScreenshot(&dialog);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("readonlylibupload_devicegone"));
}

void TestReadOnlyLibDialogs::dialogsFitTheScreen_data()
{
    // Makes the data rows for the two window names used in the test below.
    HalcyraTest::addWindowScreenRows({"upload", "examine"});
}

// Over the scenario tool's window with its style, both dialogs fit a laptop
// screen of 1366 x 768 at 125 % with their buttons on the screen (and a full
// HD screen at 100 %), for a library of four presets and two fitting devices.
void TestReadOnlyLibDialogs::dialogsFitTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    for (const char *name : {"A01", "A02 Talk", "B01", "C01"})
        QVERIFY(scenario.addPreset(QString::fromLatin1(name), dialogsSpecM));
    // Holds the states for as long as the rig serves from them; their contents are not checked
    // here.
    std::vector<std::shared_ptr<EncoderLibraryDeviceState>> states;
    EmulatedManagerRig rig(m_registry.get(), 2, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        makeEncoderAmplifier(data, d, 1);
        states.push_back(serveEncoderLibrary(d, 0));
    });
    QVERIFY(rig.waitForDevices(2));
    FoundDevicesTable devices({rig.device(2), rig.device(3)});
    // Never shown; it gives the dialogs a parent whose style sheet they inherit. It is declared
    // before the dialog, so the dialog is destroyed first. In the other order the parent would
    // delete a child that the unique pointer owns as well.
    QWidget scenarioWindow;
    scenarioWindow.setStyleSheet(loadApplicationStyle(&scenarioWindow));
    std::unique_ptr<QDialog> dialog;
    // Any name other than "upload" gives the examine dialog, so a window added to the data rows
    // needs its own branch here.
    if (window == "upload")
        dialog = std::make_unique<ReadOnlyLibUploadDialog>(scenario.presets(), &devices, scenario.manager->scenario(),
                                                           &scenarioWindow);
    else
        dialog = std::make_unique<ReadOnlyLibExamineDialog>(scenario.presets(), &devices, &scenarioWindow);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The window name also makes the name of the check, for example readonlylibupload.
    row.verifyOnScreen(dialog.get(), QStringLiteral("readonlylib%1").arg(window), HalcyraTest::Texts::LabelsAndTableTitles);
}

HALCYRA_WIDGET_TEST_MAIN(TestReadOnlyLibDialogs)
#include "tst_readonlylibdialogs.moc"
