// The three pages of a speaker group driven as a user would: the audio page
// over beam systems with input gains 0, -3 and -6 dB (the gain synced through
// the dialog, the EQ row, a member without preset, an empty group), the
// simulation page (mute and solo, their reset, subsystems), the speaker page
// over line arrays of the rigging test library (height, stereo pair, rigging
// synced through the dialog, the rigging editor bound under the members'
// keys, a member bound to a device), and the rigging editor's lock by a
// bound device.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"
#include "common/inputs/placeholdercombobox.h"
#include "common/models/eqtablemodel.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/device/speakergroupeditorspeaker.h"
#include "scenario/editors/riggingsubeditor.h"
#include "scenario/editors/speakergroupeditordsp.h"
#include "scenario/editors/speakergroupeditorsimulation.h"
#include "scenario/editors/speakergroupsyncparamdialog.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "speakergrouprig.h"
#include "support/autosplayrig.h"
#include "support/beamfakelibrary.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Two subsystems with ids 11 and 12, named Sub11 and Sub12: arg() replaces both places of %1 in
// the text. simulationPageSubsystems assigns the members to these ids.
QStringList groupPagesAutoEqRows()
{
    QStringList rows;
    for (int id : {11, 12})
        rows << QStringLiteral("INSERT INTO auto_eq (id, name, listener_object_id, low_cut_off_filter_char, "
                               "low_cut_off_freq, low_cut_off_order, high_cut_off_filter_char, high_cut_off_freq, "
                               "high_cut_off_order, slope_db_octave, log_smooth_bw_oct_fraction, max_boost_db) "
                               "VALUES (%1, 'Sub%1', NULL, 0, 20, 2, 0, 20000, 2, 0, 3, 6);")
                    .arg(id);
    return rows;
}

// Answers the next modal sync dialog: picks the row (by a click) and clicks
// OK, or clicks Cancel for a row below 0.
void answerSyncDialog(int row, bool *answered)
{
    // Call this before the click that opens the dialog. The click doesn't return while the modal
    // dialog is open, so the zero timer fires inside the dialog's own event loop. The flag is held
    // by pointer and must outlive the timer, which a local of the test does because the click
    // returns after the answer.
    QTimer::singleShot(0, [row, answered] {
        auto *dialog = qobject_cast<SpeakerGroupSyncParamDialog *>(QApplication::activeModalWidget());
        // Without a sync dialog the flag stays false, and the caller's QVERIFY(answered) reports
        // it.
        if (!dialog)
            return;
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (row >= 0) {
            auto *table = dialog->findChild<QTableView *>(QStringLiteral("deviceTable"));
            // The click goes to the viewport because visualRect() gives the cell in viewport
            // coordinates.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(row, 0)).center());
            SAVE_SCREENSHOT(dialog, QStringLiteral("speakergroupeditors_sync_dialog_%1").arg(row));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        } else {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        }
        *answered = true;
    });
}

// Gives the page a stack shows now, or null if no stack has that name. The tests mostly compare
// the page's object name, which tells them whether the members agree (an editor) or differ (a sync
// button).
QWidget *groupPagesCurrent(QWidget *page, const char *stack)
{
    auto *widget = page->findChild<QStackedWidget *>(QLatin1String(stack));
    return widget ? widget->currentWidget() : nullptr;
}

} // namespace

// Each test gets a fresh beam rig from init(). Six tests open it through openBeamGroup(). The two
// speaker page tests on line arrays leave it unopened and build their own AutoSplayRig, so they
// must not use system(), m_group or m_manager.
class TestSpeakerGroupEditors : public QObject
{
    Q_OBJECT

private slots:
    // Set before any widget exists, so that typed text such as "-4.5" is read with a decimal point
    // whatever the machine's language settings are.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { m_rig = std::make_unique<HalcyraTest::BeamGroupRig>(); }
    void cleanup()
    {
        // The group was obtained from the rig, so the pointer is dropped before the rig goes.
        m_group = nullptr;
        m_rig.reset();
    }

    void audioPageGainSyncedThroughTheDialog();
    void audioPageEqRow();
    void pagesOfAnEmptyGroupAreDisabled();
    void simulationPageMuteSoloAndReset();
    void simulationPageSubsystems();
    void speakerPageHeightStereoAndRigging();
    void speakerPageRiggingSyncedAndBoundToMembers();
    void boundDeviceLocksTheRigging();

private:
    // Sets m_group and m_manager together, and has to succeed before a test uses either of them.
    // The extra SQL rows are handed on to the rig. Returns false if the rig gave no group, hence
    // the QVERIFY around each call.
    bool openBeamGroup(bool withPassiveMember, const QStringList &extra = {})
    {
        m_group = m_rig->open(withPassiveMember, extra);
        m_manager = m_rig->manager();
        return m_group != nullptr;
    }
    Pxl::LoudspeakerSystemObject *system(int id) const { return m_rig->system(id); }
    double gainOf(int id) const { return m_rig->gainOf(id); }

    std::unique_ptr<HalcyraTest::BeamGroupRig> m_rig;
    Pxl::ScenarioDbManager *m_manager = nullptr;
    Pxl::SpeakerGroupObject *m_group = nullptr;
};

void TestSpeakerGroupEditors::audioPageGainSyncedThroughTheDialog()
{
    QVERIFY(openBeamGroup(false));
    // A local of the test, so it is gone before cleanup() destroys the rig with the group and
    // manager it works on.
    SpeakerGroupEditorDsp page(m_manager);
    page.setSpeakerGroup(m_group);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.isEnabled());
    // The members start at 0, -3 and -6 dB. With no common gain to edit, the page offers the sync
    // button instead of the spin box.
    QCOMPARE(groupPagesCurrent(&page, "gainStack")->objectName(), QStringLiteral("pageGainSync"));
    auto *sync = page.findChild<QPushButton *>(QStringLiteral("syncGainButton"));
    QCOMPARE(sync->text(), QStringLiteral("Sync Group Gains..."));
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_audio_gains_differ"));

    // Cancel changes nothing.
    bool answered = false;
    answerSyncDialog(-1, &answered);
    QTest::mouseClick(sync, Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(gainOf(4), 0.0);
    QCOMPARE(groupPagesCurrent(&page, "gainStack")->objectName(), QStringLiteral("pageGainSync"));

    // Still true from the cancelled dialog. Without the reset the next check would pass even if no
    // dialog came up.
    answered = false;
    // Row 1 is the member with -3 dB, so 0, -3 and -6 all become -3 and the stack changes to the
    // gain box.
    answerSyncDialog(1, &answered);
    QTest::mouseClick(sync, Qt::LeftButton);
    QVERIFY(answered);
    for (int id : {4, 5, 6})
        QCOMPARE(gainOf(id), -3.0);
    QCOMPARE(groupPagesCurrent(&page, "gainStack")->objectName(), QStringLiteral("pageGainBox"));
    auto *box = page.findChild<CautiousDoubleSpinBox *>(QStringLiteral("dspGainBox"));
    QCOMPARE(box->value(), -3.0);
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_audio_gain_synced"));

    // The common gain typed by the user reaches every member.
    page.activateWindow();
    // A widget gets the keyboard focus only in the active window, and the modal dialog has just
    // taken the activation away from the page.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    box->setFocus();
    // The typed text has to replace the shown -3, not extend it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("-4.5"));
    QTest::keyClick(box, Qt::Key_Return);
    for (int id : {4, 5, 6})
        QCOMPARE(gainOf(id), -4.5);
}

void TestSpeakerGroupEditors::audioPageEqRow()
{
    QVERIFY(openBeamGroup(false));
    SpeakerGroupEditorDsp page(m_manager);
    // Created before setSpeakerGroup so that the signal sent while the group is set is counted
    // too. Setting the group and showing the page must together give exactly one.
    QSignalSpy states(&page, &SpeakerGroupEditorDsp::uiStateChanged);
    page.setSpeakerGroup(m_group);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(states.count(), 1);
    const int bands = m_group->commonEqBandCount();
    // The band count comes from the group itself and is reused for the table rows and the button
    // text. At least one band is needed because the test changes band 0 below.
    QVERIFY(bands >= 1);
    // Agreeing members: the table of the group's own EQ.
    QVERIFY(m_group->isEqInSync());
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("eqStack"))->isHidden());
    QCOMPARE(groupPagesCurrent(&page, "eqStack")->objectName(), QStringLiteral("pageEqTable"));
    QVERIFY(page.currentEqModel());
    QCOMPARE(page.currentEqModel()->rowCount(), bands);
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_audio_eq_table"));

    // One member's band differs: the button with the band count.
    const Pxa::TIAddr frequency = Pxa::inputAddress(0).child(QStringLiteral("eq"), 0).child(QStringLiteral("frequency"));
    // The new frequency depends on the old one so that it is sure to differ: a band at 1000 goes
    // to 200, a band at 100 or exactly 500 goes to 2000.
    const double before = system(5)->activePreset()->value(frequency).toDouble();
    system(5)->activePreset()->setValue(frequency, before > 500 ? 200.0 : 2000.0);
    // Runs the event loop until the group reports the difference, so the test doesn't rely on it
    // being noticed within setValue.
    QTRY_VERIFY(!m_group->isEqInSync());
    // The page is refreshed by hand here, so this step checks what it shows for differing EQs, not
    // that it follows a preset change by itself.
    page.updateUi();
    QCOMPARE(groupPagesCurrent(&page, "eqStack")->objectName(), QStringLiteral("pageEqSync"));
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("syncEqButton"))->text(),
             QStringLiteral("Sync %1 EQs in Group...").arg(bands));
    QVERIFY(!page.currentEqModel());
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_audio_eq_differ"));

    // A member without preset leaves no common EQ: the row goes.
    QVERIFY(m_group->addMember(system(8)));
    // No updateUi this time: the page has to follow the change of members on its own.
    QTRY_VERIFY(page.findChild<QWidget *>(QStringLiteral("eqStack"))->isHidden());
    QVERIFY(!page.currentEqModel());
}

void TestSpeakerGroupEditors::pagesOfAnEmptyGroupAreDisabled()
{
    QVERIFY(openBeamGroup(false));
    // The group is emptied before any page sees it, so the pages meet an existing group with no
    // members, which is a different case from the null group at the end.
    for (int id : {4, 5, 6})
        QVERIFY(m_group->removeMember(system(id)));
    QVERIFY(m_group->isEmpty());
    SpeakerGroupEditorDsp audio(m_manager);
    QSignalSpy states(&audio, &SpeakerGroupEditorDsp::uiStateChanged);
    audio.setSpeakerGroup(m_group);
    QVERIFY(!audio.isEnabled());
    // An empty group sends no state change, while the filled group in audioPageEqRow sends one.
    QCOMPARE(states.count(), 0);
    SpeakerGroupEditorSimulation simulation(m_manager);
    simulation.setSpeakerGroup(m_group);
    QVERIFY(!simulation.isEnabled());
    // A destroyed group reads as none.
    audio.setSpeakerGroup(nullptr);
    QVERIFY(!audio.isEnabled());
}

void TestSpeakerGroupEditors::simulationPageMuteSoloAndReset()
{
    QVERIFY(openBeamGroup(false));
    // One muted member out of three is enough for the states to differ, which brings up the reset
    // button in place of the mute and solo buttons.
    system(5)->setValue(QStringLiteral("ls.is_mute"), true);
    SpeakerGroupEditorSimulation page(m_manager);
    page.setSpeakerGroup(m_group);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(groupPagesCurrent(&page, "simStateStack")->objectName(), QStringLiteral("pageSimStateReset"));
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_simulation_differ"));
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("resetSimStateButton")), Qt::LeftButton);
    // Solo is checked as well, although only a mute was set: the reset must leave both flags off
    // on all three members.
    for (int id : {4, 5, 6}) {
        QVERIFY(!system(id)->value(QStringLiteral("ls.is_mute")).toBool());
        QVERIFY(!system(id)->value(QStringLiteral("ls.is_solo")).toBool());
    }
    QCOMPARE(groupPagesCurrent(&page, "simStateStack")->objectName(), QStringLiteral("pageSimMuteSolo"));
    auto *mute = page.findChild<QPushButton *>(QStringLiteral("muteButton"));
    auto *solo = page.findChild<QPushButton *>(QStringLiteral("soloButton"));
    QVERIFY(!mute->isChecked() && !solo->isChecked());

    // The user's mute reaches every member; the buttons stay as clicked.
    QTest::mouseClick(mute, Qt::LeftButton);
    for (int id : {4, 5, 6})
        QVERIFY(system(id)->value(QStringLiteral("ls.is_mute")).toBool());
    QVERIFY(mute->isChecked());
    QVERIFY(!solo->isChecked());
    // Solo is clicked with mute still on, to show that the two are independent and that neither
    // button releases the other.
    QTest::mouseClick(solo, Qt::LeftButton);
    for (int id : {4, 5, 6})
        QVERIFY(system(id)->value(QStringLiteral("ls.is_solo")).toBool());
    QVERIFY(mute->isChecked() && solo->isChecked());
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_simulation_muted"));
}

void TestSpeakerGroupEditors::simulationPageSubsystems()
{
    QVERIFY(openBeamGroup(false, groupPagesAutoEqRows()));
    // Member 4 is in subsystem 11, members 5 and 6 are in 12. As there is no common one, the box
    // must have no current entry (index -1) and show its placeholder.
    system(4)->setValue(QStringLiteral("ls.auto_eq_id"), 11);
    system(5)->setValue(QStringLiteral("ls.auto_eq_id"), 12);
    system(6)->setValue(QStringLiteral("ls.auto_eq_id"), 12);
    SpeakerGroupEditorSimulation page(m_manager);
    page.setSpeakerGroup(m_group);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *box = page.findChild<PlaceholderComboBox *>(QStringLiteral("subsystemSelector"));
    auto *autoEq = page.findChild<QPushButton *>(QStringLiteral("autoEqButton"));
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->placeholderText(), QStringLiteral("Speakers in Different Subsystems"));
    // The button needs one subsystem shared by all members, so it is off now, on once they agree
    // and off again when one leaves.
    QVERIFY(!autoEq->isEnabled());
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_simulation_subsystems_differ"));

    // Choosing a subsystem puts every member into it.
    box->setFocus();
    // From no current entry the Down key moves to the first selectable one. The test doesn't
    // assume whether that is 11 or 12 and reads the id from the box.
    QTest::keyClick(box, Qt::Key_Down);
    const int chosen = box->currentData().toInt();
    // toInt() gives 0 for missing data, so this also rules out that the key selected nothing.
    QVERIFY(chosen > 0);
    for (int id : {4, 5, 6})
        QCOMPARE(system(id)->value(QStringLiteral("ls.auto_eq_id")).toInt(), chosen);
    QVERIFY(autoEq->isEnabled());

    // A member moved elsewhere refreshes the page.
    system(6)->setValue(QStringLiteral("ls.auto_eq_id"), chosen == 11 ? 12 : 11);
    // Member 6 was just moved to whichever of 11 and 12 was not chosen. There is no updateUi call,
    // so the page must have noticed the change itself.
    QVERIFY(!autoEq->isEnabled());
    QCOMPARE(box->currentIndex(), -1);
}

void TestSpeakerGroupEditors::speakerPageHeightStereoAndRigging()
{
    HalcyraTest::AutoSplayRig rig;
    // Both members get this same list, so their rigging agrees from the start and the rigging
    // editor shows three rows.
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    // The existing group memberships are removed first, so that device 7 holds just the members
    // added by the rows below.
    QStringList rows{QStringLiteral("DELETE FROM device_group_devices;"),
                     QStringLiteral("INSERT INTO device VALUES (7, 3, 'Selection', NULL);")};
    // Systems 5 and 6 are the members, at heights 8 and 6. System 9 is created with a last
    // argument of false, which keeps it out of the group until the test adds it as the third
    // member.
    rows << HalcyraTest::groupArrayRows(5, -2, 8, 10, types) << HalcyraTest::groupArrayRows(6, 2, 6, 0, types)
         << HalcyraTest::groupArrayRows(9, 6, 6, 0, types, false);
    QVERIFY(rig.open(rows));
    Pxl::DevicesModel *devices = rig.manager()->devicesModel();
    auto *group = qobject_cast<Pxl::SpeakerGroupObject *>(devices->deviceObjectAt(devices->rowOfId(7)));
    QVERIFY(group);
    SpeakerGroupEditorSpeaker page(nullptr, rig.manager(), nullptr);
    page.setSpeakerGroup(group);
    page.resize(420, 640);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.isEnabled());
    // Different heights: the sync button.
    QCOMPARE(groupPagesCurrent(&page, "zStack")->objectName(), QStringLiteral("syncZPage"));
    // Rigged alike: the rigging editor of the group, under the members' keys.
    QVERIFY(group->value(QStringLiteral("calc.rigging")).isValid());
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("riggingStack"))->isHidden());
    QCOMPARE(groupPagesCurrent(&page, "riggingStack"), static_cast<QWidget *>(page.riggingSubEditor()));
    QCOMPARE(page.riggingSubEditor()->object(), static_cast<Pxl::RiggableDeviceObject *>(group));
    QCOMPARE(page.riggingSubEditor()->connector()->prefix(), QStringLiteral("calc.mbrs."));
    QCOMPARE(page.riggingSubEditor()->rowCount(), 3);
    // Two members not placed symmetrically.
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("stereoStack"))->isHidden());
    QCOMPARE(groupPagesCurrent(&page, "stereoStack")->objectName(), QStringLiteral("pageSyncStereo"));
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_speaker_differ"));

    bool answered = false;
    // Row 0 is the system at height 8, so the second member has to rise from 6 to 8. That is why
    // the check below reads member 1.
    answerSyncDialog(0, &answered);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("syncZButton")), Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(group->members().at(1)->value(QStringLiteral("ls.pos_z")).toDouble(), 8.0);
    QCOMPARE(groupPagesCurrent(&page, "zStack")->objectName(), QStringLiteral("editorZPage"));
    QCOMPARE(page.findChild<CautiousDoubleSpinBox *>(QStringLiteral("zBox"))->value(), 8.0);

    // No dialog answer is prepared, as this button acts at once. The stereo angle becomes a valid
    // value of the group, and the stack changes to the stereo editor.
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("syncStereoButton")), Qt::LeftButton);
    QVERIFY(group->value(QStringLiteral("calc.stereo.alpha")).isValid());
    QCOMPARE(groupPagesCurrent(&page, "stereoStack")->objectName(), QStringLiteral("pageStereoEditor"));
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_speaker_stereo"));

    // Three members: no stereo pair.
    QVERIFY(group->addMember(qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(9)))));
    // Checked without waiting, so the row must be hidden by the time addMember returns.
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("stereoStack"))->isHidden());
}

void TestSpeakerGroupEditors::speakerPageRiggingSyncedAndBoundToMembers()
{
    HalcyraTest::AutoSplayRig rig;
    QStringList rows{QStringLiteral("DELETE FROM device_group_devices;"),
                     QStringLiteral("INSERT INTO device VALUES (7, 3, 'Selection', NULL);")};
    // The members differ in length and types: system 5 has three components, system 6 has two.
    // That leaves no common rigging for the editor to show.
    rows << HalcyraTest::groupArrayRows(5, -2, 8, 0, {"RG.frame", "RG.top", "RG.top"})
         << HalcyraTest::groupArrayRows(6, 2, 8, 0, {"RG.frame", "RG.mid"});
    QVERIFY(rig.open(rows));
    Pxl::DevicesModel *devices = rig.manager()->devicesModel();
    auto *group = qobject_cast<Pxl::SpeakerGroupObject *>(devices->deviceObjectAt(devices->rowOfId(7)));
    auto *second = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(6)));
    QVERIFY(group && second);
    SpeakerGroupEditorSpeaker page(nullptr, rig.manager(), nullptr);
    page.setSpeakerGroup(group);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(groupPagesCurrent(&page, "riggingStack")->objectName(), QStringLiteral("syncRiggingPage"));
    // While the members differ the rigging editor must be unbound, not merely hidden behind the
    // sync page, so that it can't edit a rigging the group doesn't have.
    QVERIFY(!page.riggingSubEditor()->object());
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_speaker_rigging_differ"));

    bool answered = false;
    // Row 0 is system 5 with its three components, so the second system grows from two to three.
    answerSyncDialog(0, &answered);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("syncRiggingButton")), Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(second->componentCount(), 3);
    QVERIFY(group->value(QStringLiteral("calc.rigging")).isValid());
    QCOMPARE(groupPagesCurrent(&page, "riggingStack"), static_cast<QWidget *>(page.riggingSubEditor()));

    // The count entered in the group's rigging editor reaches both members.
    auto *count = page.riggingSubEditor()->findChild<CautiousSpinBox *>(QStringLiteral("componentCountBox"));
    QVERIFY(count && count->isEnabled());
    count->setFocus();
    count->selectAll();
    // The box doesn't count the frame: typing 3 gives four components in each member, the frame
    // and three more.
    QTest::keyClicks(count, QStringLiteral("3"));
    QTest::keyClick(count, Qt::Key_Return);
    for (Pxl::LoudspeakerSystemObject *member : group->members())
        QCOMPARE(member->componentCount(), 4);
    // The members are already changed here, but the editor's rows may follow later, so the
    // comparison is repeated while events run.
    QTRY_COMPARE(page.riggingSubEditor()->rowCount(), 4);
    SAVE_SCREENSHOT(&page, QStringLiteral("speakergroupeditors_speaker_rigging_synced"));
}

void TestSpeakerGroupEditors::boundDeviceLocksTheRigging()
{
    // Beam systems can be bound to a device, alone and as group members.
    QVERIFY(openBeamGroup(false));
    Pxl::LoudspeakerSystemObject *bound = system(4);
    // Two views of the same system are watched: this editor is bound to it directly, the page
    // reaches it as one member of the group.
    RiggingSubEditor editor;
    editor.setObject(bound);
    SpeakerGroupEditorSpeaker page(nullptr, m_manager, nullptr);
    page.setSpeakerGroup(m_group);
    auto *count = editor.findChild<CautiousSpinBox *>(QStringLiteral("componentCountBox"));
    auto *riggingStack = page.findChild<QWidget *>(QStringLiteral("riggingStack"));
    auto *setupBox = page.findChild<QWidget *>(QStringLiteral("setupBox"));
    QVERIFY(count && riggingStack && setupBox);
    // The loop over the rows below starts at 1. With fewer than two rows it would check nothing
    // and the test would still pass.
    QVERIFY(editor.rowCount() >= 2);

    // An invalid QVariant stands for no device. The third step repeats the first to show that the
    // lock is lifted again when the device is unbound.
    const struct
    {
        QVariant uniqueId;
        bool locked;
    } steps[] = {{QVariant(), false}, {QVariant(4242), true}, {QVariant(), false}};
    for (const auto &step : steps) {
        bound->setValue(QStringLiteral("dsp.unique_id"), step.uniqueId);
        QCOMPARE(bound->hasDeviceUniqueId(), step.locked);
        // The editor must react to the changed id within setValue, as nothing refreshes it here.
        QCOMPARE(count->isEnabled(), !step.locked);
        // Row 0 is left out, so this test says nothing about the state of the first component's
        // type widget.
        for (int i = 1; i < editor.rowCount(); ++i)
            QCOMPARE(editor.row(i)->typeWidget()->isEnabled(), !step.locked);
        // Unlike the editor, the page is refreshed explicitly before its widgets are checked.
        page.updateUi();
        // System 4 alone is bound, while 5 and 6 are not. One bound member is enough to lock the
        // rigging and the setup box for the whole group.
        QCOMPARE(riggingStack->isEnabled(), !step.locked);
        QCOMPARE(setupBox->isEnabled(), !step.locked);
    }
}

HALCYRA_WIDGET_TEST_MAIN(TestSpeakerGroupEditors)
#include "tst_speakergroupeditors.moc"
