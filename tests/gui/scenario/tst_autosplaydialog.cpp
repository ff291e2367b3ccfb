/*
 * Drives the auto-splay dialog with real mouse clicks over an array of three boxes and three
 * audience areas. The dialog only collects a choice of areas: the test takes that choice from it,
 * accepts it, and then hands it to the splay algorithm itself. The outcome is read from the mount
 * angle of the array's first component.
 */
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QtTest>

#include "pxl/scenario/autosplay.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "scenario/beamsteering/autosplaydialog.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using HalcyraTest::splayAreaRows;
using HalcyraTest::splayArrayRows;

class TestAutoSplayDialog : public QObject
{
    Q_OBJECT

private slots:
    // As the device editor does: areas in sight listed and selected, the
    // choice narrowed with the mouse, OK only with a choice, then the run.
    void chooseAreasAndRun()
    {
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system =
            rig.open(splayArrayRows({"RG.top", "RG.top", "RG.mid"})
                     + splayAreaRows(41, "Stalls", 10, 0, 20, 10) + splayAreaRows(42, "Front", 4, 0, 5, 6)
                     + splayAreaRows(43, "Aside", 10, 50, 20, 10));
        QVERIFY(system);
        AutoSplayDialog dialog(rig.listeners(), system);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Auto Splay"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = dialog.findChild<QListView *>(QStringLiteral("audienceAreaList"));
        auto *ok = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        QVERIFY(list && ok);
        // Three areas are stored but two are listed: "Aside" has the numbers of "Stalls" except
        // for 50 in place of 0, which puts it out of sight.
        QCOMPARE(list->model()->rowCount(), 2);
        QVERIFY(ok->isEnabled());
        QCOMPARE(dialog.selectedAreas().size(), 2);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("autosplaydialog-all"));

        // Both rows start selected and a plain click toggles one, so a click on each empties the
        // choice. The index must be in column 2, the one the view shows, because QListView gives
        // an empty rectangle for other columns.
        for (int row = 0; row < 2; ++row)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 2)).center());
        QVERIFY(!ok->isEnabled());
        QVERIFY(dialog.selectedAreas().isEmpty());

        // The row is looked up by name, so the test does not depend on the order of the list; -1
        // remains if the name is missing.
        int stalls = -1;
        for (int row = 0; row < 2; ++row)
            if (list->model()->index(row, 2).data().toString() == QLatin1String("Stalls"))
                stalls = row;
        QVERIFY(stalls >= 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(stalls, 2)).center());
        QVERIFY(ok->isEnabled());
        const QVector<Pxl::ListenerAreaObject *> chosen = dialog.selectedAreas();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first()->name(), QStringLiteral("Stalls"));
        SAVE_SCREENSHOT(&dialog, QStringLiteral("autosplaydialog-one"));

        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting has not splayed anything that is checked here; the tilt comes from this run
        // with the areas chosen above.
        Pxl::AutoSplayAlgorithm algorithm(rig.listeners());
        QVERIFY(algorithm.isAvailable(system));
        algorithm.run(system, chosen);
        // The audience lies below: the array tilts down towards it.
        QVERIFY(system->componentAt(0)->mountAngle() > 10.0);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestAutoSplayDialog)
#include "tst_autosplaydialog.moc"
