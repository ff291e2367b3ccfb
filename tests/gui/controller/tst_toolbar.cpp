/*
 * Drives a toolbar widget with simulated mouse and keyboard input against a demo amplifier and
 * checks what reaches the device, the live preset, the preset list, files and settings. Most tests
 * build a ToolbarRig, wait with comeInStep() until the sync manager reports InSync, then click
 * menu actions or type into the edits. Device effects arrive asynchronously and are polled for,
 * while dialogs go to a recording prompter that returns prepared answers. The registry and both
 * temporary folders are shared by the tests, so files stay behind from one test to the next,
 * whereas the settings are cleared before each test.
 */
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest/QtTest>

#include <memory>

#include "common/inputs/lineedit.h"
#include "common/style/applicationstyle.h"
#include "controller/toolbar/toolbar.h"
#include "controller/userpresetfiles/userpresetfiles.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/emulateddevice.h"
#include "support/emulatedmanagerrig.h"
#include "support/linktimingguard.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace ToolbarTest {

using TarnixCon::Toolbar;
using Pxl::AbstractSyncManager;

namespace {

// Inside the live preset this address holds the preset's own name, which is distinct from the
// device name and from the name of an exported file.
const Pxa::TIAddr nameAddress{"device", "name"};
const Pxa::TIAddr sampleRateAddress{"device", "samplerate"};
// The gain of the first input serves as the marker value: tests set it to a distinct number and
// then look for that number in the device, in a recalled preset or in a file.
const Pxa::TIAddr gainOfInput0{"device", "input", 0, "gain"};

// Keeps the list order, so position i in the result is entry i of the list. Tests rely on that
// when they compare against the earlier names plus newly appended ones.
QStringList presetNames(const Pxa::PresetInfoList &list)
{
    QStringList names;
    for (int i = 0; i < list.entries().size(); ++i)
        names << list.nameAt(i);
    return names;
}

// Opens the preset menu and clicks the action in it, as a user would.
void clickMenuAction(QPushButton *button, QAction *action)
{
    // A QVERIFY that fails in here returns from this helper and not from the calling test, which
    // runs on, although the test is then counted as failed.
    QMenu *menu = button->menu();
    QVERIFY(menu);
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    // The popup has to be on screen before its geometry is used for a click, otherwise the mouse
    // events could go to a menu that is not showing yet.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QRect geometry = menu->actionGeometry(action);
    QVERIFY(geometry.isValid());
    QTest::mouseMove(menu, geometry.center());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, geometry.center());
    // The action's handler runs within the click, so callers can look at recorded dialogs or at
    // naming mode as soon as this returns. Effects on the device still need waiting for.
    QTRY_VERIFY(!menu->isVisible());
}

// Replaces the whole text and commits it with Return. Without selectAll() the typed characters
// would be inserted into the text already there.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// A demo second-generation amplifier kept in step by its sync manager,
// and the toolbar over its live preset.
struct ToolbarRig
{
    // The members are declared in order of dependency: the manager works on the device and the
    // live preset, and the toolbar on the live preset and the manager. The device comes first and
    // so is destroyed last, after the destructor body has released the others.
    std::unique_ptr<Pxa::MockDevice> device;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<Pxl::SyncManagerAmp2> manager;
    std::unique_ptr<Toolbar> toolbar;

    // The registry is borrowed and has to outlive the rig. The optional controllerAction also
    // stays with the caller and is handed through to the toolbar's menu.
    explicit ToolbarRig(Pxl::DCRUniversal *registry, QAction *controllerAction = nullptr)
    {
        Pxl::MockDeviceBuilder builder(registry);
        builder.setDeviceTypeId(176);
        // Several tests expect this name word for word, in the device name edit, in messages and
        // in proposed file names such as "presetlist_Stage Left.csv".
        builder.setName(QStringLiteral("Stage Left"));
        builder.setFirmwareVersion(1, 2, 0, 0);
        device = builder.build();
        // A short delay keeps the tests quick and gives meaning to the checks that wait 50 ms to
        // show that nothing was sent.
        device->setResponseDelay(1);
        // 4001 is the preset type that the export test expects to read back, and the import test
        // uses a preset of type 4003 as the one to be refused.
        live.reset(registry->createPreset(4001));
        manager = std::make_unique<Pxl::SyncManagerAmp2>(live.get(), device.get(), registry->modelLimits());
        // Toolbar and manager are given raw pointers to objects this rig owns, which is why the
        // destructor takes things down in the reverse order.
        toolbar = std::make_unique<Toolbar>(live.get(), manager.get(), registry, controllerAction);
        toolbar->resize(700, toolbar->height());
        toolbar->show();
    }
    ~ToolbarRig()
    {
        // The toolbar goes first because it holds pointers to the manager and the live preset. The
        // manager is then told to stop pulsing before it is destroyed, and the live preset goes
        // after the manager that works on it.
        toolbar.reset();
        manager->stopPulsing();
        manager.reset();
        live.reset();
    }

    // Demands the categories and runs the event loop until the manager reports InSync, for at most
    // 10 seconds. Returns false on timeout, so callers wrap it in QVERIFY. Actions that depend on
    // the device being in step are not usable before this.
    bool comeInStep()
    {
        manager->addCategoryDemand({0, 1, 2, 3, 4, 5});
        return QTest::qWaitFor([this]() { return manager->combinedSyncState() == AbstractSyncManager::InSync; },
                               10000);
    }
    // The cast is unchecked, so it holds as long as the builder makes an Amp2MockDevice for the
    // device type set in the constructor.
    Pxl::Amp2MockDevice *amp() const { return static_cast<Pxl::Amp2MockDevice *>(device.get()); }
    Pxa::PresetListSyncerAmp2 *syncer() const { return manager->syncer(); }
    // Finds a child widget by its object name and type. The result is null if either does not
    // match, so renaming a widget in the toolbar shows up here as a null pointer.
    template<typename T>
    T *child(const char *name) const
    {
        return toolbar->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *menuButton() const { return child<QPushButton>("presetMenuButton"); }
    QComboBox *selector() const { return child<QComboBox>("presetSelector"); }
    PxaGui::LineEdit *nameEdit() const { return child<PxaGui::LineEdit>("presetNameEdit"); }

    // Saves the live preset as a new user preset through the menu and the name edit.
    bool saveNewUserPreset(const QString &name)
    {
        // The count is taken before the click, because success is recognised by the list having
        // grown by exactly one entry.
        const int before = syncer()->presetList().entries().size();
        clickMenuAction(menuButton(), toolbar->saveNewUserPresetAction());
        // If the menu click did not open the name edit, typing would go nowhere useful and the
        // wait below would run its full time, so the helper gives up at once.
        if (!toolbar->isNamingMode())
            return false;
        typeInto(nameEdit(), name);
        // Both conditions are needed: the list may show the new entry while the manager is still
        // busy, and the next step of a test expects the device in step. A name the device already
        // holds leaves the count unchanged, so this would end in a timeout and return false.
        return QTest::qWaitFor(
            [&]() {
                return syncer()->presetList().entries().size() == before + 1
                    && manager->combinedSyncState() == AbstractSyncManager::InSync;
            },
            10000);
    }
};

// Qt Test runs the private slots in the order of their declaration: initTestCase() once at the
// start, init() before each test function and each of its data rows. A slot with the suffix _data
// supplies the rows for the test of the same name.
class TestToolbar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void renameTheDevice();
    void renameTheEmulatedDevice();
    void userPresetsOnTheDevice();
    void switchingWithUnsavedChangesAsks();
    void namingCanBeCancelled();
    void actionsNeedTheDeviceInStep();
    void samplingRate();
    void handedOverPresetIsDestroyed();

    void exportImportRoundTrip();
    void exportBinaryForDebugging();
    void failedExportIsReported_data();
    void failedExportIsReported();
    void importRefusals();
    void importOfATakenNameGetsAFreeOne();
    void presetListReport();
    void reportFailures();

private:
    // Shared by the rigs of all tests and created in initTestCase(), since presets, converter and
    // model limits are taken from it. It outlives each rig because rigs are local to a test.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    QTemporaryDir m_settingsDir;
    // Files written by one test are still there in the next, so tests use names of their own. No
    // test may create a folder named "missing" here, as two failure tests depend on its absence.
    QTemporaryDir m_files;
    // Held as a member, so the guard lives from initTestCase() until the test object is destroyed
    // and covers all tests in between.
    std::unique_ptr<LinkTimingGuard> m_timing;
};

void TestToolbar::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(m_settingsDir.isValid() && m_files.isValid());
    // A default-constructed QSettings takes its format, folder, organization and application name
    // from these static values. They have to be set before the first such object is made, so that
    // the tests write into the temporary folder and leave the user's own settings alone.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("HalcyraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("toolbar"));
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    // The registry is built after the meta types are registered and the style is set up, and
    // before the first rig asks it for a preset.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    m_timing = std::make_unique<LinkTimingGuard>(Pxa::LinkTiming::shrunk(10));
}

void TestToolbar::init()
{
    // Exports and imports store their paths in the settings, and the next file dialog starts from
    // there. Clearing them keeps a path from one test or data row out of the proposals checked in
    // the next.
    QSettings().clear();
}

// Covers both directions: a typed name goes to the device, and a name set through the manager
// comes back into the edit. An unchanged name must cause no traffic.
void TestToolbar::renameTheDevice()
{
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    auto *edit = rig.child<PxaGui::LineEdit>("deviceNameEdit");
    QCOMPARE(edit->text(), QStringLiteral("Stage Left"));
    SAVE_SCREENSHOT(rig.toolbar.get(), QStringLiteral("controller_toolbar"));

    // The same name sends nothing.
    QSignalSpy dataChanges(rig.device.get(), &Pxa::Device::deviceDataChanged);
    typeInto(edit, QStringLiteral("Stage Left"));
    QTest::qWait(50); // nothing is expected; a sent name would answer within a few ms
    QCOMPARE(dataChanges.count(), 0);

    typeInto(edit, QStringLiteral("Foyer"));
    // The device answers later than the key press, so its name is polled for instead of being
    // compared at once.
    QTRY_COMPARE(rig.device->deviceData().name(), QStringLiteral("Foyer"));

    // A name given elsewhere reaches the edit; Escape brings the device's name back.
    rig.manager->submitDeviceName(QStringLiteral("Balcony"));
    QTRY_COMPARE(edit->text(), QStringLiteral("Balcony"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Half typed"));
    // Escape is handled within the key press, so the edit can be compared without waiting. The
    // device's name is checked too, to show that the half-typed text was not sent.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), QStringLiteral("Balcony"));
    QCOMPARE(rig.device->deviceData().name(), QStringLiteral("Balcony"));
}

void TestToolbar::renameTheEmulatedDevice()
{
    // The emulated device gets a store whose first entry is a copy of its device data, so a rename
    // has somewhere to be written. The explicit EntrySize keeps the whole entry, because a copy
    // without a length would end at the first zero byte.
    EmulatedManagerRig rig(m_registry.get(), 1, [](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        d->setDeviceDataStore({QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize)}, {QByteArray()});
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    QVERIFY(device);
    // The manager for this device belongs to the rig, so the toolbar below is built on the
    // manager's own live preset and not on one made by the test.
    auto *manager = qobject_cast<Pxl::SyncManagerAmp2 *>(rig.manager->syncManager(device));
    QVERIFY(manager);
    Toolbar toolbar(manager->livePreset(), manager, m_registry.get(), nullptr);
    toolbar.show();
    auto *edit = toolbar.findChild<PxaGui::LineEdit *>(QStringLiteral("deviceNameEdit"));
    QCOMPARE(edit->text(), QStringLiteral("Amp 2"));
    typeInto(edit, QStringLiteral("Foyer"));
    QTRY_COMPARE(rig.readEmulated<QByteArray>(2, [](Emu::EmulatedDevice *d) {
        // The name begins 33 bytes into the stored entry. Building a QByteArray from a plain
        // pointer reads up to the terminating zero, so the result is the name without the rest of
        // the entry.
        return QByteArray(d->storedEntry(0).constData() + 33);
    }), QByteArray("Foyer"));
    QTRY_COMPARE(device->displayName(), QStringLiteral("Foyer"));
    QCOMPARE(edit->text(), QStringLiteral("Foyer"));
}

// Walks two user presets through save, recall, overwrite, revert and delete. Each step starts from
// the state the previous one left, so the gains matter in order: Speech is stored with -3 and
// later -4.5, Music with -9.
void TestToolbar::userPresetsOnTheDevice()
{
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    const QStringList before = presetNames(rig.syncer()->presetList());

    // Save the running preset twice under new names.
    rig.live->setValue(gainOfInput0, -3.0);
    // Saving takes what the device is running, so the new gain has to arrive there first.
    // Otherwise the preset could be stored with the old value.
    QTRY_COMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -3.0);
    QVERIFY(rig.saveNewUserPreset(QStringLiteral("Speech")));
    rig.live->setValue(gainOfInput0, -9.0);
    QTRY_COMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -9.0);
    QVERIFY(rig.saveNewUserPreset(QStringLiteral("Music")));
    // New presets are expected at the end of the list in the order they were saved. That makes
    // Speech the entry directly above Music, which the arrow keys below depend on.
    QCOMPARE(presetNames(rig.syncer()->presetList()), before + QStringList({"Speech", "Music"}));
    QTRY_COMPARE(rig.selector()->currentText(), QStringLiteral("Music"));
    QCOMPARE(rig.selector()->count(), before.size() + 2);
    SAVE_SCREENSHOT(rig.toolbar.get(), QStringLiteral("controller_toolbar_userpresets"));

    // Recall the other one with the keyboard: the device runs it.
    rig.selector()->setFocus();
    QTest::keyClick(rig.selector(), Qt::Key_Up);
    // The recalled value is looked for on the device first and then in the live preset, since a
    // recall changes the device and the manager brings the live preset up to date afterwards.
    QTRY_COMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -3.0);
    QTRY_COMPARE(rig.live->value(gainOfInput0).toDouble(), -3.0);
    QTRY_COMPARE(rig.selector()->currentText(), QStringLiteral("Speech"));
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);

    // Edited: the selector marks it, and Overwrite stores the change in the user preset.
    QVERIFY(!rig.toolbar->overwriteUserPresetAction()->isEnabled());
    rig.live->setValue(gainOfInput0, -4.5);
    QTRY_VERIFY(rig.syncer()->activeDirty());
    QTRY_COMPARE(rig.selector()->currentText(), QStringLiteral("Speech*"));
    QTRY_VERIFY(rig.toolbar->overwriteUserPresetAction()->isEnabled());
    QVERIFY(rig.toolbar->revertPresetAction()->isEnabled());
    clickMenuAction(rig.menuButton(), rig.toolbar->overwriteUserPresetAction());
    QTRY_VERIFY(!rig.syncer()->activeDirty());
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);
    // Recalling Music and then Speech again shows the stored change.
    rig.selector()->setFocus();
    // The overwrite cleared the dirty state, so this switch raises no question about unsaved
    // changes. Waiting for InSync before the next key keeps the two recalls from overlapping.
    QTest::keyClick(rig.selector(), Qt::Key_Down);
    QTRY_COMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -9.0);
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);
    QTest::keyClick(rig.selector(), Qt::Key_Up);
    QTRY_COMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -4.5);
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);

    // Revert drops an unsaved change.
    rig.live->setValue(gainOfInput0, -20.0);
    // The device held -4.5 before this edit, and -4.5 is also what the revert has to restore.
    // Without waiting for -20 first, the later check could pass before the edit had even arrived.
    QTRY_COMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -20.0);
    QTRY_VERIFY(rig.toolbar->revertPresetAction()->isEnabled());
    clickMenuAction(rig.menuButton(), rig.toolbar->revertPresetAction());
    QTRY_COMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -4.5);
    QTRY_COMPARE(rig.live->value(gainOfInput0).toDouble(), -4.5);
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);

    // Delete removes the active user preset from the device.
    QTRY_VERIFY(rig.toolbar->deleteUserPresetAction()->isEnabled());
    clickMenuAction(rig.menuButton(), rig.toolbar->deleteUserPresetAction());
    // Speech was the active preset when delete was clicked, so Music alone remains of the two that
    // were added.
    QTRY_COMPARE(presetNames(rig.syncer()->presetList()), before + QStringList({"Music"}));
}

void TestToolbar::switchingWithUnsavedChangesAsks()
{
    RecordingPrompterGuard prompter;
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    QVERIFY(rig.saveNewUserPreset(QStringLiteral("One")));
    QVERIFY(rig.saveNewUserPreset(QStringLiteral("Two")));
    rig.live->setValue(gainOfInput0, -7.0);
    QTRY_VERIFY(rig.syncer()->activeDirty());
    QTRY_COMPARE(rig.selector()->currentText(), QStringLiteral("Two*"));
    // Remembered so that the test can tell an unchanged active preset after Cancel from a changed
    // one after Ok.
    const auto active = rig.syncer()->activeIdx();

    // Cancel: the device keeps its preset and the selector its place.
    prompter->answer = QMessageBox::Cancel;
    rig.selector()->setFocus();
    QTest::keyClick(rig.selector(), Qt::Key_Up);
    // The question is asked within the key press, so the recorded box is there at once and no
    // waiting is needed.
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, QStringLiteral("Discard Changes to Current Preseet?"));
    QCOMPARE(box.text,
             QStringLiteral("Switching Preset will irrevocably discard the unsaved changes made to the current preset."));
    QCOMPARE(box.acceptText, QStringLiteral("Switch Preset and Discard Changes"));
    // The arrow key asked for the entry above, so the old text shows that the selector was put
    // back after Cancel, including the mark for unsaved changes.
    QCOMPARE(rig.selector()->currentText(), QStringLiteral("Two*"));
    QTest::qWait(50); // a recall would answer within a few ms
    QCOMPARE(rig.syncer()->activeIdx(), active);
    QCOMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -7.0);

    // Discard: the other preset runs.
    prompter->answer = QMessageBox::Ok;
    QTest::keyClick(rig.selector(), Qt::Key_Up);
    // The list of boxes is not cleared between the two attempts, so the second question makes it
    // two.
    QCOMPARE(prompter->boxes.size(), 2);
    QTRY_COMPARE(rig.selector()->currentText(), QStringLiteral("One"));
    QTRY_VERIFY(rig.syncer()->activeIdx() != active);
}

void TestToolbar::namingCanBeCancelled()
{
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    const QStringList before = presetNames(rig.syncer()->presetList());
    auto *stack = rig.child<QStackedWidget>("presetStack");
    clickMenuAction(rig.menuButton(), rig.toolbar->saveNewUserPresetAction());
    QVERIFY(rig.toolbar->isNamingMode());
    QCOMPARE(stack->currentWidget(), rig.nameEdit());
    // The edit opens with a proposed name that is fully selected, so the first key typed replaces
    // it. That is why the plain keyClicks() below needs no selectAll().
    QVERIFY(rig.nameEdit()->text().startsWith(QStringLiteral("Preset ")));
    QCOMPARE(rig.nameEdit()->selectedText(), rig.nameEdit()->text());
    // While naming, every preset action waits.
    for (QAction *a : {rig.toolbar->saveNewUserPresetAction(), rig.toolbar->exportPresetAction(),
                       rig.toolbar->importPresetAction(), rig.toolbar->exportPresetListAction()})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    SAVE_SCREENSHOT(rig.toolbar.get(), QStringLiteral("controller_toolbar_naming"));

    QTest::keyClicks(rig.nameEdit(), QStringLiteral("Never"));
    QTest::keyClick(rig.nameEdit(), Qt::Key_Escape);
    // Leaving naming mode must bring back the selector and enable the actions again without a
    // round trip to the device, so these are checked directly.
    QVERIFY(!rig.toolbar->isNamingMode());
    QCOMPARE(stack->currentWidget(), rig.selector());
    QVERIFY(rig.toolbar->saveNewUserPresetAction()->isEnabled());
    QTest::qWait(50); // a save would answer within a few ms
    QCOMPARE(presetNames(rig.syncer()->presetList()), before);

    // A name the device already holds is not accepted.
    QVERIFY(rig.saveNewUserPreset(QStringLiteral("Taken")));
    clickMenuAction(rig.menuButton(), rig.toolbar->saveNewUserPresetAction());
    // Typed by hand instead of through saveNewUserPreset(), which waits for a new entry that is
    // not going to come. The name edit stays open after Return, so Escape is needed to leave it.
    typeInto(rig.nameEdit(), QStringLiteral("Taken"));
    QVERIFY(rig.toolbar->isNamingMode());
    QTest::keyClick(rig.nameEdit(), Qt::Key_Escape);
    QCOMPARE(presetNames(rig.syncer()->presetList()), before + QStringList({"Taken"}));
}

void TestToolbar::actionsNeedTheDeviceInStep()
{
    // Declared before the rig, so it outlives the toolbar whose menu shows it.
    QAction controller(QStringLiteral("Controller"));
    ToolbarRig rig(m_registry.get(), &controller);
    QVERIFY(rig.comeInStep());
    QVERIFY(rig.toolbar->saveNewUserPresetAction()->isEnabled());
    QVERIFY(rig.toolbar->exportPresetAction()->isEnabled());
    QVERIFY(rig.toolbar->importPresetAction()->isEnabled());
    QVERIFY(rig.toolbar->exportPresetListAction()->isEnabled());
    rig.device->setOnline(false);
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::OutOfSync);
    const QList<QAction *> actions = rig.menuButton()->menu()->actions();
    // The count includes separators and the controller action, which has to come last. A new entry
    // in the preset menu means changing this number.
    QCOMPARE(actions.size(), 10);
    QCOMPARE(actions.last(), &controller);
    for (QAction *a : actions)
        QVERIFY2(a->isSeparator() || !a->isEnabled() || a == &controller, qPrintable(a->text()));
    QVERIFY(controller.isEnabled());
}

// The sample rate can be chosen as long as the preset has no inputs. The test goes from a preset
// with inputs to one without and back, and watches the selector change between fixed and
// selectable.
void TestToolbar::samplingRate()
{
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    auto *rates = rig.child<QComboBox>("srSelector");
    QCOMPARE(rates->count(), 2);
    QCOMPARE(rates->itemText(0), QStringLiteral("48 kHz"));
    QCOMPARE(rates->itemData(1).toDouble(), 96000.0);

    // Channels present: the rate is fixed.
    const Pxa::TIAddr device{"device"};
    QVERIFY(rig.live->childCount(device, QStringLiteral("input")) > 0);
    QVERIFY(!rates->isEnabled());
    // The device running a preset without channels: the rate can be chosen.
    std::unique_ptr<Pxa::DPreset> empty(rig.live->clone());
    empty->setChildCount(device, QStringLiteral("input"), 0);
    // The device is changed behind the manager's back, as if it had been running this preset all
    // along. The live preset still has its inputs until the resync on the next line fetches the
    // device's state.
    rig.amp()->setLivePreset(*empty);
    rig.manager->resyncDemandedCategories(true);
    QTRY_VERIFY(rates->isEnabled());
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);
    QCOMPARE(rates->currentText(), QStringLiteral("48 kHz"));

    // Chosen by the user: the device runs at the new rate.
    rates->setFocus();
    QTest::keyClick(rates, Qt::Key_Down);
    // The selector shows the new rate immediately, whereas the device takes it over after an
    // upload and is polled for.
    QCOMPARE(rates->currentText(), QStringLiteral("96 kHz"));
    QTRY_COMPARE(rig.amp()->livePreset()->value(sampleRateAddress).toDouble(), 96000.0);
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);
    SAVE_SCREENSHOT(rig.toolbar.get(), QStringLiteral("controller_toolbar_96khz"));

    // Changed in the preset: the selector follows; a rate it does not offer selects nothing.
    rig.live->setValue(sampleRateAddress, 48000);
    QCOMPARE(rates->currentText(), QStringLiteral("48 kHz"));
    rig.live->setValue(sampleRateAddress, 88200);
    // The preset may or may not accept 88200. The empty selection is checked if the value was
    // really stored, since otherwise the selector has no unknown rate to show.
    if (rig.live->value(sampleRateAddress).toDouble() == 88200.0)
        QCOMPARE(rates->currentIndex(), -1);
    // A channel added: fixed again.
    rig.live->setChildCount(device, QStringLiteral("input"), 1);
    // Changes made directly in the live preset reach the selector without the device being
    // involved, hence no waiting here.
    QVERIFY(!rates->isEnabled());
}

// A preset handed to the sync manager to own is destroyed once uploaded, so
// that nothing of it (its tree, its connections) outlives the upload.
void TestToolbar::handedOverPresetIsDestroyed()
{
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    // QPointer becomes null when the object it points to is destroyed, which lets the test see the
    // deletion without touching freed memory.
    QPointer<Pxa::DPreset> copy(rig.live->clone());
    copy->setValue(nameAddress, QStringLiteral("Copy"));
    // Passing true hands over ownership, so the test must not delete the copy itself. The null
    // check follows directly, so the preset has to be gone when the call returns, while its entry
    // appears in the device's list later.
    QVERIFY(rig.manager->submitUserPreset(copy.data(), true));
    QVERIFY(copy.isNull());
    QTRY_VERIFY(presetNames(rig.syncer()->presetList()).contains(QStringLiteral("Copy")));
}

void TestToolbar::exportImportRoundTrip()
{
    RecordingPrompterGuard prompter;
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    QVERIFY(rig.saveNewUserPreset(QStringLiteral("Stage")));
    // The setting is a plain folder at first, so the proposed file is that folder plus the
    // preset's name, "Stage.hydp".
    QSettings().setValue(TarnixCon::userPresetPathKey(), m_files.path());

    // Selected and unchanged: the proposal is the preset's name and the name inside stays.
    const QString path = m_files.filePath(QStringLiteral("Elsewhere.hydp"));
    prompter->fileAnswer = path;
    clickMenuAction(rig.menuButton(), rig.toolbar->exportPresetAction());
    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.last().caption, QStringLiteral("Export User Preset..."));
    QCOMPARE(prompter->fileDialogs.last().directory, m_files.filePath(QStringLiteral("Stage.hydp")));
    QCOMPARE(prompter->fileDialogs.last().filter,
             QStringLiteral("User Presets (*.hydp);;Binary for Debugging (*.bin)"));
    // After a successful export the setting holds the full path of the file, and the next dialog
    // takes its folder from it.
    QCOMPARE(QSettings().value(TarnixCon::userPresetPathKey()).toString(), path);
    std::unique_ptr<Pxa::DPreset> read(Pxa::readPresetXmlFile(path, m_registry.get()));
    QVERIFY(read);
    QCOMPARE(read->presetTypeId(), 4001);
    QCOMPARE(read->value(nameAddress).toString(), rig.live->value(nameAddress).toString());
    // Comparing the XML of both presets covers their whole content, not just the few values read
    // individually.
    QCOMPARE(Pxa::presetToXmlBytes(read.get()), Pxa::presetToXmlBytes(rig.live.get()));

    // With unsaved changes: "Export from <typed device name>", the file's name inside.
    rig.live->setValue(gainOfInput0, -2.5);
    QTRY_VERIFY(rig.syncer()->activeDirty());
    const QString changed = m_files.filePath(QStringLiteral("Late Show.v2.hydp"));
    prompter->fileAnswer = changed;
    clickMenuAction(rig.menuButton(), rig.toolbar->exportPresetAction());
    QCOMPARE(prompter->fileDialogs.last().directory, m_files.filePath(QStringLiteral("Export from Stage Left.hydp")));
    read.reset(Pxa::readPresetXmlFile(changed, m_registry.get()));
    QVERIFY(read);
    // The name is the part of the file name before its first dot, so "Late Show.v2.hydp" gives
    // "Late Show" and not "Late Show.v2".
    QCOMPARE(read->value(nameAddress).toString(), QStringLiteral("Late Show"));
    QCOMPARE(read->value(gainOfInput0).toDouble(), -2.5);

    // Imported: the device holds it as a new user preset, equal to what was exported.
    const int count = rig.syncer()->presetList().entries().size();
    prompter->fileAnswer = changed;
    clickMenuAction(rig.menuButton(), rig.toolbar->importPresetAction());
    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(prompter->fileDialogs.last().caption, QStringLiteral("Import User Preset..."));
    QCOMPARE(prompter->fileDialogs.last().filter, QStringLiteral("User Presets (*.hydp)"));
    // The import dialog opens at the file exported last, because both directions use the same
    // setting.
    QCOMPARE(prompter->fileDialogs.last().directory, changed);
    QTRY_COMPARE(rig.syncer()->presetList().entries().size(), count + 1);
    QCOMPARE(rig.syncer()->presetList().nameAt(count), QStringLiteral("Late Show"));
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);
    // Recalled, the device runs the imported settings.
    rig.selector()->setFocus();
    rig.live->setValue(gainOfInput0, -2.5); // keep the same value so that no question comes
    prompter->answer = QMessageBox::Ok;
    rig.selector()->setCurrentIndex(count);
    // The gain is -2.5 before and after the recall and proves nothing by itself. The preset's name
    // on the device is what shows that the imported preset is running.
    QTRY_COMPARE(rig.amp()->livePreset()->value(nameAddress).toString(), QStringLiteral("Late Show"));
    QCOMPARE(rig.amp()->livePreset()->value(gainOfInput0).toDouble(), -2.5);
}

void TestToolbar::exportBinaryForDebugging()
{
    RecordingPrompterGuard prompter;
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    rig.live->setValue(gainOfInput0, -1.0); // unsaved: the file's name goes inside
    QTRY_VERIFY(rig.syncer()->activeDirty());
    QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);

    // The answer has no extension, so the chosen filter has to supply it and the file ends up as
    // "dump.bin".
    prompter->fileAnswer = m_files.filePath(QStringLiteral("dump"));
    prompter->filterAnswer = QStringLiteral("Binary for Debugging (*.bin)");
    clickMenuAction(rig.menuButton(), rig.toolbar->exportPresetAction());
    QVERIFY(prompter->boxes.isEmpty());
    QFile file(m_files.filePath(QStringLiteral("dump.bin")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    std::unique_ptr<Pxa::DPreset> expected(rig.live->clone());
    // The preset has unsaved changes, so the export puts the file's base name inside. The expected
    // bytes need the same name or they would differ.
    expected->setValue(nameAddress, QStringLiteral("dump"));
    QCOMPARE(file.readAll(), m_registry->binaryConverter()->binaryFromPreset(*expected));

    // Only the lower-case extension means binary.
    const QString upper = m_files.filePath(QStringLiteral("DUMP.BIN"));
    prompter->fileAnswer = upper;
    clickMenuAction(rig.menuButton(), rig.toolbar->exportPresetAction());
    // Reading the file as XML succeeds, so neither the ending .BIN nor the binary filter answer
    // still set in the prompter led to a binary export.
    std::unique_ptr<Pxa::DPreset> read(Pxa::readPresetXmlFile(upper, m_registry.get()));
    QVERIFY(read);
    QCOMPARE(read->value(nameAddress).toString(), QStringLiteral("DUMP"));
}

void TestToolbar::failedExportIsReported_data()
{
    QTest::addColumn<QString>("path");
    // The rows combine two obstacles, a folder that does not exist and a folder that occupies the
    // file's name, with both formats, since XML and binary exports must each report their failure.
    QTest::newRow("missing folder") << m_files.filePath(QStringLiteral("missing/x.hydp"));
    QTest::newRow("folder in the way") << m_files.filePath(QStringLiteral("taken.hydp"));
    QTest::newRow("binary, missing folder") << m_files.filePath(QStringLiteral("missing/x.bin"));
    QTest::newRow("binary, folder in the way") << m_files.filePath(QStringLiteral("taken.bin"));
}

void TestToolbar::failedExportIsReported()
{
    QFETCH(QString, path);
    // A folder where the file should go cannot be written over, whoever runs the test.
    QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("taken.hydp")));
    QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("taken.bin")));
    RecordingPrompterGuard prompter;
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    QSettings().setValue(TarnixCon::userPresetPathKey(), m_files.path());
    prompter->fileAnswer = path;
    // Declares the warning as expected. If it does not appear, Qt Test fails the test, so this
    // also checks that the failure is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Exporting the preset failed: ")));
    clickMenuAction(rig.menuButton(), rig.toolbar->exportPresetAction());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Exporting Preset"));
    QCOMPARE(prompter->boxes.first().text, QStringLiteral("The preset could not be exported to %1.").arg(path));
    QCOMPARE(prompter->boxes.first().parent.data(), rig.toolbar.get());
    // A failed export must not be remembered, so the next dialog would still start from the folder
    // that was set before.
    QCOMPARE(QSettings().value(TarnixCon::userPresetPathKey()).toString(), m_files.path());
}

void TestToolbar::importRefusals()
{
    RecordingPrompterGuard prompter;
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    // Compared again at the end, so one check covers all the refusals: none of them may have added
    // a preset to the device.
    const QStringList before = presetNames(rig.syncer()->presetList());
    auto importFile = [&](const QString &file) {
        // Clearing the recorded boxes first lets each case expect exactly one box of its own.
        prompter->boxes.clear();
        prompter->fileAnswer = file;
        clickMenuAction(rig.menuButton(), rig.toolbar->importPresetAction());
    };
    auto refusedWith = [&](const QString &text) {
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Importing Preset"));
        QCOMPARE(prompter->boxes.first().text, text);
    };

    // A damaged file.
    const QString damaged = m_files.filePath(QStringLiteral("damaged.hydp"));
    {
        QByteArray bytes = Pxa::presetToXmlBytes(rig.live.get());
        // Cutting the file in half leaves elements open, so it is no longer well-formed XML and
        // the reader has to give up.
        bytes.chop(bytes.size() / 2);
        QFile f(damaged);
        // The file object lives in this inner block, so the data is flushed and the file closed
        // before the import opens it.
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(bytes) == bytes.size());
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to readSubTree: ")));
    importFile(damaged);
    refusedWith(QStringLiteral("The preset file %1 could not be read.").arg(damaged));

    // A preset of another type.
    const QString channel = m_files.filePath(QStringLiteral("channel.hydp"));
    std::unique_ptr<Pxa::DPreset> other(m_registry->createPreset(4003));
    other->setValue(nameAddress, QStringLiteral("Channel"));
    Pxa::writePresetXml(other.get(), channel);
    importFile(channel);
    refusedWith(QStringLiteral("The preset \"%1\" is not of a supported type.")
                    .arg(Pxa::readPresetXmlFile(channel, m_registry.get())->value(nameAddress).toString()));

    // A channel whose speaker preset the device does not hold: the first one is named.
    const QString foreign = m_files.filePath(QStringLiteral("foreign.hydp"));
    std::unique_ptr<Pxa::DPreset> withSpeaker(rig.live->clone());
    withSpeaker->setValue(nameAddress, QStringLiteral("Touring"));
    const Pxa::TIAddr reference{"device", "input", 0, "speaker-preset-ref", 0, "preset-id"};
    // The reference is changed in a clone, so the live preset stays as it is. The check makes sure
    // the value was really taken, since a preset without this reference would be imported and not
    // refused.
    QVERIFY(withSpeaker->setValue(reference, QStringLiteral("NotOnDevice")));
    Pxa::writePresetXml(withSpeaker.get(), foreign);
    importFile(foreign);
    refusedWith(QStringLiteral("The preset \"Touring\" refers to a speaker preset that is not found on the device "
                               "\"Stage Left\"."));

    // A valid export whose first channel holds a gain and a delay far beyond their
    // ranges: refused as unreadable, naming the first such value.
    const QString wild = m_files.filePath(QStringLiteral("wild.hydp"));
    {
        std::unique_ptr<Pxa::DPreset> exported(rig.live->clone());
        exported->setValue(nameAddress, QStringLiteral("Wild"));
        QByteArray xml = Pxa::presetToXmlBytes(exported.get());
        // Replaces the text between the first matching tag pair at or after the given position.
        // The added 2 stands for the angle brackets: with "<gain>" found at 100, the text starts
        // at 100 + 4 + 2 = 106.
        const auto replaceText = [&xml](int from, const QByteArray &tag, const QByteArray &text) {
            const int start = xml.indexOf("<" + tag + ">", from) + tag.size() + 2;
            xml.replace(start, xml.indexOf("</" + tag + ">", start) - start, text);
        };
        // The first delay after the first input element is located, and then the last gain before
        // that delay. Both positions are taken from the unmodified text.
        const int delay = xml.indexOf("<delay192>", xml.indexOf("<input>"));
        const int gain = xml.lastIndexOf("<gain>", delay);
        // The delay comes later in the text, so it is replaced first and the position of the gain
        // stays valid. In the other order, a gain text of different length would shift the delay.
        replaceText(delay, "delay192", "-5");
        replaceText(gain, "gain", "1e9");
        QFile f(wild);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(xml) == xml.size());
    }
    // Both values are wrong, but the gain stands earlier in the file and is the one reported. 1e9
    // is above the upper limit of 20 and is printed as 1e+09. The message has to match exactly.
    QTest::ignoreMessage(QtWarningMsg, "Refusing a preset with a value its description does not allow: "
                                       "/device/input[0]/gain[0]: 1e+09 is outside -80 to 20");
    importFile(wild);
    refusedWith(QStringLiteral("The preset file %1 could not be read.\nA value does not fit the preset's description: "
                               "/device/input[0]/gain[0]: 1e+09 is outside -80 to 20")
                    .arg(wild));

    QTest::qWait(50); // an upload would answer within a few ms
    QCOMPARE(presetNames(rig.syncer()->presetList()), before);
    QVERIFY(!presetNames(rig.syncer()->presetList()).contains(QStringLiteral("Wild")));
    // Cancelling the dialog says nothing.
    importFile(QString());
    QVERIFY(prompter->boxes.isEmpty());
}

void TestToolbar::importOfATakenNameGetsAFreeOne()
{
    RecordingPrompterGuard prompter;
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUV"); // 22 characters, the most a name has
    // These two names have to be on the device before the loop, because three of the four rows
    // collide with one of them.
    QVERIFY(rig.saveNewUserPreset(QStringLiteral("Stage")));
    QVERIFY(rig.saveNewUserPreset(longName));

    // Each row: the name inside the file, the name it is saved under.
    const QList<QPair<QString, QString>> rows{{QStringLiteral("Stage"), QStringLiteral("Stage 2")},
                                              {QStringLiteral("Stage"), QStringLiteral("Stage 3")},
                                              {longName, QStringLiteral("ABCDEFGHIJKLMNOPQRST 2")},
                                              {QStringLiteral("Fresh"), QStringLiteral("Fresh")}};
    for (const auto &row : rows) {
        const QString path = m_files.filePath(QStringLiteral("named.hydp"));
        std::unique_ptr<Pxa::DPreset> file(rig.live->clone());
        file->setValue(nameAddress, row.first);
        Pxa::writePresetXml(file.get(), path);
        // Taken anew for each row, as each import adds an entry whose index is the count before
        // it.
        const int count = rig.syncer()->presetList().entries().size();
        prompter->boxes.clear();
        prompter->fileAnswer = path;
        clickMenuAction(rig.menuButton(), rig.toolbar->importPresetAction());
        QTRY_COMPARE_WITH_TIMEOUT(rig.syncer()->presetList().entries().size(), count + 1, 10000);
        QCOMPARE(rig.syncer()->presetList().nameAt(count), row.second);
        QTRY_COMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);
        // Equal names mean the name was free, so the preset is stored as it is and no message may
        // appear.
        if (row.first == row.second) {
            QVERIFY(prompter->boxes.isEmpty());
            continue;
        }
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.first().icon, QMessageBox::Information);
        QCOMPARE(prompter->boxes.first().title, QStringLiteral("Preset Renamed"));
        QCOMPARE(prompter->boxes.first().text,
                 QStringLiteral("The device \"Stage Left\" already holds a preset named \"%1\". The imported "
                                "preset is saved as \"%2\".")
                     .arg(row.first, row.second));
    }
    // Every name on the device is there once.
    const QStringList names = presetNames(rig.syncer()->presetList());
    // A set drops duplicates, so equal sizes show that no name occurs twice.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

void TestToolbar::presetListReport()
{
    RecordingPrompterGuard prompter;
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")})
        QVERIFY(rig.saveNewUserPreset(name));
    QSettings().setValue(TarnixCon::csvReportPathKey(), m_files.path());

    // The name is given without an extension, and the report is expected in "list.csv".
    prompter->fileAnswer = m_files.filePath(QStringLiteral("list"));
    clickMenuAction(rig.menuButton(), rig.toolbar->exportPresetListAction());
    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(prompter->fileDialogs.last().caption, QStringLiteral("Export Preset List as Textfile (CSV)..."));
    QCOMPARE(prompter->fileDialogs.last().filter, QStringLiteral("Plain Text (*.csv)"));
    QCOMPARE(prompter->fileDialogs.last().directory, m_files.filePath(QStringLiteral("presetlist_Stage Left.csv")));
    QFile file(m_files.filePath(QStringLiteral("list.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    const Pxa::PresetInfoList &list = rig.syncer()->presetList();
    QCOMPARE(lines.size(), list.entries().size() + 2); // header, entries, the empty rest after the last line end
    QCOMPARE(lines.first(), QByteArray("#\tBank\tIndex\tName"));
    QVERIFY(lines.last().isEmpty());
    const int first = list.entries().size() - 3;
    for (int i = 0; i < 3; ++i) {
        const Pxa::PresetInfoList::Index index = list.entries().at(first + i).index;
        // Each row has the number counted from 1, bank and index as hexadecimal with at least two
        // digits, and the name, separated by tabs.
        const QByteArray expected = QString::asprintf("%d\t0x%02x\t0x%02x\t", first + i + 1, index.bank, index.index)
                                        .toLatin1()
            + QByteArray("Alpha\0Beta\0Gamma", 16).split('\0').at(i);
        QCOMPARE(lines.at(1 + first + i), expected);
    }
    // This setting holds a folder after an export, unlike the one for user presets, which holds
    // the path of the file.
    QCOMPARE(QSettings().value(TarnixCon::csvReportPathKey()).toString(), m_files.path());

    // Without any component the report says the list is invalid; an empty component gives the header only.
    QString text;
    QTextStream out(&text);
    // A default-constructed list has no component at all, so the header is followed by an error
    // line where the entries would be. Writing into a string shows the exact text without a file.
    TarnixCon::writePresetListReport(out, Pxa::PresetInfoList());
    QCOMPARE(text, QStringLiteral("#\tBank\tIndex\tName\nERROR: Exported Preset List invalid!\n"));
}

void TestToolbar::reportFailures()
{
    RecordingPrompterGuard prompter;
    ToolbarRig rig(m_registry.get());
    QVERIFY(rig.comeInStep());
    QSettings().setValue(TarnixCon::csvReportPathKey(), m_files.path());
    const QString missing = m_files.filePath(QStringLiteral("missing/list.csv"));
    prompter->fileAnswer = missing;
    // The expected text includes the system's reason for the failure and must match exactly, so
    // the path has to fail because its folder is absent and not for some other reason.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Cannot open %1 for the preset list: No such file or directory")
                                        .arg(missing)));
    clickMenuAction(rig.menuButton(), rig.toolbar->exportPresetListAction());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Failed Exporting Preset List"));
    QCOMPARE(prompter->boxes.first().text, QStringLiteral("The file \"%1\" could not be opened for writing.").arg(missing));
    // The folder of the failed report is not taken over into the settings.
    QCOMPARE(QSettings().value(TarnixCon::csvReportPathKey()).toString(), m_files.path());
}

} // namespace ToolbarTest

using ToolbarTest::TestToolbar;

// The using declaration above lets the macro name the class without its namespace. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestToolbar)
#include "tst_toolbar.moc"
