// The sync direction dialog of a first-generation amplifier over the real
// mapper and sync manager of a demo amplifier: its controls by sync
// state and the rows it fills.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/mappedamplifier.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/demodevices/zormockdevice.h"
#include "pxl/sync/syncmanageramp.h"
#include "pxl/userpresets/pup.h"
#include "pxl/scenario/syncpresetcompare.h"
#include "scenario/sync/orvsyncdialog.h"
#include "scenario/sync/orvsyncspeakerdialog.h"
#include "common/style/applicationstyle.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

#include "../../pxl/mapping/mappingrig.h"
#include "../../pxl/mapping/mappedspeakerrig.h"

namespace {

// A demo first-generation amplifier running a user preset over its
// stored preset "Stage", bound to a scenario amplifier through the mapper.
struct Amp1DialogRig
{
    // Prepares the device completely before the scenario is opened, so that the scenario row can
    // carry the identity of the device. Any step that fails returns early and leaves ready false
    // with the later pointers null, which is why the tests check ready before they touch anything
    // else.
    Amp1DialogRig()
    {
        Pxl::MockDeviceBuilder builder(rig.registry.get());
        builder.setDeviceTypeId(141);
        builder.setVendorId(4);
        builder.setName(QStringLiteral("Zor"));
        rig.devices.push_back(builder.build());
        Pxa::MockDevice *zor = rig.devices.back().get();
        zor->setResponseDelay(1);
        auto *demoDevice = qobject_cast<Pxl::ZorMockDevice *>(zor);
        std::unique_ptr<Pxa::DPreset> stage(rig.registry->createPreset(6500));
        // The base preset gets its name before the user preset is adapted to it, because the user
        // preset refers to its base by that same name, "Stage", in setBasePreset below.
        stage->setValue(Pxa::TIAddr{"device", "name"}, QStringLiteral("Stage"));
        std::unique_ptr<Pxa::DPreset> user(rig.registry->createPreset(6501));
        Pxl::Pup::adaptUserPresetToBasePreset(*user, *stage);
        Pxl::Pup::setBasePreset(*user, QStringLiteral("Stage"), 0);
        // The test for a null device comes first, so the short-circuit keeps the two calls after
        // it from running on a failed cast. Either preset being refused ends the setup with ready
        // still false.
        if (!demoDevice || !demoDevice->addPreset(*stage)
            || !demoDevice->addPresetImage(rig.registry->binaryConverter()->binaryFromPreset(*user), true))
            return;
        demoDevice->recallPreset(Pxa::PresetInfoList::Index(0, true, 0), 0);
        // The recall completes later, so the setup waits until the device reports the base preset
        // at index 0 as its own. Going on earlier would let the mapper meet a device that is still
        // changing its preset.
        if (!QTest::qWaitFor([&] { return demoDevice->basePreset() == Pxa::PresetInfoList::Index(0, false, 0); }))
            return;
        rig.find(zor);
        const Pxa::DeviceIdentity identity = Pxa::deviceIdentityOf(zor);
        // The scenario stores a newly created preset of the same type and not the user preset put
        // on the device. The two sides therefore start from separately made settings.
        const std::unique_ptr<Pxa::DPreset> preset(rig.registry->createPreset(6501));
        // The vendor, model and unique id are read from the demo device, so the stored amplifier
        // matches the one that was found. The preset goes in as a hexadecimal blob literal: the
        // bytes 3c and 41 would be written as X'3c41'. The device row points to its dsp row by the
        // id 104, so the two statements must keep the same number.
        const QStringList rows{
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, unique_id, user_preset) "
                           "VALUES (104, 141, %1, %2, %3, X'%4');")
                .arg(identity.vendor)
                .arg(identity.firstModelId())
                .arg(zor->uniqueId())
                .arg(QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex())),
            QStringLiteral("INSERT INTO device VALUES (4, 0, 'Zor', 104);")};
        if (!rig.open(rows))
            return;
        mapper = std::make_unique<Pxl::DeviceMapper>(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
        object = rig.scenario->devicesModel()->amplifierObjects().value(0);
        mapped = qobject_cast<Pxl::MappedAmplifier *>(mapper->mappedDeviceFor(object));
        // The rig is ready only once the mapped device has a sync manager and has arrived at
        // SyncLost, within ten seconds. The tests rely on this known starting state, and
        // controlsByState uses it directly for its SyncLost row.
        ready = mapped && mapped->syncManager()
                && QTest::qWaitFor([this] { return mapped->state() == Pxl::Orv::SyncLost; }, 10000);
    }

    // The mapper is declared after the rig whose manager, scenario and configuration it was given,
    // so it is destroyed before them. The mapped device is held through a QPointer, which turns
    // null by itself if the device object is deleted.
    MappingRig rig;
    std::unique_ptr<Pxl::DeviceMapper> mapper;
    Pxl::AmplifierObject *object = nullptr;
    QPointer<Pxl::MappedAmplifier> mapped;
    bool ready = false;
};

} // namespace

// Six tests over two rigs: Amp1DialogRig for the amplifier dialog and MappedSpeakerRig for the
// loudspeaker one. The states are mostly set by hand on the mapped device, so that a dialog can be
// seen in a state without waiting for the device to reach it.
class TestOrvSyncDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void controlsByState_data();
    void controlsByState();
    void masterGainRow();
    void speakerDialogAlone();
    void dialogsFitTheScreen_data();
    void dialogsFitTheScreen();
    void deviceGoneWhileOpen_data();
    void deviceGoneWhileOpen();
};

void TestOrvSyncDialog::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestOrvSyncDialog"));
    Pxl::registerMetaTypes();
}

void TestOrvSyncDialog::controlsByState_data()
{
    // The rows differ in a regular way. Performing is possible in ReadyToSync and InSync, but the
    // direction choices are open in ReadyToSync alone. The fetch button is shown in Offline,
    // FetchingState and SyncLost, and can be pressed just in SyncLost.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("perform");
    QTest::addColumn<bool>("fetchShown");
    QTest::addColumn<bool>("fetchEnabled");
    QTest::addColumn<bool>("frame");
    QTest::newRow("Offline") << int(Pxl::Orv::Offline) << false << true << false << false;
    QTest::newRow("FetchingState") << int(Pxl::Orv::FetchingState) << false << true << false << false;
    QTest::newRow("ReadyToSync") << int(Pxl::Orv::ReadyToSync) << true << false << false << true;
    QTest::newRow("Syncing") << int(Pxl::Orv::Syncing) << false << false << false << false;
    QTest::newRow("InSync") << int(Pxl::Orv::InSync) << true << false << false << false;
    QTest::newRow("SyncLost") << int(Pxl::Orv::SyncLost) << false << true << true << false;
}

void TestOrvSyncDialog::controlsByState()
{
    QFETCH(int, state);
    QFETCH(bool, perform);
    QFETCH(bool, fetchShown);
    QFETCH(bool, fetchEnabled);
    QFETCH(bool, frame);
    Amp1DialogRig r;
    QVERIFY(r.ready);
    OrvSyncDialog dialog(r.mapped);
    dialog.show();
    // The rig already stands at SyncLost, so that row checks the dialog as it first opens. The
    // other rows change the state after the dialog is shown and so check that an open dialog
    // follows the device.
    if (state != Pxl::Orv::SyncLost)
        r.mapped->setState(Pxl::Orv::SyncState(state));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("okayButton"))->isEnabled(), perform);
    auto *fetch = dialog.findChild<QPushButton *>(QStringLiteral("refetchButton"));
    QCOMPARE(fetch->isVisible(), fetchShown);
    QCOMPARE(fetch->isEnabled(), fetchEnabled);
    QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("directionSelectionFrame"))->isEnabled(), frame);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("orvsyncdialog_%1").arg(QTest::currentDataTag()));
}

void TestOrvSyncDialog::masterGainRow()
{
    Amp1DialogRig r;
    QVERIFY(r.ready);
    // Changed before the dialog is built, so the scenario side of the gain row has a known value
    // that differs from the device. The row shows it with one decimal and its unit, as "-3.0 dB".
    r.object->setValue(QStringLiteral("dsp.master_gain"), -3.0);
    OrvSyncDialog dialog(r.mapped);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    r.mapped->setState(Pxl::Orv::ReadyToSync);
    auto *orvGain = dialog.findChild<QRadioButton *>(QStringLiteral("gainFromOrvButton"));
    QCOMPARE(orvGain->text(), QStringLiteral("-3.0 dB"));
    QCOMPARE(dialog.findChild<QRadioButton *>(QStringLiteral("nameFromOrvButton"))->text(), QStringLiteral("Zor"));
    // The gains differ: the row offers both sides and shows the direction.
    QVERIFY(orvGain->isEnabled());
    QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("gainFromDeviceButton"))->isChecked());
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("gainArrowLabel"))->text().isEmpty());
    QCOMPARE(r.mapped->state(), Pxl::Orv::ReadyToSync);
    // Checks that no parent between the button and the dialog is disabled. A disabled frame around
    // the row would swallow the click that follows.
    QVERIFY(orvGain->isEnabledTo(&dialog));
    // On its indicator: the button is wider than its text.
    QTest::mouseClick(orvGain, Qt::LeftButton, Qt::NoModifier, QPoint(6, orvGain->height() / 2));
    QVERIFY(orvGain->isChecked());
    // The arrow points from the scenario on the left to the device on the right once the scenario
    // side is chosen. The opposite arrow stands for taking the settings of the device.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("gainArrowLabel"))->text(), QStringLiteral("\u2192"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("orvsyncdialog_gain"));
}

// The direction dialog of a loudspeaker system on its own, over a demo
// beam-steering system: rows by what differs, a device state the object
// cannot take that waits for the scenario side, and Perform Sync bringing the
// scenario's settings to the device.
void TestOrvSyncDialog::speakerDialogAlone()
{
    MappedSpeakerRig r;
    QVERIFY(r.ready);
    Pxa::DPreset *scenario = r.system.preset.get();
    Pxa::TIAddr changed;
    // Takes the first synchronised address that holds a floating point number, whichever it is, so
    // the test does not depend on a particular parameter. If there is none, the address stays
    // empty and the check after the loop ends the test before anything is edited.
    for (const Pxa::TIAddr &address : scenario->addressesMatching(Pxl::Orv::syncAddressPatterns(scenario->presetTypeId()))) {
        if (scenario->value(address).type() == QVariant::Double) {
            changed = address;
            break;
        }
    }
    QVERIFY(!changed.isEmpty());
    // Moves the scenario value by one, for example from 0.0 to -1.0, so that the audio settings of
    // the two sides are sure to differ. The edited value is kept to be looked for on the device at
    // the end.
    const double edited = scenario->value(changed).toDouble() - 1.0;
    QVERIFY(scenario->setValue(changed, edited, true));
    r.speaker->setState(Pxl::Orv::ReadyToSync);

    OrvSyncSpeakerDialog dialog(r.speaker.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("customButton")), Qt::LeftButton);
    const auto radio = [&dialog](const char *n) { return dialog.findChild<QRadioButton *>(QLatin1String(n)); };
    // Reads the label on each call, so the same helper can be used again after the rows have been
    // refilled.
    const auto arrow = [&dialog](const char *n) { return dialog.findChild<QLabel *>(QLatin1String(n))->text(); };
    auto *perform = dialog.findChild<QPushButton *>(QStringLiteral("okayButton"));
    // Names agree: no choice, no arrow. The audio differs: both sides, the
    // device's chosen.
    QCOMPARE(radio("nameFromOrvButton")->text(), QStringLiteral("System"));
    QCOMPARE(radio("nameFromDeviceButton")->text(), QStringLiteral("System"));
    QVERIFY(!radio("nameFromOrvButton")->isEnabled());
    QVERIFY(!radio("nameFromDeviceButton")->isEnabled());
    QVERIFY(arrow("nameArrowLabel").isEmpty());
    QCOMPARE(radio("audioFromOrvButton")->text(), QStringLiteral("(UI State)"));
    QVERIFY(radio("audioFromOrvButton")->isEnabled());
    QVERIFY(radio("audioFromDeviceButton")->isEnabled());
    QVERIFY(radio("audioFromDeviceButton")->isChecked());
    QCOMPARE(arrow("audioArrowLabel"), QStringLiteral("\u2190"));
    QVERIFY(perform->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("orvsyncspeakerdialog_custom"));

    // The object refuses the device's settings: they read as not readable,
    // the scenario side is chosen and can be performed at once; the simple
    // page's "Sync from Device" is disabled and says why.
    r.system.problem = QStringLiteral("beam configuration differs");
    // The state has to leave ReadyToSync and come back for the open dialog to fill its rows again,
    // this time with the problem in place.
    r.speaker->setState(Pxl::Orv::FetchingState);
    r.speaker->setState(Pxl::Orv::ReadyToSync);
    QCOMPARE(radio("audioFromDeviceButton")->text(), QStringLiteral("(Not Readable)"));
    QVERIFY(!radio("audioFromDeviceButton")->isEnabled());
    QVERIFY(radio("audioFromOrvButton")->isChecked());
    QVERIFY(!radio("audioFromDeviceButton")->isChecked());
    QCOMPARE(arrow("audioArrowLabel"), QStringLiteral("\u2192"));
    QVERIFY(perform->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("syncFromButton"))->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("syncFromReasonLabel"))->text(),
             QStringLiteral("Not possible: the device's audio settings cannot be read."));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("orvsyncspeakerdialog_unreadable"));
    QTest::mouseClick(perform, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // The dialog closes at once, but the transfer goes on after it, so the state is awaited for up
    // to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(r.speaker->state(), Pxl::Orv::InSync, 10000);
    QCOMPARE(r.manager->livePreset()->value(changed).toDouble(), edited);
    // Counts how often settings of the device were applied to the scenario object. Zero shows that
    // the sync ran in the chosen direction only, while the comparison before it shows that the
    // edited value arrived on the device.
    QCOMPARE(r.system.applied, 0);
}

// Detached (as the sync strip's "Detach" does) or inconsistent while the
// dialog is open: "Perform Sync", the rows and the re-fetch are disabled and
// a line says why; the dialog stays open.
void TestOrvSyncDialog::deviceGoneWhileOpen_data()
{
    QTest::addColumn<bool>("detach");
    QTest::addColumn<QString>("reason");
    QTest::newRow("detached") << true
                              << QStringLiteral("The device was detached from this object: nothing can be synchronised.");
    QTest::newRow("inconsistent")
        << false << QStringLiteral("The device no longer matches this object (inconsistent): nothing can be synchronised.");
}

void TestOrvSyncDialog::deviceGoneWhileOpen()
{
    QFETCH(bool, detach);
    QFETCH(QString, reason);
    Amp1DialogRig r;
    QVERIFY(r.ready);
    OrvSyncDialog dialog(r.mapped);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Brings the dialog to the state in which it can be used, and the checks below confirm it.
    // Without that proof, the disabled controls later on could simply never have been enabled.
    r.mapped->setState(Pxl::Orv::ReadyToSync);
    auto *perform = dialog.findChild<QPushButton *>(QStringLiteral("okayButton"));
    auto *frame = dialog.findChild<QWidget *>(QStringLiteral("directionSelectionFrame"));
    auto *line = dialog.findChild<QLabel *>(QStringLiteral("notReadyLabel"));
    QVERIFY(perform->isEnabled() && frame->isEnabled());
    QVERIFY(!line->isVisible());

    // Detaching is done the way the scenario stores it, by clearing the unique id of the object,
    // while the inconsistent case is a plain change of state. The effect of the first may arrive
    // later, hence the polling check that follows.
    if (detach)
        r.object->setValue(QStringLiteral("dsp.unique_id"), QVariant());
    else
        r.mapped->setState(Pxl::Orv::Inconsistent);
    QTRY_VERIFY(!perform->isEnabled());
    QVERIFY(!frame->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("refetchButton"))->isEnabled());
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), reason);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("orvsyncdialog_gone_%1").arg(QTest::currentDataTag()));
    // Enter presses no disabled "Perform Sync": nothing is called done.
    QTest::keyClick(&dialog, Qt::Key_Return);
    // The result of a dialog starts as Rejected and becomes Accepted only through an accept, so
    // this shows that Return did not get past the disabled button.
    QVERIFY(dialog.result() != QDialog::Accepted);
}

void TestOrvSyncDialog::dialogsFitTheScreen_data()
{
    HalcyraTest::addWindowScreenRows({"amplifier", "speaker"});
}

// Over the scenario tool's window with its style, both direction dialogs,
// ready to sync, fit a laptop screen of 1366 x 768 at 125 % with their
// buttons on the screen (and a full HD screen at 100 %).
void TestOrvSyncDialog::dialogsFitTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    // Serves as the parent of both dialogs, which take its style sheet from it. The window itself
    // is not shown.
    QWidget scenarioWindow;
    scenarioWindow.setStyleSheet(loadApplicationStyle(&scenarioWindow));
    // The dialog is declared last and so destroyed first. It must go before the rig whose mapped
    // device it displays, and before its parent window, which would otherwise delete it a second
    // time. Only the rig that the row needs is created.
    std::unique_ptr<Amp1DialogRig> amplifier;
    std::unique_ptr<MappedSpeakerRig> speaker;
    std::unique_ptr<QDialog> dialog;
    if (window == "amplifier") {
        amplifier = std::make_unique<Amp1DialogRig>();
        QVERIFY(amplifier->ready);
        amplifier->mapped->setState(Pxl::Orv::ReadyToSync);
        dialog = std::make_unique<OrvSyncDialog>(amplifier->mapped, &scenarioWindow);
    } else {
        speaker = std::make_unique<MappedSpeakerRig>();
        QVERIFY(speaker->ready);
        speaker->speaker->setState(Pxl::Orv::ReadyToSync);
        dialog = std::make_unique<OrvSyncSpeakerDialog>(speaker->speaker.get(), &scenarioWindow);
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    row.verifyOnScreen(dialog.get(), QStringLiteral("orvsyncdialog_%1").arg(window), HalcyraTest::Texts::LabelsAndTableTitles);
}

HALCYRA_WIDGET_TEST_MAIN(TestOrvSyncDialog)
#include "tst_orvsyncdialog.moc"
