/*
 * Opens a scenario with one loudspeaker system through an AutoSplayRig, hands that system to a
 * ClusterComponentEditor and compares the editor's rows, tilt box and weight box with the system
 * and its components. Values travel both ways: keystrokes in the widgets must arrive in the
 * component, and a value set on the component must show in its row. Each test creates its rig
 * before its editor, so the editor is destroyed first and the rig behind its system is still
 * there.
 */
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QtTest>

#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/device/clustercomponenteditor.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using HalcyraTest::splayArrayRows;

namespace {

// Takes the splay array rows and swaps the quoted system type in the second one: for "BS" the text
// 'RG' becomes 'BS'. The quotes are part of the pattern, so a component type such as 'RG.frame' is
// not touched.
QStringList clusterEditorRows(const QString &systemType, const QStringList &types, const QVector<double> &angles = {})
{
    QStringList rows = splayArrayRows(types, angles);
    rows[1].replace(QStringLiteral("'RG'"), QStringLiteral("'%1'").arg(systemType));
    return rows;
}

} // namespace

class TestClusterComponentEditor : public QObject
{
    Q_OBJECT

private slots:
    // Rows, tilt, filter choice and gain per kind of system and component.
    void rowsPerSystem_data()
    {
        QTest::addColumn<QString>("systemType");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("tilt");
        QTest::addColumn<QList<bool>>("gains");
        QTest::addColumn<QList<bool>>("filters");
        QTest::newRow("one component shows the tilt") << "CL" << QStringList{"CL.box"} << true << QList<bool>{true}
                                                       << QList<bool>{true};
        // One more component of the same type than in the row above: the tilt goes away, gains and
        // filters stay.
        QTest::newRow("category 1, two components") << "CL" << QStringList{"CL.box", "CL.box"} << false
                                                     << QList<bool>{true, true} << QList<bool>{true, true};
        // The filter boxes stay hidden for two reasons: the frame has no settings in the rig's
        // library, and the mid cabinet has a single one, which leaves nothing to choose.
        QTest::newRow("frame gets no gain") << "RG" << QStringList{"RG.frame", "RG.mid"} << false
                                            << QList<bool>{false, true} << QList<bool>{false, false};
        // Same components as in the row above, so the system type alone must bring the tilt and
        // take the second row's gain away.
        QTest::newRow("category 3 shows the tilt, no gains") << "BS" << QStringList{"RG.frame", "RG.mid"} << true
                                                             << QList<bool>{false, false}
                                                             << QList<bool>{false, false};
    }
    void rowsPerSystem()
    {
        QFETCH(QString, systemType);
        QFETCH(QStringList, types);
        QFETCH(bool, tilt);
        QFETCH(QList<bool>, gains);
        QFETCH(QList<bool>, filters);
        HalcyraTest::AutoSplayRig rig;
        // Two settings for the cluster box, one only for the mid cabinet.
        rig.library().filterSettings.insert(QStringLiteral("CL.box"), QStringList{"wide", "narrow"});
        rig.library().filterSettings.insert(QStringLiteral("RG.mid"), QStringList{"only"});
        // The single angle goes to the first component, and the tilt box has to show it as 7.5
        // below.
        Pxl::LoudspeakerSystemObject *system = rig.open(clusterEditorRows(systemType, types, {7.5}));
        QVERIFY(system);

        ClusterComponentEditor editor;
        editor.setObject(system);
        editor.show();
        // isVisible() is true only inside a shown window, so without this step the gain and filter
        // checks could not tell shown boxes from hidden ones.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // A failed QCOMPARE leaves the test, so the loop below asks only for rows that exist.
        QCOMPARE(editor.rowCount(), types.size());
        QCOMPARE(editor.isTiltShown(), tilt);
        if (tilt)
            QCOMPARE(editor.tiltBox()->value(), 7.5);
        for (int row = 0; row < types.size(); ++row) {
            QCOMPARE(editor.rowGainBox(row)->isVisible(), gains[row]);
            QCOMPARE(editor.rowFilterBox(row)->isVisible(), filters[row]);
            QCOMPARE(editor.rowTypeEdit(row)->text(),
                     system->componentAt(row)->value(QStringLiteral("calc.component_type_string")).toString());
            QVERIFY(editor.rowTypeEdit(row)->isReadOnly());
        }
        if (filters.first()) {
            QCOMPARE(editor.rowFilterBox(0)->count(), 2);
            QCOMPARE(editor.rowFilterBox(0)->itemText(1), QStringLiteral("narrow"));
        }
        QCOMPARE(editor.weightBox()->value(), system->value(QStringLiteral("calc.weight")).toDouble());
        // Type and count form the name, for example "clustercomponenteditor-cl2", so the four data
        // rows do not overwrite each other's picture.
        SAVE_SCREENSHOT(&editor, QStringLiteral("clustercomponenteditor-") + systemType.toLower()
                                     + QString::number(types.size()));
    }

    // The widgets write the component's values; the tilt is the first
    // component's mount angle.
    void editsReachTheComponents()
    {
        HalcyraTest::AutoSplayRig rig;
        rig.library().filterSettings.insert(QStringLiteral("CL.box"), QStringList{"wide", "narrow"});
        Pxl::LoudspeakerSystemObject *system = rig.open(clusterEditorRows("CL", {"CL.box"}));
        QVERIFY(system);
        ClusterComponentEditor editor;
        editor.setObject(system);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));

        QDoubleSpinBox *gain = editor.rowGainBox(0);
        gain->setFocus();
        // Selecting the old text makes the typed digits replace it instead of being inserted into
        // it; Enter then commits the value.
        gain->selectAll();
        QTest::keyClicks(gain, "-4.5");
        QTest::keyClick(gain, Qt::Key_Enter);
        QCOMPARE(system->componentAt(0)->value(QStringLiteral("gain")).toDouble(), -4.5);

        QComboBox *filter = editor.rowFilterBox(0);
        filter->setFocus();
        // One step down from "wide" at index 0; the component stores the index 1, not the text
        // "narrow".
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(system->componentAt(0)->value(QStringLiteral("filter_setting")).toInt(), 1);

        QDoubleSpinBox *tilt = editor.tiltBox();
        tilt->setFocus();
        tilt->selectAll();
        QTest::keyClicks(tilt, "12");
        QTest::keyClick(tilt, Qt::Key_Enter);
        QCOMPARE(system->componentAt(0)->mountAngle(), 12.0);

        // And back: a change of the object shows in the row.
        system->componentAt(0)->setValue(QStringLiteral("gain"), -1.0);
        // The box fetched before the edits is read again, so a value change has to update the row
        // in place and not rebuild it.
        QCOMPARE(gain->value(), -1.0);
    }

    // The same object again rebuilds the rows; null removes them; a base
    // setup that changes the components of a cluster changes the rows.
    void rebuilds()
    {
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system = rig.open(clusterEditorRows("CL", {"CL.box", "CL.box"}));
        QVERIFY(system);
        ClusterComponentEditor editor;
        editor.setObject(system);
        QPointer<QWidget> first = editor.rowWidget(0);
        editor.setObject(system);
        QCOMPARE(editor.rowCount(), 2);
        QVERIFY(editor.rowWidget(0) != first.data());
        // The old row may outlive the rebuild until the event loop runs; the QPointer turns null
        // once it is deleted.
        QTRY_VERIFY(!first);

        system->setValue(QStringLiteral("calc.base_setup"), QStringLiteral("S2"));
        QCOMPARE(system->componentCount(), 3);
        // Read without waiting: the rows must have followed the components by the time setValue()
        // returns.
        QCOMPARE(editor.rowCount(), 3);
        system->setValue(QStringLiteral("calc.base_setup"), QStringLiteral("S1"));
        QCOMPARE(editor.rowCount(), 2);

        editor.setObject(nullptr);
        QCOMPARE(editor.rowCount(), 0);
        QVERIFY(!editor.object());
        // Without an object, changes of the old one reach nothing.
        system->setValue(QStringLiteral("calc.base_setup"), QStringLiteral("S2"));
        QCOMPARE(editor.rowCount(), 0);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestClusterComponentEditor)
#include "tst_clustercomponenteditor.moc"
