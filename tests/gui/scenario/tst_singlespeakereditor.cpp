// The single speaker editor over the single speaker of the rigging test
// library: its component's type, tilt and the system's weight, the hidden
// filter setting box, the same object set twice, no object, and a system
// without known components.
#include <QtTest>

#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/editors/singlespeakereditor.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Fills in one loudspeaker system, device 5, with a single component. The system type and the
// component type are separate arguments so that a test can pair a component with a type that
// doesn't list it. The 3 in the component row is the angle the tilt box is expected to show.
QStringList singleSpeakerRows(const QString &type, const QString &component)
{
    return {QStringLiteral("INSERT INTO device VALUES (5, 1, 'Single', NULL);"),
            QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                           "VALUES (5, '%1', 0, 0, 2, 0, 0, 0, 0, NULL);")
                .arg(type),
            QStringLiteral("INSERT INTO line_array_component VALUES (50, 5, '%1', 3, 0, 0);").arg(component)};
}

} // namespace

class TestSingleSpeakerEditor : public QObject
{
    Q_OBJECT

private slots:
    void editsTheFirstComponent();
    void sameObjectTwiceKeepsTheLists();
    void noComponentsDefined();
};

void TestSingleSpeakerEditor::editsTheFirstComponent()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system = rig.open(singleSpeakerRows(QStringLiteral("SG"), QStringLiteral("SG.box")));
    QVERIFY(system);
    // Declared after the rig, so it is destroyed first, while the system it edits still exists.
    SingleSpeakerEditor editor;
    editor.setObject(system);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.componentTypeBox()->count(), 1);
    QCOMPARE(editor.componentTypeBox()->itemText(0), QStringLiteral("Single box"));
    QCOMPARE(editor.componentTypeBox()->currentData().toString(), QStringLiteral("SG.box"));
    QVERIFY(editor.filterSettingBox()->isHidden());
    QCOMPARE(editor.tiltBox()->value(), 3.0);
    // Compared with the system's own calculated value instead of a fixed number, so a changed
    // weight in the test library doesn't break the test.
    QCOMPARE(editor.weightBox()->value(), system->value(QStringLiteral("calc.weight")).toDouble());
    QVERIFY(editor.weightBox()->isReadOnly());
    QCOMPARE(editor.objectConnector()->prefix(), QString());

    // The user tilts the speaker.
    QDoubleSpinBox *tilt = editor.tiltBox();
    tilt->setFocus();
    // Selecting everything makes the typed text replace the shown 3 instead of being inserted into
    // it. Return then ends the edit.
    tilt->selectAll();
    QTest::keyClicks(tilt, QStringLiteral("-7.5"));
    QTest::keyClick(tilt, Qt::Key_Return);
    QCOMPARE(system->componentAt(0)->value(QStringLiteral("mount_angle")).toDouble(), -7.5);
    // And the stored angle comes back into the box.
    system->componentAt(0)->setValue(QStringLiteral("mount_angle"), 12.0);
    QCOMPARE(tilt->value(), 12.0);
    SAVE_SCREENSHOT(&editor, QStringLiteral("singlespeakereditor"));

    editor.setObject(nullptr);
    QVERIFY(!editor.objectConnector()->object());
    QVERIFY(!editor.componentConnector()->object());
    // Taking the object away unbinds both connectors but leaves the type list filled with its one
    // entry.
    QCOMPARE(editor.componentTypeBox()->count(), 1);
}

void TestSingleSpeakerEditor::sameObjectTwiceKeepsTheLists()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system = rig.open(singleSpeakerRows(QStringLiteral("SG"), QStringLiteral("SG.box")));
    QVERIFY(system);
    SingleSpeakerEditor editor;
    editor.setObject(system);
    // The extra entry shows whether the list gets rebuilt. A rebuild on the second setObject would
    // drop it and leave 1 entry, so a count of 2 means the list was left alone.
    editor.componentTypeBox()->addItem(QStringLiteral("marker"), QStringLiteral("marker"));
    system->componentAt(0)->setValue(QStringLiteral("mount_angle"), 4.0);
    editor.setObject(system);
    QCOMPARE(editor.componentTypeBox()->count(), 2);
    QCOMPARE(editor.tiltBox()->value(), 4.0);
}

void TestSingleSpeakerEditor::noComponentsDefined()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(singleSpeakerRows(QStringLiteral("EMPTY"), QStringLiteral("SG.box")));
    QVERIFY(system);
    SingleSpeakerEditor editor;
    // Must be registered before setObject, which is expected to log this text. QtTest also fails
    // the test if the message never comes.
    QTest::ignoreMessage(QtCriticalMsg, "Speaker -- unknown -- has no components defined!");
    editor.setObject(system);
    QCOMPARE(editor.componentTypeBox()->count(), 0);
}

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included after
// it.
HALCYRA_WIDGET_TEST_MAIN(TestSingleSpeakerEditor)
#include "tst_singlespeakereditor.moc"
