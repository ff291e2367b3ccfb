/*
 * Checks the actions that a DeviceActionManager attaches to loudspeaker systems and groups: which
 * ones exist, when they are enabled and what they change. Each test opens a scenario from SQL rows
 * in its own rig, builds the manager on it, then changes values or triggers actions and reads the
 * devices back. The rig is declared before the manager, so the scenario outlives it. An action
 * that opens a dialog does not return until the dialog is answered, so the answer is always
 * prepared before trigger().
 */
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "common/indicators/actionpushbutton.h"
#include "pxl/scenario/autosplay.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/device/deviceactionmanager.h"
#include "scenario/editors/riggingsubeditor.h"
#include "speakergrouprig.h"
#include "support/autosplayrig.h"
#include "support/recordingprompter.h"
#include "support/widgettestmain.h"

using HalcyraTest::splayAreaRows;
using HalcyraTest::splayArrayRows;

namespace {

// The array rows of splayArrayRows for another system type of the rigging
// library.
QStringList actionArrayRows(const QString &systemType, const QStringList &types, const QVector<double> &angles = {})
{
    // Relies on splayArrayRows putting the system's row second. The quotes are part of the search
    // text, so 'RG' is replaced while a component type such as 'RG.frame' stays as it is.
    QStringList rows = splayArrayRows(types, angles);
    rows[1].replace(QStringLiteral("'RG'"), QStringLiteral("'%1'").arg(systemType));
    return rows;
}

// A second array of the same type, "Right" (device 6), at (0, y, 8) aiming
// along +x.
QStringList rightArrayRows(double y)
{
    // The device row comes first because the system and component rows refer to its id. The ids 6,
    // 60 and 61 have to stay clear of those that splayArrayRows uses, as both sets go into one
    // scenario.
    return {QStringLiteral("INSERT INTO device VALUES (6, 1, 'Right', NULL);"),
            QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                           "VALUES (6, 'RG', 0, %1, 8, 0, 0, 1, 0, NULL);")
                .arg(y),
            QStringLiteral("INSERT INTO line_array_component VALUES (60, 6, 'RG.frame', 0, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (61, 6, 'RG.top', 0, 0, 0);")};
}

QStringList actionTexts(const QVector<QObject *> &actions)
{
    // Turns the actions into plain texts, so that order, separators and labels are compared in one
    // go. A separator becomes "|", and an object that is no QAction becomes "?", which no expected
    // list contains.
    QStringList texts;
    for (QObject *object : actions) {
        auto *action = qobject_cast<QAction *>(object);
        texts << (!action ? QStringLiteral("?") : action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return texts;
}

// Answers the next modal dialog with the button once it shows.
void answerAutoSplayDialog(QDialogButtonBox::StandardButton button)
{
    // Call this before the action is triggered: trigger() stays inside the dialog's event loop,
    // and it is this loop that runs the timer. While no modal widget is up, the function queues
    // itself again and returns.
    QTimer::singleShot(0, [button] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            answerAutoSplayDialog(button);
            return;
        }
        // If the dialog lacks the button box or the button, it is closed instead. The event loop
        // then ends and the test fails on its checks rather than hanging.
        auto *box = modal->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (box && box->button(button))
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        else
            modal->close();
    });
}

} // namespace

// The rows use fixed ids: device 5 is the array of splayArrayRows, 6 the second array or group
// member, 7 the group, and 41 and 42 are listener areas.
class TestDeviceActionManager : public QObject
{
    Q_OBJECT

private slots:
    // Line arrays (categories 0 and 3) get the array actions before the
    // removal; every other loudspeaker system only the removal.
    void contextActions_data()
    {
        QTest::addColumn<QString>("systemType");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("hasArrayActions");
        // The lists are in the notation of actionTexts(), where "|" is a separator. The removal
        // has a separator of its own in both lists.
        const QStringList array{"|", "Add Component", "Remove Component", "|", "Auto Splay...", "Reset Splay",
                                "|", "Remove Speaker System"};
        QTest::newRow("category 0") << "RG" << QStringList{"RG.frame", "RG.mid"} << array << true;
        QTest::newRow("category 3") << "BS" << QStringList{"RG.frame", "RG.mid"} << array << true;
        // Two boxes, so that having several components is shown not to be enough for the array
        // actions.
        QTest::newRow("category 1") << "CL" << QStringList{"CL.box", "CL.box"}
                                    << QStringList{"|", "Remove Speaker System"} << false;
        QTest::newRow("category 2") << "SG" << QStringList{"SG.box"} << QStringList{"|", "Remove Speaker System"}
                                    << false;
    }
    void contextActions()
    {
        QFETCH(QString, systemType);
        QFETCH(QStringList, types);
        QFETCH(QStringList, texts);
        QFETCH(bool, hasArrayActions);
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system = rig.open(actionArrayRows(systemType, types));
        QVERIFY(system);
        QWidget window;
        DeviceActionManager manager(rig.manager(), &window);
        QCOMPARE(actionTexts(system->extraActions()), texts);
        // The manager answers with null for a system that has no such action, which callers have
        // to expect.
        QCOMPARE(manager.autoSplayAction(system) != nullptr, hasArrayActions);
        QCOMPARE(manager.resetSplayAction(system) != nullptr, hasArrayActions);
        // The actions belong to the object.
        for (QObject *action : system->extraActions())
            QCOMPARE(action->parent(), system);
    }

    // Add and Remove follow the number of components (without the frame)
    // at once, between one and the system's maximum.
    void componentActionsFollowTheCount()
    {
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system = rig.open(splayArrayRows({"RG.frame", "RG.mid"}));
        QVERIFY(system);
        // Taken from the library and not written as a number, so the test follows the data.
        const int most = system->speakerLibrary()->systemInfo(QStringLiteral("RG")).maxComponents;
        // With a maximum of 2, removing one component would leave a single one and Remove would be
        // disabled, against the last check. The loop would also never pass a count at which both
        // actions are enabled.
        QVERIFY(most > 2);
        QWidget window;
        DeviceActionManager manager(rig.manager(), &window);
        QAction *add = manager.addComponentAction(system);
        QAction *remove = manager.removeComponentAction(system);
        QVERIFY(add && remove);
        const QString count = QStringLiteral("calc.n_components_wo_baseframe");
        // The array has two components, but the frame does not count, so the number starts at 1
        // and Remove is disabled.
        QCOMPARE(system->value(count).toInt(), 1);
        QVERIFY(add->isEnabled());
        QVERIFY(!remove->isEnabled());

        // With a maximum of 4, n runs over 1, 2 and 3 and the last trigger reaches 4, where Add
        // has to switch itself off.
        for (int n = 1; n < most; ++n) {
            // Has to be registered before the trigger. It also works as a check, since QtTest
            // fails the test if the message with exactly this old count does not come.
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("addComponent: old= %1").arg(n)));
            add->trigger();
            QCOMPARE(system->value(count).toInt(), n + 1);
            QVERIFY(remove->isEnabled());
        }
        QVERIFY(!add->isEnabled());
        remove->trigger();
        QCOMPARE(system->value(count).toInt(), most - 1);
        QVERIFY(add->isEnabled());
        QVERIFY(remove->isEnabled());
    }

    // Moving or turning a system refreshes Auto Splay; its height does not.
    void autoSplayFollowsThePosition()
    {
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system =
            rig.open(splayArrayRows({"RG.frame", "RG.top", "RG.mid"}) + splayAreaRows(41, "Stalls", 10, 0, 20, 10));
        QVERIFY(system);
        QWidget window;
        DeviceActionManager manager(rig.manager(), &window);
        QAction *autoSplay = manager.autoSplayAction(system);
        QVERIFY(autoSplay);
        QVERIFY(autoSplay->isEnabled());

        // Each change is undone before the next one, so every switch of the action comes from a
        // single value: first the aim is turned away from the area, then the array is shifted
        // sideways past it.
        system->setValue(QStringLiteral("ls.dir_phi"), 180.0);
        QVERIFY(!autoSplay->isEnabled());
        system->setValue(QStringLiteral("ls.dir_phi"), 0.0);
        QVERIFY(autoSplay->isEnabled());
        system->setValue(QStringLiteral("ls.pos_y"), 50.0);
        QVERIFY(!autoSplay->isEnabled());
        system->setValue(QStringLiteral("ls.pos_y"), 0.0);
        QVERIFY(autoSplay->isEnabled());

        // Disabled by hand although the area is still in front. Any refresh would enable the
        // action again, so it shows whether one took place: not after the change of height, but
        // after the change of pos_x.
        autoSplay->setEnabled(false);
        system->setValue(QStringLiteral("ls.pos_z"), 12.0);
        QVERIFY(!autoSplay->isEnabled());
        system->setValue(QStringLiteral("ls.pos_x"), 1.0);
        QVERIFY(autoSplay->isEnabled());
    }

    // Moving an area refreshes every array's Auto Splay to what the array's
    // aim line crosses now: after each move the actions show what a fresh
    // check of each array gives (the left array aims along y = 0, the right
    // one along y = 30; "Stalls" starts in front of the left, "Side" in
    // front of the right).
    void autoSplayFollowsTheAreas_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        // Both actions are enabled at the start, so each false in this table is an action that the
        // move has to switch off.
        QTest::newRow("Stalls away from both") << 41 << "pos_y" << -40.0 << false << true;
        QTest::newRow("Side away from both") << 42 << "pos_y" << 70.0 << true << false;
        // Both areas now lie in front of the right array and none in front of the left, so gaining
        // an area for one array must not keep the other one enabled.
        QTest::newRow("Stalls in front of the right") << 41 << "pos_y" << 30.0 << false << true;
        QTest::newRow("Side in front of the left") << 42 << "pos_y" << 0.0 << true << false;
        QTest::newRow("Stalls behind the left") << 41 << "pos_x" << -60.0 << false << true;
        // The area stays on the line y = 30, only much farther away. Distance alone does not
        // disable the action.
        QTest::newRow("Side along the right's aim") << 42 << "pos_x" << 400.0 << true << true;
    }
    void autoSplayFollowsTheAreas()
    {
        QFETCH(int, area);
        QFETCH(QString, key);
        QFETCH(double, value);
        QFETCH(bool, left);
        QFETCH(bool, right);
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *leftSystem =
            rig.open(splayArrayRows({"RG.frame", "RG.top", "RG.mid"}) + rightArrayRows(30.0)
                     + splayAreaRows(41, "Stalls", 10, 0, 20, 10) + splayAreaRows(42, "Side", 10, 30, 20, 10));
        QVERIFY(leftSystem);
        auto *rightSystem = rig.deviceOf<Pxl::LoudspeakerSystemObject>(6);
        QVERIFY(rightSystem);
        QWidget window;
        DeviceActionManager manager(rig.manager(), &window);
        // Both have to start enabled, or an action that never changes could pass the rows that
        // expect false.
        QVERIFY(manager.autoSplayAction(leftSystem)->isEnabled());
        QVERIFY(manager.autoSplayAction(rightSystem)->isEnabled());
        Pxl::ListenerAreaObject *moved = nullptr;
        // The areas are searched by id because the data rows name them that way.
        for (Pxl::ListenerAreaObject *candidate : rig.listeners()->listenerAreas()) {
            if (candidate->id() == area)
                moved = candidate;
        }
        QVERIFY(moved);

        moved->setValue(key, value);
        // Created after the move, so it cannot hold a result from before. It is compared first: if
        // the expected values of a row are wrong, the test fails here, and if only the actions lag
        // behind, it fails further down.
        const Pxl::AutoSplayAlgorithm fresh(rig.listeners());
        QCOMPARE(fresh.isAvailable(leftSystem), left);
        QCOMPARE(fresh.isAvailable(rightSystem), right);
        QCOMPARE(manager.autoSplayAction(leftSystem)->isEnabled(), left);
        QCOMPARE(manager.autoSplayAction(rightSystem)->isEnabled(), right);
    }

    // Auto Splay asks for the areas first; Reset Splay puts the angles back.
    void splayActions()
    {
        HalcyraTest::AutoSplayRig rig;
        // No frame here, so component 0 is a cabinet with an angle of its own, 3.0, whose change
        // can be seen.
        Pxl::LoudspeakerSystemObject *system = rig.open(
            splayArrayRows({"RG.top", "RG.top", "RG.mid"}, {3.0, 2.0, 5.0}) + splayAreaRows(41, "Stalls", 10, 0, 20, 10));
        QVERIFY(system);
        QWidget window;
        DeviceActionManager manager(rig.manager(), &window);
        QAction *autoSplay = manager.autoSplayAction(system);
        QAction *reset = manager.resetSplayAction(system);
        QVERIFY(autoSplay && reset);

        answerAutoSplayDialog(QDialogButtonBox::Cancel);
        autoSplay->trigger();
        // Cancel has to leave the angle at exactly the value from the rows.
        QCOMPARE(system->componentAt(0)->mountAngle(), 3.0);

        answerAutoSplayDialog(QDialogButtonBox::Ok);
        autoSplay->trigger();
        // The angle started at 3.0, so a value above 10 can only come from the calculation.
        QVERIFY(system->componentAt(0)->mountAngle() > 10.0);

        // Switched on first, so that the reset has something to switch off.
        system->setValue(QStringLiteral("ls.is_manual_pinpoint"), true);
        reset->trigger();
        QCOMPARE(system->value(QStringLiteral("ls.is_manual_pinpoint")).toBool(), false);
        for (int i = 0; i < system->componentCount(); ++i)
            QCOMPARE(system->componentAt(i)->mountAngle(), 0.0);
    }

    // The removal asks first; only "Remove" removes the system and its actions.
    void removalAsks_data()
    {
        // The button is carried as an int and turned back into a StandardButton in the test, which
        // spares the registration of a meta type for the column.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("Remove") << int(QMessageBox::Ok) << true;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
    }
    void removalAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, removed);
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system = rig.open(splayArrayRows({"RG.frame", "RG.mid"}));
        QVERIFY(system);
        // The name contains markup, which has to appear in the question letter by letter and not
        // as bold text.
        system->setValue(QStringLiteral("name"), QStringLiteral("Left <b>"));
        QWidget window;
        DeviceActionManager manager(rig.manager(), &window);
        // QPointer turns null when its object is deleted, so the test can look at the action and
        // the system after the removal without touching freed memory.
        QPointer<QAction> reset = manager.resetSplayAction(system);
        // The removal is reached through the list, where it is the last entry, as contextActions()
        // checks.
        auto *removeSystem = qobject_cast<QAction *>(system->extraActions().constLast());
        QVERIFY(removeSystem);

        // The prompter has to be in place before the trigger. It records the box and gives the
        // prepared answer.
        RecordingPrompterGuard guard;
        guard->answer = QMessageBox::StandardButton(answer);
        QPointer<Pxl::LoudspeakerSystemObject> guarded(system);
        removeSystem->trigger();
        QCOMPARE(guard->boxes.size(), 1);
        const RecordingPrompter::Box &box = guard->boxes.first();
        QCOMPARE(box.title, QStringLiteral("Remove Speaker System"));
        QCOMPARE(box.shownText(), QStringLiteral("Are you sure you want to remove \"Left <b>\" from this scenario? "
                                                 "This cannot be undone."));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.parent.data(), &window);
        QCOMPARE(box.buttonTexts.value(QMessageBox::Ok), QStringLiteral("Remove"));
        QCOMPARE(box.buttonTexts.value(QMessageBox::Cancel), QStringLiteral("Cancel"));
        if (removed) {
            // The deletion may happen later in the event loop, so it is waited for. The reset
            // action is a child of the system and is gone at the same moment.
            QTRY_VERIFY(!guarded);
            QVERIFY(!reset);
            QCOMPARE(rig.manager()->devicesModel()->rowOfId(5), -1);
        } else {
            QVERIFY(guarded);
            QVERIFY(reset);
            QVERIFY(rig.manager()->devicesModel()->rowOfId(5) >= 0);
        }
    }

    // A group of line arrays gets the four actions, of which only Reset
    // Splay acts (on every member); a group of single speakers gets none.
    void groupActions_data()
    {
        QTest::addColumn<QString>("systemType");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("hasActions");
        QTest::newRow("line arrays") << "RG" << QStringList{"RG.frame", "RG.top", "RG.mid"} << true;
        QTest::newRow("single speakers") << "SG" << QStringList{"SG.box"} << false;
    }
    void groupActions()
    {
        QFETCH(QString, systemType);
        QFETCH(QStringList, types);
        QFETCH(bool, hasActions);
        HalcyraTest::AutoSplayRig rig;
        // Empties the membership table first, so that the group holds just the two members added
        // below.
        QStringList rows{QStringLiteral("DELETE FROM device_group_devices;"),
                         QStringLiteral("INSERT INTO device VALUES (7, 3, 'Selection', NULL);")};
        for (int id : {5, 6}) {
            QStringList member = HalcyraTest::groupArrayRows(id, id, 8, 0, types);
            // The same replacement as in actionArrayRows(), with the system's row again in second
            // place.
            member[1].replace(QStringLiteral("'RG'"), QStringLiteral("'%1'").arg(systemType));
            rows << member;
        }
        QVERIFY(rig.open(rows));
        Pxl::DevicesModel *devices = rig.manager()->devicesModel();
        auto *group = qobject_cast<Pxl::SpeakerGroupObject *>(devices->deviceObjectAt(devices->rowOfId(7)));
        QVERIFY(group);
        QCOMPARE(group->memberCount(), 2);
        QWidget window;
        DeviceActionManager manager(rig.manager(), &window);
        // The order matters: the checks below use the positions 0 to 2 for the actions that stay
        // disabled and 3 for Reset Splay.
        const QList<QAction *> actions{manager.addComponentAction(group), manager.removeComponentAction(group),
                                       manager.autoSplayAction(group), manager.resetSplayAction(group)};
        for (QAction *action : actions)
            QCOMPARE(action != nullptr, hasActions);
        // For single speakers the four pointers are null, so the rest of the test would have
        // nothing to work on.
        if (!hasActions)
            return;
        QCOMPARE(actions[0]->text(), QStringLiteral("Add Component"));
        QCOMPARE(actions[3]->text(), QStringLiteral("Reset Splay"));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(!actions[i]->isEnabled(), qPrintable(actions[i]->text()));
        QVERIFY(actions[3]->isEnabled());
        // The disabled ones do nothing even when triggered.
        actions[0]->trigger();
        // componentCount() includes the frame, so each member still has three components, as many
        // as there are types.
        for (Pxl::LoudspeakerSystemObject *member : group->members())
            QCOMPARE(member->componentCount(), types.size());

        // Every member gets a manual pinpoint and an angle on its third component. A reset that
        // reached only the first member would leave the second one changed.
        for (Pxl::LoudspeakerSystemObject *member : group->members()) {
            member->setValue(QStringLiteral("ls.is_manual_pinpoint"), true);
            member->componentAt(2)->setValue(QStringLiteral("mount_angle"), 5.0);
        }
        actions[3]->trigger();
        for (Pxl::LoudspeakerSystemObject *member : group->members()) {
            QVERIFY(!member->value(QStringLiteral("ls.is_manual_pinpoint")).toBool());
            for (int i = 0; i < member->componentCount(); ++i)
                QCOMPARE(member->componentAt(i)->mountAngle(), 0.0);
        }
    }

    // The rigging editor's splay buttons carry the manager's actions.
    void riggingEditorUsesTheSplayActions()
    {
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system = rig.open(splayArrayRows({"RG.frame", "RG.top", "RG.top"}, {0, 2, 4}));
        QVERIFY(system);
        QWidget window;
        DeviceActionManager manager(rig.manager(), &window);
        RiggingSubEditor editor;
        // The context is set before the object, so the editor already knows the manager when it
        // receives the system whose actions it needs.
        editor.setContext(&manager);
        editor.setObject(system);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *reset = editor.findChild<ActionPushButton *>(QStringLiteral("resetSplayButton"));
        auto *autoSplay = editor.findChild<ActionPushButton *>(QStringLiteral("autoSplayButton"));
        QVERIFY(reset && autoSplay);
        // Compares pointers: the button has to carry the manager's own action and not a copy, so
        // that both are enabled and disabled together.
        QCOMPARE(reset->action(), manager.resetSplayAction(system));
        QCOMPARE(autoSplay->action(), manager.autoSplayAction(system));
        QCOMPARE(autoSplay->isEnabled(), manager.autoSplayAction(system)->isEnabled());
        // The click goes through the button into the action and has to bring the angles 2 and 4
        // back to 0.
        QTest::mouseClick(reset, Qt::LeftButton);
        for (int i = 0; i < system->componentCount(); ++i)
            QCOMPARE(system->componentAt(i)->mountAngle(), 0.0);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceActionManager)
#include "tst_deviceactionmanager.moc"
