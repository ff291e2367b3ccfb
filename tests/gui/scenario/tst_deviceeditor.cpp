#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolBox>
#include <QtTest>

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/device/deviceactionmanager.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/device/dsppreseteditor.h"
#include "scenario/editors/objecteditorheader.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"
#include "pxl/mapping/mappingrig.h"

namespace {

// A loudspeaker system of the rigging library: its device, system and
// component rows.
QStringList editorSystemRows(int id, const QString &name, const QString &type, const QStringList &components)
{
    QStringList rows{QStringLiteral("INSERT INTO device VALUES (%1, 1, '%2', NULL);").arg(id).arg(name),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                    "VALUES (%1, '%2', 0, 0, 8, 0, 0, 1, 0, NULL);")
                         .arg(id)
                         .arg(type)};
    for (int i = 0; i < components.size(); ++i)
        rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, '%3', 0, 0, 0);")
                    .arg(id * 10 + i)
                    .arg(id)
                    .arg(components[i]);
    return rows;
}

// Every kind the editor shows: a second-generation amplifier (4), a line
// array over its limit (5), a cluster (6), a single speaker (7), a system
// whose definition is not installed (8) and a line array with its own
// processor but no DSP row (9).
QStringList editorScenarioRows()
{
    MappingRig amplifiers;
    QStringList rows{QStringLiteral("DELETE FROM dsp;")};
    rows << amplifiers.amp2Rows(4, QStringLiteral("Amp"), 0);
    rows << editorSystemRows(5, "Left", "RG", {"RG.frame", "RG.mid", "RG.mid", "RG.mid", "RG.mid"});
    rows << editorSystemRows(6, "Cluster", "CL", {"CL.box", "CL.box"});
    rows << editorSystemRows(7, "Single", "SG", {"SG.box"});
    rows << editorSystemRows(8, "Unknown", "XX", {"XX.box"});
    return rows;
}

Pxl::DeviceObject *editorDevice(HalcyraTest::AutoSplayRig &rig, int id)
{
    Pxl::DevicesModel *devices = rig.manager()->devicesModel();
    return devices->deviceObjectAt(devices->rowOfId(id));
}

QStringList editorPages(const DeviceEditor &editor)
{
    QStringList pages;
    for (int i = 0; i < editor.toolBox()->count(); ++i)
        pages << editor.toolBox()->itemText(i);
    return pages;
}

bool editorShows(const DeviceEditor &editor, const char *name)
{
    auto *widget = editor.findChild<QWidget *>(QString::fromLatin1(name));
    return widget && !widget->isHidden();
}

} // namespace

class TestDeviceEditor : public QObject
{
    Q_OBJECT

private slots:
    // The pages and controls of each kind of device.
    void pagesPerKind_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("stackPage");
        QTest::addColumn<bool>("setup");
        QTest::addColumn<bool>("clone");
        QTest::addColumn<bool>("missing");
        QTest::newRow("amplifier 2") << 4 << QStringList{"Audio Control", "Preset Library"} << "" << false << true
                                     << false;
        QTest::newRow("line array") << 5 << QStringList{"Speaker", "Simulation", "Input Routing"}
                                    << "riggingSubEditor" << true << true << false;
        QTest::newRow("cluster") << 6 << QStringList{"Speaker", "Simulation", "Input Routing"} << "clusterSubEditor"
                                 << true << true << false;
        QTest::newRow("single speaker") << 7 << QStringList{"Speaker", "Simulation", "Input Routing"}
                                        << "singleSpeakerEditor" << false << true << false;
        QTest::newRow("definition missing") << 8 << QStringList() << "" << false << false << true;
    }
    void pagesPerKind()
    {
        QFETCH(int, device);
        QFETCH(QStringList, pages);
        QFETCH(QString, stackPage);
        QFETCH(bool, setup);
        QFETCH(bool, clone);
        QFETCH(bool, missing);
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Pxl::DeviceObject *object = editorDevice(rig, device);
        QVERIFY(object);
        editor.selectObject(object);
        QCOMPARE(editor.currentObject(), object);
        QCOMPARE(editorPages(editor), pages);
        QCOMPARE(editor.cloneAction()->isEnabled(), clone);
        QCOMPARE(editorShows(editor, "missingDsdLabel"), missing);
        if (!stackPage.isEmpty()) {
            auto *stack = editor.findChild<QStackedWidget *>(QStringLiteral("speakerStack"));
            QCOMPARE(stack->currentWidget()->objectName(), stackPage);
            QCOMPARE(editor.findChild<QWidget *>(QStringLiteral("setupBox"))->isHidden(), !setup);
            // The simulation page's gain (the rigging rows have gain boxes of their own).
            QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("pageSubsystem"))
                         ->findChild<QWidget *>(QStringLiteral("gainBox"))
                         ->isHidden());
        }
        if (device == 4) {
            QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("amp2Widget"))->isHidden());
            QVERIFY(editor.findChild<QWidget *>(QStringLiteral("beamGroup"))->isHidden());
            QVERIFY(editor.dspPresetEditor()->preset());
            QVERIFY(editor.currentEqTitle().startsWith(QStringLiteral("Amp: ")));
        }
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-") + QString::fromLatin1(QTest::currentDataTag())
                                     .replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // The page with the same tag stays current across switches; the first
    // device is shown at once, a reload shows the last one.
    void switching()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        QVERIFY(editor.currentObject());
        QCOMPARE(editor.currentObject(), editor.header()->currentObject());

        editor.selectObject(editorDevice(rig, 5));
        editor.toolBox()->setCurrentIndex(editorPages(editor).indexOf(QStringLiteral("Simulation")));
        editor.selectObject(editorDevice(rig, 6));
        QCOMPARE(editor.toolBox()->currentWidget()->property("tag").toString(), QStringLiteral("sim"));
        editor.selectObject(editorDevice(rig, 4));
        editor.selectObject(editorDevice(rig, 7));
        // The amplifier had no "sim" page: its current page stays, and back
        // on a loudspeaker system the first page is shown.
        QVERIFY(editor.toolBox()->currentWidget());

        QSignalSpy shown(&editor, &DeviceEditor::showingObject);
        emit rig.manager()->modelsReloaded();
        QCOMPARE(editor.header()->objectSelector()->currentIndex(), editor.header()->objectSelector()->count() - 1);
        QCOMPARE(editor.currentObject(), editor.header()->currentObject());
    }

    // Cloning shows the new device; the warning list shows exactly while
    // there are warnings.
    void cloneAndWarnings()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Pxl::DeviceObject *left = editorDevice(rig, 5);
        editor.selectObject(left);
        auto *warnings = editor.findChild<QListView *>(QStringLiteral("warningList"));
        QVERIFY(warnings->isVisible());
        QVERIFY(warnings->model()->rowCount() > 0);
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-warnings"));
        editor.selectObject(editorDevice(rig, 7));
        QVERIFY(!warnings->isVisible());

        editor.selectObject(editorDevice(rig, 6));
        const int before = rig.manager()->devicesModel()->rowCount();
        editor.cloneAction()->trigger();
        QCOMPARE(rig.manager()->devicesModel()->rowCount(), before + 1);
        QVERIFY(editor.currentObject());
        QVERIFY(editor.currentObject() != editorDevice(rig, 6));
        QCOMPARE(editor.currentObject()->value(QStringLiteral("ls.system_type")).toString(), QStringLiteral("CL"));
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceEditor)
#include "tst_deviceeditor.moc"
