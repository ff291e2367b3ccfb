// The device editor's places of the loudspeaker editors: the member list and
// the three pages of a speaker group, the rigging and single-speaker editors
// of loudspeaker systems, and what the editor tells its window about them
// (the EQ of the group's audio page, the rigging plot, the simulation page
// asked for by the audio page).
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolBox>
#include <QtTest>

#include <memory>

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/device/deviceactionmanager.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/device/speakergroupeditorspeaker.h"
#include "scenario/editors/riggingsubeditor.h"
#include "scenario/editors/singlespeakereditor.h"
#include "scenario/editors/speakergroupeditordsp.h"
#include "scenario/editors/speakergroupeditorsimulation.h"
#include "speakergrouprig.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/selectiongroup.h"
#include "support/widgettestmain.h"

namespace {

QStringList groupEditorPages(const DeviceEditor &editor)
{
    QStringList pages;
    for (int i = 0; i < editor.toolBox()->count(); ++i)
        pages << editor.toolBox()->itemText(i);
    return pages;
}

Pxl::DeviceObject *groupEditorDevice(Pxl::ScenarioDbManager *manager, int id)
{
    Pxl::DevicesModel *devices = manager->devicesModel();
    return devices->deviceObjectAt(devices->rowOfId(id));
}

} // namespace

class TestDeviceEditorGroups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Members with a DSP: all three group pages after the member list; a
    // member without one hides the audio page; an empty group leaves the
    // pages as they were.
    void groupPagesAndMemberList()
    {
        HalcyraTest::BeamGroupRig rig;
        const QPointer<Pxl::DeviceObject> stored = rig.open(false);
        QVERIFY(stored);
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.resize(420, 820);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The editor opened on S4, which dropped the stored group: the
        // selection is made again.
        QSignalSpy plotChanges(&editor, &DeviceEditor::deviceMayBeDisplayedInPlotChanged);
        Pxl::SpeakerGroupObject *group =
            HalcyraTest::selectAgain(rig.manager()->devicesModel(), stored, {rig.system(4), rig.system(5), rig.system(6)});
        QVERIFY(group);
        editor.selectObject(group);
        QCOMPARE(editor.currentObject(), static_cast<Pxl::DeviceObject *>(group));
        QCOMPARE(groupEditorPages(editor), (QStringList{"Audio Control", "Speaker", "Simulation"}));
        QCOMPARE(editor.toolBox()->widget(0), editor.groupAudioEditor()->parentWidget());
        QCOMPARE(editor.toolBox()->widget(2), editor.groupSimulationEditor()->parentWidget());
        QCOMPARE(editor.groupAudioEditor()->speakerGroup(), group);
        QCOMPARE(editor.groupSpeakerEditor()->speakerGroup(), group);
        QCOMPARE(editor.groupSimulationEditor()->speakerGroup(), group);
        QVERIFY(!editor.groupMemberList()->isHidden());
        QCOMPARE(editor.groupMemberList()->model()->rowCount(), 3);
        QCOMPARE(editor.groupMemberList()->model()->index(0, 0).data().toString(), QStringLiteral("S4"));
        QVERIFY(!editor.cloneAction()->isEnabled());
        QVERIFY(plotChanges.count() >= 1);
        // The group's EQ is the one to plot while its table shows.
        QCOMPARE(editor.currentEqModel(), editor.groupAudioEditor()->currentEqModel());
        QVERIFY(editor.currentEqModel());
        QCOMPARE(editor.currentEqTitle(), QStringLiteral("Selection: EQ"));
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-group"));

        // A member joins: the list follows, and without its DSP the audio
        // page goes.
        QSignalSpy eqChanges(&editor, &DeviceEditor::currentEqChanged);
        QVERIFY(group->addMember(rig.system(8)));
        QCOMPARE(editor.groupMemberList()->model()->rowCount(), 4);
        QCOMPARE(groupEditorPages(editor), (QStringList{"Speaker", "Simulation"}));
        QVERIFY(eqChanges.count() >= 1);

        // Every member leaves: the pages stay as they are.
        for (int id : {4, 5, 6, 8})
            QVERIFY(group->removeMember(rig.system(id)));
        QCOMPARE(groupEditorPages(editor), (QStringList{"Speaker", "Simulation"}));

        // Another kind of device lets go of the group, and the group, the
        // top view's selection, leaves the scenario.
        const QPointer<Pxl::SpeakerGroupObject> selection = group;
        editor.selectObject(rig.system(4));
        QVERIFY(editor.groupMemberList()->isHidden());
        QVERIFY(!editor.groupAudioEditor()->speakerGroup());
        QVERIFY2(selection, "the group goes by a posted call, not inside the change of the shown object");
        QTRY_VERIFY(selection.isNull());
        QVERIFY(rig.manager()->devicesModel()->speakerGroups().isEmpty());
    }

    // The audio page's link to the members' subsystems opens the group's
    // simulation page.
    void simulationPageOnRequest()
    {
        HalcyraTest::BeamGroupRig rig;
        Pxl::SpeakerGroupObject *group = rig.open(false);
        QVERIFY(group);
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.selectObject(group);
        editor.toolBox()->setCurrentIndex(0);
        emit editor.groupAudioEditor()->simulationTabRequested();
        QCOMPARE(editor.toolBox()->currentWidget(), editor.groupSimulationEditor()->parentWidget());
        // Without members the pages stay; the request still lands there.
        editor.toolBox()->setCurrentIndex(0);
        for (int id : {4, 5, 6})
            QVERIFY(group->removeMember(rig.system(id)));
        emit editor.groupAudioEditor()->simulationTabRequested();
        QCOMPARE(editor.toolBox()->currentWidget(), editor.groupSimulationEditor()->parentWidget());
    }

    // Each loudspeaker system gets the component editor of its category,
    // bound to it; the others let go. The rigging editor carries the splay
    // actions of the action manager.
    void componentEditorsPerCategory_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<QString>("page");
        QTest::newRow("line array") << "RG" << QStringList{"RG.frame", "RG.top", "RG.mid"} << "riggingSubEditor";
        QTest::newRow("single speaker") << "SG" << QStringList{"SG.box"} << "singleSpeakerEditor";
        QTest::newRow("cluster") << "CL" << QStringList{"CL.box", "CL.box"} << "clusterSubEditor";
    }
    void componentEditorsPerCategory()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, components);
        QFETCH(QString, page);
        HalcyraTest::AutoSplayRig rig;
        QStringList rows = HalcyraTest::groupArrayRows(5, 0, 8, 0, components, false);
        rows[1].replace(QStringLiteral("'RG'"), QStringLiteral("'%1'").arg(type));
        QVERIFY(rig.open(rows));
        Pxl::DeviceObject *system = groupEditorDevice(rig.manager(), 5);
        QVERIFY(system);
        QWidget window;
        DeviceActionManager actions(rig.manager(), &window);
        DeviceEditor editor(rig.manager(), nullptr, nullptr, &actions, nullptr, {}, false);
        editor.resize(420, 820);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.selectObject(system);
        auto *stack = editor.findChild<QStackedWidget *>(QStringLiteral("speakerStack"));
        QCOMPARE(stack->currentWidget()->objectName(), page);
        const bool rigging = page == QLatin1String("riggingSubEditor");
        const bool single = page == QLatin1String("singleSpeakerEditor");
        QCOMPARE(editor.riggingSubEditor()->object() == system, rigging);
        QCOMPARE(editor.singleSpeakerEditor()->object() == system, single);
        if (rigging) {
            QCOMPARE(editor.riggingSubEditor()->rowCount(), components.size());
            auto *reset = editor.riggingSubEditor()->findChild<QWidget *>(QStringLiteral("resetSplayButton"));
            QVERIFY(reset && reset->isEnabled());
        }
        settleForScreenshot(&editor);
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-speaker-") + QString::fromLatin1(QTest::currentDataTag())
                                     .replace(QLatin1Char(' '), QLatin1Char('-')));
        editor.selectObject(nullptr);
        QVERIFY(!editor.riggingSubEditor()->object());
        QVERIFY(!editor.singleSpeakerEditor()->object());
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceEditorGroups)
#include "tst_deviceeditorgroups.moc"
