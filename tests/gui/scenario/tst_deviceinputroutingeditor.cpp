/*
 * Checks the editor that gives the in ports of a loudspeaker system their source device and out
 * port. SQL rows describe a small scenario, a rig opens them and returns the system, and the
 * editor receives the models and then the system. The tests act through the editor's buttons and
 * boxes or change the system's components, then compare the routing objects or the editor's lines
 * with what they expect. Rig and editor are built anew in each test and data row, so no routing
 * change carries over.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "common/inputs/cautiouscombobox.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/routingobject.h"
#include "scenario/device/deviceinputroutingeditor.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"
#include "pxl/mapping/mappingrig.h"

using HalcyraTest::splayArrayRows;

namespace {

// The line array "Left" (device 5) of two tops below the frame: four in
// ports, fed by the second-generation amplifier "Amp" (device 4, four
// outputs) on the given out ports, or by the virtual matrix ("vm.direct").
QStringList routingEditorRows(const QStringList &sources)
{
    // This rig is never opened; it serves as the source of the amplifier's rows.
    MappingRig amplifiers;
    QStringList rows = splayArrayRows({"RG.frame", "RG.top", "RG.top"});
    // The delete has to stay ahead of the amplifier's rows: placed after them it would also remove
    // any dsp row they insert.
    rows << QStringLiteral("DELETE FROM dsp;") << amplifiers.amp2Rows(4, QStringLiteral("Amp"), 0);
    // The middle number is the position in the component list above, so 1 and 2 are the tops and
    // the frame at 0 gets no route.
    const QStringList ports{"component.1.0", "component.1.1", "component.2.0", "component.2.1"};
    for (int i = 0; i < ports.size(); ++i) {
        // A list shorter than four gives an empty out port on device 4 for the missing entries;
        // the callers here pass four.
        const QString source = sources.value(i);
        const int device = source.startsWith(QLatin1String("vm")) ? 1 : 4;
        // With "amp.2" as first source the row reads (4, 'amp.2', 5, 'component.1.0', 0); with
        // "vm.direct" the device becomes 1.
        rows << QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                               "connection_type) VALUES (%1, '%2', 5, '%3', 0);")
                    .arg(device)
                    .arg(source, ports[i]);
    }
    return rows;
}

// Reads the routing objects behind the lines, not the text of the boxes, so a comparison proves
// that a change reached the scenario. A line without a route gives "?", which keeps list positions
// equal to line numbers.
QStringList routingEditorSources(const DeviceInputRoutingEditor &editor)
{
    QStringList sources;
    for (int i = 0; i < editor.lineCount(); ++i) {
        Pxl::RoutingObject *route = editor.line(i).route;
        sources << (route ? route->value(QStringLiteral("out_port_id")).toString() : QStringLiteral("?"));
    }
    return sources;
}

} // namespace

class TestDeviceInputRoutingEditor : public QObject
{
    Q_OBJECT

private slots:
    // Fill down takes the following ports of the source; from the virtual
    // matrix every later line takes its direct out.
    void fillDown_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("from port 3 of 4") << QStringList{"amp.2", "amp.0", "amp.0", "amp.1"} << 0
                                          << QStringList{"amp.2", "amp.3", "amp.0", "amp.1"};
        QTest::newRow("from port 1 of 4") << QStringList{"amp.0", "vm.direct", "vm.direct", "vm.direct"} << 0
                                          << QStringList{"amp.0", "amp.1", "amp.2", "amp.3"};
        QTest::newRow("from the second line") << QStringList{"amp.3", "amp.1", "vm.direct", "vm.direct"} << 1
                                              << QStringList{"amp.3", "amp.1", "amp.2", "amp.3"};
        QTest::newRow("from the virtual matrix") << QStringList{"vm.direct", "amp.0", "amp.1", "amp.2"} << 0
                                                 << QStringList{"vm.direct", "vm.direct", "vm.direct", "vm.direct"};
        QTest::newRow("from the last line") << QStringList{"amp.0", "amp.0", "amp.0", "amp.0"} << 3
                                            << QStringList{"amp.0", "amp.0", "amp.0", "amp.0"};
    }
    void fillDown()
    {
        QFETCH(QStringList, sources);
        QFETCH(int, line);
        QFETCH(QStringList, expected);
        // Declared before the editor, so it is destroyed after it and the scenario outlives the
        // widget that shows it.
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system = rig.open(routingEditorRows(sources));
        QVERIFY(system);
        DeviceInputRoutingEditor editor;
        editor.setModels(rig.manager());
        editor.setObject(system);
        editor.show();
        // isVisible() is false for children of a window that is not shown, so the button checks
        // below need the exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // A failed comparison leaves the test here, before line(i) is called for a line that does
        // not exist.
        QCOMPARE(editor.lineCount(), 4);
        QCOMPARE(routingEditorSources(editor), sources);
        // The last button is hidden, the others can be used.
        for (int i = 0; i < 4; ++i) {
            // The last line has a button object too; it is merely hidden.
            QPushButton *button = editor.line(i).fillDown;
            QVERIFY(button);
            QCOMPARE(button->isVisible(), i < 3);
            if (i < 3)
                QVERIFY(button->isEnabled());
        }
        if (line < 3)
            QTest::mouseClick(editor.line(line).fillDown, Qt::LeftButton);
        else
            editor.fillDown(line);
        QCOMPARE(routingEditorSources(editor), expected);
        if (QByteArray(QTest::currentDataTag()) == "from port 3 of 4")
            SAVE_SCREENSHOT(&editor, QStringLiteral("deviceinputroutingeditor"));
    }

    // The boxes list the candidates; a choice of the user is written at once
    // and refills the port box of that line.
    void choosingASource()
    {
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system =
            rig.open(routingEditorRows({"amp.1", "amp.1", "amp.1", "amp.1"}));
        QVERIFY(system);
        DeviceInputRoutingEditor editor;
        editor.setModels(rig.manager());
        editor.setObject(system);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // A reference into the editor, still read after the choice below, so the test relies on
        // the line staying in place when its source changes.
        const DeviceInputRoutingEditor::InputLine &first = editor.line(0);
        QCOMPARE(first.deviceBox->count(), 2);
        QCOMPARE(first.deviceBox->currentText(), QStringLiteral("Amp"));
        QCOMPARE(first.portBox->count(), 4);
        // Port ids count from 0 and the shown names from 1, hence "amp.1" appears as Out 2.
        QCOMPARE(first.portBox->currentText(), QStringLiteral("Amp Out 2"));

        Pxl::RoutingObject *route = first.route;
        // The item data is the device id, and 1 is the virtual matrix. findData() returns -1 when
        // no item matches.
        const int vmRow = first.deviceBox->findData(1);
        QVERIFY(vmRow >= 0);
        first.deviceBox->setFocus();
        first.deviceBox->setCurrentIndex(vmRow);
        // Qt emits activated() for a choice by the user, not for setCurrentIndex(), so the test
        // emits it itself after moving the index.
        emit first.deviceBox->activated(vmRow);
        QCOMPARE(route->value(QStringLiteral("out_device_id")).toInt(), 1);
        // The virtual matrix has one port: the box is disabled.
        QCOMPARE(first.portBox->count(), 1);
        QVERIFY(!first.portBox->isEnabled());
    }

    // A change of a component's type rebuilds the lines; other component
    // keys and a device that is not a loudspeaker system do not.
    void rebuilds()
    {
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system =
            rig.open(routingEditorRows({"amp.0", "amp.1", "amp.2", "amp.3"}));
        QVERIFY(system);
        DeviceInputRoutingEditor editor;
        editor.setModels(rig.manager());
        editor.setObject(system);
        // The QPointer turns null once the label is deleted, which lets the test see the old line
        // go without touching freed memory.
        QPointer<QLabel> label = editor.line(0).label;
        system->componentAt(1)->setValue(QStringLiteral("gain"), -3.0);
        QCOMPARE(editor.line(0).label, label.data());
        system->componentAt(2)->setValue(QStringLiteral("component_type"), QStringLiteral("RG.mid"));
        // A rebuild may leave no lines, so the count is tested before line(0) is read. The old
        // label may outlive this moment, hence the wait that follows.
        QVERIFY(editor.lineCount() == 0 || editor.line(0).label != label.data());
        QTRY_VERIFY(!label);

        // An amplifier's lines have no fill-down buttons.
        Pxl::DevicesModel *devices = rig.manager()->devicesModel();
        editor.setObject(devices->deviceObjectAt(devices->rowOfId(4)));
        for (int i = 0; i < editor.lineCount(); ++i)
            QVERIFY(!editor.line(i).fillDown);
        editor.setObject(nullptr);
        QCOMPARE(editor.lineCount(), 0);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceInputRoutingEditor)
#include "tst_deviceinputroutingeditor.moc"
