// The sync strip of a scenario device and its direction dialog, driven as a
// user would over the real device mapper, mapped devices and sync managers of
// a demo second-generation amplifier: the states of the strip, detaching,
// recalling a device preset only after a confirmed pick, storing a new preset
// on the device only on Return, and the direction dialog's rows.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "common/indicators/ledindicator.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/mappedamplifier2.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/sync/syncmanageramp2.h"
#include "scenario/sync/orvsyncamp2dialog.h"
#include "scenario/sync/orvdevicepresetlibrarywidget.h"
#include "scenario/sync/orvsyncwidget.h"
#include "scenario/sync/copydragpresettableview.h"
#include "pxl/libraries/localpresetlibrarymodel.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include <QGroupBox>
#include <QTableView>
#include "support/disagreeingamplifier.h"
#include "support/labellinks.h"
#include "support/logcapture.h"
#include "support/viewdrops.h"
#include "support/popupmenus.h"
#include "support/presetlibfiles.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "support/recordingprompter.h"
#include "support/refusingamplifier.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

#include "../../pxl/mapping/mappingrig.h"

// Ties a demo amplifier to a stored scenario object and checks the strip, the direction dialog and
// the preset library that work on the pair. SyncStripRig builds both ends; tests then click, type
// or drag, or set the state on the mapped device, and compare what the widgets show with what the
// device and the scenario hold. Transfers finish later, so results are awaited with a limit, and
// questions go to a recording prompter that answers for the user. Modal dialogs and menus are
// handled by code queued before the click that opens them.
Q_DECLARE_METATYPE(Pxl::Orv::SyncState)

namespace {

using Index = Pxa::PresetInfoList::Index;

// A demo amplifier with two stored presets ("Stage", "Talk"; "Stage"
// runs) bound to a scenario amplifier, and the strip bound to that object.
struct SyncStripRig
{
    // The parameters choose the kind of amplifier: its name, one that can refuse requests, one
    // without stored presets, or one whose components disagree. The scenario object is called
    // "Amp" in any case, so another device name, such as "Hall", creates a difference in names to
    // synchronise.
    explicit SyncStripRig(const QString &deviceName = QStringLiteral("Amp"), bool refusing = false,
                          bool storedPresets = true, bool disagreeing = false)
    {
        amp = static_cast<Pxl::Amp2MockDevice *>(rig.makeAmp2(deviceName));
        if (disagreeing) {
            // The special amplifier takes over the device data and the running preset of the
            // ordinary one, but gets a unique id of its own. The old device is deleted when the
            // vector entry is overwritten, so everything needed from it is copied before that, and
            // amp already points to the replacement.
            auto replacement = std::make_unique<DisagreeingAmplifier>(amp->deviceData(), rig.registry.get(),
                                                                      Pxl::MockDeviceBuilder::takeUniqueId());
            replacement->setLivePreset(*amp->livePreset());
            replacement->setResponseDelay(1);
            amp = replacement.get();
            rig.devices.back() = std::move(replacement);
        }
        if (refusing) {
            auto replacement = std::make_unique<RefusingAmplifier>(amp->deviceData(), rig.registry.get(),
                                                                   Pxl::MockDeviceBuilder::takeUniqueId());
            replacement->setLivePreset(*amp->livePreset());
            replacement->setResponseDelay(1);
            // Kept a second time under its own type, because the test needs refuseType. It stays
            // null unless the rig was built with refusing set.
            refusingAmp = replacement.get();
            amp = replacement.get();
            rig.devices.back() = std::move(replacement);
        }
        for (const char *name : {"Stage", "Talk"}) {
            if (!storedPresets)
                break;
            std::unique_ptr<Pxa::DPreset> preset = rig.runningPreset();
            preset->setValue(Pxa::TIAddr{"device", "name"}, QString::fromLatin1(name));
            // The first letter decides the slot: "Stage" goes to index 0 and "Talk" to index 1.
            // The recall below uses index 0, which makes "Stage" the running preset.
            amp->storePreset(Index(quint8(name[0] == 'S' ? 0 : 1), true, 0), *preset);
        }
        if (storedPresets)
            amp->recallStoredPreset(Index(0, true, 0));
        // The device is made known before the scenario is opened, and the scenario row carries its
        // unique id. By then a replacement has taken its place, so the id is that of the amplifier
        // finally in use.
        rig.find(amp);
        if (!rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())))
            return;
        model = std::make_unique<Pxl::SystemConnectedDevicesModel>(rig.manager.get(), rig.scenario.get(),
                                                                   rig.configuration.get());
        object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
        mapped = model->mapper()->mappedDeviceFor(object);
        widget = std::make_unique<OrvSyncWidget>();
        // The strip gets the model with the mapper first and the object second, since it looks up
        // the device for an object through that model.
        widget->setup(model.get());
        widget->setObject(object);
        widget->resize(460, 140);
        widget->show();
        // Says only that the object and its mapped device exist. The connection may still be on
        // its way, so tests that need a finished one wait with settled() or for a state of their
        // own.
        ready = object && mapped;
    }
    // Removes the strip while the model and the rig it refers to are still whole. In
    // stripDestroyedWhileUploading the pointer is already empty by then, and resetting it again
    // does nothing.
    ~SyncStripRig() { widget.reset(); }

    // The device and local preset libraries of the rig's object, shown.
    void showLibrary(OrvDevicePresetLibraryWidget &library) const
    {
        // The libraries are set before the device, so that the device finds both tables in place.
        // Callers declare their library widget after the rig, and it is therefore destroyed before
        // the models it shows.
        library.setupLibraries(rig.scenario->devicesModel()->presetsModel(), model->mapper());
        library.setDevice(object);
        library.resize(360, 420);
        library.show();
    }

    template<typename T>
    T *child(const char *name) const
    {
        // Searches the strip by object name and type and gives null when nothing fits. It must not
        // be called once the strip has been reset.
        return widget->findChild<T *>(QLatin1String(name));
    }
    // The names of the presets the device holds.
    QStringList deviceNames() const
    {
        // Reads the list kept by the device interface and not the entries of the combo box, so a
        // test can tell what was really stored from what the strip displays.
        QStringList names;
        for (const Pxa::PresetInfoList::Entry &e : amp->presetListSyncer->presetList().entries())
            names.append(e.name);
        return names;
    }
    // Opens the new-preset field with the save button, types name over the
    // proposal and presses Return; false when the button never enabled.
    bool submitNewPreset(const QString &name) const
    {
        auto *save = child<QPushButton>("newPresetButton");
        if (!QTest::qWaitFor([save] { return save->isEnabled(); }, 5000))
            return false;
        QTest::mouseClick(save, Qt::LeftButton);
        auto *field = child<QLineEdit>("presetAddingLineEdit");
        // Selecting the whole proposal makes the typed name replace it, whatever the cursor
        // position was.
        field->selectAll();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        return true;
    }
    bool settled(int ms = 10000) const
    {
        return QTest::qWaitFor(
            [this] {
                // Both end states count as settled, since whether the two sides agree depends on
                // how the rig was built. The preset selector must be enabled as well, because the
                // list of presets may arrive after the state. The limit is ten seconds unless a
                // caller gives another.
                const Pxl::Orv::SyncState s = mapped->state();
                return (s == Pxl::Orv::InSync || s == Pxl::Orv::ReadyToSync)
                       && child<QComboBox>("presetSelector")->isEnabled();
            },
            ms);
    }

    // The strip is declared after the model, and the model after the rig, so they are taken apart
    // in the reverse order. The amplifier pointers do not own anything: the device belongs to the
    // device list of the rig.
    MappingRig rig;
    Pxl::Amp2MockDevice *amp = nullptr;
    RefusingAmplifier *refusingAmp = nullptr;
    std::unique_ptr<Pxl::SystemConnectedDevicesModel> model;
    Pxl::Amplifier2Object *object = nullptr;
    QPointer<Pxl::AbstractMappedDevice> mapped;
    std::unique_ptr<OrvSyncWidget> widget;
    bool ready = false;
};

// Counts recalls by the text of the log message. The wording here must follow that of the message;
// the test that uses it also expects a count of exactly 1 after a confirmed pick, which shows that
// the text still matches.
int recallsIn(const QStringList &lines)
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [](const QString &l) { return l.contains(QLatin1String("Recalling preset by idx")); }));
}

// Picks the row of the combo box's list as a user does: opens it and clicks.
void pickFromList(QComboBox *box, int row)
{
    // Opening the list and clicking a row goes the way of a real user choice. Setting the index
    // from code would not do, since the test is about telling the two apart. The row is found
    // through the view, so it must be visible before its rectangle is used.
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

} // namespace

// Qt Test runs the slots in the order of their declaration, which matters for the last pair: the
// style it brings in is shared by the whole program. The other tests build their own rig and so do
// not depend on each other.
class TestOrvSyncWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stateTable_data();
    void stateTable();
    void detachEndsUnmapped();
    void recallOnlyAfterConfirmedPick();
    void newPresetOnlyOnReturn();
    void directionDialogRows();
    void refusedNewPresetLeavesScenario();
    void directionRowsRefilled();
    void libraryModes_data();
    void libraryModes();
    void libraryDownloadThenUpload();
    void newPresetTimedOut();
    void stripDestroyedWhileUploading();
    void libraryDropsCopyBothWays();
    void differentLibrariesAnsweredNo();
    void libraryOfADeviceWithoutPresets();
    void componentsThatDisagree();
    void newPresetAborted();
    void dragsOntoAForeignMoveTarget();
    void libraryRowMenu_data();
    void libraryRowMenu();
    // Last: it gives the program's style (its icons are global) to what follows.
    void directionDialogFitsTheScreen_data();
    void directionDialogFitsTheScreen();
};

void TestOrvSyncWidget::initTestCase()
{
    // Comes before any widget is created, so that the tests start from empty settings and do not
    // read or change those of the user.
    useEmptyTestSettings(QStringLiteral("TestOrvSyncWidget"));
    Pxl::registerMetaTypes();
    // Registers the state type at run time, so that it can travel in queued signals and be stored
    // in variants.
    qRegisterMetaType<Pxl::Orv::SyncState>();
}

void TestOrvSyncWidget::stateTable_data()
{
    // A row describes either a label or a progress bar, never both: an empty text means that the
    // bar is expected with the given format. The sync column has three values, where 1 is enabled,
    // 0 is disabled and -1 is left as it was.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");     // empty: the progress bar with this format
    QTest::addColumn<QString>("progress");
    QTest::addColumn<bool>("pulses");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("sync");         // -1 unchanged
    QTest::addColumn<bool>("actions");
    QTest::addColumn<bool>("presets");
    QTest::newRow("Offline") << int(Pxl::Orv::Offline) << "Offline" << "" << false
                             << "Physical device associated with this object is unreachable" << 0 << false << false;
    // Unlike Offline, an inconsistent device can still be reached, so its presets remain visible
    // while synchronising and the menu actions are off.
    QTest::newRow("Inconsistent") << int(Pxl::Orv::Inconsistent) << "Inconsistent" << "" << true
                                  << "Object state is inconsistent\nwith the physical device found\nand cannot be "
                                     "synchronised"
                                  << 0 << false << true;
    QTest::newRow("FetchingState") << int(Pxl::Orv::FetchingState) << "" << "Communicating..." << false
                                   << "Communicating with device..." << 0 << false << true;
    QTest::newRow("ReadyToSync") << int(Pxl::Orv::ReadyToSync) << "Ready to Sync" << "" << true
                                 << "Connection to the physical device is established.\nClick \"Sync\" to "
                                    "synchronise."
                                 << 1 << true << true;
    QTest::newRow("Syncing") << int(Pxl::Orv::Syncing) << "" << "Syncing..." << false
                             << "Syncing state with physical device..." << 0 << false << true;
    QTest::newRow("InSync") << int(Pxl::Orv::InSync) << "In Sync" << "" << false
                            << "In sync with state of physical device" << 0 << true << true;
    QTest::newRow("SyncLost") << int(Pxl::Orv::SyncLost) << "Out of Sync" << "" << true
                              << "Synchronisation to physical device has been lost.\nClick \"Sync\" to re-establish."
                              << 1 << true << true;
    // The one row with -1, because leaving the mapped states swaps the page with the buttons and
    // does not touch the sync button.
    QTest::newRow("Unmapped") << int(Pxl::Orv::Unmapped) << "Not Identified" << "" << false
                              << "Object is not associated to a physical device" << -1 << false << false;
}

void TestOrvSyncWidget::stateTable()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QString, progress);
    QFETCH(bool, pulses);
    QFETCH(QString, tip);
    QFETCH(int, sync);
    QFETCH(bool, actions);
    QFETCH(bool, presets);
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    auto *syncButton = s.child<QPushButton>("syncButton");
    // Remembered before the state changes, as the Unmapped row compares with this value and not
    // with a constant one.
    const bool syncBefore = syncButton->isEnabled();
    // Sets the state by hand on a settled device, so that all eight states can be shown, including
    // those that are only passed through briefly.
    s.mapped->setState(Pxl::Orv::SyncState(state));

    auto *display = s.child<QStackedWidget>("stateDisplay");
    if (text.isEmpty()) {
        QCOMPARE(display->currentWidget()->objectName(), QStringLiteral("progressPage"));
        QCOMPARE(s.child<QProgressBar>("progressBar")->format(), progress);
        QCOMPARE(s.child<QProgressBar>("progressBar")->value(), 0);
        // Progress is reported as a fraction and displayed in percent: 0.5 must become 50. The bar
        // was at 0 before, so the value can only come from this signal.
        emit s.mapped->syncProgressed(0.5);
        QCOMPARE(s.child<QProgressBar>("progressBar")->value(), 50);
    } else {
        QCOMPARE(display->currentWidget()->objectName(), QStringLiteral("labelPage"));
        QCOMPARE(s.child<QLineEdit>("stateLabel")->text(), text);
    }
    auto *led = s.child<LedIndicator>("connectionLED");
    QCOMPARE(led->isAnimating(), pulses);
    QCOMPARE(led->toolTip(), tip);
    QCOMPARE(display->toolTip(), tip);
    // A negative entry compares with the remembered value. Otherwise the entry itself is turned
    // into the expected answer, so 1 asks for an enabled button and 0 for a disabled one.
    QCOMPARE(syncButton->isEnabled(), sync < 0 ? syncBefore : sync == 1);
    QCOMPARE(s.child<QPushButton>("menuButton")->menu()->actions().at(0)->isEnabled(), actions);
    QCOMPARE(s.child<QPushButton>("menuButton")->menu()->actions().at(1)->isEnabled(), actions);
    QCOMPARE(s.child<QStackedWidget>("presetSelectorStack")->isVisible(), presets);
    QCOMPARE(s.child<QPushButton>("newPresetButton")->isVisible(), presets);
    QCOMPARE(s.child<QStackedWidget>("buttonStack")->currentWidget()->objectName(),
             QString::fromLatin1(state == Pxl::Orv::Unmapped ? "unmappedPage" : "mappedPage"));
    SAVE_SCREENSHOT(s.widget.get(), QStringLiteral("orvsyncwidget_state_%1").arg(QTest::currentDataTag()));
}

void TestOrvSyncWidget::detachEndsUnmapped()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    QTest::mouseClick(s.child<QPushButton>("detachButton"), Qt::LeftButton);
    // Detaching takes effect through the mapper and may need a moment. Once the mapper reports
    // Unmapped, the object must have lost its unique id too, as that id is what ties it to the
    // device.
    QTRY_COMPARE(s.model->mapper()->syncStateFor(s.object), Pxl::Orv::Unmapped);
    QVERIFY(!s.object->uniqueId());
    QCOMPARE(s.child<QLineEdit>("stateLabel")->text(), QStringLiteral("Not Identified"));
    QCOMPARE(s.child<QStackedWidget>("buttonStack")->currentWidget()->objectName(), QStringLiteral("unmappedPage"));
    QVERIFY(!s.child<QStackedWidget>("presetSelectorStack")->isVisible());
    // The device is still found and matches: it can be identified again.
    QVERIFY(s.child<QPushButton>("identifyButton")->isEnabled());
    SAVE_SCREENSHOT(s.widget.get(), QStringLiteral("orvsyncwidget_detached"));
}

void TestOrvSyncWidget::recallOnlyAfterConfirmedPick()
{
    // A name with markup in it shows whether the question prints it as it is. Were it taken for
    // rich text, the tags would vanish and the comparison with the shown text below would fail.
    SyncStripRig s(QStringLiteral("<b>x</b>"));
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    auto *box = s.child<QComboBox>("presetSelector");
    QCOMPARE(box->count(), 2);
    const int active = box->currentIndex();
    RecordingPrompter *prompter = nullptr;
    {
        // Installing hands the prompter over, so a plain pointer is kept to read its boxes.
        // Installing null at the end of the test takes it away again, and the pointer must not be
        // used after that.
        auto owned = std::make_unique<RecordingPrompter>();
        prompter = owned.get();
        PxaGui::Prompter::install(std::move(owned));
    }
    LogCapture log;

    // Wheel over the unfocused box, wheel and arrow keys over the focused one.
    QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The same wheel step, one notch down, is sent twice: first without focus and then with it. A
    // combo box would normally change its selection here, which in this strip would be a recall by
    // accident.
    QApplication::sendEvent(box, &wheel);
    box->setFocus();
    QApplication::sendEvent(box, &wheel);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentIndex(), active);
    // The index alone would not tell enough, because the key down and the key up lead back to the
    // same row. The empty list of boxes shows that none of the steps asked a question either.
    QVERIFY(prompter->boxes.isEmpty());

    // A pick answered No recalls nothing and shows the active preset again.
    const int other = 1 - active;
    // Read from the item before the pick, since refilling the list replaces its entries. It is
    // later compared with the preset that the device reports as active.
    const Index picked = box->itemData(other).value<Index>();
    prompter->answer = QMessageBox::No;
    pickFromList(box, other);
    QTRY_COMPARE(prompter->boxes.size(), 1);
    // The click had moved the selection to the other row, and after No it must return to the
    // preset that is really running.
    QCOMPARE(box->currentIndex(), active);
    const RecordingPrompter::Box question = prompter->boxes.at(0);
    QVERIFY2(question.shownText().contains(QStringLiteral("on \"<b>x</b>\"")), qPrintable(question.shownText()));

    // A refill of the list recalls nothing.
    emit s.mapped->phDevPresetStateChanged();
    QCOMPARE(recallsIn(log.lines()), 0);

    // Yes recalls exactly the picked preset, once.
    prompter->answer = QMessageBox::Yes;
    pickFromList(box, other);
    QTRY_COMPARE(prompter->boxes.size(), 2);
    QTRY_COMPARE(recallsIn(log.lines()), 1);
    QTRY_VERIFY(s.amp->presetListSyncer->activeIdx() && *s.amp->presetListSyncer->activeIdx() == picked);
    // Counted again after the device has confirmed the new preset, to catch a second recall caused
    // by the refill that follows the first.
    QCOMPARE(recallsIn(log.lines()), 1);
    PxaGui::Prompter::install(nullptr);
    SAVE_SCREENSHOT(s.widget.get(), QStringLiteral("orvsyncwidget_recalled"));
}

void TestOrvSyncWidget::newPresetOnlyOnReturn()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    const Pxa::TIAddr nameAddress{"device", "name"};
    // Noted before anything is typed, so that the test can show that neither Escape nor a loss of
    // focus has renamed the preset of the scenario.
    const QVariant nameBefore = s.object->activePreset()->value(nameAddress);
    auto *save = s.child<QPushButton>("newPresetButton");
    QTRY_VERIFY(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    auto *name = s.child<QLineEdit>("presetAddingLineEdit");
    QVERIFY(name->isVisible());
    QVERIFY(name->text().startsWith(QStringLiteral("Preset ")));
    // The proposed name is fully selected when the field opens, so typing replaces it. That is why
    // "Evening" can be typed below without selecting first.
    QCOMPARE(name->selectedText(), name->text());

    // Escape closes the strip without storing anything.
    QTest::keyClick(name, Qt::Key_Escape);
    QVERIFY(!s.child<QStackedWidget>("presetUploadStack")->isVisible());

    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClicks(name, QStringLiteral("Evening"));
    SAVE_SCREENSHOT(s.widget.get(), QStringLiteral("orvsyncwidget_newpreset_name"));
    // Focus leaves the field: nothing is stored, the name stays to be finished.
    s.child<QComboBox>("presetSelector")->setFocus();
    // That something does not happen cannot be polled for, so a store started by mistake gets a
    // tenth of a second to reach the device before the names are checked.
    QTest::qWait(100);
    QVERIFY(!s.deviceNames().contains(QStringLiteral("Evening")));
    QVERIFY(name->isVisible());
    QCOMPARE(s.object->activePreset()->value(nameAddress), nameBefore);

    // Return stores it on the device; then the scenario's preset takes the name.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    // The strip hides its upload page once the store has finished. The list of the device and the
    // name in the scenario are checked after that, which is the order in which they may change.
    QTRY_VERIFY_WITH_TIMEOUT(!s.child<QStackedWidget>("presetUploadStack")->isVisible(), 10000);
    QTRY_VERIFY(s.deviceNames().contains(QStringLiteral("Evening")));
    QCOMPARE(s.object->activePreset()->value(nameAddress).toString(), QStringLiteral("Evening"));
}

void TestOrvSyncWidget::refusedNewPresetLeavesScenario()
{
    SyncStripRig s(QStringLiteral("Amp"), true);
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    auto owned = std::make_unique<RecordingPrompter>();
    RecordingPrompter *prompter = owned.get();
    PxaGui::Prompter::install(std::move(owned));
    const Pxa::TIAddr nameAddress{"device", "name"};
    const QVariant nameBefore = s.object->activePreset()->value(nameAddress);
    // The device refuses preset image writes as a busy device does.
    s.refusingAmp->refuseType(0x06, 3);
    QVERIFY(s.submitNewPreset(QStringLiteral("Refused")));
    // The refusal comes back from the device later, so the box is awaited. Just one box may appear
    // for a single failed upload.
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 10000);
    const RecordingPrompter::Box box = prompter->boxes.at(0);
    QCOMPARE(box.title, QStringLiteral("Failed Uploading Preset to \"Amp\""));
    QCOMPARE(box.shownText(), QStringLiteral("Failed Uploading Preset to \"Amp\":\nRequest was rejected by \"Amp\" "
                                             "(error code 3)"));
    QVERIFY(!s.child<QStackedWidget>("presetUploadStack")->isVisible());
    // The scenario takes the new name only after the device has stored the preset. With a refused
    // store it must still have the old one.
    QCOMPARE(s.object->activePreset()->value(nameAddress), nameBefore);
    PxaGui::Prompter::install(nullptr);
}

void TestOrvSyncWidget::directionDialogRows()
{
    // The device's name differs from the object's: ready to sync the name only.
    SyncStripRig s(QStringLiteral("Hall"));
    QVERIFY(s.ready);
    QTRY_COMPARE_WITH_TIMEOUT(s.mapped->state(), Pxl::Orv::ReadyToSync, 10000);
    auto owned = std::make_unique<RecordingPrompter>();
    RecordingPrompter *prompter = owned.get();
    PxaGui::Prompter::install(std::move(owned));

    // The flag carries the result out of the queued function. A failing check macro in there would
    // leave just that function and the dialog would stay open, so the conditions are gathered and
    // judged after the click.
    bool checked = false;
    // Queued before the sync button is clicked, because the click opens a modal dialog and returns
    // only when that is closed. The function runs in the event loop of the dialog. The variables
    // it captures by reference live on, since the click returns before they go out of scope.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<OrvSyncAmp2Dialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning() << "no direction dialog";
            return;
        }
        auto *stack = dialog->findChild<QStackedWidget *>(QStringLiteral("stack"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("customButton")), Qt::LeftButton);
        // Starts the chain of conditions. Each later step keeps the result of those before it, so
        // one mismatch leaves the flag false to the end.
        checked = stack->currentWidget()->objectName() == QLatin1String("customPage");
        const auto radio = [dialog](const char *n) { return dialog->findChild<QRadioButton *>(QLatin1String(n)); };
        const auto label = [dialog](const char *n) { return dialog->findChild<QLabel *>(QLatin1String(n)); };
        // Name differs: both sides enabled, the device side chosen, arrow shown.
        checked = checked && radio("nameFromOrvButton")->isEnabled() && radio("nameFromDeviceButton")->isChecked();
        checked = checked && radio("nameFromOrvButton")->text() == QLatin1String("Amp")
                  && radio("nameFromDeviceButton")->text() == QLatin1String("Hall");
        checked = checked && label("nameArrowLabel")->text() == QStringLiteral("\u2190");
        // The running preset differs too; the libraries agree: no choice, no arrow.
        checked = checked && radio("audioFromOrvButton")->isEnabled() && radio("audioFromDeviceButton")->isChecked();
        checked = checked && !radio("presetLibFromOrvButton")->isEnabled()
                  && !radio("presetLibFromDeviceButton")->isEnabled();
        checked = checked && label("presetLibArrowLabel")->text().isEmpty()
                  && label("presetLibArrowLabel")->pixmap(Qt::ReturnByValue).isNull();
        // Prints the state of the rows at the moment of the mismatch, as the flag alone does not
        // tell which condition failed.
        if (!checked)
            qWarning() << "rows:" << radio("nameFromOrvButton")->isEnabled() << radio("nameFromDeviceButton")->isChecked()
                       << radio("nameFromOrvButton")->text() << radio("nameFromDeviceButton")->text()
                       << label("nameArrowLabel")->pixmap(Qt::ReturnByValue).isNull()
                       << radio("audioFromOrvButton")->isEnabled() << radio("audioFromDeviceButton")->isEnabled()
                       << radio("presetLibFromDeviceButton")->isEnabled() << s.mapped->aspectBits();
        // The scenario's name wins; the device's running preset comes in.
        QTest::mouseClick(radio("nameFromOrvButton"), Qt::LeftButton);
        checked = checked && label("nameArrowLabel")->text() == QStringLiteral("\u2192");
        settleForScreenshot(dialog);
        dialog->grab().save(screenshotPath(QStringLiteral("orvsyncamp2dialog_custom")));
        // Pressed whatever the checks gave, because the click on the sync button cannot return
        // before the dialog is closed.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okayButton")), Qt::LeftButton);
    });
    QTest::mouseClick(s.child<QPushButton>("syncButton"), Qt::LeftButton);
    // Still false if the dialog never appeared, so a missing dialog fails here as well as a wrong
    // row.
    QVERIFY(checked);
    // Equal libraries: no question about replacing the library.
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    // With the scenario side chosen for the name, the device called "Hall" must end up as "Amp".
    // Only when the device has followed can the pair reach InSync.
    QTRY_COMPARE_WITH_TIMEOUT(s.amp->deviceData().name(), QStringLiteral("Amp"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(s.mapped->state(), Pxl::Orv::InSync, 10000);
    PxaGui::Prompter::install(nullptr);
}

void TestOrvSyncWidget::directionDialogFitsTheScreen_data()
{
    // The second row ends with "custom", and the test reads from that ending whether to turn to
    // the page of single choices first. A new name must keep to this rule.
    HalcyraTest::addWindowScreenRows({"amplifier 2 sync", "amplifier 2 sync, custom"});
}

// The second-generation amplifier's direction dialog, opened by the strip's
// sync button with the scenario tool's style, fits a laptop screen of
// 1366 x 768 at 125 % with its buttons on the screen (and a full HD screen at
// 100 %), on its first page and on the page of the single choices.
void TestOrvSyncWidget::directionDialogFitsTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    RecordingPrompterGuard prompter;
    // The names differ: every row of the choices has two sides.
    SyncStripRig s(QStringLiteral("Hall"));
    QVERIFY(s.ready);
    s.widget->setStyleSheet(loadApplicationStyle(s.widget.get()));
    QTRY_COMPARE_WITH_TIMEOUT(s.mapped->state(), Pxl::Orv::ReadyToSync, 10000);
    const bool custom = window.endsWith(QLatin1String("custom"));
    const QString name = custom ? QStringLiteral("orvsyncamp2dialog_custom_page") : QStringLiteral("orvsyncamp2dialog");
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<OrvSyncAmp2Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The checks sit in a function of their own, because a failing check macro returns from
        // the function around it. The dialog is then still closed by the statement after the call;
        // otherwise the click that opened it would never return.
        const auto check = [&] {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            if (custom)
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("customButton")), Qt::LeftButton);
            row.verifyOnScreen(dialog, name, HalcyraTest::Texts::LabelsAndTableTitles);
            // Reached when the checks in this function have let it run to its end. It also stays
            // false when no dialog was found.
            checked = true;
        };
        check();
        // Closed when the check failed too.
        dialog->reject();
    });
    QTest::mouseClick(s.child<QPushButton>("syncButton"), Qt::LeftButton);
    QVERIFY(checked);
}

void TestOrvSyncWidget::directionRowsRefilled()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    // Device and object share the name "Amp" here, but the pair still stops at ReadyToSync, as the
    // running preset differs from that of the scenario.
    QTRY_COMPARE_WITH_TIMEOUT(s.mapped->state(), Pxl::Orv::ReadyToSync, 10000);
    auto *amp2 = qobject_cast<Pxl::MappedAmplifier2 *>(s.mapped.data());
    QVERIFY(amp2);
    // Built directly and shown without being modal, unlike the dialog that the sync button opens.
    // The test can therefore change the object and the device while it is open, without any queued
    // function.
    OrvSyncAmp2Dialog dialog(amp2);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("customButton")), Qt::LeftButton);
    const auto radio = [&dialog](const char *n) { return dialog.findChild<QRadioButton *>(QLatin1String(n)); };
    const auto arrow = [&dialog](const char *n) { return dialog.findChild<QLabel *>(QLatin1String(n))->text(); };
    auto *perform = dialog.findChild<QPushButton *>(QStringLiteral("okayButton"));
    // The names agree at the first fill: no choice, no arrow.
    QVERIFY(!radio("nameFromOrvButton")->isEnabled());
    QVERIFY(arrow("nameArrowLabel").isEmpty());
    QVERIFY(perform->isEnabled());

    // The object is renamed and the device's audio state can no longer be
    // read; the next fill sets every row anew.
    s.object->setValue(QStringLiteral("name"), QStringLiteral("Renamed"));
    // Marks the preset category as still syncing, which the dialog shows as "(Not Readable)". The
    // overall state is set apart from it, so the pair can be ready while this one part is not.
    amp2->amp2Manager()->setCategorySyncState(Pxl::AbstractSyncManager::Preset, Pxl::AbstractSyncManager::Syncing);
    // Leaving ReadyToSync and returning to it makes the open dialog fill its rows again, with the
    // new name and the unreadable audio both in place.
    s.mapped->setState(Pxl::Orv::FetchingState);
    s.mapped->setState(Pxl::Orv::ReadyToSync);
    QVERIFY(radio("nameFromOrvButton")->isEnabled());
    QVERIFY(radio("nameFromDeviceButton")->isChecked());
    QCOMPARE(arrow("nameArrowLabel"), QStringLiteral("\u2190"));
    QCOMPARE(radio("audioFromDeviceButton")->text(), QStringLiteral("(Not Readable)"));
    QVERIFY(!radio("audioFromDeviceButton")->isEnabled());
    // The unreadable audio takes the scenario side: Perform Sync can be used
    // at once; "Sync from Device" cannot, and says why.
    QVERIFY(radio("audioFromOrvButton")->isChecked());
    QVERIFY(!radio("audioFromDeviceButton")->isChecked());
    QCOMPARE(arrow("audioArrowLabel"), QStringLiteral("\u2192"));
    QVERIFY(perform->isEnabled());
    auto *syncFrom = dialog.findChild<QPushButton *>(QStringLiteral("syncFromButton"));
    QVERIFY(!syncFrom->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("syncFromReasonLabel"))->text(),
             QStringLiteral("Not possible: the device's audio settings cannot be read."));
    QCOMPARE(syncFrom->toolTip(), QStringLiteral("Not possible: the device's audio settings cannot be read."));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("orvsyncamp2dialog_unreadable"));
    dialog.reject();

    // "Sync to Device" over settings nobody could read asks first; No sends
    // nothing and leaves the dialog open.
    auto owned = std::make_unique<RecordingPrompter>();
    RecordingPrompter *prompter = owned.get();
    PxaGui::Prompter::install(std::move(owned));
    prompter->answer = QMessageBox::No;
    // A new dialog, since the first one was left on its page of single choices. This one opens on
    // the simple page, where the "Sync to Device" button is.
    OrvSyncAmp2Dialog simple(amp2);
    simple.show();
    QTest::mouseClick(simple.findChild<QPushButton *>(QStringLiteral("syncToButton")), Qt::LeftButton);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Sync to Device"));
    QVERIFY(simple.isVisible());
    // The state must not have moved to Syncing: after No, nothing has been started and the dialog
    // can be used again.
    QCOMPARE(s.mapped->state(), Pxl::Orv::ReadyToSync);
    PxaGui::Prompter::install(nullptr);
}

void TestOrvSyncWidget::libraryModes_data()
{
    // The modes seen here are 0 for a usable device side, 1 for one that is shown but disabled,
    // and 3 for one that is hidden. Mode 2, for components that disagree, needs a special
    // amplifier and is checked in componentsThatDisagree.
    QTest::addColumn<int>("state"); // -1: no scenario device
    QTest::addColumn<int>("mode");
    QTest::newRow("in sync") << int(Pxl::Orv::InSync) << 0;
    QTest::newRow("ready") << int(Pxl::Orv::ReadyToSync) << 0;
    QTest::newRow("offline") << int(Pxl::Orv::Offline) << 1;
    QTest::newRow("fetching") << int(Pxl::Orv::FetchingState) << 1;
    QTest::newRow("sync lost") << int(Pxl::Orv::SyncLost) << 1;
    QTest::newRow("unmapped") << int(Pxl::Orv::Unmapped) << 3;
    QTest::newRow("no device") << -1 << 3;
}

void TestOrvSyncWidget::libraryModes()
{
    QFETCH(int, state);
    QFETCH(int, mode);
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    OrvDevicePresetLibraryWidget library;
    s.showLibrary(library);
    // Confirms the usable mode first, so that the later comparison shows a change for the rows
    // that expect another mode.
    QCOMPARE(library.mode(), 0);
    if (state < 0)
        library.setDevice(nullptr);
    else
        s.mapped->setState(Pxl::Orv::SyncState(state));
    QCOMPARE(library.mode(), mode);
    auto *group = library.findChild<QGroupBox *>(QStringLiteral("groupDevice"));
    auto *upload = library.findChild<QPushButton *>(QStringLiteral("buttonUpload"));
    auto *download = library.findChild<QPushButton *>(QStringLiteral("buttonDownload"));
    QCOMPARE(group->isVisible(), mode != 3);
    QCOMPARE(group->isEnabled(), mode != 1);
    QCOMPARE(upload->isVisible(), mode != 3);
    QCOMPARE(download->isVisible(), mode != 3);
    QVERIFY(!library.findChild<QLabel *>(QStringLiteral("devErrorLabel"))->isVisible());
    // Nothing is asked of the two buttons in mode 0, as there they also depend on a preset being
    // selected.
    if (mode != 0) {
        QVERIFY(!upload->isEnabled());
        QVERIFY(!download->isEnabled());
    }
    SAVE_SCREENSHOT(&library, QStringLiteral("orvdevicepresetlibrary_mode_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
}

void TestOrvSyncWidget::libraryDownloadThenUpload()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    OrvDevicePresetLibraryWidget library;
    s.showLibrary(library);
    auto *deviceTable = library.findChild<QTableView *>(QStringLiteral("tableDevice"));
    auto *localTable = library.findChild<QTableView *>(QStringLiteral("tableLocal"));
    QVERIFY(deviceTable->model());
    // The table is filled from the list that the device reports, which may arrive after the widget
    // is shown. Both stored presets have to be there before a row is looked up.
    QTRY_VERIFY(deviceTable->model()->rowCount() >= 2);
    const auto names = [](QAbstractItemModel *m) {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->index(r, 0).data().toString());
        return out;
    };
    const int talk = names(deviceTable->model()).indexOf(QStringLiteral("Talk"));
    QVERIFY2(talk >= 0, qPrintable(names(deviceTable->model()).join(',')));
    // The rows are counted and compared by difference, so the test does not depend on what the
    // local library holds at the start.
    const int localBefore = localTable->model()->rowCount();

    // Download: the device's "Talk" comes into the local library.
    QTest::mouseClick(deviceTable->viewport(), Qt::LeftButton, Qt::NoModifier,
                      deviceTable->visualRect(deviceTable->model()->index(talk, 0)).center());
    auto *download = library.findChild<QPushButton *>(QStringLiteral("buttonDownload"));
    // The button follows the selection in the table of the device, and must be enabled before it
    // is clicked, as a disabled button would ignore the click.
    QTRY_VERIFY(download->isEnabled());
    QTest::mouseClick(download, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(localTable->model()->rowCount(), localBefore + 1, 10000);
    QVERIFY2(names(localTable->model()).contains(QStringLiteral("Talk")),
             qPrintable(names(localTable->model()).join(',')));
    QCOMPARE(names(deviceTable->model()).count(QStringLiteral("Talk")), 1); // nothing left the device
    SAVE_SCREENSHOT(&library, QStringLiteral("orvdevicepresetlibrary_downloaded"));

    // Upload it back: the device keeps both, the copy under a free name.
    const int deviceBefore = s.amp->presetListSyncer->presetList().entries().size();
    const int localRow = names(localTable->model()).indexOf(QStringLiteral("Talk"));
    QTest::mouseClick(localTable->viewport(), Qt::LeftButton, Qt::NoModifier,
                      localTable->visualRect(localTable->model()->index(localRow, 0)).center());
    auto *upload = library.findChild<QPushButton *>(QStringLiteral("buttonUpload"));
    QTRY_VERIFY(upload->isEnabled());
    QTest::mouseClick(upload, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(s.amp->presetListSyncer->presetList().entries().size(), deviceBefore + 1, 10000);
    QCOMPARE(localTable->model()->rowCount(), localBefore + 1); // nothing left the library
}

// The device stops answering while the new preset is on its way: the box
// says so and the scenario keeps its preset's name.
void TestOrvSyncWidget::newPresetTimedOut()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    RecordingPrompterGuard prompter;
    const Pxa::TIAddr nameAddress{"device", "name"};
    const QVariant nameBefore = s.object->activePreset()->value(nameAddress);
    QVERIFY(s.submitNewPreset(QStringLiteral("Lost")));
    // Makes sure that the upload has begun before the device goes silent. Taken offline earlier,
    // the device could change the strip before there is a request to time out.
    QCOMPARE(s.child<QStackedWidget>("presetUploadStack")->currentWidget()->objectName(), QStringLiteral("pageUpload"));
    s.amp->setOnline(false);
    // The request has to run into its own time limit first, so the box may take several seconds to
    // appear.
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 10000);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Failed Uploading Preset to \"Amp\""));
    QCOMPARE(prompter->boxes.at(0).shownText(),
             QStringLiteral("Failed Uploading Preset to \"Amp\":\nRequest to \"Amp\" timed out"));
    QVERIFY(!s.child<QStackedWidget>("presetUploadStack")->isVisible());
    QCOMPARE(s.object->activePreset()->value(nameAddress), nameBefore);
}

// The strip goes (its editor closes) while the device stores the new preset:
// nothing breaks, and once stored, the scenario's preset takes the name the
// device now holds.
void TestOrvSyncWidget::stripDestroyedWhileUploading()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    RecordingPrompterGuard prompter;
    // Slows the answers down so that the store is still under way when the strip is destroyed.
    // With the short delay of the rig it might already have finished.
    s.amp->setResponseDelay(20);
    QVERIFY(s.submitNewPreset(QStringLiteral("Late")));
    QCOMPARE(s.child<QStackedWidget>("presetUploadStack")->currentWidget()->objectName(), QStringLiteral("pageUpload"));
    // Destroys the strip with the request still open. Whatever renames the preset of the scenario
    // afterwards cannot depend on the widget any more.
    s.widget.reset();
    // Asks the device interface directly, because the helpers that search the strip cannot be used
    // now that it is gone.
    const auto deviceHas = [&s](const QString &wanted) {
        const auto entries = s.amp->presetListSyncer->presetList().entries();
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&wanted](const Pxa::PresetInfoList::Entry &e) { return e.name == wanted; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(deviceHas(QStringLiteral("Late")), 10000);
    // The scenario is checked after the device, in the order of the events: the name is taken over
    // only once the preset is stored.
    QTRY_COMPARE(s.object->activePreset()->value(Pxa::TIAddr{"device", "name"}).toString(), QStringLiteral("Late"));
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

// Presets dropped from the device's table onto the local one and back: each
// side gains a copy, nothing leaves the side it came from.
void TestOrvSyncWidget::libraryDropsCopyBothWays()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    OrvDevicePresetLibraryWidget library;
    s.showLibrary(library);
    QVERIFY(QTest::qWaitForWindowExposed(&library));
    auto *deviceTable = library.findChild<QTableView *>(QStringLiteral("tableDevice"));
    auto *localTable = library.findChild<QTableView *>(QStringLiteral("tableLocal"));
    for (QTableView *table : {deviceTable, localTable}) {
        // The default action decides what a plain drag does. Copy is what keeps a preset on the
        // side it came from, and the table settings are checked before any drop relies on them.
        QCOMPARE(table->defaultDropAction(), Qt::CopyAction);
        QCOMPARE(table->dragDropMode(), QAbstractItemView::DragDrop);
        QVERIFY(table->dragEnabled());
    }
    QTRY_VERIFY(deviceTable->model() && deviceTable->model()->rowCount() >= 2);
    const auto names = [](QAbstractItemModel *m) {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->index(r, 0).data().toString());
        return out;
    };
    const QStringList deviceBefore = names(deviceTable->model());
    const int talk = deviceBefore.indexOf(QStringLiteral("Talk"));
    QVERIFY2(talk >= 0, qPrintable(deviceBefore.join(',')));
    const QStringList localBefore = names(localTable->model());

    // The device's "Talk" dropped onto the local table.
    std::unique_ptr<QMimeData> fromDevice(deviceTable->model()->mimeData({deviceTable->model()->index(talk, 0)}));
    QVERIFY(fromDevice);
    // The drop carries the data that the model of the other table produces and is delivered
    // straight to the view, so no real drag with the mouse is needed. The new row appears later,
    // when the preset has been fetched from the device.
    QVERIFY(HalcyraTest::dropOnView(localTable, fromDevice.get()));
    QTRY_COMPARE_WITH_TIMEOUT(localTable->model()->rowCount(), localBefore.size() + 1, 10000);
    QVERIFY2(names(localTable->model()).contains(QStringLiteral("Talk")), qPrintable(names(localTable->model()).join(',')));
    QCOMPARE(names(deviceTable->model()), deviceBefore);

    // The local copy dropped onto the device table: the device gains one.
    const int deviceEntries = s.amp->presetListSyncer->presetList().entries().size();
    const int localTalk = names(localTable->model()).indexOf(QStringLiteral("Talk"));
    std::unique_ptr<QMimeData> fromLocal(localTable->model()->mimeData({localTable->model()->index(localTalk, 0)}));
    QVERIFY(fromLocal);
    QVERIFY(HalcyraTest::dropOnView(deviceTable, fromLocal.get()));
    // The device is awaited first and its table second, since the table can only show an entry
    // after the device has listed it.
    QTRY_COMPARE_WITH_TIMEOUT(s.amp->presetListSyncer->presetList().entries().size(), deviceEntries + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(deviceTable->model()->rowCount(), deviceBefore.size() + 1, 10000);
    // Looks for each earlier name and not for an equal list: the returned copy has to take another
    // name, as "Talk" is in use, and may stand anywhere in the table.
    for (const QString &before : deviceBefore)
        QVERIFY2(names(deviceTable->model()).contains(before), qPrintable(names(deviceTable->model()).join(',')));
    QCOMPARE(localTable->model()->rowCount(), localBefore.size() + 1);
    settleForScreenshot(&library);
    SAVE_SCREENSHOT(&library, QStringLiteral("orvdevicepresetlibrary_dropped"));
}

// The amplifier holds another preset library than this program carries:
// syncing to the device asks once, naming the device and both versions; No
// sends nothing and keeps the dialog open, and "Sync from Device" is not
// offered.
void TestOrvSyncWidget::differentLibrariesAnsweredNo()
{
    // Built without SyncStripRig, because the libraries of the configuration have to be in place
    // before the scenario is opened and the mapper is created.
    MappingRig rig;
    // Holds the files of the installed library. Declared before the library, the folder is deleted
    // only after the library is gone.
    QTemporaryDir folder;
    HalcyraTest::PresetLibSpec libSpec;
    libSpec.id = QStringLiteral("kv.default");
    libSpec.modelIds = {1};
    std::unique_ptr<Pxl::SpeakerLibrary> installed =
        HalcyraTest::installedPresetLibraries(*rig.registry, folder.path(), {"p1", "p2"}, libSpec);
    QVERIFY(installed);
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibrary = installed.get();
    libraries.presetLibFacade = QSharedPointer<Pxl::DsdPresetLibFacade>::create(installed.get(), libSpec.id);
    rig.configuration->setLibraries(libraries);
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(rig.makeAmp2(QStringLiteral("<b>Amp</b>")));
    // Gives the device a recognisable selection. It is read again at the end, where the unchanged
    // value shows that no library was written.
    amp->setBrandSelection(3);
    rig.find(amp);
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("<b>Amp</b>"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(object);
    auto *mapped = qobject_cast<Pxl::MappedAmplifier2 *>(mapper.mappedDeviceFor(object));
    QVERIFY(mapped);
    QTRY_COMPARE_WITH_TIMEOUT(mapped->state(), Pxl::Orv::ReadyToSync, 10000);
    // Confirms the starting point of the test: the pair is ready to sync although the libraries do
    // not match.
    QVERIFY(!mapped->presetLibraryOk());
    const QString deviceVersion = mapped->deviceLibraryVersionText();
    const QString scenarioVersion = mapped->scenarioLibraryVersionText();
    // The two texts fill different places in the messages below. Were they equal, a message with
    // the versions swapped would pass unnoticed.
    QVERIFY(deviceVersion != scenarioVersion);

    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::No;
    OrvSyncAmp2Dialog dialog(mapped);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("syncFromButton"))->isEnabled());
    auto *reason = dialog.findChild<QLabel *>(QStringLiteral("syncFromReasonLabel"));
    QVERIFY(reason->isVisible());
    QCOMPARE(reason->text(), QStringLiteral("Not possible: the device's preset library (%1) differs from this "
                                            "scenario's (%2).")
                                 .arg(deviceVersion, scenarioVersion));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("orvsyncamp2dialog_library_differs_simple"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("customButton")), Qt::LeftButton);
    // The library row: only the scenario's library can go, and it will.
    const auto radio = [&dialog](const char *n) { return dialog.findChild<QRadioButton *>(QLatin1String(n)); };
    QVERIFY(radio("presetLibFromOrvButton")->isChecked());
    QVERIFY(!radio("presetLibFromDeviceButton")->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("presetLibArrowLabel"))->text(), QStringLiteral("\u2192"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("orvsyncamp2dialog_library_differs"));

    // The scenario library is already selected in its row, so pressing "Perform Sync" leads
    // straight to the question about replacing the one on the device.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okayButton")), Qt::LeftButton);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Replace Preset Library"));
    QCOMPARE(prompter->boxes.at(0).shownText(),
             QStringLiteral("The preset library of \"<b>Amp</b>\" (%1) is replaced by the library of this scenario "
                            "(%2).\nContinue?")
                 .arg(deviceVersion, scenarioVersion));
    QVERIFY(dialog.isVisible());
    // No request may exist after No, and the checks that follow show the same from the side of the
    // device: its selection, its state and its name are as before.
    QVERIFY(!mapped->libraryUpload());
    QCOMPARE(int(amp->brandSelection()), 3);
    QCOMPARE(mapped->state(), Pxl::Orv::ReadyToSync);
    QCOMPARE(amp->deviceData().name(), QStringLiteral("<b>Amp</b>"));
}

// A device that holds no user preset yet has nothing inconsistent: its
// library takes uploads like any other.
void TestOrvSyncWidget::libraryOfADeviceWithoutPresets()
{
    SyncStripRig s(QStringLiteral("Amp"), false, false);
    QVERIFY(s.ready);
    // The state is awaited directly, as settled() would also demand an enabled preset selector,
    // and this device has no presets to select.
    QTRY_VERIFY_WITH_TIMEOUT(s.mapped->state() == Pxl::Orv::InSync || s.mapped->state() == Pxl::Orv::ReadyToSync,
                             10000);
    OrvDevicePresetLibraryWidget library;
    s.showLibrary(library);
    // The mode depends on the list of presets having been read, and for an empty list no row in
    // the table would show that. The sync state of this one category tells when it is done.
    QTRY_COMPARE_WITH_TIMEOUT(s.model->mapper()->syncManagerFor(s.object)->categorySyncState(
                                  Pxl::AbstractSyncManager::PresetList),
                              Pxl::AbstractSyncManager::InSync, 10000);
    QCOMPARE(library.mode(), 0);
    QVERIFY(!library.findChild<QLabel *>(QStringLiteral("devErrorLabel"))->isVisible());
    QVERIFY(library.findChild<QTableView *>(QStringLiteral("tableDevice"))->isEnabled());
    SAVE_SCREENSHOT(&library, QStringLiteral("orvdevicepresetlibrary_no_presets"));
}

// The amplifier's two components list different user presets: the library
// shows the repair warning under its greyed-out device table, takes no
// transfer, and both its and the strip's "Repair" ask for the device doctor.
void TestOrvSyncWidget::componentsThatDisagree()
{
    SyncStripRig s(QStringLiteral("Amp"), false, true, true);
    QVERIFY(s.ready);
    QTRY_VERIFY_WITH_TIMEOUT(s.mapped->state() == Pxl::Orv::InSync || s.mapped->state() == Pxl::Orv::ReadyToSync,
                             10000);
    const Pxa::PresetListSyncer *syncer = s.amp->presetListSyncer;
    // The two components answer separately, so the test waits until both are in the list. The
    // first then holds both presets and the second only one, which is the disagreement that the
    // widgets must notice.
    QTRY_COMPARE_WITH_TIMEOUT(syncer->presetList().componentCount(), 2, 10000);
    QCOMPARE(syncer->presetList().componentEntries(0).size(), 2);
    QCOMPARE(syncer->presetList().componentEntries(1).size(), 1);

    OrvDevicePresetLibraryWidget library;
    s.showLibrary(library);
    QVERIFY(QTest::qWaitForWindowExposed(&library));
    QCOMPARE(library.mode(), 2);
    const auto libraryChild = [&library](const char *name) { return library.findChild<QWidget *>(QLatin1String(name)); };
    auto *warning = library.findChild<QLabel *>(QStringLiteral("devErrorLabel"));
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->text(),
             QStringLiteral("Preset list on device is inconsistent among components. <a href=\"#\">Repair</a>"));
    QVERIFY(libraryChild("groupDevice")->isVisible());
    // The group stays enabled so that the repair link inside it can be clicked. Only the table and
    // the button for a new preset are switched off.
    QVERIFY(libraryChild("groupDevice")->isEnabled());
    QVERIFY(!libraryChild("tableDevice")->isEnabled());
    QVERIFY(!libraryChild("newPresetDeviceButton")->isEnabled());
    QVERIFY(libraryChild("buttonUpload")->isVisible());
    QVERIFY(libraryChild("buttonDownload")->isVisible());
    // A preset picked on either side still starts no transfer.
    auto *deviceTable = library.findChild<QTableView *>(QStringLiteral("tableDevice"));
    QTRY_VERIFY(deviceTable->model() && deviceTable->model()->rowCount() > 0);
    deviceTable->selectRow(0);
    QVERIFY(!libraryChild("buttonDownload")->isEnabled());
    QVERIFY(!libraryChild("buttonUpload")->isEnabled());
    // Three scaled pixels between the new-preset button and the warning.
    const QRect button = libraryChild("newPresetDeviceButton")->geometry();
    // The bottom of a QRect is its last row of pixels, so one more has to be taken off. A button
    // with top 10 and height 20 has its bottom at 29, and a warning at 33 leaves 33 - 29 - 1 = 3
    // pixels. The result is compared with the scaled distance, as the interface may be enlarged.
    QCOMPARE(warning->geometry().top() - button.bottom() - 1, PxaGui::UiScaler::px(3));
    SAVE_SCREENSHOT(&library, QStringLiteral("orvdevicepresetlibrary_mode_components_disagree"));

    QSignalSpy libraryDoctor(&library, &OrvDevicePresetLibraryWidget::deviceDoctorRequested);
    QVERIFY(clickOnLink(warning));
    QCOMPARE(libraryDoctor.count(), 1);
    // The request names the device to be repaired. The cast gives both sides of the comparison the
    // same pointer type.
    QCOMPARE(libraryDoctor.at(0).at(0).value<Pxa::Device *>(), static_cast<Pxa::Device *>(s.amp));

    // The strip offers the repair in place of the preset selector.
    auto *stack = s.child<QStackedWidget>("presetSelectorStack");
    // The strip learns of the disagreement by its own route, so its page is awaited even though
    // the library already shows the warning.
    QTRY_COMPARE(stack->currentWidget()->objectName(), QStringLiteral("pagePresetInconsistentWarning"));
    QVERIFY(!s.child<QPushButton>("newPresetButton")->isEnabled());
    SAVE_SCREENSHOT(s.widget.get(), QStringLiteral("orvsyncwidget_components_disagree"));
    QSignalSpy stripDoctor(s.widget.get(), &OrvSyncWidget::deviceDoctorRequested);
    QVERIFY(clickOnLink(s.child<QLabel>("inconsistentListLabel")));
    QCOMPARE(stripDoctor.count(), 1);
    QCOMPARE(stripDoctor.at(0).at(0).value<Pxa::Device *>(), static_cast<Pxa::Device *>(s.amp));
}

// The request storing the new preset is aborted before the device took it:
// the strip closes without a box, the scenario keeps its preset's name, and
// a new preset can be saved again.
void TestOrvSyncWidget::newPresetAborted()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    RecordingPrompterGuard prompter;
    const Pxa::TIAddr nameAddress{"device", "name"};
    const QVariant nameBefore = s.object->activePreset()->value(nameAddress);
    const QStringList namesBefore = s.deviceNames();
    QVERIFY(!s.widget->presetUpload());
    // Keeps the request open long enough to be aborted. With a quick answer the preset could be
    // stored before cancel is called.
    s.amp->setResponseDelay(200);
    QVERIFY(s.submitNewPreset(QStringLiteral("Dropped")));
    auto *strip = s.child<QStackedWidget>("presetUploadStack");
    QCOMPARE(strip->currentWidget()->objectName(), QStringLiteral("pageUpload"));
    // Held through a QPointer, as the request belongs to the strip and the device and may be
    // deleted once it has ended.
    QPointer<Pxa::AbstractRequest> upload = s.widget->presetUpload();
    QVERIFY(upload);
    // Has to be connected before cancel, because the failure is reported during that call. The
    // count is checked right after it, without waiting.
    QSignalSpy failed(upload.data(), &Pxa::AbstractRequest::failed);
    upload->cancel();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<Pxa::AbstractRequest::FailureReason>(), Pxa::AbstractRequest::Aborted);
    // An abort closes the strip just as a failure does, but without a box: it is not an error of
    // the device that the user has to be told about.
    QVERIFY(!strip->isVisible());
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    QCOMPARE(s.object->activePreset()->value(nameAddress), nameBefore);

    // The device's list is read again: nothing was stored, and the strip
    // takes a new preset again.
    s.amp->setResponseDelay(1);
    QTRY_VERIFY_WITH_TIMEOUT(s.child<QPushButton>("newPresetButton")->isEnabled(), 10000);
    QCOMPARE(s.deviceNames(), namesBefore);
    // The strip must have let go of the aborted request, or it would still count as busy and
    // refuse the next preset.
    QVERIFY(!s.widget->presetUpload());
    QCOMPARE(s.object->activePreset()->value(nameAddress), nameBefore);
    QVERIFY(prompter->boxes.isEmpty());
}

// A preset of either table dragged onto a target elsewhere that takes what it
// is offered, as a move where it may: the target gets the presets, and both
// tables (and the device) still hold every preset they held.
void TestOrvSyncWidget::dragsOntoAForeignMoveTarget()
{
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    OrvDevicePresetLibraryWidget library;
    s.showLibrary(library);
    QVERIFY(QTest::qWaitForWindowExposed(&library));
    auto *deviceTable = library.findChild<QTableView *>(QStringLiteral("tableDevice"));
    auto *localTable = library.findChild<QTableView *>(QStringLiteral("tableLocal"));
    const auto names = [](QAbstractItemModel *m) {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->index(r, 0).data().toString());
        return out;
    };
    QTRY_VERIFY(deviceTable->model() && names(deviceTable->model()).contains(QStringLiteral("Talk")));
    // The local library gets its own "Talk" first.
    deviceTable->selectRow(names(deviceTable->model()).indexOf(QStringLiteral("Talk")));
    auto *download = library.findChild<QPushButton *>(QStringLiteral("buttonDownload"));
    QTRY_VERIFY(download->isEnabled());
    QTest::mouseClick(download, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(names(localTable->model()).contains(QStringLiteral("Talk")), 10000);

    // The drop target answers as another window would; the platform's own
    // drag ends at once offscreen.
    HalcyraTest::ForeignDropTarget target(Qt::MoveAction);
    QVector<Qt::DropAction> taken;
    // Replaces the function that runs a drag in both tables, as it is set for the class and not
    // for one view. The replacement delivers the data to the target and returns the action taken,
    // which the table then treats like the result of a real drag. The earlier function is returned
    // and kept.
    const CopyDragPresetTableView::DragRunner before = CopyDragPresetTableView::setDragRunner(
        [&](QDrag *drag, Qt::DropActions offered, Qt::DropAction) {
            taken.append(HalcyraTest::deliverDrag(drag->mimeData(), &target, offered));
            return taken.last();
        });
    // Puts the earlier function back when the test ends, also when a check fails and returns
    // early. It is declared after the target and the list that the replacement refers to, so it
    // acts before these are destroyed.
    struct RunnerBack
    {
        CopyDragPresetTableView::DragRunner runner;
        ~RunnerBack() { CopyDragPresetTableView::setDragRunner(runner); }
    } runnerBack{before};

    const QStringList deviceBefore = names(deviceTable->model());
    const QStringList localBefore = names(localTable->model());
    const auto deviceEntries = [&s] {
        QStringList list;
        for (const Pxa::PresetInfoList::Entry &e : s.amp->presetListSyncer->presetList().entries())
            list.append(e.name);
        return list;
    };
    // What the device itself holds is noted apart from the rows of its table, since a table could
    // look unchanged while a removal is already on its way to the device.
    const QStringList storedBefore = deviceEntries();
    int expectedDrops = 0;
    for (QTableView *table : {deviceTable, localTable}) {
        const QString tag = table->objectName();
        const int row = names(table->model()).indexOf(QStringLiteral("Talk"));
        QVERIFY2(row >= 0, qPrintable(tag));
        table->selectRow(row);
        HalcyraTest::dragRowOut(table, table->model()->index(row, 0));
        QCOMPARE(target.drops, ++expectedDrops);
        QCOMPARE(taken.size(), expectedDrops);
        // The device's table offers a move (its model reorders by moving);
        // the local one offers copies only.
        QVERIFY2(taken.last() == (table == deviceTable ? Qt::MoveAction : Qt::CopyAction), qPrintable(tag));
        // The target got what the table's model gives for the row.
        const std::unique_ptr<QMimeData> own(table->model()->mimeData({table->model()->index(row, 0)}));
        QCOMPARE(target.kind, QString::fromLatin1(own->metaObject()->className()));
        QCOMPARE(target.formats, own->formats());
        // Gives queued work a chance to run, so that a removal put off until after the drag would
        // show up in the comparisons below.
        QCoreApplication::processEvents();
        QCOMPARE(names(deviceTable->model()), deviceBefore);
        QCOMPARE(names(localTable->model()), localBefore);
    }
    // A list read now is answered after anything the drags sent the device.
    QSignalSpy read(s.amp->presetListSyncer, &Pxa::PresetListSyncer::retrievedPresetList);
    s.amp->presetListSyncer->retrievePresetList();
    // The spy was created before the request, so the answer cannot be missed. Only after it has
    // arrived do the last comparisons speak for the device as well.
    QVERIFY(read.wait(10000));
    QCOMPARE(deviceEntries(), storedBefore);
    QCOMPARE(names(deviceTable->model()), deviceBefore);
    QCOMPARE(names(localTable->model()), localBefore);
}

// Each row of the local library carries a button with the style's gear whose
// menu holds the row's actions; the button opens it on a click or while it is
// held down, and a right click on the row offers the same actions. An entry
// picked there acts on the row's preset.
void TestOrvSyncWidget::libraryRowMenu_data()
{
    // The three ways must lead to the same menu and the same result, so the rows differ in the
    // gesture alone.
    QTest::addColumn<QString>("way");
    QTest::newRow("click") << QStringLiteral("click");
    QTest::newRow("press and hold") << QStringLiteral("press and hold");
    QTest::newRow("right click") << QStringLiteral("right click");
}

void TestOrvSyncWidget::libraryRowMenu()
{
    QFETCH(QString, way);
    // The application's style with its icons, as the program has it.
    initApplicationStyle(QString());
    SyncStripRig s;
    QVERIFY(s.ready);
    QVERIFY(s.settled());
    Pxl::PresetsSystemModel *presets = s.rig.scenario->devicesModel()->presetsModel();
    // Puts a preset straight into the local library without a transfer. A positive id shows that
    // it was stored, and the same id is looked for later when the preset has been loaded.
    const int eveningId = presets->addDevicePreset(s.object, QStringLiteral("Evening"));
    QVERIFY(eveningId > 0);
    OrvDevicePresetLibraryWidget library;
    s.showLibrary(library);
    auto *localTable = library.findChild<QTableView *>(QStringLiteral("tableLocal"));
    QTRY_COMPARE(localTable->model()->rowCount(), 1);
    QCOMPARE(localTable->model()->index(0, 0).data().toString(), QStringLiteral("Evening"));
    // No local preset is in use yet, so the one found after the menu entry was picked must come
    // from that entry.
    QVERIFY(!s.object->localPreset());
    settleForScreenshot(&library);
    SAVE_SCREENSHOT(&library, QStringLiteral("orvdevicepresetlibrary_row_menu"));

    // The button sits in column 3 as a widget of the cell. Column 0 holds the name and column 2
    // the text that reads "active" for the loaded preset.
    const QModelIndex menuCell = localTable->model()->index(0, 3);
    auto *button = qobject_cast<QPushButton *>(localTable->indexWidget(menuCell));
    QVERIFY(button && button->isVisible());
    const QImage gear = GlobalStyleParams::instance()->icon(QStringLiteral("gear32"), true).pixmap(16).toImage();
    QVERIFY(!gear.isNull());
    QCOMPARE(button->icon().pixmap(16).toImage(), gear);
    // The whole cell must lie inside the visible part of the table, at the width that showLibrary
    // gives it. Otherwise the user would have to scroll to reach the menu.
    QVERIFY(localTable->viewport()->rect().contains(localTable->visualRect(menuCell)));

    const QString load = QStringLiteral("Load \"Evening\" to Scenario");
    bool picked = false;
    if (way == QLatin1String("click")) {
        picked = pickFromButtonMenu(button, load);
    } else if (way == QLatin1String("press and hold")) {
        // The button is pressed and not released, so the menu has to open while it is held down.
        // The release follows after the menu has closed, to leave the button in its normal state.
        picked = pickFromPopupMenu([button] { QTest::mousePress(button, Qt::LeftButton); }, load);
        QTest::mouseRelease(button, Qt::LeftButton);
    } else {
        const QPoint at = localTable->visualRect(localTable->model()->index(0, 0)).center();
        // QTest sends only the press and the release, and no request for a context menu. That
        // event is therefore sent by hand in the function below, at the same spot in the row.
        QTest::mouseClick(localTable->viewport(), Qt::RightButton, Qt::NoModifier, at);
        picked = pickFromPopupMenu(
            [localTable, at] {
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, localTable->viewport()->mapToGlobal(at));
                QApplication::sendEvent(localTable->viewport(), &event);
            },
            load);
    }
    QVERIFY(picked);
    QVERIFY(s.object->localPreset());
    // The id shows that the entry acted on the preset of this row and not merely on one with the
    // same name.
    QCOMPARE(s.object->localPreset()->id(), eveningId);
    QTRY_COMPARE(localTable->model()->index(0, 2).data().toString(), QStringLiteral("active"));

    // The menu follows the row: after a rename its Delete entry names the new name.
    s.object->localPreset()->setValue(QStringLiteral("name"), QStringLiteral("Night"));
    QTRY_COMPARE(localTable->model()->index(0, 0).data().toString(), QStringLiteral("Night"));
    // The button is asked for again and not reused, as the table may have replaced the widget of
    // the cell after the rename. The entry is searched by its full text, so a menu that still used
    // the name "Evening" would fail here.
    QVERIFY(pickFromButtonMenu(qobject_cast<QPushButton *>(localTable->indexWidget(localTable->model()->index(0, 3))),
                               QStringLiteral("Delete \"Night\"")));
    QTRY_COMPARE(localTable->model()->rowCount(), 0);
}

HALCYRA_WIDGET_TEST_MAIN(TestOrvSyncWidget)
#include "tst_orvsyncwidget.moc"
